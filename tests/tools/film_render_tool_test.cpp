// vellora-film render: frames of a film as PNG ('#' runs become the frame
// number), the frame's op list that `vellora-film draw` draws back to the
// same picture, layer boxes, the problem panel and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

const std::filesystem::path kFilms = VELLORA_FILMS_DIR;

codec::Decoded decode(const std::filesystem::path& png) {
  codec::Decoded picture;
  std::string error;
  EXPECT_TRUE(codec::decodeFile(png.string(), codec::DecodeOptions{}, &picture, &error)) << error;
  return picture;
}

TEST(FilmRenderTool, FramesOpsAndBoxes) {
  const auto dir = tooltest::freshFolder("vellora-film-render");
  const std::string film = (kFilms / "boxes.json").string();
  const auto run = runTool(VELLORA_FILM_TOOL,
                           {"render", film, "--frames", "3-5", "--size", "320x180", "--boxes", "--out", "f##.png",
                            "--ops", "f#.json"},
                           dir);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"f03.png", "f04.png", "f05.png", "f3.json", "f4.json", "f5.json"})
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / name)) << name;
  const codec::Decoded first = decode(dir / "f03.png");
  EXPECT_EQ(first.width, 320);
  EXPECT_EQ(first.height, 180);
  EXPECT_NE(first.pixels, decode(dir / "f05.png").pixels) << "the boxes move";

  // The written list draws the same picture.
  const auto drawn = runTool(VELLORA_FILM_TOOL, {"draw", "f4.json", "--size", "320x180", "--out", "d4.png"}, dir);
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(decode(dir / "d4.png").pixels, decode(dir / "f04.png").pixels);

  // Without --boxes the layers draw nothing yet: fewer ops, another picture.
  const auto plain = runTool(VELLORA_FILM_TOOL,
                             {"render", film, "--time", "0.125", "--size", "320x180", "--out", "plain.png"}, dir);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(decode(dir / "plain.png").pixels, decode(dir / "f03.png").pixels);
  std::filesystem::remove_all(dir);
}

TEST(FilmRenderTool, DeduvSurfaceCaptionsAndTheEffectsLayerAndPan) {
  const auto dir = tooltest::freshFolder("vellora-film-render-overlays");
  const std::string film = (kFilms / "overlays.json").string();
  // The deduv photos come from the build's bundle, the tool's default resources.
  const auto all = runTool(VELLORA_FILM_TOOL,
                           {"render", film, "--time", "4.6", "--size", "320x180", "--ops", "all.json", "--out", "all.png"},
                           dir);
  ASSERT_EQ(all.status, 0) << all.err;
  const std::string ops = tooltest::readAll(dir / "all.json");
  EXPECT_NE(ops.find("\"deduv\": {"), std::string::npos) << "the list carries the deduv texture";
  EXPECT_NE(ops.find("\"kind\": 2"), std::string::npos) << "an op takes the deduv surface";

  // Labels only, on a clear background, panned: only the grain and the caption draw.
  const auto labels = runTool(VELLORA_FILM_TOOL,
                              {"render", film, "--time", "4.6", "--size", "320x180", "--look", "layer=5", "--look",
                               "panx=0.2", "--out", "labels.png"},
                              dir);
  ASSERT_EQ(labels.status, 0) << labels.err;
  codec::DecodeOptions rgba;
  rgba.channels = 4;
  codec::Decoded clear, full;
  std::string error;
  ASSERT_TRUE(codec::decodeFile((dir / "labels.png").string(), rgba, &clear, &error)) << error;
  ASSERT_TRUE(codec::decodeFile((dir / "all.png").string(), rgba, &full, &error)) << error;
  EXPECT_LT(clear.pixels[3], 64) << "a corner shows only the grain";
  EXPECT_EQ(full.pixels[3], 255);
  std::filesystem::remove_all(dir);
}

TEST(FilmRenderTool, Refusals) {
  const auto dir = tooltest::freshFolder("vellora-film-render-refusals");
  const std::string film = (kFilms / "boxes.json").string();
  const std::vector<std::vector<std::string>> usage = {
      {"render", film, "--time", "1", "--frames", "0-2", "--out", "x.png"},  // both
      {"render", film, "--time", "1"},                                        // no --out
      {"render", film, "--frames", "0-2", "--out", "x.png"},                  // several frames, one file
      {"render", film, "--frames", "0-2", "--out", "#.png", "--ops", "x.json"},
      {"render", film, "--frames", "5-2", "--out", "#.png"},
      {"render", film, "--time", "nan", "--out", "x.png"},
      {"render", film, "--time", "1", "--size", "0x10", "--out", "x.png"},
      {"render", film, "--time", "1", "--look", "sparkle=1", "--out", "x.png"},
      {"render", film, "--time", "1", "--out", "x.png", "--wobble"},
  };
  for (const auto& args : usage) EXPECT_EQ(runTool(VELLORA_FILM_TOOL, args, dir).status, 2) << args[3];
  std::filesystem::remove_all(dir);
}

// A film with errors renders as the World effect shows it: each frame is the
// problem panel, written, and the exit is 1 because the film did not render.
TEST(FilmRenderTool, FilmsWithErrorsShowTheProblemPanel) {
  const auto dir = tooltest::freshFolder("vellora-film-render-panel");
  const auto broken =
      runTool(VELLORA_FILM_TOOL, {"render", (kFilms / "broken.json").string(), "--size", "320x180", "--out", "p.png"},
              dir);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("E: layer 0: needs an \"id\""), std::string::npos) << broken.err;
  EXPECT_NE(broken.err.find("has errors; its frames show the problem panel"), std::string::npos) << broken.err;
  const codec::Decoded panel = decode(dir / "p.png");
  ASSERT_EQ(panel.width, 320);
  // The corner is the panel's dark grey, (0.13, 0.14, 0.17).
  const std::size_t channels = panel.pixels.size() / (320u * 180u);
  ASSERT_GE(channels, 3u);
  EXPECT_NEAR(panel.pixels[0], 33, 1);
  EXPECT_NEAR(panel.pixels[1], 36, 1);
  EXPECT_NEAR(panel.pixels[2], 43, 1);

  // A missing film is no film: one line, and no picture of a problem panel.
  const auto missing = runTool(VELLORA_FILM_TOOL, {"render", "gone.json", "--time", "0", "--out", "x.png"}, dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vellora-film: no such file: gone.json\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));

  // Without --time the film's start is drawn.
  const auto start =
      runTool(VELLORA_FILM_TOOL, {"render", (kFilms / "labels.json").string(), "--size", "320x180", "--out", "s.png"},
              dir);
  ASSERT_EQ(start.status, 0) << start.err;
  const auto zero = runTool(VELLORA_FILM_TOOL,
                            {"render", (kFilms / "labels.json").string(), "--time", "0", "--size", "320x180", "--out",
                             "z.png"},
                            dir);
  ASSERT_EQ(zero.status, 0) << zero.err;
  EXPECT_EQ(decode(dir / "s.png").pixels, decode(dir / "z.png").pixels);
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
