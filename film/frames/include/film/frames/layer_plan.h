#pragma once
// The draw-on plan of one drawn layer: which strokes its drawing is drawn
// with (light construction lines, the parts' outlines big before small and
// each near the last, hatch and scribble fills), in which order, and in
// which share of the drawing time each one is drawn. Built once per layer
// while the film is read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "film/document/draw_plans.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct DPart;
struct Drawing;
struct Layer;
struct PartDraw;
struct PartOutline;
struct World;

// Null when the drawing has no numbered part or nothing to draw stroke by
// stroke.
std::shared_ptr<const DLayerPlan> buildLayerPlan(const World& film, const Layer& layer, const Drawing& drawing);

// Appends a stroke of the record's part made of subpath (reversed when
// asked) with its lengths and its polyline under the part's placement, the
// whole window 0..1; returns its index.
int addPlanStroke(DLayerPlan& plan, const PartOutline& record, const std::shared_ptr<const Path>& subpath,
                  int kind, double weight, bool reversed);

// The same segments traced the other way; a path without segments is copied.
std::shared_ptr<const Path> reversedPath(const Path& path);

// Flattens the path under xf and joins its polylines in order into out,
// closed ones ending at their first point again.
void flattenToPolyline(const Path& path, const Affine& xf, double tolerance, std::vector<V2>& out);

// Position of the part in the layer's draw-on "order" list: an entry naming
// the part, a group it lies in ("group" for "group/part") or its last name
// component; -1 when none does.
int orderPosition(const Layer& layer, const DPart& part);

// The part's own draw-on settings, else defaults.
const PartDraw& partDrawOf(const PartDraw& defaults, const DPart& part);

// "none" 0, "surface" 1, "hatch" 3, "scribble" 4, anything else 2 (solid).
int drawFillKind(const std::string& text);

// xxHash32's final avalanche.
std::uint32_t mixSeed(std::uint32_t x);

}  // namespace sl
