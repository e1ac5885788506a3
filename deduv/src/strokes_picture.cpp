// Pen strokes drawn into a float picture that carries, per pixel, where along
// the drawing its ink is laid down; the piece shading reveals it over time,
// so one picture serves every frame of the drawing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "deduv/maths.h"
#include "deduv/scene_pictures.h"
#include "deduv/worker_pool.h"

namespace deduv {

namespace {

// Stands for "nothing here yet" in both line distances and fill positions, so the first real value
// wins any minimum.
constexpr float kStrokeFar = 1e30f;

// The extent is kept with the picture so that a cache hit can fill the caller's sizes without
// drawing again.
struct StrokesEntry {
  PicturePtr picture;
  StrokesExtent extent;
};

struct StrokesCache {
  std::mutex lock;
  std::map<uint64_t, StrokesEntry> entries;
};

StrokesCache& strokesCache() {
  static StrokesCache cache;
  return cache;
}

template <class T>
uint64_t hashOf(const T& value, uint64_t key) {
  return fnv1a64(&value, sizeof value, key);
}

// Each hash seeds the next, so order counts. The added 7 and 13 keep the same numbers given as
// widths or as starts from producing one key. The thin-line switch is left out because
// thinFixEnabled cannot change while the process runs.
uint64_t strokesKey(const StrokesInput& in) {
  uint64_t key = hashOf(in.width, kHashStart);
  if (!in.widths.empty()) key = fnv1a64(in.widths.data(), in.widths.size() * sizeof(double), key) + 7;
  if (!in.starts.empty()) key = fnv1a64(in.starts.data(), in.starts.size() * sizeof(double), key) + 13;
  key = hashOf(in.scale, key);
  key = hashOf(in.gap, key);
  key = hashOf(in.seed, key);
  for (const auto& stroke : in.strokes) {
    if (stroke.empty()) continue;
    key = uint64_t(stroke.size()) + fnv1a64(stroke.data(), stroke.size() * sizeof(ShapePoint), key);
  }
  return key;
}

// A pixel index from a position in pixel units, held to [lo, hi]; NaN gives lo.
int indexIn(double v, int lo, int hi) {
  // The limits are applied before the cast, since converting an out-of-range double to int is
  // undefined. Callers pass lo = -1 where "before the first pixel" must stay distinct from pixel
  // 0.
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return int(v);
}

uint32_t mix(uint32_t a) {
  a ^= a >> 15;
  a *= 0x2C1B3C6Du;
  a ^= a >> 12;
  return a;
}

// Smooth value noise in -1..1 along a stroke, one lattice per stroke.
double strokeNoise(double u, uint32_t stroke, int32_t seed) {
  if (!std::isfinite(u)) u = 0.0;
  const double fl = std::floor(u);
  const double f = u - fl;
  // The clamp keeps the cast to int64_t defined; the lattice number then wraps at 32 bits, which
  // only repeats the noise very far along.
  const uint32_t k = uint32_t(uint64_t(int64_t(std::clamp(fl, -9.0e18, 9.0e18))));
  const uint32_t c = (stroke + uint32_t(seed)) * 0x85EBCA77u;
  const auto h = [c](uint32_t m) { return double(mix(c ^ (m * 0x9E3779B1u)) >> 8) * (1.0 / 8388608.0) - 1.0; };
  const double h0 = h(k), h1 = h(k + 1);
  // Eases between two lattice values: f = 0.5 gives a weight of (3 - 1) * 0.25 = 0.5.
  return h0 + (3.0 - 2.0 * f) * f * f * (h1 - h0);
}

// Gives 0 up to but not including 1 from the absolute column and row, so the grain does not depend
// on how rows are split into bands or among threads.
double inkNoise(int c, int r, int32_t seed) {
  uint32_t a = (uint32_t(c) * 0x8DA6B343u) ^ (uint32_t(seed) * 0xCB1AB31Fu) ^ (uint32_t(r) * 0xD8163841u);
  a ^= a >> 15;
  a *= 0x2C1B3C6Du;
  return double(a >> 8) * (1.0 / 16777216.0);
}

struct FillGroup {
  // Indexes into StrokesInput::strokes, in drawing order; together they are filled as one even-odd
  // shape.
  std::vector<size_t> members;
  // The draw-on start of the first member and the summed length of all members, without the gaps
  // between them.
  double start = 0, length = 0;
};

// One straight piece of a line stroke, with the pixel box it may ink.
struct StrokeSegment {
  ShapePoint A, B;
  uint32_t stroke = 0;
  double w = 0;    // the stroke's width
  double G = 0;    // the stroke's draw-on start
  double s0 = 0;   // distance along the stroke to A
  double len = 0;  // the stroke's length
  // First and last columns and rows, both inclusive and held inside the picture.
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

// The rows a fill group covers.
struct FillRows {
  // Points into the groups map, whose nodes stay put; the map must outlive these rows.
  const FillGroup* group = nullptr;
  // The whole fill appears at one position instead of sweeping across its rows.
  bool atOnce = false;
  double ymin = 0, ymax = 0;
  int first = 0, last = 0;
};

// Pixels of working values held at once: rows of this many pixels make a band.
constexpr int64_t kStrokesBandPixels = int64_t(1) << 19;

// Group numbers come from scene files; keep them in a range a long long holds.
bool fillGroupOf(const StrokesInput& in, size_t i, long long* group) {
  // A width of -100 or less marks a fill outline: -100 is group 0, -103 is group 3. A missing or
  // NaN width is an ordinary line.
  if (i >= in.widths.size() || !(in.widths[i] <= -100.0)) return false;
  *group = std::llround(std::min(-in.widths[i] - 100.0, 1e15));
  return true;
}

// A missing, zero, negative or NaN entry falls back to the common width, and that includes the
// negative fill markers.
double effectiveWidth(const StrokesInput& in, size_t i) {
  return i < in.widths.size() && in.widths[i] > 0 ? in.widths[i] : in.width;
}

// Rounds up so the drawing is not cut short, then holds the side to its limits; the negated test
// sends NaN to the minimum.
int sideOf(double units, double scale) {
  const double v = std::ceil(units * scale);
  if (!(v >= kStrokesMinSide)) return kStrokesMinSide;
  return v > kStrokesMaxSide ? kStrokesMaxSide : int(v);
}

}  // namespace

// Read once, on the first call. Strokes pictures are cached without this setting in their key, so
// it has to stay fixed for the whole run.
bool thinFixEnabled() {
  static const bool enabled = [] {
    const char* v = std::getenv("VELLORAWORLD_NO_THINFIX");
    return !(v && v[0] == '1');
  }();
  return enabled;
}

// Works out the frame and all draw-on positions first, then inks the picture one band of rows at a
// time. Returns null when no stroke has a point. A bandRows of 0 or less picks a size from the
// width; it governs memory, not the look of the result.
PicturePtr drawStrokesPicture(const StrokesInput& in, bool thinFix, StrokesExtent* extent, int bandRows) {
  // Frame.
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  bool any = false;
  for (const auto& stroke : in.strokes)
    for (const ShapePoint& p : stroke) {
      any = true;
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  if (!any) return nullptr;
  double maxWidth = in.width;
  for (size_t i = 0; i < in.strokes.size(); ++i) maxWidth = std::max(maxWidth, effectiveWidth(in, i));
  // Each segment inks up to 0.75 of its width from its centre line, so this border leaves room on
  // every side.
  const double pad = 1.5 * maxWidth;
  const double x0 = minX - pad, y0 = minY - pad;
  const double widthUnits = maxX + pad - x0, heightUnits = maxY + pad - y0;
  const int W = sideOf(widthUnits, in.scale), H = sideOf(heightUnits, in.scale);
  // Sides are whole pixels while the frame is not, so a pixel may be slightly oblong; the two
  // sizes are kept apart for that reason.
  const double pw = widthUnits / W, ph = heightUnits / H;
  const size_t count = size_t(W) * size_t(H);

  // Draw-on positions, fill groups and the segments with the pixels each may
  // touch, all before any pixel: the bands below only look them up.
  std::map<long long, FillGroup> groups;
  std::vector<StrokeSegment> segments;
  double G = 0;
  for (size_t i = 0; i < in.strokes.size(); ++i) {
    const auto& stroke = in.strokes[i];
    if (stroke.empty()) continue;
    // G is the pen's position along the whole drawing. An explicit start replaces it, otherwise
    // the stroke follows the previous one after the gap: with gap 2 and lengths 10 and 5, the
    // second stroke starts at 12 and the total is 17.
    if (i < in.starts.size())
      G = in.starts[i];
    else if (i > 0)
      G += in.gap;
    double len = 0;
    for (size_t k = 1; k < stroke.size(); ++k)
      len += std::hypot(stroke[k].x - stroke[k - 1].x, stroke[k].y - stroke[k - 1].y);

    long long groupNo = 0;
    if (fillGroupOf(in, i, &groupNo)) {
      FillGroup& g = groups[groupNo];
      if (g.members.empty()) g.start = G;
      g.members.push_back(i);
      g.length += len;
      // A fill takes up pen travel like a line does, so later strokes wait for it.
      G += len;
      continue;
    }
    const double w = effectiveWidth(in, i);
    double s0 = 0;
    // A one-point stroke becomes a single piece with A equal to B, which inks a dot.
    const size_t pieces = stroke.size() == 1 ? 1 : stroke.size() - 1;
    for (size_t k = 0; k < pieces; ++k) {
      const ShapePoint A = stroke[k], B = stroke.size() == 1 ? stroke[k] : stroke[k + 1];
      StrokeSegment seg;
      seg.A = A;
      seg.B = B;
      seg.stroke = uint32_t(i);
      seg.w = w;
      seg.G = G;
      seg.s0 = s0;
      seg.len = len;
      seg.c0 = indexIn((std::min(A.x, B.x) - 0.75 * w - x0) / pw, 0, W - 1);
      // The index is truncated and then moved one pixel outward, so rounding cannot drop an edge
      // column; a box left of the picture ends at -1 + 1 = 0.
      seg.c1 = std::min(W - 1, indexIn((std::max(A.x, B.x) + 0.75 * w - x0) / pw, -1, W - 1) + 1);
      seg.r0 = indexIn((std::min(A.y, B.y) - 0.75 * w - y0) / ph, 0, H - 1);
      seg.r1 = std::min(H - 1, indexIn((std::max(A.y, B.y) + 0.75 * w - y0) / ph, -1, H - 1) + 1);
      segments.push_back(seg);
      s0 += std::hypot(B.x - A.x, B.y - A.y);
    }
    G += len;
  }
  std::vector<FillRows> fillRows;
  for (const auto& [number, group] : groups) {
    double ymin = INFINITY, ymax = -INFINITY;
    for (size_t i : group.members)
      for (const ShapePoint& p : in.strokes[i]) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
      }
    // A flat group has no area to fill, and the row fraction below divides by this height.
    if (!(ymax > ymin)) continue;
    FillRows f;
    f.group = &group;
    f.atOnce = number >= 500;
    f.ymin = ymin;
    f.ymax = ymax;
    f.first = std::max(0, indexIn((ymin - y0) / ph, -1, H) - 1);
    f.last = std::min(H - 1, indexIn((ymax - y0) / ph, -1, H) + 1);
    fillRows.push_back(f);
  }

  auto pic = std::make_shared<Picture>();
  pic->width = W;
  pic->height = H;
  pic->stride = 4 * W;
  pic->isFloat = 1;
  // Floats in a byte buffer: four per pixel, so 16 bytes, while the stride counts floats.
  pic->pixels.assign(count * 4 * sizeof(float), 0);
  float* out = reinterpret_cast<float*>(pic->pixels.data());

  // The working values (24 bytes a pixel) live for one band of rows at a
  // time, so a 4096-pixel-square drawing needs little beside its picture.
  if (bandRows <= 0) bandRows = std::max(16, int(kStrokesBandPixels / std::max(W, 1)));
  // With per-stroke widths, strokes compete by distance to their edge, not to their centre line. A
  // pixel 3 from the middle of a stroke 8 wide scores -1 and beats one 2 from the middle of a
  // stroke 2 wide, which scores 1.
  const bool nearestEdge = !in.widths.empty();
  const bool fills = !fillRows.empty();
  const double P = std::max(pw, ph);
  // Lines narrower than 1.25 pixels are drawn that wide but fainter, so they do not break up
  // between pixel centres.
  const double minWidth = thinFix ? 1.25 * P : 0.0;
  std::vector<float> dist, pos, taper, wid, fillCov, fillPos;
  std::vector<uint32_t> bandSegments;
  for (int rLo = 0; rLo < H; rLo += bandRows) {
    const int rHi = std::min(H, rLo + bandRows);
    // The fill reaches two rows past the band: bare pixels look that far.
    const int fLo = fills ? std::max(0, rLo - 2) : rLo, fHi = fills ? std::min(H, rHi + 2) : rHi;
    const size_t lineCount = size_t(rHi - rLo) * size_t(W);
    dist.assign(lineCount, kStrokeFar);
    pos.assign(lineCount, 0.f);
    taper.assign(lineCount, 1.f);
    wid.assign(lineCount, float(in.width));
    bandSegments.clear();
    // Kept in drawing order, because the choice between strokes at a pixel depends on which came
    // first.
    for (size_t k = 0; k < segments.size(); ++k)
      if (segments[k].r1 >= rLo && segments[k].r0 < rHi) bandSegments.push_back(uint32_t(k));
    if (fills) {
      fillCov.assign(size_t(fHi - fLo) * size_t(W), 0.f);
      fillPos.assign(size_t(fHi - fLo) * size_t(W), kStrokeFar);
    }
    float* const lineDist = dist.data();
    float* const linePos = pos.data();
    float* const lineTaper = taper.data();
    float* const lineWid = wid.data();

    // Line and fill passes, row by row: a pixel only ever meets the
    // segments and groups in drawing order, as in one pass over the picture.
    workerPool().parallelFor(fLo, fHi, [&](int32_t lo, int32_t hi) {
      // The line buffers hold just this band, while the range handed out may reach two rows beyond
      // it for the fill.
      const int from = std::max(lo, rLo), to = std::min(hi, rHi);
      for (uint32_t k : bandSegments) {
        const StrokeSegment& seg = segments[k];
        const int r0 = std::max(seg.r0, from), r1 = std::min(seg.r1, to - 1);
        const double ex = seg.B.x - seg.A.x, ey = seg.B.y - seg.A.y;
        const double L = std::hypot(ex, ey);
        const double w = seg.w;
        for (int r = r0; r <= r1; ++r) {
          const double py = y0 + (r + 0.5) * ph;
          for (int c = seg.c0; c <= seg.c1; ++c) {
            const double px = x0 + (c + 0.5) * pw;
            // A dot or repeated point has no direction, so its distance is taken to A.
            double t = L <= 1e-12 ? 0.0 : ((px - seg.A.x) * ex + (py - seg.A.y) * ey) / (L * L);
            t = std::clamp(t, 0.0, 1.0);
            const double d = std::hypot(px - (seg.A.x + t * ex), py - (seg.A.y + t * ey));
            const size_t at = size_t(r - rLo) * size_t(W) + size_t(c);
            const bool take =
                nearestEdge ? (lineDist[at] - 0.5 * lineWid[at]) > (d - 0.5 * w) : lineDist[at] > d;
            const double s = seg.s0 + t * L;
            const float here = float(seg.G + s);
            // Ink both strokes lay shows from the earlier of the two, so a
            // later stroke crossing or ending on a line never takes back ink
            // the pen has already laid there.
            const bool inkedTwice = lineDist[at] < 0.5f * lineWid[at] && d < 0.5 * w;
            if (!take) {
              if (inkedTwice && here < linePos[at]) linePos[at] = here;
              continue;
            }
            lineDist[at] = float(d);
            linePos[at] = inkedTwice ? std::min(linePos[at], here) : here;
            // The width wanders by up to 12 percent, with one noise step every six widths of
            // travel: a width of 10 stays between 8.8 and 11.2.
            lineWid[at] = float(w * (1.0 + 0.12 * strokeNoise(s / (6.0 * w), seg.stroke, in.seed)));
            // Within 1.2 widths of either end the stroke keeps full tone, and between them it
            // drops to 0.88. For a width of 2 that is the first and last 2.4 units.
            lineTaper[at] = std::min(seg.len - s, s) / std::max(w, 1e-9) < 1.2 ? 1.f : 0.88f;
          }
        }
      }
      if (!fills) return;
      std::vector<float> buffer(static_cast<size_t>(W));
      std::vector<double> crossings;
      for (const FillRows& f : fillRows) {
        const FillGroup& group = *f.group;
        for (int r = std::max(f.first, lo); r <= std::min(f.last, hi - 1); ++r) {
          std::fill(buffer.begin(), buffer.end(), 0.f);
          bool covered = false;
          // Coverage comes from 16 samples per pixel: four scan lines here, with four column
          // offsets on each.
          for (int j = 0; j < 4; ++j) {
            const double ys = y0 + ph * (r + (j + 0.5) / 4.0);
            crossings.clear();
            for (size_t i : group.members) {
              const auto& line = in.strokes[i];
              for (size_t k = 0; k < line.size(); ++k) {
                const ShapePoint& a = line[k];
                // The modulo joins the last point to the first, so an open outline is filled as if
                // closed.
                const ShapePoint& b = line[(k + 1) % line.size()];
                // Testing both ends with >= counts a vertex on the scan line once for edges
                // passing through it, and level edges are skipped, so the division never meets a
                // zero height.
                if ((ys >= b.y) != (ys >= a.y)) crossings.push_back(a.x + (ys - a.y) * (b.x - a.x) / (b.y - a.y));
              }
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
              const double xa = (crossings[k] - x0) / pw, xb = (crossings[k + 1] - x0) / pw;
              for (int q = 0; q < 4; ++q) {
                const double o = (q + 0.5) / 4.0;
                // Picks the columns whose sample c + o lies in the span. From 2.0 to 3.5, pixel 2
                // takes all four offsets and pixel 3 takes two, so four such scan lines give 1 and
                // 0.5.
                const int first = indexIn(std::ceil(xa - o), 0, W);
                const int last = indexIn(std::floor(xb - o - 1e-9), -1, W - 1);
                for (int c = first; c <= last; ++c) buffer[size_t(c)] += 1.f / 16.f;
                covered |= first <= last;
              }
            }
          }
          if (!covered) continue;
          const double frac = std::clamp((y0 + (r + 0.5) * ph - f.ymin) / (f.ymax - f.ymin), 0.0, 1.0);
          // The fill is revealed from ymin to ymax over the group's summed outline length.
          const float rowPos = float(f.atOnce ? group.start + 1e-6 : group.start + frac * group.length);
          const size_t base = size_t(r - fLo) * size_t(W);
          for (int c = 0; c < W; ++c) {
            const float v = buffer[size_t(c)];
            if (!(v > 0.f)) continue;
            // Where groups overlap, the larger coverage and the earlier position are kept; adding
            // them would darken shared edges.
            fillCov[base + size_t(c)] = std::min(1.f, std::max(v, fillCov[base + size_t(c)]));
            fillPos[base + size_t(c)] = std::min(rowPos, fillPos[base + size_t(c)]);
          }
        }
      }
    });

    // Output, then around a fill, bare pixels take the fill's position, so a
    // later bleed of the fill's edge never shows before the fill itself.
    workerPool().parallelFor(rLo, rHi, [&](int32_t lo, int32_t hi) {
      for (int r = lo; r < hi; ++r)
        for (int c = 0; c < W; ++c) {
          const size_t at = size_t(r - rLo) * size_t(W) + size_t(c);
          // The fill buffers start at fLo, up to two rows before the band, so they need an index
          // of their own.
          const size_t fillAt = size_t(r - fLo) * size_t(W) + size_t(c);
          const double stored = lineWid[at];
          const double ww = std::max(minWidth, stored);
          double cov = 0;
          if (ww > 0 && P > 0) cov = std::clamp((0.5 * ww - lineDist[at]) / (0.75 * P) + 0.5, 0.0, 1.0) * (stored / ww);
          if (!(cov > 0)) cov = 0;
          const double v = inkNoise(c, r, in.seed);
          float* px = out + 4 * (size_t(r) * size_t(W) + size_t(c));
          // The four floats are draw-on position, ink tone, an unused zero and coverage.
          px[0] = linePos[at];
          px[1] = float(std::min(1.0, lineTaper[at] * (0.82 + 0.18 * v) + 0.08));
          px[2] = 0.f;
          px[3] = float(cov);
          if (fills && fillCov[fillAt] > 0.f && fillCov[fillAt] >= cov) {
            // Where the line has hardly any ink its position means little, so the fill's alone is
            // used; otherwise the earlier one shows.
            px[0] = cov > 0.05 ? std::min(linePos[at], fillPos[fillAt]) : fillPos[fillAt];
            px[1] = float(std::min(1.0, 0.95 + 0.05 * v));
            px[3] = fillCov[fillAt];
          }
        }
      if (!fills) return;
      for (int r = lo; r < hi; ++r)
        for (int c = 0; c < W; ++c) {
          float* px = out + 4 * (size_t(r) * size_t(W) + size_t(c));
          // Visits only pixels without ink. Neighbours are looked up in the fill buffers, not in
          // the output, so rows being written by another worker are not read.
          if (px[3] != 0.f) continue;
          float best = -1.f;
          bool found = false;
          for (int rr = std::max(0, r - 2); rr <= std::min(H - 1, r + 2); ++rr)
            for (int cc = std::max(0, c - 2); cc <= std::min(W - 1, c + 2); ++cc) {
              const size_t n = size_t(rr - fLo) * size_t(W) + size_t(cc);
              if (fillCov[n] > 0.f && (!found || fillPos[n] > best)) {
                best = fillPos[n];
                found = true;
              }
            }
          // The latest position among the neighbours wins, and it can only move the pixel later.
          if (found && best >= 0.f) px[0] = std::max(best, px[0]);
        }
    });
  }

  pic->id = nextPictureId();
  pic->source = "strokes";
  // G now stands at the end of the last stroke drawn.
  if (extent) *extent = {widthUnits, heightUnits, G};
  return pic;
}

// Cached front of drawStrokesPicture. The three reference outputs are set only when a picture is
// returned; on null they keep their old values.
PicturePtr makeStrokesPicture(const std::vector<std::vector<ShapePoint>>& strokes, const std::vector<double>& widths,
                              double width, double scale, double gap, int32_t seed, double& widthUnits,
                              double& heightUnits, double& totalLength, const std::vector<double>* starts) {
  StrokesInput in;
  in.strokes = strokes;
  in.widths = widths;
  in.width = width;
  in.scale = scale;
  in.gap = gap;
  in.seed = seed;
  if (starts) in.starts = *starts;
  const uint64_t key = strokesKey(in);
  StrokesCache& cache = strokesCache();
  {
    std::lock_guard<std::mutex> lock(cache.lock);
    const auto it = cache.entries.find(key);
    if (it != cache.entries.end()) {
      widthUnits = it->second.extent.widthUnits;
      heightUnits = it->second.extent.heightUnits;
      totalLength = it->second.extent.totalLength;
      return it->second.picture;
    }
  }
  // Drawing happens outside the lock so other callers are not held up; two threads may draw the
  // same input, and the later store replaces the earlier.
  StrokesExtent extent;
  PicturePtr pic = drawStrokesPicture(in, thinFixEnabled(), &extent);
  if (!pic) return nullptr;
  {
    std::lock_guard<std::mutex> lock(cache.lock);
    // The whole cache is dropped once it passes the limit. Callers still holding a picture keep it
    // alive through their shared pointer.
    if (cache.entries.size() > kStrokesCacheLimit) cache.entries.clear();
    cache.entries[key] = {pic, extent};
  }
  widthUnits = extent.widthUnits;
  heightUnits = extent.heightUnits;
  totalLength = extent.totalLength;
  return pic;
}

}  // namespace deduv
