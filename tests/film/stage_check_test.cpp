// What check says of a film's stage: a stage that none of the film's layers
// stands on is named as the film writes it, with the box the layers stand
// within; a stage written with something other than numbers in it is quoted
// as written, saying which of its numbers isn't one (each taken as 0, as the
// reader takes it).
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/world.h"
#include "film/frames/stage_reach.h"
#include "film_check.h"
#include "json_text.h"
#include "limited_run.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Plain boards of 200 x 100 units: a layer of size 200 at (x, y) covers
// x - 100 .. x + 100 and y - 50 .. y + 50.
std::shared_ptr<sl::World> stageFilm(const std::string& kit, const std::string& meta, const std::string& layers,
                                     const std::string& actions = "") {
  const std::string text = R"({"format": "storyloom/1", "meta": {"size": [1920, 1080], "duration": 4)" + meta +
                           R"(}, "kit": ")" + kit + R"(",
    "drawings": {"board": {"box": [0, 0, 200, 100], "parts": [{"name": "face", "role": "accent",
                 "rect": [0, 0, 200, 100], "fill": "base"}]}},
    "layers": [)" + layers + R"(], "actions": [)" + actions + R"(],
    "shots": [{"on": 0, "subject": "all", "motive": "establish"}]})";
  auto film = sl::buildWorld(filmtest::parsed(text), "stage.json", "");
  EXPECT_TRUE(film->errors.empty()) << film->errors.front();
  return film;
}

std::string board(const std::string& id, int x, int y, const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "draw": "board", "at": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(], "size": 200)" + extra + "}";
}

const std::string kTitle = R"({"id": "title", "text": "Far away", "style": "title", "screen": [0.5, 0.1], "size": 80})";
const std::string kFarStage = R"(, "stage": [5000, 0, 1920, 1080])";

}  // namespace

TEST(StageCheck, AStageNoLayerStandsOnIsNamedWithWhereTheLayersStand) {
  const std::string offStage = R"(no layer stands on the stage, "stage": [5000, 0, 1920, 1080]: the layers stand )"
                               R"(within [760, 550, 400, 300] (x, y, width, height))";
  const struct {
    const char* what;
    std::string meta, layers, actions;
    std::string said;  // the start of the warning; empty for none
  } cases[] = {
      {"every layer near x 960, the stage at x 5000", kFarStage,
       board("a", 860, 600) + ", " + board("b", 1060, 800) + ", " + kTitle, "", offStage},
      {"a layer riding the pinned title stays on the screen", kFarStage,
       board("a", 860, 600) + ", " + board("b", 1060, 800) + ", " + kTitle + ", " +
           board("badge", 960, 100, R"(, "parent": "title")"),
       "", offStage},
      {"a layer half on the stage", kFarStage, board("a", 860, 600) + ", " + board("edge", 5000, 500), "", ""},
      {"a layer moving onto the stage", kFarStage, board("a", 860, 600),
       R"({"on": {"s": 1}, "do": "move", "target": "a", "to": [6000, 600], "for": 1})", ""},
      {"a layer moving off it, the rest away", kFarStage, board("a", 5500, 600) + ", " + board("b", 960, 600),
       R"({"on": {"s": 1}, "do": "move", "target": "a", "to": [960, 400], "for": 1})", ""},
      {"only a title pinned to the screen", kFarStage, kTitle, "", ""},
      {"no layers", kFarStage, "", "", ""},
      {"no stage written, every layer past the first frame", "",
       board("a", 5000, 600) + ", " + board("b", 5200, 800), "",
       R"(no layer stands on the stage, the first frame, [0, 0, 1920, 1080] (the film gives no "stage"): )"
       R"(the layers stand within [4900, 550, 400, 300])"},
  };
  for (const std::string kit : {"deduv-diorama", "flat-infographic"})
    for (const auto& c : cases) {
      SCOPED_TRACE(kit + ": " + c.what);
      const auto film = stageFilm(kit, c.meta, c.layers, c.actions);
      const std::string said = sl::stageWithoutLayersWarning(*film);
      if (c.said.empty())
        EXPECT_EQ(said, "");
      else
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    }
}

TEST(StageCheck, TheToolSaysSoAndExitsWithoutError) {
  const filmtest::Scratch s("vellora-stage-check");
  const std::string path = s.write("far.json", R"({"format": "storyloom/1",
    "meta": {"size": [1920, 1080], "duration": 2, "stage": [5000, 0, 1920, 1080]}, "kit": "deduv-diorama",
    "layers": [{"id": "house", "draw": "house", "at": [960, 700], "size": 400}]})");
  const auto check = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", path}, std::size_t(512) << 20, s.file("run"));
  EXPECT_EQ(check.code, 0) << check.err;
  const std::string said =
      "\nW: no layer stands on the stage, \"stage\": [5000, 0, 1920, 1080]: the layers stand within [";
  EXPECT_NE(check.out.find(said), std::string::npos) << check.out.substr(0, 600);
}

TEST(StageCheck, AStageWrittenWronglyIsQuotedAsTheFilmWritesIt) {
  const std::string height = ": its height isn't a number (taken as 0)";
  const std::string tall = ", so it is less than one unit tall, too thin for any view: ";
  const std::string built = "the stage is built in [0, 0, 1920, 1080]";
  const std::string firstFrame = "the stage is the first frame, [0, 0, 1920, 1080]";
  const struct {
    std::string stage;  // as the film writes it
    const char* kit;
    std::string said;   // what check says after "meta.stage: " and the stage as written; "-" for nothing
    double height;      // the stage's height as the reader takes it
  } cases[] = {
      {R"([0, 0, 1920, "1080"])", "deduv-diorama", height + tall + built, 0},
      {R"([0, 0, 1920, "NaN"])", "deduv-diorama", height + tall + built, 0},
      {"[0, 0, 1920, null]", "deduv-diorama", height + tall + built, 0},
      {"[0, 0, 1920, []]", "deduv-diorama", height + tall + built, 0},
      {R"([0, 0, 1920, "1080"])", "flat-infographic", height + tall + "the camera shows [0, 0, 1920, 1080]", 0},
      {R"(["40", null, 1920, false])", "deduv-diorama",
       ": its x, y and height aren't numbers (taken as 0)" + tall + built, 0},
      // The reader takes a stage less than one unit wide as the first frame.
      {R"([0, true, "1920", 1080])", "deduv-diorama",
       ": its y and width aren't numbers (taken as 0), so it is less than one unit wide, too thin for any view: " +
           firstFrame,
       1080},
      {"[0, 0, 0.5, 500]", "flat-infographic", " is less than one unit wide, too thin for any view: " + firstFrame,
       1080},
      // Nothing held: the elements that aren't numbers are said alone.
      {R"(["-200", 0, 2400, 1080])", "deduv-diorama", ": its x isn't a number (taken as 0)", 1080},
      {R"(["-200", 0, 2400, 1080])", "flat-infographic", ": its x isn't a number (taken as 0)", 1080},
      {"[0, 0, 1920, 0]", "deduv-diorama", " is less than one unit tall, too thin for any view: " + built, 0},
      {"[0, 0, 1920, 1080]", "deduv-diorama", "-", 1080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage + " in " + c.kit);
    const auto film = stageFilm(c.kit, R"(, "stage": )" + c.stage, board("a", 960, 600));
    EXPECT_EQ(film->stageBottom - film->stageTop, c.height);
    const std::vector<std::string> said = sl::stageHeldWarnings(*film);
    if (c.said == "-") {
      EXPECT_TRUE(said.empty()) << said.front();
    } else {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said.front(), "meta.stage: " + c.stage + c.said);
    }
  }
  // What can't be written whole is shortened: a list or object inside the
  // stage to its brackets, a long text cut.
  const struct {
    std::string stage, quoted;
  } shortened[] = {
      {R"([0, 0, 1920, {"h": 1080}])", "[0, 0, 1920, {...}]"},
      {"[0, 0, 1920, [1080]]", "[0, 0, 1920, [...]]"},
      {R"([0, 0, 1920, "a stage as tall as the frame, or so I hoped"])",
       R"([0, 0, 1920, "a stage as tall as the frame, or so I ho..."])"},
  };
  for (const auto& c : shortened) {
    SCOPED_TRACE(c.stage);
    const std::vector<std::string> said =
        sl::stageHeldWarnings(*stageFilm("deduv-diorama", R"(, "stage": )" + c.stage, board("a", 960, 600)));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.front(), "meta.stage: " + c.quoted + height + tall + built);
  }
}

}}  // namespace VELLORA_TEST_FILE
