#pragma once
// Small pure functions over film records, shared by the film builder, the
// drawing reader and the renderers. Only boilDefault keeps state (read once).
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "film/vector/geometry.h"

namespace sl {

struct DPart;
struct Layer;
struct World;

// The text before the first '.' or '/' (a layer id from "id.part" or
// "id/more"); the whole text when it has neither.
std::string refHead(std::string_view reference);

// p moved to the layer's label side by max(0.7 x its size, 10) plus the gap:
// side 1 right, 2 left, 3 above, 4 below; any other side leaves p.
V2 besideLayer(V2 p, const Layer& layer, double gapX, double gapY);

// The default line boil: 1.0 when SL_BOIL_TODAY starts with '1' at the first
// call, else 0.22; fixed for the rest of the process.
double boilDefault();

// The named point, else fallback.
V2 namedPointOr(const std::map<std::string, V2>& points, const std::string& name, V2 fallback);

// Gives the part a new path whose points went through warp; the old path is
// left as it was for whoever shares it. A part without a path is unchanged.
void warpPartPath(const std::function<V2(V2)>& warp, DPart& part);

// A-Z lowered; every other byte (UTF-8 included) kept.
std::string lowerText(std::string_view text);

// The last byte is ',', '-', ':' or ';'.
bool endsClause(std::string_view text);

// The frame in stage units: 1080 on its short side at zoom 1 (1280 x 720 is
// 1920 x 1080). A size below 2 counts as 1.
double frameWidthUnits(const World& film);
double frameHeightUnits(const World& film);

// Hue in turns, saturation and lightness in 0..1; a grey of lightness l when
// s is below 1e-9; alpha copied.
RGBA hslToRgba(double h, double s, double l, float alpha);

// x as "%.*f" prints it in the C locale, whatever locale the host process
// set (a comma decimal point would break numbers written or grouped later).
// Negative decimals count as 0.
std::string fixedText(double x, int decimals);

}  // namespace sl
