// The film's mix: silence, the voice, music looped, ducked and faded, the
// -1 dB ceiling and its note, the duration bound, and the cues on the effects
// tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "film/sound/builtin_sounds.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_mix.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

// A mono 16-bit WAV at 48000 Hz from per-sample values.
std::string wavOf(const std::vector<double>& v) {
  std::string data;
  for (double x : v) data += le(std::uint64_t(std::lround(x * 32768)), 2);
  return wav(1, 48000, 16, data);
}

// Speech-like: a 500 Hz tone at 0.3 over the given spans (seconds).
std::string voiceWav(double seconds, std::vector<std::pair<double, double>> phrases) {
  std::vector<double> v(std::size_t(seconds * 48000), 0.0);
  for (auto [a, b] : phrases)
    for (std::size_t i = std::size_t(a * 48000); i < std::size_t(b * 48000); ++i)
      v[i] = 0.3 * std::sin(2 * M_PI * 500 * double(i) / 48000);
  return wavOf(v);
}

// A mono 32-bit float WAV at 48000 Hz: n samples, `value` over [from, to)
// and 0 elsewhere.
std::string floatWav(std::size_t n, float value, std::size_t from = 0, std::size_t to = ~std::size_t(0)) {
  std::string data;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = i >= from && i < to ? value : 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &x, 4);
    data += le(bits, 4);
  }
  return wav(1, 48000, 32, data, 3);
}

// A film of one second in dir with this voice and music file ("" for none).
sl::FilmSound secondLong(const Folder& dir, const std::string& voice, const std::string& music) {
  sl::FilmSound film;
  film.folder = dir.path.string();
  film.duration = 1;
  film.voice = voice;
  film.hasMusic = !music.empty();
  film.musicFile = music;
  return film;
}

}  // namespace

TEST(SoundMix, NothingGivesFourSilentTracks) {
  for (double duration : {0.0, -1.0, 2.0}) {
    sl::FilmSound film;
    film.duration = duration;
    sl::SoundMix mix;
    ASSERT_TRUE(sl::mixFilmSound(film, mix));
    const std::size_t n = duration > 0.1 ? std::size_t(duration * 48000) : 4800;
    for (const sl::SoundTrack* t : {&mix.voice, &mix.music, &mix.effects1, &mix.effects2}) {
      EXPECT_EQ(t->rate, 48000);
      EXPECT_EQ(t->left, std::vector<float>(n, 0.0f));
      EXPECT_EQ(t->right, std::vector<float>(n, 0.0f));
    }
    EXPECT_EQ(mix.voicePeak, -200);
    EXPECT_EQ(mix.musicPeak, -200);
    EXPECT_EQ(mix.effectsPeak, -200);
    EXPECT_EQ(mix.mixPeak, -200);
    EXPECT_EQ(mix.musicUnderVoice, -200);
    EXPECT_DOUBLE_EQ(mix.speechLevel, -20);
    EXPECT_TRUE(mix.notes.empty());
    EXPECT_TRUE(mix.cues.empty());
  }
}

TEST(SoundMix, TheVoiceIsCutAtTheFilmsEndAndProblemsAreNotes) {
  Folder dir;
  dir.write("long.wav", wavOf(std::vector<double>(96000, 0.25)));
  dir.write("short.wav", wavOf(std::vector<double>(100, 0.25)));
  sl::FilmSound film;
  film.folder = dir.path.string();
  film.duration = 1;
  sl::SoundMix mix;
  film.voice = "long.wav";
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  EXPECT_EQ(mix.voice.left, std::vector<float>(48000, 0.25f));
  film.voice = "short.wav";
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  EXPECT_EQ(mix.voice.left[99], 0.25f);
  EXPECT_EQ(mix.voice.left[100], 0.0f);

  film.voice = "gone.wav";
  film.hasMusic = true;
  film.musicBed = "Calm";
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  EXPECT_EQ(mix.notes, (std::vector<std::string>{"the voice: can't read the sound file (" + dir.file("gone.wav") + ")",
                                                 "the music: no bed \"Calm\""}));
  EXPECT_EQ(mix.music.left, std::vector<float>(48000, 0.0f));
  // A film of no length has no bed either.
  film.musicBed = "calm";
  film.duration = 0;
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  EXPECT_EQ(mix.notes.back(), "the music: no bed \"calm\"");
  film.duration = 1;
  film.musicFile = "gone.wav";
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  EXPECT_EQ(mix.notes.back(), "the music: can't read the sound file (" + dir.file("gone.wav") + ")");
  EXPECT_EQ(mix.music.left, std::vector<float>(48000, 0.0f));
}

// Without a voice the music's RMS is 2 x 0.1 x 10^(-duck/20) x gain; a 2 s
// file under a 5 s film plays 2.5 times; the last 1 s fades to exactly 0.
TEST(SoundMix, MusicLoopsUnderTheFilmAndFadesOut) {
  Folder dir;
  std::vector<double> tune(96000);
  for (std::size_t i = 0; i < tune.size(); ++i) tune[i] = i < 48000 ? 0.5 : -0.25;
  dir.write("tune.wav", wavOf(tune));
  sl::FilmSound film;
  film.folder = dir.path.string();
  film.duration = 5;
  film.hasMusic = true;
  film.musicFile = "tune.wav";
  film.musicDuck = 12;
  film.musicGain = 1.5;
  sl::SoundMix mix;
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  ASSERT_EQ(mix.music.left.size(), 240000u);
  // Looped and cut: 0.5, -0.25, 0.5, -0.25, 0.5, a second each.
  const double rms = std::sqrt((3 * 0.25 + 2 * 0.0625) / 5);
  const double g = 2 * 0.1 * std::pow(10, -12.0 / 20) * 1.5 / rms;
  for (std::size_t i : {0u, 47999u, 48000u, 96000u, 150000u, 191999u})
    EXPECT_FLOAT_EQ(mix.music.left[i], float(tune[i % 96000] * g)) << i;
  EXPECT_LT(std::fabs(mix.music.left[216000]), std::fabs(float(tune[216000 % 96000] * g)));  // fading
  EXPECT_EQ(mix.music.left.back(), 0.0f);
  EXPECT_EQ(mix.music.right, mix.music.left);
  EXPECT_TRUE(mix.notes.empty());
}

// Under speech the music sits "duck" dB below the speech; between phrases
// it opens by 45 % of the duck, at most 6 dB.
TEST(SoundMix, MusicDucksUnderTheVoice) {
  Folder dir;
  dir.write("voice.wav", voiceWav(8, {{0, 1}, {6, 7}}));
  dir.write("flat.wav", wavOf(std::vector<double>(48000, 0.25)));
  const struct {
    double duck, opens;
  } cases[] = {{12, 5.4}, {20, 6}, {6, 2.7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duck);
    sl::FilmSound film;
    film.folder = dir.path.string();
    film.duration = 8;
    film.voice = "voice.wav";
    film.hasMusic = true;
    film.musicFile = "flat.wav";
    film.musicDuck = c.duck;
    sl::SoundMix mix;
    ASSERT_TRUE(sl::mixFilmSound(film, mix));
    const double speech = std::pow(10, mix.speechLevel / 20);
    EXPECT_NEAR(speech, 0.3 / std::sqrt(2), 0.002);
    // The music is a constant 0.25: each sample is its RMS at that moment.
    const double under = mix.music.left[48000 - 10];      // a second into speech
    const double open = mix.music.left[6 * 48000 - 10];   // five seconds after it
    EXPECT_NEAR(20 * std::log10(under / speech), -c.duck, 0.01);
    EXPECT_NEAR(20 * std::log10(open / under), c.opens, 0.01);
    EXPECT_NEAR(mix.musicUnderVoice - mix.speechLevel, -c.duck, 0.5);
    EXPECT_TRUE(mix.notes.empty());
  }
}

// The ceiling lowers music and effects 0.88 a step while the sum passes
// -1 dB, twelve steps (13.3 dB) at most whatever the peak. The voice is never
// lowered: a voice that passes -1 dB by itself takes all twelve, and a second
// note says why the mix is still over. Only a gain past the usual (music
// gain 60) goes further, as far as keeps each track within full scale.
TEST(SoundMix, TheCeilingNoteTellsWhatHappened) {
  Folder dir;
  dir.write("flat.wav", wavOf(std::vector<double>(48000, 0.25)));
  dir.write("full.wav", wavOf(std::vector<double>(48000, 0.999)));
  std::vector<double> half(48000, 0.0);
  for (std::size_t i = 24000; i < half.size(); ++i) half[i] = 0.25;
  dir.write("half.wav", wavOf(half));
  std::vector<double> spike(48000, 0.0);
  spike[12000] = 0.95;
  dir.write("spike.wav", wavOf(spike));
  const std::string partNote = "music and effects brought down 13.3 dB so the mix never passes -1 dB";
  const struct {
    const char* what;
    const char* voice;
    const char* music;
    double gain;
    double cueGain;  // a cue of full.wav at this gain; 0 for none
    std::vector<std::string> notes;
    double factor;  // what music and effects were multiplied by
  } cases[] = {
      {"under the ceiling", "", "flat.wav", 4, 0, {}, 1},
      {"three steps", "", "flat.wav", 6, 0, {"music and effects brought down 3.33 dB so the mix never passes -1 dB"},
       std::pow(0.88, 3)},
      {"the voice alone is over", "spike.wav", "half.wav", 1, 0,
       {partNote,
        "the mix still peaks at -0.4 dB, over -1 dB: the voice alone peaks at -0.4 dB, and the voice is never lowered"},
       std::pow(0.88, 12)},
      {"the voice is over and the music pushes it higher", "spike.wav", "flat.wav", 6, 0,
       {partNote,
        "the mix still peaks at 0.1 dB, over -1 dB: the voice alone peaks at -0.4 dB, and the voice is never lowered"},
       std::pow(0.88, 12)},
      {"usual gains twelve steps don't bring under", "", "flat.wav", 4, 4,
       {partNote, "the mix still peaks at 0.3 dB, over -1 dB: twelve steps (13.3 dB) are as far as the ceiling goes; "
                  "turn the music or the sounds down"},
       std::pow(0.88, 12)},
      {"a far gain past the twelve steps", "", "flat.wav", 60, 0,
       {"music and effects brought down 22.2 dB so that no track passes full scale (a gain far past the usual)",
        "the mix still peaks at -0.6 dB, over -1 dB: music and effects come down no further than keeps each track "
        "within full scale"},
       std::pow(0.88, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sl::FilmSound film = secondLong(dir, c.voice, c.music);
    film.musicDuck = 0;
    film.musicGain = c.gain;
    if (c.cueGain > 0) {
      sl::FilmSoundEntry cue;
      cue.file = "full.wav";
      cue.gain = c.cueGain;
      film.sounds.push_back(cue);
    }
    sl::SoundMix mix;
    ASSERT_TRUE(sl::mixFilmSound(film, mix));
    EXPECT_EQ(mix.notes, c.notes);
    if (c.notes.size() < 2) {
      EXPECT_LE(mix.mixPeak, -1.0);
    }
    // Without a voice flat.wav plays at 2 x 0.1 / 0.25 x gain x 0.25 (its
    // RMS and its every sample 0.25), then times the ceiling's factor.
    if (!c.voice[0]) {
      EXPECT_NEAR(mix.music.left[0], 0.2 * c.gain * c.factor, 1e-5);
    }
    EXPECT_LE(std::max(mix.musicPeak, mix.effectsPeak), 0.0);
  }
  // The voice over the ceiling takes the twelve steps whatever the peak:
  // the music sits at its computed level (the spike's RMS sets it) times 0.88^12.
  sl::FilmSound film = secondLong(dir, "spike.wav", "half.wav");
  film.musicDuck = 0;
  sl::SoundMix mix;
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  const double speech = 0.95 / std::sqrt(480.0);
  const double open = 1.0 * speech / (0.25 * std::sqrt(0.5));  // duck 0: open = under
  EXPECT_NEAR(mix.music.left[30000], 0.25 * open * std::pow(0.88, 12), 1e-4);
}

// A float file's samples beyond full scale are clipped as they are read, and
// a note names the file: a voice of 1e30 then speaks at 0 dB, and the music
// sits "duck" dB under that rather than under 757.8 dB, where it would be
// clipped at full scale for the whole film.
TEST(SoundMix, SamplesBeyondFullScaleAreClippedWithANote) {
  Folder dir;
  // Speech for the first half second, then silence.
  dir.write("loud.wav", floatWav(48000, 1e30f, 0, 24000));
  dir.write("minus.wav", floatWav(48000, -1e30f));
  dir.write("over.wav", floatWav(4800, 1.5f));
  dir.write("full.wav", floatWav(48000, 1.0f, 0, 24000));
  dir.write("flat.wav", wavOf(std::vector<double>(48000, 0.25)));
  const std::string clipped = "samples beyond full scale, clipped to it (";
  const struct {
    const char* what;
    const char* voice;
    const char* music;
    const char* cue;
    std::string note;  // empty: none about clipping
  } cases[] = {
      {"a voice of 1e30", "loud.wav", "flat.wav", "", "the voice: " + clipped + dir.file("loud.wav") + ")"},
      {"music of -1e30", "", "minus.wav", "", "the music: " + clipped + dir.file("minus.wav") + ")"},
      {"a cue of 1.5", "", "", "over.wav", clipped + dir.file("over.wav") + ")"},
      {"a voice at exactly full scale", "full.wav", "flat.wav", "", ""},
  };
  std::vector<std::vector<float>> musics;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sl::FilmSound film = secondLong(dir, c.voice, c.music);
    if (*c.cue) {
      sl::FilmSoundEntry e;
      e.file = c.cue;
      film.sounds = {e};
    }
    sl::SoundMix mix;
    ASSERT_TRUE(sl::mixFilmSound(film, mix));
    std::vector<std::string> about;
    for (const std::string& n : mix.notes)
      if (n.find("full scale") != std::string::npos) about.push_back(n);
    EXPECT_EQ(about, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
    for (const sl::SoundTrack* t : {&mix.voice, &mix.effects1})
      for (float x : t->left) ASSERT_LE(std::fabs(x), 1.0f);
    EXPECT_LE(mix.speechLevel, 0.0);
    if (*c.voice) {
      EXPECT_NEAR(mix.speechLevel, 0.0, 1e-9);
      // The music follows a voice at full scale, far from full scale itself.
      EXPECT_LT(mix.musicPeak, -5.0);
      musics.push_back(mix.music.left);
    }
    if (*c.music && !*c.voice) {
      EXPECT_NEAR(mix.musicPeak, 20 * std::log10(2 * 0.1 * std::pow(10, -12.0 / 20)), 0.01);
    }
  }
  // The voice of 1e30 mixes as the one at full scale does.
  ASSERT_EQ(musics.size(), 2u);
  EXPECT_EQ(musics[0], musics[1]);
}

// The duration is checked before anything is allocated: four tracks of a
// year would be terabytes.
TEST(SoundMix, DurationsBeyondAnHourAreRefusedFirst) {
  for (double duration : {3600.5, 365 * 86400.0, 1e300, std::nan(""), HUGE_VAL}) {
    sl::FilmSound film;
    film.duration = duration;
    sl::SoundMix mix;
    EXPECT_FALSE(sl::mixFilmSound(film, mix)) << duration;
    ASSERT_EQ(mix.notes.size(), 1u);
    EXPECT_NE(mix.notes[0].find("films of up to an hour"), std::string::npos) << mix.notes[0];
    EXPECT_TRUE(mix.voice.left.empty());
  }
}

// Placed cues land on their effects track at their time and gain; a cut one
// fades over its last 720 samples, one past the end is cut there, and a file
// a cue plays is never written over by the export.
TEST(SoundMix, CuesPlayOnTheirEffectsTracks) {
  Folder dir;
  dir.write("one.wav", wavOf(std::vector<double>(48000, 0.25)));
  sl::FilmSound film;
  film.folder = dir.path.string();
  film.duration = 3;
  const auto entry = [](const char* play, const char* file, double start, double gain = 1) {
    sl::FilmSoundEntry e;
    e.play = play;
    e.file = file;
    e.start = start;
    e.gain = gain;
    return e;
  };
  film.sounds = {entry("", "one.wav", 0), entry("", "one.wav", 0.1), entry("", "one.wav", 0.2),
                 entry("pop", "", 2.5, 0.5), entry("", "one.wav", 2.6), entry("", "one.wav", 3.0),
                 entry("pop", "", 1e300)};
  sl::SoundMix mix;
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  ASSERT_EQ(mix.cues.size(), 7u);
  EXPECT_EQ(mix.notes, (std::vector<std::string>{"three sounds overlap at 0.200 s: \"one.wav\" on effects 1 is "
                                                 "faded out under \"one.wav\""}));
  const std::vector<float>& a = mix.effects1.left;
  const std::vector<float>& b = mix.effects2.left;
  // The first cue, cut to 0.2 s, fades to nothing over its last 720 samples.
  EXPECT_EQ(a[0], 0.25f);
  EXPECT_EQ(a[9600 - 721], 0.25f);
  EXPECT_EQ(a[9600 - 720], 0.25f);
  EXPECT_EQ(a[9600 - 719], float(0.25 * 719 / 720));
  EXPECT_EQ(a[9599], float(0.25 / 720));
  // The third plays whole from 0.2 s on the same track, the second on track 2.
  EXPECT_EQ(a[9600], 0.25f);
  EXPECT_EQ(a[9600 + 47999], 0.25f);
  EXPECT_EQ(a[9600 + 48000], 0.0f);
  EXPECT_EQ(b[4799], 0.0f);
  EXPECT_EQ(b[4800], 0.25f);
  EXPECT_EQ(b[4800 + 47999], 0.25f);
  EXPECT_EQ(b[4800 + 48000], 0.0f);
  EXPECT_EQ(mix.effects1.right, mix.effects1.left);
  // The pop at 2.5 s at half its level; the next sound runs past the end and
  // is cut there; one at the end, or ever so far past it, adds nothing.
  sl::SoundTrack pop;
  ASSERT_TRUE(sl::builtinSoundSamples("pop", pop));
  for (std::size_t i = 0; i < pop.left.size(); i += 97) ASSERT_EQ(a[120000 + i], float(double(pop.left[i]) * 0.5)) << i;
  EXPECT_EQ(mix.cues[4].track, 2);
  EXPECT_EQ(b[124800], 0.25f);
  EXPECT_EQ(b.back(), 0.25f);
  EXPECT_EQ(b.size(), 144000u);
  EXPECT_EQ(mix.cues[5].time, 3.0);

  // Exported beside the film, a track named like a cue's file would replace it.
  const std::string cue = dir.read("one.wav");
  std::filesystem::create_directory(dir.file("out"));
  std::filesystem::create_hard_link(dir.file("one.wav"), dir.file("out/sfx-1.wav"));
  EXPECT_FALSE(sl::exportFilmSound(film, dir.file("out")));
  EXPECT_EQ(dir.read("out/sfx-1.wav"), cue);
}

}}  // namespace VELLORA_TEST_FILE
