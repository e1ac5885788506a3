// One op into its command, pixel-space segments, cells and covered tiles.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "film/vector/bake_cache.h"
#include "film/vector/tile_frame.h"
#include "tile_field.h"
#include "tile_pixel.h"

namespace sl {
namespace {

// Far beyond any frame; keeps float-to-int conversions defined.
constexpr double kCoordLimit = 1e8;

// The square root of the determinant's size: the mean scale of the transform, blind to rotation
// and mirroring. Scales of 2 across and 8 down give 4. A transform that flattens the plane gives
// 0, so callers that divide by it hold it above zero first.
double affineScale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

void affineRows(const Affine& m, float out[9]) {
  const double v[9] = {m.a, m.c, m.e, m.b, m.d, m.f, 0, 0, 1};
  for (int i = 0; i < 9; ++i) out[i] = static_cast<float>(v[i]);
}

// The negated range test also catches NaN, which fails both comparisons. Such values, and those
// past 32 bits, become the lowest int rather than an undefined conversion; the rest are cut
// towards zero.
std::int32_t truncToInt(double v) {
  if (!(v >= -2147483648.0 && v < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// An FNV-1a style mix taking a whole 32-bit word at a step. It reads at most six points, in
// eighths of a unit, and the number of verbs, so paths alike in those share a seed. The points are
// the path's own, before any transform, which keeps the seed steady when the view moves.
std::uint32_t pathSeedHash(const Path& path) {
  std::uint32_t h = 2166136261u;
  auto take = [&h](std::int32_t v) {
    h ^= static_cast<std::uint32_t>(v);
    h *= 16777619u;
  };
  const std::size_t n = std::min<std::size_t>(path.points.size(), 6);
  for (std::size_t i = 0; i < n; ++i) {
    take(truncToInt(path.points[i].x * 8));
    take(truncToInt(path.points[i].y * 8));
  }
  take(static_cast<std::int32_t>(path.verbs.size()));
  return h;
}

// The parameter range of a..b inside the box; false when none.
bool clipToBox(V2 a, V2 b, double bx0, double by0, double bx1, double by1, double& t0, double& t1) {
  const double d[2] = {b.x - a.x, b.y - a.y}, p[2] = {a.x, a.y}, lo[2] = {bx0, by0}, hi[2] = {bx1, by1};
  for (int k = 0; k < 2; ++k) {
    // An edge parallel to this axis has no parameter to solve for, and the division below would be
    // by zero: it is either within the slab for its whole length or misses the box.
    if (d[k] == 0) {
      if (p[k] < lo[k] || p[k] > hi[k]) return false;
      continue;
    }
    // Where the edge enters and leaves this axis's slab: from 0 to 100 against a slab of 20 to 60
    // gives 0.2 and 0.6. The results narrow the t0 and t1 passed in, so the caller has to set them
    // to 0 and 1 beforehand.
    double ta = (lo[k] - p[k]) / d[k], tb = (hi[k] - p[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  return t0 <= t1;
}

// Clamps before the conversion so the int stays defined, and floors rather than truncates: -1
// falls in tile -1, not in tile 0 with the pixels of the frame.
int floorDiv(double v) { return static_cast<int>(std::floor(std::clamp(v, -kCoordLimit, kCoordLimit) / kTileSize)); }

}  // namespace

// How far the op's ink can lie from its outline, in parts: half width, ramp radius and pen or
// style spread. opCellWords and buildTileSegments both take their boxes from it, so a change here
// moves the estimate and the build together. Width is scaled by s, while feather and pen are taken
// as they stand.
OpReach opReach(const DrawOp& op, double s) {
  OpReach out;
  if (op.stroke) out.h = std::max(0.0, s * op.width * 0.5);
  const bool edgeFill = !op.stroke && op.edgeAmount > 0 && op.paint != kPaintPicture;
  if (op.feather > 0.5) {
    out.r = edgeFill ? std::max(1.6 * op.edgeWidth + op.edgeD, op.feather) : op.feather;
  } else if (edgeFill) {
    out.r = std::max(1.6 * op.edgeWidth + op.edgeD, 1.0);
  }
  if (op.stroke) {
    const double h = out.h;
    // The spread beyond the half width, which comes to 0.8 * penB * h + pen: with penB 0.5, h 10
    // and pen 2 it is 14 + 2 - 10 = 6. The stroke styles below add their own share on top.
    out.p = (0.8 * op.penB + 1) * h + op.pen - h;
    if (op.strokeStyle == 2) out.p += 0.9 * op.styleParams[1] * h;
    if (op.strokeStyle == 3) out.p += 1.7 * h + 2;
  }
  return out;
}

// Estimates the op's storage from its control points alone, without flattening. It returns 0 for
// an op with nothing to draw: no path or verbs, hardly any opacity, a hairline too thin, or a box
// outside the frame.
std::uint64_t opCellWords(const DrawOp& op, const Affine& view, int width, int height, std::uint64_t points) {
  if (!op.path || !(op.opacity > 0.002) || op.path->verbs.empty() || width <= 0 || height <= 0) return 0;
  const Affine m = view * op.xf;
  const OpReach reach = opReach(op, affineScale(m));
  if (op.stroke && !(reach.h > 0.01)) return 0;
  // Flattened outlines stay within their control points: the box of those,
  // grown by the reach, holds every tile the op can have. A box that is not
  // finite counts as the whole frame.
  const PathBounds b = op.path->bounds(m);
  const double g = reach.g();
  double x0 = 0, x1 = width, y0 = 0, y1 = height;
  if (std::isfinite(b.minX) && std::isfinite(b.maxX) && std::isfinite(b.minY) && std::isfinite(b.maxY) &&
      std::isfinite(g)) {
    x0 = std::max(x0, std::floor(b.minX - g)), x1 = std::min(x1, std::ceil(b.maxX + g));
    y0 = std::max(y0, std::floor(b.minY - g)), y1 = std::min(y1, std::ceil(b.maxY + g));
  }
  if (!(x0 < x1) || !(y0 < y1)) return 0;
  // The cast to unsigned needs v to be zero or more. That holds here because x0 and y0 start at 0
  // and the test above leaves x1 and y1 at 1 or higher.
  const auto tile = [](double v) { return static_cast<std::uint64_t>(v) / kTileSize; };
  const std::uint64_t cols = tile(x1 - 1) - tile(x0) + 1, rows = tile(y1 - 1) - tile(y0) + 1;
  // A wide ramp: a row of cells and the tree of its segments, whatever its width.
  if (fieldStep(reach.r, op.aliased) > 0) return cols * rows + rows * 2 + fieldTreeWords(points);
  // The cell layout of buildTileSegments, taking the larger where the
  // flattened outline or a switch decides: a row of cells, or a cell a tile
  // with its winding counts (a byte each beside them in the working record).
  const bool soft = !op.stroke && reach.r > 0;
  const bool sharpTiles = !op.stroke && !soft && points > 48 && x1 - x0 > 48;
  const bool columns = op.stroke || soft || sharpTiles;
  const std::uint64_t covers = op.stroke || !columns ? 0 : soft ? kTileSize : 4 * kTileSize;
  const std::uint64_t cells = columns ? rows * cols : rows;
  // One word a tile, then for each cell two for its range, its winding counts and their bytes
  // packed four to a word. A soft fill over 3 by 2 tiles of 16 pixels takes 6 + 6 * (2 + 16 + 4) =
  // 138.
  return cols * rows + cells * (2 + covers + covers / 4);
}

void buildTileSegments(const DrawOp& op, const Affine& view, int width, int height, bool noDecimate,
                       bool noTileSegs, bool cull, OpTiles& out) {
  out = OpTiles{};
  if (!op.path || !(op.opacity > 0.002)) return;
  const Affine m = view * op.xf;
  const double s = affineScale(m);
  std::vector<std::vector<V2>> lines;
  std::vector<bool> closed;
  op.path->flatten(m, kFlattenTolerance, lines, &closed);

  const OpReach reach0 = opReach(op, s);
  const double h = reach0.h;
  if (op.stroke && !(h > 0.01)) return;
  // Under a wide feather, outline detail finer than a fifth of it hardly shows, so points nearer
  // than that to the last one kept are dropped: feather 10 thins to steps of 2 pixels. The first
  // and last points stay, and a line that would fall below three points is left as it was, since
  // two enclose no area.
  if (op.feather > 2 && !noDecimate) {
    const double step = op.feather * 0.2;
    for (auto& line : lines) {
      if (line.size() < 8) continue;
      std::vector<V2> kept{line.front()};
      for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const V2 last = kept.back();
        if (std::hypot(line[i].x - last.x, line[i].y - last.y) >= step) kept.push_back(line[i]);
      }
      kept.push_back(line.back());
      if (kept.size() >= 3) line.swap(kept);
    }
  }

  const bool picture = op.paint == kPaintPicture;
  const bool edgeFill = !op.stroke && op.edgeAmount > 0 && !picture;
  const double r = reach0.r;
  // Horizontal edges never change a winding, but a soft edge measures its
  // distance to them: only sharp fills leave them out.
  const bool dropHorizontal = !op.stroke && r == 0;

  // Segments and the outline box. A segment that lies above, below or right
  // of the frame by more than anything of the op reaches crosses no pixel's
  // row and is no pixel's nearest edge, so it is left out (it still counts
  // in the box and along the line): a far point otherwise keeps millions of
  // segments no tile reads. Those left of it carry a fill's winding in.
  double keep = reach0.g();
  // The same 12 widths as c.edgeReach below. If this margin were the smaller, segments that the
  // cells still measure distances to would already be gone. An edgeWidth of 2 with edgeD 1 gives
  // 26, or 28 after the slack.
  if (edgeFill) keep = std::max(keep, 12.0 * std::max(op.edgeWidth, 0.5f) + op.edgeD + 1);
  keep += 2;
  const auto unseen = [&](V2 a, V2 b) {
    return std::max(a.y, b.y) < -keep || std::min(a.y, b.y) > height + keep || std::min(a.x, b.x) > width + keep ||
           (op.stroke && std::max(a.x, b.x) < -keep);
  };
  std::size_t outlineSegs = 0;  // kept or not, as the layout chooses by
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  bool allFinite = true;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const auto& line = lines[li];
    if (line.empty() || (line.size() < 2 && !op.stroke)) continue;
    const bool isClosed = !op.stroke || closed[li];
    const std::size_t n = line.size();
    // Fills are closed whether or not the path says so, giving as many segments as points; an open
    // stroke has one fewer. A lone point, let through for strokes, makes one segment of no length,
    // so that it can still draw a dot.
    const std::size_t count = n == 1 ? 1 : (isClosed ? n : n - 1);
    const std::size_t firstSeg = out.segExtra.size() / 2;
    double along = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const V2 a = line[i];
      const V2 b = n == 1 ? line[0] : line[(i + 1) % n];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) allFinite = false;
      if (dropHorizontal && a.y == b.y) continue;
      ++outlineSegs;
      if (!unseen(a, b)) {
        auto f = [](double v) { return static_cast<float>(std::clamp(v, -kCoordLimit, kCoordLimit)); };
        out.segs.insert(out.segs.end(), {f(a.x), f(a.y), f(b.x), f(b.y)});
        // Two floats a segment: the distance from the line's start to the segment, and the line's
        // whole length, filled in once the line is done. Segments left out as unseen still add to
        // along, so dashes keep their place. An open line of lengths 30 and 40 stores 0, 70 and
        // 30, 70.
        out.segExtra.push_back(static_cast<float>(along));
        out.segExtra.push_back(0);
      }
      along += std::hypot(b.x - a.x, b.y - a.y);
      minX = std::min({minX, a.x, b.x});
      maxX = std::max({maxX, a.x, b.x});
      minY = std::min({minY, a.y, b.y});
      maxY = std::max({maxY, a.y, b.y});
    }
    for (std::size_t k = firstSeg; k < out.segExtra.size() / 2; ++k) out.segExtra[k * 2 + 1] = static_cast<float>(along);
  }
  const std::size_t segCount = out.segs.size() / 4;
  // A degenerate transform or a broken point upstream gives no drawable box.
  if (segCount == 0 || !allFinite || !std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) {
    out = OpTiles{};
    return;
  }

  const double p = reach0.p;
  const double g = reach0.g();
  auto clampCoord = [](double v) { return std::clamp(v, -kCoordLimit, kCoordLimit); };
  if (!std::isfinite(g)) {
    out = OpTiles{};
    return;
  }
  // The pixel box has exclusive ends and is grown by the reach: an outline from 10.4 to 20.2 with
  // a reach of 3 covers columns 7 up to, but not including, 24. Coordinates are clamped before the
  // cast to int, which would otherwise be undefined for far points.
  const int x0 = std::max(0, static_cast<int>(std::floor(clampCoord(minX - g))));
  const int x1 = std::min(width, static_cast<int>(std::ceil(clampCoord(maxX + g))));
  const int y0 = std::max(0, static_cast<int>(std::floor(clampCoord(minY - g))));
  const int y1 = std::min(height, static_cast<int>(std::ceil(clampCoord(maxY + g))));
  if (x0 >= x1 || y0 >= y1) {
    out = OpTiles{};
    return;
  }

  TileCmd& c = out.cmd;
  c.stroke = op.stroke ? 1 : 0;
  c.evenOdd = op.evenOdd ? 1 : 0;
  c.halfWidth = static_cast<float>(h);
  c.opacity = static_cast<float>(std::min(op.opacity, 1.0));
  // Both lengths must be positive, because the shading divides by their sum. They are scaled into
  // pixels to match the distances in segExtra, which are measured on the transformed outline.
  if (op.stroke && op.dashOn > 0 && op.dashOff > 0) {
    c.dashOn = static_cast<float>(op.dashOn * s);
    c.dashOff = static_cast<float>(op.dashOff * s);
    c.dashPhase = static_cast<float>(op.dashPhase * s);
  }
  c.paint = op.paint;
  const float col[4] = {op.color.r, op.color.g, op.color.b, op.color.a};
  const float col2[4] = {op.color2.r, op.color2.g, op.color2.b, op.color2.a};
  std::copy(col, col + 4, c.color);
  std::copy(col2, col2 + 4, c.color2);
  if (op.paint == kPaintLinear || op.paint == kPaintRadial) {
    const V2 f = m.apply(op.gradFrom), t = m.apply(op.gradTo);
    c.gradFrom[0] = static_cast<float>(f.x);
    c.gradFrom[1] = static_cast<float>(f.y);
    c.gradTo[0] = static_cast<float>(t.x);
    c.gradTo[1] = static_cast<float>(t.y);
  }
  if (picture) {
    if (op.fromBake) {
      // A tile index outside the atlas selects the whole atlas. Otherwise it counts along rows:
      // with four tiles a row, index 6 is column 2 of row 1.
      const bool tile = op.atlasTile >= 0 && op.atlasTile < kAtlasTiles;
      const int perRow = kAtlasSide / kAtlasTile;
      c.pictureWidth = c.pictureHeight = tile ? kAtlasTile : kAtlasSide;
      c.atlasX = tile ? op.atlasTile % perRow * kAtlasTile : 0;
      c.atlasY = tile ? op.atlasTile / perRow * kAtlasTile : 0;
      c.pictureOffset = 0;
    } else if (op.picture) {
      c.pictureWidth = op.picture->width;
      c.pictureHeight = op.picture->height;
    }
    if (op.pictureMatrixGiven) {
      for (int i = 0; i < 9; ++i) c.pictureMatrix[i] = static_cast<float>(op.pictureMatrix[i]);
    } else {
      affineRows(m.inverse(), c.pictureMatrix);
    }
    if (op.fromBake) {
      // The length of the matrix's first column is how far the lookup moves in the picture for one
      // pixel to the right. Steps shorter than the factor take two taps, longer ones a single tap.
      const double along = std::hypot(c.pictureMatrix[0], c.pictureMatrix[3]);
      c.atlasTaps = along < bakeOneTapFactor() ? 2.0f : 1.0f;
    }
  }
  c.blend = op.blend;
  c.x0 = x0;
  c.x1 = x1;
  c.y0 = y0;
  c.y1 = y1;
  c.soft = static_cast<float>(r);
  if (op.texAmount > 0 || (op.texKind == 2 && op.creaseAmount > 0)) {
    c.texAmount = static_cast<float>(op.texAmount);
    c.texScale = static_cast<float>(op.texScale);
    c.texKind = static_cast<float>(op.texKind);
    // An anchored texture goes from the pixel back through the view and then through its own
    // transform, so it moves with the view and takes no part of op.xf. Otherwise the given matrix
    // is applied to pixels directly.
    if (op.texAnchored) {
      affineRows(op.texXf * view.inverse(), c.texMatrix);
    } else {
      for (int i = 0; i < 9; ++i) c.texMatrix[i] = static_cast<float>(op.texMatrix[i]);
    }
    c.creaseAmount = static_cast<float>(op.creaseAmount);
    c.creaseScale = static_cast<float>(op.creaseScale);
    c.creaseMode = static_cast<float>(op.creaseMode);
  }
  c.aliased = op.aliased ? 1.0f : 0.0f;
  c.clipCmd = -1;
  const bool penStroke = op.stroke && (op.pen > 0 || op.penB > 0 || op.penC > 0 || op.strokeStyle != 0);
  if (edgeFill || penStroke) {
    const std::uint32_t seed = op.seed != 0 ? static_cast<std::uint32_t>(op.seed) : pathSeedHash(*op.path);
    // The remainder keeps the value below 7290, where a float still has fine steps left for the
    // noise coordinates it is added to. Seed 10000 leaves 27 and gives about 19.74.
    c.seedValue = static_cast<float>(seed % 9973u) * 0.731f;
    // Noise is measured in the op's units times its own scale, which leaves the view out: zooming
    // enlarges the grain with the drawing instead of changing its pattern. With op.xf scaling by 2
    // and the view by 3, s is 6, a pixel moves 2 / 6 of a unit, and viewScale is 3. The floors of
    // 1e-9 prevent a division by zero.
    const double sx = std::max(affineScale(op.xf), 1e-9);
    const Affine inv = m.inverse();
    const double lm[6] = {inv.a, inv.c, inv.e, inv.b, inv.d, inv.f};
    for (int i = 0; i < 6; ++i) c.localMatrix[i] = static_cast<float>(lm[i] * sx);
    c.viewScale = static_cast<float>(std::max(s / sx, 1e-9));
    if (edgeFill) {
      c.edgeAmount = op.edgeAmount;
      c.edgeB = op.edgeB;
      c.edgeC = op.edgeC;
      c.edgeWidth = std::max(op.edgeWidth, 0.5f);
      c.edgeD = op.edgeD;
      c.edgeSharp = op.feather <= 0.5 ? 1.0f : 0.0f;
    } else {
      c.pen = op.pen;
      c.penB = op.penB;
      c.penC = op.penC;
      if (op.strokeStyle != 0) {
        c.strokeStyle = op.strokeStyle;
        std::copy(op.styleParams, op.styleParams + 6, c.styleParams);
      }
    }
  }
  c.tileRow0 = y0 / kTileSize;
  c.tileRow1 = (y1 - 1) / kTileSize;

  // Cell layout.
  c.fieldStep = fieldStep(r, op.aliased);
  const bool field = c.fieldStep > 0;
  const bool softFill = !op.stroke && r > 0;
  bool sharpTiles = false;
  // Cells by column pay off for an outline of many segments across more than three tiles of 16
  // pixels. Smaller sharp fills keep one cell a tile row, whose list holds the segments that reach
  // the row.
  if (!op.stroke && r == 0 && outlineSegs > 48 && (x1 - x0) > 48) sharpTiles = !envFlag("SL_NO_SHARPTILES");
  const bool sharpFill = !op.stroke && !softFill;
  bool columns = false;
  int coverRows = 0;  // sample rows a pixel row
  // The order of these cases matters: a wide ramp or noTileSegs wins over the kind of op. Row
  // cells need no winding counts, as a fill's segments to the left are in the list. Strokes have
  // no winding; soft fills test one sample a pixel row, at its centre, and sharp fills four.
  if (field || noTileSegs || (sharpFill && !sharpTiles)) {
    columns = false;
  } else if (op.stroke) {
    columns = true;
  } else if (softFill) {
    columns = true;
    coverRows = 1;
  } else {
    columns = true;
    coverRows = 4;
  }
  const int rows = c.tileRow1 - c.tileRow0 + 1;
  int cols = 1;
  if (columns) {
    c.tileCol0 = x0 / kTileSize;
    c.tileCols = (x1 - 1) / kTileSize - c.tileCol0 + 1;
    cols = c.tileCols;
  }
  // How far from a tile a segment may lie and still be listed there. Sharp fills use 0, since they
  // need crossings and not distances.
  double reach = op.stroke ? r + h + 1 + p : (softFill ? r + 1 : 0);
  if (edgeFill) {
    // The edge ink fades as exp(-d / 2.2 w): at 12 w + wobble it is below 0.2%.
    c.edgeReach = static_cast<float>(std::max(r + 1, 12.0 * c.edgeWidth + op.edgeD + 1));
    reach = c.edgeReach;
  }
  // A wide ramp measures its distances through its tree: a fill's row cells
  // hold the segments that span the row, for the winding; a stroke's none.
  if (field) reach = 0;
  const bool bin = !(field && op.stroke);
  const int coversPerCell = coverRows * kTileSize;

  std::vector<std::vector<std::int32_t>> cells(static_cast<std::size_t>(rows) * cols);
  // Winding contributions per tile row, column and sample row, summed left to right below.
  std::vector<std::int32_t> cover(coversPerCell ? static_cast<std::size_t>(rows) * cols * coversPerCell : 0, 0);
  for (std::size_t k = 0; k < segCount && bin; ++k) {
    const float* sg = &out.segs[k * 4];
    const double sMinY = std::min(sg[1], sg[3]), sMaxY = std::max(sg[1], sg[3]);
    const double sMinX = std::min(sg[0], sg[2]), sMaxX = std::max(sg[0], sg[2]);
    const int r0 = std::max(c.tileRow0, floorDiv(sMinY - reach)), r1 = std::min(c.tileRow1, floorDiv(sMaxY + reach));
    int c0 = 0, c1 = 0, lastCol = 0;
    if (columns) {
      lastCol = floorDiv(sMaxX + reach);
      c0 = std::max(c.tileCol0, floorDiv(sMinX - reach)) - c.tileCol0;
      c1 = std::min(c.tileCol0 + cols - 1, lastCol) - c.tileCol0;
    }
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col)
        cells[static_cast<std::size_t>(row - c.tileRow0) * cols + col].push_back(static_cast<std::int32_t>(k));
    if (coversPerCell == 0 || sg[1] == sg[3]) continue;
    // The first column wholly to the right of the segment's reach. From there on the segment is
    // not listed, and its winding is counted in cover instead; listing and counting it in the same
    // cell would double it. A segment left of the whole box counts from column 0.
    const int coverCol = std::max(lastCol + 1 - c.tileCol0, 0);
    if (coverCol >= cols) continue;
    const int dir = sg[1] < sg[3] ? 1 : -1;
    const long long firstSample = static_cast<long long>(c.tileRow0) * kTileSize * coverRows;
    const long long endSample = static_cast<long long>(c.tileRow1 + 1) * kTileSize * coverRows;
    const double lo = std::clamp(sMinY, -kCoordLimit, kCoordLimit), hi = std::clamp(sMaxY, -kCoordLimit, kCoordLimit);
    // The range is a sample wider at both ends than the segment, to absorb rounding; the crossing
    // test in the loop decides. Samples are numbered from the top of the frame, so the bounds also
    // hold them to the op's tile rows.
    const long long sa = std::max(firstSample, static_cast<long long>(std::floor(lo * coverRows)) - 1);
    const long long sb = std::min(endSample - 1, static_cast<long long>(std::ceil(hi * coverRows)) + 1);
    for (long long sample = sa; sample <= sb; ++sample) {
      // The middle of the sample row: with four a pixel, sample 5 lies at 1.375. The shading must
      // test the same heights with the same comparison, or a listed edge and a counted one would
      // disagree about a row. Treating an end on the row as below it lets two edges that share a
      // point count once.
      const float ys = static_cast<float>((static_cast<double>(sample) + 0.5) / coverRows);
      if ((sg[1] >= ys) == (sg[3] >= ys)) continue;
      const long long rel = sample - firstSample;
      const long long row = rel / coversPerCell, slot = rel % coversPerCell;
      cover[(static_cast<std::size_t>(row) * cols + coverCol) * coversPerCell + slot] += dir;
    }
  }
  // So far a segment's step stands in a single column. The running sum carries it to the columns
  // on the right: steps 0, 1, 0, -1 become windings 0, 1, 1, 0.
  for (int row = 0; row < rows && coversPerCell; ++row)
    for (int col = 1; col < cols; ++col)
      for (int slot = 0; slot < coversPerCell; ++slot)
        cover[(static_cast<std::size_t>(row) * cols + col) * coversPerCell + slot] +=
            cover[(static_cast<std::size_t>(row) * cols + col - 1) * coversPerCell + slot];
  // Packs the cells one after another, the winding counts directly before the segment list. The
  // range points at the list, so readers find the counts by stepping back coversPerCell entries.
  // With 64 counts and 3 segments in the first cell, its range is 64, 3 and the next list begins
  // at 131. cellIsCover tells the two kinds of entry apart.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (int slot = 0; slot < coversPerCell; ++slot) {
      out.cellSegs.push_back(cover[i * coversPerCell + slot]);
      out.cellIsCover.push_back(1);
    }
    out.cellRanges.push_back(static_cast<std::int32_t>(out.cellSegs.size()));
    out.cellRanges.push_back(static_cast<std::int32_t>(cells[i].size()));
    for (std::int32_t k : cells[i]) {
      out.cellSegs.push_back(k);
      out.cellIsCover.push_back(0);
    }
  }

  if (field) {
    buildFieldTree(out.segs.data(), static_cast<std::int32_t>(segCount), out.fieldBoxes, out.fieldLinks,
                   out.fieldOrder);
  }

  out.tileX0 = x0 / kTileSize;
  out.tileX1 = (x1 - 1) / kTileSize;
  out.tileY0 = y0 / kTileSize;
  out.tileY1 = (y1 - 1) / kTileSize;
  const int tw = out.tileX1 - out.tileX0 + 1, th = out.tileY1 - out.tileY0 + 1;
  out.interior.assign(static_cast<std::size_t>(tw) * th, 0);
  const bool opaquePaint =
      op.paint == kPaintSolid || ((op.paint == kPaintLinear || op.paint == kPaintRadial) && op.color2.a >= 0.9999f);
  // A tile may be flagged only where the op hides what lies beneath it, hence no softness, clip,
  // blend mode or transparency. The second gradient colour is checked in opaquePaint. Even-odd
  // fills are left out, which lets the test at the end accept any winding but zero.
  if (cull && !op.stroke && !op.clipPath && r == 0 && op.opacity >= 0.9999 && !op.evenOdd && op.blend == 0 &&
      op.color.a >= 0.9999f && opaquePaint && (tw > 1 || th > 1)) {
    std::vector<std::uint8_t> marked(out.interior.size(), 0);
    auto mark = [&](double x, double y) {
      const int tx = floorDiv(x) - out.tileX0, ty = floorDiv(y) - out.tileY0;
      if (tx >= 0 && tx < tw && ty >= 0 && ty < th) marked[static_cast<std::size_t>(ty) * tw + tx] = 1;
    };
    // Marks the tiles that the outline comes near. It walks lines rather than out.segs because a
    // sharp fill's horizontal edges are missing from the segments, though they still bound the
    // shape inside a tile.
    for (const auto& line : lines) {
      if (line.size() < 2) continue;
      for (std::size_t i = 0; i < line.size(); ++i) {
        const V2 a = line[i], b = line[(i + 1) % line.size()];
        const int bx0 = floorDiv(std::min(a.x, b.x) - 1), bx1 = floorDiv(std::max(a.x, b.x) + 1);
        const int by0 = floorDiv(std::min(a.y, b.y) - 1), by1 = floorDiv(std::max(a.y, b.y) + 1);
        // An edge whose box spans at most 64 tiles marks that whole box, which is quick and errs
        // towards marking. A longer one would mark far too many tiles, so it is walked point by
        // point instead.
        if (static_cast<long long>(bx1 - bx0 + 1) * (by1 - by0 + 1) < 65) {
          for (int ty = std::max(by0, out.tileY0); ty <= std::min(by1, out.tileY1); ++ty)
            for (int tx = std::max(bx0, out.tileX0); tx <= std::min(bx1, out.tileX1); ++tx)
              marked[static_cast<std::size_t>(ty - out.tileY0) * tw + (tx - out.tileX0)] = 1;
          continue;
        }
        // Walk only the part of a long edge that lies near the op's box.
        double t0 = 0, t1 = 1;
        if (!clipToBox(a, b, x0 - 4.0, y0 - 4.0, x1 + 4.0, y1 + 4.0, t0, t1)) continue;
        const V2 ca{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0};
        const V2 cb{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1};
        const double len = std::hypot(cb.x - ca.x, cb.y - ca.y);
        // Keeps the points less than 4 pixels apart: a length of 10 gives 3 steps of about 3.3.
        // Each point marks its surroundings by 1.5 pixels, so tiles just beside the edge are taken
        // too.
        const long long steps = 1 + static_cast<long long>(std::floor(len / 4));
        for (long long st = 0; st <= steps; ++st) {
          const double t = static_cast<double>(st) / steps;
          const double x = ca.x + (cb.x - ca.x) * t, y = ca.y + (cb.y - ca.y) * t;
          for (double oy : {-1.5, 0.0, 1.5})
            for (double ox : {-1.5, 0.0, 1.5}) mark(x + ox, y + oy);
        }
      }
    }
    for (int ty = out.tileY0; ty <= out.tileY1; ++ty) {
      for (int tx = out.tileX0; tx <= out.tileX1; ++tx) {
        const std::size_t ti = static_cast<std::size_t>(ty - out.tileY0) * tw + (tx - out.tileX0);
        if (marked[ti]) continue;
        // Tiles that stick out of the pixel box are passed over, as the command draws just a part
        // of them.
        if (tx * kTileSize < x0 || (tx + 1) * kTileSize > x1 || ty * kTileSize < y0 || (ty + 1) * kTileSize > y1) continue;
        // No edge comes near an unmarked tile, so the winding at one point near its middle holds
        // for the whole tile.
        const float px = static_cast<float>(tx * kTileSize + 8);
        const std::size_t cell =
            static_cast<std::size_t>(ty - c.tileRow0) * cols + (columns ? tx - c.tileCol0 : 0);
        const std::int32_t first = out.cellRanges[cell * 2], count = out.cellRanges[cell * 2 + 1];
        float py = static_cast<float>(ty * kTileSize + 8);
        int wind = 0;
        // Starts from the stored winding of the segments left of the cell. Slot 32 is the first of
        // the four samples of pixel row 8, at height 8.125, so py moves there to test the listed
        // segments on the same row.
        if (coverRows == 4) {
          py = static_cast<float>(ty * kTileSize) + 8.125f;
          wind = out.cellSegs[first - coversPerCell + 8 * 4];
        }
        for (std::int32_t e = 0; e < count; ++e) {
          const float* sg = &out.segs[static_cast<std::size_t>(out.cellSegs[first + e]) * 4];
          if ((sg[1] >= py) == (sg[3] >= py)) continue;
          const float xc = sg[0] + (sg[2] - sg[0]) * (py - sg[1]) / (sg[3] - sg[1]);
          if (xc < px) wind += sg[1] < sg[3] ? 1 : -1;
        }
        if (std::abs(wind) > 0) out.interior[ti] = 1;
      }
    }
  }
  out.tag = op.tag;
  // Set last, so an early return above leaves a default OpTiles behind and not a half-built one.
  out.valid = true;
}

}  // namespace sl
