// vellora-film pose: a rigged figure's frames as stick-figure pictures and
// one line of JSON per frame with its pose and face state; the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

const std::filesystem::path kFilms = VELLORA_FILMS_DIR;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(FilmPoseTool, PicturesAndFaceStates) {
  const auto dir = tooltest::freshFolder("vellora-film-pose");
  const std::string film = (kFilms / "people.json").string();
  const auto run = runTool(VELLORA_FILM_TOOL,
                           {"pose", film, "walker", "--frames", "33-35", "--size", "320x180", "--out", "poses"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> out = lines(run.out);
  ASSERT_EQ(out.size(), 3u);
  // At 1.42 s the walker has turned its back.
  EXPECT_EQ(out[1].rfind("{\"frame\": 34, \"t\": 1.4167, \"view\": \"back\", \"mirrored\": false", 0), 0u) << out[1];
  EXPECT_NE(out[1].find("\"faceState\": {\"eyeOpen\": 1,"), std::string::npos) << out[1];
  for (const char* name : {"pose-0033.png", "pose-0034.png", "pose-0035.png"}) {
    codec::Decoded picture;
    std::string error;
    ASSERT_TRUE(codec::decodeFile((dir / "poses" / name).string(), codec::DecodeOptions{}, &picture, &error)) << error;
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 180);
  }
  // The mouth moves while the words are said, and rests between them.
  const auto talk = runTool(VELLORA_FILM_TOOL, {"pose", film, "walker", "--frames", "0-72", "--out", "all"}, dir);
  ASSERT_EQ(talk.status, 0) << talk.err;
  const std::vector<std::string> all = lines(talk.out);
  ASSERT_EQ(all.size(), 73u);
  EXPECT_EQ(all[10].find("\"mouthOpen\": 0,"), std::string::npos) << all[10];  // 0.42 s: "Hello"
  EXPECT_NE(all[40].find("\"mouthOpen\": 0,"), std::string::npos) << all[40];  // 1.67 s: no words
  EXPECT_EQ(all[50].find("\"mouthOpen\": 0,"), std::string::npos) << all[50];  // 2.08 s: "look"
  std::filesystem::remove_all(dir);
}

TEST(FilmPoseTool, Refusals) {
  const auto dir = tooltest::freshFolder("vellora-film-pose-refusals");
  const std::string film = (kFilms / "people.json").string();
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      // LAYER names a rigged figure of the film, or the command line is wrong.
      {{"pose", film, "nobody", "--frames", "0-1", "--out", "p"}, 2, "no layer \"nobody\""},
      {{"pose", film, "sign", "--frames", "0-1", "--out", "p"}, 2, "shows no rigged drawing"},
      {{"pose", film, "walker", "--out", "p"}, 2, "--frames A-B is needed (vellora-film --help shows the usage)"},
      {{"pose", film, "walker", "--frames", "4-2", "--out", "p"}, 2, "--frames 4-2: A-B, whole numbers"},
      {{"pose", film, "walker", "--frames", "0-1", "--size", "8x8", "--out", "p"}, 2, "--help shows the usage"},
  };
  for (const auto& c : cases) {
    const auto run = runTool(VELLORA_FILM_TOOL, c.args, dir);
    EXPECT_EQ(run.status, c.status) << c.args[2];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "p"));
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
