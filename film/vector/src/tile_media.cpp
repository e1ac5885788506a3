// Wide marker and chalk strokes: each pixel's winner among the few segments
// that can win in its part of the tile, and its coverage a row at a time.
#include "tile_media.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "film/vector/pixel_paint.h"
#include "tile_field.h"
#include "tile_media_rows.h"

namespace sl {

namespace media {

void winnersRowPlain(const MediaPixels& p, Winners& out, int x0, int x1, int y, const Candidate* cand, int n) {
  winnersRow(p, out, x0, x1, y, cand, n);
}

void coverageRowPlain(const TileCmd& c, const MediaPixels& p, const Winners& wins, int X0, int Y0, int x0, int x1,
                      int y, float* cov) {
  coverageSteps(c, p, wins, X0, Y0, x0, x1, y, cov);
}

}  // namespace media

namespace {

using namespace media;

// The candidates a part keeps; a part with more is cut in four and looked
// up again, and a lone point with more measures every segment.
constexpr int kMost = 48;
// A part with this many candidates or fewer, or this narrow, is not cut.
constexpr int kFewCandidates = 4;
constexpr int kLeastPart = 4;
// A row of a part with more candidates narrows them for runs this long.
constexpr int kRun = 8;

// What distances measured in floats may miss by: added to every bound.
float rounding(float g, float r) { return 2e-4f * (1 + g + 2 * r); }

// strokeWinner over every segment of c, in index order.
StrokeWin winnerOfAll(const TileCmd& c, const ShadeInputs& in, float sx, float sy) {
  StrokeWin best;
  std::int32_t idx[64];
  for (std::int32_t from = 0; from < c.fieldSegCount; from += 64) {
    const int n = static_cast<int>(std::min<std::int32_t>(64, c.fieldSegCount - from));
    for (int k = 0; k < n; ++k) idx[k] = c.fieldSegFirst + from + k;
    const StrokeWin w = strokeWinner(c, sx, sy, idx, n, in);
    if (w.g < best.g) best = w;
  }
  return best;
}

struct Part {
  int x0, y0, x1, y1;
};

// How far beyond w's distance segment si may lie from the middle of a disc
// of radius r and still be nearest somewhere in it (fieldRivals).
float rivalOf(const TileCmd& c, const ShadeInputs& in, std::int32_t si, const FieldNear& w, float r) {
  const float* s = in.segs + static_cast<std::size_t>(si) * 4;
  const float b[4] = {std::min(s[0], s[2]), std::min(s[1], s[3]), std::max(s[0], s[2]), std::max(s[1], s[3])};
  return rivalReach(c, in, b, w, r);
}

void put(Winners& out, int i, const StrokeWin& w) {
  out.g[i] = w.g;
  out.at[i] = w.at;
  out.across[i] = w.across;
  out.total[i] = w.total;
  out.won[i] = w.index >= 0 ? 1 : 0;
}

// The winners of a tile's pixels, part by part.
struct FindWinners {
  const TileCmd& c;
  const ShadeInputs& in;
  const MediaPixels& p;
  float reach;
  Winners& out;

  void none(const Part& part) const {
    for (int y = part.y0; y < part.y1; ++y)
      for (int x = part.x0; x < part.x1; ++x) put(out, y * kT + x, StrokeWin{});
  }

  // strokeWinner over idx[0..n), or mediaWinner when idx is null, a pixel
  // at a time: for far points, and dashes.
  void eachPixel(const Part& part, const std::int32_t* idx, int n) const {
    for (int y = part.y0; y < part.y1; ++y) {
      for (int x = part.x0; x < part.x1; ++x) {
        const int i = y * kT + x;
        put(out, i, idx ? strokeWinner(c, p.sx[i], p.sy[i], idx, n, in) : mediaWinner(c, in, p.sx[i], p.sy[i]));
      }
    }
  }

  // strokeWinner over idx[0..n) for the pixels of a part, each step over a
  // row of them.
  void rows(const Part& part, const std::int32_t* idx, int n) const {
    if (c.dashOn > 0) return eachPixel(part, idx, n);
    Candidate cand[kMost];
    for (int k = 0; k < n; ++k) {
      const std::size_t si = static_cast<std::size_t>(idx[k]);
      const float* s = in.segs + si * 4;
      Candidate& q = cand[k];
      q.x0 = s[0];
      q.y0 = s[1];
      q.dx = s[2] - s[0];
      q.dy = s[3] - s[1];
      // A point (length² at most 1e-12) measures from its start.
      const float len2 = q.dx * q.dx + q.dy * q.dy;
      q.len2 = len2 > 1e-12f ? len2 : 0.0f;
      q.len = std::sqrt(q.dx * q.dx + q.dy * q.dy);
      q.along = in.segExtra[si * 2];
      q.total = std::max(in.segExtra[si * 2 + 1], 1.0f);
    }
    if (n <= kFewCandidates) {
      for (int y = part.y0; y < part.y1; ++y) row(part.x0, part.x1, y, cand, n);
      return;
    }
    // Each run of a row measures only those of them that can win there: as
    // a part does, from the middle of its sample points.
    float cx[kMost], cy[kMost], cdx[kMost], cdy[kMost], clen2[kMost], d[kMost];
    for (int k = 0; k < n; ++k) {
      cx[k] = cand[k].x0;
      cy[k] = cand[k].y0;
      cdx[k] = cand[k].dx;
      cdy[k] = cand[k].dy;
      clen2[k] = cand[k].len2;
    }
    Candidate some[kMost];
    for (int y = part.y0; y < part.y1; ++y) {
      for (int xa = part.x0; xa < part.x1; xa += kRun) {
        const int xb = std::min(xa + kRun, part.x1), o = y * kT;
        float lx = p.sx[o + xa], hx = lx, ly = p.sy[o + xa], hy = ly;
        for (int x = xa + 1; x < xb; ++x) {
          lx = least(lx, p.sx[o + x]);
          hx = most(hx, p.sx[o + x]);
          ly = least(ly, p.sy[o + x]);
          hy = most(hy, p.sy[o + x]);
        }
        const float qx = 0.5f * (lx + hx), qy = 0.5f * (ly + hy);
        const float r = 0.5f * std::sqrt((hx - lx) * (hx - lx) + (hy - ly) * (hy - ly)) * (1 + 1e-6f);
        float g = std::numeric_limits<float>::infinity();
        for (int k = 0; k < n; ++k) {
          const float t = clen2[k] > 0 ? unit(((qx - cx[k]) * cdx[k] + (qy - cy[k]) * cdy[k]) / clen2[k]) : 0.0f;
          const float ex = cx[k] + cdx[k] * t - qx, ey = cy[k] + cdy[k] * t - qy;
          d[k] = std::sqrt(ex * ex + ey * ey);
        }
        int w = 0;
        for (int k = 0; k < n; ++k) {
          if (d[k] < g) w = k;
          g = least(g, d[k]);
        }
        const FieldNear nearest{idx[w], g};
        const float slack = rounding(g, r);
        int m = 0;
        for (int k = 0; k < n; ++k)
          if (d[k] <= g + slack || d[k] <= g + rivalOf(c, in, idx[k], nearest, r) + slack) some[m++] = cand[k];
        row(xa, xb, y, some, m);
      }
    }
  }

  void row(int x0, int x1, int y, const Candidate* cand, int n) const {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
      winnersRowAvx2(p, out, x0, x1, y, cand, n);
    } else {
      winnersRowPlain(p, out, x0, x1, y, cand, n);
    }
  }

  void quarters(const Part& part, const std::int32_t* idx, int n) const {
    const int mx = (part.x0 + part.x1 + 1) / 2, my = (part.y0 + part.y1 + 1) / 2;
    const Part q[4] = {{part.x0, part.y0, mx, my}, {mx, part.y0, part.x1, my}, {part.x0, my, mx, part.y1},
                       {mx, my, part.x1, part.y1}};
    for (const Part& each : q)
      if (each.x0 < each.x1 && each.y0 < each.y1) find(each, idx, n);
  }

  // The winners of the pixels of part, which are all among idx[0..n)
  // (every segment when idx is null).
  void find(const Part& part, const std::int32_t* idx, int n) const {
    // The box of the part's sample points, column by column and then
    // across: its middle and half diagonal. A point far off or NaN leaves
    // the column's flag set.
    float lx = 0, ly = 0, hx = 0, hy = 0;
    bool finite = true;
    {
      const int w = part.x1 - part.x0;
      float clx[kT] = {}, chx[kT] = {}, cly[kT] = {}, chy[kT] = {};
      int off[kT];
      for (int j = 0; j < w; ++j) {
        clx[j] = chx[j] = p.sx[part.y0 * kT + part.x0 + j];
        cly[j] = chy[j] = p.sy[part.y0 * kT + part.x0 + j];
        off[j] = 0;
      }
      for (int y = part.y0; y < part.y1; ++y) {
        const float* a = p.sx + y * kT + part.x0;
        const float* b = p.sy + y * kT + part.x0;
        for (int j = 0; j < w; ++j) {
          clx[j] = least(clx[j], a[j]);
          chx[j] = most(chx[j], a[j]);
          cly[j] = least(cly[j], b[j]);
          chy[j] = most(chy[j], b[j]);
          off[j] |= static_cast<int>(!(a[j] > -1e7f && a[j] < 1e7f && b[j] > -1e7f && b[j] < 1e7f));
        }
      }
      lx = clx[0];
      hx = chx[0];
      ly = cly[0];
      hy = chy[0];
      for (int j = 0; j < w; ++j) {
        lx = least(lx, clx[j]);
        hx = most(hx, chx[j]);
        ly = least(ly, cly[j]);
        hy = most(hy, chy[j]);
        finite = finite && off[j] == 0;
      }
    }
    const float qx = 0.5f * (lx + hx), qy = 0.5f * (ly + hy);
    const float r = 0.5f * std::hypot(hx - lx, hy - ly) * (1 + 1e-6f);
    const bool lone = part.x1 - part.x0 == 1 && part.y1 - part.y0 == 1;
    // Far or broken points are measured a pixel at a time.
    if (!finite || (lone && !idx)) return eachPixel(part, idx, n);
    // The segments nearest the middle, at g: every pixel's winner lies
    // within g + 2r of the middle.
    FieldNear nearest;
    float near[kMost];
    if (!idx) {
      nearest = fieldNearest(c, in, qx, qy);
      if (nearest.index < 0) return none(part);
    } else {
      nearest.distance = std::numeric_limits<float>::infinity();
      for (int k = 0; k < n; ++k) {
        near[k] = fieldDistance(c, in, idx[k], qx, qy);
        if (near[k] < nearest.distance) nearest = {idx[k], near[k]};
      }
    }
    const float g = nearest.distance;
    if (g - r > reach + rounding(g, r)) return none(part);
    const float slack = rounding(g, r);
    std::int32_t kept[kMost];
    int m = 0;
    if (!idx) {
      if (!fieldRivals(c, in, qx, qy, r, nearest, slack, kMost, kept, m)) return quarters(part, nullptr, 0);
    } else {
      for (int k = 0; k < n; ++k)
        if (near[k] <= g + slack || near[k] <= g + rivalOf(c, in, idx[k], nearest, r) + slack) kept[m++] = idx[k];
    }
    if (m <= kFewCandidates || std::max(part.x1 - part.x0, part.y1 - part.y0) <= kLeastPart)
      return rows(part, kept, m);
    quarters(part, kept, m);
  }
};

}  // namespace

bool mediaStroke(const TileCmd& c) {
  return c.stroke != 0 && c.fieldStep > 0 && c.aliased <= 0.5f && c.strokeStyle > 1.5f;
}

float mediaInkReach(const TileCmd& c) {
  // The widest the pen's width noise and the medium make the line: a
  // marker's ends swell by up to 0.9 p1, chalk wobbles by 15%; chalk's dust
  // falls up to 2.6 w + 2 from the line.
  float w = c.halfWidth * (1 + 0.8f * std::max(c.penB, 0.0f));
  if (c.strokeStyle < 2.5f) {
    w *= 1 + 0.9f * std::max(c.styleParams[1], 0.0f);
  } else {
    w *= 1.15f;
  }
  float reach = c.soft + w;
  if (c.strokeStyle > 2.5f && c.styleParams[3] > 0) reach = std::max(reach, 2.6f * w + 2);
  return reach * 1.01f + 0.01f;
}

StrokeWin mediaWinner(const TileCmd& c, const ShadeInputs& in, float sx, float sy) {
  const FieldNear near = fieldNearest(c, in, sx, sy);
  if (near.index < 0) return {};
  // Those as near as rounding lets the tree's measure tell, for
  // strokeWinner's own to choose from.
  std::int32_t idx[kMost];
  int n = 0;
  if (!fieldWithin(c, in, sx, sy, near.distance + rounding(near.distance, 0), kMost, idx, n))
    return winnerOfAll(c, in, sx, sy);
  return strokeWinner(c, sx, sy, idx, n, in);
}

void mediaTileCoverage(const TileCmd& c, const ShadeInputs& in, int tx, int ty, int x0, int y0, int x1, int y1,
                       const MediaPixels& p, float* cov) {
  if (x0 >= x1 || y0 >= y1) return;
  Winners wins;
  const FindWinners find{c, in, p, mediaInkReach(c), wins};
  find.find({x0, y0, x1, y1}, nullptr, 0);
  static const bool wide = __builtin_cpu_supports("avx2");
  for (int y = y0; y < y1; ++y) {
    if (wide) {
      coverageRowAvx2(c, p, wins, tx * kT, ty * kT, x0, x1, y, cov);
    } else {
      coverageRowPlain(c, p, wins, tx * kT, ty * kT, x0, x1, y, cov);
    }
  }
}

}  // namespace sl
