// `vellora-film sound export` of a film an hour long (the longest a film
// may be) in a child limited to 512 MB of address space: the export holds a
// few blocks, never the tracks (four whole tracks of an hour would be
// 5.5 GB), and writes four tracks of the hour. A film longer than that is
// refused before anything is made. A long bed from `sound render` alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../limited_run.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

std::string film(double duration) {
  return R"({"format": "storyloom/1",
  "meta": {"duration": )" +
         std::to_string(duration) + R"(, "voice": "speech.wav"},
  "kit": "flat-infographic",
  "music": {"bed": "calm"},
  "layers": [],
  "sounds": [{"on": {"s": 1}, "play": "ding"}, {"on": {"s": 1800}, "play": "chime", "track": 2},
             {"on": {"s": 3599.5}, "play": "bell"}, {"on": {"s": 600}, "loop": "water", "until": {"s": 610}}]})";
}

// RMS of both channels of frames [from, from + count) of a track.
double rmsAt(const std::string& path, std::uint64_t from, std::size_t count) {
  sl::SoundFileReader reader;
  std::vector<float> left(count), right(count);
  if (!reader.open(path) || !reader.read(from, count, left.data(), right.data())) return -1;
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += double(left[i]) * left[i] + double(right[i]) * right[i];
  return std::sqrt(sum / double(2 * count));
}

}  // namespace

TEST(SoundExportMemory, AnHourLongFilmExportsInBoundedMemory) {
  constexpr std::size_t kLimit = std::size_t(512) << 20;
  Folder dir;
  dir.write("speech.wav", sineWav(4, 0.3, 220));
  const std::string hour = dir.write("hour.json", film(3600));
  const std::string out = dir.file("out");
  const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, {"sound", "export", hour, "--out", out}, kLimit,
                                      dir.file("run"));
  ASSERT_EQ(r.code, 0) << r.err;
  if (filmtest::kAddressLimit) {
    EXPECT_LT(r.peakKb, 256L << 10);
  }
  std::printf("an hour's export: peak %ld MB\n", r.peakKb / 1024);
  const std::uint64_t frames = std::uint64_t(3600) * 48000;
  for (const char* track : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav"}) {
    EXPECT_EQ(std::filesystem::file_size(out + "/" + track), 44 + frames * 6) << track;
    std::uint64_t got = 0;
    EXPECT_TRUE(sl::soundFileFrames(out + "/" + track, got)) << track;
    EXPECT_EQ(got, frames) << track;
  }
  // Each sound where the film puts it, however far in.
  EXPECT_GT(rmsAt(out + "/music.wav", 1800 * 48000, 48000), 1e-3) << "the bed goes on to the end";
  EXPECT_EQ(rmsAt(out + "/music.wav", frames - 4, 4), 0) << "and fades out there";
  EXPECT_GT(rmsAt(out + "/sfx-2.wav", 1800 * 48000, 24000), 1e-3) << "the chime";
  EXPECT_GT(rmsAt(out + "/sfx-2.wav", 605 * 48000, 24000), 1e-3) << "the water";
  EXPECT_GT(rmsAt(out + "/sfx-1.wav", frames - 24000, 12000), 1e-3) << "the bell";
  EXPECT_EQ(rmsAt(out + "/voice.wav", 8 * 48000, 48000), 0) << "the voice is four seconds";
  EXPECT_NE(r.out.find("3599.500 \xC2\xB7 sfx-1 \xC2\xB7 bell"), std::string::npos) << r.out;
}

// A film longer than an hour: refused at once with the reason, nothing written.
TEST(SoundExportMemory, AFilmOverAnHourIsRefused) {
  Folder dir;
  dir.write("speech.wav", sineWav(1, 0.3, 220));
  const std::string longer = dir.write("long.json", film(7200));
  const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, {"sound", "export", longer, "--out", dir.file("out")},
                                      std::size_t(512) << 20, dir.file("run"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the film is 7200.0 s long: its sound is made for films of up to an hour"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("out"))) << "no sound written";
}

// `sound render` of a five-minute bed under 128 MB of address space (the
// bed's threads reserve up to 64 MB of stacks): the bed is made and written
// a block at a time (whole, it would be 115 MB of samples and 86 MB of WAV
// bytes), and goes on to the end.
TEST(SoundExportMemory, AFiveMinuteBedRendersInBoundedMemory) {
  Folder dir;
  const std::string out = dir.file("bed.wav");
  const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, {"sound", "render", "bed:playful", "300", "--out", out},
                                      std::size_t(128) << 20, dir.file("run"));
  ASSERT_EQ(r.code, 0) << r.err;
  if (filmtest::kAddressLimit) {
    EXPECT_LT(r.peakKb, 64L << 10);
  }
  std::printf("a five-minute bed: peak %ld MB\n", r.peakKb / 1024);
  const std::uint64_t frames = std::uint64_t(300) * 48000;
  EXPECT_EQ(std::filesystem::file_size(out), 44 + frames * 6);
  EXPECT_GT(rmsAt(out, 250 * 48000, 48000), 1e-3) << "the bed plays on";
  EXPECT_EQ(rmsAt(out, frames - 1, 1), 0) << "and fades out at the end";
  std::vector<std::string> names = dir.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bed.wav", "run.err", "run.out"})) << "no temporary left";
}

}}  // namespace VELLORA_TEST_FILE
