// The World effect's film half without a host: the look page read into the
// film options, the overlay frames the render keeps, and the viewer's picks,
// drags, writes, undo and redo on a copy of a small film, compared as exact
// file texts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "film/document/film_cache.h"
#include "film/document/film_file.h"
#include "film/frames/compose_frame.h"
#include "film/frames/layer_titles.h"
#include "test_files.h"
#include "world/film_edit.h"
#include "world/film_frames.h"
#include "world/film_look.h"
#include "world/film_shot.h"
#include "world/film_viewer.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Replaces the one occurrence of from (which must be there).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class FakeLook : public world::LookParams {
 public:
  std::map<std::string, double> numbers;
  std::map<std::string, int> choices;
  bool number(const std::string& n, double& v) override { return get(numbers, n, v); }
  bool integer(const std::string& n, int& v) override { return get(choices, n, v); }
  bool choice(const std::string& n, int& v) override { return get(choices, n, v); }
  bool boolean(const std::string& n, bool& v) override {
    int i = 0;
    return get(choices, n, i) && ((v = i != 0), true);
  }

 private:
  template <class M, class V>
  static bool get(const M& m, const std::string& n, V& v) {
    const auto it = m.find(n);
    if (it == m.end()) return false;
    v = it->second;
    return true;
  }
};

TEST(FilmLook, TheLookPageReadsIntoTheFilmOptions) {
  FakeLook none;
  const sl::FilmLook own = world::applyFilmLook(none);
  EXPECT_EQ(own.kit, "");
  EXPECT_EQ(own.crease, "");
  EXPECT_EQ(own.captions, -1);
  EXPECT_EQ(own.labels, -1);
  EXPECT_EQ(own.depthOfField, 1);
  EXPECT_EQ(own.zoom, 1);
  EXPECT_EQ(own.edge, -1);

  const struct {
    const char* name;
    int index;
    std::function<std::string(const sl::FilmLook&)> field;
    const char* want;
  } cases[] = {
      {"v1kit", 0, [](const sl::FilmLook& l) { return l.kit; }, ""},
      {"v1kit", 9, [](const sl::FilmLook& l) { return l.kit; }, "chalkboard"},
      {"v1texname", 1, [](const sl::FilmLook& l) { return l.crease; }, "crease-3"},
      {"v1texname", 4, [](const sl::FilmLook& l) { return l.crease; }, "crease-1"},
      {"v1texname", 14, [](const sl::FilmLook& l) { return l.crease; }, ""},
      {"v1crinkle", 1, [](const sl::FilmLook& l) { return l.crease; }, "none"},
      {"v1crinkle", 10, [](const sl::FilmLook& l) { return l.crease; }, "crease-9"},
      {"v1tint", 2, [](const sl::FilmLook& l) { return l.tint; }, "warm"},
      {"v1deduv", 8, [](const sl::FilmLook& l) { return l.deduv; }, "kraft"},
      {"v1cap", 0, [](const sl::FilmLook& l) { return std::to_string(l.captions); }, "-1"},
      {"v1cap", 1, [](const sl::FilmLook& l) { return std::to_string(l.captions); }, "1"},
      {"v1cap", 2, [](const sl::FilmLook& l) { return std::to_string(l.captions); }, "0"},
      {"v1labels", 0, [](const sl::FilmLook& l) { return std::to_string(l.labels); }, "-1"},
      {"v1labels", 1, [](const sl::FilmLook& l) { return std::to_string(l.labels); }, "1"},
      {"v1labels", 2, [](const sl::FilmLook& l) { return std::to_string(l.labels); }, "0"},
      {"v1draft", 1, [](const sl::FilmLook& l) { return std::to_string(l.draft); }, "1"},
      {"v1layer", 5, [](const sl::FilmLook& l) { return std::to_string(l.layer); }, "5"},
      {"v1shot", 3, [](const sl::FilmLook& l) { return std::to_string(l.shot); }, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
    FakeLook p;
    p.choices[c.name] = c.index;
    EXPECT_EQ(c.field(world::applyFilmLook(p)), c.want);
  }
  // "Dorud Crinkle" on "none" wins over the old texture choice.
  FakeLook both;
  both.choices = {{"v1crinkle", 1}, {"v1texname", 1}};
  EXPECT_EQ(world::applyFilmLook(both).crease, "none");
  FakeLook numbers;
  numbers.numbers = {{"v1texture", 1.5}, {"v1paperamt", 0.5}, {"v1zoom", 2}, {"v1slip", -3}, {"v1edge", 0}};
  const sl::FilmLook n = world::applyFilmLook(numbers);
  EXPECT_EQ(n.texture, 1.5);
  EXPECT_EQ(n.deduvAmount, 0.5);
  EXPECT_EQ(n.zoom, 2);
  EXPECT_EQ(n.slip, -3);
  EXPECT_EQ(n.edge, 0);
}

TEST(FilmOverlayFrames, TheSameFrameRefreshesAndTheSeventhPushesOutTheOldest) {
  world::OverlayFrames frames;
  auto film = std::make_shared<sl::World>();
  sl::DrawList list;
  list.layerBoxes.push_back({1, 2, 3, 4, true});
  list.stage = true;
  list.ops.emplace_back();  // not copied
  frames.keepOverlayFrame("a.json", 10, 320, 180, film, list, 0.4);
  list.layerBoxes[0].maxX = 30;
  frames.keepOverlayFrame("a.json", 10, 320, 180, film, list, 0.5);
  ASSERT_EQ(frames.snapshot().size(), 1u);
  EXPECT_EQ(frames.snapshot()[0].drawList.layerBoxes[0].maxX, 30);
  EXPECT_EQ(frames.snapshot()[0].filmTime, 0.5);
  EXPECT_TRUE(frames.snapshot()[0].drawList.ops.empty());
  EXPECT_TRUE(frames.snapshot()[0].drawList.stage);

  world::FilmOverlayFrame found;
  EXPECT_TRUE(frames.find("a.json", 10, 1280, 720, found));  // the same shape, any size
  EXPECT_FALSE(frames.find("a.json", 10, 1280, 721, found));
  EXPECT_FALSE(frames.find("b.json", 10, 320, 180, found));
  world::bumpFilmEditCount();  // a write by the viewer
  EXPECT_FALSE(frames.find("a.json", 10, 320, 180, found));

  for (int t = 11; t <= 16; ++t) frames.keepOverlayFrame("a.json", t, 320, 180, film, list, 0);
  const auto kept = frames.snapshot();
  ASSERT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept.front().time, 11);
  EXPECT_EQ(kept.back().time, 16);
}

TEST(FilmFile, TheFormatIdCountsBeforeByte600) {
  TempDir dir;
  std::string exact = std::string(599, ' ') + "storyloom/1";
  writeText(dir.file("599.json"), exact);
  writeText(dir.file("600.json"), " " + exact);
  EXPECT_TRUE(sl::isFilmFile(dir.file("599.json")));
  EXPECT_FALSE(sl::isFilmFile(dir.file("600.json")));
}

// The viewer on a copy of the test film, its frames composed at 1280 x 720
// (the project's size, so viewer units are frame pixels turned upright).
class FilmViewer : public ::testing::Test, public world::FilmViewerHost {
 protected:
  void SetUp() override {
    world::clearFilmMoveHistory();
    path = dir.file("world.json");
    original = readText(std::string(VELLORA_WORLD_FILM_DIR) + "/world.json");
    writeText(path, original);
    viewer.clock = [this] { return nowNs; };
  }

  std::string scenePath() override { return path; }
  world::FilmOverlayFrame frameForOverlay(double time, int width, int height) override {
    if (keepFrame && kept.film) return kept;
    world::FilmOverlayFrame f;
    f.time = time;
    f.width = width;
    f.height = height;
    f.scenePath = path;
    f.film = sl::loadWorldCached(path, "", nullptr);
    if (f.film->errors.empty()) {
      sl::DrawList list;
      f.filmTime = sl::filmTimeAt(*f.film, time / 24, nullptr);
      sl::renderFilmFrame(*f.film, time / 24, width, height, nullptr, list);
      world::copyOverlayLayout(list, f.drawList);
    }
    kept = f;
    return f;
  }
  void setLiveDrag(const std::string& text) override { liveTexts.push_back(text); }
  void setLastMove(const std::string& text) override { lastMove = text; }
  void clearHold() override {}
  std::vector<std::string> messageLines() override { return {}; }
  int32_t nextSerial() override { return ++serial; }

  // The centre of a layer's box in viewer units at time t.
  bool centreOf(int layer, double& x, double& y, double t = 24) {
    const world::FilmOverlayFrame f = frameForOverlay(t, 1280, 720);
    double l = 0, b = 0, r = 0, top = 0;
    if (!world::filmOverlayItemBox(f, layer, 1280, 720, l, b, r, top)) return false;
    x = (l + r) / 2, y = (b + top) / 2;
    return true;
  }
  // Pen down, one motion by (dx, dy) and pen up there, 200 ms apart.
  void dragBy(double x, double y, double dx, double dy, double t = 24) {
    viewer.pickOverlay(*this, t, 1, 1280, 720, x, y);
    nowNs += 200'000'000;
    viewer.dragFilmItem(*this, x + dx, y + dy);
    nowNs += 200'000'000;
    viewer.dropFilmItem(*this, x + dx, y + dy);
  }
  std::string undo(bool redo = false) {
    std::string message;
    world::undoRedoFilmMove(path, redo, message);
    return message;
  }
  std::string title(const std::string& id) { return sl::layerTitle(*sl::loadWorldCached(path, "", nullptr), id); }

  TempDir dir;
  std::string path, original, lastMove;
  std::vector<std::string> liveTexts;
  int32_t serial = 0;
  int64_t nowNs = 10'000'000'000;
  bool keepFrame = false;
  world::FilmOverlayFrame kept;
  world::FilmViewer viewer;
};

TEST_F(FilmViewer, DraggingALayerRewritesOnlyItsPlaceAndUndoRedoTakeItBackAndForth) {
  double x = 0, y = 0;
  ASSERT_TRUE(centreOf(0, x, y));
  ASSERT_TRUE(viewer.pickOverlay(*this, 24, 1, 1280, 720, x, y));
  EXPECT_EQ(viewer.state().mode, world::FilmDragMode::Piece);
  EXPECT_EQ(lastMove, "Selected the " + title("crate") + ": drag to move it");
  const double u = viewer.state().unitsPerView;
  // Below 2 units of travel nothing happens.
  nowNs += 200'000'000;
  viewer.dragFilmItem(*this, x + 1.2, y + 0.7);
  EXPECT_EQ(readText(path), original);
  nowNs += 200'000'000;
  viewer.dragFilmItem(*this, x + 100, y - 50);
  nowNs += 200'000'000;
  viewer.dropFilmItem(*this, x + 100, y - 50);
  const long a = std::lround(300 + 100 * u), b = std::lround(420 + 50 * u);
  const std::string moved = replaced(original, "\"at\": [300, 420]",
                                     "\"at\": [" + std::to_string(a) + ", " + std::to_string(b) + "]");
  EXPECT_EQ(readText(path), moved);  // comments, spacing and the other items as they were
  const std::string label = "Moved the " + title("crate") + " to " + std::to_string(a) + ", " + std::to_string(b);
  EXPECT_EQ(lastMove, label);
  ASSERT_GE(liveTexts.size(), 2u);
  EXPECT_EQ(liveTexts.back().rfind("v1done ", 0), 0u);
  EXPECT_EQ(liveTexts[liveTexts.size() - 2].rfind("v1drag ", 0), 0u);

  EXPECT_EQ(undo(), "Undone: " + label);
  EXPECT_EQ(readText(path), original);
  EXPECT_EQ(undo(), "Nothing to undo (only moves made in this viewer since Resolve opened)");
  EXPECT_EQ(undo(true), "Redone: " + label);
  EXPECT_EQ(readText(path), moved);
  EXPECT_EQ(undo(true), "Nothing to redo");
}

TEST_F(FilmViewer, MovingALabelErasesItsSideAndUndoBringsItBack) {
  const auto film = sl::loadWorldCached(path, "", nullptr);
  int tag = -1;
  for (size_t i = 0; i < film->layers.size(); ++i)
    if (film->layers[i].id == "tag") tag = int(i);
  ASSERT_GE(tag, 0);
  double x = 0, y = 0;
  ASSERT_TRUE(centreOf(tag, x, y));
  dragBy(x, y, -40, 0);
  sl::Json doc;
  std::string error;
  ASSERT_TRUE(sl::readJsonFile(path, doc, error)) << error;
  const sl::Json* item = world::filmItemJson(doc, {false, 1, 0});
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->find("side"));
  ASSERT_TRUE(item->find("at"));
  EXPECT_NE(readText(path).find("// left"), std::string::npos);
  EXPECT_EQ(undo().rfind("Undone: Moved the ", 0), 0u);
  ASSERT_TRUE(sl::readJsonFile(path, doc, error)) << error;
  item = world::filmItemJson(doc, {false, 1, 0});
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->find("at"));
  ASSERT_TRUE(item->find("side"));
  EXPECT_EQ(item->find("side")->text, "above");
}

TEST_F(FilmViewer, TheShotPanelStepsFillsSlidesAndPlacesTheSubject) {
  writeText(path, replaced(original, "\"fill\": 0.8", "\"fill\": 1.1"));
  const world::FilmOverlayFrame f = frameForOverlay(24, 1280, 720);
  const world::ShotPanel p = world::shotPanelLayout(f, 1280, 720, 1, viewer.shotPanelSide(f, 1280, 720, 1));
  ASSERT_TRUE(p.valid);
  EXPECT_EQ(p.title, "Shot 1 \xC2\xB7 Show the place");
  EXPECT_NEAR(p.mini.x1 - p.mini.x0, 176, 1e-9);
  EXPECT_NEAR(p.mini.y1 - p.mini.y0, 99, 1e-9);
  const auto fillNow = [&] {
    sl::Json doc;
    std::string e;
    EXPECT_TRUE(sl::readJsonFile(path, doc, e)) << e;
    return world::filmItemJson(doc, {true, 0, 0})->find("fill")->number;
  };
  const auto press = [&](double x, double y) {
    EXPECT_TRUE(viewer.pickOverlay(*this, 24, 1, 1280, 720, x, y));
    nowNs += 1'000'000;
    viewer.dropFilmItem(*this, x, y);
    nowNs += 1'000'000;
  };
  press((p.pushIn.x0 + p.pushIn.x1) / 2, p.rowY);
  EXPECT_EQ(fillNow(), 1.2);  // 1.232 clamped
  EXPECT_EQ(lastMove, "Shot 1: the subject fills 120 % of the frame");
  writeText(path, replaced(original, "\"fill\": 0.8", "\"fill\": 1.1"));
  press((p.pullOut.x0 + p.pullOut.x1) / 2, p.rowY);
  EXPECT_EQ(fillNow(), 0.98);
  press(p.trackX0, p.rowY);
  EXPECT_EQ(fillNow(), 0.1);
  press(p.trackX1, p.rowY);
  EXPECT_EQ(fillNow(), 1.2);
  press((p.trackX0 + p.trackX1) / 2, p.rowY);
  EXPECT_EQ(fillNow(), 0.35);
  // The file's text changes only in the fill's value.
  EXPECT_EQ(readText(path), replaced(original, "\"fill\": 0.8", "\"fill\": 0.35"));
  // A click in the mini frame away from the subject puts it under the pen,
  // snapped to a third when near one.
  const double mx = p.mini.x0 + (p.mini.x1 - p.mini.x0) * 0.02, my = p.mini.y1 - (p.mini.y1 - p.mini.y0) * 0.35;
  const std::string before = readText(path);
  press(mx, my);
  EXPECT_EQ(readText(path), replaced(before, "\"motive\": \"establish\", \"fill\": 0.35",
                                     "\"motive\": \"establish\", \"fill\": 0.35, \"at\": [0.05, 0.333]"));
  EXPECT_EQ(lastMove, "Shot 1: its subject sits at 5 %, 33 % of the frame");
  // Each press is one history entry: undo walks them back.
  EXPECT_EQ(undo(), "Undone: Shot 1: its subject sits at 5 %, 33 % of the frame");
  EXPECT_EQ(readText(path), before);
}

// The panel follows the subject to the other corner, but holds its corner
// for 2 s after a pen event on it.
TEST_F(FilmViewer, ThePanelCornerFollowsTheSubjectButHoldsTwoSecondsAfterThePen) {
  const auto atShot2 = [&](const char* at) {
    writeText(path, replaced(original, "\"at\": \"left-third\"", std::string("\"at\": \"") + at + "\", \"fill\": 0.9"));
    return frameForOverlay(96, 1280, 720);
  };
  world::FilmOverlayFrame f = atShot2("right-third");
  EXPECT_EQ(viewer.shotPanelSide(f, 1280, 720, 1), 1);  // the subject sits under the right corner
  const world::ShotPanel p = world::shotPanelLayout(f, 1280, 720, 1, 1);
  ASSERT_TRUE(p.valid);
  EXPECT_TRUE(p.left);
  EXPECT_EQ(p.title, "Shot 2 \xC2\xB7 Reveal");
  // A pen down and up on the panel's title row: no control, the event is taken.
  EXPECT_TRUE(viewer.pickOverlay(*this, 96, 1, 1280, 720, p.panel.x0 + 20, p.titleY));
  EXPECT_EQ(viewer.state().mode, world::FilmDragMode::None);
  viewer.dropFilmItem(*this, p.panel.x0 + 20, p.titleY);
  f = atShot2("left-third");
  nowNs += 1'900'000'000;
  EXPECT_EQ(viewer.shotPanelSide(f, 1280, 720, 1), 1);
  nowNs += 100'000'000;
  EXPECT_EQ(viewer.shotPanelSide(f, 1280, 720, 1), 0);
}

// A film staged in 3D: the orbit ring turns the shot's camera 45 degrees
// and tilts it 18 degrees per 100 units of pen travel, within the kit's limits.
TEST_F(FilmViewer, TheOrbitRingTurnsAndTiltsTheShotCamera) {
  writeText(path, replaced(original, "\"kit\": \"flat-infographic\"", "\"kit\": \"deduv-diorama\""));
  const world::FilmOverlayFrame f = frameForOverlay(24, 1280, 720);
  ASSERT_TRUE(f.film && f.film->errors.empty());
  ASSERT_TRUE(f.drawList.stage);
  const world::ShotPanel p = world::shotPanelLayout(f, 1280, 720, 1, viewer.shotPanelSide(f, 1280, 720, 1));
  ASSERT_TRUE(p.valid && p.staged);
  const sl::Kit& kit = f.film->kit;
  double yaw = 0, pitch = 0;
  world::shotAngles(*f.film, 0, yaw, pitch);
  const auto round1 = [](double v) { return double(world::roundAway(v * 10)) / 10; };
  const auto angles = [&] {
    sl::Json doc;
    std::string e;
    EXPECT_TRUE(sl::readJsonFile(path, doc, e)) << e;
    const sl::Json* shot = world::filmItemJson(doc, {true, 0, 0});
    return std::make_pair(shot->find("yaw")->number, shot->find("pitch")->number);
  };
  const struct {
    double dx, dy;
  } cases[] = {{20, 0}, {0, 10}, {100, 0}, {-300, -300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    writeText(path, replaced(original, "\"kit\": \"flat-infographic\"", "\"kit\": \"deduv-diorama\""));
    dragBy(p.orbitX, p.orbitY, c.dx, c.dy);
    const double wantYaw = round1(std::clamp(yaw + c.dx * 0.45, kit.cameraYaw - kit.maxYaw, kit.cameraYaw + kit.maxYaw));
    const double wantPitch = round1(std::clamp(pitch - c.dy * 0.18, kit.minPitch, kit.maxPitch));
    EXPECT_EQ(angles().first, wantYaw);
    EXPECT_EQ(angles().second, wantPitch);
    char want[160];
    std::snprintf(want, sizeof want, "Shot 1: round %ld\xC2\xB0 \xC2\xB7 looks down %ld\xC2\xB0",
                  world::roundAway(wantYaw - kit.cameraYaw), world::roundAway(wantPitch));
    EXPECT_EQ(lastMove, want);
  }
  // A layer of a staged frame moves by the units its plane shows under the pen.
  double x = 0, y = 0;
  ASSERT_TRUE(centreOf(0, x, y));
  viewer.pickOverlay(*this, 24, 1, 1280, 720, x, y);
  EXPECT_EQ(viewer.state().mode, world::FilmDragMode::Piece);
  EXPECT_GT(viewer.state().unitsPerView, 0.1);
  EXPECT_NE(viewer.state().unitsPerView, 1.0);
}

TEST(FilmShot, SnapToThirdsAndRounding) {
  const struct {
    double in, out;
  } cases[] = {{0.31, 1.0 / 3}, {0.3034, 1.0 / 3}, {0.3033, 0.3033}, {0.52, 0.5}, {0.69, 2.0 / 3}, {0.9, 0.9}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(world::snapToThirds(c.in), c.out) << c.in;
  EXPECT_EQ(world::roundAway(2.5), 3);
  EXPECT_EQ(world::roundAway(-2.5), -3);
  EXPECT_EQ(world::shotMotiveTitle("reveal"), "Reveal");
  EXPECT_EQ(world::shotMotiveTitle("wander"), "Shot");
}

// A failed undo leaves its entry where it was: pressing again after the
// file is back works.
TEST_F(FilmViewer, AFailedUndoKeepsItsEntry) {
  double x = 0, y = 0;
  ASSERT_TRUE(centreOf(0, x, y));
  dragBy(x, y, 60, 0);
  const std::string moved = readText(path);
  ASSERT_NE(moved, original);
  std::filesystem::rename(path, path + ".away");
  const std::string failed = undo();
  EXPECT_EQ(failed.rfind("can't open ", 0), 0u) << failed;
  std::filesystem::rename(path + ".away", path);
  EXPECT_EQ(undo(true), "Nothing to redo");
  EXPECT_EQ(undo().rfind("Undone: ", 0), 0u);
  EXPECT_EQ(readText(path), original);
}

// Undo checks that the item at the recorded place is the moved one and
// still holds what the move left; otherwise nothing changes.
TEST_F(FilmViewer, UndoLeavesAnotherOrAChangedItemAlone) {
  double x = 0, y = 0;
  ASSERT_TRUE(centreOf(0, x, y));
  dragBy(x, y, 60, 0);
  const std::string moved = readText(path);
  // The editor swaps the two layers: "drum" now sits where "crate" was.
  const size_t c0 = moved.find("{\"id\": \"crate\""), c1 = moved.find('}', c0) + 1;
  const size_t d0 = moved.find("{\"id\": \"drum\""), d1 = moved.find('}', d0) + 1;
  std::string swapped = moved.substr(0, c0) + moved.substr(d0, d1 - d0) + moved.substr(c1, d0 - c1) +
                        moved.substr(c0, c1 - c0) + moved.substr(d1);
  writeText(path, swapped);
  sl::bumpWorldGeneration();
  EXPECT_EQ(undo(), "Undo skipped: another piece or shot now stands where that move's was in the film, so nothing "
                    "was changed.");
  EXPECT_EQ(readText(path), swapped);

  // Back in place, but the crate was moved again in the editor.
  const std::string edited = replaced(moved, "\"id\": \"crate\", \"draw\": \"crate\", \"at\": [",
                                      "\"id\": \"crate\", \"draw\": \"crate\", \"at\": [1");
  writeText(path, edited);
  const std::string message = undo();
  EXPECT_EQ(message.rfind("Undo skipped: ", 0), 0u) << message;
  EXPECT_NE(message.find("no longer matches the film"), std::string::npos) << message;
  EXPECT_EQ(readText(path), edited);
  // Put back as the move left it, the undo goes through.
  writeText(path, moved);
  EXPECT_EQ(undo().rfind("Undone: ", 0), 0u);
  EXPECT_EQ(readText(path), original);
}

// Without the film's values at pen down no drag starts, so nothing is
// written that undo could not take back.
TEST_F(FilmViewer, NoDragStartsWithoutASnapshot) {
  double x = 0, y = 0;
  ASSERT_TRUE(centreOf(0, x, y));
  keepFrame = true;  // the overlay still has the frame
  writeText(path, "{ \"format\": \"storyloom/1\", ");  // half written by another program
  const std::string broken = readText(path);
  viewer.pickOverlay(*this, 24, 1, 1280, 720, x, y);
  EXPECT_EQ(viewer.state().mode, world::FilmDragMode::None);
  EXPECT_EQ(lastMove.rfind("NOT moving: ", 0), 0u) << lastMove;
  nowNs += 200'000'000;
  EXPECT_FALSE(viewer.dragFilmItem(*this, x + 50, y));
  EXPECT_FALSE(viewer.dropFilmItem(*this, x + 50, y));
  EXPECT_EQ(readText(path), broken);
  EXPECT_EQ(undo(), "Nothing to undo (only moves made in this viewer since Resolve opened)");
}

TEST_F(FilmViewer, WritesDuringADragComeAtMostEvery100ms) {
  double x = 0, y = 0;
  ASSERT_TRUE(centreOf(0, x, y));
  viewer.pickOverlay(*this, 24, 1, 1280, 720, x, y);
  for (int i = 1; i <= 6; ++i) {
    nowNs += 40'000'000;
    viewer.dragFilmItem(*this, x + 10 * i, y);
  }
  // Motions at 40, 80, ... 240 ms after the pen down: the first writes, then
  // one at 160 ms (120 after it); 200 and 240 are too soon after that.
  size_t drags = 0;
  for (const std::string& t : liveTexts) drags += t.rfind("v1drag ", 0) == 0;
  EXPECT_EQ(drags, 2u);
  nowNs += 1'000'000;  // the drop writes even right after a write
  viewer.dropFilmItem(*this, x + 60, y);
  EXPECT_EQ(liveTexts.back().rfind("v1done ", 0), 0u);
}

TEST_F(FilmViewer, APenDownOnEmptyFilmClearsTheSelection) {
  double x = 0, y = 0;
  ASSERT_TRUE(centreOf(0, x, y));
  viewer.pickOverlay(*this, 24, 1, 1280, 720, x, y);
  viewer.dropFilmItem(*this, x, y);
  EXPECT_EQ(viewer.state().selectedItem, 0);
  EXPECT_FALSE(viewer.pickOverlay(*this, 24, 1, 1280, 720, 640, 40));
  EXPECT_EQ(viewer.state().selectedItem, -1);
  EXPECT_EQ(lastMove, "");
}

// A change that could not be spliced into the author's text is refused
// rather than written in the writer's own layout, which would drop comments.
TEST(FilmText, AChangeThatCantKeepTheFilmsTextIsNotWritten) {
  TempDir dir;
  const std::string path = dir.file("film.json");
  const std::string text = "// mine\n{\"format\": \"storyloom/1\", \"layers\": [{\"id\": \"a\"}]}\n";
  writeText(path, text);
  sl::Json doc;
  std::string error;
  ASSERT_TRUE(sl::readJsonFile(path, doc, error)) << error;
  world::filmItemJson(doc, {false, 0, 0})->set("at", sl::Json(3.0));
  // The text it was read from no longer matches its places: no splice reads back.
  doc.source = std::make_shared<const std::string>(std::string(text.size(), '#'));
  EXPECT_FALSE(world::writeFilmText(path, doc, error));
  EXPECT_NE(error.find("can't be kept"), std::string::npos) << error;
  EXPECT_EQ(readText(path), text);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
