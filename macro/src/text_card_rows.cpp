// Row bodies of the text card. Each writes only its own rows of its output,
// so the body and ink stages can split rows over the worker pool.
#include "macro/text_card_rows.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "deduv/edge_run.h"
#include "deduv/float_shelf.h"
#include "deduv/piece_edges.h"
#include "deduv/row_clones.h"
#include "deduv/worker_pool.h"

namespace macro {

namespace {

// A tap index under an edge mode; -1 when the tap is dropped.
int32_t edgeIndex(int64_t c, int32_t n, int32_t edges) {
  // In-range taps are the same in every mode, so they return first. n must be at least 1 because
  // the modes below take a remainder by it; samplePicture turns empty pictures away before
  // calling.
  if (c >= 0 && c < n) return int32_t(c);
  if (edges == 0) return -1;
  if (edges == 1) {
    // Wraps around. C++ remainders keep the sign of c, so a negative one is moved up by n: with n
    // = 4, c = -1 gives m = -1 and then column 3.
    int64_t m = c % n;
    return int32_t(m < 0 ? m + n : m);
  }
  if (edges == 2) return c < 0 ? 0 : n - 1;
  // Any other mode mirrors with a period of 2n, repeating the edge texel. With n = 4, c = 4 gives
  // 8 - 1 - 4 = 3, and c = -1 becomes 7 and then 0.
  const int64_t n2 = int64_t(n) * 2;
  int64_t m = c % n2;
  if (m < 0) m += n2;
  return int32_t(m >= n ? n2 - 1 - m : m);
}

float alphaAt(const RgbaPlane& p, int32_t x, int32_t y) { return p.at(x, y)[3]; }

// Classifies a pixel's neighbourhood of half-size t: 0 nothing covered,
// 2 all fully opaque, 1 anything else (an edge may be near).
int classify(const CoverageSums& s, int32_t x, int32_t y, int64_t t) {
  // Positions are taken relative to the sums' box in 64 bits, so a far-off pixel or a large t
  // can't overflow before the window is clipped.
  const int64_t bx = int64_t(x) - s.x0, by = int64_t(y) - s.y0;
  const int32_t xa = int32_t(std::max<int64_t>(bx - t, 0)), xb = int32_t(std::min<int64_t>(bx + t + 1, s.width));
  const int32_t ya = int32_t(std::max<int64_t>(by - t, 0)), yb = int32_t(std::min<int64_t>(by + t + 1, s.height));
  if (xa >= xb || ya >= yb) return 0;
  if (s.countSome(xa, ya, xb, yb) == 0) return 0;
  const int64_t side = 2 * t + 1;
  // A window cut by the box can't be fully opaque, since what lies outside counts as uncovered.
  // With t = 1 the side is 3, and all 9 pixels must be inside and full.
  if (int64_t(xb - xa) == side && int64_t(yb - ya) == side && int64_t(s.countFull(xa, ya, xb, yb)) == side * side)
    return 2;
  return 1;
}

// The frame columns [c0, c1) of row y beyond which no window of half-size
// at most t meets any coverage (classify gives 0 there); c0 == c1 when no
// column of the row has a window that does.
void coveredColumns(const CoverageSums& s, int32_t y, int64_t t, int32_t& c0, int32_t& c1) {
  c0 = c1 = 0;
  const int64_t by = int64_t(y) - s.y0;
  const int32_t ya = int32_t(std::clamp<int64_t>(by - t, 0, s.height));
  const int32_t yb = int32_t(std::clamp<int64_t>(by + t + 1, 0, s.height));
  if (ya >= yb || s.width <= 0 || s.countSome(0, ya, s.width, yb) == 0) return;
  // The first and the last column holding coverage within the band of rows.
  int32_t lo = 0, hi = s.width - 1;
  // The count over columns 0 to mid never falls as mid grows, so bisection finds the first column
  // at which it becomes positive. The early return above guarantees that there is one.
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (s.countSome(0, ya, mid + 1, yb) > 0) hi = mid;
    else lo = mid + 1;
  }
  const int32_t first = lo;
  lo = first;
  hi = s.width - 1;
  while (lo < hi) {
    // The midpoint rounds up here because the loop keeps lo = mid. With lo = 3 and hi = 4,
    // rounding down would pick 3 again and the loop would never end.
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (s.countSome(mid, ya, s.width, yb) > 0) lo = mid;
    else hi = mid - 1;
  }
  const auto frameColumn = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // A window reaches t columns either way, so the range grows by t on both sides, with an
  // exclusive end. For x0 = 10, first = 5, last = 8 and t = 2 it is 13 to 21.
  c0 = frameColumn(int64_t(s.x0) + first - t);
  c1 = frameColumn(int64_t(s.x0) + lo + t + 1);
}

// Bilinear read of a plane at frame position (sx, sy) (pixel centres at
// whole numbers); taps outside its box are dropped.
void samplePlane(const RgbaPlane& p, double sx, double sy, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  const double fx = std::floor(sx), fy = std::floor(sy);
  // Written as a negated range test so that NaN fails it too. The bounds also keep the conversion
  // to int32_t and the + 1 of the second tap in range.
  if (!(fx > -1e9 && fx < 1e9 && fy > -1e9 && fy < 1e9)) return;
  const int32_t ix = int32_t(fx), iy = int32_t(fy);
  const float ax = float(sx - fx), ay = float(sy - fy);
  // Bit 0 of the tap number picks the right column and bit 1 the lower row, matching the loop
  // below. ax = 0.25 with ay = 0 gives weights 0.75, 0.25, 0, 0.
  const float w[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
  for (int k = 0; k < 4; ++k) {
    const int32_t tx = ix + (k & 1), ty = iy + (k >> 1);
    // The weights left after a dropped tap are not scaled up again, so a read across the plane's
    // border fades towards transparent.
    if (!p.contains(tx, ty) || w[k] == 0.0f) continue;
    const float* q = p.at(tx, ty);
    for (int c = 0; c < 4; ++c) out[c] += w[k] * q[c];
  }
}

// The plane's sums with the row and the column before its pixels zero; the
// callers write every other entry. The buffers come off the shelf.
CoverageSums zeroSums(const RgbaPlane& plane) {
  CoverageSums s;
  s.width = plane.width;
  s.height = plane.height;
  s.x0 = plane.x0;
  s.y0 = plane.y0;
  // One extra row and column stand before the pixels, so coverageSums can add the entry above
  // without a special case for the first row. A 3 by 2 plane takes 4 * 3 = 12 entries.
  const size_t w1 = size_t(plane.width) + 1, n = w1 * (size_t(plane.height) + 1);
  s.some = deduv::takeInts(n);
  s.full = deduv::takeInts(n);
  std::fill(s.some.begin(), s.some.begin() + ptrdiff_t(w1), 0);
  std::fill(s.full.begin(), s.full.begin() + ptrdiff_t(w1), 0);
  for (size_t r = 1; r <= size_t(plane.height); ++r) s.some[r * w1] = s.full[r * w1] = 0;
  return s;
}

}  // namespace

void takePlane(RgbaPlane& plane, int32_t x0, int32_t y0, int32_t width, int32_t height) {
  // The old buffer goes back to the shelf before a new one is taken. No pixel is written here, so
  // callers must clear or fill the plane themselves; negative sizes become 0.
  shelvePlane(plane);
  plane.x0 = x0;
  plane.y0 = y0;
  plane.width = width > 0 ? width : 0;
  plane.height = height > 0 ? height : 0;
  plane.rgba = deduv::takeFloats(size_t(plane.width) * size_t(plane.height) * 4);
}

void shelvePlane(RgbaPlane& plane) {
  deduv::shelveFloats(std::move(plane.rgba));
  // The moved-from vector is reset and the size set to 0 together, so the plane's size still
  // agrees with its empty buffer. The origin keeps its old value.
  plane.rgba = {};
  plane.width = plane.height = 0;
}

void shelveSums(CoverageSums& sums) {
  // Only the buffers are given up. Width, height and origin stay, so the sums must not be queried
  // again until they are rebuilt.
  deduv::shelveInts(std::move(sums.some));
  deduv::shelveInts(std::move(sums.full));
  sums.some = {};
  sums.full = {};
}

void clearPlaneRows(RgbaPlane& plane, int32_t rowLo, int32_t rowHi) {
  rowLo = std::max(rowLo, plane.y0);
  rowHi = std::min(rowHi, plane.y0 + plane.height);
  // The rows must be clipped before the offset below is formed: a row above the plane would turn
  // into a huge size_t.
  if (rowLo >= rowHi || plane.width <= 0) return;
  float* first = plane.rgba.data() + size_t(rowLo - plane.y0) * size_t(plane.width) * 4;
  std::fill(first, first + size_t(rowHi - rowLo) * size_t(plane.width) * 4, 0.0f);
}

void copyPlane(const RgbaPlane& from, RgbaPlane& to, deduv::WorkerPool& pool) {
  // Needed for more than speed: takePlane shelves the target's buffer first, which here would be
  // the source's pixels.
  if (&from == &to) return;
  takePlane(to, from.x0, from.y0, from.width, from.height);
  const size_t row = size_t(from.width) * 4;
  // The range counts rows from the top of the buffer, not frame rows. Workers get separate rows
  // and so never write the same floats.
  pool.parallelFor(0, from.height, [&](int32_t lo, int32_t hi) {
    std::copy(from.rgba.begin() + ptrdiff_t(size_t(lo) * row), from.rgba.begin() + ptrdiff_t(size_t(hi) * row),
              to.rgba.begin() + ptrdiff_t(size_t(lo) * row));
  });
}

CoverageSums coverageSums(const RgbaPlane& plane) {
  CoverageSums s = zeroSums(plane);
  const size_t w1 = size_t(plane.width) + 1;
  for (int32_t r = 0; r < plane.height; ++r) {
    int32_t rowSome = 0, rowFull = 0;
    const float* px = plane.rgba.data() + size_t(r) * size_t(plane.width) * 4;
    for (int32_t c = 0; c < plane.width; ++c) {
      const float a = px[size_t(c) * 4 + 3];
      // Two thresholds feed classify: alpha 0.5 counts as some but not as full, and an alpha of
      // 0.001 or less counts as nothing.
      rowSome += a > 0.001f;
      rowFull += a > 0.999f;
      const size_t at = (size_t(r) + 1) * w1 + size_t(c) + 1;
      // Each entry holds the count of the whole rectangle from the top left corner to this pixel:
      // the entry above plus this row's running count.
      s.some[at] = s.some[at - w1] + rowSome;
      s.full[at] = s.full[at - w1] + rowFull;
    }
  }
  return s;
}

CoverageSums coverageSums(const RgbaPlane& plane, deduv::WorkerPool& pool) {
  CoverageSums s = zeroSums(plane);
  const size_t w1 = size_t(plane.width) + 1;
  // Each row's running counts, then each column's running sums down the rows.
  pool.parallelFor(0, plane.height, [&](int32_t lo, int32_t hi) {
    for (int32_t r = lo; r < hi; ++r) {
      int32_t rowSome = 0, rowFull = 0;
      const float* px = plane.rgba.data() + size_t(r) * size_t(plane.width) * 4;
      // The + 1 on the row and at the end steps past the zero row and the zero column, so some[c]
      // belongs to pixel c.
      int32_t* some = s.some.data() + (size_t(r) + 1) * w1 + 1;
      int32_t* full = s.full.data() + (size_t(r) + 1) * w1 + 1;
      for (int32_t c = 0; c < plane.width; ++c) {
        const float a = px[size_t(c) * 4 + 3];
        rowSome += a > 0.001f;
        rowFull += a > 0.999f;
        some[c] = rowSome;
        full[c] = rowFull;
      }
    }
  });
  // This pass needs the finished row counts. A column adds only its own entries, so workers can
  // split the columns. Rows of coverage 1 1 and 0 1 are first counted as 1 2 and 0 1, and come out
  // here as 1 2 and 1 3.
  pool.parallelFor(1, int32_t(w1), [&](int32_t lo, int32_t hi) {
    // Starts at row 2, because the entry above row 1 is the zero row and would add nothing.
    for (size_t r = 2; r <= size_t(plane.height); ++r) {
      int32_t* some = s.some.data() + r * w1;
      int32_t* full = s.full.data() + r * w1;
      for (int32_t c = lo; c < hi; ++c) {
        some[c] += some[c - int64_t(w1)];
        full[c] += full[c - int64_t(w1)];
      }
    }
  });
  return s;
}

std::vector<std::pair<int32_t, int32_t>> discOffsets(double radius) {
  std::vector<std::pair<int32_t, int32_t>> out;
  // The negated test sends NaN here along with tiny radii. The upper limit bounds the list, which
  // grows with the square of the radius.
  if (!(radius > 0.05) || radius > 4096) return out;
  const int32_t R = int32_t(std::ceil(radius));
  // The 0.25 added to the squared radius rounds the disc's outline a little outwards. Radius 1
  // keeps squared distances up to 1.25: the centre and its four side neighbours, not the diagonals
  // at 2. The centre is part of every list that isn't empty.
  for (int32_t dy = -R; dy <= R; ++dy)
    for (int32_t dx = -R; dx <= R; ++dx)
      if (double(dx) * dx + double(dy) * dy <= radius * radius + 0.25) out.emplace_back(dx, dy);
  return out;
}

TexSample samplePicture(const CardTexture& tex, double u, double v, int32_t edges) {
  TexSample s;
  const uint8_t* data = tex.data();
  if (!data || tex.width < 1 || tex.height < 1) return s;
  const double fu = std::floor(u), fv = std::floor(v);
  // Keeps the conversion to int64_t defined. NaN and infinite positions, such as placeOnPicture
  // gives for a size of 0, fail here and read as transparent.
  if (!(fu > -1e15 && fu < 1e15 && fv > -1e15 && fv < 1e15)) return s;
  const int64_t iu = int64_t(fu), iv = int64_t(fv);
  const double au = u - fu, av = v - fv;
  for (int j = 0; j < 2; ++j) {
    const int32_t row = edgeIndex(iv + j, tex.height, edges);
    if (row < 0) continue;
    for (int k = 0; k < 2; ++k) {
      const int32_t col = edgeIndex(iu + k, tex.width, edges);
      if (col < 0) continue;
      // The weight carries the division by 255 that brings bytes to the range 0 to 1. Taps dropped
      // under edge mode 0 leave their share out, so the picture's border fades.
      const double w = (k ? au : 1 - au) * (j ? av : 1 - av) / 255.0;
      const uint8_t* p = data + size_t(row) * size_t(tex.stride) + size_t(col) * 4;
      s.r += float(w * p[0]);
      s.g += float(w * p[1]);
      s.b += float(w * p[2]);
      s.a += float(w * p[3]);
    }
  }
  return s;
}

void placeOnPicture(const TailPlacement& p, int32_t x, int32_t y, double& u, double& v) {
  // Goes backwards from frame to picture: the pixel centre's offset from the placement's centre is
  // turned back by the angle, divided by the size, flipped, and moved to the picture's centre.
  const double dx = x + 0.5 - p.cx, dy = y + 0.5 - p.cy;
  const double sx = p.flipX ? -1.0 : 1.0, sy = p.flipY ? -1.0 : 1.0;
  // The last - 0.5 puts texel centres at whole numbers, as samplePicture expects. With width 4, no
  // turn or flip, size 2, cx = 10 and x = 11, dx is 1.5 and u is 2 + 0.75 - 0.5 = 2.25.
  u = p.width / 2.0 + sx * (p.cosA * dx + p.sinA * dy) / p.size - 0.5;
  v = p.height / 2.0 + sy * (p.cosA * dy - p.sinA * dx) / p.size - 0.5;
}

void textureOverRows(RgbaPlane& plane, const TailPlacement& placement, const CardTexture& tex, int32_t edges,
                     double blend, double tintR, double tintG, double tintB, int32_t rowLo, int32_t rowHi,
                     int32_t x0, int32_t x1) {
  for (int32_t y = rowLo; y < rowHi; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      float* q = plane.at(x, y);
      const float d = q[3];
      // The texture shows only where the plane already has coverage, and q[3] is never written, so
      // the shape stays as it was.
      if (!(d > 0.0f)) continue;
      double u, v;
      placeOnPicture(placement, x, y, u, v);
      const TexSample s = samplePicture(tex, u, v, edges);
      const double a = s.a * blend;
      if (!(a > 0.0)) continue;
      // Colours are premultiplied, so the texture is scaled by the coverage d. With d = 0.5, blend
      // and tint 1 and an opaque sample of 0.8, the channel becomes 0.4 and nothing of the old
      // colour remains.
      q[0] = float(s.r * tintR * blend * d + (1 - a) * q[0]);
      q[1] = float(s.g * tintG * blend * d + (1 - a) * q[1]);
      q[2] = float(s.b * tintB * blend * d + (1 - a) * q[2]);
    }
  }
}

void tailRows(RgbaPlane& plane, const TailPlacement& placement, const CardTexture& tex, double gainR, double gainG,
              double gainB, int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1) {
  for (int32_t y = rowLo; y < rowHi; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      double u, v;
      placeOnPicture(placement, x, y, u, v);
      // Edge mode 0 drops taps outside the picture, so the tail ends at its own border instead of
      // repeating over the range.
      const TexSample s = samplePicture(tex, u, v, 0);
      if (!(s.a > 0.0f)) continue;
      float* q = plane.at(x, y);
      // Unlike textureOverRows, this is a full over blend that adds coverage, so it can draw on
      // empty pixels. The gains scale the colour only, not the alpha.
      const float k = 1.0f - s.a;
      q[0] = float(s.r * gainR + k * q[0]);
      q[1] = float(s.g * gainG + k * q[1]);
      q[2] = float(s.b * gainB + k * q[2]);
      q[3] = s.a + k * q[3];
    }
  }
}

namespace {

// cardRectRows, and with fill the pixels without coverage set to +0 too.
template <bool fill>
void cardRectSpan(RgbaPlane& plane, const std::vector<CardRect>& rects, double red, double green, double blue,
                  int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1) {
  for (int32_t y = rowLo; y < rowHi; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      double c = 0;
      for (const CardRect& r : rects) {
        // The radius can't exceed the shorter half side. The inner max with 0 keeps the clamp's
        // upper bound from falling below its lower one when a half size is negative.
        const double rad = std::clamp(r.radius, 0.0, std::max(0.0, std::min(r.halfWidth, r.halfHeight)));
        const double qx = std::fabs(x + 0.5 - r.cx) - (r.halfWidth - rad);
        const double qy = std::fabs(y + 0.5 - r.cy) - (r.halfHeight - rad);
        const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
        // Signed distance to the rounded outline, negative inside. With half sizes of 10 and
        // radius 2, a point 10.25 to the side of the centre has qx = 2.25 and so a distance of
        // 0.25.
        const double dist = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - rad;
        // Coverage falls from 1 to 0 over one pixel across the outline, so a distance of 0.25
        // gives 0.25. Taking the largest value joins the rectangles without counting overlaps
        // twice.
        c = std::max(c, std::clamp(0.5 - dist, 0.0, 1.0));
      }
      float* q = plane.at(x, y);
      if (!(c > 0)) {
        if (fill) q[0] = q[1] = q[2] = q[3] = 0.0f;
        continue;
      }
      // Covered pixels are replaced, not blended, even at partial coverage, so whatever must show
      // beneath has to be combined later.
      q[0] = float(c * red);
      q[1] = float(c * green);
      q[2] = float(c * blue);
      q[3] = float(c);
    }
  }
}

}  // namespace

void cardRectRows(RgbaPlane& plane, const std::vector<CardRect>& rects, double red, double green, double blue,
                  int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1) {
  cardRectSpan<false>(plane, rects, red, green, blue, rowLo, rowHi, x0, x1);
}

void cardRectFillRows(RgbaPlane& plane, const std::vector<CardRect>& rects, double red, double green, double blue,
                      int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1) {
  cardRectSpan<true>(plane, rects, red, green, blue, rowLo, rowHi, x0, x1);
}

void clearPlaneOutside(RgbaPlane& plane, const CardBox& keep, int32_t rowLo, int32_t rowHi) {
  rowLo = std::max(rowLo, plane.y0);
  rowHi = std::min(rowHi, plane.y0 + plane.height);
  const int32_t ka = std::clamp(keep.x0, plane.x0, plane.x0 + plane.width) - plane.x0;
  // The lower bound is the clamped left edge, so kb never falls below ka and an inverted keep box
  // just clears the whole row.
  const int32_t kb = std::clamp(keep.x1, plane.x0 + ka, plane.x0 + plane.width) - plane.x0;
  for (int32_t y = rowLo; y < rowHi; ++y) {
    float* row = plane.rgba.data() + size_t(y - plane.y0) * size_t(plane.width) * 4;
    if (y < keep.y0 || y >= keep.y1 || ka >= kb) {
      std::fill(row, row + size_t(plane.width) * 4, 0.0f);
      continue;
    }
    std::fill(row, row + size_t(ka) * 4, 0.0f);
    std::fill(row + size_t(kb) * 4, row + size_t(plane.width) * 4, 0.0f);
  }
}

// The pixels of box a rectangle can cover: beyond two pixels past its sides
// its coverage is 0 (the distance there is over 1.5), so cardRectRows leaves
// them as they are. The whole box when a number is not finite.
CardBox cardRectReach(const std::vector<CardRect>& rects, const CardBox& box) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const CardRect& r : rects) {
    // Very large numbers are treated like non-finite ones: giving the whole box costs time but
    // can't leave out a covered pixel.
    if (!std::isfinite(r.cx) || !std::isfinite(r.cy) || !std::isfinite(r.halfWidth) || !std::isfinite(r.halfHeight) ||
        !std::isfinite(r.radius) || std::fabs(r.cx) > 1e9 || std::fabs(r.cy) > 1e9 || std::fabs(r.halfWidth) > 1e9 ||
        std::fabs(r.halfHeight) > 1e9)
      return box;
    const double hw = std::fabs(r.halfWidth), hh = std::fabs(r.halfHeight);
    x0 = std::min(x0, r.cx - hw);
    x1 = std::max(x1, r.cx + hw);
    y0 = std::min(y0, r.cy - hh);
    y1 = std::max(y1, r.cy + hh);
  }
  // With no rectangles the bounds are still inverted, so an empty box at the corner is returned
  // instead.
  if (rects.empty()) return CardBox{box.x0, box.y0, box.x0, box.y0};
  // Pixel x (centre x + 0.5) is in reach when |x + 0.5 - cx| < halfWidth + 2.
  const auto clampTo = [](double v, int32_t lo, int32_t hi) { return int32_t(std::clamp(v, double(lo), double(hi))); };
  CardBox out;
  // The margin is rounded outwards. With cx = 10 and a half width of 4 the sides are 6 and 14,
  // giving floor(2.5) = 2 and ceil(17.5) = 18, so columns 2 to 17 before clamping to the box.
  out.x0 = clampTo(std::floor(x0 - 3.5), box.x0, box.x1);
  out.x1 = clampTo(std::ceil(x1 + 3.5), out.x0, box.x1);
  out.y0 = clampTo(std::floor(y0 - 3.5), box.y0, box.y1);
  out.y1 = clampTo(std::ceil(y1 + 3.5), out.y0, box.y1);
  return out;
}

void rimDilateRows(const RgbaPlane& card, const CoverageSums& sums, int32_t radius,
                   const std::vector<std::pair<int32_t, int32_t>>& offsets, int32_t runY0, int32_t runY1,
                   double red, double green, double blue, RgbaPlane& rim, int32_t rowLo, int32_t rowHi, int32_t x0,
                   int32_t x1) {
  for (int32_t y = rowLo; y < rowHi; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      float c = alphaAt(card, x, y);
      // An opaque pixel can't gain from its neighbours, so the search is skipped.
      if (c < 1.0f) {
        const int32_t xa = std::max(x - radius - card.x0, 0), xb = std::min(x + radius - card.x0 + 1, card.width);
        const int32_t ya = std::max(y - radius - card.y0, 0), yb = std::min(y + radius - card.y0 + 1, card.height);
        // The sums rule out empty neighbourhoods before the offsets are walked. radius must
        // therefore be no smaller than the largest offset, or coverage that the disc reaches would
        // be missed.
        if (xa < xb && ya < yb && sums.countSome(xa, ya, xb, yb) > 0) {
          for (const auto& [dx, dy] : offsets) {
            const int32_t sx = x + dx, sy = y + dy;
            // Neighbours are limited by runY0 and runY1, not by rowLo and rowHi, so a pixel's
            // result doesn't depend on how the rows are split between workers.
            if (sx < x0 || sx >= x1 || sy < runY0 || sy >= runY1) continue;
            c = std::max(c, alphaAt(card, sx, sy));
            if (c >= 1.0f) break;
          }
        }
      }
      float* q = rim.at(x, y);
      q[0] = float(c * red);
      q[1] = float(c * green);
      q[2] = float(c * blue);
      q[3] = c;
    }
  }
}

float tornEdgeNoise(const TornEdgeParams& p, int32_t x, int32_t y) {
  const float w = float(std::max(p.frameWidth, 1));
  const float k = float(p.xScale) * 1.72f;
  // Both axes are divided by the frame's width, so the noise isn't stretched on frames that aren't
  // square. tornEdgeRows works out the same point inline, and the two must be kept alike.
  const float fx = ((float(x) + 0.5f) / w - float(p.noiseX)) * k;
  const float fy = ((float(y) + 0.5f) / w - float(p.noiseY)) * k;
  return deduv::edgeCurve(fx, fy, 7919u, float(p.detail), float(p.contrast));
}

// Built for the wider instruction sets too: the noise's floors are one
// instruction there, and no build fuses a multiply and an add.
VELLORA_ROW_CLONES VELLORA_FLATTEN void tornEdgeRows(const RgbaPlane& card, const CoverageSums& cardSums,
                                                     const RgbaPlane* rim, const CoverageSums* rimSums,
                                                     const TornEdgeParams& p, RgbaPlane& out, int32_t rowLo,
                                                     int32_t rowHi, int32_t x0, int32_t x1) {
  const bool withRim = rim && rimSums;
  // Windows never need to be larger than the box.
  const int64_t maxT = int64_t(std::max(card.width, card.height)) + 2;
  auto reachOf = [&](double dist, double reach) {
    // The + 1 makes room for the second tap of the bilinear read. A distance of 40 with a reach of
    // 0.125 gives 5 + 1 = 6.
    const double t = std::ceil(dist * reach) + 1;
    // NaN and huge values fail the comparison and get maxT. That window is wider than the box, so
    // classify can't answer 2 and falls back to the full work wherever there is coverage.
    return t < double(maxT) ? int64_t(t) : maxT;
  };
  // A row at a time in spans: the pixels that take the noise are found
  // first, their noise worked out together (edgeCurveRun: edgeCurve's
  // floats), then every pixel finished in order.
  constexpr int32_t kSpan = 256;
  // The span buffers live on the stack of each call, so workers running different rows share
  // nothing.
  alignas(16) float nx[kSpan], ny[kSpan], noise[kSpan];
  int8_t take[kSpan];
  const float w = float(std::max(p.frameWidth, 1));
  const float k = float(p.xScale) * 1.72f;
  for (int32_t y = rowLo; y < rowHi; ++y) {
    // The row's columns whose windows may meet the card's or the rim's
    // coverage: a window is never larger than at the row's ends (the
    // distance from the centre is largest there), the rest is +0.
    int32_t ca = 0, cb = 0, ra = 0, rb = 0;
    if (!p.noiseOff && x0 < x1) {
      const double dy = y + 0.5 - p.cy, dxa = x0 + 0.5 - p.cx, dxb = (x1 - 1) + 0.5 - p.cx;
      const double da = std::sqrt(dxa * dxa + dy * dy), db = std::sqrt(dxb * dxb + dy * dy);
      const auto widest = [&](double reach) {
        // With a negative reach the window would be smallest at the row's ends, so the ends prove
        // nothing and the largest window is used. NaN takes the same way.
        return reach >= 0 ? std::max(reachOf(da, reach), reachOf(db, reach)) : maxT;
      };
      coveredColumns(cardSums, y, widest(p.cardReach), ca, cb);
      if (withRim) coveredColumns(*rimSums, y, widest(p.rimReach), ra, rb);
    }
    for (int32_t s0 = x0; s0 < x1; s0 += kSpan) {
      const int32_t s1 = std::min(x1, s0 + kSpan);
      int32_t m = 0;
      for (int32_t x = s0; x < s1; ++x) {
        take[x - s0] = 1;
        // Without noise every pixel goes straight to the finishing loop: no window is classified
        // and m stays 0.
        if (p.noiseOff) continue;
        // An empty column range has equal ends, so its half of the test holds for every x. Without
        // a rim, ra and rb are both 0 and the card's range decides alone.
        if ((x < ca || x >= cb) && (x < ra || x >= rb)) {
          float* o = out.at(x, y);
          o[0] = o[1] = o[2] = o[3] = 0.0f;
          take[x - s0] = 0;
          continue;
        }
        const double dx = x + 0.5 - p.cx, dy = y + 0.5 - p.cy;
        const double dist = std::sqrt(dx * dx + dy * dy);
        const int cardClass = classify(cardSums, x, y, reachOf(dist, p.cardReach));
        const int rimClass = withRim ? classify(*rimSums, x, y, reachOf(dist, p.rimReach)) : 0;
        if (cardClass != 1 && rimClass != 1) {
          float* o = out.at(x, y);
          // Neither window holds an edge, so the pixel can be copied as it is. The card is asked
          // first because the rim shows only through what the card leaves uncovered.
          const float* src = cardClass == 2 ? card.at(x, y) : rimClass == 2 ? rim->at(x, y) : nullptr;
          if (src)
            std::copy(src, src + 4, o);
          else
            o[0] = o[1] = o[2] = o[3] = 0.0f;
          take[x - s0] = 0;
          continue;
        }
        // tornEdgeNoise's point.
        nx[m] = ((float(x) + 0.5f) / w - float(p.noiseX)) * k;
        // Only pixels that need noise are packed, so m runs behind x. The finishing loop must
        // visit them in this same order.
        ny[m] = ((float(y) + 0.5f) / w - float(p.noiseY)) * k;
        ++m;
      }
      if (m > 0) deduv::edgeCurveRun(nx, ny, m, 7919u, float(p.detail), float(p.contrast), noise);
      for (int32_t x = s0, q = 0; x < s1; ++x) {
        if (!take[x - s0]) continue;
        const double dx = x + 0.5 - p.cx, dy = y + 0.5 - p.cy;
        float* o = out.at(x, y);
        // q moves on only for taken pixels, which pairs each with the value packed for it above.
        const float n = p.noiseOff ? 0.0f : noise[q++];
        float c[4], r[4] = {0, 0, 0, 0};
        // The noise scales the read position about the centre. With n = 0.2, offset 0 and strength
        // 0.5, s is 0.95, so a pixel 100 from the centre reads at 95 and the edge there moves
        // outwards.
        const double s = 1 - (n + p.cardOffset) * p.cardStrength * 0.5;
        samplePlane(card, s * dx + p.cx - 0.5, s * dy + p.cy - 0.5, c);
        if (withRim) {
          const double sr = 1 - (n + p.rimOffset) * p.rimStrength * 0.5;
          samplePlane(*rim, sr * dx + p.cx - 0.5, sr * dy + p.cy - 0.5, r);
        }
        // Lays the card over the rim with premultiplied colours: the rim gets the share that the
        // card's alpha leaves.
        for (int i = 0; i < 4; ++i) o[i] = c[i] + r[i] * (1.0f - c[3]);
      }
    }
  }
}

namespace {

// inkRows, the planes' values `step` floats apart; with fill, pixels
// without coverage are written +0.
template <bool fill>
void inkSpan(const float* red, const float* green, const float* blue, const float* coverage, size_t step,
             const InkGrainParams& p, RgbaPlane& out, int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1) {
  const float w = float(std::max(p.frameWidth, 1));
  const float k = float(p.xScale) * 1.72f;
  // The detail is clamped before the cast because converting an out-of-range double to int32_t is
  // undefined. At least one octave runs.
  const int32_t octaves = std::max(1, int32_t(std::clamp(p.detail, -1e6, 1e6)));
  for (int32_t y = rowLo; y < rowHi; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      // The input planes are indexed by out's box, so they must share its origin and width. step
      // is the number of floats from one pixel to the next, 4 for interleaved channels.
      const size_t i = (size_t(y - out.y0) * size_t(out.width) + size_t(x - out.x0)) * step;
      const float g = coverage[i];
      if (!(g > 0.0f)) {
        if (fill) {
          float* q = out.at(x, y);
          q[0] = q[1] = q[2] = q[3] = 0.0f;
        }
        continue;
      }
      double l = p.opacity;
      if (p.grainOn) {
        const float fx = ((float(x) + 0.5f) / w - float(p.grainX)) * k;
        const float fy = ((float(y) + 0.5f) / w - float(p.grainY)) * k;
        float f = 1.0f, a = 1.0f, sum = 0.0f;
        // The seed test also limits the octaves: o = 10 gives exactly 105739 and stops, so at most
        // ten run however large the detail is.
        for (int32_t o = 0; o < octaves && 104729u + 101u * uint32_t(o) < 105739u; ++o) {
          const float fo = float(o);
          float n = 0.3866f * deduv::gradientNoise3(f * fx + 31.7f * fo, f * fy - 17.3f * fo, 0.61f * fo + 0.37f,
                                                    104729u + 101u * uint32_t(o));
          n = std::clamp(n, -0.2575f, 0.2575f);
          // Each octave has twice the frequency and half the weight of the one before. As n is
          // clamped to 0.2575, the sum stays within 0.515 either way.
          sum += a * n;
          f *= 2.0f;
          a *= 0.5f;
        }
        const double v = std::clamp(double(sum) * p.contrast + 0.5, 0.0, 1.0);
        // v blends between the two alphas: alpha1 = 0.2, alpha2 = 1 and v = 0.25 multiply the
        // opacity by 0.4.
        l *= p.alpha1 + (p.alpha2 - p.alpha1) * v;
      }
      // Coverage above 1 is capped, and the colours are divided by it to match: g = 2 with red = 1
      // gives 0.5 at full coverage.
      const double b = g > 1.0f ? 1.0 / g : 1.0;
      float* q = out.at(x, y);
      q[0] = float(b * red[i] * l);
      q[1] = float(b * green[i] * l);
      q[2] = float(b * blue[i] * l);
      q[3] = float(std::min(g, 1.0f) * l);
    }
  }
}

}  // namespace

void inkRows(const float* red, const float* green, const float* blue, const float* coverage,
             const InkGrainParams& p, RgbaPlane& out, int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1) {
  inkSpan<false>(red, green, blue, coverage, 1, p, out, rowLo, rowHi, x0, x1);
}

void inkAndLayRows(const float* red, const float* green, const float* blue, const float* coverage, size_t step,
                   const InkGrainParams& p, const CardBox& reach, RgbaPlane& ink, RgbaPlane* card, int32_t rowLo,
                   int32_t rowHi) {
  rowLo = std::max(rowLo, ink.y0);
  rowHi = std::min(rowHi, ink.y0 + ink.height);
  const int32_t w = ink.width;
  // The reach's columns in the ink's box.
  const int32_t ka = std::clamp(reach.x0 - ink.x0, 0, w), kb = std::clamp(reach.x1 - ink.x0, ka, w);
  for (int32_t y = rowLo; y < rowHi; ++y) {
    float* row = ink.rgba.data() + size_t(y - ink.y0) * size_t(w) * 4;
    if (y < reach.y0 || y >= reach.y1 || ka >= kb) {
      std::fill(row, row + size_t(w) * 4, 0.0f);
      continue;
    }
    std::fill(row, row + size_t(ka) * 4, 0.0f);
    // One row is inked at a time, so it is complete before planeOverRows reads it below. The fill
    // variant is needed because the buffer may still hold old values in these columns.
    inkSpan<true>(red, green, blue, coverage, step, p, ink, y, y + 1, ink.x0 + ka, ink.x0 + kb);
    std::fill(row + size_t(kb) * 4, row + size_t(w) * 4, 0.0f);
    // Only the reach's columns are laid: the rest of the ink row is 0 and would leave the card
    // unchanged.
    if (card) planeOverRows(ink, *card, y, y + 1, ink.x0 + ka, ink.x0 + kb);
  }
}

void planeOverRows(const RgbaPlane& ink, RgbaPlane& card, int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1) {
  for (int32_t y = rowLo; y < rowHi; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      // The two planes may have different boxes; pixels outside either one are skipped, so the ink
      // can't extend the card.
      if (!ink.contains(x, y) || !card.contains(x, y)) continue;
      const float* i = ink.at(x, y);
      const float a = i[3];
      if (!(a > 0.0f)) continue;
      float* c = card.at(x, y);
      // layTextureRows repeats this blend for its inkOverSrc case, in lanes and pixel by pixel. A
      // change to the formula or its order has to be made there too.
      c[0] = i[0] + (1 - a) * c[0];
      c[1] = i[1] + (1 - a) * c[1];
      c[2] = i[2] + (1 - a) * c[2];
      c[3] = (1 - a) * c[3] + a;
    }
  }
}

void boxPass(const float* src, float* dst, int32_t n, int32_t stride, int32_t r) {
  if (n <= 0) return;
  if (r <= 0) {
    // stride is in floats and applies to both buffers, so one function can run along rows or
    // columns.
    for (int32_t i = 0; i < n; ++i) dst[size_t(i) * stride] = src[size_t(i) * stride];
    return;
  }
  const float factor = 1.0f / float(2 * r + 1);
  // A double keeps the rounding error of the many additions and subtractions small along the line.
  double sum = 0;
  // Starts with the window of sample 0. Samples before the start count as 0 while the divisor
  // stays 2r + 1, so the ends fade: 3 3 3 with r = 1 gives 2 3 2.
  for (int32_t i = 0; i <= r && i < n; ++i) sum += src[size_t(i) * stride];
  for (int32_t i = 0; i < n; ++i) {
    dst[size_t(i) * stride] = float(sum * double(factor));
    const int32_t add = i + r + 1, drop = i - r;
    if (add < n) sum += src[size_t(add) * stride];
    // The sample leaving the window is read after dst at that place was written, so src and dst
    // must not be the same buffer.
    if (drop >= 0) sum -= src[size_t(drop) * stride];
  }
}

}  // namespace macro
