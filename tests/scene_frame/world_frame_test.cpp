// The flat world frame: scenes of tests/scenes/frames evaluated into frames
// and compared with their JSON goldens, and the frame-wide rules (stops
// around a time, chapter transitions, vignette, lamp, drawing order) on
// Worlds made here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "deduv/asset_root.h"
#include "deduv/maths.h"
#include "platform/picture_codec.h"
#include "scene/camera_view.h"
#include "scene/scene.h"
#include "scene/world_frame.h"
#include "test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

class WorldFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }

  // A copy of a fixture scene beside the pictures it names.
  std::string scene(const std::string& name) {
    const fs::path to = dir.path / (name + ".json");
    fs::copy_file(fs::path(VELLORA_FRAME_SCENES) / (name + ".json"), to, fs::copy_options::overwrite_existing);
    std::vector<uint8_t> pixels(40 * 30 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = 200;
      pixels[i + 1] = uint8_t(i % 251);
      pixels[i + 2] = 60;
    }
    std::string error;
    EXPECT_TRUE(codec::writePngFile(dir.file("photo.png"), pixels.data(), 40, 30, 3, 8, &error)) << error;
    return to.string();
  }

  TempDir dir;
};

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(WorldFrame, FixtureFramesMatchTheirGoldens) {
  const struct {
    const char* name;
    double frames;
    int width, height;
  } cases[] = {
      {"picture", 30, 320, 180},        // during its pop entrance
      {"three-lines", 0, 320, 180},     // 1.35 text sizes apart along 30 degrees
      {"taped-card", 0, 320, 180},      // tapes at 45 and 135 degrees, seeds +501 and +502
      {"missing", 0, 320, 180},         // "missing: a.png", "not turned into frames yet: clip.mp4"
      {"letters-deduv", 72, 320, 180},  // cut-out letters, 2.5 s after they appear
      {"letters-whiteboard", 72, 320, 180},
      {"depth", 30, 320, 180},          // sky, hills with trees, clouds and a subject on twos
      {"whiteboard", 38, 320, 180},     // the box half drawn with pen, glow and hand; a part dimmed
  };
  const bool update = std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto world = deduv::loadWorld(scene(c.name));
    ASSERT_TRUE(world->errors.empty()) << world->problemText;
    const deduv::FlatFrame frame = deduv::buildWorldFrame(*world, c.frames, world->fps, c.width, c.height, true);
    const std::string json = deduv::flatFrameJson(frame, c.width, c.height);
    const fs::path golden = fs::path(VELLORA_FRAME_SCENES) / (std::string(c.name) + ".frame.expected");
    if (update) {
      std::ofstream(golden, std::ios::binary) << json;
      continue;
    }
    ASSERT_TRUE(fs::exists(golden)) << "run with VELLORA_UPDATE_GOLDEN=1";
    EXPECT_EQ(json, readText(golden));
  }
}

// What the goldens hold, said directly for the cases that matter most.
TEST_F(WorldFrame, AFramesPieceWithAStepOfTwoMovesOnEveryTwoFrames) {
  // Five frames named as a camera or an editor names them; each is a
  // different grey, so the frame shown is known by its file.
  const char* names[] = {"take9_0001.png", "take9_0002.png", "shot3.png", "0004_final.png", "take9_0005.png"};
  for (int k = 0; k < 5; ++k) {
    std::vector<uint8_t> pixels(8 * 6 * 3, uint8_t(40 * (k + 1)));
    std::string error;
    fs::create_directories(dir.path / "walk");
    ASSERT_TRUE(codec::writePngFile((dir.path / "walk" / names[k]).string(), pixels.data(), 8, 6, 3, 8, &error))
        << error;
  }
  dir.write("clip.json", R"({"format": "velloraworld/0", "pieces": [{"frames": "walk", "step": 2, "size": 0.3}]})");
  const auto world = deduv::loadWorld(dir.file("clip.json"));
  ASSERT_TRUE(world->errors.empty()) << world->problemText;
  ASSERT_TRUE(world->warnings.empty()) << world->warnings.front();

  // 24 / 2 = 12 drawings a second at 24 fps, looping: frame f shows drawing
  // floor(f / 2) mod 5, from the first scene frame to the last.
  std::set<std::string> seen;
  for (int f = 0; f <= 72; ++f) {
    const deduv::FlatFrame frame = deduv::buildWorldFrame(*world, f, 24, 320, 180, true);
    ASSERT_EQ(frame.items.size(), 1u) << f;
    ASSERT_TRUE(frame.items[0].picture) << f;
    const std::string shown = fs::path(frame.items[0].picture->source).filename().string();
    EXPECT_EQ(shown, names[(f / 2) % 5]) << "frame " << f;
    seen.insert(shown);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(WorldFrame, TapesRestOnTheirCardAtBothTopCorners) {
  const auto world = deduv::loadWorld(scene("taped-card"));
  const deduv::FlatFrame f = deduv::buildWorldFrame(*world, 0, 24, 320, 180, true);
  ASSERT_EQ(f.items.size(), 3u);
  const deduv::FlatItem& card = f.items[0];
  EXPECT_EQ(card.kind, 2);
  EXPECT_GT(card.linkId, 0);
  for (int j = 1; j <= 2; ++j) {
    const deduv::FlatItem& tape = f.items[std::size_t(j)];
    EXPECT_EQ(tape.parentId, card.linkId);
    EXPECT_EQ(tape.linkId, 0);
    EXPECT_EQ(tape.seed, card.seed + 500 + j);
    EXPECT_EQ(tape.parentRotation, j == 1 ? 45 : 135);
    EXPECT_EQ(tape.parentOffsetX, -f.items[3 - std::size_t(j)].parentOffsetX);
    EXPECT_GT(tape.parentOffsetY, 0);
    EXPECT_DOUBLE_EQ(tape.attachAlpha, 0.765);  // masking tape
    ASSERT_TRUE(tape.picture);
  }
}

TEST_F(WorldFrame, ThreeLinesStandApartAlongTheirTurn) {
  const auto world = deduv::loadWorld(scene("three-lines"));
  const double aspect = 320.0 / 180.0;
  const deduv::FlatFrame f = deduv::buildWorldFrame(*world, 0, 24, 320, 180, true);
  ASSERT_EQ(f.items.size(), 3u);
  const double step = 1.35 * 0.05, r = 30 * 3.14159265358979323846 / 180;
  for (int k = 0; k < 3; ++k) {
    const double d = (1 - k) * step;
    EXPECT_NEAR(f.items[std::size_t(k)].x, 0.1 - std::sin(r) * d + 0.5, 1e-12);
    EXPECT_NEAR(f.items[std::size_t(k)].y, (0.05 + std::cos(r) * d) * aspect + 0.5, 1e-12);
  }
}

deduv::Piece textPiece(int index, double x, const std::string& text) {
  deduv::Piece p;
  p.index = index;
  p.x = x;
  p.text = text;
  p.textSize = 0.04;
  p.flat.seed = index * 7 + 3;
  return p;
}

std::vector<std::string> pictureNames(const deduv::FlatFrame& f) {
  std::vector<std::string> names;
  for (const auto& item : f.items) names.push_back(item.picture ? item.picture->source : "");
  return names;
}

// Text a stop's frame cuts through is left out there; text wholly inside or
// wholly outside stays; the stage renderer's frames (hideCutText false) keep all.
TEST_F(WorldFrame, TextThatTheStopCutsIsLeftOut) {
  deduv::World w;
  w.duration = 5;
  deduv::CameraStop s;
  s.leave = 5;
  w.stops = {s};
  w.pieces = {textPiece(0, 0, "INSIDE"), textPiece(1, 0.5, "ACROSS"), textPiece(2, 3, "OUTSIDE")};
  EXPECT_EQ(pictureNames(deduv::buildWorldFrame(w, 24, 24, 640, 360, true)),
            (std::vector<std::string>{"text:INSIDE", "text:OUTSIDE"}));
  EXPECT_EQ(pictureNames(deduv::buildWorldFrame(w, 24, 24, 640, 360, false)),
            (std::vector<std::string>{"text:INSIDE", "text:ACROSS", "text:OUTSIDE"}));
}

// Holding at a chapter's overview its title shows on top, and cut-out
// letters give way to it.
TEST_F(WorldFrame, ChapterTitlesComeLastAndLettersGiveWay) {
  deduv::World w;
  w.duration = 5;
  deduv::CameraStop overview;
  overview.leave = 5;
  overview.overview = true;
  overview.boxWidth = 1;
  overview.boxHeight = 0.5;
  overview.chapter = 0;
  w.stops = {overview};
  deduv::ChapterTitle title;
  title.text = "TITLE";
  title.chapter = 0;
  w.chapterTitles = {title};
  w.pieces = {textPiece(0, -0.2, "PLAIN"), textPiece(1, 0.2, "CUT")};
  w.pieces[1].letters = true;
  const deduv::FlatFrame f = deduv::buildWorldFrame(w, 24, 24, 640, 360, true);
  EXPECT_EQ(pictureNames(f), (std::vector<std::string>{"text:PLAIN", "text:TITLE"}));
  EXPECT_DOUBLE_EQ(f.items.back().opacity, 1);
  w.chapterTitles.clear();  // no title: the letters stay
  EXPECT_EQ(deduv::buildWorldFrame(w, 24, 24, 640, 360, true).items.size(), 2u);
}

// ---- Worlds made here ---------------------------------------------------------

deduv::CameraStop stop(double x, double zoom, double arrive, double leave) {
  deduv::CameraStop s;
  s.x = x;
  s.zoom = zoom;
  s.arrive = arrive;
  s.leave = leave;
  return s;
}

// Holds 0-3 s at x 0, linear move to x 1 (arrives 4 s, leaves 8 s), eased
// move with a fly-through to x 2 at zoom 2 (arrives 10 s).
deduv::World threeStops() {
  deduv::World w;
  w.duration = 20;
  w.stops = {stop(0, 1, 0, 3), stop(1, 1, 4, 8), stop(2, 2, 10, -1)};
  w.stops[1].smooth = false;
  w.stops[2].transition = 7;
  return w;
}

deduv::PicturePtr square() {
  std::vector<uint8_t> rgba(16 * 16 * 4, 255);
  return deduv::pictureFromRgba8(rgba.data(), 16, 16, "square");
}

// A piece with a picture of its own (as a stamp has), so no file or font is needed.
deduv::Piece madePiece(int index, double x) {
  deduv::Piece p;
  p.index = index;
  p.x = x;
  p.madePicture = square();
  p.flat.seed = index * 7 + 3;
  p.flat.enterFrames = p.flat.exitFrames = 0.5;
  return p;
}

TEST(StopsAround, FollowTheCameraTimingRule) {
  const deduv::World w = threeStops();
  const struct {
    double t;
    int a, b;
    double p;
  } cases[] = {
      {-1, 0, 0, 0},   {0, 0, 0, 0},   {3, 0, 0, 0},  // the first hold includes its leave
      {3.5, 0, 1, 0.5},                            // linear
      {5, 1, 1, 0},    {8, 1, 2, 0},                // a later leave: already travelling, progress 0
      {9, 1, 2, 0.5},  {9.5, 1, 2, deduv::easeInOutCubic(0.75)},
      {10, 2, 2, 0},   {1e6, 2, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    const deduv::StopsAround s = w.stopsAround(c.t);
    EXPECT_EQ(s.a, c.a);
    EXPECT_EQ(s.b, c.b);
    EXPECT_DOUBLE_EQ(s.p, c.p);
    // The camera holds exactly where the stops say it does.
    const deduv::CameraPlace place = deduv::cameraPlaceAt(w, c.t);
    EXPECT_EQ(place.moving, s.a != s.b);
  }
  deduv::World none;
  EXPECT_EQ(none.stopsAround(5).b, 0);
  deduv::World one;
  one.stops = {stop(0, 1, 2, 3)};
  const deduv::StopsAround s = one.stopsAround(50);
  EXPECT_EQ(s.a + s.b, 0);
}

TEST(WorldFrameBuild, AFlyThroughHalfwayZoomsTheHeldViewAndTheTarget) {
  const deduv::World w = threeStops();
  const double aspect = 16.0 / 9.0;
  const deduv::FlatFrame f = deduv::buildWorldFrame(w, 9 * 24, 24, 1920, 1080, true);
  EXPECT_EQ(f.transition, 7);
  EXPECT_DOUBLE_EQ(f.transitionProgress, 0.5);
  EXPECT_EQ(f.viewFrom, f.viewTo);
  // The camera holds stop 1's view while the transition carries the move.
  EXPECT_DOUBLE_EQ(f.viewFrom[0], 1.5);
  EXPECT_DOUBLE_EQ(f.viewFrom[2], deduv::flyThroughZoom(0.5));
  EXPECT_DOUBLE_EQ(f.transitionView[0], 2.5);
  EXPECT_DOUBLE_EQ(f.transitionView[1], 0.5);
  EXPECT_DOUBLE_EQ(f.transitionView[2], 2 * deduv::flyThroughEase(0.5));
  (void)aspect;

  // A plain move has no transition; the view moves instead.
  const deduv::FlatFrame move = deduv::buildWorldFrame(w, 3.5 * 24, 24, 1920, 1080, true);
  EXPECT_EQ(move.transition, 0);
  EXPECT_DOUBLE_EQ(move.viewFrom[0], 1.0);
  EXPECT_EQ(move.viewFrom, move.viewTo);
}

TEST(WorldFrameBuild, ATransitionStartsAtTheLeaveInstant) {
  deduv::World w = threeStops();
  w.stops[2].transition = 1;  // curtain
  const deduv::FlatFrame f = deduv::buildWorldFrame(w, 8 * 24, 24, 640, 360, true);
  EXPECT_EQ(f.transition, 1);
  EXPECT_DOUBLE_EQ(f.transitionProgress, 0);
  w.stops[2].transition = 3;  // a cut is not drawn as a transition
  EXPECT_EQ(deduv::buildWorldFrame(w, 9 * 24, 24, 640, 360, true).transition, 0);
  w.stops[2].transition = 4;  // the wipe is
  EXPECT_EQ(deduv::buildWorldFrame(w, 9 * 24, 24, 640, 360, true).transition, 4);
}

TEST(WorldFrameBuild, ASubWorldFadesTheVignetteOverTheTravel) {
  deduv::World w = threeStops();
  w.frame.vignette = 0.4;
  w.subWorlds.push_back(std::make_shared<deduv::World>());
  w.stops[1].stageIndex = 0;
  w.stops[2].transition = 1;
  // From a stop with a sub-world to a flat one: the vignette fades in.
  const deduv::FlatFrame out = deduv::buildWorldFrame(w, 8.5 * 24, 24, 640, 360, true);
  EXPECT_DOUBLE_EQ(out.transitionProgress, 0.25);
  EXPECT_DOUBLE_EQ(out.vignette, 0.4 * 0.25);
  // Into a stop with a sub-world: it fades out.
  w.stops[1].stageIndex = -1;
  w.stops[2].stageIndex = 0;
  const deduv::FlatFrame in = deduv::buildWorldFrame(w, 8.5 * 24, 24, 640, 360, true);
  EXPECT_DOUBLE_EQ(in.vignette, 0.4 * 0.75);
  // No stage picture can be made yet: nothing lies under the pieces.
  EXPECT_TRUE(in.items.empty());
  // Holding, the vignette is the look's.
  EXPECT_DOUBLE_EQ(deduv::buildWorldFrame(w, 5 * 24, 24, 640, 360, true).vignette, 0.4);
}

TEST(WorldFrameBuild, WithoutStopsTheCameraRestsAndAFlatHeightStillBuilds) {
  deduv::World w;
  w.duration = 2;
  w.pieces.push_back(madePiece(0, 0.1));
  w.pieces.back().y = 0.01;
  const deduv::FlatFrame f = deduv::buildWorldFrame(w, 10, 24, 300, 0, true);
  EXPECT_EQ(f.viewFrom, (std::array<double, 4>{0.5, 0.5, 1, 0}));
  EXPECT_EQ(f.transition, 0);
  ASSERT_EQ(f.items.size(), 1u);
  EXPECT_DOUBLE_EQ(f.items[0].y, 0.01 * 300 + 0.5);  // aspect = width
  EXPECT_DOUBLE_EQ(f.duration, 48);
}

TEST(WorldFrameBuild, TheLampMovesOnlyWhenItShines) {
  deduv::World w;
  w.lampX = 0.2;
  w.lampY = 0.1;
  w.frame.lightX = 0.7;
  w.frame.lightY = 0.8;
  w.frame.lightStrength = 0;
  deduv::FlatFrame f = deduv::buildWorldFrame(w, 0, 24, 200, 100, true);
  EXPECT_DOUBLE_EQ(f.lightX, 0.7);
  EXPECT_DOUBLE_EQ(f.lightY, 0.8);
  w.frame.lightStrength = 0.5;
  f = deduv::buildWorldFrame(w, 0, 24, 200, 100, true);
  EXPECT_DOUBLE_EQ(f.lightX, 0.7);
  EXPECT_DOUBLE_EQ(f.lightY, 2 * 0.1 + 0.5);
  // The deduv edge is kept in screen widths; the frame counts heights.
  w.frame.edgeThickness = 0.01;
  EXPECT_DOUBLE_EQ(deduv::buildWorldFrame(w, 0, 24, 200, 100, true).edgeThickness, 0.02);
}

TEST(WorldFrameBuild, ADroppingPieceAndDepthScenesKeepTheirPlaceInTheOrder) {
  deduv::World w;
  w.duration = 10;
  w.stops = {stop(0, 1, 0, -1)};
  w.pieces = {madePiece(0, -0.2), madePiece(1, 0), madePiece(2, 0.2), madePiece(3, 0.3)};
  w.pieces[0].appear = 1;  // drops in over 1 s to 1.5 s
  w.pieces[0].flat.enter = 6;
  w.pieces[1].depthScene = 0;  // in the active depth scene, near the camera
  w.pieces[1].flat.depth = 2;
  w.pieces[3].depthScene = 1;  // its scene belongs to a stop the camera is not at
  w.pieces[3].flat.depth = 1;
  deduv::DepthScene here, away;
  here.stop = 0;
  away.stop = 4;
  w.depthScenes = {here, away};

  auto order = [&](double frames) {
    std::vector<int> seeds;
    for (const auto& item : deduv::buildWorldFrame(w, frames, 24, 320, 180, true).items) seeds.push_back(item.seed);
    return seeds;
  };
  // While it drops, piece 0 is drawn over everything, depth scenes included.
  EXPECT_EQ(order(30), (std::vector<int>{17, 24, 10, 3}));
  EXPECT_EQ(order(48), (std::vector<int>{3, 17, 24, 10}));

  const auto items = deduv::buildWorldFrame(w, 48, 24, 320, 180, true).items;
  EXPECT_DOUBLE_EQ(items[3].lift, 0.05 + 4 * 0.2);  // depth becomes lift
  EXPECT_EQ(items[3].depth, 0);
  EXPECT_DOUBLE_EQ(items[2].lift, 0.05 + 4 * 0.1);
  EXPECT_EQ(items[0].enterAt, 24);
  EXPECT_EQ(items[0].enterFrames, 12);
}

TEST(WorldFrameBuild, ATravellingPieceHopsOnTopWithItsLiftBounded) {
  deduv::World w;
  w.duration = 10;
  w.stops = {stop(0, 1, 0, 2), stop(1, 1, 4, -1)};
  w.pieces = {madePiece(0, 0), madePiece(1, 0.5)};
  w.pieces[0].madePicture = nullptr;  // a shape: a stamp keeps its own low lift
  w.pieces[0].hasOutline = true;
  w.pieces[0].outline = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  w.pieces[0].editObjectPart().rasterSize = 32;
  w.pieces[0].flat.lift = 2;  // 2 + the hop's 2.2 would pass 3
  w.pieces[0].travelStyle = 1;
  w.pieces[0].travelFrom = 0;
  w.pieces[0].travelTo = 1;
  w.pieces[0].landX = 1;
  w.pieces[0].travelStart = 2;
  w.pieces[0].travelEnd = 4;
  auto frame = [&](double seconds) { return deduv::buildWorldFrame(w, seconds * 24, 24, 320, 180, true).items; };
  // Before it leaves it stands in its place among the others.
  auto items = frame(1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].seed, 3);
  EXPECT_DOUBLE_EQ(items[0].x, 0.5);
  // Halfway it is in the air over everything, half way along.
  items = frame(3);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].seed, 3);
  EXPECT_NEAR(items[1].x, 1.0, 1e-9);
  EXPECT_DOUBLE_EQ(items[1].lift, 3);
  const double standing = frame(1)[0].size;
  EXPECT_NEAR(items[1].size, standing * 1.08, 1e-9);
  // Landed: back in its place in the order, at the next stop.
  items = frame(5);
  EXPECT_EQ(items[0].seed, 3);
  EXPECT_DOUBLE_EQ(items[0].x, 1.5);
  EXPECT_DOUBLE_EQ(items[0].lift, 2);
}

TEST(WorldFrameBuild, RenderThreadsBuildTheSameFrame) {
  const deduv::World w = threeStops();
  deduv::World scene = w;
  for (int i = 0; i < 6; ++i) scene.pieces.push_back(madePiece(i, i * 0.1));
  const std::string want = deduv::flatFrameJson(deduv::buildWorldFrame(scene, 200, 24, 640, 360, true), 640, 360);
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (int r = 0; r < 20; ++r)
        got[std::size_t(k)] = deduv::flatFrameJson(deduv::buildWorldFrame(scene, 200, 24, 640, 360, true), 640, 360);
    });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, want);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
