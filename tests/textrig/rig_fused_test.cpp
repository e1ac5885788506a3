// An operation and the gain after it in one pass (the CPU rig's mergeGain,
// cornerGain and shadowCompositeGain) against the two operations in turn,
// bit for bit: odd image sizes down to one row and one column, pools of 1, 2
// and 8 threads (bands of one row on the short images), inputs with clear
// runs, negative zeros, infinities and NaN, and gains that are negative,
// zero, huge or not finite (those take the two-pass form).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deduv/pixel/rig_pixel.h"
#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "textrig_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::RigBackend;
using deduv::RImgPtr;
using deduv::rigView;

// The pattern with the awkward values sprinkled in.
std::vector<float> oddPattern(int w, int h, int seed) {
  std::vector<float> v = textrig_test::pattern(w, h, seed, 4);
  const float odd[] = {-0.0f, INFINITY, -INFINITY, NAN};
  // The three rules run in order and the later ones overwrite the earlier. Pixel 28 is in a clear
  // run (28 % 9 = 1) but ends as negative zeros (28 % 23 = 5). Pixel 38 is also clear, then gets
  // an infinity in channel 38 % 4 = 2. These put awkward values right inside runs that a pass
  // might skip as clear. The NaN first comes at pixel 100, so smaller images don't get one from
  // here.
  for (size_t i = 0; i < v.size() / 4; ++i) {
    float* p = &v[i * 4];
    if (i % 9 < 3) p[0] = p[1] = p[2] = p[3] = 0.0f;  // clear runs
    if (i % 23 == 5) p[0] = p[1] = p[2] = p[3] = -0.0f;
    if (i % 31 == 7) p[i % 4] = odd[(i / 31) % 4];
  }
  return v;
}

std::vector<float> download(RigBackend& r, const RImgPtr& img) {
  // The buffer covers the image's own window, four floats a pixel, and not the full frame the
  // window sits in.
  std::vector<float> v(size_t(img->width) * size_t(img->height) * 4);
  r.download(*img, v.data());
  return v;
}

// One of the fused forms: run(rig, gain, out) with gain null for the
// operation alone.
struct Form {
  std::string name;
  std::function<void(RigBackend&, const pk::RGainU*, deduv::RImg&)> run;
};

TEST(RigFused, OperationThenGainInOnePassMatchesTheTwoInTurn) {
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {1, 7}, {7, 1}, {3, 5}, {17, 9}, {37, 23}};
  // 3e38 is finite, but it overflows a float as soon as it multiplies a value above about 1.13, so
  // infinities also arise from a finite gain.
  const pk::RGainU gains[] = {
      {1.5f, 0.5f, 2.0f, 0.7f, 0.9f, 0, {}},        {-1.0f, -0.0f, 0.0f, 1.0f, 1.0f, 0, {}},
      {0.25f, 0.25f, 0.25f, 0.25f, 1.0f, 1, {}},    {3e38f, 1e-30f, 7.0f, -2.0f, -0.5f, 0, {}},
      {INFINITY, 1.0f, 1.0f, 1.0f, 1.0f, 0, {}},    {1.0f, NAN, 1.0f, 1.0f, 1.0f, 0, {}},
      {1.0f, 1.0f, 1.0f, 1.0f, -INFINITY, 0, {}}};
  for (int threads : {1, 2, 8}) {
    // The pool is declared ahead of the images and so is destroyed after them.
    deduv::WorkerPool pool(threads);
    RigBackend& rig = deduv::cpuRigFor(pool);
    // Eight rows of 16 four-byte pixels, each row followed by 8 bytes of padding: a stride of 72
    // bytes, 576 in all. The padding holds pattern bytes too, so stepping by 64 instead of the
    // stride would show in the result.
    auto bitmap = std::make_shared<std::vector<uint8_t>>(8 * (16 * 4 + 8));
    for (size_t i = 0; i < bitmap->size(); ++i) (*bitmap)[i] = uint8_t((i * 37) % 256);
    const RImgPtr bake = rig.bake(bitmap, bitmap->data(), 16, 8, 16 * 4 + 8);
    for (const auto& size : sizes) {
      // The output starts at (3, 2), which leaves 3 columns on either side and 2 rows above and
      // below. The offset window starts one pixel further along both axes. At 3 x 5 it covers
      // columns 4 to 6 against the output's 3 to 5, and at 1 x 1 the two don't meet at all.
      const int W = size.w + 6, H = size.h + 4;  // the frame; the output sits inside it
      const auto a = oddPattern(W, H, 1), b = oddPattern(W, H, 2), part = oddPattern(size.w, size.h, 3);
      const RImgPtr whole = rig.upload(a.data(), W, H, 0, 0, W, H);
      const RImgPtr other = rig.upload(b.data(), W, H, 0, 0, W, H);
      // A window crossing the output's edges, and a clear image.
      const RImgPtr offset = rig.upload(part.data(), W, H, 4, 3, size.w, size.h);
      const std::vector<float> none(size_t(W) * H * 4, 0.0f);
      const RImgPtr clear = rig.upload(none.data(), W, H, 0, 0, W, H);
      // This size has to agree with sw and sh in the shadow composite form below, since the rig
      // gets a bare pointer and takes the dimensions from the parameters. An output 37 wide gives
      // (37 + 1) / 2 + 1 = 20.
      const auto shadowData = oddPattern((size.w + 1) / 2 + 1, (size.h + 1) / 2 + 1, 4);
      // There are 48 merges, 4 corner maps and 12 shadow composites, 64 forms in all. With 7 gains
      // that is 448 comparisons per size, and over 6 sizes and 3 pools 8064. The forms run after
      // the loops that build them have ended, so the lambdas copy the loop variables and hold by
      // reference just what lives until the end of this size.
      std::vector<Form> forms;
      for (int op = 0; op < 4; ++op)
        for (int apply = 0; apply < 4; ++apply)
          for (const RImgPtr& bg : {whole, offset, clear})
            forms.push_back({"merge op " + std::to_string(op) + " apply " + std::to_string(apply),
                             [&, op, apply, bg](RigBackend& r, const pk::RGainU* g, deduv::RImg& out) {
                               pk::RMergeU u{};
                               // Off centre, scaled and turned by 0.3 radians, so the foreground
                               // isn't read along whole rows of pixels. The cosine and sine must
                               // come from the same angle.
                               u.centreX = W * 0.45f;
                               u.centreY = H * 0.55f;
                               u.size = 0.8f;
                               u.cosA = std::cos(0.3f);
                               u.sinA = std::sin(0.3f);
                               u.fgWidth = 16;
                               u.fgHeight = 8;
                               u.blend = 0.8f;
                               u.gain = 1.2f;
                               // Each operator meets all four edge settings as the apply mode
                               // changes, without a further loop. Operator 1 with apply mode 2,
                               // for example, takes 3.
                               u.edges = (op + apply) % 4;
                               u.op = op;
                               u.applyMode = apply;
                               // Apply mode 2 reads a frame-sized float image with the awkward
                               // values in it. The other modes read the baked 8-bit bitmap.
                               const pk::RView fg = rigView(apply == 2 ? other : bake);
                               if (g)
                                 r.mergeGain(u, rigView(bg), fg, pk::RView{}, *g, out);
                               else
                                 r.merge(u, rigView(bg), fg, pk::RView{}, out);
                             }});
      // The baked bitmap is a source here as well. Its 16 x 8 size differs from the frame's, so
      // source and frame dimensions can't be swapped unnoticed.
      for (const RImgPtr& src : {whole, offset, clear, bake})
        forms.push_back({"corner", [&, src](RigBackend& r, const pk::RGainU* g, deduv::RImg& out) {
                           // The map has some shear, and the 0.002 and 0.001 beside the final 1
                           // aren't zero, so a shortcut that holds for plain scaling alone would
                           // give other pixels.
                           pk::RCornerU u{{1.0f / W, 0.1f / W, 0, -0.05f / H, 1.0f / H, 0, 0.002f, 0.001f, 1}, 1, {}};
                           if (g)
                             r.cornerGain(u, rigView(src), *g, out);
                           else
                             r.corner(u, rigView(src), out);
                         }});
      for (int factor = 1; factor <= 2; ++factor)
        for (int withFg = 0; withFg < 2; ++withFg)
          for (const RImgPtr& base : {whole, offset, clear})
            forms.push_back({"shadow composite", [&, factor, withFg, base](RigBackend& r, const pk::RGainU* g,
                                                                          deduv::RImg& out) {
                               // The shadow buffer has the same size for both factors, and the
                               // factor changes just how it is read.
                               const int sw = (size.w + 1) / 2 + 1, sh = (size.h + 1) / 2 + 1;
                               pk::RShCompU u{0.7f, 0.3f, 0.9f, factor, sw, sh, 2, 1, withFg, 1, {}};
                               if (g)
                                 r.shadowCompositeGain(u, rigView(base), shadowData.data(), rigView(offset), *g, out);
                               else
                                 r.shadowComposite(u, rigView(base), shadowData.data(), rigView(offset), out);
                             }});
      for (const Form& form : forms)
        for (const pk::RGainU& gain : gains) {
          SCOPED_TRACE(testing::Message() << form.name << ", " << size.w << " x " << size.h << ", " << threads
                                          << " threads, gain " << gain.red << " " << gain.green << " "
                                          << gain.blend);
          // The two-pass route needs an image of its own between the passes. All three share one
          // window, so their buffers can be compared from start to end.
          const RImgPtr step = rig.makeImage(W, H, 3, 2, size.w, size.h, false);
          const RImgPtr twice = rig.makeImage(W, H, 3, 2, size.w, size.h, false);
          const RImgPtr once = rig.makeImage(W, H, 3, 2, size.w, size.h, false);
          std::fill(once->pixels, once->pixels + size_t(size.w) * size.h * 4, 5.5f);  // every pixel written
          // The operation alone goes to `step`, the gain takes `step` to `twice`, and the fused
          // call writes `once` directly. Both routes get identical parameters, as the form builds
          // them afresh on each call.
          form.run(rig, nullptr, *step);
          rig.gain(gain, rigView(step), rigView(nullptr), *twice);
          form.run(rig, &gain, *once);
          const auto want = download(rig, twice), got = download(rig, once);
          // The bytes are compared because == would accept 0.0 for -0.0 and would reject a NaN
          // that matches its twin exactly. The assertion ends the test at the first mismatch, so
          // thousands more don't follow it.
          ASSERT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0);
        }
    }
  }
}

// A blank foreground (an empty view, whatever its other fields say) through
// every operator and apply mode, turned or as is, against the pixel maths.
TEST(RigFused, MergeOfABlankForegroundMatchesThePixelMaths) {
  deduv::WorkerPool pool(2);
  RigBackend& rig = deduv::cpuRigFor(pool);
  const int W = 23, H = 17;
  const auto bgData = oddPattern(W, H, 5), maskData = oddPattern(W, H, 6);
  const RImgPtr bg = rig.upload(bgData.data(), W, H, 0, 0, W, H);
  const RImgPtr mask = rig.upload(maskData.data(), W, H, 0, 0, W, H);
  // The pixel pointer stays null while width and height claim a 5 x 4 picture. Code that went by
  // the size and not by `empty` would read through that null pointer.
  pk::RView blank{};
  blank.empty = 1;
  blank.fullWidth = W;
  blank.fullHeight = H;
  blank.width = 5;
  blank.height = 4;
  // Operators, apply modes, identity and mask make 4 * 4 * 2 * 2 = 64 merges.
  for (int op = 0; op < 4; ++op)
    for (int apply = 0; apply < 4; ++apply)
      for (int identity = 0; identity < 2; ++identity)
        for (const pk::RView& m : {pk::RView{}, rigView(mask)}) {
          SCOPED_TRACE(testing::Message() << "op " << op << " apply " << apply << " identity " << identity
                                          << (m.pixels ? " masked" : ""));
          pk::RMergeU u{};
          u.centreX = 11.5f;
          u.centreY = 8.0f;
          u.size = 0.0f;  // the taps' positions divide by it
          u.cosA = 1.0f;
          u.fgWidth = 5;
          u.fgHeight = 4;
          u.blend = 0.75f;
          u.gain = 1.25f;
          u.op = op;
          u.applyMode = apply;
          u.identity = identity;
          // Odd apply modes invert the mask. The mask loop is the innermost one, so each of these
          // settings is run both with a mask and without.
          u.invertMask = apply & 1;
          // The window covers columns 1 to 20 and rows 2 to 16 of the 23 x 17 frame. As it doesn't
          // start at the origin, mixing up window and frame coordinates changes the result.
          const RImgPtr out = rig.makeImage(W, H, 1, 2, W - 3, H - 2, false);
          rig.merge(u, rigView(bg), blank, m, *out);
          const auto got = download(rig, out);
          for (int y = 0; y < out->height; ++y)
            for (int x = 0; x < out->width; ++x) {
              // The reference pixel is asked for in frame coordinates, while the downloaded buffer
              // is indexed from the window's corner. The comparison relies on Rgba being four
              // floats laid out as in the buffer.
              const deduv::Rgba want = deduv::rigMergePixel(u, rigView(bg), blank, m, out->x0 + x, out->y0 + y);
              ASSERT_EQ(std::memcmp(&got[(size_t(y) * out->width + x) * 4], &want, sizeof want), 0)
                  << "at " << out->x0 + x << "," << out->y0 + y;
            }
        }
}

// A merge that keeps a clear background clear records the span of the
// pixels it made; the operations after it read that span instead of
// scanning. Each reads the merge's image as it reads an untracked copy of
// it (which it scans), bit for bit.
TEST(RigFused, MergeOverClearSpanServesTheOperationsAfterIt) {
  deduv::WorkerPool pool(3);
  RigBackend& rig = deduv::cpuRigFor(pool);
  auto bitmap = std::make_shared<std::vector<uint8_t>>(8 * (16 * 4 + 8));
  for (size_t i = 0; i < bitmap->size(); ++i) (*bitmap)[i] = uint8_t((i * 53) % 256);
  const RImgPtr bake = rig.bake(bitmap, bitmap->data(), 16, 8, 16 * 4 + 8);
  const int W = 41, H = 29;
  // In turn: the whole frame, a small window inside it, one that hangs over the left edge and past
  // row 28, the last one, and a single pixel. The merge's output spans columns 2 to 38 and rows 1
  // to 26, so the third window crosses that too.
  const struct {
    int x0, y0, w, h;
  } windows[] = {{0, 0, W, H}, {9, 6, 7, 5}, {-3, 20, 12, 15}, {30, 2, 1, 1}};
  for (const auto& win : windows)
    for (int apply = 1; apply < 4; ++apply) {
      SCOPED_TRACE(testing::Message() << "window " << win.x0 << "," << win.y0 << " apply " << apply);
      // The indices below count floats and not pixels. The 7 x 5 window has 140 floats, and its
      // live run covers 17 to 69, so it begins in the middle of a pixel. Any four floats in a row
      // within the run hold at most one zero, so a pixel wholly inside it isn't clear.
      std::vector<float> bgData(size_t(win.w) * win.h * 4, 0.0f);
      // One live run in the middle of the window, with a negative zero.
      for (size_t i = bgData.size() / 8; i < bgData.size() / 2; ++i) bgData[i] = float(i % 7) / 8.0f;
      // This lies just past the live run, at float 71 of 140. In the 1 x 1 window it is float 3,
      // the last one, so the index stays in range.
      bgData[bgData.size() / 2 + 1] = -0.0f;
      const RImgPtr bg = rig.upload(bgData.data(), W, H, win.x0, win.y0, win.w, win.h);
      pk::RMergeU u{};
      u.centreX = 20.5f;
      u.centreY = 14.0f;
      u.size = 1.1f;
      u.cosA = 1.0f;
      u.fgWidth = 16;
      u.fgHeight = 8;
      u.blend = 0.9f;
      u.gain = 1.0f;
      u.applyMode = apply;
      const RImgPtr merged = rig.makeImage(W, H, 2, 1, W - 4, H - 3, false);
      rig.merge(u, rigView(bg), rigView(bake), pk::RView{}, *merged);
      const auto pixels = download(rig, merged);
      // The copy must have the merge's window and origin. With any other the later operations
      // would differ because of a shift and not because of the span.
      const RImgPtr copy = rig.upload(pixels.data(), W, H, 2, 1, W - 4, H - 3);
      // The corner map reads its source at transformed positions and the gain reads it in place.
      // Both write the full frame, so they also cover the border that the merged image leaves out.
      const std::vector<std::function<void(const RImgPtr&, deduv::RImg&)>> after = {
          [&](const RImgPtr& src, deduv::RImg& out) {
            pk::RCornerU c{{1.0f / W, 0.1f / W, 0, -0.05f / H, 1.0f / H, 0, 0.002f, 0.001f, 1}, 1, {}};
            rig.corner(c, rigView(src), out);
          },
          [&](const RImgPtr& src, deduv::RImg& out) {
            rig.gain(pk::RGainU{1.5f, 0.5f, 2.0f, 0.7f, 0.9f, 0, {}}, rigView(src), pk::RView{}, out);
          }};
      for (const auto& op : after) {
        const RImgPtr a = rig.makeImage(W, H, 0, 0, W, H, false), b = rig.makeImage(W, H, 0, 0, W, H, false);
        op(merged, *a);
        op(copy, *b);
        const auto va = download(rig, a), vb = download(rig, b);
        EXPECT_EQ(std::memcmp(va.data(), vb.data(), va.size() * sizeof(float)), 0);
      }
      // The shadow source writes a half-size image, 20 x 14, so it can't join the loop above with
      // its frame-sized outputs.
      const RImgPtr sa = rig.makeImage(W / 2, H / 2, 0, 0, W / 2, H / 2, false);
      const RImgPtr sb = rig.makeImage(W / 2, H / 2, 0, 0, W / 2, H / 2, false);
      const pk::RShSrcU src{1.5f, -2.25f, 2, 0, 0, {}};
      rig.shadowSource(src, rigView(merged), *sa);
      rig.shadowSource(src, rigView(copy), *sb);
      const auto va = download(rig, sa), vb = download(rig, sb);
      EXPECT_EQ(std::memcmp(va.data(), vb.data(), va.size() * sizeof(float)), 0);
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
