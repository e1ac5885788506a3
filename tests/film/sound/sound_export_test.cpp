// The export: the WAV layout and its samples, the cue sheet, the five files,
// and what a failing or clashing write leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "film/sound/mix_stream.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

std::string bytesAt(const std::string& s, std::size_t at, std::size_t n) { return s.substr(at, n); }

// Runs body in a child whose files may not grow past limit bytes (a full
// disk as the writer sees it); returns the child's answer.
int withFileLimit(rlim_t limit, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An export of a second of sound into dir, of which only the files named
// and the record are kept: their bytes by name.
std::map<std::string, std::string> earlierExport(Folder& dir, const std::vector<std::string>& keep) {
  sl::FilmSound film;
  film.duration = 1;
  film.sounds.push_back({});
  film.sounds.back().play = "pop";
  EXPECT_TRUE(sl::exportFilmSound(film, dir.path.string()));
  std::map<std::string, std::string> out;
  for (const std::string& name : dir.names()) {
    if (std::find(keep.begin(), keep.end(), name) != keep.end() || name == "sound-export.sha256")
      out[name] = dir.read(name);
    else
      std::filesystem::remove(dir.file(name));
  }
  EXPECT_EQ(out.size(), keep.size() + 1);
  return out;
}

}  // namespace

TEST(SoundExport, WavHeaderAndSamples) {
  sl::SoundTrack t;
  t.left = {0.5f, 1.2f, float(0.5 / 8388608), 1.0f};
  t.right = {-0.5f, -1.2f, -1.0f, 0.0f};
  const std::string w = sl::wavBytes(t, 24);
  ASSERT_EQ(w.size(), 44u + 4 * 6);
  EXPECT_EQ(bytesAt(w, 0, 12), "RIFF" + le(24 + 36, 4) + "WAVE");
  EXPECT_EQ(bytesAt(w, 12, 24), "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(48000, 4) + le(288000, 4) + le(6, 2) +
                                    le(24, 2));
  EXPECT_EQ(bytesAt(w, 36, 8), "data" + le(24, 4));
  const struct {
    int frame, channel;
    const char* bytes;
  } samples[] = {
      {0, 0, "\x00\x00\x40"}, {0, 1, "\x00\x00\xC0"},  // 0.5, -0.5
      {1, 0, "\xFF\xFF\x7F"}, {1, 1, "\x00\x00\x80"},  // 1.2, -1.2 clipped
      {2, 0, "\x01\x00\x00"}, {2, 1, "\x00\x00\x80"},  // half a step rounds away from 0; -1.0
      {3, 0, "\xFF\xFF\x7F"}, {3, 1, "\x00\x00\x00"},  // 1.0
  };
  for (const auto& s : samples)
    EXPECT_EQ(bytesAt(w, 44 + std::size_t(s.frame) * 6 + std::size_t(s.channel) * 3, 3), std::string(s.bytes, 3))
        << s.frame << "/" << s.channel;
  const std::string w16 = sl::wavBytes(t, 16);
  EXPECT_EQ(bytesAt(w16, 28, 8), le(192000, 4) + le(4, 2) + le(16, 2));
  EXPECT_EQ(bytesAt(w16, 44, 4), le(0x4000, 2) + le(0xC000, 2));
}

// Sizes are 64-bit: a track one frame beyond what 32-bit sizes hold is
// refused, where the size field would have wrapped to a few bytes.
TEST(SoundExport, TracksBeyondTheFormatAreRefused) {
  EXPECT_EQ(sl::wavMaxFrames(24), (4294967296ull - 37) / 6);
  EXPECT_EQ(sl::wavMaxFrames(16), (4294967296ull - 37) / 4);
  EXPECT_LE(sl::wavMaxFrames(24) * 6 + 36, 0xFFFFFFFFull);
  EXPECT_GT((sl::wavMaxFrames(24) + 1) * 6 + 36, 0xFFFFFFFFull);
  Folder dir;
  sl::SoundTrack t;
  t.left.assign(3, 0.0f);
  t.right.assign(2, 0.0f);
  std::string error;
  EXPECT_FALSE(sl::writeWav(dir.file("x.wav"), t, 24, &error)) << "right shorter than left";
  EXPECT_TRUE(dir.names().empty());
  // A film too long for the mix writes nothing at all.
  sl::FilmSound film;
  film.duration = 5 * 3600;
  EXPECT_FALSE(sl::exportFilmSound(film, dir.path.string(), nullptr, &error));
  EXPECT_TRUE(dir.names().empty());
  EXPECT_NE(error.find("up to an hour"), std::string::npos);
}

TEST(SoundExport, TenSecondsGiveFourTracksAndACueSheet) {
  Folder dir;
  sl::FilmSound film;
  film.duration = 10;
  std::string text;
  ASSERT_TRUE(sl::exportFilmSound(film, dir.path.string(), &text));
  std::vector<std::string> names = dir.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt",
                                             "sound-export.sha256", "voice.wav"}));
  for (const char* name : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav"})
    EXPECT_EQ(dir.read(name).size(), 2880044u) << name;
  EXPECT_EQ(dir.read("sound-cues.txt"), text);
  EXPECT_EQ(text,
            "# sound cues: time (s) \xC2\xB7 track \xC2\xB7 sound \xC2\xB7 word\n"
            "# levels: voice peak -200.0 dB (speech -20.0 dB RMS), music peak -200.0 dB (under the voice -200.0 dB "
            "RMS), effects peak -200.0 dB, mix peak -200.0 dB\n");
  // A trailing slash doubles, which the file system takes.
  ASSERT_TRUE(sl::exportFilmSound(film, dir.path.string() + "/"));
  // An empty folder writes beside the film.
  film.folder = dir.file("beside");
  std::filesystem::create_directory(film.folder);
  ASSERT_TRUE(sl::exportFilmSound(film, ""));
  EXPECT_EQ(dir.read("beside/sfx-2.wav").size(), 2880044u);
}

// A track is the 44-byte header and the samples, nothing after them.
TEST(SoundExport, TracksAreTheirHeaderAndSamplesAlone) {
  Folder dir;
  sl::FilmSound film;
  film.duration = 0.5;
  film.sounds.push_back({});
  film.sounds.back().play = "pop";
  ASSERT_TRUE(sl::exportFilmSound(film, dir.path.string()));
  for (const char* name : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav"}) {
    const std::string w = dir.read(name);
    ASSERT_EQ(w.size(), 44u + 24000 * 6) << name;
    EXPECT_EQ(bytesAt(w, 0, 8), "RIFF" + le(w.size() - 8, 4)) << name;
    EXPECT_EQ(bytesAt(w, 36, 8), "data" + le(24000 * 6, 4)) << name;
    sl::SoundTrack t;
    ASSERT_TRUE(sl::readSoundFile(dir.file(name), t)) << name;
    EXPECT_EQ(t.left.size(), 24000u) << name;
  }
}

TEST(SoundExport, AMissingFolderFailsAndWritesNothing) {
  Folder dir;
  sl::FilmSound film;
  film.duration = 1;
  std::string text, error;
  EXPECT_FALSE(sl::exportFilmSound(film, dir.file("none"), &text, &error));
  EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
  EXPECT_EQ(error, "no such folder: " + dir.file("none"));
  EXPECT_FALSE(text.empty());
}

TEST(SoundExport, TheCueSheetLinesInOrder) {
  sl::FilmSound film;
  film.voice = "voice.wav";
  film.hasMusic = true;
  film.musicBed = "calm";
  sl::SoundMix mix;
  sl::SoundCue pop;
  pop.time = 1.25;
  pop.track = 1;
  pop.sound = "pop";
  pop.word = "hello";
  pop.automatic = true;
  sl::SoundCue ding;
  ding.time = 2;
  ding.track = 2;
  ding.sound = "ding";
  ding.word = "world";
  mix.cues = {pop, ding};
  mix.voicePeak = -3.2;
  mix.speechLevel = -21.0;
  mix.musicPeak = -24.5;
  mix.musicUnderVoice = -33.0;
  mix.effectsPeak = -9.8;
  mix.mixPeak = -2.9;
  EXPECT_EQ(sl::soundCuesText(film, mix),
            "# sound cues: time (s) \xC2\xB7 track \xC2\xB7 sound \xC2\xB7 word\n"
            "   0.000 \xC2\xB7 voice \xC2\xB7 voice.wav\n"
            "   0.000 \xC2\xB7 music \xC2\xB7 bed: calm (the voice sits 12 dB above it)\n"
            "   1.250 \xC2\xB7 sfx-1 \xC2\xB7 pop (auto) \xC2\xB7 hello\n"
            "   2.000 \xC2\xB7 sfx-2 \xC2\xB7 ding \xC2\xB7 world\n"
            "# levels: voice peak -3.2 dB (speech -21.0 dB RMS), music peak -24.5 dB (under the voice -33.0 dB RMS), "
            "effects peak -9.8 dB, mix peak -2.9 dB\n");

  // Loops, a cut cue, an automatic cue with no word, the music's own file, notes before the levels.
  film.voice.clear();
  film.musicFile = "tune.wav";
  film.musicDuck = 9.6;
  film.duration = 12;
  sl::FilmSoundEntry water;
  water.loop = "water";
  water.start = -0.5;
  sl::FilmSoundEntry creak;
  creak.loop = "creak";
  creak.follow = "door";
  creak.start = 2;
  creak.end = 4.5;
  film.sounds = {water, creak, sl::FilmSoundEntry()};
  sl::SoundCue bare;
  bare.time = 3;
  bare.track = 1;
  bare.sound = "tick";
  bare.automatic = true;
  sl::SoundCue cut = ding;
  cut.note = "cut short at 0.200 s by \"tick\" (three sounds overlapped)";
  mix = sl::SoundMix();
  mix.cues = {bare, cut};
  mix.notes = {"the voice: x", "y"};
  const std::string text = sl::soundCuesText(film, mix);
  EXPECT_EQ(text,
            "# sound cues: time (s) \xC2\xB7 track \xC2\xB7 sound \xC2\xB7 word\n"
            "   0.000 \xC2\xB7 music \xC2\xB7 tune.wav (the voice sits 10 dB above it)\n"
            "   3.000 \xC2\xB7 sfx-1 \xC2\xB7 tick (auto) \xC2\xB7 \n"
            "   2.000 \xC2\xB7 sfx-2 \xC2\xB7 ding \xC2\xB7 world \xC2\xB7 cut short at 0.200 s by \"tick\" (three "
            "sounds overlapped)\n"
            "  -0.500 \xC2\xB7 sfx-2 \xC2\xB7 loop: water \xC2\xB7 until 12.000\n"
            "   2.000 \xC2\xB7 sfx-2 \xC2\xB7 loop: creak (follows door) \xC2\xB7 until 4.500\n"
            "# note: the voice: x\n"
            "# note: y\n"
            "# levels: voice peak -200.0 dB (speech -200.0 dB RMS), music peak -200.0 dB (under the voice -200.0 dB "
            "RMS), effects peak -200.0 dB, mix peak -200.0 dB\n");
  // A line is cut after 511 bytes, never inside a character.
  film.musicFile = std::string(300, 'a') + std::string(300, '\xC3');
  mix = sl::SoundMix();
  const std::string cutText = sl::soundCuesText(film, mix);
  const std::size_t start = cutText.find('\n') + 1;
  const std::size_t end = cutText.find('\n', start);
  EXPECT_LE(end - start, 511u);
  EXPECT_GE(end - start, 510u);
}

// Names come from the film and may hold any byte: in the cue sheet and its
// notes each control byte is written out, so no name starts a line of its
// own or cuts one short.
TEST(SoundExport, NamesKeepToTheirLinesOfTheCueSheet) {
  Folder dir;
  sl::FilmSound film;
  film.folder = dir.path.string();
  film.duration = 2;
  film.voice = "v\nE: forged.wav";
  film.hasMusic = true;
  film.musicFile = std::string("m\0.wav", 6);
  sl::FilmSoundEntry gone, pop, loop;
  gone.file = "c\r# note: x.wav";
  pop.play = "pop";
  pop.start = 0.5;
  loop.loop = "water";
  loop.follow = "do\nor";
  film.sounds = {gone, pop, loop};
  film.words = {{"w\nord", 0.4}};
  std::filesystem::create_directory(dir.file("out"));
  std::string text, error;
  ASSERT_TRUE(sl::exportFilmSound(film, dir.file("out"), &text, &error)) << error;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++lines)
    EXPECT_TRUE(text.compare(at, 2, "# ") == 0 || text.compare(at, 2, "  ") == 0) << text.substr(at, 40);
  EXPECT_EQ(lines, 9u) << text;  // header, voice, music, pop, loop, three notes, levels
  EXPECT_EQ(text.find('\0'), std::string::npos);
  for (const std::string& shown : {std::string("voice \xC2\xB7 v\\nE: forged.wav\n"), std::string("m\\0.wav ("),
                                   std::string("pop \xC2\xB7 w\\nord\n"), std::string("(follows do\\nor)"),
                                   "# note: the voice: can't read the sound file (" + dir.file("v\\nE: forged.wav") + ")\n",
                                   std::string("# note: sound 0 (\"c\\r# note: x.wav\"): not found, left out\n")})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
}

// The film's own voice.wav and music.wav beside it are what the mix reads:
// an export there must not replace them (the next export would duck the
// ducked music again). Nothing at all is written then, the cue sheet
// included, and the error says which file would replace which.
TEST(SoundExport, NeverWritesOverASoundTheFilmReads) {
  Folder dir;
  const std::string voice = sineWav(1, 0.3, 300);
  const std::string music = sineWav(0.5, 0.3, 440);
  dir.write("voice.wav", voice);
  dir.write("music.wav", music);
  sl::FilmSound film;
  film.folder = dir.path.string();
  film.duration = 2;
  film.voice = "voice.wav";
  film.hasMusic = true;
  film.musicFile = "music.wav";
  std::string text, error;
  EXPECT_FALSE(sl::exportFilmSound(film, "", &text, &error));
  EXPECT_EQ(dir.read("voice.wav"), voice);
  EXPECT_EQ(dir.read("music.wav"), music);
  EXPECT_EQ(dir.names().size(), 2u) << "no track and no cue sheet";
  EXPECT_EQ(text, "");
  EXPECT_EQ(error, "voice.wav would replace its voice (" + dir.file("voice.wav") + "); music.wav would replace its music (" +
                       dir.file("music.wav") + "): nothing was written; rename or move those files, or export into "
                       "another folder");
  // The same film exported into another folder is fine, and twice gives the same music.
  std::filesystem::create_directory(dir.file("out"));
  ASSERT_TRUE(sl::exportFilmSound(film, dir.file("out")));
  const std::string first = dir.read("out/music.wav");
  ASSERT_TRUE(sl::exportFilmSound(film, dir.file("out")));
  EXPECT_EQ(dir.read("out/music.wav"), first);
  // A hard link under the track's name is the same file too.
  std::filesystem::create_directory(dir.file("linked"));
  std::filesystem::create_hard_link(dir.file("music.wav"), dir.file("linked/sfx-2.wav"));
  EXPECT_FALSE(sl::exportFilmSound(film, dir.file("linked")));
  EXPECT_EQ(dir.read("linked/sfx-2.wav"), music);
}

// A disk that fills up while a track is written: the export fails, the old
// files stay whole and no temporary is left. The limit falls inside the
// last few bytes of the tracks, where a buffered writer only learns of
// the failure when it closes the file. With a music bed, the copy of the
// bed kept between the passes doesn't fit either, and leaves nothing.
TEST(SoundExport, AFullDiskIsAFailureAndKeepsTheOldFiles) {
  Folder dir;
  const std::string folder = dir.path.string();
  const std::map<std::string, std::string> old = earlierExport(dir, {"voice.wav", "sfx-2.wav", "sound-cues.txt"});
  for (bool bed : {false, true}) {
    sl::FilmSound film;
    film.duration = 10;
    film.hasMusic = bed;
    EXPECT_EQ(withFileLimit(2880000, [&] { return !sl::exportFilmSound(film, folder); }), 0) << bed;
    // No fresh cue sheet beside the old tracks.
    for (const auto& [name, bytes] : old) EXPECT_TRUE(dir.read(name) == bytes) << name << " was replaced";
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sfx-2.wav", "sound-cues.txt", "sound-export.sha256", "voice.wav"}))
        << bed;
  }
  std::filesystem::remove(dir.file("sfx-2.wav"));
  // The cue sheet fails alike: 100 bytes hold no cue sheet (or track).
  EXPECT_EQ(withFileLimit(100, [&] {
              sl::FilmSound shortFilm;
              shortFilm.duration = 0;
              return !sl::exportFilmSound(shortFilm, folder);
            }),
            0);
  EXPECT_TRUE(dir.read("sound-cues.txt") == old.at("sound-cues.txt"));
  EXPECT_EQ(dir.names().size(), 3u);
}

// A file that can't take its place (a folder stands there, which no rename
// replaces, root or not): no file replaces its earlier one, not even the
// tracks renamed before it would be, and no temporary is left. A cue sheet
// blocked so leaves the earlier tracks too: the new ones would have no cue
// sheet of their own.
TEST(SoundExport, AFileThatFailsLeavesTheOldFiles) {
  for (const char* blocked : {"music.wav", "sound-cues.txt"}) {
    SCOPED_TRACE(blocked);
    Folder dir;
    std::vector<std::string> old = {"sound-cues.txt", "voice.wav", "sfx-1.wav", "sfx-2.wav", "sound-export.sha256"};
    std::vector<std::string> kept;
    for (const std::string& name : old)
      if (name != blocked && name != "sound-export.sha256") kept.push_back(name);
    const std::map<std::string, std::string> earlier = earlierExport(dir, kept);
    std::filesystem::create_directory(dir.file(blocked));
    dir.write(std::string(blocked) + "/keep", "x");
    sl::FilmSound film;
    film.duration = 1;
    std::string text, error;
    EXPECT_FALSE(sl::exportFilmSound(film, dir.path.string(), &text, &error));
    EXPECT_EQ(error.rfind("cannot rename onto " + dir.file(blocked), 0), 0u) << error;
    EXPECT_NE(text.find("# levels:"), std::string::npos) << "the text is still handed back";
    for (const auto& [name, bytes] : earlier) EXPECT_TRUE(dir.read(name) == bytes) << name << " was replaced";
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    old.push_back(blocked);
    std::sort(old.begin(), old.end());
    old.erase(std::unique(old.begin(), old.end()), old.end());
    EXPECT_EQ(names, old);
  }
  Folder dir;
  sl::FilmSound film;
  film.duration = 1;
  std::string text, error;
  // A folder where the record goes: nothing takes its place.
  std::filesystem::create_directory(dir.file("sound-export.sha256"));
  EXPECT_FALSE(sl::exportFilmSound(film, dir.path.string(), &text, &error));
  EXPECT_EQ(error, "cannot rename onto " + dir.file("sound-export.sha256") + ": Is a directory");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sound-export.sha256"});
  std::filesystem::remove(dir.file("sound-export.sha256"));
  // A folder under a regular file: the first track fails and nothing is written.
  dir.write("plain", "a file");
  EXPECT_FALSE(sl::exportFilmSound(film, dir.file("plain/out"), &text, &error));
  EXPECT_EQ(error, "no such folder: " + dir.file("plain/out")) << error;
  EXPECT_EQ(dir.read("plain"), "a file");
}

// A voice or music file the mix can't use is a note, and the export says
// which so its caller can tell; the tracks are still written without it. A
// voice of NaN samples is refused like an unreadable one: the music is not
// ducked under it.
TEST(SoundExport, UnreadableVoiceAndMusicAreHandedBack) {
  Folder dir;
  dir.write("voice.wav", wav(1, 48000, 32, le(0x3F000000, 4) + le(0x7FC00000, 4), 3));
  dir.write("music.wav", "not a sound file at all");
  ::chmod(dir.write("locked.wav", sineWav(0.5, 0.3, 440)).c_str(), 0);
  sl::FilmSound film;
  film.folder = dir.path.string();
  film.duration = 1;
  film.voice = "voice.wav";
  film.hasMusic = true;
  film.musicFile = "music.wav";
  std::filesystem::create_directory(dir.file("out"));
  std::string text, error;
  std::vector<std::string> unreadable;
  ASSERT_TRUE(sl::exportFilmSound(film, dir.file("out"), &text, &error, &unreadable)) << error;
  const std::vector<std::string> want = {
      "the voice: this WAV has float samples that aren't numbers (NaN or infinity) (" + dir.file("voice.wav") + ")",
      "the music: not a WAV or AIFF file (the editor turns MP3s into WAV when you drop them in) (" +
          dir.file("music.wav") + ")"};
  EXPECT_EQ(unreadable, want);
  for (const std::string& why : want) EXPECT_NE(text.find("# note: " + why + "\n"), std::string::npos) << text;
  EXPECT_EQ(dir.read("out/sound-cues.txt"), text);
  EXPECT_EQ(dir.read("out/voice.wav").size(), 44u + 6 * 48000);
  // A file that exists but can't be opened (root opens it regardless).
  film.voice.clear();
  film.musicFile = "locked.wav";
  ASSERT_TRUE(sl::exportFilmSound(film, dir.file("out"), &text, &error, &unreadable));
  if (::geteuid() != 0) {
    EXPECT_EQ(unreadable, std::vector<std::string>{"the music: can't read the sound file (" + dir.file("locked.wav") +
                                                   ")"});
  }
  // A film whose sounds all read hands back nothing; so does a bed.
  film.musicFile.clear();
  film.musicBed = "calm";
  ASSERT_TRUE(sl::exportFilmSound(film, dir.file("out"), &text, &error, &unreadable));
  EXPECT_TRUE(unreadable.empty());
}

// A cue's file cut to nothing while the export runs (its length measured,
// its first block read) leaves the cue out from there with the reader's
// note, in the pass that finds the levels or the one that writes the
// tracks: the tracks are still written and the export succeeds.
TEST(SoundExport, ACueFileCutWhileTheExportRunsIsLeftOut) {
  const struct {
    const char* stage;  // the pass after whose first block the file is cut
    bool firstBlockHeard;
  } cases[] = {{"levels", false}, {"tracks", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    Folder dir;
    const std::string cue = dir.write("bang.wav", sineWav(2, 0.5, 440));
    sl::FilmSound film;
    film.folder = dir.path.string();
    film.duration = 3;
    sl::FilmSoundEntry bang;
    bang.file = "bang.wav";
    film.sounds = {bang};
    std::filesystem::create_directory(dir.file("out"));
    bool cut = false;
    const sl::SoundExportProgress progress = [&](const char* stage, double, double) {
      if (cut || std::string(stage) != c.stage) return;
      ASSERT_EQ(::truncate(cue.c_str(), 0), 0);
      cut = true;
    };
    std::string text, error;
    ASSERT_TRUE(sl::exportFilmSound(film, dir.file("out"), &text, &error, nullptr, nullptr, progress)) << error;
    ASSERT_TRUE(cut);
    const std::string note = "# note: can't read the sound file (" + cue + ")\n";
    const std::size_t at = text.find(note);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(note, at + 1), std::string::npos) << "said once\n" << text;
    EXPECT_EQ(dir.read("out/sound-cues.txt"), text);
    for (const char* track : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav"})
      EXPECT_EQ(dir.read(std::string("out/") + track).size(), 44u + 3u * 48000 * 6) << track;
    // Effects 1: the cue up to its cut when the tracks were being written,
    // nothing of it when the cut came before.
    const std::string effects = dir.read("out/sfx-1.wav");
    const auto heard = [&](std::size_t from, std::size_t to) {
      return effects.find_first_not_of('\0', 44 + from * 6) < 44 + to * 6;
    };
    const std::size_t block = sl::MixStream::kBlockFrames;
    EXPECT_EQ(heard(0, block), c.firstBlockHeard);
    EXPECT_FALSE(heard(block, 3 * 48000));
  }
}

// A WAV written a block at a time gives writeWav's bytes; one that gets
// fewer or more frames than its header promised is refused and leaves the
// earlier file and no temporary.
TEST(SoundExport, AWavWrittenInBlocksIsTheWholeOnesBytes) {
  Folder dir;
  sl::SoundTrack track;
  for (int i = 0; i < 1000; ++i) {
    track.left.push_back(float(std::sin(i * 0.05)) * 0.5f);
    track.right.push_back(float(std::cos(i * 0.03)) * 0.4f);
  }
  const struct {
    std::uint64_t promised;
    std::vector<std::size_t> blocks;
    bool ok;
  } cases[] = {{1000, {1000}, true}, {1000, {300, 300, 400}, true}, {1000, {1, 999}, true},
               {1000, {300, 300}, false}, {1000, {600, 600}, false}, {0, {}, true}};
  for (int bits : {24, 16})
    for (const auto& c : cases) {
      dir.write("out.wav", "the old file");
      sl::WavWriter w;
      std::string error;
      bool ok = w.create(dir.file("out.wav"), c.promised, bits, &error);
      std::size_t at = 0;
      for (std::size_t n : c.blocks) {
        ok = ok && w.write(track.left.data() + at, track.right.data() + at, n, &error);
        at += n;
      }
      ok = ok && w.finish(&error);
      EXPECT_EQ(ok, c.ok) << c.promised << " " << at << ": " << error;
      sl::SoundTrack want;
      want.left.assign(track.left.begin(), track.left.begin() + std::ptrdiff_t(c.promised));
      want.right.assign(track.right.begin(), track.right.begin() + std::ptrdiff_t(c.promised));
      EXPECT_EQ(dir.read("out.wav"), c.ok ? sl::wavBytes(want, bits) : "the old file") << c.promised << " " << at;
      EXPECT_EQ(dir.names().size(), 1u) << "no temporary left";
    }
}

}}  // namespace VELLORA_TEST_FILE
