// Every command that writes beside a film, against each kind of file a user
// keeps there: another film's voice and words, a picture the film shows, the
// film itself, and what an earlier export or render wrote. A refusal exits 1,
// names the file, says how to go on and leaves the folder as it was; what a
// command wrote before is written again.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "output_kinds.h"
#include "platform/picture_codec.h"
#include "run_tool.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using tooltest::runTool;

// Film A shows p.png and p-1.png; film B beside it names a voice and a words
// file by the names the export gives its own files.
const char* const kFilmA = R"(// film A: two pictures, no sound of its own
{"format": "storyloom/1", "meta": {"size": [320, 180], "duration": 1},
 "layers": [{"id": "p", "image": "p.png", "at": [700, 540], "size": 500},
            {"id": "q", "image": "p-1.png", "at": [1300, 540], "size": 500}],
 "sounds": [{"on": {"s": 0.2}, "play": "pop"}]}
)";
const char* const kFilmB = R"({"format": "storyloom/1", "meta": {"duration": 1, "voice": "voice.wav"},
 "words": "sound-cues.txt", "layers": []})";

const char* const kFilmC = R"({"format": "storyloom/1", "meta": {"duration": 2}, "layers": [],
 "music": "calm"})";

// B's recorded narration: the very format of the export's tracks (24 bits,
// stereo, 48000 Hz, the plain 44-byte header), only not one of them.
std::string narration() {
  std::string data;
  for (int i = 0; i < 4800; ++i) data += soundtest::le(std::uint64_t((i * 7919) % 200000), 3) + soundtest::le(0, 3);
  return soundtest::wav(2, 48000, 24, data);
}

void writePicture(const fs::path& path, std::uint8_t red) {
  std::vector<std::uint8_t> px(32 * 32 * 4, 255);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i + 1] = px[i + 2] = red;
  std::string error;
  ASSERT_TRUE(codec::writePngFile(path.string(), px.data(), 32, 32, 4, 8, &error)) << error;
}

// Every file in the folder, by name, with its bytes and inode: a file written
// again through a temporary name has a new inode even when its bytes match.
struct Seen {
  std::string bytes;
  ino_t inode = 0;
  bool operator==(const Seen&) const = default;
};
std::map<std::string, Seen> snapshot(const fs::path& dir) {
  std::map<std::string, Seen> all;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') continue;  // the runner's own output files
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    all[name] = {tooltest::readAll(e.path()), st.st_ino};
  }
  return all;
}

enum class Tool { film, host };
enum class Outcome { refused, written };

struct Row {
  const char* what;
  // Beside the films: "voice", "words", "link:TARGET", "hard:TARGET", or the bytes.
  std::map<std::string, std::string> files;
  std::vector<std::vector<std::string>> before;  // film commands run first (an earlier export or render)
  Tool tool;
  std::vector<std::string> args;  // FILM stands for the full path of a.json
  Outcome outcome;
  std::string file;  // the file the command would write over
  std::string said;  // in the refusal: what is in the way, then how to go on
};

}  // namespace

TEST(WriteGuardTool, EachCommandWritesOverOnlyWhatItWrote) {
  const std::vector<std::string> exportA = {"sound", "export", "a.json"};
  const std::vector<std::string> pressExport = {"render", VELLORA_UNLISTED_BUNDLE, "com.tolvane.vellora.world",
                                                "--param", "scenefile=FILM", "--press", "v1exportsound",
                                                "--size", "64x36", "--out", "sub/frame.png"};
  const std::map<std::string, std::string> voice = {{"voice.wav", "voice"}}, words = {{"sound-cues.txt", "words"}};
  const Row rows[] = {
      {"sound export: another film's voice", voice, {}, Tool::film, exportA, Outcome::refused, "voice.wav",
       "voice.wav is not an export's file: no record of an export here (./voice.wav): nothing was written; rename or "
       "move that file, or export into another folder with --out DIR"},
      {"sound export: another film's words", words, {}, Tool::film, exportA, Outcome::refused, "sound-cues.txt",
       "sound-cues.txt is not an export's file: no record of an export here (./sound-cues.txt): nothing was written"},
      {"sound export: a link where a track goes", {{"sfx-2.wav", "link:b.json"}}, {}, Tool::film, exportA,
       Outcome::refused, "sfx-2.wav", "sfx-2.wav is a link (./sfx-2.wav): nothing was written"},
      {"sound export: its earlier export", {}, {exportA}, Tool::film, exportA, Outcome::written, "voice.wav", ""},
      {"sound export: the earlier export of another film", {{"c.json", kFilmC}}, {{"sound", "export", "c.json"}},
       Tool::film, exportA,
       Outcome::written, "sound-cues.txt", ""},
      {"World effect's export: another film's voice", voice, {}, Tool::host, pressExport, Outcome::refused,
       "voice.wav",
       "Couldn't write the sound tracks beside the film: voice.wav is not an export's file: no record of an export "
       "here ({dir}/voice.wav): nothing was written; rename or move that file."},
      {"World effect's export: another film's words", words, {}, Tool::host, pressExport, Outcome::refused,
       "sound-cues.txt", "sound-cues.txt is not an export's file: no record of an export here"},
      {"World effect's export: its earlier export", {}, {exportA}, Tool::host, pressExport, Outcome::written,
       "sfx-1.wav", ""},
      {"render --out: a picture the film shows", {}, {}, Tool::film, {"render", "a.json", "--out", "p.png"},
       Outcome::refused, "p.png",
       R"(p.png would replace the picture "p.png" (./p.png): nothing was written; give --out another name)"},
      {"render --out: the picture through a link", {{"l.png", "link:p.png"}}, {}, Tool::film,
       {"render", "a.json", "--out", "l.png"}, Outcome::refused, "p.png", R"(would replace the picture "p.png")"},
      {"render --ops: the film itself", {}, {}, Tool::film,
       {"render", "a.json", "--time", "0", "--out", "x.png", "--ops", "./sub/../a.json"}, Outcome::refused, "a.json",
       "./sub/../a.json would replace the film itself (a.json): nothing was written; give --ops another name"},
      {"render --ops: a picture the list's pictures would take", {}, {}, Tool::film,
       {"render", "a.json", "--out", "x.png", "--ops", "p.json"}, Outcome::refused, "p-1.png",
       R"(p-1.png would replace the picture "p-1.png")"},
      {"render --frames: a frame named as a picture the film shows", {}, {}, Tool::film,
       {"render", "a.json", "--frames", "0-2", "--out", "p-#.png"}, Outcome::refused, "p-1.png",
       R"(p-1.png would replace the picture "p-1.png" (./p-1.png): nothing was written)"},
      {"render --out: its earlier frame", {}, {{"render", "a.json", "--out", "r.png"}}, Tool::film,
       {"render", "a.json", "--out", "r.png"}, Outcome::written, "r.png", ""},
      {"json --out: the film itself, by a hard link", {{"h.json", "hard:a.json"}}, {}, Tool::film,
       {"json", "a.json", "--out", "h.json"}, Outcome::refused, "a.json",
       "h.json would replace the file it reads (a.json): nothing was written; give --out another name"},
      {"json --out: its earlier output", {}, {{"json", "a.json", "--out", "j.json"}}, Tool::film,
       {"json", "a.json", "--out", "j.json"}, Outcome::written, "j.json", ""},
      {"json --out: a picture the film shows", {}, {}, Tool::film, {"json", "a.json", "--out", "p.png"},
       Outcome::refused, "p.png",
       R"(p.png would replace the picture "p.png" (./p.png): nothing was written; give --out another name)"},
      {"kit --swatch: a picture the film given as the kit shows", {}, {}, Tool::film,
       {"kit", "a.json", "--swatch", "p-1.png"}, Outcome::refused, "p-1.png",
       R"(p-1.png would replace the picture "p-1.png" (./p-1.png): nothing was written; give --swatch another name)"},
  };
  const std::string voiceBytes = narration();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path dir = tooltest::freshFolder("vellora-write-guard");
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "a.json", std::ios::binary) << kFilmA;
    std::ofstream(dir / "b.json", std::ios::binary) << kFilmB;
    writePicture(dir / "p.png", 40);
    writePicture(dir / "p-1.png", 200);
    for (const auto& [name, kind] : row.files) {
      if (kind == "voice") std::ofstream(dir / name, std::ios::binary) << voiceBytes;
      else if (kind == "words") std::ofstream(dir / name, std::ios::binary) << R"({"words": []})";
      else if (kind.rfind("link:", 0) == 0) fs::create_symlink(kind.substr(5), dir / name);
      else if (kind.rfind("hard:", 0) == 0) fs::create_hard_link(dir / kind.substr(5), dir / name);
      else std::ofstream(dir / name, std::ios::binary) << kind;
    }
    for (const auto& args : row.before) ASSERT_EQ(runTool(VELLORA_FILM_TOOL, args, dir).status, 0) << args[0];
    std::vector<std::string> args = row.args;
    for (std::string& a : args)
      if (const auto at = a.find("FILM"); at != std::string::npos) a.replace(at, 4, (dir / "a.json").string());
    const auto before = snapshot(dir);
    const auto run = runTool(row.tool == Tool::film ? VELLORA_FILM_TOOL : VELLORA_HOST_TOOL, args, dir);
    const auto after = snapshot(dir);
    if (row.outcome == Outcome::refused) {
      EXPECT_EQ(run.status, 1) << run.err;
      std::string said = row.said;
      if (const auto at = said.find("{dir}"); at != std::string::npos) said.replace(at, 5, dir.string());
      EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
      if (row.tool == Tool::film) {
        EXPECT_EQ(run.errLines().size(), 1u) << run.err;
      }
      // Nothing written: the host's frame goes into sub/, which isn't looked at.
      EXPECT_TRUE(after == before) << "the folder changed";
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      ASSERT_TRUE(after.count(row.file));
      EXPECT_NE(after.at(row.file).inode, before.at(row.file).inode) << row.file << " was not written again";
      for (const char* kept : {"a.json", "b.json", "p.png", "p-1.png"})
        EXPECT_TRUE(after.at(kept) == before.at(kept)) << kept;
    }
    fs::remove_all(dir);
  }
}

// The scene tool and the host keep what they read alike: a scene's picture,
// a clip's picture and the scene file a World's parameter names.
TEST(WriteGuardTool, ScenesAndTheHostWriteOverNothingTheyRead) {
  const fs::path dir = tooltest::freshFolder("vellora-write-guard-scene");
  fs::create_directories(dir / "cards");
  writePicture(dir / "map.png", 90);
  writePicture(dir / "cards/layer-1.png", 150);
  const std::string scene = R"({"format": "velloraworld/0", "pieces": [
    {"name": "map", "picture": "map.png", "x": 0, "y": 0, "size": 0.5},
    {"name": "tag", "picture": "cards/layer-1.png", "x": 0.5, "y": 0, "size": 0.2}]})";
  std::ofstream(dir / "scene.json", std::ios::binary) << scene;
  std::ofstream(dir / "scene.png", std::ios::binary) << scene;  // a scene file under a picture's name
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string said;  // "" when it is written
  } rows[] = {
      {VELLORA_SCENE_TOOL, {"drawing", "scene.json", "--out", "./map.png"},
       R"(vellora-scene: ./map.png would replace the picture "map.png" (./map.png): nothing was written)"},
      // A picture of the user's at a name a card takes, though this scene doesn't read it.
      {VELLORA_SCENE_TOOL, {"card", VELLORA_SOURCE_DIR "/tests/cards/card-pictures.json", "moving", "--out", "cards"},
       "vellora-scene: cards/layer-1.png is not a picture vellora-scene card wrote: nothing was written; rename or "
       "move that file, or give --out another folder"},
      {VELLORA_HOST_TOOL,
       {"render", VELLORA_BUNDLE, "com.tolvane.vellora.element", "--clip", "Source=map.png", "--size", "64x36", "--out",
        "map.png"},
       "vellora-host: map.png would replace the picture of clip Source (map.png): nothing was written"},
      {VELLORA_HOST_TOOL,
       {"render", VELLORA_UNLISTED_BUNDLE, "com.tolvane.vellora.world", "--param", "scenefile=scene.png", "--size",
        "64x36", "--out", "sub/../scene.png"},
       "vellora-host: sub/../scene.png would replace the file of parameter scenefile (scene.png): nothing was written"},
  };
  fs::create_directories(dir / "sub");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args.back());
    const auto before = snapshot(dir);
    const auto run = runTool(row.program, row.args, dir);
    if (row.said.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
    EXPECT_TRUE(snapshot(dir) == before) << "the folder changed";
  }
  // A scene that shows that picture keeps it as a file it reads, and
  // writes none of the card's.
  const std::string card = tooltest::readAll(VELLORA_SOURCE_DIR "/tests/cards/card-pictures.json");
  const std::string withTag = card.substr(0, card.find("\"pieces\": [") + 11) +
                              R"({"name": "tag", "picture": "cards/layer-1.png", "x": 0.5, "size": 0.1}, )" +
                              card.substr(card.find("\"pieces\": [") + 11);
  std::ofstream(dir / "card.json", std::ios::binary) << withTag;
  writePicture(dir / "cards/layer-1.png", 150);
  const auto cards = snapshot(dir / "cards");
  const auto run = runTool(VELLORA_SCENE_TOOL, {"card", "card.json", "moving", "--out", "cards"}, dir);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(R"(cards/layer-1.png would replace the picture "cards/layer-1.png")"), std::string::npos)
      << run.err;
  EXPECT_TRUE(snapshot(dir / "cards") == cards) << "a card picture was written";
  fs::remove_all(dir);
}

namespace {

// What stands at each name in a folder (links not followed), with a regular
// file's bytes: a pipe or device is never opened.
struct Entry {
  unsigned mode = 0;
  ino_t inode = 0;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};
std::map<std::string, Entry> entries(const fs::path& dir) {
  std::map<std::string, Entry> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (name[0] == '.') continue;  // the runner's own output files
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    all[name] = {unsigned(st.st_mode), st.st_ino, S_ISREG(st.st_mode) ? tooltest::readAll(e.path()) : ""};
  }
  return all;
}

// A character device at a name keeps its node; checked with lstat, so a
// device replaced by a file shows.
bool sameNode(const std::string& path, const struct stat& before) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_ino == before.st_ino && st.st_mode == before.st_mode;
}

struct Writer {
  const char* program;
  const char* name;
  std::vector<std::string> args;  // OUT stands for the output
  std::string ending;             // of the output's name
  std::string magic;              // what its bytes start with
};

const std::string kPng = "\x89PNG";

std::vector<Writer> writers() {
  const std::string source = VELLORA_SOURCE_DIR;
  return {
      {VELLORA_FILM_TOOL, "vellora-film", {"json", "a.json", "--out", "OUT"}, ".json", "{"},
      {VELLORA_FILM_TOOL, "vellora-film", {"path", "M0 0 L 10 10", "--svg", "OUT"}, ".svg", "<"},
      {VELLORA_FILM_TOOL, "vellora-film", {"kit", "toon", "--swatch", "OUT"}, ".png", kPng},
      {VELLORA_FILM_TOOL, "vellora-film", {"draw", source + "/film/tools/examples/fills.json", "--size", "32x18", "--out", "OUT"},
       ".png", kPng},
      {VELLORA_FILM_TOOL, "vellora-film", {"drawing", source + "/tests/film/drawings/gears.json", "--out", "OUT"}, ".png",
       kPng},
      {VELLORA_FILM_TOOL, "vellora-film", {"picture", "p.png", "--out", "OUT"}, ".png", kPng},
      {VELLORA_FILM_TOOL, "vellora-film", {"text", "hi", "--size", "20", "--out", "OUT"}, ".png", kPng},
      {VELLORA_FILM_TOOL, "vellora-film", {"render", "a.json", "--size", "32x18", "--out", "OUT"}, ".png", kPng},
      {VELLORA_FILM_TOOL, "vellora-film", {"render", "a.json", "--size", "32x18", "--out", "r.png", "--ops", "OUT"},
       ".json", "{"},
      {VELLORA_FILM_TOOL, "vellora-film", {"sound", "render", "pop", "--out", "OUT"}, ".wav", "RIFF"},
      {VELLORA_SCENE_TOOL, "vellora-scene", {"stage-demo", "--size", "32x18", "--out", "OUT"}, ".png", kPng},
      {VELLORA_SCENE_TOOL, "vellora-scene", {"drawing", source + "/examples/whiteboard/world.json", "--out", "OUT"},
       ".png", kPng},
      {VELLORA_HOST_TOOL, "vellora-host",
       {"render", VELLORA_BUNDLE, "com.tolvane.vellora.background", "--size", "16x9", "--out", "OUT"}, ".png", kPng},
      {VELLORA_SHEET_TOOL, "vellora-sheet", {"--size", "32x18", "--out", "OUT"}, ".png", kPng},
      {VELLORA_PICTURE_TOOL, "vellora-picture", {"shape", "star", "--size", "32", "--out", "OUT"}, ".png", kPng},
      {VELLORA_TEXTRIG_TOOL, "vellora-textrig", {"--card", "OUT", "--size", "64x36"}, ".png", kPng},
      {VELLORA_TEXTRIG_TOOL, "vellora-textrig", {"--root", "BAFade", "--size", "64x36", "--out", "OUT"}, ".png", kPng},
      {VELLORA_GREEN_SCREEN_TOOL, "make_green_screen", {"OUT", "16x9"}, ".png", kPng},
  };
}

}  // namespace

// Every command that writes a file the user names, against what may stand
// at that name: a device or named pipe is written into and stays what it
// was (--out /dev/null throws the output away), a link is followed and stays
// a link, and a folder or socket is refused in one line before anything is
// written. Nothing here needs root: /dev/null is used only where this
// process can't replace it, else a null device of the test's own.
TEST(WriteGuardTool, EachOutputIsWrittenAsWhatStandsAtItsNameTakesIt) {
  enum class Kind { device, fifo, linkToFile, linkToDevice, folder, socket };
  const Kind kinds[] = {Kind::device, Kind::fifo, Kind::linkToFile, Kind::linkToDevice, Kind::folder, Kind::socket};
  const char* const kindNames[] = {"a null device", "a named pipe", "a link to a file", "a link to a null device",
                                   "a folder", "a socket"};
  for (const Writer& w : writers())
    for (const Kind kind : kinds) {
      std::string shown = w.name;
      for (const std::string& a : w.args) shown += " " + a;
      SCOPED_TRACE(shown + ", OUT " + kindNames[int(kind)]);
      // sound render is held to a .wav name: a device is reached through a
      // link of that name.
      if (kind == Kind::device && w.ending == ".wav") continue;
      const fs::path dir = tooltest::freshFolder("vellora-output-kinds");
      std::ofstream(dir / "a.json", std::ios::binary) << kFilmA;
      writePicture(dir / "p.png", 40);
      writePicture(dir / "p-1.png", 200);
      fs::create_directories(dir / "real");
      std::string out = "out" + w.ending;
      std::unique_ptr<outputkinds::FifoReader> reader;
      switch (kind) {
        case Kind::device: out = outputkinds::nullDevice((dir / "null").string()); break;
        case Kind::fifo: reader = std::make_unique<outputkinds::FifoReader>((dir / out).string()); break;
        case Kind::linkToFile:
          std::ofstream(dir / "real" / ("r" + w.ending)) << "old";
          fs::create_symlink("real/r" + w.ending, dir / out);
          break;
        case Kind::linkToDevice: fs::create_symlink(outputkinds::nullDevice((dir / "null").string()), dir / out); break;
        case Kind::folder: fs::create_directory(dir / out); break;
        case Kind::socket: {
          const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un addr{};
          addr.sun_family = AF_UNIX;
          const std::string at = (dir / out).string();
          ASSERT_LT(at.size(), sizeof addr.sun_path);
          std::memcpy(addr.sun_path, at.c_str(), at.size());
          ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
          ::close(fd);
          break;
        }
      }
      ASSERT_FALSE(out.empty()) << "no null device could be made here";
      const fs::path outPath = out[0] == '/' ? fs::path(out) : dir / out;
      struct stat node {};
      ASSERT_EQ(::lstat(outPath.c_str(), &node), 0);
      const auto before = entries(dir);
      std::vector<std::string> args = w.args;
      for (std::string& a : args)
        if (a == "OUT") a = out;
      const auto run = runTool(w.program, args, dir);
      const std::string got = reader ? reader->finish() : "";
      EXPECT_TRUE(sameNode(outPath.string(), node)) << "what stood at the name was replaced";
      struct stat device {};
      if (kind == Kind::device || kind == Kind::linkToDevice) {
        ASSERT_EQ(::stat(outPath.c_str(), &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode));
      }
      if (kind == Kind::folder || kind == Kind::socket) {
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string said = std::string(w.name) + ": cannot write " + out + ": it is " +
                                 (kind == Kind::folder ? "a folder" : "a socket");
        EXPECT_EQ(run.err, said + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(entries(dir) == before) << "something was written";
        fs::remove_all(dir);
        continue;
      }
      EXPECT_EQ(run.status, 0) << run.err;
      if (kind == Kind::fifo) {
        EXPECT_EQ(got.rfind(w.magic, 0), 0u) << got.substr(0, 40);
      }
      if (kind == Kind::linkToFile) {
        EXPECT_EQ(tooltest::readAll(dir / "real" / ("r" + w.ending)).rfind(w.magic, 0), 0u) << "not written through";
      }
      fs::remove_all(dir);
    }
}

// Pictures a command names itself, in a folder the user names (or the
// working folder): a picture an earlier run of the same command wrote is
// replaced, a copy of one too; the user's own picture of that name, or an
// earlier picture edited since, stops the command before it writes
// anything.
TEST(WriteGuardTool, NamesACommandChoosesReplaceOnlyItsOwnEarlierPictures) {
  const std::string source = VELLORA_SOURCE_DIR;
  const struct {
    const char* program;
    const char* name;
    std::vector<std::string> args;
    std::string file;     // the name it chooses, in the folder it runs in
    std::string command;  // its record's
    std::string wayOn;
    // 2: runs only to be refused (seconds of work a run otherwise, its
    // writer shared with a cheaper row's); 1: not copied as well.
    int costly;
  } commands[] = {
      {VELLORA_FILM_TOOL, "vellora-film",
       {"pose", source + "/tests/film/films/people.json", "walker", "--frames", "0-0", "--size", "32x18", "--out", "d"},
       "d/pose-0000.png", "vellora-film pose", "give --out another folder", 0},
      {VELLORA_FILM_TOOL, "vellora-film", {"library", "--sheet", "d"}, "d/sheet-01.png", "vellora-film library",
       "give --sheet another folder", 2},
      {VELLORA_FILM_TOOL, "vellora-film", {"render", "a.json", "--size", "32x18", "--out", "f.png", "--ops", "d/q.json"},
       "d/q-0.png", "vellora-film render", "give --ops another name", 0},
      {VELLORA_FILM_TOOL, "vellora-film", {"texture", "kraft", "1", "none", "--out", "d/t"}, "d/t-deduv.png",
       "vellora-film texture", "give --out another PREFIX", 0},
      {VELLORA_SCENE_TOOL, "vellora-scene", {"card", source + "/tests/cards/card-pictures.json", "moving", "--out", "d"},
       "d/card.png", "vellora-scene card", "give --out another folder", 1},
      {VELLORA_PICTURE_TOOL, "vellora-picture", {"shape", "star", "--size", "32"}, "picture.png", "vellora-picture",
       "name the picture with --out", 0},
      {VELLORA_SHEET_TOOL, "vellora-sheet", {"--size", "32x18"}, "sheet.png", "vellora-sheet",
       "name the sheet with --out", 0},
      {VELLORA_TEXTRIG_TOOL, "vellora-textrig", {"--root", "BAFade", "--size", "64x36"}, "BAFade.png",
       "vellora-textrig", "name the picture with --out", 0},
      {VELLORA_RESGEN_TOOL, "vellora-resgen", {"--emoji-contact", VELLORA_BUNDLE "/Contents/Resources", "d"},
       "d/emoji-starter-contact.png", "vellora-resgen --emoji-contact", "give another OUTFOLDER", 2},
  };
  enum class Case { users, earlier, copied, edited };
  const Case cases[] = {Case::users, Case::earlier, Case::copied, Case::edited};
  const char* const caseNames[] = {"the user's own picture", "an earlier run's picture", "a copy of an earlier run's",
                                   "an earlier run's picture, edited"};
  for (const auto& c : commands)
    for (const Case what : cases) {
      SCOPED_TRACE(std::string(c.command) + ", " + c.file + ": " + caseNames[int(what)]);
      if ((c.costly == 2 && what != Case::users) || (c.costly == 1 && what == Case::copied)) continue;
      const fs::path dir = tooltest::freshFolder("vellora-own-names");
      fs::create_directories(dir / "d");
      std::ofstream(dir / "a.json", std::ios::binary) << kFilmA;
      writePicture(dir / "p.png", 40);
      writePicture(dir / "p-1.png", 200);
      if (what == Case::users) {
        writePicture(dir / c.file, 90);
      } else {
        ASSERT_EQ(runTool(c.program, c.args, dir).status, 0);
        ASSERT_TRUE(fs::is_regular_file(dir / c.file));
        if (what == Case::copied) {
          // Through another place, as a checkout or cp without -p brings it.
          fs::copy_file(dir / c.file, dir / "kept.png");
          fs::remove(dir / c.file);
          fs::copy_file(dir / "kept.png", dir / c.file);
          fs::remove(dir / "kept.png");
        }
        if (what == Case::edited) {
          // One byte of the picture's data changed, as an editor's save would.
          std::string bytes = tooltest::readAll(dir / c.file);
          const std::size_t data = bytes.find("IDAT") + 8;
          ASSERT_LT(data, bytes.size());
          bytes[data] = char(bytes[data] ^ 0x55);
          std::ofstream(dir / c.file, std::ios::binary) << bytes;
        }
      }
      const auto before = entries(dir);
      const auto run = runTool(c.program, c.args, dir);
      if (what == Case::earlier || what == Case::copied) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(entries(dir).at(c.file).inode, before.at(c.file).inode) << "not written again";
      } else {
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string why = what == Case::users ? " is not a picture " + c.command + " wrote"
                                                    : " was changed since " + c.command + " wrote it";
        EXPECT_EQ(run.err, std::string(c.name) + ": " + c.file + why +
                               ": nothing was written; rename or move that file, or " + c.wayOn + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(entries(dir) == before) << "something was written";
      }
      fs::remove_all(dir);
    }
}

}}  // namespace VELLORA_TEST_FILE
