/*
 * Renders lettering as a worn ink stamp, with the letters cut out of a solid band inside a round
 * or rounded-box border. The text becomes line segments, their width sets the frame, and each
 * pixel then gets a shape coverage that the letters cut into and two layers of noise thin out. The
 * helpers are pure functions, so the pixels depend only on the arguments. The outline is taken
 * last because it reads the finished bytes.
 */
#include "deduv/stamp_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "deduv/kit_lettering.h"

namespace deduv {

namespace {

constexpr int kStampWidth = 900;

double clampUnit(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Signed distance to a rounded rectangle of half-size (a, b), corner radius q.
double roundedBox(double x, double y, double a, double b, double q) {
  // Measured from the corner circle's centre. With a = 2, b = 1, q = 0.3, the point (2, 0) gives
  // qx = 0.3, qy = -0.7 and a distance of 0, on the edge; inside is negative.
  const double qx = std::abs(x) - a + q, qy = std::abs(y) - b + q;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - q;
}

double cellHash(int32_t i, int32_t j, uint32_t seed) {
  uint32_t v = (uint32_t(i) * 374761393u) ^ (uint32_t(j) * 668265263u) ^ seed;
  v ^= v >> 13;
  v *= 1274126177u;
  v ^= v >> 16;
  return double(v & 65535u) / 65535.0;
}

// Smoothstep weights flatten the slope at cell borders, so no grid lines show. The result stays
// within 0..1, the range of cellHash.
double valueNoise(double u, double w, uint32_t seed) {
  const double fi = std::floor(u), fj = std::floor(w);
  const int32_t i = int32_t(fi), j = int32_t(fj);
  const double fu = u - fi, fw = w - fj;
  const double su = fu * fu * (3 - 2 * fu), sw = fw * fw * (3 - 2 * fw);
  const double a = cellHash(i, j, seed), b = cellHash(i + 1, j, seed), c = cellHash(i, j + 1, seed),
               d = cellHash(i + 1, j + 1, seed);
  return a + su * (b - a) + sw * (c - a) + su * sw * (a - b - c + d);
}

struct StampSegment {
  double ax, ay, bx, by;
};

double segmentDistance(const StampSegment& s, double x, double y) {
  const double dx = s.bx - s.ax, dy = s.by - s.ay;
  const double len2 = dx * dx + dy * dy;
  double t = 0;
  // A zero-length segment keeps t at 0 and is measured as a point, which avoids dividing by zero.
  if (len2 > 0) t = std::clamp(((x - s.ax) * dx + (y - s.ay) * dy) / len2, 0.0, 1.0);
  return std::hypot(x - (s.ax + t * dx), y - (s.ay + t * dy));
}

uint8_t byteOf(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

PicturePtr makeStampPicture(const std::string& text, bool round, const std::array<double, 3>& colour,
                            uint32_t seed) {
  const std::vector<LetterStroke> strokes = kitLetteringStrokes(text, 1.0, false);
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
  std::vector<StampSegment> segments;
  for (const auto& stroke : strokes) {
    for (const auto& p : stroke) {
      minX = std::min(minX, p[0]);
      maxX = std::max(maxX, p[0]);
    }
    for (std::size_t k = 1; k < stroke.size(); ++k)
      segments.push_back({stroke[k - 1][0], stroke[k - 1][1], stroke[k][0], stroke[k][1]});
  }
  // Also taken when there are no strokes or they have no width, such as a single upright; the
  // infinities never reach the size.
  if (!(minX < maxX)) minX = -1, maxX = 1;
  const double halfText = (maxX - minX + 1.6) / 2;
  // Outside the text lie a gap of 0.18 and a border of 0.16; the fixed h of 1.34 is the band's 1
  // plus the same two. A halfText of 1.8 gives e = 2.14 and a height of 564 pixels.
  const double e = round ? halfText + 0.18 + 0.16 + 0.3 : halfText + 0.18 + 0.16;
  const double h = round ? e : 1.34;
  const int width = kStampWidth;
  const int height = std::max(int(std::lround(double(width) * h / e)), 8);
  // One pixel in lettering units; dividing a distance by it gives edges a ramp one pixel wide.
  const double l = 2 * e / width;

  auto pic = std::make_shared<Picture>();
  pic->width = width;
  pic->height = height;
  pic->stride = width * 4;
  pic->isFloat = 0;
  pic->pixels.assign(std::size_t(pic->stride) * height, 0);

  // A segment matters to a pixel only within this distance; farther ones
  // leave the cut-out factor at 1 whatever their exact distance.
  const double reach = 0.15 + 0.5 * l;
  std::vector<const StampSegment*> near;
  for (int r = 0; r < height; ++r) {
    const double y = (r + 0.5) * l - h;
    near.clear();
    if (std::abs(y) <= 1.1)
      for (const StampSegment& s : segments)
        if (y >= std::min(s.ay, s.by) - reach && y <= std::max(s.ay, s.by) + reach) near.push_back(&s);
    uint8_t* row = pic->pixels.data() + std::size_t(r) * pic->stride;
    for (int c = 0; c < width; ++c) {
      const double x = (c + 0.5) * l - e;
      double K;
      if (round) {
        const double d = std::hypot(x, y);
        const double ring = clampUnit(0.5 + std::min(d - (e - 0.16), e - d) / l);
        // The band ends 0.18 inside the ring's inner edge at e - 0.16, and the max keeps the root
        // real for rows beyond the circle.
        const double inner = e - 0.34;
        const double band =
            (std::abs(y) <= 1 && std::abs(x) <= std::sqrt(std::max(inner * inner - y * y, 0.0))) ? 1.0 : 0.0;
        K = std::max(ring, band);
      } else {
        const double outer = clampUnit(0.5 - roundedBox(x, y, e, h, 0.3) / l);
        const double outsideInner = clampUnit(0.5 + roundedBox(x, y, e - 0.16, h - 0.16, 0.22) / l);
        const double band = clampUnit(0.5 - roundedBox(x, y, halfText, 1, 0.15) / l);
        K = std::max(band, outer * outsideInner);
      }
      if (K > 0 && std::abs(y) <= 1.1) {
        // With no segment near, the distance stays infinite and the cut-out leaves K unchanged.
        double dist = std::numeric_limits<double>::infinity();
        for (const StampSegment* s : near) dist = std::min(dist, segmentDistance(*s, x, y));
        K *= 1 - clampUnit(0.5 + (0.15 - dist) / l);
      }
      if (K <= 0) continue;
      const double fine = valueNoise(9 * x, 9 * y, seed);
      const double coarse = valueNoise(2.2 * x + 17, 2.2 * y + 3, seed);
      const double m = 0.6 * fine + 0.4 * coarse;
      // The threshold falls from 0.236 at the left edge to 0.17 at the right, so the left side
      // shows more faded specks.
      const double T = (1.3 - ((x + e) * 0.22 / (2 * e) + 0.78)) * 0.3 + 0.08;
      const double ink = m < T ? 0.15 : 0.92;
      const double alpha = clampUnit(ink * K * (0.85 + 0.15 * coarse));
      uint8_t* px = row + std::size_t(c) * 4;
      // Colour is stored premultiplied by alpha.
      px[0] = byteOf(colour[0] * alpha * 255);
      px[1] = byteOf(colour[1] * alpha * 255);
      px[2] = byteOf(colour[2] * alpha * 255);
      px[3] = byteOf(alpha * 255);
    }
  }
  pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kOutlineCells);
  pic->id = nextPictureId();
  pic->source = "stamp: ";
  pic->source += text;
  return pic;
}

}  // namespace deduv
