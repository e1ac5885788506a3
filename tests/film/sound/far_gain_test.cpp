// Films whose gains are far past anything usual, through `vellora-film
// check` and `sound export`: the tracks come out finite and within full
// scale (music and effects come down past the ceiling's twelve steps only as
// far as that takes, and the note says so), the cue sheet's levels are
// numbers, and check says which key is held. A voice of 1e30 is clipped to
// full scale and is no far gain: the ceiling's twelve steps, whatever the
// peak.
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

TEST(FarGains, TracksStayWithinFullScaleAndCheckSaysWhatIsHeld) {
  const std::string far = " dB so that no track passes full scale (a gain far past the usual)";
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
    // The levels line holds six numbers: three peaks of tracks within full
    // scale, each with a level beside it, the last the mix of four such.
    const std::size_t at = sheet.find("# levels: ");
    ASSERT_NE(at, std::string::npos) << sheet;
    std::istringstream levels(sheet.substr(at));
    std::vector<double> numbers;
    for (std::string word; levels >> word;) {
      char* end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      if (end != word.c_str() && *end == '\0') numbers.push_back(v);
    }
    ASSERT_EQ(numbers.size(), 6u) << sheet;
    for (double v : numbers) EXPECT_TRUE(v >= -200 && v <= 20 * std::log10(4.0)) << v;
    for (std::size_t k : {0, 2, 4}) EXPECT_LE(numbers[k], 0.0) << sheet;

    // The whole-track mix gives the export's notes, and the tracks as they
    // were before they were written: within full scale.
    sl::FilmSound sound;
    std::vector<std::string> errors;
    ASSERT_TRUE(sl::loadFilmSound(path, sound, errors));
    sl::SoundMix whole;
    ASSERT_TRUE(sl::mixFilmSound(sound, whole));
    for (const std::string& note : whole.notes)
      EXPECT_NE(sheet.find("# note: " + note + "\n"), std::string::npos) << note;
    const double loudest = std::max({peakOf(whole.music), peakOf(whole.effects1), peakOf(whole.effects2)});
    std::printf("  %-32s music peak %6.1f dB, effects peak %6.1f dB, mix peak %6.1f dB\n", row.what, whole.musicPeak,
                whole.effectsPeak, whole.mixPeak);
    EXPECT_LE(loudest, 1.0);
    if (row.voiceOver) {
      EXPECT_EQ(whole.notes.at(0).rfind("the voice: samples beyond full scale, clipped to it", 0), 0u);
      EXPECT_EQ(whole.notes.at(1), "music and effects brought down 13.3 dB so the mix never passes -1 dB");
      EXPECT_EQ(whole.notes.at(2).rfind("the mix still peaks at ", 0), 0u) << whole.notes.at(2);
      EXPECT_NE(whole.notes.at(2).find(": the voice alone peaks at 0.0 dB, and the voice is never lowered"),
                std::string::npos)
          << whole.notes.at(2);
      EXPECT_NEAR(whole.voicePeak, 0.0, 1e-6);
    } else {
      EXPECT_GT(loudest, 0.88) << "the far sound is what is heard, at the top of its track";
      ASSERT_FALSE(whole.notes.empty());
      const std::string& note = whole.notes.at(whole.mixPeak > -1 ? whole.notes.size() - 2 : whole.notes.size() - 1);
      EXPECT_EQ(note.rfind("music and effects brought down ", 0), 0u) << note;
      EXPECT_EQ(note.substr(note.size() - std::min(note.size(), far.size())), far) << note;
      if (whole.mixPeak > -1) {
        EXPECT_EQ(whole.notes.back().rfind("the mix still peaks at ", 0), 0u) << whole.notes.back();
      }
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
