// The CPU rig's drop shadow steps against their scalar forms: the blur of
// images with one channel or several holding values (through rigBoxPass
// along rows, then along columns), a shadow source blurred and composited
// (against the same shadow scanned afresh, and the pixel maths), and a card
// written outside the rig with its live part declared rather than scanned.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "deduv/pixel/rig_pixel.h"
#include "deduv/rig.h"
#include "deduv/worker_pool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::RigBackend;
using deduv::RImgPtr;

std::vector<float> download(RigBackend& rig, const RImgPtr& img) {
  std::vector<float> out(size_t(img->width) * img->height * 4);
  rig.download(*img, out.data());
  return out;
}

// Bit for bit, but that any NaN matches any NaN: the box passes' compiled
// forms may give a NaN of another sign.
bool sameFloats(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  return true;
}

// The blur as the plain passes take it: the channels holding a value other
// than +-0 (the others left as they are), each row and then each column
// through three box passes.
std::vector<float> scalarBlur(std::vector<float> px, int w, int h, const int r[3]) {
  bool used[4] = {false, false, false, false};
  for (size_t i = 0; i < px.size(); ++i)
    if (px[i] != 0.0f) used[i & 3] = true;
  std::vector<float> a(px.size()), b(px.size());
  for (int c = 0; c < 4; ++c) {
    if (!used[c]) continue;
    for (int y = 0; y < h; ++y) {
      const size_t o = size_t(y) * w * 4 + c;
      deduv::rigBoxPass(px.data() + o, a.data() + o, w, 4, r[0]);
      deduv::rigBoxPass(a.data() + o, b.data() + o, w, 4, r[1]);
      deduv::rigBoxPass(b.data() + o, a.data() + o, w, 4, r[2]);
    }
    for (int x = 0; x < w; ++x) {
      const size_t o = size_t(x) * 4 + c;
      const int64_t step = int64_t(w) * 4;
      deduv::rigBoxPass(a.data() + o, b.data() + o, h, step, r[0]);
      deduv::rigBoxPass(b.data() + o, a.data() + o, h, step, r[1]);
      deduv::rigBoxPass(a.data() + o, px.data() + o, h, step, r[2]);
    }
  }
  return px;
}

// w x h pixels, the channels in `chans` (bit c: channel c) holding values
// over the island [x0, x1) x [y0, y1), odd values among them; the rest +0,
// with -0 sprinkled in the channels left out.
std::vector<float> island(int w, int h, unsigned chans, int x0, int y0, int x1, int y1) {
  const float odd[] = {-0.0f, INFINITY, NAN, 1e-40f, -3.5f, 1e30f};
  std::vector<float> v(size_t(w) * h * 4, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        float& p = v[(size_t(y) * w + x) * 4 + c];
        if (!(chans >> c & 1u)) {
          if ((x + 2 * y + c) % 7 == 0) p = -0.0f;
          continue;
        }
        if (x < x0 || x >= x1 || y < y0 || y >= y1) continue;
        const int k = x * 7 + y * 3 + c;
        p = k % 23 == 0 ? odd[k % 6] : float((k * 37) % 101) / 101.0f;
      }
  return v;
}

TEST(RigShadow, BlurMatchesTheBoxPasses) {
  deduv::WorkerPool pool(4);
  RigBackend& rig = deduv::cpuRigFor(pool);
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {5, 3}, {16, 4}, {17, 9}, {41, 23}, {70, 5}};
  const int radii[][3] = {{1, 2, 3}, {0, 2, 0}, {3, 0, 0}, {6, 6, 6}};
  // Alpha alone (a shadow), one colour alone, two channels, all four, none.
  const unsigned chans[] = {8u, 1u, 4u, 9u, 15u, 0u};
  for (const auto& s : sizes)
    for (const auto& r : radii)
      for (unsigned ch : chans)
        for (int whole = 0; whole < 2; ++whole) {
          SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " r " + std::to_string(r[0]) + "," +
                       std::to_string(r[1]) + "," + std::to_string(r[2]) + " chans " + std::to_string(ch) +
                       (whole ? " whole" : " island"));
          const auto px = whole ? island(s.w, s.h, ch, 0, 0, s.w, s.h)
                                : island(s.w, s.h, ch, s.w / 3, s.h / 3, s.w / 3 + 2, s.h / 3 + 1);
          const RImgPtr img = rig.upload(px.data(), s.w, s.h, 0, 0, s.w, s.h);
          rig.blur(r[0], r[1], r[2], *img);
          const auto got = download(rig, img);
          const auto want = scalarBlur(px, s.w, s.h, r);
          ASSERT_TRUE(sameFloats(got, want));
          // One channel alone blurs bit for bit as it does beside another
          // (NaNs' signs too).
          for (int c = 0; c < 4; ++c) {
            if (ch != (1u << c)) continue;
            auto beside = px;
            for (size_t i = size_t((c + 1) % 4); i < beside.size(); i += 4) beside[i] = 0.25f;
            const RImgPtr two = rig.upload(beside.data(), s.w, s.h, 0, 0, s.w, s.h);
            rig.blur(r[0], r[1], r[2], *two);
            const auto pair = download(rig, two);
            for (size_t i = size_t(c); i < got.size(); i += 4)
              ASSERT_EQ(std::memcmp(&got[i], &pair[i], sizeof(float)), 0) << "float " << i;
          }
        }
}

// A card island shadowed as a card's drop shadow is: its source at half
// and full size, blurred, then composited with and without a tape layer.
TEST(RigShadow, ShadowSourceBlurAndCompositeMatchTheScalarForms) {
  deduv::WorkerPool pool(3);
  RigBackend& rig = deduv::cpuRigFor(pool);
  constexpr int FW = 90, FH = 60, BX = 7, BY = 4, BW = 71, BH = 45;
  const struct {
    const char* what;
    int x0, y0, x1, y1;
  } islands[] = {{"middle", 20, 12, 40, 30}, {"edge", 0, 20, 9, 45}, {"none", 0, 0, 0, 0}};
  for (const auto& is : islands)
    for (int factor = 1; factor <= 2; ++factor)
      for (int withTape = 0; withTape <= 1; ++withTape) {
        SCOPED_TRACE(std::string(is.what) + " factor " + std::to_string(factor) + " tape " +
                     std::to_string(withTape));
        const auto cardPx = island(BW, BH, 15, is.x0, is.y0, is.x1, is.y1);
        const auto tapePx = island(BW, BH, 15, is.x1 - 3, is.y0, is.x1 + 6, is.y0 + 8);
        const RImgPtr card = rig.upload(cardPx.data(), FW, FH, BX, BY, BW, BH);
        const RImgPtr tape = rig.upload(tapePx.data(), FW, FH, BX, BY, BW, BH);
        const int sw = (BW + factor - 1) / factor, sh = (BH + factor - 1) / factor;
        const pk::RShSrcU su{2.5f, -1.75f, factor, BX, BY, {}};
        const RImgPtr shadow = rig.makeImage(sw, sh, 0, 0, sw, sh, false);
        rig.shadowSource(su, deduv::rigView(card), *shadow);
        std::vector<float> want(size_t(sw) * sh * 4);
        for (int y = 0; y < sh; ++y)
          for (int x = 0; x < sw; ++x) {
            const deduv::Rgba c = deduv::rigShadowSourcePixel(su, deduv::rigView(card), x, y);
            std::memcpy(&want[(size_t(y) * sw + x) * 4], &c, sizeof c);
          }
        ASSERT_EQ(std::memcmp(download(rig, shadow).data(), want.data(), want.size() * sizeof(float)), 0);
        const int r[3] = {2, 3, 2};
        rig.blur(r[0], r[1], r[2], *shadow);
        const auto blurred = download(rig, shadow);
        ASSERT_TRUE(sameFloats(blurred, scalarBlur(want, sw, sh, r)));
        const pk::RShCompU u{0.7f, 0.3f, 0.9f, factor, sw, sh, BX, BY, withTape, 1, {}};
        const RImgPtr out = rig.makeImage(FW, FH, BX, BY, BW, BH, false);
        rig.shadowComposite(u, deduv::rigView(card), shadow->pixels, deduv::rigView(tape), *out);
        const auto got = download(rig, out);
        // The same shadow scanned afresh (its live cells not known) gives
        // the same pixels; both follow the pixel maths (any NaN for a NaN).
        const RImgPtr fresh = rig.upload(blurred.data(), sw, sh, 0, 0, sw, sh);
        const RImgPtr scanned = rig.makeImage(FW, FH, BX, BY, BW, BH, false);
        rig.shadowComposite(u, deduv::rigView(card), fresh->pixels, deduv::rigView(tape), *scanned);
        ASSERT_EQ(std::memcmp(download(rig, scanned).data(), got.data(), got.size() * sizeof(float)), 0);
        std::vector<float> maths(got.size());
        for (int y = 0; y < BH; ++y)
          for (int x = 0; x < BW; ++x) {
            const deduv::Rgba c = deduv::rigShadowCompositePixel(u, deduv::rigView(card), blurred.data(),
                                                                 deduv::rigView(tape), BX + x, BY + y);
            std::memcpy(&maths[(size_t(y) * BW + x) * 4], &c, sizeof c);
          }
        EXPECT_TRUE(sameFloats(got, maths));
      }
}

// An image written outside the rig, its live part declared (exactly, and
// loosely over the whole window), reads as the same image scanned.
TEST(RigShadow, DeclaredLivePartsReadAsScannedOnes) {
  deduv::WorkerPool pool(3);
  RigBackend& rig = deduv::cpuRigFor(pool);
  constexpr int FW = 64, FH = 48, BX = 5, BY = 3, BW = 50, BH = 37;
  const auto px = island(BW, BH, 15, 12, 9, 30, 20);
  const pk::RShSrcU su{1.5f, 2.0f, 2, BX, BY, {}};
  const int sw = (BW + 1) / 2, sh = (BH + 1) / 2;
  const auto shadowOf = [&](const RImgPtr& card) {
    const RImgPtr shadow = rig.makeImage(sw, sh, 0, 0, sw, sh, false);
    rig.shadowSource(su, deduv::rigView(card), *shadow);
    return download(rig, shadow);
  };
  const RImgPtr scanned = rig.upload(px.data(), FW, FH, BX, BY, BW, BH);
  const auto want = shadowOf(scanned);
  const struct {
    int x0, y0, x1, y1;
  } parts[] = {{BX + 12, BY + 9, BX + 30, BY + 20}, {BX, BY, BX + BW, BY + BH}, {-100, -100, 500, 500}};
  for (const auto& p : parts) {
    const RImgPtr card = rig.makeImage(FW, FH, BX, BY, BW, BH, false);
    std::memcpy(card->pixels, px.data(), px.size() * sizeof(float));
    rig.wroteOutside(*card, p.x0, p.y0, p.x1, p.y1);
    const auto got = shadowOf(card);
    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
