// The viewer overlay through the host's recording draw suite: what it draws
// for the Scene and the World, what a pen picks, and how a drag of a Scene
// piece or camera frame lands in its parameter inside one "Move" undo step.
#include <filesystem>
#include <fstream>

#include "unlisted_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Colour = std::array<float, 4>;

class Overlay : public UnlistedHost {
 protected:
  // A Scene of 320 x 180 with pictures a.png (piece 1) and b.png (piece 2)
  // and no text; the camera stays put, so viewer and canvas coincide.
  void scene() {
    make(kScene);
    ASSERT_EQ(instance->setParam("p1file", picture("a.png", 64, 48, [](int, int) { return Colour{1, 0, 0, 1}; })),
              kOfxStatOK);
    ASSERT_EQ(instance->setParam("p2file", picture("b.png", 48, 48, [](int, int) { return Colour{0, 0, 1, 1}; })),
              kOfxStatOK);
    ASSERT_EQ(instance->setParam("text", ""), kOfxStatOK);
    openOverlay();
  }
  std::vector<double> value(const std::string& name, double time = 0) {
    vh::ParamValue v;
    EXPECT_EQ(instance->getParamAtTime(name, time, v), kOfxStatOK);
    return v.numbers;
  }
  // Pen down and up at one point, then a draw: the selected box's label.
  std::vector<std::string> labelsAfterPick(double x, double y, double time = 0) {
    vh::OverlayView view;
    view.time = time;
    overlay->penDown(x, y, view);  // a miss answers kOfxStatReplyDefault
    EXPECT_EQ(overlay->penUp(x, y, view), kOfxStatOK);
    EXPECT_EQ(overlay->draw(view), kOfxStatOK);
    std::vector<std::string> out;
    for (const DrawnText& t : drawnOf(overlay->drawCalls()).texts)
      if (t.text.rfind("camera", 0) != 0) out.push_back(t.text);
    return out;
  }
};

TEST_P(Overlay, TheSceneDrawsBothCameraFramesAndABoxPerPiece) {
  scene();
  ASSERT_EQ(instance->setParam("camendzoom", 2.0), kOfxStatOK);
  ASSERT_EQ(overlay->draw(), kOfxStatOK);
  const Drawn d = drawnOf(overlay->drawCalls());
  EXPECT_EQ(d.boxes().size(), 2u);
  const std::vector<DrawnLoop> frames = d.cameraFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].colour.g, 0.95f);  // green start
  EXPECT_EQ(frames[1].colour.b, 0.15f);  // orange end
  EXPECT_NEAR(frames[0].extent(), 320, 1e-9);
  EXPECT_NEAR(frames[1].extent(), 160, 1e-9);
  EXPECT_TRUE(d.hasText("camera start"));
  EXPECT_TRUE(d.hasText("camera end"));
  // The start label sits 6 px right of and 18 px below the frame's top left corner.
  for (const DrawnText& t : d.texts)
    if (t.text == "camera start") {
      EXPECT_NEAR(t.at.x, 6, 1e-9);
      EXPECT_NEAR(t.at.y, 180 - 18, 1e-9);
    }
  // Nothing is selected yet: no label.
  EXPECT_EQ(d.texts.size(), 2u);
  if (const char* keep = std::getenv("VELLORA_KEEP_PICTURES")) {
    (void)keep;
    UnlistedHost::keep(render(40).image, "scene-for-overlay.png");
  }
}

TEST_P(Overlay, TheLaterBoxWinsAndACameraFrameWinsOverABox) {
  scene();
  ASSERT_EQ(instance->setParam("p1pos", {0.3, 0.4}), kOfxStatOK);
  ASSERT_EQ(instance->setParam("p2pos", {0.3, 0.4}), kOfxStatOK);
  EXPECT_EQ(labelsAfterPick(0.3 * 320, 0.4 * 180), std::vector<std::string>{"Piece 2: b.png"});
  // The camera start frame's centre (the screen's centre) over piece 1.
  ASSERT_EQ(instance->setParam("p1pos", {0.5, 0.5}), kOfxStatOK);
  EXPECT_TRUE(labelsAfterPick(160, 90).empty());
  const Drawn d = drawnOf(overlay->drawCalls());
  ASSERT_EQ(d.cameraFrames().size(), 2u);
  EXPECT_EQ(d.cameraFrames()[0].colour.a, 1.0f);  // the start frame is selected
  EXPECT_EQ(d.cameraFrames()[1].colour.a, 0.7f);
  // A miss clears the selection.
  EXPECT_TRUE(labelsAfterPick(5, 170).empty());
  EXPECT_EQ(drawnOf(overlay->drawCalls()).cameraFrames()[0].colour.a, 0.7f);
}

TEST_P(Overlay, DraggingAScenePieceOrFrameSetsItsPositionInOneMoveStep) {
  scene();
  instance->clearRecords();
  // Piece 1 at (0.25, 0.56): 32 px right and 18 px up is (0.1, 0.1) of the frame.
  const double x = 0.25 * 320, y = 0.56 * 180;
  ASSERT_EQ(overlay->penDown(x, y), kOfxStatOK);
  ASSERT_EQ(overlay->penMotion(x + 16, y + 9), kOfxStatOK);
  ASSERT_EQ(overlay->penMotion(x + 32, y + 18), kOfxStatOK);
  ASSERT_EQ(overlay->penUp(x + 32, y + 18), kOfxStatOK);
  const std::vector<double> moved = value("p1pos");
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_NEAR(moved[0], 0.35, 1e-9);
  EXPECT_NEAR(moved[1], 0.66, 1e-9);
  EXPECT_TRUE(instance->keyTimes("p1pos").empty());
  std::vector<vh::UndoStep> steps = instance->undoSteps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].name, "Move");
  EXPECT_TRUE(steps[0].block);
  EXPECT_EQ(steps[0].params, std::vector<std::string>{"p1pos"});

  // The end frame: its centre drags camend.
  ASSERT_EQ(instance->setParam("camend", {0.75, 0.25}), kOfxStatOK);
  instance->clearRecords();
  ASSERT_EQ(overlay->penDown(0.75 * 320 + 3, 0.25 * 180 - 3), kOfxStatOK);
  ASSERT_EQ(overlay->penMotion(0.75 * 320 - 29, 0.25 * 180 + 15), kOfxStatOK);
  ASSERT_EQ(overlay->penUp(0.75 * 320 - 29, 0.25 * 180 + 15), kOfxStatOK);
  EXPECT_NEAR(value("camend")[0], 0.65, 1e-9);
  EXPECT_NEAR(value("camend")[1], 0.35, 1e-9);
  steps = instance->undoSteps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].params, std::vector<std::string>{"camend"});
}

TEST_P(Overlay, DraggingAnAnimatedPieceKeysItAtThePensTime) {
  scene();
  ASSERT_EQ(instance->setParamAtTime("p1pos", 0, {0.25, 0.56}), kOfxStatOK);
  ASSERT_EQ(instance->setParamAtTime("p1pos", 60, {0.45, 0.56}), kOfxStatOK);
  const std::vector<double> before = value("p1pos", 30);
  instance->clearRecords();
  vh::OverlayView view;
  view.time = 30;
  const double x = before[0] * 320, y = before[1] * 180;
  ASSERT_EQ(overlay->penDown(x, y, view), kOfxStatOK);
  ASSERT_EQ(overlay->penMotion(x + 32, y - 18, view), kOfxStatOK);
  ASSERT_EQ(overlay->penUp(x + 32, y - 18, view), kOfxStatOK);
  EXPECT_EQ(instance->keyTimes("p1pos"), (std::vector<double>{0, 30, 60}));
  EXPECT_NEAR(value("p1pos", 30)[0], before[0] + 0.1, 1e-9);
  EXPECT_NEAR(value("p1pos", 30)[1], before[1] - 0.1, 1e-9);
  EXPECT_NEAR(value("p1pos", 60)[0], 0.45, 1e-9);
  const std::vector<vh::UndoStep> steps = instance->undoSteps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].name, "Move");
}

TEST_P(Overlay, WithoutDrawTextFramesAndBoxesStillShow) {
  open(GetParam(), "diag", false);
  scene();
  labelsAfterPick(0.25 * 320, 0.56 * 180);
  const Drawn d = drawnOf(overlay->drawCalls());
  EXPECT_EQ(d.cameraFrames().size(), 2u);
  EXPECT_EQ(d.boxes().size(), 2u);
  EXPECT_TRUE(d.texts.empty());
}

TEST_P(Overlay, WithoutADrawSuiteNothingIsDrawnAndTheLogSaysWhy) {
  open(GetParam(), "diag", true, false);
  scene();
  EXPECT_EQ(overlay->draw(), kOfxStatReplyDefault);
  EXPECT_TRUE(overlay->drawCalls().empty());
  EXPECT_EQ(logged("overlay: no DrawSuite context (suite "), 1u);
  // Picking needs no drawing.
  EXPECT_EQ(overlay->penDown(0.25 * 320, 0.56 * 180), kOfxStatOK);
  EXPECT_EQ(overlay->penUp(0.25 * 320, 0.56 * 180), kOfxStatOK);
}

// A World scene: a picture, a text, a text of six lines, a taped card and a
// drawn object of two parts, far enough apart that each box can be picked.
std::string worldScene(const TempDir& dir, const std::string& logo) {
  std::filesystem::create_directories(dir.path / "pictures");
  std::filesystem::copy_file(logo, dir.path / "pictures" / "logo.png");
  const std::string path = dir.file("world.json");
  std::ofstream(path) << R"({
  "format": "velloraworld/0",
  "duration": 5,
  "pieces": [
    {"name": "logo", "picture": "pictures/logo.png", "x": -0.35, "y": 0.18, "size": 0.12},
    {"name": "title", "text": "Title", "x": 0.0, "y": 0.2, "textSize": 0.04, "caption": false},
    {"name": "list", "text": "one\ntwo\nthree\nfour\nfive\nsix", "x": 0.35, "y": 0.1, "textSize": 0.025, "caption": false},
    {"name": "card", "text": "CARD", "x": -0.3, "y": -0.15, "textSize": 0.04, "caption": false,
     "captionStyle": {"style": "card", "deduv": "ruled", "tape": "masking", "tapeAt": "corners"}},
    {"name": "house", "x": 0.1, "y": -0.15, "size": 0.15, "parts": [
      {"name": "walls", "shape": "M 10 40 L 90 40 L 90 100 L 10 100 Z", "color": "#e8c48a"},
      {"name": "roof", "shape": "M 0 42 L 50 0 L 100 42 Z", "color": "#b5483a"}]}
  ]
})";
  return path;
}

TEST_P(Overlay, WorldBoxesAreItsPiecesLabelledByNameAndNeverCameraFrames) {
  make(kWorldId, 320, 180);
  const std::string logo = picture("logo.png", 40, 30, [](int, int) { return Colour{0.2f, 0.6f, 0.9f, 1}; });
  ASSERT_EQ(instance->setParam("scenefile", worldScene(*dir, logo)), kOfxStatOK);
  openOverlay();
  vh::OverlayView view;
  view.time = 24;
  ASSERT_EQ(overlay->draw(view), kOfxStatOK);
  const Drawn d = drawnOf(overlay->drawCalls());
  EXPECT_TRUE(d.cameraFrames().empty());
  EXPECT_FALSE(d.hasText("camera start"));
  // logo, title, six lines, the card (not its two tapes) and two parts.
  const std::vector<DrawnLoop> boxes = d.boxes();
  ASSERT_EQ(boxes.size(), 11u);
  // Every box selects its own piece, and with it every box of that piece
  // (its lines, its parts), each labelled by the piece.
  const struct {
    const char* label;
    size_t boxes;
  } owners[11] = {{"logo (logo.png)", 1}, {"title (text)", 1}, {"list (text)", 6}, {"list (text)", 6},
                  {"list (text)", 6},     {"list (text)", 6},  {"list (text)", 6}, {"list (text)", 6},
                  {"card (text)", 1},     {"house (drawing part walls)", 2}, {"house (drawing part walls)", 2}};
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    const OfxPointD c = boxes[i].centre();
    const std::vector<std::string> labels = labelsAfterPick(c.x, c.y, 24);
    EXPECT_EQ(labels, std::vector<std::string>(owners[i].boxes, owners[i].label));
  }
  if (std::getenv("VELLORA_KEEP_PICTURES")) UnlistedHost::keep(render(24).image, "world-for-overlay.png");
}

TEST_P(Overlay, DraggingAWorldBoxMovesItsPieceInTheSceneFile) {
  make(kWorldId, 320, 180);
  const std::string logo = picture("logo.png", 40, 30, [](int, int) { return Colour{0.2f, 0.6f, 0.9f, 1}; });
  const std::string scene = worldScene(*dir, logo);
  ASSERT_EQ(instance->setParam("scenefile", scene), kOfxStatOK);
  openOverlay();
  vh::OverlayView view;
  view.time = 24;
  ASSERT_EQ(overlay->draw(view), kOfxStatOK);
  const OfxPointD from = drawnOf(overlay->drawCalls()).boxes().at(0).centre();  // the logo
  ASSERT_EQ(overlay->penDown(from.x, from.y, view), kOfxStatOK);
  for (int i = 1; i <= 4; ++i)
    ASSERT_EQ(overlay->penMotion(from.x + 8 * i, from.y + 4.5 * i, view), kOfxStatOK);
  ASSERT_EQ(overlay->penUp(from.x + 32, from.y + 18, view), kOfxStatOK);
  // The file's offsets are frame widths on both axes: the box follows the
  // pen, to the file's three decimals (a third of a pixel here).
  ASSERT_EQ(overlay->draw(view), kOfxStatOK);
  const OfxPointD to = drawnOf(overlay->drawCalls()).boxes().at(0).centre();
  EXPECT_NEAR(to.x - from.x, 32, 0.17);
  EXPECT_NEAR(to.y - from.y, 18, 0.17);
  EXPECT_TRUE(std::filesystem::exists(dir->file("world.moves.json")));
}

VELLORA_BOTH_PROFILES(Overlay);

}  // namespace

}}  // namespace VELLORA_TEST_FILE
