// The camera and canvas-move CPU rows give, bit for bit, what their pixel
// functions (the kernels' maths) give, on awkward geometry: an odd frame
// whose rows end part-way through a run, sources smaller than the frame and
// off its origin, padded and bottom-up rows, sources of one or two texels,
// turned and wrapped sheets, taps far outside, windows cut into the frame,
// and sources whose texel offsets need more than 32 bits.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "deduv/camera.h"
#include "deduv/pixel/camera_pixel.h"
#include "deduv/pixel/canvas_move_pixel.h"
#include "deduv/worker_pool.h"
#include "test_picture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kW = 157, kH = 93;

// A source laid out as hosts lay them: rows padded past the picture, and
// bottom up (a negative stride from the first row's pixels).
struct Source {
  std::vector<float> store;
  deduv::SourceView view;
};

Source makeSource(int x0, int y0, int w, int h, int pad, bool bottomUp, uint32_t seed) {
  const std::vector<float> px = testpic::pixels(w, h, seed);
  const int stride = w * 4 + pad;
  Source s;
  s.store.assign(size_t(stride) * h, 5.0f);
  for (int y = 0; y < h; ++y) {
    const int row = bottomUp ? h - 1 - y : y;
    std::memcpy(&s.store[size_t(row) * stride], &px[size_t(y) * w * 4], size_t(w) * 4 * sizeof(float));
  }
  const float* first = s.store.data() + (bottomUp ? ptrdiff_t(h - 1) * stride : 0);
  s.view = deduv::SourceView{first, pk::ImgDesc{x0, y0, x0 + w, y0 + h, bottomUp ? -stride : stride, {0, 0, 0}}};
  return s;
}

// Whole frame; cut in on every side; one row across a run's end.
const deduv::RenderRect kWindows[] = {{0, 0, kW, kH}, {5, 3, 150, 91}, {60, 40, 131, 41}};

// The frame the pixel function gives over window w; -2 elsewhere, as the
// rows' buffer starts.
template <class Pixel>
std::vector<float> pixelFrame(const deduv::RenderRect& w, Pixel pixel) {
  std::vector<float> out(size_t(kW) * kH * 4, -2.0f);
  for (int y = w.y0; y < w.y1; ++y)
    for (int x = w.x0; x < w.x1; ++x) {
      const deduv::Rgba c = pixel(x, y);
      float* p = &out[(size_t(y) * kW + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  return out;
}

// Bit for bit; on a difference, where the first one is.
::testing::AssertionResult sameFloats(const std::vector<float>& rows, const std::vector<float>& pixels) {
  if (rows.size() == pixels.size() && std::memcmp(rows.data(), pixels.data(), rows.size() * sizeof(float)) == 0)
    return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < rows.size() && std::memcmp(&rows[i], &pixels[i], sizeof(float)) == 0) ++i;
  return ::testing::AssertionFailure() << "pixel (" << (i / 4) % kW << ", " << (i / 4) / kW << ") channel " << i % 4
                                       << ": rows " << rows[i] << ", pixel function " << pixels[i];
}

std::vector<float> canvasRows(const pk::CanvasMoveU& m, const deduv::SourceView& a, const deduv::SourceView& b,
                              const deduv::RenderRect& w) {
  std::vector<float> out(size_t(kW) * kH * 4, -2.0f);
  deduv::canvasMoveRowsCpu(m, a, b, deduv::ImageWindow{out.data(), 0, 0, kW, kH, kW * 4}, w, deduv::workerPool());
  return out;
}

std::vector<float> canvasPixels(const pk::CanvasMoveU& m, const deduv::SourceView& a, const deduv::SourceView& b,
                                const deduv::RenderRect& w) {
  return pixelFrame(w, [&](int x, int y) {
    return deduv::canvasMovePixel(m, a.pixels, a.desc, b.pixels, b.desc, x, y);
  });
}

TEST(CanvasMoveRowsEqualPixel, LooksSourcesAndWindows) {
  const struct {
    int layer, direction, move, samples;
    bool draft;
    double travel;
  } looks[] = {{deduv::kCanvasBackgrounds, deduv::kCanvasRight, deduv::kCanvasSlide, 1, false, 1},
               {deduv::kCanvasBackgrounds, deduv::kCanvasLeft, deduv::kCanvasSlide, 9, false, 2},
               {deduv::kCanvasBackgrounds, deduv::kCanvasUpLeft, deduv::kCanvasSwing, 16, false, 1},
               {deduv::kCanvasElements, deduv::kCanvasDown, deduv::kCanvasSwing, 5, false, 1.7},
               {deduv::kCanvasElements, deduv::kCanvasUpRight, deduv::kCanvasSlide, 1, false, 1.3},
               {deduv::kCanvasBackgrounds, deduv::kCanvasDownRight, deduv::kCanvasSlide, 9, true, 1}};
  // Same size as the frame at its origin; smaller, off the origin, padded
  // and bottom up; one texel; two texels by three.
  const Source frameSized = makeSource(0, 0, kW, kH, 0, false, 1);
  const Source small = makeSource(-3, 4, 61, 37, 12, true, 2);
  const Source one = makeSource(2, 2, 1, 1, 0, false, 3);
  const Source tiny = makeSource(0, 0, 2, 3, 4, true, 4);
  const struct {
    const Source *from, *to;
  } pairs[] = {{&frameSized, &small}, {&small, &frameSized}, {&one, &tiny}};
  for (const auto& look : looks)
    for (double t : {0.0, 4.3, 9.5, 19.0})
      for (const auto& pair : pairs) {
        deduv::CanvasMoveSettings s;
        s.layer = look.layer;
        s.direction = look.direction;
        s.move = look.move;
        s.motionBlur = look.samples > 1;
        s.samples = look.samples;
        s.draft = look.draft;
        s.travel = look.travel;
        s.blurAmount = 0.9;
        pk::CanvasMoveU m;
        deduv::makeCanvasMoveParams(m, s, t, 19, 24, kW, kH);
        for (const deduv::RenderRect& w : kWindows) {
          SCOPED_TRACE(testing::Message() << "layer " << look.layer << " direction " << look.direction << " move "
                                          << look.move << " samples " << look.samples << " t " << t << " sources "
                                          << pair.from->view.desc.x1 - pair.from->view.desc.x0 << ", "
                                          << pair.to->view.desc.x1 - pair.to->view.desc.x0 << " window " << w.x0
                                          << "," << w.y0);
          const deduv::SourceView &a = pair.from->view, &b = pair.to->view;
          EXPECT_TRUE(sameFloats(canvasRows(m, a, b, w), canvasPixels(m, a, b, w)));
        }
      }
}

// Taps that land far outside (past the reach of the straight reads), that
// are not numbers, or that lie a whole screen off; and a screen with no
// pixels at all.
TEST(CanvasMoveRowsEqualPixel, TapsFarOutsideAndMissingScreens) {
  const Source from = makeSource(0, 0, kW, kH, 0, false, 1);
  const Source to = makeSource(-3, 4, 61, 37, 12, true, 2);
  const deduv::SourceView none{nullptr, pk::ImgDesc{}};
  for (int layer : {deduv::kCanvasBackgrounds, deduv::kCanvasElements}) {
    deduv::CanvasMoveSettings s;
    s.layer = layer;
    s.move = deduv::kCanvasSwing;
    s.motionBlur = true;
    s.samples = 6;
    pk::CanvasMoveU m;
    deduv::makeCanvasMoveParams(m, s, 8, 19, 24, kW, kH);
    m.fromTaps[0] = 3.0e9f;
    m.fromTaps[3] = -1.0e12f;
    m.toTaps[4] = NAN;
    m.toTaps[7] = float(kH);
    m.fromTaps[10] = -float(kW) * 0.5f;
    m.toTaps[11] = INFINITY;
    const struct {
      const deduv::SourceView *a, *b;
    } pairs[] = {{&from.view, &to.view}, {&none, &to.view}, {&from.view, &none}};
    for (const auto& pair : pairs) {
      SCOPED_TRACE(testing::Message() << "layer " << layer << " from " << (pair.a->pixels ? "shown" : "missing")
                                      << " to " << (pair.b->pixels ? "shown" : "missing"));
      EXPECT_TRUE(sameFloats(canvasRows(m, *pair.a, *pair.b, kWindows[0]),
                             canvasPixels(m, *pair.a, *pair.b, kWindows[0])));
    }
  }
}

std::vector<float> cameraRows(const pk::CameraU& c, const deduv::SourceView& src, const deduv::RenderRect& w) {
  std::vector<float> out(size_t(kW) * kH * 4, -2.0f);
  deduv::cameraRowsCpu(c, src, deduv::ImageWindow{out.data(), 0, 0, kW, kH, kW * 4}, w, deduv::workerPool());
  return out;
}

std::vector<float> cameraPixels(const pk::CameraU& c, const deduv::SourceView& src, const deduv::RenderRect& w) {
  return pixelFrame(w, [&](int x, int y) { return deduv::cameraPixel(c, src.pixels, src.desc, x, y); });
}

TEST(CameraRowsEqualPixel, PosesSourcesAndWindows) {
  const Source frameSized = makeSource(0, 0, kW, kH, 0, false, 1);
  const Source small = makeSource(10, -5, 61, 37, 12, true, 2);
  const Source one = makeSource(3, 3, 1, 1, 0, false, 3);
  const Source tiny = makeSource(0, 0, 2, 3, 4, true, 4);
  const struct {
    double wiggle, wander, vignette, softness;
  } looks[] = {{0, 0, 0, 0.8}, {2, 0.1, 0.3, 0.8}, {10, 2, 1, 0}, {7, 0.5, 0.6, 1}};
  for (const auto& look : looks)
    for (double t : {13.0, 14.0})
      for (const Source* src : {&frameSized, &small, &one, &tiny}) {
        deduv::CameraSettings s;
        s.stopMotion = 0;
        s.wiggle = look.wiggle;
        s.wander = look.wander;
        s.vignette = look.vignette;
        s.vignetteSoftness = look.softness;
        pk::CameraU c;
        deduv::makeCameraParams(c, s, t, 24, kW, kH);
        for (const deduv::RenderRect& w : kWindows) {
          SCOPED_TRACE(testing::Message() << "wiggle " << look.wiggle << " t " << t << " source "
                                          << src->view.desc.x1 - src->view.desc.x0 << " window " << w.x0 << ","
                                          << w.y0);
          EXPECT_TRUE(sameFloats(cameraRows(c, src->view, w), cameraPixels(c, src->view, w)));
        }
      }
}

// A source of three rows so far apart that its texel offsets reach near or
// past 2^31 floats: address space only, the rows alone are touched.
class FarRows {
 public:
  FarRows(int w, int64_t stride) : w_(w), stride_(stride) {
    bytes_ = size_t((2 * stride + int64_t(w) * 4) * int64_t(sizeof(float)));
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<float*>(p);
    const std::vector<float> px = testpic::pixels(w, 3, 5);
    for (int y = 0; y < 3; ++y) std::memcpy(base_ + y * stride, &px[size_t(y) * w * 4], size_t(w) * 4 * sizeof(float));
  }
  ~FarRows() {
    if (base_) munmap(base_, bytes_);
  }
  FarRows(const FarRows&) = delete;
  FarRows& operator=(const FarRows&) = delete;
  bool mapped() const { return base_ != nullptr; }
  deduv::SourceView view() const {
    return deduv::SourceView{base_, pk::ImgDesc{0, 0, w_, 3, int32_t(stride_), {0, 0, 0}}};
  }

 private:
  int w_;
  int64_t stride_;
  size_t bytes_ = 0;
  float* base_ = nullptr;
};

TEST(RowsEqualPixel, SourcesWithOffsetsNearAndPast32Bits) {
  constexpr int kSourceWidth = 40;
  // The whole source (3 * stride + width * 4 floats) just inside INT32_MAX;
  // and the last row's offset (2 * stride) past it.
  for (int64_t stride : {(int64_t(INT32_MAX) - kSourceWidth * 4) / 3, int64_t(INT32_MAX) / 2 + 64}) {
    SCOPED_TRACE(testing::Message() << "stride " << stride);
    const FarRows far(kSourceWidth, stride);
    if (!far.mapped()) GTEST_SKIP() << "no address space for the far rows";
    const deduv::SourceView src = far.view();
    deduv::CameraSettings cs;
    cs.stopMotion = 0;
    cs.wiggle = 10;
    cs.wander = 0.5;
    pk::CameraU c;
    deduv::makeCameraParams(c, cs, 5, 24, kW, kH);
    EXPECT_TRUE(sameFloats(cameraRows(c, src, kWindows[1]), cameraPixels(c, src, kWindows[1])));
    deduv::CanvasMoveSettings ms;
    ms.move = deduv::kCanvasSwing;
    ms.motionBlur = true;
    ms.samples = 4;
    pk::CanvasMoveU m;
    deduv::makeCanvasMoveParams(m, ms, 6, 19, 24, kW, kH);
    EXPECT_TRUE(sameFloats(canvasRows(m, src, src, kWindows[1]), canvasPixels(m, src, src, kWindows[1])));
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
