// The narrated film through the film reader and `vellora-film sound`: the
// reader hands its sound over, the export writes the five files and the
// music dips while the voice speaks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/film_sounds.h"
#include "film/document/json.h"
#include "film/sound/builtin_sounds.h"
#include "film/sound/music_beds.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "film/sound/sound_names.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

const std::string kFilm = std::string(VELLORA_SOUND_FIXTURES) + "/narrated/world.json";

std::pair<int, std::string> run(const std::string& args, const std::string& errors = "") {
  return runTool(VELLORA_FILM_TOOL, args, errors);
}

double rms(const std::vector<float>& v, double from, double to) {
  double sum = 0;
  const std::size_t a = std::size_t(from * 48000), b = std::size_t(to * 48000);
  for (std::size_t i = a; i < b; ++i) sum += double(v[i]) * v[i];
  return std::sqrt(sum / double(b - a));
}

}  // namespace

TEST(SoundTool, TheReaderHandsTheFilmsSoundOver) {
  sl::FilmSound film;
  std::vector<std::string> errors;
  ASSERT_TRUE(sl::loadFilmSound(kFilm, film, errors)) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(film.folder, std::string(VELLORA_SOUND_FIXTURES) + "/narrated");
  EXPECT_EQ(film.duration, 6);
  EXPECT_EQ(film.voice, "narration.wav");
  EXPECT_TRUE(film.hasMusic);
  EXPECT_EQ(film.musicFile, "theme.wav");
  EXPECT_EQ(film.musicDuck, 12);

  // A film with errors gives none of its sound.
  Folder dir;
  dir.write("bad.json", R"({"format": "storyloom/1", "meta": {"duration": 2}, "kit": "flat-infographic",
    "layers": [], "music": "jazz", "sounds": [{"play": "pop", "gain": 9}]})");
  EXPECT_FALSE(sl::loadFilmSound(dir.file("bad.json"), film, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("music: no built-in bed \"jazz\"", 0), 0u) << errors[0];
  const auto [code, out] = run("sound export " + dir.file("bad.json") + " --out " + dir.file("out"));
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("E: music: no built-in bed"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/voice.wav")));
}

TEST(SoundTool, ExportWritesFiveFilesAndTheMusicDipsUnderTheVoice) {
  Folder dir;
  const auto [code, out] = run("sound export " + kFilm + " --out " + dir.file("sound"));
  ASSERT_EQ(code, 0) << out;
  for (const char* name : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav"})
    EXPECT_EQ(dir.read(std::string("sound/") + name).size(), 44u + 6 * 48000 * 6) << name;
  EXPECT_EQ(dir.read("sound/sound-cues.txt"), out);
  EXPECT_NE(out.find("   0.000 \xC2\xB7 voice \xC2\xB7 narration.wav\n"), std::string::npos) << out;
  EXPECT_NE(out.find("   0.000 \xC2\xB7 music \xC2\xB7 theme.wav (the voice sits 12 dB above it)\n"), std::string::npos);

  sl::SoundTrack voice, music;
  ASSERT_TRUE(sl::readSoundFile(dir.file("sound/voice.wav"), voice));
  ASSERT_TRUE(sl::readSoundFile(dir.file("sound/music.wav"), music));
  ASSERT_EQ(music.left.size(), 6u * 48000);
  // Phrases at 0.3-1.9 s and 3.3-4.8 s; a pause between.
  EXPECT_GT(rms(voice.left, 1.0, 1.8), 0.1);
  EXPECT_EQ(rms(voice.left, 2.2, 3.2), 0.0);
  const double speaking = rms(music.left, 1.0, 1.8), pausing = rms(music.left, 2.9, 3.2);
  EXPECT_GT(pausing / speaking, std::pow(10, 4.0 / 20)) << "opens by about 5.4 dB between phrases";
  EXPECT_EQ(music.left.back(), 0.0f);

  const auto [infoCode, info] = run("sound info " + dir.file("sound/music.wav"));
  EXPECT_EQ(infoCode, 0);
  EXPECT_NE(info.find(": 6.000 s at 48000 Hz (288000 frames), peak "), std::string::npos) << info;
  const auto [badCode, bad] = run("sound info " + kFilm);
  EXPECT_EQ(badCode, 1);
  EXPECT_EQ(bad, "vellora-film: not a WAV or AIFF file (the editor turns MP3s into WAV when you drop them in) (" + kFilm +
                     ")\n");
  EXPECT_EQ(run("sound").first, 2);
}

// Whatever the export could not do is an exit of 1 with the file and the
// reason on standard error: a music file it can't read (the tracks are still
// written, the cue sheet notes it), a folder it can't write into (no cue
// sheet), a sound file of NaN samples.
TEST(SoundTool, FailuresExitWithOneAndSayWhichFile) {
  Folder dir;
  dir.write("music.wav", "not a sound file at all");
  dir.write("film.json", R"({"format": "storyloom/1", "meta": {"duration": 1}, "kit": "flat-infographic",
    "layers": [], "music": {"file": "music.wav"}})");
  const std::string why = "the music: not a WAV or AIFF file (the editor turns MP3s into WAV when you drop them in) (" +
                          dir.file("music.wav") + ")";
  const auto [code, out] = run("sound export " + dir.file("film.json") + " --out " + dir.file("out"), dir.file("said"));
  EXPECT_EQ(code, 1) << out;
  EXPECT_EQ(dir.read("said"), "vellora-film: " + why + "; the tracks were written without it\n");
  EXPECT_NE(out.find("# note: " + why + "\n"), std::string::npos) << out;
  EXPECT_EQ(dir.read("out/sound-cues.txt"), out);
  EXPECT_EQ(dir.read("out/music.wav").size(), 44u + 6 * 48000);

  // An output folder under a regular file: nothing can be written.
  dir.write("plain", "a file");
  const auto [writeCode, writeOut] =
      run("sound export " + dir.file("film.json") + " --out " + dir.file("plain/out"), dir.file("said"));
  EXPECT_EQ(writeCode, 1) << writeOut;
  const std::string said = dir.read("said");
  // Said before the mix, which may be long.
  EXPECT_EQ(said, "vellora-film: can't make the folder " + dir.file("plain/out") + ": Not a directory\n") << said;
  EXPECT_EQ(dir.read("plain"), "a file");

  dir.write("nan.wav", wav(2, 48000, 32, le(0x3F000000, 4) + le(0x7F800000, 4), 3));
  const auto [infoCode, info] = run("sound info " + dir.file("nan.wav"));
  EXPECT_EQ(infoCode, 1);
  EXPECT_EQ(info, "vellora-film: this WAV has float samples that aren't numbers (NaN or infinity) (" +
                      dir.file("nan.wav") + ")\n");
}

// `sound list` names everything a film's "play", "bed" and "loop" take, and
// nothing else: each line's first word is the name, beds and loops after
// "bed:" and "loop:".
TEST(SoundTool, ListNamesWhatAFilmMayPlay) {
  const auto [code, out] = run("sound list");
  ASSERT_EQ(code, 0) << out;
  std::vector<std::string> listed;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) listed.push_back(line.substr(0, line.find(' ')));
  std::vector<std::string> names;
  for (const sl::SoundInfo& s : sl::builtinSounds()) names.push_back(s.name);
  for (const sl::SoundInfo& s : sl::musicBeds()) names.push_back("bed:" + s.name);
  for (const std::string& loop : sl::soundLoopNames()) names.push_back("loop:" + loop);
  EXPECT_EQ(listed, names);

  // The reader takes every listed loop, and the list holds the reader's.
  std::string cues;
  for (const std::string& loop : sl::soundLoopNames())
    cues += std::string(cues.empty() ? "" : ", ") + R"({"on": {"s": 0}, "loop": ")" + loop + R"("})";
  sl::Json film;
  std::string error;
  ASSERT_TRUE(sl::parseJson(R"({"format": "storyloom/1", "meta": {"duration": 1}, "layers": [], "sounds": [)" + cues +
                                "]}",
                            film, error))
      << error;
  EXPECT_EQ(sl::buildWorld(film, "/no/such/folder/film.json", "")->errors, std::vector<std::string>{});
  EXPECT_EQ(sl::soundLoopNames(),
            (std::vector<std::string>{"water", "stream", "wind", "forest", "creak", "grind", "clack"}));
}

// Every name the list prints renders: a built-in sound and a bed at the
// length the list gives, a loop at the SECONDS it is given, each heard.
TEST(SoundTool, EveryListedNameRenders) {
  Folder dir;
  const auto [code, out] = run("sound list");
  ASSERT_EQ(code, 0) << out;
  std::istringstream lines(out);
  int rendered = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, length;
    words >> name >> length;
    const bool loop = name.rfind("loop:", 0) == 0;
    const std::string file = dir.file("sound.wav");
    const auto [made, said] = run("sound render " + name + (loop ? " 1.5" : "") + " --out " + file);
    ASSERT_EQ(made, 0) << name << ": " << said;
    sl::SoundTrack t;
    ASSERT_TRUE(sl::readSoundFile(file, t)) << name;
    const double frames = loop ? 72000 : std::stod(length) * 48000;
    EXPECT_NEAR(double(t.left.size()), frames, 24) << name;  // the list's lengths are to the millisecond
    float peak = 0;
    for (float v : t.left) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01) << name << " is silent";
    ++rendered;
  }
  EXPECT_EQ(rendered, 41 + 4 + 7);
}

// A loop renders as a film of that length plays it: its sfx-2.wav when the
// film cues the loop from start to end and nothing else. The creak, grind
// and clack follow no layer there, so they go at normal speed: a clack
// without teeth clicks twice a second.
TEST(SoundTool, ALoopRendersAsAFilmPlaysIt) {
  Folder dir;
  for (const std::string& loop : sl::soundLoopNames()) {
    SCOPED_TRACE(loop);
    dir.write("film.json", R"({"format": "storyloom/1", "meta": {"duration": 2.5}, "kit": "flat-infographic",
      "layers": [], "sounds": [{"loop": ")" + loop + R"("}]})");
    ASSERT_EQ(run("sound export " + dir.file("film.json") + " --out " + dir.file("out")).first, 0);
    const auto [code, said] = run("sound render loop:" + loop + " 2.5 --out " + dir.file("loop.wav"));
    ASSERT_EQ(code, 0) << said;
    EXPECT_EQ(dir.read("loop.wav"), dir.read("out/sfx-2.wav"));
  }
  ASSERT_EQ(run("sound render loop:clack 2.5 --out " + dir.file("clack.wav")).first, 0);
  sl::SoundTrack clack;
  ASSERT_TRUE(sl::readSoundFile(dir.file("clack.wav"), clack));
  // A click lasts 30 ms: one more starts after a tenth of a second of silence.
  int clicks = 0;
  std::size_t last = 0;
  for (std::size_t i = 0; i < clack.left.size(); ++i)
    if (clack.left[i] != 0) {
      clicks += clicks == 0 || i - last > 4800;
      last = i;
    }
  EXPECT_EQ(clicks, 5) << "at 0, 0.5, 1, 1.5 and 2 s";
}

// A file whose float samples pass full scale is no failure: it is clipped,
// and both the cue sheet and `sound info` say so.
TEST(SoundTool, ClippedSamplesAreSaidNotFailed) {
  Folder dir;
  std::string data;
  for (int i = 0; i < 4800; ++i) data += le(i % 2 ? 0x7149F2CA : 0xF149F2CA, 4);  // +-1e30
  dir.write("loud.wav", wav(1, 48000, 32, data, 3));
  dir.write("film.json", R"({"format": "storyloom/1", "meta": {"duration": 1, "voice": "loud.wav"},
    "kit": "flat-infographic", "layers": [], "music": "calm"})");
  const std::string note = "the voice: samples beyond full scale, clipped to it (" + dir.file("loud.wav") + ")";
  const auto [code, out] = run("sound export " + dir.file("film.json") + " --out " + dir.file("out"), dir.file("said"));
  EXPECT_EQ(code, 0) << out << dir.read("said");
  EXPECT_NE(out.find("# note: " + note + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("(speech 0.0 dB RMS)"), std::string::npos) << out;
  const auto [infoCode, info] = run("sound info " + dir.file("loud.wav"));
  EXPECT_EQ(infoCode, 0);
  EXPECT_NE(info.find("peak 0.0 dB, RMS 0.0 dB\n" + dir.file("loud.wav") + ": samples beyond full scale, clipped to it\n"),
            std::string::npos)
      << info;
}

TEST(SoundTool, OpenStartsTheEditor) {
  Folder dir;
  const std::string editor = dir.write("editor", "#!/bin/sh\nprintf '%s|' \"$@\" > \"${0%/*}/seen.tmp\"; "
                                                 "/bin/mv \"${0%/*}/seen.tmp\" \"${0%/*}/seen\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  const auto [code, out] = run("open " + kFilm + " VELLORA_UNUSED=1");
  EXPECT_EQ(code, 2) << "one film only";
  ::setenv("VELLORA_WORLD_EDITOR", editor.c_str(), 1);
  const auto [ok, okSaid] = run("open '" + kFilm + "'");
  ::unsetenv("VELLORA_WORLD_EDITOR");
  EXPECT_EQ(ok, 0) << okSaid;
  EXPECT_EQ(okSaid, "Opening the editor...\n");
  for (int i = 0; i < 500 && !std::filesystem::exists(dir.file("seen")); ++i) ::usleep(20000);
  EXPECT_EQ(dir.read("seen"), std::string(VELLORA_SOUND_FIXTURES) + "/narrated|");
}

TEST(SoundTool, RenderWritesOneSoundOrABed) {
  Folder dir;
  const auto [code, out] = run("sound render pop --out " + dir.file("pop.wav"));
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out, "pop -> " + dir.file("pop.wav") + ": 0.160 s at 48000 Hz (7680 frames), peak -6.0 dB, RMS -18.1 dB\n");
  sl::SoundTrack pop, want;
  ASSERT_TRUE(sl::readSoundFile(dir.file("pop.wav"), pop));
  ASSERT_TRUE(sl::builtinSoundSamples("pop", want));
  ASSERT_EQ(pop.left.size(), want.left.size());
  for (std::size_t i = 0; i < want.left.size(); ++i) ASSERT_NEAR(pop.left[i], want.left[i], 0.6 / 8388608) << i;

  const auto [bedCode, bedOut] = run("sound render bed:calm 2.5 --out " + dir.file("calm.wav"));
  ASSERT_EQ(bedCode, 0) << bedOut;
  sl::SoundTrack calm;
  ASSERT_TRUE(sl::readSoundFile(dir.file("calm.wav"), calm));
  EXPECT_EQ(calm.left.size(), 120000u);
  EXPECT_NE(calm.left, calm.right);
  // Without a length, a bed plays its four bars.
  ASSERT_EQ(run("sound render bed:upbeat --out " + dir.file("upbeat.wav")).first, 0);
  ASSERT_TRUE(sl::readSoundFile(dir.file("upbeat.wav"), calm));
  EXPECT_EQ(calm.left.size(), std::size_t(960.0 / 124 * 48000));

  const struct {
    std::string args;
    int code;
    std::string said;
  } refused[] = {
      // Names are case-sensitive; a name or length the command can't take is a usage mistake.
      {"sound render Pop --out x.wav", 2, "vellora-film: no built-in sound \"Pop\" (sounds: pop, pop-soft,"},
      {"sound render bed:Calm --out x.wav", 2, "vellora-film: no bed \"Calm\" (beds: playful, curious, calm, upbeat)"},
      {"sound render bed:calm 0 --out x.wav", 2, "vellora-film: SECONDS 0: a bed is from above 0 to 3600 seconds long"},
      {"sound render bed:calm 3600.01 --out x.wav", 2,
       "vellora-film: SECONDS 3600.01: a bed is from above 0 to 3600 seconds long"},
      {"sound render bed:calm ten --out x.wav", 2, "vellora-film: SECONDS ten: a number of seconds (vellora-film --help shows the usage)\n"},
      {"sound render pop 3 --out x.wav", 2, "vellora-film: a built-in sound has its own length"},
      {"sound render loop:rain --out x.wav", 2,
       "vellora-film: no loop \"rain\" (loops: water, stream, wind, forest, creak, grind, clack) (vellora-film --help "
       "shows the usage)\n"},
      {"sound render loop:water -1 --out x.wav", 2,
       "vellora-film: SECONDS -1: a loop is from above 0 to 3600 seconds long (vellora-film --help shows the usage)\n"},
      {"sound render loop:water 1e9 --out x.wav", 2,
       "vellora-film: SECONDS 1e9: a loop is from above 0 to 3600 seconds long (vellora-film --help shows the usage)\n"},
      {"sound render pop", 2, "vellora-film: --out FILE.wav is needed (vellora-film --help shows the usage)\n"},
      {"sound render pop --out", 2, "vellora-film: --out needs a value (vellora-film --help shows the usage)\n"},
      {"sound render pop --out x.json", 2,
       "vellora-film: --out x.json: the sound is a WAV; name it FILE.wav (vellora-film --help shows the usage)\n"},
      {"sound render pop --out wav", 2,
       "vellora-film: --out wav: the sound is a WAV; name it FILE.wav (vellora-film --help shows the usage)\n"},
  };
  for (const auto& r : refused) {
    const auto [code2, said2] = run(r.args);
    EXPECT_EQ(code2, r.code) << r.args << ": " << said2;
    EXPECT_EQ(said2.rfind(r.said, 0), 0u) << r.args << ": " << said2;
  }
  EXPECT_FALSE(std::filesystem::exists("x.wav"));
}

// The render makes and writes a bed a block at a time; its file must be the
// bytes of the whole track written at once, at lengths of a whole number of
// blocks (32768 frames) or not, short of one block, the bed's own length,
// and for built-in sounds. The line it prints measures the same samples.
TEST(SoundTool, RenderGivesTheWholeTracksBytes) {
  Folder dir;
  const struct {
    std::string name;
    std::string seconds;  // empty: the sound's own length
  } cases[] = {{"bed:calm", "2.5"},       {"bed:playful", "1.36534"}, {"bed:curious", "0.6826875"},
               {"bed:upbeat", "0.3"},     {"bed:playful", "20"},      {"bed:upbeat", ""},
               {"pop", ""},               {"wind", ""}};
  for (const auto& c : cases) {
    const std::string out = dir.file("out.wav");
    const auto [code, said] = run("sound render " + c.name + " " + c.seconds + " --out " + out);
    ASSERT_EQ(code, 0) << c.name << " " << c.seconds << ": " << said;
    sl::SoundTrack whole;
    if (c.name.rfind("bed:", 0) == 0) {
      const sl::SoundInfo* info = sl::findMusicBed(c.name.substr(4));
      ASSERT_NE(info, nullptr) << c.name;
      ASSERT_TRUE(sl::renderMusicBed(c.name.substr(4), c.seconds.empty() ? info->seconds : std::stod(c.seconds),
                                     whole));
    } else {
      ASSERT_TRUE(sl::builtinSoundSamples(c.name, whole));
    }
    const std::string want = sl::wavBytes(whole, 24);
    const std::string got = dir.read("out.wav");
    ASSERT_EQ(got.size(), want.size()) << c.name << " " << c.seconds;
    EXPECT_TRUE(got == want) << c.name << " " << c.seconds << ": the bytes differ";
    EXPECT_NE(said.find("(" + std::to_string(whole.left.size()) + " frames)"), std::string::npos) << said;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.wav"}) << "no temporary left";
  }
}

// A render that can't be written is an exit of 1 with the reason, and
// leaves the file that was there and no temporary: a disk that fills (the
// process may not write files past a size, reached in a bed's second block
// or in a built-in sound), a folder where the file goes. A folder that
// isn't there is a mistake in the command, and so is a name that doesn't
// end in .wav: one ending in "/", or a film's (a slip of the hand never
// replaces the film).
TEST(SoundTool, RenderThatCantBeWrittenLeavesTheOldFile) {
  Folder dir;
  std::filesystem::create_directory(dir.file("taken.wav"));
  const std::string film = R"({"format": "storyloom/1", "meta": {"duration": 1}, "layers": []})";
  dir.write("world.json", film);
  const struct {
    std::string sound;
    int blocks;  // of 512 bytes the files may grow to; 0 for no limit
    std::string out;
    int code;
    std::string said;
  } cases[] = {
      {"bed:calm 20", 1000, "old.wav", 1, "vellora-film: cannot write " + dir.file("old.wav") + ": File too large\n"},
      {"wind", 1, "old.wav", 1, "vellora-film: cannot write " + dir.file("old.wav") + ": File too large\n"},
      {"bed:calm 1", 0, "taken.wav", 1, "vellora-film: cannot write " + dir.file("taken.wav") + ": it is a folder\n"},
      {"pop", 0, "taken.wav/", 2,
       "vellora-film: --out " + dir.file("taken.wav/") + ": the sound is a WAV; name it FILE.wav (vellora-film "
       "--help shows the usage)\n"},
      {"bed:calm 1", 0, "world.json", 2,
       "vellora-film: --out " + dir.file("world.json") + ": the sound is a WAV; name it FILE.wav"},
      {"bed:calm 1", 0, "none/x.wav", 1, "vellora-film: no such folder: " + dir.file("none") + "\n"},
  };
  for (const auto& c : cases) {
    dir.write("old.wav", "the old render");
    // The shell ignores SIGXFSZ, so the tool inherits that and sees the write fail.
    const std::string limit = c.blocks > 0 ? "trap '' XFSZ; ulimit -f " + std::to_string(c.blocks) + "; " : "";
    const std::string command =
        limit + VELLORA_FILM_TOOL + " sound render " + c.sound + " --out " + dir.file(c.out) + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string said;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code) << c.sound << " " << c.out << ": " << said;
    EXPECT_EQ(said.substr(0, c.said.size()), c.said) << c.sound << " " << c.out;
    EXPECT_EQ(dir.read("old.wav"), "the old render") << c.sound << " " << c.out;
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old.wav", "taken.wav", "world.json"})) << c.sound << " " << c.out;
    EXPECT_EQ(dir.read("world.json"), film);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("taken.wav")));
  }
}

}}  // namespace VELLORA_TEST_FILE
