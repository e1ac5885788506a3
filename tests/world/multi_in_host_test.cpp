// Vellora Multi-Input through the host, in its default and strict profile:
// the inputs stacked premultiplied with Source at the bottom, and what it
// does with inputs that are not float RGBA.
#include "ofxImageEffect.h"
#include "unlisted_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Colour = std::array<float, 4>;

class MultiIn : public UnlistedHost {
 protected:
  // Hides the base make, so the tests here needn't name the effect or the 160 x 90 frame; tune is
  // passed on for tests that need other clip settings.
  vh::Instance* make(const std::function<void(vh::InstanceSettings&)>& tune = {}) {
    return UnlistedHost::make(kMultiIn, 160, 90, "general", tune);
  }
  // ASSERT_TRUE leaves only this helper, before a null pointer is read; the calling test carries
  // on with its next line.
  static void expectPixel(const vh::Image& img, int x, int y, Colour want) {
    const float* p = img.at(x, y);
    ASSERT_TRUE(p);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[c], want[size_t(c)], 1e-6) << x << "," << y << " channel " << c;
  }
};

TEST_P(MultiIn, SourceAloneShowsInsideItsBoundsAndTransparentBlackElsewhere) {
  make();
  // Smaller than the 160 x 90 frame, so (99, 59) is the last pixel inside, while x = 100 and y =
  // 60 are the first ones outside.
  ASSERT_EQ(instance->setClipImage("Source", plain(100, 60, {0.2f, 0.4f, 0.6f, 1})), kOfxStatOK);
  const vh::RenderResult r = render();
  expectPixel(r.image, 0, 0, {0.2f, 0.4f, 0.6f, 1});
  expectPixel(r.image, 99, 59, {0.2f, 0.4f, 0.6f, 1});
  expectPixel(r.image, 100, 10, {0, 0, 0, 0});
  expectPixel(r.image, 10, 60, {0, 0, 0, 0});
  expectPixel(r.image, 159, 89, {0, 0, 0, 0});
}

TEST_P(MultiIn, LaterInputsGoOverEarlierOnesPremultiplied) {
  make();
  ASSERT_EQ(instance->setClipImage("Source", plain(160, 90, {1, 0, 0, 1})), kOfxStatOK);
  // Element3: opaque blue on the left half, half-covering blue on the right.
  ASSERT_EQ(instance->setClipImage("Element3", image(160, 90,
                                                     [](int x, int) {
                                                       return x < 80 ? Colour{0, 0, 1, 1} : Colour{0, 0, 0.5f, 0.5f};
                                                     })),
            kOfxStatOK);
  const vh::RenderResult r = render();
  expectPixel(r.image, 10, 10, {0, 0, 1, 1});
  // Half-covering blue over opaque red: red 1 x (1 - 0.5) = 0.5, blue 0.5 + 0 = 0.5, alpha 0.5 + 1
  // x (1 - 0.5) = 1.
  expectPixel(r.image, 120, 10, {0.5f, 0, 0.5f, 1});
}

TEST_P(MultiIn, AnEightBitInputIsSkippedWithItsLineAndTheOthersStillStack) {
  make([](vh::InstanceSettings& s) { s.clips["Element2"].imagePixelDepth = kOfxBitDepthByte; });
  ASSERT_EQ(instance->setClipImage("Source", plain(160, 90, {1, 0, 0, 1})), kOfxStatOK);
  // Opaque green over the whole frame: if this input were stacked, (100, 50) would come out green
  // instead of Source's red.
  ASSERT_EQ(instance->setClipImage("Element2", plain(160, 90, {0, 1, 0, 1})), kOfxStatOK);
  ASSERT_EQ(instance->setClipImage("Element4", plain(40, 30, {0, 0, 1, 1})), kOfxStatOK);
  const vh::RenderResult r = render();
  EXPECT_EQ(logged("not float: img="), 1u);
  EXPECT_EQ(logged(" depth=1"), 1u);
  expectPixel(r.image, 10, 10, {0, 0, 1, 1});
  expectPixel(r.image, 100, 50, {1, 0, 0, 1});
}

TEST_P(MultiIn, ComponentsNoneAreUsedAsRgbaAndRgbIsRefused) {
  make([](vh::InstanceSettings& s) {
    s.clips["Element2"].imageComponents = kOfxImageComponentNone;
    s.clips["Element3"].imageComponents = kOfxImageComponentRGB;
  });
  ASSERT_EQ(instance->setClipImage("Source", plain(160, 90, {1, 0, 0, 1})), kOfxStatOK);
  ASSERT_EQ(instance->setClipImage("Element2", plain(80, 90, {0, 1, 0, 1})), kOfxStatOK);
  // The sizes differ so that the log lines can be told apart by width, 80 for Element2 and 160 for
  // Element3.
  ASSERT_EQ(instance->setClipImage("Element3", plain(160, 45, {0, 0, 1, 1})), kOfxStatOK);
  const vh::RenderResult r = render();
  EXPECT_EQ(logged("components 0 (row bytes "), 1u);
  EXPECT_EQ(logged(", width 80): used as RGBA"), 1u);
  EXPECT_EQ(logged(", width 160): refused"), 1u);
  // Both elements cover this pixel and Element3 would lie on top, so green shows that Element2 was
  // used and Element3 left out. At (100, 10) only Element3 covers Source, and red still shows.
  expectPixel(r.image, 10, 10, {0, 1, 0, 1});
  expectPixel(r.image, 100, 10, {1, 0, 0, 1});
}

VELLORA_BOTH_PROFILES(MultiIn);

}  // namespace

}}  // namespace VELLORA_TEST_FILE
