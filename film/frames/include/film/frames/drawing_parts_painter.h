#pragma once
// Paints one part of a film drawing and, recursively, its children into the
// frame's display list: placement with spin and tilt on the layer's clock,
// its role, cutaways, the fill (flat, softly shaded, a picture or a frame of
// a frame folder), the outline, scribble-overs and recolours.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct DPart;
struct LayerState;
struct PaintContext;

// A key names a part when it is the part's name or the name continues after
// the key with "/": "door" names "door" and "door/knob", not "doorway".
bool partKeyMatches(std::string_view key, std::string_view partName);

// Appends the part's ops and then its children's. xf maps the parent's space
// to film space; role is the caller's ("neutral" when the layer has none);
// alpha the caller's opacity; progress the layer's draw-on progress (1 when
// it does not draw on); layer the layer's index (-1 for none) used as tag and
// for the layer's clock; roleMap the layer's roles by part name.
void drawParts(const PaintContext& context, const DPart& part, const Affine& xf, const std::string& role,
               const LayerState& state, double alpha, double progress, int layer,
               const std::map<std::string, std::string>& roleMap, double t);

// The part's colour for a colour key with the layer's recolours applied: the
// last recolour naming the part (or the whole layer) blends from its "from"
// to its "to" over its duration. Fills of a scribbled recolour keep their
// colour; "ink", "deduv" and "none" never change.
RGBA partColor(const PaintContext& context, const std::string& role, const LayerState& state,
               const std::string& partName, double t, const std::string& key, bool solid);

// The zig-zag that scribbles a part out, built once per path object and kept
// for the process; null for a null path. Safe from any thread.
std::shared_ptr<const Path> scribblePathFor(const std::shared_ptr<const Path>& path);
// Scribble paths built since the process started (not those found cached).
long scribblePathsBuilt();

}  // namespace sl
