// The cue film (cues/world.json) exported: its listed and automatic cues on
// sfx-1.wav and sfx-2.wav at the times its cue sheet gives, each the sound
// at its level and nothing else on the track, and its stream loop on
// sfx-2.wav. cues/sound-cues.txt is the expected sheet; VELLORA_UPDATE_GOLDEN=1
// rewrites it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "film/document/film_cache.h"
#include "film/document/film_reader.h"
#include "film/document/film_sounds.h"
#include "film/sound/builtin_sounds.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

const std::string kDir = std::string(VELLORA_SOUND_FIXTURES) + "/cues";
const std::string kFilm = kDir + "/world.json";
const std::string kSheet = kDir + "/sound-cues.txt";

// The film as the reader leaves it, every start resolved.
sl::FilmSound resolvedFilm() {
  sl::Json root;
  std::string error;
  EXPECT_TRUE(sl::readJsonFile(kFilm, root, error)) << error;
  const std::shared_ptr<sl::World> world = sl::buildWorld(root, kFilm, "");
  EXPECT_TRUE(world->errors.empty()) << world->errors.front();
  return sl::filmSound(*world);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The expected sheet, or a rewrite of it when asked.
void expectSheet(const std::string& text) {
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
    std::ofstream(kSheet, std::ios::binary) << text;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(kSheet)) << "no " << kSheet << " (run with VELLORA_UPDATE_GOLDEN=1)";
  EXPECT_EQ(text, readFile(kSheet));
}

// "0.500 1 ding Here": time, track, sound with a star when automatic, word.
std::vector<std::string> described(const std::vector<sl::SoundCue>& cues) {
  std::vector<std::string> out;
  for (const sl::SoundCue& c : cues) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.3f %d %s%s %s", c.time, c.track, c.sound.c_str(), c.automatic ? "*" : "",
                  c.word.c_str());
    out.push_back(buf);
  }
  return out;
}

}  // namespace

TEST(CueFilm, ListedAndAutomaticCuesLandOnBothEffectsTracks) {
  const sl::FilmSound film = resolvedFilm();
  sl::SoundMix mix;
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  // The hop 0.1 s after the pop gives way; the fading appear and the fold flat are silent.
  EXPECT_EQ(described(mix.cues), (std::vector<std::string>{"0.500 1 ding Here", "1.000 2 pop* comes",
                                                           "2.000 2 chime the", "3.450 1 blip-up* ball",
                                                           "5.000 1 bell boat", "7.500 1 whoosh* boat"}));
  EXPECT_TRUE(mix.notes.empty()) << mix.notes.front();

  // Each cue is its sound at its level from its first sample, and the
  // effects tracks hold nothing else but the loop.
  std::vector<bool> used1(mix.effects1.left.size()), used2(mix.effects2.left.size());
  for (const sl::SoundCue& c : mix.cues) {
    SCOPED_TRACE(c.sound);
    sl::SoundTrack s;
    ASSERT_TRUE(sl::builtinSoundSamples(c.sound, s));
    const sl::SoundTrack& t = c.track == 2 ? mix.effects2 : mix.effects1;
    std::vector<bool>& used = c.track == 2 ? used2 : used1;
    const std::size_t start = std::size_t(std::floor(c.time * 48000));
    EXPECT_EQ(t.left[start - 1], 0.0f) << "silent before";
    for (std::size_t i = 0; i < s.left.size(); ++i) {
      ASSERT_EQ(t.left[start + i], float(double(s.left[i]) * c.gain)) << i;
      used[start + i] = true;
    }
  }
  const double gains[] = {1.0, 0.7, 0.8, 0.6, 0.7, 0.7};  // the film's, then the table's
  for (std::size_t i = 0; i < mix.cues.size(); ++i) EXPECT_DOUBLE_EQ(mix.cues[i].gain, gains[i]) << i;
  for (std::size_t i = 0; i < used1.size(); ++i) {
    if (!used1[i]) {
      ASSERT_EQ(mix.effects1.left[i], 0.0f) << i;
    }
  }
  // The stream loop runs from 4 s until 7 s on the second track only.
  for (std::size_t i = 0; i < used2.size(); ++i) {
    if (!used2[i] && (i < 4 * 48000 || i >= 7 * 48000)) {
      ASSERT_EQ(mix.effects2.left[i], 0.0f) << i;
    }
  }
  double sum = 0;
  for (std::size_t i = 5 * 48000; i < 6 * 48000; ++i) sum += double(mix.effects2.left[i]) * mix.effects2.left[i];
  EXPECT_GT(std::sqrt(sum / 48000), 1e-3);

  // Exported, the cue sheet gives those times and the files hold those tracks.
  Folder dir;
  std::string text;
  ASSERT_TRUE(sl::exportFilmSound(film, dir.path.string(), &text));
  expectSheet(text);
  EXPECT_NE(text.find("   4.000 \xC2\xB7 sfx-2 \xC2\xB7 loop: stream \xC2\xB7 until 7.000\n"), std::string::npos) << text;
  for (int k = 1; k <= 2; ++k) {
    sl::SoundTrack written;
    ASSERT_TRUE(sl::readSoundFile(dir.file("sfx-" + std::to_string(k) + ".wav"), written));
    const sl::SoundTrack& want = k == 1 ? mix.effects1 : mix.effects2;
    ASSERT_EQ(written.left.size(), want.left.size());
    for (std::size_t i = 0; i < want.left.size(); ++i)
      ASSERT_NEAR(written.left[i], want.left[i], 0.6 / 8388608) << k << " " << i;
  }
}

// The tool reads the film's starts itself: its export must give the same
// sheet and tracks as the resolved film above.
TEST(CueFilm, TheToolsExportMatchesTheResolvedFilm) {
  Folder dir;
  const std::string command = std::string(VELLORA_FILM_TOOL) + " sound export '" + kFilm + "' --out '" +
                              dir.file("tool") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  expectSheet(dir.read("tool/sound-cues.txt"));
  std::filesystem::create_directory(dir.file("lib"));
  ASSERT_TRUE(sl::exportFilmSound(resolvedFilm(), dir.file("lib")));
  EXPECT_EQ(dir.read("tool/sfx-1.wav"), dir.read("lib/sfx-1.wav"));
  EXPECT_EQ(dir.read("tool/sfx-2.wav"), dir.read("lib/sfx-2.wav"));
}

}}  // namespace VELLORA_TEST_FILE
