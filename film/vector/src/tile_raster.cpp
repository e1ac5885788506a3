// Shades each pixel from the commands its tile lists: coverage of fills,
// soft fills, strokes and pens, clip, paint, textures and blend.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "draw_threads.h"
#include "film/vector/pixel_paint.h"
#include "film/vector/tile_frame.h"
#include "tile_media.h"
#include "tile_pixel.h"
#include "tile_ramp.h"

namespace sl {
namespace {

// shadeInputs points the deduv, picture and atlas bytes here when a frame has none, so those three
// pointers are never null.
const std::uint8_t kZeroBytes[16] = {};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Takes four sample rows through the pixel, at y + 0.125, 0.375, 0.625 and 0.875. Along each row
// the coverage is exact rather than sampled: a crossing edge adds, with its sign, the share of the
// pixel's width that lies to its right. An edge crossing at x + 0.25 adds 0.75.
float sharpCoverage(const TileCmd& c, int x, int y, std::int32_t first, std::int32_t count, const ShadeInputs& in) {
  float sum = 0;
  const float right = static_cast<float>(x + 1);
  for (int k = 0; k < 4; ++k) {
    const float ys = static_cast<float>(y) + (k + 0.5f) * 0.25f;
    // A cell one tile wide lists only its own segments, so the winding that enters from the left
    // is stored ahead of them: 64 integers, 4 sample rows for each of 16 pixel rows. A cell that
    // spans the whole row of tiles (tileCols 0) starts from 0.
    float w = c.tileCols > 0 ? static_cast<float>(in.cellSegs[first - 64 + (y % kTileSize) * 4 + k]) : 0.0f;
    for (std::int32_t e = 0; e < count; ++e) {
      const float* s = in.segs + static_cast<std::size_t>(in.cellSegs[first + e]) * 4;
      // The half-open test counts a vertex shared by two edges once, and it drops horizontal
      // edges, which would make the divisor below zero.
      if ((s[1] >= ys) == (s[3] >= ys)) continue;
      if (std::min(s[0], s[2]) >= right) continue;
      const float xc = s[0] + (s[2] - s[0]) * (ys - s[1]) / (s[3] - s[1]);
      // The clamp gives 1 for a crossing left of the pixel and 0 for one right of it.
      w += (s[1] < s[3] ? 1.0f : -1.0f) * clamp01(right - xc);
    }
    float cov = std::fabs(w);
    if (c.evenOdd) {
      // Folds the winding into a triangle wave of period 2, so partial coverage survives the
      // even-odd rule: 1.25 becomes 0.75, 2 becomes 0 and 3 becomes 1.
      cov = cov - 2 * std::floor(cov / 2);
      if (cov > 1) cov = 2 - cov;
    } else {
      cov = clamp01(cov);
    }
    sum += cov;
  }
  return sum * 0.25f;
}

// Projects the point on the segment and holds t to 0..1, so beyond an end the distance is to that
// end. A segment of nearly no length counts as its first point, which avoids a division by zero.
float segDistance(const float* s, float px, float py, float& t) {
  const float dx = s[2] - s[0], dy = s[3] - s[1];
  const float len2 = dx * dx + dy * dy;
  t = len2 > 1e-12f ? clamp01(((px - s[0]) * dx + (py - s[1]) * dy) / len2) : 0.0f;
  const float ex = s[0] + dx * t - px, ey = s[1] + dy * t - py;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

// Hashes the truncated coordinates to a value in 0..1, 1 excluded. Only 24 bits are kept because a
// float holds those exactly; with more, the division could round up to 1. The mixing is done
// unsigned, where overflow wraps.
float pixelHash(float px, float py, float s) {
  const std::int32_t a = static_cast<std::int32_t>(1.7f * px + s);
  const std::int32_t b = static_cast<std::int32_t>(-1.3f * py);
  std::uint32_t hv = static_cast<std::uint32_t>(a) * 374761393u - static_cast<std::uint32_t>(b) * 668265263u;
  hv ^= hv >> 13;
  hv *= 1274126177u;
  return static_cast<float>((hv ^ (hv >> 16)) & 0xFFFFFFu) / 16777216.0f;
}

void strokeSample(const TileCmd& c, float px, float py, const StrokeNoise& noise, float& sx, float& sy) {
  sx = px;
  sy = py;
  if (c.stroke == 1 && c.pen > 0) {
    sx = px + (noise.penX - 0.5f) * 2 * c.pen;
    sy = py + (noise.penY - 0.5f) * 2 * c.pen;
  }
}

// Finds the nearest of the listed segments, then works out the position along and across the
// stroke for that one alone. segExtra holds two floats per segment: the path length before it and
// the length of the whole path. With an empty list the result keeps its initial values.
StrokeWin strokeWinner(const TileCmd& c, float sx, float sy, const std::int32_t* idx, std::int32_t count,
                       const ShadeInputs& in) {
  StrokeWin win;
  for (std::int32_t e = 0; e < count; ++e) {
    const std::int32_t si = idx[e];
    const float* seg = in.segs + static_cast<std::size_t>(si) * 4;
    float t;
    float d = segDistance(seg, sx, sy, t);
    // In a gap the distance along the path to the nearer dash end joins the distance to the
    // segment as the other side of a right triangle, which rounds the dash ends. With dashOn 6,
    // dashOff 4 and along 29, m is 9 and gap is min(3, 1) = 1. The floor keeps m within the period
    // for a negative phase too.
    if (c.dashOn > 0) {
      const float period = c.dashOn + c.dashOff;
      const float len = std::hypot(seg[2] - seg[0], seg[3] - seg[1]);
      const float along = len * t + in.segExtra[static_cast<std::size_t>(si) * 2] + c.dashPhase;
      const float m = along - std::floor(along / period) * period;
      const float gap = m > c.dashOn ? std::min(m - c.dashOn, period - m) : 0.0f;
      d = std::sqrt(gap * gap + d * d);
    }
    // The strict comparison leaves a tie with the segment listed first, so the order of idx can
    // decide the winner.
    if (d < win.g) {
      win.g = d;
      win.t = t;
      win.index = si;
    }
  }
  if (c.strokeStyle > 0.5f && win.index >= 0) {
    const float* seg = in.segs + static_cast<std::size_t>(win.index) * 4;
    const float dx = seg[2] - seg[0], dy = seg[3] - seg[1];
    const float L = std::sqrt(dx * dx + dy * dy);
    win.total = std::max(in.segExtra[static_cast<std::size_t>(win.index) * 2 + 1], 1.0f);
    win.at = L * win.t + in.segExtra[static_cast<std::size_t>(win.index) * 2];
    // Signed distance from the segment's endless line, not held to its ends; the sign tells the
    // two sides of the stroke apart.
    win.across = L > 1e-6f ? ((sx - seg[0]) * (seg[3] - seg[1]) - (sy - seg[1]) * (seg[2] - seg[0])) / L : 0.0f;
  }
  return win;
}

// Evaluates the two noises that run along the stroke for a single pixel. A caller that already has
// them can go straight to strokeCoverageAt. A plain stroke passes zeros, which nothing below reads
// for it.
float strokeCoverageFrom(const TileCmd& c, float px, float py, const StrokeWin& win, const StrokeNoise& noise,
                         bool& skip) {
  float uv[4], pressure = 0, streak = 0;
  if (strokeAlongNoise(c, win, uv)) {
    pressure = valueNoise(uv[0], uv[1]);
    streak = valueNoise(uv[2], uv[3]);
  }
  return strokeCoverageAt(c, px, py, win, noise, pressure, streak, skip);
}

// Gives the noise coordinates for the pressure (uv[0], uv[1]) and the streaks (uv[2], uv[3]). It
// returns false and leaves uv unset for a plain stroke. Streaks change about 30 times faster
// across the stroke than along it (0.9 against 0.03), which draws them out lengthwise.
bool strokeAlongNoise(const TileCmd& c, const StrokeWin& win, float uv[4]) {
  if (!(c.strokeStyle > 0.5f)) return false;
  const float s = c.seedValue;
  uv[0] = 0.012f * win.at + s;
  uv[1] = 3;
  if (c.strokeStyle < 1.5f) {
    // This style's coverage takes no streaks, so the coordinates only need to be defined.
    uv[2] = uv[3] = 0;
  } else if (c.strokeStyle < 2.5f) {
    uv[2] = 0.018f * win.at + s;
    uv[3] = 0.6f * win.across + 9;
  } else {
    uv[2] = 0.03f * win.at + s;
    uv[3] = 0.9f * win.across;
  }
  return true;
}

// Turns the winner's distance into a ramp before any grain: v is the coverage held to 0..1, h the
// pressure, w the half width after all its changes, and raw the soft ramp before it is held, which
// stays 0 for a stroke that is not soft.
StrokeRamp strokeRamp(const TileCmd& c, const StrokeWin& win, const StrokeNoise& noise, float pressureNoise) {
  const float g = win.g;
  float w = c.halfWidth;
  // A noise of 0.5 keeps the width. With penB 0.5 a noise of 1 widens it by 0.5 * 0.5 * 1.6, to
  // 1.4 times.
  if (c.penB > 0) w *= (noise.width - 0.5f) * c.penB * 1.6f + 1;
  const float* p = c.styleParams;
  float h = 1;
  if (c.strokeStyle > 0.5f && win.index >= 0) {
    const float at = win.at, total = win.total;
    // Pressure builds up over the first 22% of the path, 60 at most, and eases off over the last
    // 25%, 70 at most. A path of 200 tapers over 44 and 50, one of 1000 over 60 and 70.
    const float a1 = clamp01(at / (std::min(0.22f * total, 60.0f) + 0.001f));
    const float a2 = clamp01((total - at) / (std::min(0.25f * total, 70.0f) + 0.001f));
    auto S = [](float a) { return (3 - 2 * a) * a * a; };
    // Mid-stroke with a noise of 0.5, P is 1. At the very start the taper brings it to 0.45. p[0]
    // sets how much of that departure reaches h: 0 keeps h at 1, and 1 makes h equal to P.
    const float P = (pressureNoise * 0.26f + 0.87f) * (S(a1) * 0.55f + 0.45f) * (S(a2) * 0.6f + 0.4f);
    const float k = (P - 1) * p[0];
    h = k + 1;
    if (c.strokeStyle < 1.5f) {
      w *= 0.72f + 0.32f * (1 + 0.8f * k);
    } else if (c.strokeStyle < 2.5f) {
      // The swell fades over a length tied to the width: with w at 5, q is 9, so 9 units from an
      // end it has dropped to 1/e. At the end itself the width grows by about 0.45 * p[1].
      const float q = 1.6f * w + 1;
      // Far from the ends the swell is below the smallest normal float, and
      // 1 + it is 1: its exp (and libm's slow path below that) is left out.
      const float e1 = -(total - at) / q, e2 = -at / q;
      const float swell = (e1 <= -87.0f ? 0.0f : std::exp(e1)) + (e2 <= -87.0f ? 0.0f : std::exp(e2));
      w *= swell * p[1] * 0.45f + 1;
    } else {
      w *= (noise.wobble - 0.5f) * 0.3f + 1;
    }
  }
  float v, raw = 0;
  if (c.soft > 0.5f) {
    // The ramp is centred on the stroke's edge. With w 10 and soft 4, a distance of 6 gives 1, 10
    // gives 0.5 and 14 gives 0.
    raw = (c.soft + w - g) / (2 * c.soft);
    v = clamp01(raw);
  } else if (w < 0.5f) {
    // A stroke thinner than a pixel keeps a footprint one pixel to each side and fades by its full
    // width instead, so a w of 0.25 peaks at 0.5. At w = 0.5 this and the next branch both give 1
    // - g, so there is no jump between them.
    v = g < 1 ? 2 * w * (1 - g) : 0.0f;
  } else {
    v = clamp01(w + 0.5f - g);
  }
  return {v, h, w, raw};
}

// Applies grain, streaks and specks to strokeRamp's result according to the style. The thresholds
// on strokeStyle must agree with those in strokeAlongNoise, strokeRamp and strokeNoiseUse, which
// prepare the values read here.
float strokeCoverageAt(const TileCmd& c, float px, float py, const StrokeWin& win, const StrokeNoise& noise,
                       float pressureNoise, float streakNoise, bool& skip) {
  const float s = c.seedValue;
  const float g = win.g;
  const float* p = c.styleParams;
  const StrokeRamp ramp = strokeRamp(c, win, noise, pressureNoise);
  const float h = ramp.h, w = ramp.w;
  float v = ramp.v;
  if (c.strokeStyle > 0.5f) {
    const float F = noise.grain;
    if (c.strokeStyle < 1.5f) {
      v = pencilGrain(c, h * v, F);
    } else if (c.strokeStyle < 2.5f) {
      v *= (h - 1) * 0.25f + 1;
      // Streak noise takes nothing off up to 0.42 and the most, half of p[2], from about 0.84.
      if (p[2] > 0) v *= 1 - p[2] * 0.5f * clamp01((streakNoise - 0.42f) * 2.4f);
      if (p[5] > 0) v *= 1 - p[5] * 0.35f * clamp01((0.4f - F) * 2.5f);
    } else {
      const float i = h * p[4] * 1.05f;
      // Pressure is weighed against the grain, with a soft step 0.3 wide. With h, p[4] and p[5] at
      // 1, both noises at 0.5 give (1.05 - 0.525) / 0.3, held to 1, while both at 1 give 0 and the
      // paper shows.
      v *= clamp01((i - (0.5f * noise.fine + 0.5f * F) * (0.5f * p[5] + 0.55f)) / 0.3f);
      if (p[2] > 0) v *= 1 - p[2] * 0.45f * clamp01((streakNoise - 0.45f) * 2.5f);
      // Scatters specks outside the edge. f falls from 1 at the edge to 0 at g = 2.6 * w + 2, the
      // same limit as in the condition. With p[3] at 1, about 16% of the pixels at the edge take a
      // speck. The max keeps a speck from lowering coverage already there.
      if (p[3] > 0 && g > w - 0.5f && g < 2.6f * w + 2) {
        const float f = clamp01(1 - (g - w) / (1.6f * w + 2));
        if (pixelHash(px, py, s) > 1 - p[3] * 0.16f * f) v = std::max(v, 0.35f * f);
      }
    }
  } else if (c.penC > 0) {
    // Ends before the dry brush where the ramp gives nothing; written this way, the test also
    // catches a NaN.
    if (!(v > 0)) {
      skip = true;
      return 0;
    }
    v = dryBrush(c, v, noise.grain);
  }
  return v;
}

namespace {

// Stroke coverage measured from (sx, sy) over the segments idx[0..count).
float strokeCoverage(const TileCmd& c, float px, float py, float sx, float sy, const std::int32_t* idx,
                     std::int32_t count, const ShadeInputs& in, const StrokeNoise& noise, bool& skip) {
  return strokeCoverageFrom(c, px, py, strokeWinner(c, sx, sy, idx, count, in), noise, skip);
}

// The tiles of a frame as the workers take them. Where a wide ramp's
// squares are larger than a tile (a ramp of 256 px or more), in blocks of
// 4 x 4 tiles (64 px a side, as the widest ramps' first squares), each
// block's tiles in quarters of 2 x 2: the tiles that share a square follow
// one another on one thread, which measures it once (RampMemo). Blocks lie
// on multiples of 4 tiles; those at the window's edges hold fewer.
// Otherwise a row of tiles at a time, left to right, where each tile's
// square takes the one before's right edge.
class TileBlocks {
 public:
  // The column and row bounds are inclusive. One command with a wide enough ramp switches the
  // whole frame to blocks. Columns 3..9 then touch blocks 0..2, so across_ is 3.
  TileBlocks(const TileFrame& f, int col0, int col1, int row0, int row1)
      : col0_(col0), col1_(col1), row0_(row0), row1_(row1) {
    for (const TileCmd& c : f.cmds) blocks_ = blocks_ || (c.fieldStep > 0 && c.soft >= 256);
    const int side = blocks_ ? 4 : 1;
    bx0_ = col0 / side;
    by0_ = row0 / side;
    across_ = blocks_ ? col1 / 4 - col0 / 4 + 1 : 1;
    down_ = row1 / side - row0 / side + 1;
  }
  // A window with no columns or rows has no units, whatever the constructor worked out for it.
  int count() const { return col1_ < col0_ || row1_ < row0_ ? 0 : across_ * down_; }
  // Calls f(tx, ty) for each tile of unit n within the window.
  template <class F>
  void each(int n, F f) const {
    if (!blocks_) {
      for (int tx = col0_; tx <= col1_; ++tx) f(tx, row0_ + n);
      return;
    }
    const int bx = bx0_ + n % across_, by = by0_ + n / across_;
    for (int q = 0; q < 4; ++q) {
      for (int k = 0; k < 4; ++k) {
        // q picks the quarter and k the tile in it, each with its low bit for the column and its
        // high bit for the row. q = 1, k = 2 is the tile at column 2, row 1 of the block.
        const int tx = bx * 4 + (q & 1) * 2 + (k & 1), ty = by * 4 + (q >> 1) * 2 + (k >> 1);
        if (tx >= col0_ && tx <= col1_ && ty >= row0_ && ty <= row1_) f(tx, ty);
      }
    }
  }

 private:
  int col0_, col1_, row0_, row1_;
  bool blocks_ = false;
  int bx0_ = 0, by0_ = 0, across_ = 1, down_ = 0;
};

// A positive count from the caller wins. hardware_concurrency may return 0 when it can't tell,
// which gives one thread.
int rasterThreadCount(const RasterThreads& threads) {
  if (threads.count > 0) return threads.count;
  const unsigned hw = std::thread::hardware_concurrency();
  return hw >= 2 ? static_cast<int>(hw) : 1;
}

// The NaN test comes first because clamp passes a NaN through and lround has no defined result for
// it. Other values round to the nearest byte: 0.5 becomes 128.
std::uint8_t toByte(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f));
}

}  // namespace

// Gathers plain pointers into the frame's own storage and copies none of the arrays, so the result
// holds only while the frame lives and its vectors are not resized.
ShadeInputs shadeInputs(const TileFrame& f) {
  ShadeInputs in;
  in.width = f.width;
  in.height = f.height;
  in.tilesX = f.tilesX;
  in.tilesY = f.tilesY;
  std::copy(f.background, f.background + 3, in.background);
  in.deduvSize = static_cast<float>(f.deduv ? f.deduvSize : 0);
  in.backgroundAlpha = f.backgroundAlpha;
  in.cmds = f.cmds.data();
  in.tileRanges = f.tileRanges.data();
  in.tileCmds = f.tileCmds.data();
  in.cellRanges = f.cellRanges.data();
  in.cellSegs = f.cellSegs.data();
  in.segs = f.segs.data();
  in.segExtra = f.segExtra.data();
  in.deduv = f.deduv && !f.deduv->empty() ? f.deduv->data() : kZeroBytes;
  in.pictures = f.pictures && !f.pictures->empty() ? f.pictures->data() : kZeroBytes;
  in.bakeAtlas = f.bakeAtlas ? f.bakeAtlas : kZeroBytes;
  in.fieldBoxes = f.fieldBoxes.data();
  in.fieldLinks = f.fieldLinks.data();
  in.fieldOrder = f.fieldOrder.data();
  in.rampCache = f.rampCache.get();
  return in;
}

// Measures the clip command as a sharp-edged fill, whatever its own softness or stroke settings.
// Outside its box or tile rows the result is 0, which hides the clipped pixel.
float clipCoverage(const TileCmd& clip, int x, int y, const ShadeInputs& in) {
  std::int32_t first = 0, count = 0;
  if (!commandCell(clip, x, y, in, first, count)) return 0;
  return sharpCoverage(clip, x, y, first, count, in);
}

// Lists the noise terms a stroke reads, by the conditions strokeSample, strokeRamp and
// strokeCoverageAt use. A term read there but not set here would never be computed, so a change to
// one needs the other.
unsigned strokeNoiseUse(const TileCmd& c) {
  const bool styled = c.strokeStyle > 0.5f;
  unsigned terms = 0;
  if (c.stroke == 1 && c.pen > 0) terms |= kNoisePen;
  if (c.penB > 0) terms |= kNoiseWidth;
  if (styled && !(c.strokeStyle < 2.5f)) terms |= kNoiseChalk;
  if (styled || c.penC > 0) terms |= kNoiseGrain;
  return terms;
}

// Fills one array per requested term for up to kTileSize points; a larger n would overrun the
// local arrays. Arrays of terms that were not requested are left as they were.
void strokeNoiseRows(const TileCmd& c, const float* lx, const float* ly, int n, unsigned terms, StrokeNoiseRows& out) {
  const float s = c.seedValue;
  float u[kTileSize] = {}, v[kTileSize] = {}, a[kTileSize], b[kTileSize];
  // One noise term over the n points: its coordinates from (lx, ly), then the noise.
  const auto term = [&](float su, float ou, float sv, float ov, float* to) {
    if (n == 1) {  // a wide ramp's sample
      to[0] = valueNoise(su * lx[0] + ou, sv * ly[0] + ov);
      return;
    }
    for (int k = 0; k < n; ++k) {
      u[k] = su * lx[k] + ou;
      v[k] = sv * ly[k] + ov;
    }
    valueNoiseRow(u, v, to, n);
  };
  if (terms & kNoisePen) {
    // Both jitter axes use the same frequency, so the seed and a fixed offset trade places to read
    // different parts of the noise. With equal coordinates the two would match and every point
    // would move along one diagonal.
    term(0.022f, s, 0.022f, 0, out.penX);
    term(0.022f, 17, 0.022f, s, out.penY);
  }
  if (terms & kNoiseWidth) term(0.03f, 7, 0.03f, s, out.width);
  if (terms & kNoiseChalk) {
    term(0.18f, s, 0.18f, 0, out.wobble);
    term(3.1f, 5, 3.1f, s, out.fine);
  }
  if (terms & kNoiseGrain) {
    term(0.75f, 0, 0.75f, s, a);
    term(1.9f, 3, 1.9f, 0, b);
    for (int k = 0; k < n; ++k) out.grain[k] = 0.6f * a[k] + 0.4f * b[k];
  }
}

void strokeNoiseRow(const TileCmd& c, const float* lx, const float* ly, int n, StrokeNoise* out) {
  strokeNoiseRow(c, lx, ly, n, strokeNoiseUse(c), out);
}

// Computes the terms as arrays, then spreads them over the points' structs. Only requested fields
// are written; the others keep what the caller had in them.
void strokeNoiseRow(const TileCmd& c, const float* lx, const float* ly, int n, unsigned terms, StrokeNoise* out) {
  StrokeNoiseRows rows;
  strokeNoiseRows(c, lx, ly, n, terms, rows);
  for (int k = 0; k < n; ++k) {
    if (terms & kNoisePen) {
      out[k].penX = rows.penX[k];
      out[k].penY = rows.penY[k];
    }
    if (terms & kNoiseWidth) out[k].width = rows.width[k];
    if (terms & kNoiseChalk) {
      out[k].wobble = rows.wobble[k];
      out[k].fine = rows.fine[k];
    }
    if (terms & kNoiseGrain) out[k].grain = rows.grain[k];
  }
}

// Finds the segment list that covers the pixel. The box excludes x1 and y1, while tileRow1 is
// included. On false, first and count are untouched.
bool commandCell(const TileCmd& c, int x, int y, const ShadeInputs& in, std::int32_t& first, std::int32_t& count) {
  if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) return false;
  const int ty = y / kTileSize, tx = x / kTileSize;
  if (ty < c.tileRow0 || ty > c.tileRow1) return false;
  // With no columns there is one cell per tile row; otherwise cells run row by row. With tileRow0
  // 2, tileCol0 3 and tileCols 5, pixel (70, 50) is in tile (4, 3) and so in cell firstCell + 5 +
  // 1. The column is not checked, so the command's box must lie within its tile columns.
  const int cell = c.tileCols <= 0 ? c.firstCell + (ty - c.tileRow0)
                                   : c.firstCell + (ty - c.tileRow0) * c.tileCols + tx - c.tileCol0;
  first = in.cellRanges[cell * 2];
  count = in.cellRanges[cell * 2 + 1];
  return true;
}

// Gives u the sign of the side, above 0 inside, and maps it to a ramp that is 0.5 on the outline.
// With soft 4 it is 0 from 4 outside and 1 from 4 inside. For a deduv edge u goes back to the
// caller for shading; otherwise it returns as kNoEdge.
float softFillCoverage(const TileCmd& c, bool inside, float d, float lx, float ly, float& u) {
  if (c.edgeAmount > 0) d = std::min(d, c.edgeReach);
  u = inside ? d : -d;
  if (c.edgeAmount > 0) {
    // The wobble is added after the distance is held to edgeReach, so u can pass that reach by as
    // much as edgeD.
    if (c.edgeD > 0) u += (valueNoise(0.04f * lx + c.seedValue, 0.04f * ly) - 0.5f) * 2 * c.edgeD;
    return c.edgeSharp > 0.5f ? clamp01(u + 0.5f) : clamp01(u / (2 * c.soft) + 0.5f);
  }
  const float v = clamp01(u / (2 * c.soft) + 0.5f);
  u = kNoEdge;
  return v;
}

// Tries the kinds in a fixed order: aliased, wide ramp, stroke, soft fill, sharp fill. The ramp
// tests must come before the stroke and soft ones, which would otherwise take the same commands
// and measure them from the cell's segments. noise may be null, and is then computed for this
// pixel if needed.
float pixelCoverage(const TileCmd& c, int x, int y, std::int32_t first, std::int32_t count, const ShadeInputs& in,
                    float lx, float ly, float& u, bool& skip, const StrokeNoise* noise) {
  const float px = x + 0.5f, py = y + 0.5f;
  u = kNoEdge;
  skip = false;
  // The pixel centre alone decides, from the edges crossed to its left, so the result is 0 or 1
  // with nothing between.
  if (c.aliased > 0.5f) {
    int wind = 0;
    for (std::int32_t e = 0; e < count; ++e) {
      const float* s = in.segs + static_cast<std::size_t>(in.cellSegs[first + e]) * 4;
      if ((s[1] >= py) == (s[3] >= py)) continue;
      const float xc = s[0] + (s[2] - s[0]) * (py - s[1]) / (s[3] - s[1]);
      if (px > xc) wind += s[3] > s[1] ? 1 : -1;
    }
    skip = !(std::abs(wind) > 0);
    return skip ? 0.0f : 1.0f;
  }
  if (rampLattice(c) && c.stroke == 0 && c.edgeAmount > 0) {
    // The signed edge distance, held to the edge reach.
    const float q = rampPixel(c, in, x, y);
    return softFillCoverage(c, q >= 0, std::fabs(q), lx, ly, u);
  }
  if (rampLattice(c)) {
    float grain = 0;
    if (rampGrain(c)) {
      StrokeNoise own;
      if (!noise) strokeNoiseRow(c, &lx, &ly, 1, &own);
      grain = (noise ? *noise : own).grain;
    }
    return rampCoverage(c, rampPixel(c, in, x, y), grain, skip);
  }
  if (c.stroke != 0) {
    StrokeNoise own;
    if (!noise) strokeNoiseRow(c, &lx, &ly, 1, &own);
    const StrokeNoise& n = noise ? *noise : own;
    float sx, sy;
    strokeSample(c, px, py, n, sx, sy);
    // mediaWinner finds the nearest segment without the cell's list; the coverage from there on is
    // the same.
    if (mediaStroke(c)) return strokeCoverageFrom(c, px, py, mediaWinner(c, in, sx, sy), n, skip);
    return strokeCoverage(c, px, py, sx, sy, in.cellSegs + first, count, in, n, skip);
  }
  if (c.soft > 0.5f) {
    // A soft fill tests one row per pixel, at its centre, so the windings stored ahead of its
    // segments are 16, not the 64 of a sharp fill.
    int j = c.tileCols > 0 ? in.cellSegs[first - 16 + y % kTileSize] : 0;
    float d = kNoEdge;
    for (std::int32_t e = 0; e < count; ++e) {
      const float* s = in.segs + static_cast<std::size_t>(in.cellSegs[first + e]) * 4;
      if ((s[1] >= py) != (s[3] >= py)) {
        const float xc = s[0] + (s[2] - s[0]) * (py - s[1]) / (s[3] - s[1]);
        if (px > xc) j += s[1] < s[3] ? 1 : -1;
      }
      float t;
      d = std::min(d, segDistance(s, px, py, t));
    }
    // The absolute value matters for even-odd, since -3 % 2 is -1 in C++ and would read as
    // outside.
    const bool inside = c.evenOdd ? (std::abs(j) % 2) == 1 : std::abs(j) > 0;
    return softFillCoverage(c, inside, d, lx, ly, u);
  }
  return sharpCoverage(c, x, y, first, count, in);
}

// The order counts: the deduv edge shades the bare paint, and the textures then work on that
// result. u has to be the value pixelCoverage gave for the same pixel.
Shade commandColor(const TileCmd& c, float px, float py, float lx, float ly, float u, const ShadeInputs& in) {
  Shade col = paintColor(c, px, py, in.pictures, in.bakeAtlas);
  if (c.stroke == 0 && c.edgeAmount > 0) deduvShade(c, col, lx, ly, u, px, py, in.deduv, in.deduvSize);
  applyTextures(c, col, px, py, in.deduv, in.deduvSize);
  return col;
}

// Starts from the background multiplied by its alpha and blends the tile's commands over it in
// list order, so later ones land on top.
Shade shadePixel(int x, int y, const ShadeInputs& in) {
  const float px = x + 0.5f, py = y + 0.5f;
  const float alpha = in.backgroundAlpha;
  Shade out{in.background[0] * alpha, in.background[1] * alpha, in.background[2] * alpha, alpha};
  const std::size_t tile = static_cast<std::size_t>(y / kTileSize) * in.tilesX + x / kTileSize;
  const std::int32_t tFirst = in.tileRanges[tile * 2], tCount = in.tileRanges[tile * 2 + 1];
  for (std::int32_t k = 0; k < tCount; ++k) {
    const TileCmd& c = in.cmds[in.tileCmds[tFirst + k]];
    std::int32_t first = 0, count = 0;
    if (!commandCell(c, x, y, in, first, count)) continue;
    float lx = 0, ly = 0;
    if (needsLocalPoint(c)) localPoint(c, px, py, lx, ly);
    float u;
    bool skip;
    float v = pixelCoverage(c, x, y, first, count, in, lx, ly, u, skip);
    // Leaves before the clip and the paint are worked out, and drops a NaN coverage as well.
    if (skip || !(v > 0)) continue;
    if (c.clipCmd >= 0) v *= clipCoverage(in.cmds[static_cast<std::int32_t>(c.clipCmd)], x, y, in);
    blendOnto(c, commandColor(c, px, py, lx, ly, u, in), v, out);
  }
  return out;
}

// Draws the window with threads that take units from a shared counter. Each tile belongs to one
// unit, so no two threads write the same output pixels and the copy needs no lock.
void TileFrame::rasterize(float* out, const RasterWindow& window, const RasterThreads& threads) const {
  if (width <= 0 || height <= 0 || tileRanges.empty()) return;
  const ShadeInputs in = shadeInputs(*this);
  // Output row r holds frame row height - 1 - r: the window's rows are frame rows yLo..yHi-1.
  const int cx0 = std::max(window.fromX, 0), cx1 = std::min(window.toX, width);
  // Flips the window into frame rows. With a height of 100, output rows 0..9 are frame rows
  // 90..99.
  const int yLo = std::max(height - window.toY, 0), yHi = std::min(height - window.fromY, height);
  if (cx0 >= cx1 || yLo >= yHi) return;
  const TileBlocks blocks(*this, cx0 / kTileSize, (cx1 - 1) / kTileSize, yLo / kTileSize, (yHi - 1) / kTileSize);
  std::atomic<int> next{0};
  auto worker = [&] {
    float tile[kTileSize * kTileSize * 4];
    // Each thread has its own cache, kept across the units it takes, so tiles can share work
    // without locking.
    TileRowCache cache;
    for (;;) {
      const int n = next.fetch_add(1);
      if (n >= blocks.count()) return;
      blocks.each(n, [&](int tx, int ty) {
        shadeTile(tx, ty, in, cache, tile);
        const int x0 = std::max(tx * kTileSize, cx0), x1 = std::min(tx * kTileSize + kTileSize, cx1);
        const int y0 = std::max(ty * kTileSize, yLo), y1 = std::min(ty * kTileSize + kTileSize, yHi);
        for (int y = y0; y < y1; ++y) {
          const int row = height - 1 - y;
          // rowStride counts floats, not bytes or pixels. The signed casts keep the offsets right
          // when the row or column difference is negative.
          float* dst = out + static_cast<std::ptrdiff_t>(row - window.originY) * window.rowStride +
                       static_cast<std::ptrdiff_t>(x0 - window.originX) * 4;
          std::copy_n(tile + ((y - ty * kTileSize) * kTileSize + (x0 - tx * kTileSize)) * 4, (x1 - x0) * 4, dst);
        }
      });
    }
  };
  // The worker refers to locals of this call, so runDrawThreads must not return before the last
  // thread is done with them.
  runDrawThreads(rasterThreadCount(threads), threads.start, worker);
}

// Draws the whole frame to bytes, four per pixel, with frame row 0 first and no flip. The buffer
// starts at 255, so a frame without tiles comes out opaque white, and a negative size gives an
// empty buffer.
void TileFrame::rasterizeBakes(std::vector<std::uint8_t>& out, const RasterThreads& threads) const {
  out.assign(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 255);
  if (width <= 0 || height <= 0 || tileRanges.empty()) return;
  const ShadeInputs in = shadeInputs(*this);
  const TileBlocks blocks(*this, 0, tilesX - 1, 0, tilesY - 1);
  std::atomic<int> next{0};
  std::uint8_t* const bytes = out.data();
  auto worker = [&] {
    float tile[kTileSize * kTileSize * 4];
    TileRowCache cache;
    for (;;) {
      const int n = next.fetch_add(1);
      if (n >= blocks.count()) return;
      blocks.each(n, [&](int tx, int ty) {
        shadeTile(tx, ty, in, cache, tile);
        // Tiles on the right and bottom edges can reach past the frame; their extra pixels are
        // shaded but not copied.
        const int xEnd = std::min(width, tx * kTileSize + kTileSize);
        for (int y = ty * kTileSize; y < std::min(height, ty * kTileSize + kTileSize); ++y) {
          const float* s = tile + (y - ty * kTileSize) * kTileSize * 4;
          std::uint8_t* p = bytes + (static_cast<std::size_t>(y) * width + tx * kTileSize) * 4;
          for (int k = 0; k < (xEnd - tx * kTileSize) * 4; ++k) p[k] = toByte(s[k]);
        }
      });
    }
  };
  runDrawThreads(rasterThreadCount(threads), threads.start, worker);
}

}  // namespace sl
