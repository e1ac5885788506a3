#pragma once
// Procedural pictures that scene files put on their pieces: the glow dot and
// drawing hand of a whiteboard drawing, the marks a path lays down, flat
// shapes, pen strokes with their draw-on positions, and tape strips.
// All are pure and headless; each builder keeps a process-wide cache under
// its own mutex and never changes a picture it has handed out.
#include <cstdint>
#include <vector>

#include "deduv/picture.h"

namespace deduv {

// ---- glow dot and drawing hand ---------------------------------------------

inline constexpr int kGlowDotSize = 128;
inline constexpr int kHandSize = 512;

// 128 x 128 premultiplied glow in the colour (0..1), white at its centre.
// Keyed by the colours' bits, so 0.0 and -0.0 are different dots.
PicturePtr makeGlowDotPicture(double red, double green, double blue);
// 512 x 512 cartoon hand holding a pen; the pen tip is at (u, v) = (0.07,
// 0.93) for the right hand and (0.93, 0.93) for the left one (its mirror).
PicturePtr makeHandPicture(bool left);

// ---- marks -------------------------------------------------------------------

enum MarkKind : int32_t { kMarkDash = 0, kMarkDot = 1, kMarkFoot = 2, kMarkFootMirrored = 3, kMarkArrow = 4 };

// White coverage picture of a mark; any variant, taken modulo 3. Empty for a
// kind outside 0..4.
PicturePtr makeMarkPicture(int32_t kind, int32_t variant);
// Whether the mark's shape-space point (x across -a/2..a/2, y across
// -0.5..0.5) is inside; variant 0..2.
bool markCovers(int32_t kind, int32_t variant, double x, double y, double aspect);

// ---- shapes ------------------------------------------------------------------

struct ShapePoint {
  double x = 0, y = 0;
};
using ShapePolygon = std::vector<ShapePoint>;

// A caller's size is capped to this longer side (a scene file names it).
inline constexpr int kShapeMaxSize = 4096;
inline constexpr int kShapeMinSize = 8;
inline constexpr size_t kShapeCacheLimit = 256;

// White even-odd silhouette of the polygons, its longer side about `size`
// pixels with a 3-pixel margin. byShape keys the cache by the normalised
// outline (any position or scale shares it), else by the exact coordinates.
// Empty when the points span no area. A size above kShapeMaxSize is drawn at
// that size and reported on the diagnostics sink.
PicturePtr makeShapePicture(const std::vector<ShapePolygon>& polygons, int32_t size, bool byShape);

// ---- strokes -----------------------------------------------------------------

inline constexpr int kStrokesMinSide = 4;
inline constexpr int kStrokesMaxSide = 4096;
inline constexpr size_t kStrokesCacheLimit = 256;

struct StrokesInput {
  std::vector<std::vector<ShapePoint>> strokes;
  // Per stroke: > 0 its width; <= -100 an outline of fill group
  // round(-value - 100) (groups 500 and up show whole at once); else default.
  std::vector<double> widths;
  double width = 1;    // default width, drawing units
  double scale = 100;  // pixels per drawing unit
  double gap = 0.02;   // draw-on distance between strokes
  int32_t seed = 0;
  std::vector<double> starts;  // optional draw-on start per stroke
};

struct StrokesExtent {
  double widthUnits = 0, heightUnits = 0, totalLength = 0;
};

// Float picture: red = draw-on position, green = ink shade, blue = 0, alpha =
// coverage. Empty (outputs untouched) when no stroke has a point. Sides are
// clamped to 4..4096 pixels.
PicturePtr makeStrokesPicture(const std::vector<std::vector<ShapePoint>>& strokes, const std::vector<double>& widths,
                              double width, double scale, double gap, int32_t seed, double& widthUnits,
                              double& heightUnits, double& totalLength, const std::vector<double>* starts = nullptr);
// The uncached drawing with the thin-line rule given explicitly. The work
// goes in bands of bandRows rows (0: as many as half a million pixels make),
// which changes no pixel; on a worker-pool thread it runs on that thread.
PicturePtr drawStrokesPicture(const StrokesInput& input, bool thinFix, StrokesExtent* extent, int bandRows = 0);

// False when VELLORAWORLD_NO_THINFIX starts with "1"; read once per process.
bool thinFixEnabled();

// ---- tape --------------------------------------------------------------------

// Variant 1: the masking tape strip, anything else the clear one; empty when
// the file is missing or unreadable.
PicturePtr tapePicture(int32_t variant);

}  // namespace deduv
