// Vellora Scene and Scene Multi through the host, in its default and its
// strict profile: what the frame holds, the camera move, the debug keys,
// status lines, the wrapped inputs and their regions.
#include "unlisted_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Colour = std::array<float, 4>;

// Runs the scene effects inside a test host and checks what comes out by three routes: the
// rendered pixels, counts of lines in the diagnostics file, and the boxes, frames and texts
// recorded from an overlay draw. Each test starts from a bundle freshly opened by the fixture,
// then makes an instance, sets parameters or clip images, and only then renders or draws. The log
// is counted over the whole test, so an expected count covers the renders made so far. Places are
// given as fractions of the frame, y upwards, and turned into pixels by its width and height.
class Scene : public UnlistedHost {
 protected:
  // Three pictures told apart by colour: orange, a blue disc, green.
  void setPictures() {
    const std::string a = picture("a.png", 64, 48, [](int, int) { return Colour{0.9f, 0.4f, 0.1f, 1}; });
    // A disc of radius 22 in a 48 x 48 square. The corners have alpha 0, so this is the one
    // picture whose shape differs from its rectangle.
    const std::string b = picture("b.png", 48, 48, [](int x, int y) {
      return (x - 24) * (x - 24) + (y - 24) * (y - 24) < 22 * 22 ? Colour{0.1f, 0.3f, 0.9f, 1} : Colour{0, 0, 0, 0};
    });
    const std::string c = picture("c.png", 40, 60, [](int, int) { return Colour{0.1f, 0.7f, 0.3f, 1}; });
    ASSERT_EQ(instance->setParam("p1file", a), kOfxStatOK);
    ASSERT_EQ(instance->setParam("p2file", "'" + b + "'"), kOfxStatOK);  // quotes are trimmed
    ASSERT_EQ(instance->setParam("p3file", c), kOfxStatOK);
  }

  // The piece boxes of an overlay draw at a time.
  std::vector<DrawnLoop> boxesAt(double time) {
    // Needs openOverlay() first. Only white or yellow loops longer than 13 units count as boxes,
    // which leaves out the small centre squares and the camera frames.
    vh::OverlayView view;
    view.time = time;
    EXPECT_EQ(overlay->draw(view), kOfxStatOK);
    return drawnOf(overlay->drawCalls()).boxes();
  }
};

TEST_P(Scene, WithoutPicturesOrTextTheFrameIsTheSheetAndTheCameraMove) {
  make(kScene);
  ASSERT_EQ(instance->setParam("text", ""), kOfxStatOK);
  ASSERT_EQ(instance->setParam("camstart", {0.3, 0.5}), kOfxStatOK);
  ASSERT_EQ(instance->setParam("camend", {0.7, 0.5}), kOfxStatOK);
  const vh::RenderResult first = render(0);
  const vh::RenderResult last = render(119);
  // The space after the number matters in these searches: without it "pieces=0" would be found in
  // longer text too, as "pieces=2" is in "pieces=20".
  EXPECT_EQ(logged("scene0 t=0.0 (scene 0.0) 320x180 pieces=0 "), 1u);
  EXPECT_EQ(logged("scene0 t=119.0 (scene 119.0) 320x180 pieces=0 "), 1u);
  EXPECT_EQ(logged("scene status"), 0u);
  EXPECT_FALSE(first.image.sameAs(last.image));  // the sheet moved under the camera
  openOverlay();
  ASSERT_EQ(overlay->draw(), kOfxStatOK);
  EXPECT_TRUE(drawnOf(overlay->drawCalls()).boxes().empty());  // no item at all
}

TEST_P(Scene, ThreePicturesAndATextLieOnTheSheet) {
  make(kScene);
  setPictures();
  ASSERT_EQ(instance->setParam("text", "Hello"), kOfxStatOK);
  const vh::RenderResult r = render(40);
  // The text counts as a piece beside the three pictures.
  EXPECT_EQ(logged("pieces=4 "), 1u);
  keep(r.image, "scene-three-pictures.png");
  // At each piece's place its colour, between them the white sheet.
  const struct {
    // Fractions of the frame: (0.25, 0.56) reads pixel (80, 100) of 320 x 180, where the orange
    // picture lies.
    double x, y;
    int channel;  // the strongest one
  } places[] = {{0.25, 0.56, 0}, {0.52, 0.62, 2}, {0.78, 0.5, 1}};
  for (const auto& p : places) {
    const float* px = r.image.at(int(p.x * 320), int(p.y * 180));
    for (int c = 0; c < 3; ++c) {
      if (c != p.channel) {
        // The closest two channels compared here are green's 0.7 and 0.3, a gap of 0.4 in the
        // source picture, so half of it may be lost in rendering before this fails.
        EXPECT_GT(px[p.channel], px[c] + 0.2f) << p.x << " channel " << c;
      }
    }
  }
  // The text is dark ink on its deduv.
  int ink = 0;
  // The window surrounds the text's place (0.5, 0.18), which is pixel (160, 32). It holds 60 x 25
  // = 1500 pixels, and more than 20 of them must be dark.
  for (int y = 20; y < 45; ++y)
    for (int x = 130; x < 190; ++x) ink += r.image.at(x, y)[0] < 0.2f;
  EXPECT_GT(ink, 20);
}

// The picture itself never moves, so its box shifts in the viewer only while the camera does. Two
// equal box centres therefore mean that the camera stood still between those times.
TEST_P(Scene, AMoveLengthEndsTheCameraMoveThereElseTheClipsEndDoes) {
  make(kScene);
  picture("a.png", 64, 48, [](int, int) { return Colour{0.9f, 0.4f, 0.1f, 1}; });
  ASSERT_EQ(instance->setParam("p1file", pictures.file("a.png")), kOfxStatOK);
  ASSERT_EQ(instance->setParam("text", ""), kOfxStatOK);
  ASSERT_EQ(instance->setParam("camend", {0.8, 0.4}), kOfxStatOK);
  ASSERT_EQ(instance->setParam("camendzoom", 1.5), kOfxStatOK);
  openOverlay();
  // With the text emptied the picture's box is the only one. The fallback point merely avoids
  // indexing an empty list, as the size check has already failed the test by then.
  auto centreAt = [&](double t) {
    const std::vector<DrawnLoop> boxes = boxesAt(t);
    EXPECT_EQ(boxes.size(), 1u);
    return boxes.empty() ? OfxPointD{0, 0} : boxes[0].centre();
  };
  auto same = [](OfxPointD a, OfxPointD b) { return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6; };
  // Move Length 0: the whole clip of 120 frames, arriving at frame 119.
  EXPECT_FALSE(same(centreAt(100), centreAt(119)));
  // Frame 150 lies past the clip's end: the camera holds its end view instead of running on.
  EXPECT_TRUE(same(centreAt(119), centreAt(150)));
  // A set length is reached at its own number, frame 48, while the default arrives at the clip's
  // last frame, 119.
  ASSERT_EQ(instance->setParam("camlen", 48.0), kOfxStatOK);
  EXPECT_FALSE(same(centreAt(24), centreAt(48)));
  EXPECT_TRUE(same(centreAt(48), centreAt(100)));
}

TEST_P(Scene, TheDebugKeysMovePieceTwoAndTheStartZoomAndBringTheirPictures) {
  // Written to the pictures folder, which outlives the second open() below. That call replaces the
  // temp folder, the bundle and any instance, so make() has to come after it.
  const std::string b = picture("b.png", 48, 48, [](int, int) { return Colour{0.1f, 0.3f, 0.9f, 1}; });
  // The options are read again when the switch file's time or size changes:
  // each profile's file has its own size.
  open(GetParam(), "diag\np2file=\"" + b + "\"\np2pos=0.1,0.9\ncamstartzoom=0.5\nprofile=" + profileName(GetParam()));
  make(kScene, 320, 180);
  ASSERT_EQ(instance->setParam("text", "Hi"), kOfxStatOK);
  render(40);
  EXPECT_EQ(logged("pieces=2 "), 1u);  // piece 2 from the debug key, and the text
  openOverlay();
  // At frame 0 the camera is the start view: centre (0.5, 0.5), zoom 0.5.
  vh::OverlayView view;
  ASSERT_EQ(overlay->draw(view), kOfxStatOK);
  // A copy of the draw before the click. Later draws don't change it, so the text box and camera
  // frame below are checked with nothing selected yet.
  const Drawn d = drawnOf(overlay->drawCalls());
  // Canvas to viewer: distance from the camera centre times the zoom, plus the middle of the view.
  // Here x = -0.4 * 320 * 0.5 + 160 = 96 and y = 0.4 * 180 * 0.5 + 90 = 126.
  const double x = (0.1 - 0.5) * 320 * 0.5 + 160, y = (0.9 - 0.5) * 180 * 0.5 + 90;
  ASSERT_EQ(overlay->penDown(x, y), kOfxStatOK);
  ASSERT_EQ(overlay->penUp(x, y), kOfxStatOK);
  // The selection shows only in a new draw, because the recorded calls are those of a draw and not
  // of the pen actions.
  ASSERT_EQ(overlay->draw(view), kOfxStatOK);
  // Selected, and labelled without a picture path.
  EXPECT_TRUE(drawnOf(overlay->drawCalls()).hasText("Piece 2: (no picture)"));
  // The text stays where its parameter puts it, drawn at half size.
  bool textAtItsPlace = false;
  // By the same mapping the text at (0.5, 0.18) lands at (160, 61.2).
  for (const DrawnLoop& l : d.boxes())
    textAtItsPlace |= std::fabs(l.centre().x - 160) < 1 && std::fabs(l.centre().y - ((0.18 - 0.5) * 90 + 90)) < 1;
  EXPECT_TRUE(textAtItsPlace);
  // The start frame, twice the screen, maps onto the whole view.
  const std::vector<DrawnLoop> frames = d.cameraFrames();
  ASSERT_GE(frames.size(), 1u);
  // At zoom 0.5 the start frame spans 640 canvas units, which the same zoom draws as 320 in the
  // viewer.
  EXPECT_NEAR(frames[0].extent(), 320, 1e-6);
}

TEST_P(Scene, DoublingTheTextSizeDoublesTheTextWhateverTheFrameHeight) {
  double widths[2][2] = {};  // [height 540 or 1080][text size 0.07 or 0.14]
  for (int big = 0; big < 2; ++big) {
    make(kScene, 960 * (big + 1), 540 * (big + 1));
    ASSERT_EQ(instance->setParam("text", "Vellora"), kOfxStatOK);
    ASSERT_EQ(instance->setParam("edge", 0.0), kOfxStatOK);
    // make() drops the overlay along with the old instance, so each frame size needs its own.
    openOverlay();
    for (int twice = 0; twice < 2; ++twice) {
      ASSERT_EQ(instance->setParam("textsize", twice ? 0.14 : 0.07), kOfxStatOK);
      const std::vector<DrawnLoop> boxes = boxesAt(40);
      ASSERT_EQ(boxes.size(), 1u);
      // The extent is the box's longer side. Dividing by the frame height makes the two frame
      // sizes comparable.
      widths[big][twice] = boxes[0].extent() / (540 * (big + 1));  // in frame heights
    }
  }
  // Within one frame size the ratio may lie between 1.92 and 2.08. The next check compares the
  // same text size across both heights, where the ratio should be 1.
  for (int big = 0; big < 2; ++big) EXPECT_NEAR(widths[big][1] / widths[big][0], 2.0, 0.08) << big;
  EXPECT_NEAR(widths[1][0] / widths[0][0], 1.0, 0.08);
}

TEST_P(Scene, AMissingPictureIsLeftOutWithItsReasonInTheStatusLine) {
  make(kScene);
  ASSERT_EQ(instance->setParam("p2file", "/nowhere/lost.png"), kOfxStatOK);
  render(40);
  EXPECT_EQ(logged("pieces=1 "), 1u);  // the text alone
  const std::vector<std::string> lines = dir->lines("VelloraSuite-diag.txt");
  // Ends up holding the last status line in the file, cut to begin at "scene status: ".
  std::string status;
  for (const std::string& l : lines)
    if (l.find("scene status: ") != std::string::npos) status = l.substr(l.find("scene status: "));
  // Only the start and the path in brackets are fixed; the reason between them is left open.
  EXPECT_EQ(status.rfind("scene status: Piece 2: ", 0), 0u) << status;
  EXPECT_NE(status.find(" (/nowhere/lost.png); "), std::string::npos) << status;
}

TEST_P(Scene, BoxLabelsNameTheFileOrTheText) {
  make(kScene);
  setPictures();
  ASSERT_EQ(instance->setParam("text", "Hello"), kOfxStatOK);
  ASSERT_EQ(instance->setParam("edge", 0.0), kOfxStatOK);
  openOverlay();
  const struct {
    double x, y;
    const char* label;
  } cases[] = {{0.25, 0.56, "Piece 1: a.png"}, {0.52, 0.62, "Piece 2: b.png"}, {0.78, 0.5, "Piece 3: c.png"},
               {0.5, 0.18, "Text: Hello"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(overlay->penDown(c.x * 320, c.y * 180), kOfxStatOK);
    ASSERT_EQ(overlay->penUp(c.x * 320, c.y * 180), kOfxStatOK);
    ASSERT_EQ(overlay->draw(), kOfxStatOK);
    const Drawn d = drawnOf(overlay->drawCalls());
    std::vector<std::string> labels;
    // Camera labels are dropped. Comparing the whole list with one label also proves that
    // selecting a piece takes away the label of the one before.
    for (const DrawnText& t : d.texts)
      if (t.text.rfind("camera", 0) != 0) labels.push_back(t.text);
    EXPECT_EQ(labels, std::vector<std::string>{c.label});
  }
}

TEST_P(Scene, SceneMultiWrapsAHalfSizeInputAtItsClipsFullSize) {
  // The regions are set before the instance is created. Both inputs later get a 1920 x 1080 image,
  // half the width of their clips; Piece3's clip is only 1080 high, so its image and its region
  // differ in shape.
  make(kSceneMulti, 320, 180, "general", [](vh::InstanceSettings& s) {
    s.clips["Piece2"].regionOfDefinition = OfxRectD{0, 0, 3840, 2160};
    s.clips["Piece3"].regionOfDefinition = OfxRectD{0, 0, 3840, 1080};
  });
  ASSERT_EQ(instance->setClipImage("Source", plain(320, 180, {0, 0, 0, 1})), kOfxStatOK);
  ASSERT_EQ(instance->setClipImage("Piece2", plain(1920, 1080, {0.2f, 0.4f, 0.8f, 1})), kOfxStatOK);
  ASSERT_EQ(instance->setClipImage("Piece3", plain(1920, 1080, {0.8f, 0.4f, 0.2f, 1})), kOfxStatOK);
  ASSERT_EQ(instance->setParam("edge", 0.0), kOfxStatOK);
  ASSERT_EQ(instance->setParam("text", ""), kOfxStatOK);
  const vh::RenderResult r = render(40);
  keep(r.image, "scenemulti.png");
  EXPECT_EQ(logged("scenemulti input 2: bounds 0,0,1920,1080 image-rod 0,0,3840,2160 clip-rod "
                   "0.0,0.0,3840.0,2160.0 par clip 1.000 image 1.000"),
            1u);
  // Piece1 has no image, so no line may be logged for it.
  EXPECT_EQ(logged("scenemulti input 1:"), 0u);
  EXPECT_EQ(logged("pieces=2 "), 1u);
  // Piece 2 keeps 16:9; piece 3 is laid out at its clip's 32:9.
  openOverlay();
  vh::OverlayView view;
  view.time = 40;
  ASSERT_EQ(overlay->draw(view), kOfxStatOK);
  const std::vector<DrawnLoop> boxes = drawnOf(overlay->drawCalls()).boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // Measured along the box's own sides, from corner 0 to 1 and from corner 0 to 3, so a turned box
  // gives the same ratio.
  auto aspect = [](const DrawnLoop& l) {
    const double w = std::hypot(l.points[1].x - l.points[0].x, l.points[1].y - l.points[0].y);
    const double h = std::hypot(l.points[3].x - l.points[0].x, l.points[3].y - l.points[0].y);
    return w / h;
  };
  EXPECT_NEAR(aspect(boxes[0]), 16.0 / 9.0, 1e-6);
  // The image alone would give 16:9, so 3.56 can only come from the clip's region.
  EXPECT_NEAR(aspect(boxes[1]), 32.0 / 9.0, 1e-6);
}

TEST_P(Scene, SceneMultiTracesAnOutlineOncePerInputAndSize) {
  make(kSceneMulti, 160, 90, "general");
  ASSERT_EQ(instance->setClipImage("Source", plain(160, 90, {0, 0, 0, 1})), kOfxStatOK);
  ASSERT_EQ(instance->setClipImage("Piece1", plain(64, 48, {0.9f, 0.2f, 0.2f, 1})), kOfxStatOK);
  for (double t : {0.0, 1.0, 2.0}) render(t);
  ASSERT_EQ(instance->setClipImage("Piece1", plain(64, 48, {0.2f, 0.9f, 0.2f, 1})), kOfxStatOK);
  render(3);  // new pixels, same size: the first outline stays
  EXPECT_EQ(logged("scenemulti: outline for input 1 (64x48) ok"), 1u);
  ASSERT_EQ(instance->setClipImage("Piece1", plain(80, 48, {0.2f, 0.9f, 0.2f, 1})), kOfxStatOK);
  render(4);
  EXPECT_EQ(logged("scenemulti: outline for input 1 (80x48) ok"), 1u);
  // Without the size and the "ok" this counts the lines for any input, so a repeated or failed
  // trace would show up here.
  EXPECT_EQ(logged("scenemulti: outline for input"), 2u);
}

TEST_P(Scene, SceneMultiRegionsComeFromSourceAndTheWholeInputs) {
  make(kSceneMulti, 320, 180, "general", [](vh::InstanceSettings& s) {
    s.clips["Piece1"].regionOfDefinition = OfxRectD{-50, -20, 400, 300};
  });
  ASSERT_EQ(instance->setClipImage("Source", plain(200, 100, {0, 0, 0, 1})), kOfxStatOK);
  ASSERT_EQ(instance->setClipImage("Piece1", plain(450, 320, {0.5f, 0.5f, 0.5f, 1})), kOfxStatOK);
  OfxRectD rod{};
  ASSERT_EQ(instance->regionOfDefinition(0, {1, 1}, rod), kOfxStatOK);
  // Source's own width, neither the project's 320 nor the 400 that Piece1 reaches.
  EXPECT_EQ(rod.x2, 200);
  EXPECT_EQ(rod.y2, 100);
  std::map<std::string, OfxRectD> rois;
  ASSERT_EQ(instance->regionsOfInterest(0, {1, 1}, OfxRectI{10, 10, 20, 20}, rois), kOfxStatOK);
  // The whole of Piece1 is asked for although the window is only 10 x 10 pixels.
  EXPECT_EQ(rois["Piece1"].x1, -50);
  EXPECT_EQ(rois["Piece1"].y2, 300);
  EXPECT_EQ(rois["Source"].x2, 20);  // the default: the window
  EXPECT_EQ(rois["Piece2"].x2, 20);  // not connected

  // Without Source the project's rectangle.
  instance->settings().clips["Source"].connected = false;
  // rod still holds 200 x 100 from the first call, so the values below show that it was written
  // anew.
  ASSERT_EQ(instance->regionOfDefinition(0, {1, 1}, rod), kOfxStatOK);
  EXPECT_EQ(rod.x2, 320);
  EXPECT_EQ(rod.y2, 180);
}

TEST_P(Scene, SceneMultiBoxesFollowTheInputsTheLastRenderSaw) {
  make(kSceneMulti, 320, 180, "general");
  ASSERT_EQ(instance->setClipImage("Source", plain(320, 180, {0, 0, 0, 1})), kOfxStatOK);
  ASSERT_EQ(instance->setClipImage("Piece1", plain(64, 48, {0.9f, 0.2f, 0.2f, 1})), kOfxStatOK);
  openOverlay();
  ASSERT_EQ(overlay->draw(), kOfxStatOK);
  // The overlay was opened before any render and is kept, so the second box further down comes
  // from the render and not from reopening.
  EXPECT_EQ(drawnOf(overlay->drawCalls()).boxes().size(), 1u);  // the text only: no render yet
  render(40);
  ASSERT_EQ(overlay->draw(), kOfxStatOK);
  EXPECT_EQ(drawnOf(overlay->drawCalls()).boxes().size(), 2u);
  ASSERT_EQ(overlay->penDown(0.25 * 320, 0.56 * 180), kOfxStatOK);
  ASSERT_EQ(overlay->penUp(0.25 * 320, 0.56 * 180), kOfxStatOK);
  ASSERT_EQ(overlay->draw(), kOfxStatOK);
  EXPECT_TRUE(drawnOf(overlay->drawCalls()).hasText("Piece 1 (Piece1 input)"));
}

TEST_P(Scene, RendersAtOnceOnManyThreadsGiveTheSameFrameAndLeaveNothingBehind) {
  // The green channel climbs from 0 to 63/64 across the picture, so columns that differ between
  // two renders show when the frames are compared.
  const std::string a = picture("a.png", 64, 48, [](int x, int) { return Colour{0.9f, x / 64.0f, 0.1f, 1}; });
  for (const char* id : {kScene, kSceneMulti, kMultiIn}) {
    SCOPED_TRACE(id);
    make(id, 160, 90, id == kScene ? "generator" : "general");
    if (id == kScene) {
      ASSERT_EQ(instance->setParam("p1file", a), kOfxStatOK);
    } else {
      ASSERT_EQ(instance->setClipImage("Source", plain(160, 90, {0.2f, 0.2f, 0.2f, 1})), kOfxStatOK);
      ASSERT_EQ(instance->setClipImage(id == kSceneMulti ? "Piece1" : "Element2", plain(64, 48, {0.9f, 0.5f, 0.1f, 1})),
                kOfxStatOK);
    }
    vh::RenderRequest req;
    req.time = 40;
    // Six renders of the same frame at once, each held against the first: equal input must give an
    // equal frame whatever the threads' timing.
    const std::vector<vh::RenderResult> results = instance->renderConcurrent(req, 6);
    ASSERT_EQ(results.size(), 6u);
    for (const vh::RenderResult& r : results) {
      ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
      EXPECT_EQ(r.pixelsUnwritten, 0);
      EXPECT_EQ(r.writesOutside, 0);
      EXPECT_EQ(r.imagesNotReleased, 0);
      EXPECT_TRUE(r.image.sameAs(results[0].image));
    }
  }
  // The instance goes before its bundle is unloaded. Those of the earlier loop turns were already
  // replaced by make().
  instance.reset();
  std::string err;
  EXPECT_TRUE(bundle->unload(&err)) << err;
  // The unload action stops every thread the effects started; only the
  // mapping stays, as this test bundle keeps itself mapped on purpose.
  for (const std::string& f : bundle->faults())
    if (f != "binary still mapped after unload") ADD_FAILURE() << f;
}

// Gives the tests above their profile: each runs once in the default and once in the strict host,
// and SetUp opens the bundle with that value.
VELLORA_BOTH_PROFILES(Scene);

}  // namespace

}}  // namespace VELLORA_TEST_FILE
