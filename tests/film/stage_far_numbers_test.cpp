// Far numbers in stage kits: a layer's "z", "tilt" or "yaw", the film's
// ground line, its stage box (or one of no height) and a shot's area written
// far beyond anything a frame shows. The film keeps them as written; the stage pass holds what it
// derives from them, so each frame still shows the set and the other layers,
// the render ends in bounded memory, and check names the layer and the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "film/document/film_cache.h"
#include "film/document/world.h"
#include "film/frames/stage_reach.h"
#include "film/frames/stage_shot_camera.h"
#include "limited_run.h"
#include "painted_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr std::size_t kLimit = std::size_t(512) << 20;

std::string fixture(const std::string& name) {
  // The toy blocks without their shots.
  if (name == "blocks-noshots.json") {
    std::string text = fixture("blocks.json");
    const std::size_t shots = text.find(",\n  \"shots\"");
    return shots == std::string::npos ? "" : text.substr(0, shots) + "\n}\n";
  }
  return filmtest::slurp(std::string(VELLORA_FILMS_DIR) + "/" + name);
}

// text with its one `from` replaced by `to`; empty when `from` is not there.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return "";
  return text.replace(at, from.size(), to);
}

const std::string kTree = R"({"id": "tree", "draw": "tree",)";
const std::string kGround = R"("ground": 900)";

struct Case {
  std::string what;
  std::string film;     // the fixture
  std::string from, to;  // the one change
  std::string warning;   // what check says
  std::vector<std::string> shown;  // layers that must still show
  std::string notSaid = "";  // a key check must not blame
};

std::vector<Case> cases() {
  const std::vector<std::string> others = {"hill", "house", "fence"};
  std::vector<Case> list;
  for (const std::string film : {"blocks.json", "diorama.json", "stickers.json"}) {
    list.push_back({"z 1e9", film, kTree, R"({"id": "tree", "z": 1e9, "draw": "tree",)",
                    "layer 2 \"tree\": \"z\" 1000000000 stands farther than a frame can show: the stage draws it at z ", others});
    list.push_back({"depth -1e9", film, kTree, R"({"id": "tree", "draw": "tree", "depth": -1e9,)",
                    "layer 2 \"tree\": \"depth\" -1000000000 stands farther than a frame can show", others});
    list.push_back({"tilt 1e308", film, kTree, R"({"id": "tree", "tilt": 1e308, "draw": "tree",)",
                    "layer 2 \"tree\": \"tilt\" 1e+308 turns more than 10000 times: drawn at its place within one turn",
                    others});
    list.push_back({"tilt -1e308", film, kTree, R"({"id": "tree", "tilt": -1e308, "draw": "tree",)",
                    "layer 2 \"tree\": \"tilt\" -1e+308 turns more than", others});
    list.push_back({"yaw 1e308", film, kTree, R"({"id": "tree", "yaw": 1e308, "draw": "tree",)",
                    "layer 2 \"tree\": \"yaw\" 1e+308 turns more than", others});
    list.push_back({"yaw -1e308", film, kTree, R"({"id": "tree", "yaw": -1e308, "draw": "tree",)",
                    "layer 2 \"tree\": \"yaw\" -1e+308 turns more than", others});
    list.push_back({"ground 1e9", film, kGround, R"("ground": 1e9)",
                    "meta.ground 1000000000 lies far off the stage: the stage draws its ground at ", others});
    list.push_back({"stage 1e308 wide", film, kGround, R"("ground": 900, "stage": [0, 0, 1e308, 1080])",
                    "meta.stage: [0, 0, 1e+308, 1080] reaches past 1e15 units, where a layer's units are lost: the "
                    "stage is built in [0, 0, 1920, 1080]",
                    others});
    // A stage with no height has no room for a view: built one frame tall,
    // with the film's ground (or, without one, the built stage's bottom).
    for (const char* h : {"0", "1e-30", "-1e308"}) {
      const std::string written = std::string(h) == "-1e308" ? "-1e+308" : h;
      const std::string built = ": the stage is built in [0, 0, 1920, 1080]";
      list.push_back({std::string("a stage ") + h + " tall", film, kGround,
                      std::string(R"("ground": 900, "stage": [0, 0, 1920, )") + h + "]",
                      "meta.stage: [0, 0, 1920, " + written + "] is less than one unit tall, too thin for any view" + built, others,
                      "meta.ground"});
      list.push_back({std::string("a stage ") + h + " tall without a ground", film, kGround,
                      std::string(R"("stage": [0, 0, 1920, )") + h + "]",
                      "meta.stage: [0, 0, 1920, " + written + "] is less than one unit tall, too thin for any view" + built, others,
                      "meta.ground"});
    }
    list.push_back({"ground -1e308", film, kGround, R"("ground": -1e308)",
                    "meta.ground -1e+308 lies far off the stage: the stage draws its ground at 1080", others});
  }
  // Without shots the camera frames every layer: the far one is left out.
  list.push_back({"z 1e9 in a film without shots", "blocks-noshots.json", kTree,
                  R"({"id": "tree", "z": 1e9, "draw": "tree",)", "layer 2 \"tree\": \"z\" 1000000000 stands", others});
  list.push_back({"a shot's area 1e308 wide", "blocks.json", R"({"on": {"s": 0}, "subject": "set",)",
                  R"({"on": {"s": 0}, "area": [0, 0, 1e308, 1080], "subject": "set",)",
                  "shots[0]: \"area\" reaches farther than a frame can show", others});
  return list;
}

// The share of a frame's pixels that stand out from their row's most common
// colour: about nothing for a sky or a wall alone, whose colour changes only
// from row to row.
double shareOfThings(const std::vector<std::uint8_t>& rgba, int w, int h) {
  long things = 0;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = &rgba[std::size_t(y) * std::size_t(w) * 4];
    std::map<std::uint32_t, int> counts;
    for (int x = 0; x < w; ++x)
      ++counts[(std::uint32_t(row[x * 4] >> 4) << 8) | (std::uint32_t(row[x * 4 + 1] >> 4) << 4) | (row[x * 4 + 2] >> 4)];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    things += w - most->second;
  }
  return double(things) / (double(w) * h);
}

}  // namespace

// Each far number drawn in process: the camera stays finite, the other
// layers still show on the frame, the picture is no flat colour, and the
// warning is there once.
TEST(StageFarNumbers, FramesStillShowTheSetAndTheOtherLayers) {
  const filmtest::Scratch s("vellora-stage-far");
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.what) + " in " + c.film);
    const std::string text = replaced(fixture(c.film), c.from, c.to);
    ASSERT_FALSE(text.empty());
    const auto film = sl::loadWorld(s.write("far.json", text), sl::FilmLook{});
    ASSERT_TRUE(film->errors.empty()) << film->errors.front();
    const std::vector<std::string> warnings = sl::stageHeldWarnings(*film);
    const auto said = std::count_if(warnings.begin(), warnings.end(),
                                    [&](const std::string& w) { return w.find(c.warning) != std::string::npos; });
    EXPECT_EQ(said, 1) << (warnings.empty() ? "no warning" : warnings.front());
    if (!c.notSaid.empty()) {
      for (const std::string& w : warnings) EXPECT_EQ(w.find(c.notSaid), std::string::npos) << w;
    }
    // The establishing shot, the house and the tree.
    for (const double t : {0.5, 2.5, 3.5}) {
      SCOPED_TRACE("at " + std::to_string(t) + " s");
      const sl::ShotCamera cam = sl::shotCameraAt(*film, t, 480, 270);
      EXPECT_TRUE(std::isfinite(cam.targetX + cam.targetY + cam.targetZ + cam.distance + cam.yaw + cam.pitch));
      filmtest::PaintedFrame frame;
      filmtest::paintFrame(*film, t, 480, 270, frame);
      const std::vector<std::uint8_t> rgba = filmtest::rasterFrame(frame);
      // The frames these numbers drew blank showed the heading alone, some 3 %.
      EXPECT_GT(shareOfThings(rgba, 480, 270), 0.04) << "a frame of sky or wall alone";
      // At 0.5 s the establishing shot; at 3.5 s the shot on the tree, which
      // frames everything else when the tree is held far back.
      if (t == 0.5 || (t == 3.5 && c.what == "z 1e9")) {
        for (const std::string& id : c.shown) {
          const int i = film->layerIndex.at(id);
          const sl::LayerBox& b = frame.list.layerBoxes.at(std::size_t(i));
          EXPECT_TRUE(b.shown && b.maxX > 0 && b.minX < 480 && b.maxY > 0 && b.minY < 270) << id << " is not in frame";
        }
      }
    }
  }
}

// The same films at 1080p through the tool under a 512 MB address limit:
// check warns, render writes its picture.
// Through the tool, a kit at a time (each kit's films run on their own).
class StageFarNumbersInKit : public ::testing::TestWithParam<const char*> {};

TEST_P(StageFarNumbersInKit, CheckWarnsAndRenderDrawsInBoundedMemory) {
  const filmtest::Scratch s(std::string("vellora-stage-far-tool-") + GetParam());
  for (const Case& c : cases()) {
    if (c.film.rfind(GetParam(), 0) != 0) continue;
    SCOPED_TRACE(std::string(c.what) + " in " + c.film);
    const std::string path = s.write("far.json", replaced(fixture(c.film), c.from, c.to));
    const auto check = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", path}, kLimit, s.file("run"));
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_NE(check.out.find("W: " + c.warning), std::string::npos) << check.out.substr(0, 600);
    if (!c.notSaid.empty()) {
      EXPECT_EQ(check.out.find("W: " + c.notSaid), std::string::npos) << check.out.substr(0, 600);
    }
    const auto render = filmtest::runLimited(
        VELLORA_FILM_TOOL, {"render", path, "--time", "3.5", "--size", "1920x1080", "--out", s.file("frame.png")},
        kLimit, s.file("run"));
    EXPECT_EQ(render.code, 0) << render.err;
    if (filmtest::kAddressLimit) {
      EXPECT_LT(render.peakKb, long(kLimit / 1024));
    }
    std::printf("%s in %s: render peak %ld MB\n", c.what.c_str(), c.film.c_str(), render.peakKb / 1024);
  }
}

INSTANTIATE_TEST_SUITE_P(Kits, StageFarNumbersInKit, ::testing::Values("blocks", "diorama", "stickers"));

// A layer's blur far wider than the frame, in each stage kit: check says it
// is held, once, as it does on a flat frame.
TEST(StageFarNumbers, CheckSaysAHeldBlurOnceInTheStageKits) {
  const filmtest::Scratch s("vellora-stage-blur");
  for (const std::string film : {"blocks.json", "diorama.json", "stickers.json"}) {
    SCOPED_TRACE(film);
    const std::string path =
        s.write("blur.json", replaced(fixture(film), kTree, R"({"id": "tree", "draw": "tree", "blur": 1e9,)"));
    const auto check = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", path}, kLimit, s.file("run"));
    EXPECT_EQ(check.code, 0) << check.err;
    const std::string said = "W: layer 2 \"tree\": \"blur\" 1e+09 is held where it is drawn: a blur wider than "
                             "the frame draws as the widest blur\n";
    const std::size_t first = check.out.find(said);
    EXPECT_NE(first, std::string::npos) << check.out.substr(0, 600);
    EXPECT_EQ(check.out.find(said, first + 1), std::string::npos) << "said twice";
  }
}

// A stage of no height is built one frame tall, and every pass draws it as
// that stage: texture marks and hatching sized by the stage (a kit with no
// line width of its own), a sign's posts down to the ground. Its frames are
// the frames of the stage written one frame tall, and so is their work; check
// names meta.stage.
TEST(StageFarNumbers, AStageOfNoHeightDrawsAsTheStageItIsBuiltAs) {
  const filmtest::Scratch s("vellora-stage-thin");
  const std::string kit = replaced(replaced(fixture("swatches.kit.json"), R"("width": 2.5})", R"("width": 0})"),
                                   R"("fill": "solid",)", R"("fill": "solid", "camera": {"lens": "perspective"},)");
  ASSERT_FALSE(kit.empty());
  s.write("swatches.kit.json", kit);
  const std::string sign = R"({"id": "post", "text": "Mill", "style": "sign", "at": [1500, 600], "size": 50}, )";
  struct Film {
    std::string name, text;
    std::string from, kept;  // the stage is written in place of from, after kept
    double t;
  };
  const std::string captions = R"("captions": "off")";
  const std::vector<Film> films = {
      {"blocks with a ground", fixture("blocks.json"), kGround, kGround + ", ", 0.5},
      {"blocks", replaced(fixture("blocks.json"), kTree, sign + kTree), kGround, "", 0.5},
      {"diorama", replaced(fixture("diorama.json"), kTree, sign + kTree), kGround, "", 0.5},
      {"stickers", replaced(fixture("stickers.json"), kTree, sign + kTree), kGround, "", 0.5},
      {"marks and hatching", fixture("swatches.json"), captions, captions + ", ", 1},
  };
  for (const Film& f : films) {
    SCOPED_TRACE(f.name);
    const auto withStage = [&](const std::string& h) {
      return replaced(f.text, f.from, f.kept + "\"stage\": [0, 0, 1920, " + h + "]");
    };
    const auto base = sl::loadWorld(s.write("tall.json", withStage("1080")), sl::FilmLook{});
    ASSERT_TRUE(base->errors.empty()) << base->errors.front();
    ASSERT_TRUE(base->usesPerspective());
    EXPECT_TRUE(sl::stageHeldWarnings(*base).empty());
    filmtest::PaintedFrame built;
    filmtest::paintFrame(*base, f.t, 480, 270, built);
    const std::vector<std::uint8_t> want = filmtest::rasterFrame(built);
    for (const char* h : {"0", "1e-30", "-1e308"}) {
      SCOPED_TRACE(std::string("a stage ") + h + " tall");
      const auto thin = sl::loadWorld(s.write("thin.json", withStage(h)), sl::FilmLook{});
      ASSERT_TRUE(thin->errors.empty()) << thin->errors.front();
      const std::vector<std::string> warnings = sl::stageHeldWarnings(*thin);
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings.front().rfind("meta.stage: [0, 0, 1920, ", 0), 0u) << warnings.front();
      filmtest::PaintedFrame frame;
      filmtest::paintFrame(*thin, f.t, 480, 270, frame);
      EXPECT_EQ(frame.list.ops.size(), built.list.ops.size());
      EXPECT_TRUE(filmtest::rasterFrame(frame) == want) << "the frame differs from the stage it is built as";
    }
  }
}

// A flat film's camera keeps to its stage; one of no height would leave it no
// view at all (an empty frame), so it keeps to the stage one frame tall, the
// board standing on it, and check names meta.stage. Each frame is drawn by a
// process of its own, as a host's first frame is.
TEST(StageFarNumbers, AFlatFilmOnAStageOfNoHeightShowsTheStageOneFrameTall) {
  const filmtest::Scratch s("vellora-flat-thin");
  const std::string captions = R"("captions": "off")";
  for (const std::string name : {"chalkboard.json", "diagram-labels.json"}) {
    SCOPED_TRACE(name);
    const auto drawn = [&](const std::string& h) {
      const std::string film =
          s.write("film-" + h + ".json", replaced(fixture(name), captions, captions + R"(, "stage": [0, 0, 1920, )" + h + "]"));
      const std::string png = s.file("frame-" + h + ".png");
      const auto run = filmtest::runLimited(VELLORA_FILM_TOOL, {"render", film, "--time", "3", "--size", "320x180",
                                                                "--out", png}, kLimit, s.file("run"));
      EXPECT_EQ(run.code, 0) << run.err;
      const auto check = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", film}, kLimit, s.file("run"));
      EXPECT_EQ(check.code, 0) << check.err;
      return std::make_pair(filmtest::slurp(png), check.out);
    };
    const auto [want, quiet] = drawn("1080");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(quiet.find("W: meta.stage"), std::string::npos) << quiet;
    for (const auto& [h, printed] : std::vector<std::pair<std::string, std::string>>{
             {"0", "0"}, {"1e-30", "1e-30"}, {"-1e308", "-1e+308"}}) {
      SCOPED_TRACE("a stage " + h + " tall");
      const auto [frame, said] = drawn(h);
      EXPECT_TRUE(frame == want) << "the frame differs from the stage one frame tall";
      EXPECT_NE(said.find("W: meta.stage: [0, 0, 1920, " + printed +
                          "] is less than one unit tall, too thin for any view: the camera shows [0, 0, 1920, 1080]"),
                std::string::npos)
          << said.substr(0, 600);
    }
  }
}

// Numbers within the stage's reach are drawn as written and draw no warning.
TEST(StageFarNumbers, NearNumbersAreNotHeld) {
  const filmtest::Scratch s("vellora-stage-near");
  const std::string text =
      replaced(replaced(fixture("blocks.json"), kTree, R"({"id": "tree", "z": 3000, "tilt": -720, "yaw": 400, "draw": "tree",)"),
               kGround, R"("ground": 1500, "stage": [-200, 0, 2400, 1080])");
  const auto film = sl::loadWorld(s.write("near.json", text), sl::FilmLook{});
  EXPECT_TRUE(sl::stageHeldWarnings(*film).empty()) << sl::stageHeldWarnings(*film).front();
  const sl::StageBox box = sl::heldStageBox(*film);
  EXPECT_EQ(box.x0, -200);
  EXPECT_EQ(box.x1, 2200);
  EXPECT_EQ(sl::heldGround(*film), 1500);
  EXPECT_EQ(sl::heldLayerZ(*film, film->layers[std::size_t(film->layerIndex.at("tree"))]), 3000);
  // A stage a thousand frames wide is built as written.
  const auto wide = sl::loadWorld(
      s.write("wide.json", replaced(fixture("blocks.json"), kGround, R"("ground": 900, "stage": [-960, 0, 1920000, 1080])")),
      sl::FilmLook{});
  EXPECT_TRUE(sl::stageHeldWarnings(*wide).empty()) << sl::stageHeldWarnings(*wide).front();
  EXPECT_EQ(sl::heldStageBox(*wide).x0, -960);
  EXPECT_EQ(sl::heldStageBox(*wide).x1, 1919040);
  EXPECT_EQ(sl::withinTurn(400), 40);
  EXPECT_EQ(sl::withinTurn(-720), 0);
}

}}  // namespace VELLORA_TEST_FILE
