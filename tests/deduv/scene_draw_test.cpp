// The CPU draw of a hand-filled scene frame: the render rectangle, the print
// pass, the background blur, and the same pixels on any number of threads.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/blur_pixel.h"
#include "deduv/noise.h"
#include "deduv/print_pixel.h"
#include "deduv/scene_frame.h"
#include "deduv/scene_pixel.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"
#include "png_fixture.h"
#include "scene_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::Rgba;

// A negative value that floats hold exactly: an untouched float can be compared with ==, and it
// lies outside the 0 to 1 range that the frame tests expect of drawn colour.
constexpr float kSentinel = -7.0f;

// An output image with its own window, pre-filled with a sentinel.
struct Image {
  // Owns the floats that win.pixels points into. A copied Image would keep the pointer to the
  // first one's buffer, so the tests build each Image in place.
  std::vector<float> px;
  deduv::ImageWindow win;
  Image(int x0, int y0, int x1, int y1, int pad = 0) {
    win.x0 = x0, win.y0 = y0, win.x1 = x1, win.y1 = y1;
    // The stride counts floats, not bytes, and includes the padding. The print fixture's window
    // from x = 10 to 42 with pad 8 has 32 * 4 + 8 = 136 floats per row.
    win.stride = (x1 - x0) * 4 + pad;
    px.assign(size_t(win.stride) * (y1 - y0), kSentinel);
    win.pixels = px.data();
  }
  // Takes window coordinates, not offsets from the first pixel. With the print fixture, at(12, 21)
  // is float 1 * 136 + 2 * 4 = 144. Nothing is checked, so the point must lie inside the window.
  float* at(int x, int y) { return px.data() + size_t(y - win.y0) * win.stride + size_t(x - win.x0) * 4; }
  // Calls colour(x, y) with window coordinates and writes four floats a pixel. The padding is left
  // at the sentinel, so later checks on it still hold after a fill.
  template <class F>
  void fill(F colour) {
    for (int y = win.y0; y < win.y1; ++y)
      for (int x = win.x0; x < win.x1; ++x) {
        const Rgba c = colour(x, y);
        float* p = at(x, y);
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
      }
  }
};

using scene_test::blackInk;
using scene_test::busyFrame;

// The sRGB transfer curve from linear to encoded values: a straight line near black, a power above
// it. It does not clamp. For example, 0.001 is on the straight part and gives 0.01292.
float encode(float v) { return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; }

// ---------------------------------------------------------------- noise

TEST(SceneDrawNoise, HashNoiseIsTheSheetsValueNoise) {
  // The points run from x = -50 to about 134.6, so the two functions are compared at negative
  // coordinates as well as positive ones.
  for (int k = 0; k < 500; ++k) {
    const float x = 0.37f * k - 50, y = 0.23f * k + 7;
    // The seed is signed here and unsigned in valueNoise. Both calls get 32, and the results must
    // be equal to the bit, not merely close.
    const float v = deduv::hashNoise2(x, y, 3 * 7 + 11);
    EXPECT_EQ(v, deduv::valueNoise(x, y, uint32_t(3 * 7 + 11)));
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }
  // A seed's sign has to count: if it were dropped on the way to the hash, -3 and 3 would give the
  // same noise.
  EXPECT_NE(deduv::hashNoise2(1.5f, 2.5f, -3), deduv::hashNoise2(1.5f, 2.5f, 3));
}

// ---------------------------------------------------------------- print

class PrintPass : public testing::Test {
protected:
  // A window that starts away from the origin and has padded rows, so a pass that mixes up window
  // coordinates, buffer offsets and row width fails the tests that use it.
  PrintPass() : img(10, 20, 42, 40, 8) {
    img.fill([](int x, int y) {
      // Alpha cycles through 0, 1/3, 2/3 and 1 along a row, and the colours below are multiplied
      // by it. So the pass meets clear, partial and opaque pixels alike.
      const float a = (x % 4) / 3.0f;
      return Rgba{0.8f * a, 0.5f * a * (y % 2), 0.1f * a, a};
    });
    // Copies the whole buffer with its padding, so comparing the two vectors also shows writes
    // past the end of a row.
    before = img.px;
  }
  Image img;
  std::vector<float> before;
  deduv::WorkerPool& pool = deduv::workerPool();
};

TEST_F(PrintPass, OffOrMissingTheWindowLeavesTheImageAlone) {
  pk::PrintU off = blackInk();
  off.on = 0;
  // The rectangle is exactly the window, which leaves the switch as the one thing that can stop
  // the pass.
  deduv::applyPrint(off, img.win, deduv::RenderRect{10, 20, 42, 40}, pool);
  EXPECT_EQ(img.px, before);
  // Rectangles are half open. This one starts at x = 50, beyond the window's end at 42; the next
  // ends at y = 20, the window's first row, and so shares no row with it.
  deduv::applyPrint(blackInk(), img.win, deduv::RenderRect{50, 20, 60, 40}, pool);
  deduv::applyPrint(blackInk(), img.win, deduv::RenderRect{10, 0, 42, 20}, pool);
  EXPECT_EQ(img.px, before);
}

TEST_F(PrintPass, NoInksMixesTowardTheDeduvByStrength) {
  // Value-initialised, so whatever is not set below is zero, the inks among it. What remains of
  // the pass is the mix toward one colour.
  pk::PrintU p{};
  p.on = 1;
  p.seed = 7;
  p.deduvLinear[0] = 0.9f, p.deduvLinear[1] = 0.5f, p.deduvLinear[2] = 0.2f;
  for (float strength : {1.0f, 0.5f, 0.0f}) {
    // The pass works in place, so each strength must start from the saved pixels. The sizes match,
    // so the assignment fills the same buffer and win.pixels stays valid.
    img.px = before;
    p.strength = strength;
    // The rectangle is larger than the window on each side. The pass has to clip it, or it would
    // write outside the buffer.
    deduv::applyPrint(p, img.win, deduv::RenderRect{0, 0, 100, 100}, pool);
    for (int y = 20; y < 40; ++y)
      for (int x = 10; x < 42; ++x) {
        const float* src = before.data() + size_t(y - 20) * img.win.stride + size_t(x - 10) * 4;
        const float* out = img.at(x, y);
        const float a = src[3];
        ASSERT_EQ(out[3], a);
        for (int c = 0; c < 3; ++c) {
          // The mix is made on colour with the alpha divided out, then multiplied back. At alpha
          // 1/3 and strength 0.5, red is u = 0.8, the target encode(0.9) is about 0.955, the mix
          // about 0.877 and the stored value about 0.292. Clear pixels take u = 0 to avoid
          // dividing by zero, and the product with alpha is then zero too.
          const float u = a > 1e-4f ? src[c] / a : 0.0f;
          ASSERT_NEAR(out[c], (u + (encode(p.deduvLinear[c]) - u) * strength) * a, 1e-5f) << x << " " << y;
        }
      }
  }
  // The row padding is never touched.
  EXPECT_EQ(img.px[size_t(img.win.stride) - 1], kSentinel);
}

TEST_F(PrintPass, BlackInkSeparatesDarkFromLightAndOnlyInsideTheRectangle) {
  // Black left of x = 26 and white from there on, all opaque, so one call shows both ends of the
  // ink scale.
  img.fill([](int x, int) {
    const float v = x < 26 ? 0.0f : 1.0f;
    return Rgba{v, v, v, 1};
  });
  // The clear pixel sits in the white half and inside the print rectangle, so it is one the pass
  // visits and must still leave at zero in all four channels.
  img.at(30, 30)[0] = img.at(30, 30)[1] = img.at(30, 30)[2] = img.at(30, 30)[3] = 0;  // transparent
  before = img.px;
  deduv::applyPrint(blackInk(), img.win, deduv::RenderRect{12, 22, 40, 38}, pool);
  // The expected value is 0.01292, not 0: full ink still leaves a linear 0.001 behind.
  EXPECT_NEAR(img.at(15, 30)[0], encode(0.001f), 1e-3f);  // black prints (nearly) full ink
  EXPECT_NEAR(img.at(35, 30)[1], 1.0f, 1e-5f);            // white prints none
  for (int c = 0; c < 4; ++c) EXPECT_EQ(img.at(30, 30)[c], 0.0f);
  for (int y = 20; y < 40; ++y)
    for (int x = 10; x < 42; ++x) {
      if (x >= 12 && x < 40 && y >= 22 && y < 38) continue;
      const size_t i = size_t(y - 20) * img.win.stride + size_t(x - 10) * 4;
      // Sixteen bytes are the four floats of one pixel. Comparing bytes asks for untouched pixels,
      // not for nearly equal ones.
      ASSERT_EQ(std::memcmp(&img.px[i], &before[i], 16), 0) << x << " " << y;
    }
}

// ---------------------------------------------------------------- blur

TEST(BlurPass, ThreeTapsForRadiusOneAndTapsClampToTheWindow) {
  // One row of five pixels, four floats each, which matches the stride of 20 set below.
  std::vector<float> src(5 * 4, 0.0f);
  src[2 * 4 + 0] = 1;  // an impulse in red at x = 2
  pk::ImgDesc win{};
  win.x0 = 0, win.y0 = 0, win.x1 = 5, win.y1 = 1, win.stride = 20;
  pk::BlurU b{};
  b.sigma = 1;
  b.radius = 1;
  // The weights are exp(-d * d / 2) for sigma 1: 1 at the centre and about 0.607 one pixel away.
  // Their sum is about 2.213, so the impulse gives 0.452 at its own pixel and 0.274 beside it.
  const float side = std::exp(-0.5f), sum = 1 + 2 * side;
  EXPECT_NEAR(deduv::blurPixel(b, src.data(), win, 2, 0).r, 1 / sum, 1e-6f);
  EXPECT_NEAR(deduv::blurPixel(b, src.data(), win, 1, 0).r, side / sum, 1e-6f);
  EXPECT_EQ(deduv::blurPixel(b, src.data(), win, 0, 0).r, 0.0f);  // two taps away
  // At the window's end the last pixel repeats.
  src[4 * 4 + 3] = 1;
  // Pixel 4 taps 3, 4 and 5, and tap 5 is clamped back to 4. The alpha set there is counted with
  // the centre and one side weight: 1.607 / 2.213, about 0.726.
  EXPECT_NEAR(deduv::blurPixel(b, src.data(), win, 4, 0).a, (1 + side) / sum, 1e-6f);
  // With one row, the taps above and below are clamped to row 0. The three weights fall on the
  // same value and, being normalised, give it back.
  b.vertical = 1;  // a single row: every vertical tap is the pixel itself
  EXPECT_NEAR(deduv::blurPixel(b, src.data(), win, 2, 0).r, 1.0f, 1e-6f);
}

// ---------------------------------------------------------------- draw

TEST(SceneDraw, WritesTheSceneOnlyInsideTheRenderRectangle) {
  // Print and blur are off, so what drawCpu leaves in the image is the scene pass alone and can be
  // held against sceneFramePixel without a tolerance.
  const deduv::SceneFrame f = busyFrame(160, 90, false, false);
  Image img(0, 0, 160, 90, 4);
  // No side of the rectangle touches the window's edge, so there are pixels on all four sides that
  // must keep the sentinel.
  const deduv::RenderRect rect{13, 7, 141, 80};
  f.drawCpu(img.win, rect, deduv::workerPool());

  const scene_test::Slots slots(f);
  const deduv::TileLibrary& lib = deduv::tileLibrary();
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x) {
      const float* p = img.at(x, y);
      if (x < rect.x0 || x >= rect.x1 || y < rect.y0 || y >= rect.y1) {
        ASSERT_EQ(p[0], kSentinel);
        ASSERT_EQ(p[3], kSentinel);
        continue;
      }
      // The pixel function takes positions in the frame, and a pixel is sampled at its centre.
      // Pixel (13, 7) is therefore asked for at (13.5, 7.5).
      const Rgba want = deduv::sceneFramePixel(f.scene, f.background, f.pieces.data(), slots.tables, slots.ptr,
                                               lib.texels.data(), lib.tiles.data(), x + 0.5f, y + 0.5f);
      // Equality is exact on purpose: both paths must do the same float operations, and a
      // tolerance would hide a row loop that rounds differently.
      ASSERT_EQ(p[0], want.r) << x << " " << y;
      ASSERT_EQ(p[1], want.g);
      ASSERT_EQ(p[2], want.b);
      ASSERT_EQ(p[3], want.a);
    }
  // The padding after each row stays.
  EXPECT_EQ(img.px[size_t(img.win.stride) - 1], kSentinel);
}

TEST(SceneDraw, PrintAndBlurKeepToTheRectangleToo) {
  const deduv::SceneFrame f = busyFrame(160, 90, true, true);
  // The first blur pass reads the window beyond the rectangle, so that part
  // holds a valid colour here.
  constexpr float kKeep = 0.25f;
  // The window reaches past the frame by 5 and 10 columns and by 3 and 5 rows. With the sentinel
  // there, -7 would be blurred into the edge pixels and break the range check below.
  Image img(-5, -3, 170, 95);
  img.fill([&](int, int) { return Rgba{kKeep, kKeep, kKeep, kKeep}; });
  const deduv::RenderRect rect{0, 0, 160, 90};
  f.drawCpu(img.win, rect, deduv::workerPool());
  for (int y = -3; y < 95; ++y)
    for (int x = -5; x < 170; ++x) {
      const bool inside = x >= 0 && x < 160 && y >= 0 && y < 90;
      const float* p = img.at(x, y);
      for (int c = 0; c < 4; ++c) {
        if (inside) {
          ASSERT_TRUE(std::isfinite(p[c]));
          ASSERT_GE(p[c], 0.0f);
          // The small allowance above 1 is for rounding in the blur's weighted sums; a colour at
          // full strength may come out a few bits high.
          ASSERT_LE(p[c], 1.0f + 1e-5f);
        } else {
          ASSERT_EQ(p[c], kKeep) << x << " " << y;
        }
      }
    }
}

// Normalised weights over equal values return that value, and clamped taps keep this true up to
// the edges. A sum that is not normalised, or taps that read zero outside the window, would show
// as a darker image or border.
TEST(SceneDraw, BlurOfAConstantImageIsTheConstant) {
  deduv::SceneFrame f;
  f.scene = scene_test::plainScene(64, 48);
  f.background = scene_test::flatSheet(64, 48, 0.6f, 0.5f, 0.4f);
  f.blur.sigma = 2.5f;
  f.blur.radius = 8;
  // The blur block carries its own frame size, apart from the scene's. It has to agree with the 64
  // by 48 image when the vignette is worked out below.
  f.blur.width = 64, f.blur.height = 48;
  Image img(0, 0, 64, 48);
  f.drawCpu(img.win, deduv::RenderRect{0, 0, 64, 48}, deduv::workerPool());
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      ASSERT_NEAR(img.at(x, y)[0], 0.6f, 1e-6f);
      ASSERT_NEAR(img.at(x, y)[2], 0.4f, 1e-6f);
      ASSERT_NEAR(img.at(x, y)[3], 1.0f, 1e-6f);
    }
  // The vignette moved into the blur block comes back on the second pass.
  f.blur.vignette = 0.8f;
  f.drawCpu(img.win, deduv::RenderRect{0, 0, 64, 48}, deduv::workerPool());
  EXPECT_NEAR(img.at(32, 24)[0], 0.6f, 1e-5f);
  // The corner must fall below half of its plain 0.6 while the centre stays as it was. Alpha stays
  // exactly 1, so the vignette darkens colour and not coverage.
  EXPECT_LT(img.at(0, 0)[0], 0.3f);
  EXPECT_EQ(img.at(0, 0)[3], 1.0f);
}

TEST(SceneDraw, OneThreadAndManyThreadsGiveTheSamePixels) {
  // Each pool size cuts the rows into other chunks.
  deduv::WorkerPool one(1), two(2), three(3), eight(8);
  for (deduv::WorkerPool* many : {&two, &three, &eight})
    for (bool print : {false, true})
      for (bool blur : {false, true}) {
        SCOPED_TRACE(testing::Message() << many->threadCount() << " threads, print " << print << " blur " << blur);
        const deduv::SceneFrame f = busyFrame(240, 135, print, blur);
        // Both images start with the same sentinel, so comparing the whole buffers also checks
        // that neither draw strays outside the rectangle.
        Image a(0, 0, 240, 135), b(0, 0, 240, 135);
        const deduv::RenderRect rect{4, 2, 236, 131};
        f.drawCpu(a.win, rect, one);
        f.drawCpu(b.win, rect, *many);
        // Bytes are compared, so a result that depended on where a chunk begins, such as a sum
        // carried from row to row, would fail even if it differed in the last bit.
        ASSERT_EQ(std::memcmp(a.px.data(), b.px.data(), a.px.size() * sizeof(float)), 0);
      }
}

TEST(SceneDraw, SlotsWithoutPicturesReadNothing) {
  // A frame whose tables claim pictures its slots do not have.
  deduv::SceneFrame f = busyFrame(80, 60, false, false);
  // The copy keeps the filled picture tables while its picture pointers are cleared below. A draw
  // that trusts the tables alone would read texels through a null pointer.
  deduv::SceneFrame holes = f;
  for (auto& p : holes.pictures) p.reset();
  holes.pictureCount = 300;
  // Label slots are stored plus one, as the label cases further down do it, so 7 asks for the
  // picture at index 6, which is empty here.
  holes.scene.labelSlot = 7;
  Image img(0, 0, 80, 60);
  holes.drawCpu(img.win, deduv::RenderRect{0, 0, 80, 60}, deduv::workerPool());
  // The colours are not compared with anything. The test asks that the draw gets through without
  // reading a missing picture and leaves no NaN or infinity.
  for (float v : img.px) ASSERT_TRUE(std::isfinite(v));
}

TEST(SceneFrameValue, DefaultIsZeroAndMoveTakesThePieces) {
  deduv::SceneFrame f;
  EXPECT_EQ(f.scene.pieceCount, 0);
  EXPECT_EQ(f.print.on, 0);
  EXPECT_EQ(f.blur.sigma, 0.0f);
  EXPECT_EQ(f.pictureCount, 0);
  EXPECT_EQ(f.contentHash, 0u);
  // Looks at a high table entry as well as the counts: stale values there would matter as soon as
  // a slot that large was used.
  EXPECT_EQ(f.tables.pics[255].width, 0);
  for (const auto& p : f.pictures) EXPECT_FALSE(p);
  deduv::SceneFrame g = busyFrame(80, 60, true, false);
  // The address is taken before the move. Finding it again in h shows that the buffer itself was
  // handed over and the pieces were not copied.
  const auto* pieces = g.pieces.data();
  deduv::SceneFrame h = std::move(g);
  EXPECT_EQ(h.pieces.data(), pieces);
  EXPECT_TRUE(h.pictures[0]);
  EXPECT_EQ(h.print.on, 1);
}

// How many pixels of rect differ, bit for bit, from sceneFramePixel's (the
// first three reported).
int pixelsUnlikeTheFramePixel(const deduv::SceneFrame& f, Image& img, const deduv::RenderRect& rect,
                              const deduv::TileLibrary& lib) {
  // The tables and picture pointers for the one-pixel path come from f as it is now, so f must not
  // be changed between its draw and this call. The rectangle must also lie inside the image's
  // window, as at() does not check.
  const scene_test::Slots slots(f);
  int wrong = 0;
  for (int y = rect.y0; y < rect.y1; ++y)
    for (int x = rect.x0; x < rect.x1; ++x) {
      const Rgba want = deduv::sceneFramePixel(f.scene, f.background, f.pieces.data(), slots.tables, slots.ptr,
                                               lib.texels.data(), lib.tiles.data(), x + 0.5f, y + 0.5f);
      const float wanted[4] = {want.r, want.g, want.b, want.a};
      // A byte compare tells -0 from +0, which == would not. The counter goes up on each mismatch,
      // while the failure is printed for the first three: ten wrong pixels give three messages and
      // a return value of 10.
      if (std::memcmp(img.at(x, y), wanted, sizeof wanted) != 0 && wrong++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << img.at(x, y)[0] << " " << img.at(x, y)[3]
                      << " instead of " << want.r << " " << want.a;
    }
  return wrong;
}

}  // namespace

// ---------------------------------------------------------------- piece bounds

// Frames whose pieces lie far apart, near and past the edges, under turned
// and zoomed views and transitions: drawn with each run of a row looking only
// at the pieces that can reach it, and with every piece at every pixel.
TEST(SceneDraw, PieceBoundsLeaveEveryPixelAsTheFullDrawHasIt) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one edits the
    // frame after the common layout has been applied, so it can override positions and sizes.
    void (*change)(deduv::SceneFrame&);
  };
  const Case cases[] = {
      {"spread pieces", [](deduv::SceneFrame&) {}},
      {"turned and zoomed view",
       [](deduv::SceneFrame& f) {
         // Cosine and sine are stored separately and must come from the same angle, or the view
         // would be scaled and not just turned.
         f.scene.viewCos = std::cos(0.3f), f.scene.viewSin = std::sin(0.3f);
         f.scene.viewScale = 0.6f;
         f.scene.viewX += 37;
       }},
      {"pieces on and past the edges, big shadows",
       [](deduv::SceneFrame& f) {
         // Six positions for a loop that runs to pieces.size(), so the fixture must not grow
         // beyond six pieces without longer arrays here. They include centres left of the frame,
         // on its right edge at 640 and far outside at (-200, -200).
         const float xs[] = {-30, 5, 640, 700, 320, -200};
         const float ys[] = {80, -20, 150, 80, 185, -200};
         for (size_t i = 0; i < f.pieces.size(); ++i) {
           f.pieces[i].cx = xs[i], f.pieces[i].cy = ys[i];
           f.pieces[i].shadowDx = 25, f.pieces[i].shadowDy = 18, f.pieces[i].shadowSoftness = 9;
           // The radius has to cover the shadow as well as the piece, or the bounded draw would
           // drop shadow pixels that the full draw has. The offset (25, 18) is about 30.8 long,
           // which the 31 covers; the sum is 127.
           f.pieces[i].radius = 60 + 31 + 32 + 4;
         }
       }},
      {"lamp, no sheet",
       [](deduv::SceneFrame& f) {
         f.scene.deduvOn = 0;
         f.scene.lightStrength = 0.8f, f.scene.lightX = 200, f.scene.lightY = 60, f.scene.lightRadius = 150;
         f.scene.lightWarmth = 0.5f;
       }},
      {"soft wipe between two views",
       [](deduv::SceneFrame& f) {
         f.scene.transitionMode = 2;
         f.scene.wipeProgress = 0.45f;
         // The second view is shifted, turned and zoomed differently from the first. Bounds worked
         // out for one view alone would lose pieces that show only in the other.
         f.scene.toViewX = f.scene.viewX + 150, f.scene.toViewY = f.scene.viewY - 20;
         f.scene.toViewCos = std::cos(-0.5f), f.scene.toViewSin = std::sin(-0.5f);
         f.scene.toViewScale = 1.4f;
       }},
      {"one piece reaching everywhere, one with a negative radius, one folded",
       [](deduv::SceneFrame& f) {
         // No run may leave this piece out, however far it is from the centre.
         f.pieces[2].radius = 1e6f;
         f.pieces[1].radius = -70;  // squared, it reaches as far as 70
         f.pieces[4].animMode = 2;
         f.pieces[4].fold1Cos = std::cos(0.7f), f.pieces[4].fold1Sin = std::sin(0.7f);
         f.pieces[4].radius = 120;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deduv::SceneFrame f = busyFrame(640, 160, false, false);
    for (size_t i = 0; i < f.pieces.size(); ++i) {
      // The centres run from x = 40 in steps of 110, so on a 640 wide frame most runs are near a
      // few pieces and far from the rest, which is what the bounds are meant to use.
      f.pieces[i].cx = 40 + 110 * float(i);
      f.pieces[i].cy = 30 + 20 * float(i);
    }
    c.change(f);
    Image bounded(0, 0, 640, 160), full(0, 0, 640, 160);
    const deduv::RenderRect rect{0, 0, 640, 160};
    f.drawCpu(bounded.win, rect, deduv::workerPool());
    // The switch is not part of the frame: it stays as set for later draws too. It is turned on
    // again before the assertion, because a failing ASSERT returns at once and would leave the
    // bounds off for the tests that follow.
    deduv::setScenePieceBounds(false);
    f.drawCpu(full.win, rect, deduv::workerPool());
    deduv::setScenePieceBounds(true);
    ASSERT_EQ(std::memcmp(bounded.px.data(), full.px.data(), full.px.size() * sizeof(float)), 0);
    // The pieces are there to be left out: some pixels differ from the bare sheet.
    deduv::SceneFrame bare = f;
    // A zero count hides the pieces though the vector still holds them. If this frame matched the
    // full draw, the comparison above would have proved nothing about pieces.
    bare.scene.pieceCount = 0;
    Image sheet(0, 0, 640, 160);
    bare.drawCpu(sheet.win, rect, deduv::workerPool());
    EXPECT_NE(std::memcmp(sheet.px.data(), full.px.data(), full.px.size() * sizeof(float)), 0);
  }
}

// ---------------------------------------------------------------- sheet rows

TEST(SheetNoise, ScratchesAndDustAreZeroWhereTheirCoarseNoiseKeepsThemOff) {
  // The row loops skip the fine noise where ...Shows says no; that is only
  // right if the whole stage is then exactly +0, for any fine noise.
  pk::BackgroundU bg{};
  int skipped = 0, shown = 0;
  // The amount scales each stage. At 3.0e38, close to the largest float, even a tiny remainder in
  // a stage that should be off would become visible.
  for (float amount : {0.05f, 1.0f, 3.0e38f}) {
    bg.scratches = bg.dust = amount;
    for (int k = 0; k < 400000; ++k) {
      // A grid of 1000 columns by 400 rows whose columns slip a little from row to row, so they do
      // not hit the same px again. For k = 2500, px is 1.85 - 1.3 + 0.000034 = 0.550034 and py is
      // 0.0098 - 0.8 = -0.7902.
      const float px = float(k % 1000) * 0.0037f - 1.3f + float(k / 1000) * 1.7e-5f;
      const float py = float(k / 1000) * 0.0049f - 0.8f;
      const float q = deduv::sheetScratch(bg, px, py), d = deduv::sheetDust(bg, px, py);
      const bool scratchOff = !deduv::sheetScratchShows(deduv::sheetScratchCoarse(px, py));
      const bool dustOff = !deduv::sheetDustShows(deduv::sheetDustCoarse(px, py));
      // Each point counts twice, once for scratches and once for dust, so the two totals add up to
      // 2.4 million over the three amounts.
      skipped += scratchOff + dustOff;
      shown += !scratchOff + !dustOff;
      if (scratchOff) {
        // -0 equals 0 in a comparison, so the sign is tested apart. Skipping the stage stands for
        // +0, and a -0 could change the bits of a later result.
        ASSERT_TRUE(q == 0.0f && !std::signbit(q)) << px << "," << py << ": " << q;
      }
      if (dustOff) {
        ASSERT_TRUE(d == 0.0f && !std::signbit(d)) << px << "," << py << ": " << d;
      }
    }
  }
  // Both sides are there to test.
  EXPECT_GT(skipped, 100000);
  EXPECT_GT(shown, 100000);
}

// A picture as its float twin (the same texel values / 255).
deduv::PicturePtr floatTwin(const deduv::Picture& p) {
  auto f = std::make_shared<deduv::Picture>();
  f->width = p.width;
  f->height = p.height;
  f->isFloat = 1;
  // The stride counts channel values, not bytes; the byte buffer below is four times as long per
  // row.
  f->stride = p.width * 4;
  std::vector<float> v(size_t(p.width) * p.height * 4);
  // Reads the source straight through, so p must be an 8-bit picture whose rows follow each other
  // without padding.
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(p.pixels[i]) / 255.0f;
  f->pixels.resize(v.size() * sizeof(float));
  std::memcpy(f->pixels.data(), v.data(), f->pixels.size());
  // The twin holds other data than its source, so it takes an id of its own and cannot be mistaken
  // for it.
  f->id = deduv::nextPictureId();
  return f;
}

// Patterned grain and crinkle tiles under an asset root of the test's own,
// when this process has not loaded its tile library yet.
class SheetRows : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite. The asset root has to be set before anything
  // asks for the tile library, as tiles that are already loaded do not change.
  static void SetUpTestSuite() {
    dir_ = new deduv_test::TempDir;
    const auto root = dir_->path() / "tiles";
    // The same two tiles that the frames below name as crinkleTile and deduvTile.
    for (int index : {1, 9}) {
      std::vector<uint8_t> grey(size_t(48) * 40);
      // A multiplicative hash gives neighbouring texels unrelated greys: the first two are 0 and
      // 187. A read that is off by one texel then changes the pixel.
      for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t((i * 2654435761u >> 13) & 255u);
      deduv_test::writeGreyPng(root / deduv::kTileFiles[size_t(index)], 48, 40, grey);
    }
    deduv::setAssetRoot(root.string());
  }
  static void TearDownTestSuite() { delete dir_; }
  // Static because the suite's setup and teardown are static functions, while gtest makes a new
  // fixture object for each test.
  static deduv_test::TempDir* dir_;
};
deduv_test::TempDir* SheetRows::dir_ = nullptr;

TEST_F(SheetRows, EveryStageGivesThePixelsOfTheOnePixelPath) {
  // Frames that are the sheet alone take the run-at-a-time rows; each must
  // give exactly what sceneFramePixel gives, wherever its reads land: small
  // pictures read far outside themselves, turned and shifted sheets.
  using scene_test::addPicture;
  using scene_test::bytePicture;
  const int w = 150, h = 90;
  // Opaque pictures whose channels differ, so swapped channels or a wrong texel show up. At x = 1,
  // y = 1 and seed 1, v is 181, giving 181, 0, 74 and 255.
  const auto pattern = [](int pw, int ph, int seed) {
    return bytePicture(pw, ph, [=](int x, int y) {
      const int v = (x * 37 + y * 91 + seed * 53) % 256;
      return std::array<int, 4>{v, (v * 7 + 13) % 256, 255 - v, 255};
    });
  };
  struct Case {
    const char* name;
    // textured adds the texture, overlay and wear pictures, and floats turns these into float
    // twins, so floats has no effect alone. everything adds the mottle, lines, stains, scratches,
    // dust and vignettes.
    bool textured, floats, everything;
    float turn, shiftX, zoom;
    int size;  // pictures' size factor: small ones are read far outside themselves
    int stainStyle = -1;  // >= 0: a dark sheet with this stain style
  } cases[] = {
      {"grain tile and crinkle", false, false, false, 0.0f, 0.0f, 1.0f, 1},
      {"grain tile, turned and far off", false, false, true, 0.7f, -3.0e5f, 1.7f, 1},
      {"8-bit texture and every picture stage", true, false, true, 0.0f, 0.0f, 1.0f, 1},
      {"8-bit pictures that the frame reads within a size", true, false, true, 0.2f, 3.0f, 1.1f, 12},
      {"8-bit pictures, turned, shrunk, far off", true, false, true, -1.1f, 2.5e5f, 0.3f, 1},
      {"float pictures and every picture stage", true, true, true, 0.4f, -40.0f, 2.2f, 1},
      {"an overlay large enough to be read as red bytes", true, false, true, 0.3f, 7.0f, 0.9f, 75},
      {"dark sheet, plain stains", false, false, true, 0.3f, 0.0f, 1.0f, 1, 0},
      {"dark sheet, tinted stains", false, false, true, 0.0f, 5.0f, 0.8f, 1, 1},
      {"dark sheet, noise stains", true, false, true, 0.0f, 0.0f, 1.3f, 1, 2},
      {"dark sheet, coffee rings", false, false, true, -0.2f, 0.0f, 0.5f, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deduv::SceneFrame f;
    f.width = w;
    f.height = h;
    f.scene = scene_test::plainScene(float(w), float(h));
    // The view turns by half the sheet's angle, so the two rotations do not cancel or coincide.
    f.scene.viewCos = std::cos(c.turn * 0.5f), f.scene.viewSin = std::sin(c.turn * 0.5f);
    f.scene.viewScale = c.zoom;
    pk::BackgroundU& bg = f.background;
    bg = scene_test::flatSheet(float(w), float(h), 0.95f, 0.9f, 0.85f);
    bg.cosA = std::cos(c.turn), bg.sinA = std::sin(c.turn);
    // With a shift of 3.0e5, neighbouring floats are 1/32 apart. A row loop that steps along x by
    // adding, where the one-pixel path multiplies, would round to other texels here.
    bg.offsetX = c.shiftX, bg.offsetY = -0.37f * c.shiftX;
    bg.grainGain = 0.6f, bg.grainBase = 0.9f;
    bg.deduvTile = 9, bg.deduvTileScaleX = 0.7f, bg.deduvTileScaleY = 0.45f, bg.deduvTileOffsetX = 3.3f;
    bg.crinkleTile = 1, bg.crinkleAmount = 0.35f, bg.crinkleScaleX = 0.21f, bg.crinkleScaleY = 0.33f;
    const auto add = [&](const deduv::PicturePtr& p) {
      // Background slots are stored plus one, unlike a piece's pictureSlot, which holds the index
      // itself and uses -1 for none.
      return addPicture(f, c.floats ? floatTwin(*p) : p) + 1;
    };
    if (c.textured) {
      bg.textureSlot = add(pattern(5 * c.size, 3 * c.size, 1));
      bg.textureScaleX = 0.9f, bg.textureScaleY = 1.3f, bg.grainShiftX = 2.5f;
      bg.textureTintR = 1.0f, bg.textureTintG = 0.9f, bg.textureTintB = 0.8f;
      bg.overlaySlot = add(pattern(7 * c.size, 11 * c.size, 2));
      bg.overlayAmount = 0.6f, bg.overlayScaleX = 0.8f, bg.overlayScaleY = 1.1f, bg.flickerX = 0.3f;
      for (int k = 0; k < 4; ++k) {
        // The four wear pictures have different sizes, 13 by 9 up to 16 by 15 times the factor, so
        // a size taken from the wrong slot reads wrong texels.
        bg.wearSlots[k] = add(pattern((13 + k) * c.size, (9 + 2 * k) * c.size, 3 + k));
        bg.wearAmounts[k] = 0.3f + 0.15f * k;
      }
    }
    if (c.everything) {
      bg.mottle = 0.5f, bg.cellScaleX = bg.cellScaleY = 0.05f, bg.cellsX = bg.cellsY = 8;
      bg.lineKind = 3, bg.lineSpacing = 9, bg.lineOpacity = 0.7f, bg.marginKind = 2;
      bg.lineR = 0.2f, bg.lineG = 0.3f, bg.lineB = 0.8f, bg.marginR = 0.9f;
      bg.stains = 0.8f, bg.scratches = 0.6f, bg.dust = 0.7f;
      bg.vignette = 0.4f, bg.vignetteSoftness = 0.5f;
      f.scene.vignette = 0.3f, f.scene.vignetteSoftness = 0.2f;
    }
    if (c.stainStyle >= 0) bg.darkDeduv = 1.0f, bg.stainStyle = c.stainStyle;
    Image img(0, 0, w, h);
    // The rectangle is 145 pixels wide, an odd number, so a loop that takes several pixels at a
    // time is left with a remainder at the row's end.
    const deduv::RenderRect rect{3, 1, w - 2, h};
    f.drawCpu(img.win, rect, deduv::workerPool());

    const scene_test::Slots slots(f);
    // Bit n of the mask asks for tile n, here the two tiles that the frame uses. The reference
    // needs the same texels that the draw read.
    const deduv::TileLibrary& lib = deduv::tileLibraryWith((1u << 9) | (1u << 1));
    float lo = 1e9f, hi = -1e9f;
    int wrong = 0;
    for (int y = rect.y0; y < rect.y1; ++y)
      for (int x = rect.x0; x < rect.x1; ++x) {
        const Rgba want = deduv::sceneFramePixel(f.scene, f.background, f.pieces.data(), slots.tables, slots.ptr,
                                                 lib.texels.data(), lib.tiles.data(), float(x) + 0.5f, float(y) + 0.5f);
        const float* got = img.at(x, y);
        const float wanted[4] = {want.r, want.g, want.b, want.a};
        if (std::memcmp(got, wanted, sizeof wanted) != 0 && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << got[0] << " " << got[1] << " " << got[2]
                        << " instead of " << want.r << " " << want.g << " " << want.b;
        // Tracks the range of green over the frame. Two paths that both ignored the pictures would
        // agree with each other, and the spread check below would catch that.
        lo = std::min(lo, got[1]);
        hi = std::max(hi, got[1]);
      }
    EXPECT_EQ(wrong, 0);
    // Tiles are flat when another test of this process loaded them first.
    const uint8_t* grain = lib.texels.data() + lib.tiles[9].offset;
    // The width is tested first, so grain[1] is not read for a tile of a single texel.
    const bool patterned = lib.tiles[9].width > 1 && grain[0] != grain[1];
    if (c.textured || c.everything || patterned) {
      EXPECT_GT(hi - lo, 0.05f) << "a flat frame shows no reads";
    }
    EXPECT_EQ(img.at(1, 0)[0], kSentinel) << "outside the rectangle";
  }
}

TEST_F(SheetRows, ZoomedOutPiecesWithTentFilteredTilesGiveThePixelsOfTheOnePixelPath) {
  // The run-at-a-time rows work each piece's tile footprints out once for
  // the view's pixel size; a piece defocused past it must get its own.
  const int w = 260, h = 120;
  for (bool sheet : {true, false}) {
    SCOPED_TRACE(sheet ? "sheet" : "no sheet");
    deduv::SceneFrame f = busyFrame(w, h, false, false);
    f.scene.deduvOn = sheet ? 1 : 0;
    // Zoomed out, a pixel covers 3.3 units of the scene, so tile reads must average over a
    // footprint and not take one texel.
    f.scene.viewScale = 3.3f;
    for (size_t i = 0; i < f.pieces.size(); ++i) {
      pk::PieceU& p = f.pieces[i];
      // Places the pieces around the view's centre, from 300 left of it in steps of 150, so they
      // stay in sight at this zoom whatever view the fixture sets.
      p.cx = f.scene.viewX - 300.0f + 150.0f * float(i), p.cy = f.scene.viewY - 40.0f + 25.0f * float(i);
      p.halfW = p.halfH = 70, p.radius = 200, p.boundHalfW = p.boundHalfH = 0;
      p.crinkleAmount = 0.6f, p.grainAmount = 0.5f;
    }
    // Above the view's 3.3, so this piece has a wider footprint than the rest; the shared one
    // would give it sharper tiles than the one-pixel path does.
    f.pieces[1].defocus = 5.0f;
    // Other tile scales than the remaining pieces have, so footprints cannot be carried over from
    // one piece to the next either.
    f.pieces[2].crinkleScale = 0.8f, f.pieces[2].grainScale = 0.35f;
    Image img(0, 0, w, h);
    const deduv::RenderRect rect{0, 0, w, h};
    f.drawCpu(img.win, rect, deduv::workerPool());
    EXPECT_EQ(pixelsUnlikeTheFramePixel(f, img, rect, deduv::tileLibraryWith((1u << 9) | (1u << 1))), 0);
  }
}

TEST(SceneDraw, PiecesShadedOneAtATimeOverARunGiveThePixelsOfTheOnePixelPath) {
  // Runs whose pieces all have their plain form are shaded a piece at a
  // time across the run (the tiles read across its pixels); the others take
  // the scene pixel. Either way every pixel is sceneFramePixel's, over the
  // sheet and over nothing, with runs of odd lengths (the rectangle's).
  struct Case {
    const char* name;
    void (*change)(deduv::SceneFrame&);
  };
  const Case cases[] = {
      {"turned pieces of every kind, one-tap tiles", [](deduv::SceneFrame&) {}},
      {"overlapping, zoomed out: three- and one-tap tiles",
       [](deduv::SceneFrame& f) {
         f.scene.viewScale = 1.3f;
         // A spacing of 60 makes neighbours overlap, so the order in which pieces are laid over
         // each other matters within a run.
         for (size_t i = 0; i < f.pieces.size(); ++i) f.pieces[i].cx = f.scene.viewX - 150 + 60 * float(i);
       }},
      {"four- and five-tap tiles, scaled pieces",
       [](deduv::SceneFrame& f) {
         f.scene.viewScale = 1.8f;
         for (size_t i = 0; i < f.pieces.size(); ++i) {
           pk::PieceU& p = f.pieces[i];
           p.crinkleScale = 1.0f, p.grainScale = i % 2 ? 1.5f : 0.9f;
           // The scales follow the size: 64 units of picture and outline over a piece 2 * 35 = 70
           // wide. Changing the half sizes alone would leave picture and edge at the old size.
           p.halfW = p.halfH = 35, p.picScaleX = p.picScaleY = p.outlineScale = 64.0f / 70.0f, p.radius = 90;
         }
       }},
      {"tiles off on some pieces, no picture on others",
       [](deduv::SceneFrame& f) {
         f.pieces[0].crinkleAmount = 0, f.pieces[1].grainAmount = 0;
         f.pieces[2].crinkleAmount = f.pieces[2].grainAmount = 0;
         // Two separate ways to have no picture: a slot of -1 here and the flag on the next piece,
         // which keeps its slot. Both must shade as the one-pixel path does.
         f.pieces[3].pictureSlot = -1;
         f.pieces[4].flags |= pk::kPieceNoPicture;
         f.pieces[5].flags |= pk::kPieceNoDeduv;
       }},
      {"defocus past the pixel, no shadows, bounds cutting the pieces",
       [](deduv::SceneFrame& f) {
         f.pieces[1].defocus = 4.0f, f.pieces[3].defocus = 2.5f;
         f.pieces[0].shadowOpacity = 0, f.pieces[2].shadowOpacity = 0;
         f.pieces[4].boundHalfW = 12, f.pieces[4].boundHalfH = 30;
       }},
      {"an opaque piece over the others",
       [](deduv::SceneFrame& f) {
         pk::PieceU& p = f.pieces[3];
         p.flags |= pk::kPieceOccluder;
         p.tearWidth = 0, p.kind = 1, p.pictureSlot = -1, p.halfW = 80, p.halfH = 40, p.radius = 120;
         // Moves the centre from 380 to 270, just 20 from the centre of piece 2 at 250. With a
         // half width of 80 the opaque piece lies over it, and leaving out what is hidden must not
         // change a pixel.
         p.cx = f.pieces[2].cx + 20;
       }},
      {"pieces partly off the frame, wide shadows",
       [](deduv::SceneFrame& f) {
         f.pieces[0].cx = -15, f.pieces[5].cx = f.scene.width + 10, f.pieces[2].cy = -12;
         for (pk::PieceU& p : f.pieces) p.shadowDx = 14, p.shadowDy = 9, p.shadowSoftness = 6, p.radius = 90;
       }},
      {"lamp and label after the pieces",
       [](deduv::SceneFrame& f) {
         f.scene.lightStrength = 0.8f, f.scene.lightX = 200, f.scene.lightY = 60, f.scene.lightRadius = 150;
         const int32_t slot = scene_test::addPicture(f, scene_test::bytePicture(40, 20, [](int x, int y) {
           return std::array<int, 4>{(x * 9) % 256, (y * 13) % 256, 90, (x + y) % 2 ? 255 : 128};
         }));
         // The slot index is stored plus one, as for the background's pictures.
         f.scene.labelSlot = slot + 1, f.scene.labelX = 300, f.scene.labelY = 60;
       }},
      {"an animated piece (the one-pixel path for its runs)",
       [](deduv::SceneFrame& f) {
         // Borrows the pictures of the pieces on either side, so the animation has two valid slots
         // without adding any.
         f.pieces[2].animMode = 1, f.pieces[2].animSlotA = f.pieces[1].pictureSlot;
         f.pieces[2].animSlotB = f.pieces[3].pictureSlot;
         f.pieces[2].animXX = f.pieces[2].animYY = 1.6f, f.pieces[2].animX0 = f.pieces[2].animY0 = 32;
       }},
      {"a write-on mark and an id matte (the one-pixel path)",
       [](deduv::SceneFrame& f) {
         f.pieces[1].flags |= pk::kPieceWriteOn, f.pieces[1].revealAt = 0.5f, f.pieces[1].revealSoftness = 0.1f;
         f.pieces[4].flags |= pk::kPieceIdMatte;
       }},
      {"fronts opaque, nearly opaque and see-through over their shadows",
       [](deduv::SceneFrame& f) {
         // Picture alpha 0, 255 and in between (the front's alpha 1 only
         // where it is 0 or 255), a near-opaque piece and a bare one.
         const auto pic = scene_test::bytePicture(64, 64, [](int x, int y) {
           // Blocks of 8 by 8 texels go through clear, opaque and partial alpha along the
           // diagonals. The partial ones run from 97 + 16 = 113 to 97 + 126 = 223, so they never
           // reach 255 by accident.
           const int a = (x / 8 + y / 8) % 3 == 0 ? 0 : ((x / 8 + y / 8) % 3 == 1 ? 255 : 97 + x + y);
           // No colour exceeds the alpha: the largest factors are 3/3, 1/2 and 2/2. The texels are
           // thus valid colours already multiplied by alpha.
           return std::array<int, 4>{a * (x % 4) / 3, a / 2, a * (y % 3) / 2, a};
         });
         for (int k : {0, 1, 3}) f.pieces[size_t(k)].pictureSlot = scene_test::addPicture(f, pic);
         // Just short of opaque. A shortcut that treated this piece as fully covering would drop a
         // trace of what lies beneath and fail the byte compare.
         f.pieces[1].opacity = 0.9999f;
         f.pieces[3].flags |= pk::kPieceBare;
         for (pk::PieceU& p : f.pieces) p.shadowDx = 9, p.shadowDy = 7, p.shadowSoftness = 5, p.radius = 80;
       }},
      {"pictures clear but for lone texels, read through wide footprints",
       [](deduv::SceneFrame& f) {
         // Runs whose reads come within a footprint of a lone texel must
         // read it; runs beyond every such reach read nothing.
         f.scene.viewScale = 2.4f;
         const auto pic = scene_test::bytePicture(64, 64, [](int x, int y) {
           // Twelve lone texels, at x = 4, 25, 46 and y = 9, 26, 43, 60, and two more on the left
           // and right borders. The border ones test that a footprint hanging over the picture's
           // edge still finds them.
           const int a = (x % 21 == 4 && y % 17 == 9) || (x == 0 && y == 31) || (x == 63 && y == 2) ? 255 : 0;
           return std::array<int, 4>{a, a / 3, a / 5, a};
         });
         const int32_t slot = scene_test::addPicture(f, pic);
         for (size_t i = 0; i < f.pieces.size(); ++i) {
           pk::PieceU& p = f.pieces[i];
           p.pictureSlot = slot, p.cx = f.scene.viewX - 600 + 230 * float(i), p.cy = f.scene.viewY + 20 * float(i);
           // 64 / 120 fits the picture to the piece's width of 120; the odd pieces read 1.7 times
           // as fast and so run past the picture's edges.
           p.halfW = p.halfH = 60, p.picScaleX = p.picScaleY = 64.0f / 120.0f * (i % 2 ? 1.7f : 1.0f);
           p.radius = 130, p.tearWidth = 0, p.kind = 1, p.margin = -200;
         }
       }},
      {"far reaches: sharp shadows, outlines with holes and pockets, bare, torn and untorn edges",
       [](deduv::SceneFrame& f) {
         // Most runs lie wholly past the fronts and deep in the shadows'
         // flat tails; the rest cross an edge, a hole or a tear band.
         const auto pic = scene_test::bytePicture(64, 64, [](int x, int y) {
           // A ring: opaque between 8 and 24 texels from the centre, clear in the middle and
           // outside. Runs through the centre cross an edge four times.
           const float dx = x - 31.5f, dy = y - 31.5f;
           const int a = dx * dx + dy * dy < 24 * 24 && dx * dx + dy * dy > 8 * 8 ? 255 : 0;
           return std::array<int, 4>{a, a / 2, a / 4, a};
         });
         pic->outline = scene_test::discOutline(20, 3.2f, 32, 32, 24, 2, 8, 0);
         const int32_t slot = scene_test::addPicture(f, pic);
         for (pk::PieceU& p : f.pieces) {
           // The long offset and small softness put a sharp shadow well away from its piece, and
           // the large radius keeps runs in play that reach neither.
           p.radius = 170, p.shadowSoftness = 0.6f, p.shadowDx = 30, p.shadowDy = -12;
         }
         f.pieces[0].pictureSlot = slot;
         // A picture showing past its silhouette: the front is there beyond the edge.
         const auto wide = scene_test::bytePicture(64, 64, [](int x, int y) {
           return std::array<int, 4>{(x * 7) % 200, 60, (y * 5) % 200, 200 + (x + y) % 56};
         });
         wide->outline = scene_test::discOutline(20, 3.2f, 32, 32, 4);
         pk::PieceU& big = f.pieces[1];
         big.pictureSlot = scene_test::addPicture(f, wide);
         big.halfW = big.halfH = 90, big.picScaleX = big.picScaleY = big.outlineScale = 64.0f / 180.0f;
         f.pieces[2].flags |= pk::kPieceBare, f.pieces[2].picScaleX = 2.1f;
         f.pieces[3].tearWidth = 30, f.pieces[3].tearNoiseA = 20;
         f.pieces[4].tearWidth = 0;
         f.pieces[5].flags |= pk::kPieceNoPicture;
       }},
      {"far reaches under soft shadows",
       [](deduv::SceneFrame& f) {
         for (pk::PieceU& p : f.pieces) p.radius = 170, p.shadowSoftness = 9, p.shadowDx = -20, p.shadowDy = 6;
         f.pieces[1].opacity = 0.5f;
       }},
      {"a child cutting its parent's shadow (the one-pixel path)",
       [](deduv::SceneFrame& f) {
         f.pieces[3].childA = 5, f.pieces[4].attachAlpha = 0.5f;
         f.pieces[4].cx = f.pieces[3].cx + 8, f.pieces[4].cy = f.pieces[3].cy + 5;
       }},
  };
  const int w = 640, h = 120;
  for (const Case& c : cases) {
    for (bool sheet : {true, false}) {
      SCOPED_TRACE(std::string(c.name).append(sheet ? ", sheet" : ", no sheet"));
      deduv::SceneFrame f = busyFrame(w, h, false, false);
      f.scene.deduvOn = sheet ? 1 : 0;
      for (size_t i = 0; i < f.pieces.size(); ++i) {
        // The centres land at 50, 180, 250, 380, 450 and 580: uneven gaps, so some runs meet two
        // pieces, some one and some none.
        f.pieces[i].cx = 50 + 100 * float(i) + (i % 2 ? 30.0f : 0.0f);
        f.pieces[i].cy = 30 + 12 * float(i);
        // Strong tiles: a read off in its last bit shows in the pixel.
        f.pieces[i].crinkleAmount = 0.7f, f.pieces[i].grainAmount = 0.9f;
      }
      c.change(f);
      Image img(0, 0, w, h);
      // 635 pixels wide and starting at x = 3, so the runs begin and end off any even grid.
      const deduv::RenderRect rect{3, 1, w - 2, h - 1};
      f.drawCpu(img.win, rect, deduv::workerPool());
      EXPECT_EQ(pixelsUnlikeTheFramePixel(f, img, rect, deduv::tileLibraryWith((1u << 9) | (1u << 1))), 0);
    }
  }
}

TEST(SceneDraw, PiecesOverTheSheetOrNothingGiveThePixelsOfTheOnePixelPath) {
  // Frames with a sheet under their pieces take the sheet a run at a time,
  // frames without one start from nothing, and either takes the scene pixel
  // only where a piece, the lamp or the label (or, without a sheet, the
  // vignette) may change it: every pixel as sceneFramePixel has it, in runs
  // with pieces and runs without.
  struct Case {
    const char* name;
    void (*change)(deduv::SceneFrame&);
  };
  const Case cases[] = {
      {"pieces, scene vignette", [](deduv::SceneFrame&) {}},
      {"no vignette, sheet vignette",
       [](deduv::SceneFrame& f) {
         f.scene.vignette = 0;
         // The vignette moves from the scene to the sheet. It then belongs to the sheet's own rows
         // and no longer touches what the pieces draw over them.
         f.background.vignette = 0.4f, f.background.vignetteSoftness = 0.5f;
       }},
      {"turned, zoomed view",
       [](deduv::SceneFrame& f) {
         f.scene.viewCos = std::cos(0.3f), f.scene.viewSin = std::sin(0.3f);
         f.scene.viewScale = 0.7f;
         f.scene.viewX += 41;
       }},
      {"lamp",
       [](deduv::SceneFrame& f) {
         f.scene.lightStrength = 0.8f, f.scene.lightX = 200, f.scene.lightY = 60, f.scene.lightRadius = 150;
         f.scene.lightWarmth = 0.5f;
       }},
      {"label",
       [](deduv::SceneFrame& f) {
         const int32_t slot = scene_test::addPicture(f, scene_test::bytePicture(40, 20, [](int x, int y) {
           return std::array<int, 4>{(x * 9) % 256, (y * 13) % 256, 90, (x + y) % 2 ? 255 : 128};
         }));
         f.scene.labelSlot = slot + 1, f.scene.labelX = 500, f.scene.labelY = 120;
       }},
      {"no pieces in reach of most runs",
       [](deduv::SceneFrame& f) {
         // Piece 0 stays where it is, so the frame has runs that need the scene pixel next to many
         // that take the sheet as it is.
         for (size_t i = 1; i < f.pieces.size(); ++i) f.pieces[i].cx = -5000;
       }},
      {"parallax (the one-pixel loop)", [](deduv::SceneFrame& f) { f.scene.deduvParallax = 0.3f; }},
      {"no sheet", [](deduv::SceneFrame& f) { f.scene.deduvOn = 0; }},
      {"no sheet, no vignette, most runs empty",
       [](deduv::SceneFrame& f) {
         f.scene.deduvOn = 0, f.scene.vignette = 0;
         for (size_t i = 2; i < f.pieces.size(); ++i) f.pieces[i].cx = -5000;
       }},
      {"no sheet, lamp",
       [](deduv::SceneFrame& f) {
         f.scene.deduvOn = 0, f.scene.vignette = 0;
         // A strong lamp over no sheet: runs without a piece may not simply be left empty if the
         // lamp reaches them.
         f.scene.lightStrength = 3.0f, f.scene.lightX = 300, f.scene.lightY = 60, f.scene.lightRadius = 90;
       }},
      {"no sheet, soft wipe (the one-pixel loop)",
       [](deduv::SceneFrame& f) {
         f.scene.deduvOn = 0;
         f.scene.transitionMode = 2, f.scene.wipeProgress = 0.45f;
         // The second view is shifted and zoomed but not turned, hence the cosine of 1.
         f.scene.toViewX = f.scene.viewX + 150, f.scene.toViewScale = 1.4f, f.scene.toViewCos = 1;
       }},
  };
  const int w = 700, h = 160;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deduv::SceneFrame f = busyFrame(w, h, false, false);
    for (size_t i = 0; i < f.pieces.size(); ++i) {
      f.pieces[i].cx = 40 + 120 * float(i);
      f.pieces[i].cy = 30 + 20 * float(i);
    }
    c.change(f);
    Image img(0, 0, w, h);
    const deduv::RenderRect rect{5, 2, w - 3, h - 1};
    f.drawCpu(img.win, rect, deduv::workerPool());
    EXPECT_EQ(pixelsUnlikeTheFramePixel(f, img, rect, deduv::tileLibrary()), 0);
    // The pixel just left of the rectangle's first one, where a run that started too early would
    // write first.
    EXPECT_EQ(img.at(rect.x0 - 1, rect.y0)[0], kSentinel) << "outside the rectangle";
  }
}

TEST(SceneDrawMirror, TheMirrorGetsTheRowsOfTheLastPass) {
  // The mirror is written by the scene, print or blur pass, whichever is
  // last; the frame itself is the same as without a mirror. The large sheet
  // streams its rows, into a padded window whose rows are not all aligned.
  struct Case {
    const char* name;
    // With pad 4 the large window's rows are 20496 bytes, a multiple of 16, so each row has the
    // same 16-byte alignment. With pad 6 they are 20504 bytes and the alignment alternates, so
    // streamed writes need both ways of starting a row.
    int w, h, pad;
    bool sheetOnly, print, blur;
  } cases[] = {
      {"scene rows", 240, 135, 0, false, false, false},
      {"print last", 240, 135, 4, false, true, false},
      {"blur last", 240, 135, 0, false, false, true},
      {"print then blur", 240, 135, 0, false, true, true},
      {"sheet rows", 240, 135, 4, true, false, false},
      {"large sheet", 1280, 900, 6, true, false, false},
      {"large aligned sheet", 1280, 900, 4, true, false, false},
      {"large scene", 1280, 900, 6, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deduv::SceneFrame f = busyFrame(c.w, c.h, c.print, c.blur);
    if (c.sheetOnly) {
      // The vector and the count must change together: a count left above zero would send the draw
      // past the end of an empty vector.
      f.pieces.clear();
      f.scene.pieceCount = 0;
    }
    Image plain(0, 0, c.w, c.h, c.pad), mirrored(0, 0, c.w, c.h, c.pad);
    const deduv::RenderRect rect{3, 2, c.w - 1, c.h - 3};
    // The mirror is packed: it holds the rectangle's pixels and no padding. For the 240 wide cases
    // a row is 236 * 4 = 944 floats, whatever the window's stride.
    const size_t row = size_t(rect.x1 - rect.x0) * 4;
    std::vector<float> mirror(row * size_t(rect.y1 - rect.y0), kSentinel);
    f.drawCpu(plain.win, rect, deduv::workerPool());
    f.drawCpu(mirrored.win, rect, deduv::workerPool(), mirror.data());
    // Compares whole buffers, so asking for a mirror may not change the image, its padding or the
    // pixels outside the rectangle.
    ASSERT_EQ(std::memcmp(plain.px.data(), mirrored.px.data(), plain.px.size() * sizeof(float)), 0);
    // Row 0 of the mirror is row rect.y0 of the window, and its first pixel is rect.x0; both
    // offsets must come off when indexing it.
    for (int y = rect.y0; y < rect.y1; ++y)
      ASSERT_EQ(std::memcmp(mirror.data() + size_t(y - rect.y0) * row, mirrored.at(rect.x0, y), row * sizeof(float)), 0)
          << "row " << y;
  }
}

TEST(SceneDrawBlur, BlurredFramesAreThePassesOfThePixelForm) {
  // A blurred frame is the pixel form's two passes over the frame drawn
  // without the blur, taps clamped to the window's edges.
  const int w = 300, h = 120;
  for (bool sheetOnly : {true, false}) {
    SCOPED_TRACE(sheetOnly ? "sheet alone" : "sheet and pieces");
    deduv::SceneFrame f = busyFrame(w, h, false, true);
    if (sheetOnly) {
      f.pieces.clear();
      f.scene.pieceCount = 0;
    }
    deduv::SceneFrame sharp = f;
    // A sigma of zero turns the blur off, so this frame gives the pixels that the blur takes as
    // its input.
    sharp.blur.sigma = 0;
    // The full width is drawn, so the horizontal taps find drawn pixels or clamp at the window's
    // edge. A narrower rectangle would let them read the sentinel in the plain image.
    const deduv::RenderRect rect{0, 3, w, h - 2};
    Image got(0, 0, w, h), plain(0, 0, w, h);
    f.drawCpu(got.win, rect, deduv::workerPool());
    sharp.drawCpu(plain.win, rect, deduv::workerPool());

    pk::BlurU across = f.blur, down = f.blur;
    // Across first and down second, as the draw does it. The other order is equal on paper but
    // rounds differently, and the compare below is on bytes.
    across.vertical = 0;
    down.vertical = 1;
    const int rw = rect.x1 - rect.x0, rh = rect.y1 - rect.y0;
    std::vector<float> mid(size_t(rw) * rh * 4);
    for (int y = rect.y0; y < rect.y1; ++y)
      for (int x = rect.x0; x < rect.x1; ++x) {
        const Rgba c = deduv::blurPixel(across, plain.px.data(), plain.win.desc(), x, y);
        float* m = mid.data() + (size_t(y - rect.y0) * rw + size_t(x - rect.x0)) * 4;
        m[0] = c.r, m[1] = c.g, m[2] = c.b, m[3] = c.a;
      }
    pk::ImgDesc midDesc{};
    // The second pass sees the rectangle as its whole window, so vertical taps clamp at rows 3 and
    // 117 and do not reach the undrawn rows beyond.
    midDesc.x0 = rect.x0, midDesc.y0 = rect.y0, midDesc.x1 = rect.x1, midDesc.y1 = rect.y1, midDesc.stride = rw * 4;
    int wrong = 0;
    for (int y = rect.y0; y < rect.y1; ++y)
      for (int x = rect.x0; x < rect.x1; ++x) {
        const Rgba c = deduv::blurPixel(down, mid.data(), midDesc, x, y);
        const float want[4] = {c.r, c.g, c.b, c.a};
        if (std::memcmp(got.at(x, y), want, sizeof want) != 0 && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(got.at(0, 0)[0], kSentinel) << "outside the rectangle";
  }
}

}}  // namespace VELLORA_TEST_FILE
