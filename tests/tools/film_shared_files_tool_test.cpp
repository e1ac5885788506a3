// Films side by side in one folder share its pictures and sounds: a film
// that names "../pic.png", "../pop.wav" and a sound by its full path checks
// clean, draws the picture and sounds both cues in the exported tracks; and
// the export writes only where it is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "run_tool.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

// A tone of the given length, 16-bit mono at 48000 Hz.
std::string toneWav(double seconds, double hz) { return soundtest::sineWav(seconds, 0.5, hz, 48000, 1); }

// The loudest sample of each 0.25 s of a 24-bit stereo WAV as the export
// writes it (full scale 1).
std::vector<double> quarterPeaks(const std::string& bytes) {
  std::vector<double> peaks;
  const std::size_t data = bytes.find("data");
  if (data == std::string::npos) return peaks;
  const std::size_t frameBytes = 6, quarter = 12000;
  const auto* size = reinterpret_cast<const unsigned char*>(bytes.data() + data + 4);
  const std::size_t frames = (std::size_t(size[0]) | std::size_t(size[1]) << 8 | std::size_t(size[2]) << 16 |
                              std::size_t(size[3]) << 24) / frameBytes;
  for (std::size_t f = 0; f < frames; ++f) {
    if (f % quarter == 0) peaks.push_back(0);
    for (int ch = 0; ch < 2; ++ch) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + data + 8 + f * frameBytes + ch * 3);
      std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
      if (v & 0x800000) v -= 0x1000000;
      peaks.back() = std::max(peaks.back(), std::abs(v) / 8388608.0);
    }
  }
  return peaks;
}

TEST(FilmSharedFilesTool, AFilmNamingFilesBesideItsFolderChecksDrawsAndSounds) {
  const auto dir = tooltest::freshFolder("vellora-film-shared");
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "sounds");
  {
    std::vector<std::uint8_t> red(64 * 64 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) red[i] = 230, red[i + 1] = 20, red[i + 2] = 20, red[i + 3] = 255;
    std::string error;
    ASSERT_TRUE(codec::writePngFile((dir / "pic.png").string(), red.data(), 64, 64, 4, 8, &error)) << error;
  }
  std::ofstream(dir / "pop.wav", std::ios::binary) << toneWav(0.2, 440);
  const std::string ding = (dir / "sounds/ding.wav").string();
  std::ofstream(ding, std::ios::binary) << toneWav(0.2, 660);
  std::ofstream(dir / "a/world.json", std::ios::binary) << R"({
  "format": "storyloom/1",
  "meta": {"size": [640, 360], "duration": 3},
  "layers": [{"id": "photo", "image": "../pic.png", "at": [960, 540], "size": 700, "diecut": false}],
  "shots": [{"subject": "all", "motive": "establish"}],
  "sounds": [{"on": {"s": 1}, "file": "../pop.wav"}, {"on": {"s": 2}, "file": ")" + ding + R"("}]
})";

  const auto check = runTool(VELLORA_FILM_TOOL, {"check", "a/world.json"}, dir);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.find("E: "), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("W: "), std::string::npos) << check.out;

  // The picture fills the middle of the frame.
  const auto render = runTool(
      VELLORA_FILM_TOOL, {"render", "a/world.json", "--time", "1.5", "--size", "640x360", "--out", "f.png"}, dir);
  ASSERT_EQ(render.status, 0) << render.err;
  codec::Decoded frame;
  std::string error;
  ASSERT_TRUE(codec::decodeFile((dir / "f.png").string(), codec::DecodeOptions{}, &frame, &error)) << error;
  ASSERT_EQ(frame.width, 640);
  const std::size_t c = (std::size_t(180) * 640 + 320) * std::size_t(frame.channels);
  EXPECT_GT(frame.pixels[c], 180);
  EXPECT_LT(frame.pixels[c + 1], 90);
  EXPECT_LT(frame.pixels[c + 2], 90);

  // Each cue sounds from its second on; before and between them, silence.
  const auto sound = runTool(VELLORA_FILM_TOOL, {"sound", "export", "a/world.json", "--out", "out"}, dir);
  ASSERT_EQ(sound.status, 0) << sound.err;
  std::vector<double> peaks = quarterPeaks(tooltest::readAll(dir / "out/sfx-1.wav"));
  const std::vector<double> second = quarterPeaks(tooltest::readAll(dir / "out/sfx-2.wav"));
  ASSERT_EQ(peaks.size(), 12u);
  ASSERT_EQ(second.size(), 12u);
  for (std::size_t q = 0; q < peaks.size(); ++q) peaks[q] = std::max(peaks[q], second[q]);
  for (const std::size_t q : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 9u, 10u, 11u}) EXPECT_LT(peaks[q], 1e-3) << q;
  EXPECT_GT(peaks[4], 0.05);
  EXPECT_GT(peaks[8], 0.05);
  // Nothing was written beside the film or beside the sounds.
  EXPECT_FALSE(std::filesystem::exists(dir / "a/sfx-1.wav"));
  EXPECT_FALSE(std::filesystem::exists(dir / "sfx-1.wav"));
  std::filesystem::remove_all(dir);
}

// A saved version in "versions" reads its files from the main folder, and
// its sound export without --out writes beside the version, not there.
TEST(FilmSharedFilesTool, AVersionsSoundGoesBesideTheVersion) {
  const auto dir = tooltest::freshFolder("vellora-film-version-sound");
  std::filesystem::create_directories(dir / "main/versions");
  std::ofstream(dir / "main/pop.wav", std::ios::binary) << toneWav(0.2, 440);
  const std::string film = R"({"format": "storyloom/1", "meta": {"duration": 1}, "layers": [],
                               "sounds": [{"on": {"s": 0.5}, "file": "pop.wav"}]})";
  std::ofstream(dir / "main/world.json", std::ios::binary) << film;
  std::ofstream(dir / "main/versions/v1.json", std::ios::binary) << film;
  const auto sound = runTool(VELLORA_FILM_TOOL, {"sound", "export", "main/versions/v1.json"}, dir);
  ASSERT_EQ(sound.status, 0) << sound.err;
  for (const char* name : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "main/versions" / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "main" / name)) << name;
  }
  const std::vector<double> peaks = quarterPeaks(tooltest::readAll(dir / "main/versions/sfx-1.wav"));
  ASSERT_EQ(peaks.size(), 4u);
  EXPECT_GT(peaks[2], 0.05);
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
