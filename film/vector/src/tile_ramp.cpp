// Wide soft ramps: exact samples at the corners, edge middles and middles of
// squares, interpolated where they agree.
#include "tile_ramp.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "film/vector/pixel_paint.h"
#include "tile_field.h"
#include "tile_pixel.h"

namespace sl {
namespace {

// The least square: its four pixels are all measured.
constexpr int kRampLeast = 2;
// How far a square's edge middles and middle may lie from the interpolation
// between its corners, in levels of the command's ink (its ramp value times
// its opacity), for its pixels to be interpolated through them. Close rows
// of hatching at ramps of 48 px need a small fraction of a level to stay
// within one of the exact rule. A pencil's ramp is pressed by a pressure
// that changes along its line, and steeply at its ends, at every width:
// held to half a level, all but a hundred or so pixels of a frame lie
// within a level of the exact rule (the grain moves them by far more).
constexpr float kRampLevels = 0.03f;
constexpr float kPencilLevels = 0.5f;
// The largest square drawn by its winners: each of its pixels then picks
// its winner, which costs more than cutting a larger square in four.
constexpr int kRampWinnersFrom = 16;
static_assert(kRampWinnersFrom <= kTileSize, "a thread keeps the winners of a tile's square only");
// A hair over the half diagonal of a square of side 1.
constexpr float kRampHalfDiagonal = 0.70711f;

float rampTolerance(const TileCmd& c) {
  const float levels = c.stroke != 0 && c.strokeStyle > 0.5f ? kPencilLevels : kRampLevels;
  return std::min(levels / 255.0f / std::max(c.opacity, 1e-3f), 0.5f);
}

bool edgeFill(const TileCmd& c) { return c.stroke == 0 && c.edgeAmount > 0; }

// The most a colour channel of an edge fill's deduv shading moves for each
// unit its edge ink c1 moves (the darkening of f, the lift and the
// saturation), over every tone, mottle and grain.
float edgeInkWeight(const TileCmd& c) {
  const float a = std::fabs(c.edgeAmount), b = std::fabs(c.edgeB), g = std::fabs(c.edgeC);
  return (1 + 0.473f * b) * ((1 + 0.06f * a) * (1 + 0.28f * a) * (1 + 0.416f * g) * 0.34f * b + 0.06f * a) +
         0.35f * b;
}

// How far a square of an edge fill's ramp (its edge distance in px) may
// depart from interpolation. Its coverage moves by 1 / (2 soft) of it (all
// of it for a sharp edge, one pixel wide, about the outline); its
// deduv shading, inside the outline, by the slope of the edge ink there,
// steepest at the least depth any of its pixels (or their edge wobble)
// reaches.
float edgeTolerance(const TileCmd& c, const float (&v)[3][3], int s) {
  const float level = kRampLevels / 255.0f / std::max(c.opacity, 1e-3f);
  const float ramp = level * (c.edgeSharp > 0.5f ? 1.0f : 2 * c.soft);
  float least = v[0][0], most = v[0][0];
  for (const auto& row : v) {
    for (const float q : row) {
      least = std::fmin(least, q);
      most = std::fmax(most, q);
    }
  }
  // Outside the outline the shading reads no depth: a square whose pixels
  // all stay outside, even as interpolated and wobbled, answers to its
  // coverage alone.
  const float reach = 0.354f * static_cast<float>(s) + std::fabs(c.edgeD);
  if (most + reach + ramp < 0) return ramp;
  const float d = std::max(least - reach, 0.0f);
  const float a = 2.2f * c.edgeWidth + 0.001f, b = 0.5f * c.edgeWidth + 0.001f;
  const float slope = 0.35f / a * std::exp(-d / a) + 1 / b * std::exp(-d / b);
  const float shade = level / (edgeInkWeight(c) * slope);
  const float tol = std::fmin(ramp, shade);
  return tol == tol ? tol : 0.0f;
}

// The first square a tile's pixels are found in: the tile itself, or for
// ramps wide enough to stay smooth over more, a square of 2 x 2 or 4 x 4
// tiles.
int rampTop(const TileCmd& c) {
  if (c.soft >= 512) return 4 * kTileSize;
  if (c.soft >= 256) return 2 * kTileSize;
  return kTileSize;
}

// Bilinear between the corners: the same steps wherever a value is taken.
inline float rampBetween(float q00, float q10, float q01, float q11, float fx, float fy) {
  const float top = q00 + (q10 - q00) * fx, bottom = q01 + (q11 - q01) * fx;
  return top + (bottom - top) * fy;
}

// Nine values of a square, row by row.
using RampGrid = float[3][3];

// How far a square's middle values lie from its corners' interpolation, at
// most; NaN departs.
float rampDeparture(const RampGrid& v) {
  const float mean = 0.25f * ((v[0][0] + v[0][2]) + (v[2][0] + v[2][2]));
  float worst = std::fabs(mean - v[1][1]);
  worst = std::fmax(worst, std::fabs(0.5f * (v[0][0] + v[0][2]) - v[0][1]));
  worst = std::fmax(worst, std::fabs(0.5f * (v[2][0] + v[2][2]) - v[2][1]));
  worst = std::fmax(worst, std::fabs(0.5f * (v[0][0] + v[2][0]) - v[1][0]));
  worst = std::fmax(worst, std::fabs(0.5f * (v[0][2] + v[2][2]) - v[1][2]));
  return worst == worst ? worst : 1.0f;
}

// The value at (x, y), counted from the corner of a square of side s, through
// its nine values: each quarter between its own corners.
inline float rampWithin(const RampGrid& v, int s, int x, int y) {
  const int h = s / 2;
  const int a = x >= h ? 1 : 0, b = y >= h ? 1 : 0;
  const float step = 1.0f / static_cast<float>(h);
  return rampBetween(v[b][a], v[b][a + 1], v[b + 1][a], v[b + 1][a + 1], static_cast<float>(x - a * h) * step,
                     static_cast<float>(y - b * h) * step);
}

void rampValues(const RampNine& n, RampGrid& out) {
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a < 3; ++a) out[b][a] = n.p[b][a].q;
}

// The quarter (a, b) of a square: its corners from the square's samples.
RampNine rampQuarter(const RampNine& n, int a, int b) {
  RampNine part;
  part.p[0][0] = n.p[b][a];
  part.p[0][2] = n.p[b][a + 1];
  part.p[2][0] = n.p[b + 1][a];
  part.p[2][2] = n.p[b + 1][a + 1];
  return part;
}

bool rampWhole(const RampSample& mid, int s) { return mid.slack >= static_cast<float>(s) * kRampHalfDiagonal; }

// The farthest a stroke's ink reaches from its sample point's nearest
// segment: the ramp and the widest the pen's wobble and pressure make it;
// plus twice the pen's jitter, which moves each pixel's sample point.
float strokeInkReach(const TileCmd& c) {
  float w = c.halfWidth;
  if (c.penB > 0) w *= 1 + 0.8f * c.penB;
  if (c.strokeStyle > 0.5f) {
    // Pressure P lies in 0.87 * 0.45 * 0.4 .. 1.13; k = (P - 1) * p0.
    const float p0 = c.styleParams[0];
    const float k = std::max(0.13f * p0, -0.8434f * p0);
    w *= std::max(1.04f + 0.256f * k, 0.0f);
  }
  float reach = c.soft + w * 1.01f + 0.01f;
  if (c.stroke == 1 && c.pen > 0) reach += 2.8285f * c.pen;
  return reach;
}

// The winding of c's outline at (px, py): from the row cell that holds the
// point, or from all the command's segments where the point lies beyond its
// rows (below a frame whose outline runs on past it).
int rampWinding(const TileCmd& c, const ShadeInputs& in, float px, float py) {
  const float row = std::floor(py / static_cast<float>(kTileSize));
  const std::int32_t* idx = nullptr;
  std::int32_t first = 0, count = 0;
  if (row >= static_cast<float>(c.tileRow0) && row <= static_cast<float>(c.tileRow1)) {
    const int cell = c.firstCell + (static_cast<int>(row) - c.tileRow0);
    first = in.cellRanges[cell * 2];
    count = in.cellRanges[cell * 2 + 1];
    idx = in.cellSegs + first;
  } else {
    first = c.fieldSegFirst;
    count = c.fieldSegCount;
  }
  int j = 0;
  for (std::int32_t e = 0; e < count; ++e) {
    const float* s = in.segs + static_cast<std::size_t>(idx ? idx[e] : first + e) * 4;
    if ((s[1] >= py) != (s[3] >= py)) {
      const float xc = s[0] + (s[2] - s[0]) * (py - s[1]) / (s[3] - s[1]);
      if (px > xc) j += s[1] < s[3] ? 1 : -1;
    }
  }
  return j;
}

RampSample fillSample(const TileCmd& c, const ShadeInputs& in, float px, float py) {
  const int j = rampWinding(c, in, px, py);
  const bool inside = c.evenOdd ? (std::abs(j) % 2) == 1 : std::abs(j) > 0;
  const FieldNear near = fieldNearest(c, in, px, py);
  // softFillCoverage's ramp, held to 0..1 pixel by pixel.
  RampSample out;
  if (edgeFill(c)) {
    // softFillCoverage's edge distance before its wobble.
    const float d = std::min(near.distance, c.edgeReach);
    out.q = inside ? d : -d;
    out.slack = near.distance - c.edgeReach;
  } else {
    const float u = inside ? near.distance : -near.distance;
    out.q = u / (2 * c.soft) + 0.5f;
    out.slack = near.distance - c.soft;
  }
  out.g = near.distance;
  out.win = near.index;
  return out;
}

// A stroke's ramp value measured from a sample point against segment win.
float strokeRampAgainst(const TileCmd& c, const ShadeInputs& in, const RampSample& at, std::int32_t win, float& g) {
  StrokeWin w;
  if (win >= 0) w = strokeWinner(c, at.sx, at.sy, &win, 1, in);
  float uv[4], pressure = 0;
  if (strokeAlongNoise(c, w, uv)) pressure = valueNoise(uv[0], uv[1]);
  StrokeNoise noise;
  noise.width = at.width;
  const StrokeRamp r = strokeRamp(c, w, noise, pressure);
  g = w.g;
  // A plain ramp is held to 0..1 pixel by pixel; a pencil's is pressed first.
  return c.strokeStyle > 0.5f ? r.h * r.v : r.raw;
}

RampSample strokeSampleAt(const TileCmd& c, const ShadeInputs& in, float px, float py) {
  float lx = 0, ly = 0;
  if (needsLocalPoint(c)) localPoint(c, px, py, lx, ly);
  // The grain is the pixel's, not the ramp's: left out here.
  StrokeNoise noise;
  const unsigned terms = strokeNoiseUse(c) & ~kNoiseGrain;
  if (terms != 0) strokeNoiseRow(c, &lx, &ly, 1, terms, &noise);
  RampSample out;
  strokeSample(c, px, py, noise, out.sx, out.sy);
  out.width = noise.width;
  out.win = fieldNearest(c, in, out.sx, out.sy).index;
  out.q = strokeRampAgainst(c, in, out, out.win, out.g);
  out.slack = out.g - strokeInkReach(c);
  return out;
}

// The few segments nearest the samples of a pencil square, when the ramp
// each gives is smooth over the square (and so is where one gives way to
// another): their ramp values and distances at the nine samples.
bool rampFindWinners(const TileCmd& c, const ShadeInputs& in, const RampNine& n, float tolerance, RampWinners& w) {
  std::int32_t* idx = w.index;
  int count = 0;
  for (int b = 0; b < 3; ++b) {
    for (int a = 0; a < 3; ++a) {
      const std::int32_t win = n.p[b][a].win;
      if (win < 0) return false;
      int k = 0;
      while (k < count && idx[k] < win) ++k;
      if (k < count && idx[k] == win) continue;
      if (count == kRampWinners) return false;
      for (int m = count; m > k; --m) idx[m] = idx[m - 1];
      idx[k] = win;
      ++count;
    }
  }
  if (count < 2) return false;
  w.count = count;
  float g[kRampWinners][3][3];
  for (int k = 0; k < count; ++k) {
    for (int b = 0; b < 3; ++b) {
      for (int a = 0; a < 3; ++a) {
        const RampSample& p = n.p[b][a];
        if (p.win == idx[k]) {
          w.q[k][b][a] = p.q;
          g[k][b][a] = p.g;
        } else {
          w.q[k][b][a] = strokeRampAgainst(c, in, p, idx[k], g[k][b][a]);
        }
      }
    }
    if (rampDeparture(w.q[k]) > tolerance) return false;
  }
  for (int b = 0; b < 3; ++b) {
    for (int a = 0; a < 3; ++a) {
      w.sx[b][a] = n.p[b][a].sx;
      w.sy[b][a] = n.p[b][a].sy;
    }
  }
  w.moved = std::fmax(rampDeparture(w.sx), rampDeparture(w.sy));
  w.slip = 0;
  for (int k = 0; k < count; ++k) {
    for (int b = 0; b < 3; ++b)
      for (int a = 0; a < 3; ++a) w.nearer[k][b][a] = g[0][b][a] - g[k][b][a];
    w.slip = std::fmax(w.slip, rampDeparture(w.nearer[k]));
  }
  return true;
}

// The winner of w nearest (sx, sy), and whether another is within margin of it.
int rampNearest(const TileCmd& c, const ShadeInputs& in, const RampWinners& w, float sx, float sy, float margin,
                bool& close) {
  float d[kRampWinners];
  int best = 0;
  for (int k = 0; k < w.count; ++k) {
    d[k] = strokeWinner(c, sx, sy, &w.index[k], 1, in).g;
    if (d[k] < d[best]) best = k;
  }
  close = false;
  for (int k = 0; k < w.count; ++k) close = close || (k != best && !(d[k] - d[best] > margin));
  return best;
}

// The ramp at (x, y) of a square of side s of the winner nearest frame
// pixel (px, py) by the reference's rule (the strictly nearest, in index
// order), found as cheaply as is sure: from the interpolated differences of
// the winners' distances; where two are as near as those may miss by, from
// the interpolated point the pixel measures from; where still as near as
// that may miss by, from the point itself.
float rampWinnerAt(const TileCmd& c, const ShadeInputs& in, const RampWinners& w, int s, int x, int y, int px,
                   int py) {
  float ahead[kRampWinners];
  int best = 0;
  for (int k = 0; k < w.count; ++k) {
    ahead[k] = rampWithin(w.nearer[k], s, x, y);
    if (ahead[k] > ahead[best]) best = k;
  }
  const float margin = w.slip + 1e-3f;
  bool close = false;
  for (int k = 0; k < w.count; ++k) close = close || (k != best && !(ahead[best] - ahead[k] > margin));
  if (close) {
    // A distance moves by no more than its point.
    best = rampNearest(c, in, w, rampWithin(w.sx, s, x, y), rampWithin(w.sy, s, x, y), w.moved + 1e-3f, close);
  }
  if (close) {
    const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
    float lx = 0, ly = 0;
    if (needsLocalPoint(c)) localPoint(c, cx, cy, lx, ly);
    StrokeNoise noise;
    if (c.stroke == 1 && c.pen > 0) strokeNoiseRow(c, &lx, &ly, 1, kNoisePen, &noise);
    float sx, sy;
    strokeSample(c, cx, cy, noise, sx, sy);
    const StrokeWin win = strokeWinner(c, sx, sy, w.index, w.count, in);
    best = 0;
    while (best + 1 < w.count && w.index[best] != win.index) ++best;
  }
  return rampWithin(w.q[best], s, x, y);
}

bool pencil(const TileCmd& c) { return c.stroke != 0 && c.strokeStyle > 0.5f; }

// A square of a ramp that is a distance alone, from this side down, whose
// middles miss its corners' interpolation, is measured at every pixel
// against the few segments that can be nearest in it (rampExact) rather
// than cut in four down to squares of two pixels; with more than
// kExactMost such segments it is cut as before.
constexpr int kExactFrom = 8;
constexpr int kExactMost = 12;

// True when c's ramp at a pixel is the distance to its nearest segment
// alone: a fill (its winding gives the side) or a stroke without pen,
// width noise, style or dashes.
bool rampByDistance(const TileCmd& c) {
  if (c.stroke == 0) return true;
  return !(c.strokeStyle > 0.5f) && !(c.stroke == 1 && c.pen > 0) && !(c.penB > 0) && !(c.dashOn > 0);
}

// The values of c's ramp over pixels x0..x1-1, y0..y1-1 of the tile at
// (X0, Y0), into q (16 a row), each pixel measured exactly as rampSample
// measures it: its distance from the few segments that can be nearest
// anywhere in the box (fieldRivals), a row of pixels at a time, and for a
// fill its winding from the row's crossings. False, writing nothing, where
// those segments are too many.
bool rampExact(const TileCmd& c, const ShadeInputs& in, int X0, int Y0, int x0, int y0, int x1, int y1, float* q) {
  if (x0 >= x1 || y0 >= y1) return true;
  // The middle of the box's pixel centres, and a hair over their half diagonal.
  const float cx = static_cast<float>(X0) + 0.5f * static_cast<float>(x0 + x1);
  const float cy = static_cast<float>(Y0) + 0.5f * static_cast<float>(y0 + y1);
  const float kReach = 0.5f * std::hypot(static_cast<float>(x1 - x0 - 1), static_cast<float>(y1 - y0 - 1)) + 1e-3f;
  const FieldNear near = fieldNearest(c, in, cx, cy);
  if (near.index < 0 || !(near.distance < 1e30f)) return false;
  std::int32_t idx[kExactMost];
  int n = 0;
  if (!fieldRivals(c, in, cx, cy, kReach, near, 2e-4f * (1 + near.distance + 2 * kReach), kExactMost, idx, n))
    return false;
  float sx[kExactMost], sy[kExactMost], sdx[kExactMost], sdy[kExactMost], slen2[kExactMost];
  for (int k = 0; k < n; ++k) {
    const float* sg = in.segs + static_cast<std::size_t>(idx[k]) * 4;
    sx[k] = sg[0];
    sy[k] = sg[1];
    sdx[k] = sg[2] - sg[0];
    sdy[k] = sg[3] - sg[1];
    slen2[k] = sdx[k] * sdx[k] + sdy[k] * sdy[k];
  }
  // A fill's side: the row cell's segments (or, below the rows, all of them).
  const std::int32_t* cellIdx = nullptr;
  std::int32_t first = 0, count = 0;
  const int ty = Y0 / kTileSize;
  if (c.stroke == 0) {
    if (ty >= c.tileRow0 && ty <= c.tileRow1) {
      const int cell = c.firstCell + (ty - c.tileRow0);
      first = in.cellRanges[cell * 2];
      count = in.cellRanges[cell * 2 + 1];
      cellIdx = in.cellSegs + first;
    } else {
      first = c.fieldSegFirst;
      count = c.fieldSegCount;
    }
  }
  const bool edge = c.stroke == 0 && c.edgeAmount > 0;
  const float w = c.halfWidth;
  for (int y = y0; y < y1; ++y) {
    const float py = static_cast<float>(Y0 + y) + 0.5f;
    float d[kTileSize];
    for (int x = x0; x < x1; ++x) d[x] = std::numeric_limits<float>::infinity();
    for (int k = 0; k < n; ++k) {
      for (int x = x0; x < x1; ++x) {
        // distanceTo's steps.
        const float px = static_cast<float>(X0 + x) + 0.5f;
        const float t = slen2[k] > 1e-12f
                            ? std::clamp(((px - sx[k]) * sdx[k] + (py - sy[k]) * sdy[k]) / slen2[k], 0.0f, 1.0f)
                            : 0.0f;
        const float ex = sx[k] + sdx[k] * t - px, ey = sy[k] + sdy[k] * t - py;
        const float dist = std::sqrt(ex * ex + ey * ey);
        d[x] = dist < d[x] ? dist : d[x];
      }
    }
    float* row = q + y * kTileSize;
    if (c.stroke != 0) {
      // strokeRamp's soft edge before it is held to 0..1.
      for (int x = x0; x < x1; ++x) row[x] = (c.soft + w - d[x]) / (2 * c.soft);
      continue;
    }
    // rampWinding at each pixel: the crossings of the row, as steps.
    int steps[kTileSize + 1] = {};
    for (std::int32_t e = 0; e < count; ++e) {
      const float* s = in.segs + static_cast<std::size_t>(cellIdx ? cellIdx[e] : first + e) * 4;
      if ((s[1] >= py) == (s[3] >= py)) continue;
      const float xc = s[0] + (s[2] - s[0]) * (py - s[1]) / (s[3] - s[1]);
      if (!(xc == xc)) continue;
      int xi = static_cast<int>(std::fmax(std::fmin(std::floor(xc - static_cast<float>(X0) - 0.5f), 17.0f), -2.0f)) + 1;
      xi = std::clamp(xi, 0, kTileSize);
      while (xi > 0 && static_cast<float>(X0 + xi - 1) + 0.5f > xc) --xi;
      while (xi < kTileSize && !(static_cast<float>(X0 + xi) + 0.5f > xc)) ++xi;
      steps[xi] += s[1] < s[3] ? 1 : -1;
    }
    int j = 0;
    for (int x = 0; x < x1; ++x) {
      j += steps[x];
      if (x < x0) continue;
      const bool inside = c.evenOdd ? (std::abs(j) % 2) == 1 : std::abs(j) > 0;
      if (edge) {
        // fillSample's edge distance, held to the edge reach.
        const float held = std::min(d[x], c.edgeReach);
        row[x] = inside ? held : -held;
      } else {
        row[x] = (inside ? d[x] : -d[x]) / (2 * c.soft) + 0.5f;
      }
    }
  }
  return true;
}

// The squares of one tile of one command; pixel (i, j) is pixel (X0 + i,
// Y0 + j) of the frame.
struct RampSquares {
  const TileCmd& c;
  const ShadeInputs& in;
  int X0, Y0;
  int x0, y0, x1, y1;  // the pixels wanted
  float tolerance;
  float* q;            // 16 a row, from (X0, Y0)

  RampSample at(int i, int j) const {
    return rampSample(c, in, static_cast<float>(X0 + i) + 0.5f, static_cast<float>(Y0 + j) + 0.5f);
  }

  bool meets(int i, int j, int s) const { return i < x1 && j < y1 && i + s > x0 && j + s > y0; }

  void put(int x, int y, float v) const {
    if (x >= x0 && x < x1 && y >= y0 && y < y1) q[y * kTileSize + x] = v;
  }

  void whole(int i, int j, int s, float v) const {
    for (int y = std::max(j, y0); y < std::min(j + s, y1); ++y)
      for (int x = std::max(i, x0); x < std::min(i + s, x1); ++x) q[y * kTileSize + x] = v;
  }

  // rampWithin over the wanted pixels of the square, a half row at a time.
  void within(int i, int j, int s, const RampNine& n) const {
    RampGrid v;
    rampValues(n, v);
    const int h = s / 2;
    const float step = 1.0f / static_cast<float>(h);
    for (int y = std::max(j, y0); y < std::min(j + s, y1); ++y) {
      const int b = y - j >= h ? 1 : 0;
      const float fy = static_cast<float>(y - j - b * h) * step;
      float* row = q + y * kTileSize;
      for (int a = 0; a < 2; ++a) {
        const int from = i + a * h;
        const float q00 = v[b][a], q10 = v[b][a + 1], q01 = v[b + 1][a], q11 = v[b + 1][a + 1];
        for (int x = std::max(from, x0); x < std::min(from + h, x1); ++x)
          row[x] = rampBetween(q00, q10, q01, q11, static_cast<float>(x - from) * step, fy);
      }
    }
  }

  void byWinners(int i, int j, int s, const RampWinners& w) const {
    for (int y = std::max(j, y0); y < std::min(j + s, y1); ++y)
      for (int x = std::max(i, x0); x < std::min(i + s, x1); ++x)
        q[y * kTileSize + x] = rampWinnerAt(c, in, w, s, x - i, y - j, X0 + x, Y0 + y);
  }

  // The edge middles of square (i, j, s) into n; the left one when given.
  void edges(int i, int j, int s, RampNine& n, const RampSample* left) const {
    const int h = s / 2;
    n.p[0][1] = at(i + h, j);
    n.p[1][0] = left ? *left : at(i, j + h);
    n.p[1][2] = at(i + s, j + h);
    n.p[2][1] = at(i + h, j + s);
  }

  // How a square with its nine samples is drawn.
  RampMemo::State decide(int s, const RampNine& n, RampWinners& w) const {
    RampGrid v;
    rampValues(n, v);
    if (rampDeparture(v) <= (edgeFill(c) ? edgeTolerance(c, v, s) : tolerance)) return RampMemo::kWithin;
    if (s <= kRampWinnersFrom && pencil(c) && rampFindWinners(c, in, n, tolerance, w)) return RampMemo::kWinners;
    return RampMemo::kSplit;
  }

  // The square of side s from pixel (i, j): its corners (n's) and its middle
  // are given; it finds the rest.
  void square(int i, int j, int s, RampNine n, const RampSample& mid) const {
    if (!meets(i, j, s)) return;
    if (rampWhole(mid, s)) {
      whole(i, j, s, mid.q);
      return;
    }
    n.p[1][1] = mid;
    if (s == kRampLeast) {  // its pixels are its corner, two edge middles and middle
      put(i, j, n.p[0][0].q);
      put(i + 1, j + 1, mid.q);
      if (i + 1 >= x0 && i + 1 < x1 && j >= y0 && j < y1) put(i + 1, j, at(i + 1, j).q);
      if (i >= x0 && i < x1 && j + 1 >= y0 && j + 1 < y1) put(i, j + 1, at(i, j + 1).q);
      return;
    }
    edges(i, j, s, n, nullptr);
    draw(i, j, s, n);
  }

  // A square with its nine samples: interpolated, by its winners, or cut in
  // four, each measured on its own.
  void draw(int i, int j, int s, const RampNine& n) const {
    RampWinners w;
    drawAs(i, j, s, n, decide(s, n, w), w);
  }

  void drawAs(int i, int j, int s, const RampNine& n, RampMemo::State state, const RampWinners& w) const {
    if (state == RampMemo::kWithin) {
      within(i, j, s, n);
    } else if (state == RampMemo::kWinners) {
      byWinners(i, j, s, w);
    } else if (!(s <= kExactFrom && rampByDistance(c) &&
                 rampExact(c, in, X0, Y0, std::max(i, x0), std::max(j, y0), std::min(i + s, x1),
                           std::min(j + s, y1), q))) {
      split(i, j, s, n);
    }
  }

  void split(int i, int j, int s, const RampNine& n) const {
    const int h = s / 2, m = h / 2;
    for (int b = 0; b < 2; ++b) {
      for (int a = 0; a < 2; ++a) {
        const int pi = i + a * h, pj = j + b * h;
        if (meets(pi, pj, h)) square(pi, pj, h, rampQuarter(n, a, b), at(pi + m, pj + m));
      }
    }
  }
};

}  // namespace

bool rampLattice(const TileCmd& c) {
  if (!(c.fieldStep > 0) || c.aliased > 0.5f) return false;
  return c.stroke == 0 || !(c.strokeStyle > 1.5f);
}

RampSample rampSample(const TileCmd& c, const ShadeInputs& in, float px, float py) {
  return c.stroke != 0 ? strokeSampleAt(c, in, px, py) : fillSample(c, in, px, py);
}

namespace {

// The square a tile's pixels are drawn by, found from the first square down
// to the tile: each square is kept, with how it is drawn, until the next of
// its size; the tiles in it share it, and the square to its right takes its
// right edge as its left.
struct RampFound {
  const RampMemo::Square* square;
  int i, j, s;  // its corner, counted from the tile's, and its side
  const RampWinners* winners;
};

RampFound rampFind(const RampSquares& squares, std::int32_t cmd, int tx, int ty, RampMemo* memo,
                   RampMemo::Square& fresh, RampWinners& freshWinners) {
  const TileCmd& c = squares.c;
  RampMemo::Command* kept = nullptr;
  if (memo) {
    if (memo->slot.size() <= static_cast<std::size_t>(cmd)) memo->slot.resize(static_cast<std::size_t>(cmd) + 1, -1);
    std::int32_t& at = memo->slot[static_cast<std::size_t>(cmd)];
    if (at < 0) {
      at = static_cast<std::int32_t>(memo->commands.size());
      memo->commands.emplace_back();
    }
    kept = &memo->commands[static_cast<std::size_t>(at)];
  }
  const int top = rampTop(c);
  RampNine parent;
  RampWinners& winners = kept ? kept->winners : freshWinners;
  int level = 0;
  for (int s = top;; s /= 2, ++level) {
    const std::int32_t col = tx * kTileSize / s, row = ty * kTileSize / s;
    const int i = col * s - squares.X0, j = row * s - squares.Y0, h = s / 2;
    RampMemo::Square& sq = kept ? kept->level[level] : fresh;
    if (!kept || sq.col != col || sq.row != row) {
      const bool leftKnown = kept && sq.col == col - 1 && sq.row == row && sq.state != RampMemo::kWhole;
      const RampSample left[3] = {sq.n.p[0][2], sq.n.p[1][2], sq.n.p[2][2]};
      sq.col = col;
      sq.row = row;
      sq.n.p[1][1] = squares.at(i + h, j + h);
      if (rampWhole(sq.n.p[1][1], s)) {
        sq.state = RampMemo::kWhole;
      } else {
        if (s == top) {
          sq.n.p[0][0] = leftKnown ? left[0] : squares.at(i, j);
          sq.n.p[2][0] = leftKnown ? left[2] : squares.at(i, j + s);
          sq.n.p[0][2] = squares.at(i + s, j);
          sq.n.p[2][2] = squares.at(i + s, j + s);
        } else {
          const RampNine corners = rampQuarter(parent, col & 1, row & 1);
          sq.n.p[0][0] = corners.p[0][0];
          sq.n.p[0][2] = corners.p[0][2];
          sq.n.p[2][0] = corners.p[2][0];
          sq.n.p[2][2] = corners.p[2][2];
        }
        squares.edges(i, j, s, sq.n, leftKnown ? &left[1] : nullptr);
        // Only a tile (or less) is drawn by its winners.
        sq.state = squares.decide(s, sq.n, winners);
      }
    }
    if (sq.state != RampMemo::kSplit || s == kTileSize) return {&sq, i, j, s, &winners};
    parent = sq.n;
  }
}

}  // namespace

void rampTile(std::int32_t cmd, const ShadeInputs& in, int tx, int ty, int x0, int y0, int x1, int y1,
              RampMemo* memo, float* q) {
  const TileCmd& c = in.cmds[cmd];
  const RampSquares squares{c, in, tx * kTileSize, ty * kTileSize, x0, y0, x1, y1, rampTolerance(c), q};
  RampMemo::Square fresh;
  RampWinners freshWinners;
  const RampFound f = rampFind(squares, cmd, tx, ty, memo, fresh, freshWinners);
  if (f.square->state == RampMemo::kWhole) {
    squares.whole(f.i, f.j, f.s, f.square->n.p[1][1].q);
    return;
  }
  squares.drawAs(f.i, f.j, f.s, f.square->n, f.square->state, *f.winners);
}

bool rampTileNine(std::int32_t cmd, const ShadeInputs& in, int tx, int ty, RampMemo* memo, float (&q)[3][3]) {
  const TileCmd& c = in.cmds[cmd];
  const RampSquares squares{c, in, tx * kTileSize, ty * kTileSize, 0, 0, 0, 0, rampTolerance(c), nullptr};
  RampMemo::Square fresh;
  RampWinners freshWinners;
  const RampFound f = rampFind(squares, cmd, tx, ty, memo, fresh, freshWinners);
  if (f.square->state == RampMemo::kWhole) {
    for (auto& row : q)
      for (float& v : row) v = f.square->n.p[1][1].q;
    return true;
  }
  if (f.square->state != RampMemo::kWithin) return false;
  RampGrid v;
  rampValues(f.square->n, v);
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a < 3; ++a) q[b][a] = rampWithin(v, f.s, a * kTileSize / 2 - f.i, b * kTileSize / 2 - f.j);
  return true;
}

float rampPixel(const TileCmd& c, const ShadeInputs& in, int x, int y) {
  constexpr std::size_t kKeptTiles = 4096;
  static_assert(kTileSize * kTileSize == std::tuple_size<decltype(RampPixelCache::tiles)::mapped_type>::value);
  const int tx = x / kTileSize, ty = y / kTileSize;
  const std::int32_t cmd = static_cast<std::int32_t>(&c - in.cmds);
  const std::size_t at = static_cast<std::size_t>((y - ty * kTileSize) * kTileSize + (x - tx * kTileSize));
  if (!in.rampCache) {
    std::array<float, kTileSize * kTileSize> q;
    rampTile(cmd, in, tx, ty, 0, 0, kTileSize, kTileSize, nullptr, q.data());
    return q[at];
  }
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cmd)) << 40) ^
                            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(tx)) << 20) ^
                            static_cast<std::uint32_t>(ty);
  RampPixelCache& kept = *in.rampCache;
  std::lock_guard<std::mutex> hold(kept.lock);
  if (kept.tiles.size() >= kKeptTiles) kept.tiles.clear();
  auto [tile, fresh] = kept.tiles.try_emplace(key);
  if (fresh) rampTile(cmd, in, tx, ty, 0, 0, kTileSize, kTileSize, nullptr, tile->second.data());
  return tile->second[at];
}

bool rampGrain(const TileCmd& c) {
  return c.stroke != 0 && (c.strokeStyle > 0.5f || c.penC > 0);
}

float rampCoverage(const TileCmd& c, float q, float grain, bool& skip) {
  skip = false;
  if (c.stroke != 0 && c.strokeStyle > 0.5f) return pencilGrain(c, q, grain);
  const float v = std::clamp(q, 0.0f, 1.0f);
  if (c.stroke != 0 && c.penC > 0) {
    if (!(v > 0)) {
      skip = true;
      return 0;
    }
    return dryBrush(c, v, grain);
  }
  return v;
}

}  // namespace sl
