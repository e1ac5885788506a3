#pragma once
// Row bodies of the text card: each draws rows [rowLo, rowHi) of its output
// (frame rows) over the columns [x0, x1), so callers split the rows over the
// worker pool. Inputs are only read; outputs only on the body's own rows.
#include <cstdint>
#include <utility>
#include <vector>

#include "macro/text_plane.h"
#include "macro/text_textures.h"

namespace deduv {
class WorkerPool;
}

namespace macro {

// One rounded rectangle of the card, frame pixels.
struct CardRect {
  double cx = 0, cy = 0, halfWidth = 0, halfHeight = 0, radius = 0;
};

// A picture laid on the frame: centre in pixels, size (picture pixels to
// frame pixels), the angle's cosine and sine, flips and the picture's size.
struct TailPlacement {
  double cx = 0, cy = 0, size = 1, cosA = 1, sinA = 0;
  bool flipX = false, flipY = false;
  int32_t width = 1, height = 1;
};

// Summed-area counts of a plane's pixels with alpha above 0.001 (some) and
// above 0.999 (full): (width + 1) x (height + 1) each, entry r * (width + 1) + c
// counting rows below r and columns left of c.
struct CoverageSums {
  int32_t width = 0, height = 0, x0 = 0, y0 = 0;
  deduv::KeptInts some, full;

  // Counts over box columns [xa, xb) and rows [ya, yb) (box coordinates).
  int32_t countSome(int32_t xa, int32_t ya, int32_t xb, int32_t yb) const { return count(some, xa, ya, xb, yb); }
  int32_t countFull(int32_t xa, int32_t ya, int32_t xb, int32_t yb) const { return count(full, xa, ya, xb, yb); }

 private:
  int32_t count(const deduv::KeptInts& s, int32_t xa, int32_t ya, int32_t xb, int32_t yb) const {
    const int64_t w = width + 1;
    return s[yb * w + xb] + s[ya * w + xa] - s[ya * w + xb] - s[yb * w + xa];
  }
};

// A plane over the box on a buffer off the shelf: its pixels are what an
// earlier user left, so the caller writes or clears every row it reads.
void takePlane(RgbaPlane& plane, int32_t x0, int32_t y0, int32_t width, int32_t height);
// The plane's buffer (or the sums') back to the shelf; left empty.
void shelvePlane(RgbaPlane& plane);
void shelveSums(CoverageSums& sums);
// Frame rows [rowLo, rowHi) of the plane set to +0.
void clearPlaneRows(RgbaPlane& plane, int32_t rowLo, int32_t rowHi);
// to becomes a copy of from, its rows copied on the pool.
void copyPlane(const RgbaPlane& from, RgbaPlane& to, deduv::WorkerPool& pool);

CoverageSums coverageSums(const RgbaPlane& plane);
// The same counts, rows and then columns split over the pool.
CoverageSums coverageSums(const RgbaPlane& plane, deduv::WorkerPool& pool);

// Offsets (dx, dy) of a disc of radius r: rows -R..R, within a row dx -R..R,
// kept when dx^2 + dy^2 <= r^2 + 0.25 (R = ceil(r)). Empty when r <= 0.05.
std::vector<std::pair<int32_t, int32_t>> discOffsets(double radius);

// Bilinear sample of a picture at picture position (u, v) (texel centres at
// whole numbers), 0..1 premultiplied; taps outside handled by edges: 0 drop,
// 1 wrap, 2 clamp, other mirror.
struct TexSample {
  float r = 0, g = 0, b = 0, a = 0;
};
TexSample samplePicture(const CardTexture& tex, double u, double v, int32_t edges);
// Where a frame pixel's centre lands on the placed picture.
void placeOnPicture(const TailPlacement& p, int32_t x, int32_t y, double& u, double& v);

// The part of box outside of which cardRectRows writes nothing for these
// rectangles (two pixels of margin and more); the whole box when a number is
// not finite.
CardBox cardRectReach(const std::vector<CardRect>& rects, const CardBox& box);
// Lines and margin: the tinted picture laid atop the card (alpha kept).
void textureOverRows(RgbaPlane& plane, const TailPlacement& placement, const CardTexture& tex, int32_t edges,
                     double blend, double tintR, double tintG, double tintB, int32_t rowLo, int32_t rowHi,
                     int32_t x0, int32_t x1);
// The speech-bubble tail, tinted by the gains, over the plane.
void tailRows(RgbaPlane& plane, const TailPlacement& placement, const CardTexture& tex, double gainR, double gainG,
              double gainB, int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1);
// The card body: the largest coverage of the rectangles, in the colour;
// pixels without coverage are left alone.
void cardRectRows(RgbaPlane& plane, const std::vector<CardRect>& rects, double red, double green, double blue,
                  int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1);
// The same with the pixels without coverage set to +0: every pixel of the
// span written, as a clear and then cardRectRows would leave it.
void cardRectFillRows(RgbaPlane& plane, const std::vector<CardRect>& rects, double red, double green, double blue,
                      int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1);
// Frame rows [rowLo, rowHi) of the plane set to +0 outside keep.
void clearPlaneOutside(RgbaPlane& plane, const CardBox& keep, int32_t rowLo, int32_t rowHi);
// The rim: the card's alpha dilated by the disc, in the rim colour, written
// for every pixel of rim. runY0, runY1 bound the rows the disc may read.
void rimDilateRows(const RgbaPlane& card, const CoverageSums& sums, int32_t radius,
                   const std::vector<std::pair<int32_t, int32_t>>& offsets, int32_t runY0, int32_t runY1,
                   double red, double green, double blue, RgbaPlane& rim, int32_t rowLo, int32_t rowHi, int32_t x0,
                   int32_t x1);

struct TornEdgeParams {
  double cx = 0, cy = 0;  // tear centre, pixels
  bool noiseOff = false;
  int32_t frameWidth = 1;
  double noiseX = 0.5, noiseY = 0.5, xScale = 1, detail = 1, contrast = 1;
  double cardStrength = 0, cardOffset = 0, rimStrength = 0, rimOffset = 0;
  double cardReach = 0, rimReach = 0;  // pixels of travel per pixel from the centre
};
// The torn edge: card (and rim, when given) scaled about the tear centre by
// fractal noise; far from any edge the card is copied, and where neither
// reaches out is +0. Every pixel of the span is written.
void tornEdgeRows(const RgbaPlane& card, const CoverageSums& cardSums, const RgbaPlane* rim,
                  const CoverageSums* rimSums, const TornEdgeParams& p, RgbaPlane& out, int32_t rowLo,
                  int32_t rowHi, int32_t x0, int32_t x1);
// The edge noise of tornEdgeRows at a pixel (1 - contrast * sum).
float tornEdgeNoise(const TornEdgeParams& p, int32_t x, int32_t y);

struct InkGrainParams {
  double opacity = 1;
  bool grainOn = false;
  int32_t frameWidth = 1;
  double grainX = 0.5, grainY = 0.5, xScale = 1, detail = 1, contrast = 1, alpha1 = 1, alpha2 = 1;
};
// Ink from four planes over out's box (premultiplied colours and coverage,
// bw x bh floats each): coverage times opacity, mottled when grainOn. Pixels
// without coverage are left alone.
void inkRows(const float* red, const float* green, const float* blue, const float* coverage,
             const InkGrainParams& p, RgbaPlane& out, int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1);
// Ink over the card at the same frame positions (ink and card may differ in box).
void planeOverRows(const RgbaPlane& ink, RgbaPlane& card, int32_t rowLo, int32_t rowHi, int32_t x0, int32_t x1);
// The ink's rows [rowLo, rowHi) made whole and laid over the card in one
// pass: each pixel as clearPlaneRows, inkRows over reach (the planes' part
// that may hold ink), then planeOverRows over reach would leave it. The
// planes' values lie `step` floats apart (1: planes; 4: one RGBA buffer).
// A null card: the ink alone.
void inkAndLayRows(const float* red, const float* green, const float* blue, const float* coverage, size_t step,
                   const InkGrainParams& p, const CardBox& reach, RgbaPlane& ink, RgbaPlane* card, int32_t rowLo,
                   int32_t rowHi);
// One line of a box blur: n samples stride floats apart, radius r (0: copy);
// outside samples count as 0.
void boxPass(const float* src, float* dst, int32_t n, int32_t stride, int32_t r);

}  // namespace macro
