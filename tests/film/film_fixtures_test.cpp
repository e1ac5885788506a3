// Every film in films/ and the sample films of examples/ are loaded and
// reported as `vellora-film check` does, and compared with the .expected
// file beside each (for an example: films/examples/NAME.expected).
// VELLORA_UPDATE_GOLDEN=1 rewrites the expected files. The folder a film was
// read from is written FILMS (or EXAMPLES), so the files hold no machine's
// paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "film/document/film_cache.h"
#include "film/document/film_reader.h"
#include "film_check.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void expectGolden(const fs::path& film, const fs::path& expected, const std::string& folderName) {
  SCOPED_TRACE(film.string());
  const auto world = sl::loadWorldCached(film.string(), "", nullptr);
  const std::string report = replaceAll(sl::filmCheckReport(*world), film.parent_path().string(), folderName) +
                             "exit " + (world->errors.empty() ? "0" : "1") + "\n";
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
    fs::create_directories(expected.parent_path());
    std::ofstream(expected, std::ios::binary) << report;
    return;
  }
  std::ifstream in(expected, std::ios::binary);
  ASSERT_TRUE(in) << "no " << expected << " (run with VELLORA_UPDATE_GOLDEN=1)";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(report, want.str());
}

TEST(FilmFixtures, MatchTheirExpectedOutput) {
  const fs::path dir = VELLORA_FILMS_DIR;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Files a film names (its word timings) sit beside it as NAME.words.json.
    if (entry.path().extension() != ".json" || name.find(".words.") != std::string::npos ||
        name.find(".kit.") != std::string::npos)
      continue;
    fs::path expected = entry.path();
    expected.replace_extension(".expected");
    expectGolden(entry.path(), expected, "FILMS");
    ++checked;
  }
  EXPECT_GE(checked, 8);
}

TEST(FilmFixtures, TheSampleFilms) {
  const fs::path examples = VELLORA_EXAMPLES_DIR;
  for (const char* name : {"first-film"})
    expectGolden(examples / name / "world.json", fs::path(VELLORA_FILMS_DIR) / "examples" / (std::string(name) + ".expected"),
                 "EXAMPLES");
}

// The check's own findings follow the film's warnings, and a warning that
// quotes JSON (its braces) stays one line.
TEST(FilmFixtures, CountedWarningsFollowTheFilesOwn) {
  const sl::Json film = filmtest::parsed(R"({"format": "storyloom/1", "meta": {}, "labels": 3, "layers": []})");
  const auto world = sl::buildWorld(film, "/no/such/folder/film.json", "");
  ASSERT_FALSE(world->warnings.empty());
  ASSERT_NE(world->warnings.front().find('{'), std::string::npos);
  const std::string report = sl::filmCheckReport(*world, {"frame at 0 s: too much"});
  std::string want;
  for (const std::string& w : world->warnings) want += "W: " + w + "\n";
  want += "W: frame at 0 s: too much\n{";
  EXPECT_EQ(report.substr(0, want.size()), want);
}

// The stage is printed as the film writes it, [x, y, width, height]: the
// numbers written when the film uses them (even where the edges they give
// round), else the stage used instead, in the same form.
TEST(FilmFixtures, TheStageIsPrintedAsTheFilmWritesIt) {
  const struct {
    const char* meta;
    const char* printed;
  } cases[] = {
      {R"({"stage": [-480, 0, 2880, 1080]})", "[-480, 0, 2880, 1080]"},
      {R"({"stage": [100, 60, 1000, 500]})", "[100, 60, 1000, 500]"},
      {R"({"stage": [660.1, -20.6, 2011.2, 89.7]})", "[660.1, -20.6, 2011.2, 89.7]"},
      {R"({"stage": [100, "top", 1920, 1080]})", "[100, 0, 1920, 1080]"},
      {R"({"stage": [500, 0, 0.5, 1080]})", "[0, 0, 1920, 1080]"},
      {R"({"size": [1080, 1920]})", "[0, 0, 1080, 1920]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meta);
    const sl::Json film =
        filmtest::parsed(std::string(R"({"format": "storyloom/1", "meta": )") + c.meta + R"(, "layers": []})");
    const auto world = sl::buildWorld(film, "/no/such/folder/film.json", "");
    const std::string report = sl::filmCheckReport(*world);
    EXPECT_NE(report.find(std::string("\n  \"stage\": ") + c.printed + ",\n"), std::string::npos) << report;
  }
  // A flat film's stage grown under lying scenery is printed as it is used.
  const sl::Json lying = filmtest::parsed(R"({"format": "storyloom/1", "meta": {"stage": [10, 20, 1900, 1000]},
    "layers": [{"id": "rug", "text": "x", "at": [960, 900], "lie": true, "depth": 3}]})");
  const auto world = sl::buildWorld(lying, "/no/such/folder/film.json", "");
  ASSERT_GT(world->stageBottom, 1020);
  const std::string printed = "[10, 20, 1900, " + sl::formatJsonNumber(world->stageBottom - 20) + "]";
  EXPECT_NE(sl::filmCheckReport(*world).find(printed), std::string::npos) << printed;
}

TEST(FilmFixtures, AShotsAreaIsPrintedAsTheFilmWritesIt) {
  const sl::Json film = filmtest::parsed(R"({"format": "storyloom/1", "layers": [], "shots": [
    {"on": 0, "area": [200, 100, 800, 450]}, {"on": 1, "area": [660.1, -20.6, 2011.2, 89.7]}]})");
  const auto world = sl::buildWorld(film, "/no/such/folder/film.json", "");
  const std::string report = sl::filmCheckReport(*world);
  for (const char* printed : {"[200, 100, 800, 450]", "[660.1, -20.6, 2011.2, 89.7]"})
    EXPECT_NE(report.find(std::string("\"area\": ") + printed), std::string::npos) << printed << "\n" << report;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
