// Flat frames: the defaults the bake relies on and the two frame builders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "deduv/flat_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Only the dimensions are filled in, so a test using this may read sizes and the pointer but no
// pixels. The stride counts four per pixel with no padding, and a layout size left at 0 makes the
// pixel size count.
std::shared_ptr<deduv::Picture> pictureOf(int w, int h, int layoutW = 0, int layoutH = 0) {
  auto p = std::make_shared<deduv::Picture>();
  p->width = w;
  p->height = h;
  p->stride = w * 4;
  p->layoutWidth = layoutW;
  p->layoutHeight = layoutH;
  return p;
}

TEST(FlatFrameDefaults, ValuesTheBakeAndTheEffectsRelyOn) {
  const deduv::FlatFrame f;
  // Style: sheet textures on (grain >= 0.5), one line every twelfth, the
  // built-in blue, crinkle level 3 of the sheet, overlay choice 1.
  EXPECT_EQ(f.style.grain, 1.0);
  EXPECT_DOUBLE_EQ(f.style.lineSpacing, 1.0 / 12.0);
  // No real colour has a negative channel, so one here can stand for "no colour set" and leave the
  // built-in one in use.
  EXPECT_LT(f.style.lineColor[0], 0.0);
  EXPECT_TRUE(f.style.margin);
  EXPECT_FALSE(f.style.ruled);
  EXPECT_EQ(f.style.crinkleLevel, 3);
  EXPECT_EQ(f.style.deduvTexture, 1);
  EXPECT_EQ(f.style.zoom, 1.0);
  EXPECT_FALSE(f.style.fromBackground);

  EXPECT_TRUE(f.deduvOn);
  EXPECT_FALSE(f.cameraBoil);
  EXPECT_TRUE(f.items.empty());
  EXPECT_EQ(f.viewEnd, -1.0);  // move ends at the last frame of `duration`
  EXPECT_EQ(f.duration, 120.0);
  EXPECT_EQ(f.viewFrom, (std::array<double, 4>{0.5, 0.5, 1, 0}));
  // Start and end views are equal, so a default frame has no camera move.
  EXPECT_EQ(f.viewTo, f.viewFrom);
  EXPECT_EQ(f.transitionView, f.viewFrom);
  EXPECT_EQ(f.viewEase, 1);
  EXPECT_EQ(f.vignette, 0.3);
  // Not the overlay choice of style.deduvTexture: the element builder fills this field from the
  // settings' crinkle, and its 3 agrees with style.crinkleLevel.
  EXPECT_EQ(f.deduvTexture, 3);
  EXPECT_EQ(f.lightStrength, 0.0);  // lamp off
  EXPECT_FALSE(f.print.on);
  EXPECT_EQ(f.print.screenAngles, (std::array<double, 3>{15, 75, 45}));

  // Item overrides all defer to the frame.
  const deduv::FlatItem item;
  EXPECT_FALSE(item.picture);
  for (double v : {item.shadowStrength, item.shadowDistance, item.shadowBlur, item.edgeThickness, item.edgeRoughness,
                   item.edgeWaviness, item.textureAmount, item.grain, item.textureSize, item.textureFlicker,
                   item.stopMotion, item.wiggle, item.wander, item.exitAt})
    EXPECT_EQ(v, -1.0);
  // An angle or anchor may itself be -1, so NaN marks these as unset. NaN equals nothing, itself
  // included, hence isnan rather than a comparison.
  EXPECT_TRUE(std::isnan(item.shadowAngle));
  EXPECT_TRUE(std::isnan(item.anchorX));
  EXPECT_TRUE(std::isnan(item.anchorY));
  EXPECT_EQ(item.deduvTexture, 0);
  EXPECT_EQ(item.foldIn, -1);
  EXPECT_EQ(item.foldOut, -1);
  EXPECT_DOUBLE_EQ(item.deduvColor[1], 250.0 / 255.0);
}

TEST(BackgroundFlatFrame, CopiesTheStyleAndSetsTheView) {
  deduv::SceneStyle s;
  s.deduvColor = {0.2, 0.3, 0.4};
  s.zoom = 0;  // never a zero view zoom
  s.vignette = 0.6;
  s.vignetteSoftness = 0.9;
  s.wiggle = 3;
  s.wander = 0.4;
  s.stopMotion = 7;
  s.draft = true;
  s.lineKind = 5;
  const deduv::FlatFrame f = deduv::backgroundFlatFrame(s);
  EXPECT_EQ(f.style.deduvColor, s.deduvColor);
  EXPECT_EQ(f.style.lineKind, 5);
  EXPECT_TRUE(f.deduvOn);
  EXPECT_TRUE(f.draft);
  EXPECT_TRUE(f.cameraBoil);
  EXPECT_EQ(f.wiggle, 3);
  EXPECT_EQ(f.wander, 0.4);
  EXPECT_EQ(f.stopMotion, 7);
  // The zoom of 0 is raised to 0.02 at both ends of the move, so the view stays still as well as
  // nonzero.
  EXPECT_EQ(f.viewFrom[2], 0.02);
  EXPECT_EQ(f.viewTo[2], 0.02);
  EXPECT_EQ(f.viewFrom[0], 0.5);
  EXPECT_EQ(f.vignette, 0.6);
  EXPECT_EQ(f.vignetteSoftness, 0.9);
  EXPECT_TRUE(f.items.empty());

  // The same style is reused with its vignette still at 0.6, so the 0 expected below comes from
  // canvas mode alone.
  s.canvasMode = true;
  s.zoom = 1.5;
  const deduv::FlatFrame c = deduv::backgroundFlatFrame(s);
  EXPECT_FALSE(c.cameraBoil);
  EXPECT_EQ(c.vignette, 0.0);
  EXPECT_EQ(c.viewTo[2], 1.5);
}

TEST(ElementFlatFrame, NoPictureNoItemsAndTheSheetOff) {
  ElementSettings s;
  s.edgeThickness = 0.03;
  s.deduvStopMotion = 10;
  s.crinkle = 7;
  s.shadowAngle = 80;
  const deduv::FlatFrame f = deduv::elementFlatFrame(s, nullptr, 1920, 1080);
  EXPECT_TRUE(f.items.empty());
  EXPECT_FALSE(f.deduvOn);
  EXPECT_EQ(f.vignette, 0.0);
  EXPECT_FALSE(f.cameraBoil);
  // 0.03 / 1.875 is 0.016, and times 1920 / 1080 that gives about 0.0284. The result depends on
  // the frame's shape, which is why a zero height needs its own check below.
  EXPECT_DOUBLE_EQ(f.edgeThickness, 0.03 / 1.875 * 1920.0 / 1080.0);
  // Ten frames at 30 fps last a third of a second, and 8 steps in that time make 24 a second.
  EXPECT_DOUBLE_EQ(f.stopMotion, 8.0);  // 10 frames at 30 fps
  EXPECT_EQ(f.deduvTexture, 7);
  EXPECT_EQ(f.shadowAngle, 80);
  EXPECT_EQ(f.wiggle, 2);
  EXPECT_EQ(f.wander, 0.1);
  // A zero height must not divide by zero.
  EXPECT_TRUE(std::isfinite(deduv::elementFlatFrame(s, nullptr, 100, 0).edgeThickness));
}

TEST(ElementFlatFrame, CanvasModeStopsTheShakeDraftKeepsIt) {
  ElementSettings s;
  s.wiggle = 4;
  s.wander = 0.3;
  s.draft = true;
  deduv::FlatFrame f = deduv::elementFlatFrame(s, nullptr, 1920, 1080);
  EXPECT_TRUE(f.draft);
  EXPECT_EQ(f.wiggle, 4);
  EXPECT_EQ(f.wander, 0.3);
  // Draft is still on here, so this also shows that canvas mode stops the shake whether or not the
  // frame is a draft.
  s.canvasMode = true;
  f = deduv::elementFlatFrame(s, nullptr, 1920, 1080);
  EXPECT_EQ(f.wiggle, 0);
  EXPECT_EQ(f.wander, 0);
}

TEST(ElementFlatFrame, OnePieceSizedToFitTheFrame) {
  struct Case {
    int picW, picH, layoutW, layoutH, outW, outH;
    double deduvSize;
    // Expected longest side in frame heights, after fitting the picture inside the frame and
    // scaling by deduvSize. A 400 x 800 picture fits at one frame height, and half of that is 0.5.
    double size;
  };
  const Case cases[] = {
      // Longest side spans the frame width.
      {1920, 1080, 0, 0, 1920, 1080, 1.0, 1920.0 / 1080.0},
      // Square picture in a 16:9 frame: fits the height.
      {500, 500, 0, 0, 1920, 1080, 1.0, 1.0},
      // Portrait picture: height bound, at half size.
      {400, 800, 0, 0, 1920, 1080, 0.5, 0.5},
      // The layout size wins over the pixel size.
      {100, 100, 1920, 1080, 1920, 1080, 1.0, 1920.0 / 1080.0},
      // deduvSize is at least 0.01.
      {500, 500, 0, 0, 1920, 1080, 0.0, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picW << "x" << c.picH << " in " << c.outW << "x" << c.outH);
    ElementSettings s;
    s.deduvSize = c.deduvSize;
    s.positionX = 0.3;
    s.positionY = 0.7;
    s.deduvAngle = 12;
    s.variation = 5;
    s.edgeSeed = 42;
    auto pic = pictureOf(c.picW, c.picH, c.layoutW, c.layoutH);
    const deduv::FlatFrame f = deduv::elementFlatFrame(s, pic, c.outW, c.outH);
    // An assert, because items[0] below would be out of range if the list were empty.
    ASSERT_EQ(f.items.size(), 1u);
    const deduv::FlatItem& it = f.items[0];
    // The item must point at the very picture passed in, not at a copy.
    EXPECT_EQ(it.picture.get(), pic.get());
    EXPECT_NEAR(it.size, c.size, 1e-12);
    EXPECT_EQ(it.x, 0.3);
    EXPECT_EQ(it.y, 0.7);
    EXPECT_EQ(it.rotation, 12);
    // Variation and edgeSeed land in separate fields, and their different values would show the
    // two being swapped.
    EXPECT_EQ(it.seed, 5);
    EXPECT_EQ(it.seedMix, 42);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
