// Whole exports of small films against goldens/export.txt: every track's
// samples and the cue sheet, for films that between them use each part of
// the mix (voice at another rate, a looped music file, each bed, every
// ambience loop, the drawing tools and page turns, file and built-in cues,
// cues cut short and cut at the end, the -1 dB ceiling with and without a
// voice over it). Made from the whole-track export, so the block-wise one
// must give the same bits. Bit for bit on the compiler and libm the goldens
// were made with, else the same length and the RMS of every eighth within
// 0.1 %. VELLORA_UPDATE_GOLDEN=1 rewrites the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "sound_test_files.h"
#include "synth_fingerprint.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

const std::string kGolden = std::string(VELLORA_SOUND_FIXTURES) + "/goldens/export.txt";

// Speech-like: tone bursts of 0.4 s with 0.25 s gaps, 16-bit at rate.
std::string phrases(double seconds, double peak, unsigned rate) {
  std::string data;
  const long n = long(seconds * rate);
  for (long i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const bool on = std::fmod(t, 0.65) < 0.4;
    const double v = on ? peak * std::sin(2 * 3.14159265358979 * (180 + 40 * std::sin(3 * t)) * t) : 0;
    const long s = std::lround(v * 32767);
    data += le(std::uint64_t(s), 2) + le(std::uint64_t(std::lround(0.8 * double(s))), 2);
  }
  return wav(2, rate, 16, data);
}

sl::FilmSoundEntry play(const std::string& name, double start, int track = 0, double gain = 1) {
  sl::FilmSoundEntry e;
  e.play = name;
  e.start = start;
  e.track = track;
  e.gain = gain;
  return e;
}

sl::FilmSoundEntry loop(const std::string& name, double start, double end, int follow = -1) {
  sl::FilmSoundEntry e;
  e.loop = name;
  e.start = start;
  e.end = end;
  e.followLayer = follow;
  if (follow >= 0) e.follow = "door";
  return e;
}

sl::DrawSoundEvent stroke(double start, double end, int kind = 1) {
  sl::DrawSoundEvent e;
  e.start = start;
  e.end = end;
  e.length = 900;
  e.kind = kind;
  return e;
}

struct Case {
  std::string name;
  sl::FilmSound film;
};

// The films, their sound files written into folder.
std::vector<Case> films(const Folder& folder) {
  folder.write("voice44.wav", phrases(5.2, 0.5, 44100));
  folder.write("loud.wav", phrases(3, 0.97, 48000));
  folder.write("tune.wav", sineWav(1.3, 0.4, 330, 32000));
  folder.write("long-cue.wav", sineWav(2.5, 0.6, 520, 48000, 1));
  const std::string dir = folder.path.string();
  std::vector<Case> out;
  {
    Case c{"narrated", {}};
    c.film.folder = dir;
    c.film.duration = 6.3;
    c.film.voice = "voice44.wav";
    c.film.hasMusic = true;
    c.film.musicFile = "tune.wav";
    c.film.musicGain = 3;
    c.film.sounds = {play("ding", 0.3), play("", 1.2, 2), play("pop", 1.4), play("chime", 1.5), play("bell", 5.8)};
    c.film.sounds[1].file = "long-cue.wav";
    c.film.sounds[1].play = "long-cue.wav";
    out.push_back(c);
  }
  {
    Case c{"bed-and-ambience", {}};
    c.film.folder = dir;
    c.film.duration = 7.1;
    c.film.hasMusic = true;
    c.film.musicBed = "upbeat";
    c.film.sounds = {loop("water", 0.2, 3), loop("creak", 1, 6, 0), loop("clack", 0, -1, 1), loop("grind", 2.5, 5, 2),
                     play("whoosh", 0.7), play("", 6.5, 1, 2)};
    c.film.sounds.back().file = "long-cue.wav";
    c.film.layerTimeRate = [](int layer, double t) { return t < 3 ? 1.0 + 0.2 * layer : 0.4; };
    c.film.drawingOn = true;
    c.film.drawingTool = "chalk";
    c.film.drawEvents = {stroke(0.4, 1.9), stroke(2.2, 2.3, 0), stroke(3, 4.5, 7)};
    c.film.pageTurns = {1.5, 6.8};
    out.push_back(c);
  }
  {
    Case c{"voice-over-the-ceiling", {}};
    c.film.folder = dir;
    c.film.duration = 4;
    c.film.voice = "loud.wav";
    c.film.hasMusic = true;
    c.film.musicBed = "calm";
    c.film.musicGain = 4;
    c.film.musicDuck = 6;
    c.film.sounds = {play("pop", 0.1), play("boing", 0.2), play("whoosh", 0.25), loop("wind", 0, -1),
                     loop("forest", 1, 3.5)};
    c.film.drawingOn = true;
    c.film.drawingTool = "marker";
    c.film.drawEvents = {stroke(0.5, 3.2)};
    out.push_back(c);
  }
  {
    Case c{"bed-pencil-brush", {}};
    c.film.folder = dir;
    c.film.duration = 5.5;
    c.film.hasMusic = true;
    c.film.musicBed = "curious";
    c.film.voice = "voice44.wav";
    c.film.drawingOn = true;
    c.film.drawingTool = "pencil";
    c.film.drawingSound = 2;
    c.film.drawEvents = {stroke(0.1, 2.5), stroke(2, 5.6, 4)};
    c.film.sounds = {loop("stream", 0, -1), play("tick", 5.4)};
    out.push_back(c);
    c.name = "playful-brush";
    c.film.musicBed = "playful";
    c.film.voice.clear();
    c.film.drawingTool = "brush";
    out.push_back(c);
  }
  {
    Case c{"too-short-for-a-bed", {}};
    c.film.duration = 0.05;
    c.film.hasMusic = true;
    out.push_back(c);
  }
  return out;
}

std::vector<Fingerprint> exportAll() {
  Folder folder;
  std::vector<Fingerprint> got;
  for (const Case& c : films(folder)) {
    const std::string out = folder.file("out-" + c.name);
    std::filesystem::create_directory(out);
    std::string text, error;
    EXPECT_TRUE(sl::exportFilmSound(c.film, out, &text, &error)) << c.name << ": " << error;
    for (const char* track : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav"}) {
      sl::SoundTrack t;
      EXPECT_TRUE(sl::readSoundFile(out + "/" + track, t)) << c.name << "/" << track;
      got.push_back(fingerprint(c.name + "/" + track, t));
    }
    // The cue sheet's fingerprint: its bytes as one channel.
    const std::string sheet = folder.read("out-" + c.name + "/sound-cues.txt");
    EXPECT_EQ(sheet, text);
    sl::SoundTrack bytes;
    for (char ch : sheet) bytes.left.push_back(float(static_cast<unsigned char>(ch)));
    Fingerprint f = fingerprint(c.name + "/sound-cues.txt", bytes);
    f.rms.clear();
    got.push_back(f);
  }
  return got;
}

}  // namespace

TEST(SoundExportGolden, SmallFilmsExportTheirGoldenTracksAndCueSheets) {
  const std::vector<Fingerprint> got = exportAll();
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
    std::ofstream out(kGolden, std::ios::binary);
    out << "# film/file frames fnv1a-of-float-bits rms-of-eighths(left, then right); a cue sheet's bytes as one "
           "channel\n";
    for (const Fingerprint& f : got) out << f.line() << "\n";
    return;
  }
  std::ifstream in(kGolden, std::ios::binary);
  ASSERT_TRUE(in) << "no " << kGolden << " (run with VELLORA_UPDATE_GOLDEN=1)";
  std::map<std::string, Fingerprint> want = readFingerprints(in);
  ASSERT_EQ(want.size(), got.size());
  int inexact = 0;
  for (const Fingerprint& f : got) {
    ASSERT_TRUE(want.count(f.name)) << f.name;
    bool exact = false;
    if (f.rms.empty()) {
      // A cue sheet's levels may differ in their last digit on another libm,
      // so its bytes count only where every track matched exactly.
      exact = f.frames == want[f.name].frames && f.hash == want[f.name].hash;
      if (inexact == 0) {
        EXPECT_TRUE(exact) << f.name;
      }
      continue;
    }
    EXPECT_TRUE(closeEnough(f, want[f.name], &exact)) << "got  " << f.line() << "\nwant " << want[f.name].line();
    if (!exact) ++inexact;
  }
  if (inexact) std::printf("%d of %zu differ in their last bits: checked within tolerance\n", inexact, got.size());
}

}}  // namespace VELLORA_TEST_FILE
