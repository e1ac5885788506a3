// Films whose gains are far past anything usual, through `vellora-film
// check` and `sound export`: the tracks come out finite and the mix of the
// four stays under -1 dB (or, with a voice over it by itself, within 0.1 dB
// of the voice), the cue sheet's levels are numbers, and check says which
// key is held.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "film/document/film_sounds.h"
#include "film/sound/sound_file.h"
#include "film/sound/sound_mix.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

std::pair<int, std::string> run(const std::string& args) { return runTool(VELLORA_FILM_TOOL, args); }

// A stereo float WAV at 48000 Hz holding one value.
std::string floatWav(double seconds, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  std::string data;
  for (long i = 0; i < long(seconds * 48000) * 2; ++i) data += le(bits, 4);
  return wav(2, 48000, 32, data, 3);
}

std::string film(const std::string& meta, const std::string& rest) {
  return R"({"format": "storyloom/1", "meta": {"duration": 4)" + meta +
         R"(}, "kit": "flat-infographic", "layers": [])" + rest + "}";
}

double peakOf(const sl::SoundTrack& t, std::size_t from = 0, std::size_t to = ~std::size_t(0)) {
  double p = 0;
  for (std::size_t i = from; i < std::min(to, t.left.size()); ++i)
    p = std::max({p, std::fabs(double(t.left[i])), std::fabs(double(t.right[i]))});
  return p;
}

}  // namespace

TEST(FarGains, TheMixKeepsItsCeilingAndCheckSaysWhatIsHeld) {
  const double ceiling = std::pow(10.0, -0.05);
  const double lsb = 1.0 / 8388608;  // a 24-bit step; four tracks add up to four
  const struct {
    const char* what;
    std::string film;
    const char* warning;  // check's, naming the key; empty: none asked
    bool voiceOver;
  } rows[] = {
      {"music gain 1e30", film("", R"(, "music": {"bed": "calm", "gain": 1e30})"),
       "W: music: gain 1e+30 (0..4; 1 = as made): mixed as 1000000 (+120 dB)", false},
      {"music gain 1e308", film("", R"(, "music": {"bed": "calm", "gain": 1e308},
         "sounds": [{"on": {"s": 1}, "play": "chime"}])"),
       "W: music: gain 1e+308 (0..4; 1 = as made): mixed as 1000000", false},
      {"music gain -1e308", film("", R"(, "music": {"bed": "upbeat", "gain": -1e308})"),
       "W: music: gain -1e+308 (0..4; 1 = as made): mixed as -1000000 (-120 dB)", false},
      {"duck -1e308", film("", R"(, "music": {"bed": "calm", "duck": -1e308})"),
       "W: music: duck -1e+308 (how many dB the voice sits above the music: 6..20 is usual): mixed as -120", false},
      {"a chime's gain 1e308", film("", R"(, "music": "calm", "sounds": [{"on": {"s": 1}, "play": "chime", "gain": 1e308}])"),
       "W: sounds[0]: gain 1e+308 (0..4; 1 = as made): mixed as 1000000", false},
      {"a loop's gain 1e308", film("", R"(, "music": "calm", "sounds": [{"loop": "water", "gain": 1e308}])"),
       "W: sounds[0]: gain 1e+308: mixed as 1000000", false},
      {"a voice of float samples 1e30", film(R"(, "voice": "voice.wav")", R"(, "music": "calm",
         "sounds": [{"on": {"s": 1}, "play": "chime"}, {"loop": "wind"}])"),
       "", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Folder dir;
    dir.write("voice.wav", floatWav(4, 1e30f));
    const std::string path = dir.write("film.json", row.film);
    const auto [checked, said] = run("check " + path);
    if (*row.warning) {
      EXPECT_NE(said.find(row.warning), std::string::npos) << said;
    }
    const auto [code, sheet] = run("sound export " + path + " --out " + dir.file("out"));
    ASSERT_EQ(code, 0) << sheet;
    for (const char* bad : {"inf", "nan"}) EXPECT_EQ(sheet.find(bad), std::string::npos) << sheet;
    // The levels line holds six numbers, each a level a track can have.
    const std::size_t at = sheet.find("# levels: ");
    ASSERT_NE(at, std::string::npos) << sheet;
    std::istringstream levels(sheet.substr(at));
    int numbers = 0;
    for (std::string word; levels >> word;) {
      char* end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      if (end == word.c_str() || *end != '\0') continue;
      EXPECT_TRUE(v >= -200 && v <= 0.2) << word;
      ++numbers;
    }
    EXPECT_EQ(numbers, 6) << sheet;

    sl::SoundTrack tracks[4];
    const char* names[4] = {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav"};
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(sl::readSoundFile(dir.file("out/") + names[k], tracks[k])) << names[k];
    // The mix: the four tracks added up, sample by sample.
    double mix = 0;
    for (std::size_t i = 0; i < tracks[0].left.size(); ++i)
      for (int c = 0; c < 2; ++c) {
        double sum = 0;
        for (const sl::SoundTrack& t : tracks) sum += c == 0 ? t.left[i] : t.right[i];
        mix = std::max(mix, std::fabs(sum));
      }
    const double voice = peakOf(tracks[0]);
    std::printf("  %-32s music peak %6.1f dB, effects peak %6.1f dB, mix peak %6.1f dB\n", row.what,
                20 * std::log10(std::max(peakOf(tracks[1]), 1e-10)),
                20 * std::log10(std::max({peakOf(tracks[2]), peakOf(tracks[3]), 1e-10})), 20 * std::log10(mix));
    // The whole-track mix comes down as far as the export did, with the same note.
    sl::FilmSound sound;
    std::vector<std::string> errors;
    ASSERT_TRUE(sl::loadFilmSound(path, sound, errors));
    sl::SoundMix whole;
    ASSERT_TRUE(sl::mixFilmSound(sound, whole));
    ASSERT_FALSE(whole.notes.empty());
    EXPECT_NE(sheet.find("# note: " + whole.notes.back() + "\n"), std::string::npos) << whole.notes.back();
    EXPECT_LE(whole.mixPeak, 20 * std::log10(row.voiceOver ? voice * std::pow(10.0, 0.1 / 20) : ceiling) + 1e-6);
    if (row.voiceOver) {
      EXPECT_NE(sheet.find("# note: the voice: samples beyond full scale, clipped to it"), std::string::npos) << sheet;
      EXPECT_NEAR(voice, 1.0, lsb);
      EXPECT_LE(mix, voice * std::pow(10.0, 0.1 / 20) + 4 * lsb);
    } else {
      EXPECT_LE(mix, ceiling + 4 * lsb);
      EXPECT_GT(mix, 0.5) << "the far sound is what is heard, near the ceiling";
    }
  }
}

// A far cue sounds for its own length: the chime's 1.3 s from 1 s, and
// nothing else of effects track 1.
TEST(FarGains, AFarChimeSoundsForItsOwnLength) {
  Folder dir;
  const std::string path = dir.write(
      "film.json", film("", R"(, "music": "calm", "sounds": [{"on": {"s": 1}, "play": "chime", "gain": 1e308}])"));
  ASSERT_EQ(run("sound export " + path + " --out " + dir.file("out")).first, 0);
  sl::SoundTrack sfx;
  ASSERT_TRUE(sl::readSoundFile(dir.file("out/sfx-1.wav"), sfx));
  ASSERT_EQ(sfx.left.size(), 4u * 48000);
  EXPECT_EQ(peakOf(sfx, 0, 48000), 0);
  EXPECT_GT(peakOf(sfx, 48000, 48000 + 62400), 0.5);
  EXPECT_EQ(peakOf(sfx, 48000 + 62400), 0);
}

}}  // namespace VELLORA_TEST_FILE
