// vellora-film json prints the reader's message for each broken film of
// tests/film/json (messages.txt lists them) and rewrites a good one in the
// pretty layout; vellora-film path draws path data as SVG.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "run_tool.h"

namespace {

using tooltest::runTool;

const std::filesystem::path kFixtures = VELLORA_FILM_JSON_DIR;

TEST(FilmTool, BrokenFilmsGiveTheReadersMessage) {
  std::ifstream list(kFixtures / "messages.txt", std::ios::binary);
  std::set<std::string> listed;
  for (std::string line; std::getline(list, line);) {
    const std::size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string file = line.substr(0, colon);
    listed.insert(file);
    SCOPED_TRACE(file);
    const std::string path = (kFixtures / file).string();
    const auto run = runTool(VELLORA_FILM_TOOL, {"json", path}, std::filesystem::temp_directory_path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, path + line.substr(colon) + "\n");
  }
  // Every broken fixture has its message.
  for (const auto& e : std::filesystem::directory_iterator(kFixtures)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("broken-", 0) == 0) {
      EXPECT_TRUE(listed.count(name)) << name << " has no line in messages.txt";
    }
  }
  EXPECT_GE(listed.size(), 8u);
}

TEST(FilmTool, RewritesAGoodFilmInThePrettyLayout) {
  const auto dir = tooltest::freshFolder("vellora-film-tool");
  const auto out = dir / "pretty.json";
  const auto run = runTool(VELLORA_FILM_TOOL, {"json", (kFixtures / "good.json").string(), "--out", out.string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(tooltest::readAll(out), tooltest::readAll(kFixtures / "good.pretty.json"));
  // Without --out the same text goes to standard output.
  const auto shown = runTool(VELLORA_FILM_TOOL, {"json", (kFixtures / "good.json").string()}, dir);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, tooltest::readAll(kFixtures / "good.pretty.json"));
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, PathAsSvg) {
  const auto dir = tooltest::freshFolder("vellora-film-path");
  const auto svg = dir / "arc.svg";
  const auto run = runTool(VELLORA_FILM_TOOL,
                           {"path", "M10 80 A45 45 0 0 0 125 125 Q 150 10 180 80", "--svg", svg.string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string text = tooltest::readAll(svg);
  EXPECT_EQ(text.rfind("<svg ", 0), 0u);
  // The arc became cubics; the flattened polyline ends where the data ends.
  EXPECT_NE(text.find("<path d=\"M 10 80 C "), std::string::npos) << text;
  EXPECT_NE(text.find(" 180,80\""), std::string::npos) << text;

  const auto bad = runTool(VELLORA_FILM_TOOL, {"path", "M 10", "--svg", svg.string()}, dir);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "path command 'M' is missing numbers (near character 4)\n");
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"path", "M 0 0"}, dir).status, 2);  // no --svg
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"frame", "x"}, dir).status, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
