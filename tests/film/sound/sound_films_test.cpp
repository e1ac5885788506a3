// Whole films through `vellora-film`, as a user hears them: the -1 dB
// ceiling over a voice normalised near full scale, sound files the mix can't
// read (a named pipe, a folder, an empty file, a link loop, a /proc file)
// with check's warning, the cue sheet's note, the tracks written and the
// frames drawn; and the export, which writes nothing where one of its five
// files would replace a file the film reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "film/sound/sound_export.h"
#include "platform/picture_codec.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;
namespace fs = std::filesystem;

namespace {

std::pair<int, std::string> run(const std::string& args, const std::string& errors = "") {
  return runTool(VELLORA_FILM_TOOL, args, errors);
}

// Speech-like phrases of a gliding tone, mono 16-bit, peaking at dB.
std::string voiceAt(double seconds, double db) {
  const double peak = std::pow(10.0, db / 20);
  std::string data;
  for (long i = 0; i < long(seconds * 48000); ++i) {
    const double t = double(i) / 48000;
    const double v = std::fmod(t, 0.65) < 0.4 ? peak * std::sin(2 * M_PI * (180 + 40 * std::sin(3 * t)) * t) : 0;
    data += le(std::uint64_t(std::lround(v * 32767)), 2);
  }
  return wav(1, 48000, 16, data);
}

void writePng(const std::string& path) {
  const std::vector<std::uint8_t> grey(8 * 8 * 4, 200);
  std::string error;
  ASSERT_TRUE(codec::writePngFile(path, grey.data(), 8, 8, 4, 8, &error)) << error;
}

std::string film(const std::string& meta, const std::string& rest, const std::string& layers = "") {
  return R"({"format": "storyloom/1", "meta": {"duration": 3)" + meta + R"(}, "kit": "flat-infographic", "layers": [)" +
         (layers.empty() ? R"({"id": "t", "text": "Hello", "at": [960, 540]})" : layers) + "]" + rest + "}";
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, start.size(), start) == 0) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A number of the levels line, after its label ("speech ", "under the voice ").
double level(const std::string& sheet, const std::string& label) {
  const std::string line = linesStartingWith(sheet, "# levels: ").at(0);
  return std::stod(line.substr(line.find(label) + label.size()));
}

}  // namespace

TEST(SoundFilms, TheCeilingAndUnreadableFilesAsAUserHearsThem) {
  Folder dir;
  dir.write("voice.wav", voiceAt(3, -0.1));
  dir.write("empty.wav", "");
  fs::create_directory(dir.file("folder.wav"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);
  fs::create_symlink("loop.wav", dir.file("loop.wav"));
  dir.write("song.mp3", std::string("ID3\x04\0\0\0\0\0\x21", 10) + std::string(200, '\xff'));
  const std::string mixed = " (the film is mixed without it)";
  const std::string d = dir.path.string() + "/";
  const struct {
    const char* what;
    std::string film;
    std::vector<std::string> warnings;  // check's, of the sound files
    int exit;                           // the export's
    std::vector<std::string> notes;     // the cue sheet's, in order; a note ending in "*" is matched up to it
  } rows[] = {
      {"a voice at -0.1 dBFS over the calm bed", film(R"(, "voice": "voice.wav")", R"(, "music": "calm")"), {}, 0,
       {"music and effects brought down 13.3 dB so the mix never passes -1 dB",
        "the mix still peaks at *"}},
      {"a named pipe as the voice", film(R"(, "voice": "pipe.wav")", R"(, "music": "calm")"),
       {R"(W: meta.voice: the voice file "pipe.wav" is a named pipe, not a regular file)" + mixed}, 1,
       {"the voice: can't read the sound file (" + d + "pipe.wav)"}},
      {"a folder as the music", film("", R"(, "music": {"file": "folder.wav"})"),
       {R"(W: music: the music file "folder.wav" is a folder, not a regular file)" + mixed}, 1,
       {"the music: can't read the sound file (" + d + "folder.wav)"}},
      {"cue files it can't read",
       film("", R"(, "sounds": [{"on": {"s": 0.5}, "file": "empty.wav"}, {"on": {"s": 1}, "file": "loop.wav"},
                               {"on": {"s": 1.5}, "file": "/proc/self/environ"}, {"on": {"s": 2}, "file": "pipe.wav"},
                               {"on": {"s": 2.2}, "file": "folder.wav"}, {"on": {"s": 2.5}, "file": "gone.wav"},
                               {"on": {"s": 2.6}, "play": "pop"}, {"on": {"s": 2.8}, "file": "song.mp3"}])"),
       {R"(W: sounds[0]: the sound file "empty.wav" is empty)" + mixed,
        R"(W: sounds[1]: the sound file "loop.wav" is a link loop)" + mixed,
        R"(W: sounds[2]: the sound file "/proc/self/environ" is empty)" + mixed,
        R"(W: sounds[3]: the sound file "pipe.wav" is a named pipe, not a regular file)" + mixed,
        R"(W: sounds[4]: the sound file "folder.wav" is a folder, not a regular file)" + mixed,
        R"(W: sounds[7]: the sound file "song.mp3": not a WAV or AIFF file (the editor turns MP3s into WAV when you )"
        R"(drop them in))" + mixed},
       0,
       // The cue sheet says a cue is left out in one way, whatever the
       // reason; check says what is wrong with a file that is there.
       {R"(sound 0 ("empty.wav"): not found, left out)", R"(sound 1 ("loop.wav"): not found, left out)",
        R"(sound 2 ("/proc/self/environ"): not found, left out)", R"(sound 3 ("pipe.wav"): not found, left out)",
        R"(sound 4 ("folder.wav"): not found, left out)", R"(sound 5 ("gone.wav"): not found, left out)",
        R"(sound 7 ("song.mp3"): not found, left out)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = dir.write("film.json", row.film);
    const auto [checked, said] = run("check " + path + " ", "/dev/null");
    std::vector<std::string> warnings;
    for (const std::string& w : linesStartingWith(said, "W: "))
      if (w.find("sound file") != std::string::npos || w.find("voice file") != std::string::npos ||
          w.find("music file") != std::string::npos)
        warnings.push_back(w);
    EXPECT_EQ(checked, 0) << said;
    EXPECT_EQ(warnings, row.warnings) << said;

    const std::string out = dir.file("out");
    fs::remove_all(out);
    const auto [code, sheet] = run("sound export " + path + " --out " + out, "/dev/null");
    EXPECT_EQ(code, row.exit) << sheet;
    // Written whatever the mix went on without: four tracks of the film's length and the cue sheet.
    for (const char* track : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav"})
      EXPECT_EQ(fs::file_size(out + "/" + track), 44u + 3u * 48000 * 6) << track;
    const std::string written = dir.read("out/sound-cues.txt");
    std::vector<std::string> notes;
    for (const std::string& n : linesStartingWith(written, "# note: ")) notes.push_back(n.substr(8));
    ASSERT_EQ(notes.size(), row.notes.size()) << written;
    for (std::size_t k = 0; k < notes.size(); ++k) {
      const std::string& want = row.notes[k];
      if (want.back() == '*')
        EXPECT_EQ(notes[k].rfind(want.substr(0, want.size() - 1), 0), 0u) << notes[k];
      else
        EXPECT_EQ(notes[k], want);
    }

    // Frames never read sound files: drawn, not the problem panel.
    const auto [rendered, told] = run("render " + path + " --time 1 --size 320x180 --out " + dir.file("frame.png"));
    EXPECT_EQ(rendered, 0) << told;
    EXPECT_EQ(told.find("problem panel"), std::string::npos) << told;
  }
  // The voice near full scale takes the twelve steps whatever the peak: the
  // music sits its 12 dB duck and 13.3 dB more under the speech, and the
  // second note says why the mix is still over -1 dB.
  const std::string path = dir.write("film.json", rows[0].film);
  const auto [code, sheet] = run("sound export " + path + " --out " + dir.file("out"), "/dev/null");
  ASSERT_EQ(code, 0) << sheet;
  EXPECT_NEAR(level(sheet, "(speech ") - level(sheet, "(under the voice "), 12 + 13.3, 1.0) << sheet;
  const std::string over = linesStartingWith(sheet, "# note: the mix still peaks at ").at(0);
  EXPECT_NE(over.find(", over -1 dB: the voice alone peaks at -0.1 dB, and the voice is never lowered"),
            std::string::npos)
      << over;
}

// One of the five files standing where a file the film reads is, by any
// name that leads there: the export writes nothing at all, the cue sheet
// included, says which file would replace which, and exits 1. Into another
// folder the same film exports.
TEST(SoundExportGuard, NothingTheFilmReadsIsWrittenOver) {
  const std::string hello = R"({"id": "t", "text": "Hello", "at": [960, 540]})";
  const std::string words = R"({"words": [{"word": "hello", "start": 0.2, "end": 0.6}]})";
  const struct {
    const char* what;
    const char* filmName;  // the film file's name in the folder
    std::string film;
    std::map<std::string, std::string> files;  // written beside it; "png" makes a picture
    std::vector<std::pair<std::string, std::string>> links;  // name -> target, made as symbolic links
    std::string out;                                         // --out, relative to the folder; empty: none
    std::string said;  // what the refusal names: "TRACK would replace WHAT (PATH"
  } rows[] = {
      {"a words file named sound-cues.txt", "film.json", film(R"(, "words": "sound-cues.txt")", ""),
       {{"sound-cues.txt", words}}, {}, "", "sound-cues.txt would replace its words file (DIR/sound-cues.txt)"},
      {"the film file named voice.wav", "voice.wav", film("", R"(, "music": "calm")"), {}, {}, "",
       "voice.wav would replace the film itself (DIR/voice.wav)"},
      {"a picture named sfx-2.wav", "film.json", film("", "", R"({"id": "p", "image": "sfx-2.wav", "at": [960, 540]})"),
       {{"sfx-2.wav", "png"}}, {}, "", R"(sfx-2.wav would replace the picture "sfx-2.wav" (DIR/sfx-2.wav))"},
      {"a script named sfx-1.wav", "film.json",
       film(R"(, "script": "sfx-1.wav", "words": [{"word": "hi", "start": 0, "end": 1}])", ""),
       {{"sfx-1.wav", "Hi."}}, {}, "", "sfx-1.wav would replace its script (DIR/sfx-1.wav)"},
      {"a kit file under a track's name", "film.json", R"({"format": "storyloom/1", "meta": {}, "kit": "dusk", "layers": [)" + hello +
           "]}", {{"dusk.kit.json", R"({"about": "dusk"})"}}, {{"music.wav", "dusk.kit.json"}}, "",
       "music.wav would replace its kit file (DIR/dusk.kit.json)"},
      {"a video frame under a track's name, in another folder", "film.json",
       film("", "", R"({"id": "v", "video": "frames", "at": [960, 540]})"), {{"frames/0001.png", "png"}},
       {{"out/sfx-1.wav", "../frames/0001.png"}}, "out",
       R"(sfx-1.wav would replace a frame of "frames" (DIR/frames/0001.png))"},
      {"the voice named voice.wav", "film.json", film(R"(, "voice": "voice.wav")", ""),
       {{"voice.wav", voiceAt(1, -6)}}, {}, "", "voice.wav would replace its voice (DIR/voice.wav)"},
      {"a cue's file named sfx-1.wav, reached by another spelling", "film.json",
       film("", R"(, "sounds": [{"on": {"s": 1}, "file": "sfx-1.wav"}])"), {{"sfx-1.wav", voiceAt(0.5, -6)}}, {},
       "sub/..", "sfx-1.wav would replace the sound of sounds[0] (DIR/sfx-1.wav)"},
      {"the music file named music.wav", "film.json", film("", R"(, "music": {"file": "music.wav"})"),
       {{"music.wav", voiceAt(1, -12)}}, {}, "", "music.wav would replace its music (DIR/music.wav)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Folder dir;
    const std::string d = dir.path.string();
    fs::create_directories(dir.file("sub"));
    const std::string path = dir.write(row.filmName, row.film);
    for (const auto& [name, bytes] : row.files) {
      fs::create_directories(fs::path(dir.file(name)).parent_path());
      if (bytes == "png")
        writePng(dir.file(name));
      else
        dir.write(name, bytes);
    }
    for (const auto& [name, target] : row.links) {
      fs::create_directories(fs::path(dir.file(name)).parent_path());
      fs::create_symlink(target, dir.file(name));
    }
    ASSERT_EQ(run("check " + path).first, 0) << run("check " + path).second;
    // Every name and byte in the folder, before and after.
    const auto snapshot = [&] {
      std::map<std::string, std::string> all;
      for (const auto& e : fs::recursive_directory_iterator(dir.path))
        all[e.path().string()] = e.is_regular_file() ? dir.read(fs::relative(e.path(), dir.path).string()) : "-";
      return all;
    };
    const auto before = snapshot();
    const std::string errors = dir.file("../" + dir.path.filename().string() + ".err");
    const auto [code, printed] =
        run("sound export " + path + (row.out.empty() ? "" : " --out " + dir.file(row.out)), errors);
    std::string said;
    {
      std::ifstream in(errors);
      std::getline(in, said);
    }
    fs::remove(errors);
    EXPECT_EQ(code, 1) << said;
    EXPECT_EQ(printed, "");
    std::string want = row.said;
    want.replace(want.find("DIR"), 3, d);
    EXPECT_NE(said.find(want), std::string::npos) << said;
    EXPECT_NE(said.find(": nothing was written; rename or move that file, or export into another folder with --out DIR"), std::string::npos) << said;
    EXPECT_EQ(snapshot(), before) << "nothing written, the cue sheet included";
    // Into a folder of its own the film exports.
    EXPECT_EQ(run("sound export " + path + " --out " + dir.file("elsewhere"), "/dev/null").first, 0);
    EXPECT_TRUE(fs::exists(dir.file("elsewhere/sound-cues.txt")));
  }
}

}}  // namespace VELLORA_TEST_FILE
