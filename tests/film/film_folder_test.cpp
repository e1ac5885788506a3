// Files a film names are read where their names lead: a full path as
// written, any other name joined to the film's folder, ".." steps and links
// followed. What a reader refuses is what it can't safely take: a file that
// is not a regular file, or one past its size bound; a file of the kernel's
// (/proc, /sys) reads as empty, and a link loop is said to be one. One table
// of names for pictures, sound cues, the voice, kits, words and script
// files, each with what the film reader makes of it; and frame folders,
// whose links are frames too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include "film/document/film_reader.h"
#include "film/document/frame_folder.h"
#include "film/document/json.h"
#include "film/sound/sound_file.h"
#include "film_pictures.h"
#include "sound/sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A 0.25 s tone, 16-bit mono at 48000 Hz.
std::string toneWav() { return soundtest::sineWav(0.25, 0.5, 440, 48000, 1); }

void write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file of size bytes that begins with head; the rest is a hole, so no
// gigabyte is written.
void writeSparse(const std::string& path, const std::string& head, off_t size) {
  write(path, head);
  ASSERT_EQ(::truncate(path.c_str(), size), 0) << path;
}

// A file of the kernel's under /sys that this machine has; empty when none.
const std::string kSysFile = [] {
  for (const char* path : {"/sys/devices/system/cpu/online", "/sys/kernel/uevent_seqnum"}) {
    struct stat st;
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode)) return std::string(path);
  }
  return std::string();
}();

// <root>/film holds the film; beside it lie a picture, a sound, a kits
// folder, a words file and a frames folder that films side by side share.
// In the film's folder: links to those, named pipes, and files past each
// reader's bound.
struct FileNames : ::testing::Test {
  filmtest::ScratchFolder root;
  std::string film;
  void SetUp() override {
    ASSERT_FALSE(root.path.empty());
    fs::create_directories(root / "film");
    filmtest::writePng(root / "pic.png", 4, 4, filmtest::opaqueGrey);
    write(root / "pop.wav", toneWav());
    write(root / "kits/dusk.kit.json", R"({"about": "dusk"})");
    write(root / "words.json", R"({"words": [{"word": "hello", "start": 0, "end": 1}]})");
    for (const auto& [link, target] : {std::pair<const char*, const char*>{"link.png", "../pic.png"},
                                       {"link.wav", "../pop.wav"},
                                       {"link.kit.json", "../kits/dusk.kit.json"},
                                       {"link.json", "../words.json"}})
      fs::create_symlink(target, root / "film/" + link);
    for (const char* name : {"pipe.png", "pipe.wav", "pipe.kit.json", "pipe.json"})
      ASSERT_EQ(::mkfifo((root / "film/" + name).c_str(), 0600), 0) << name;
    // A header that promises 10000 x 10000 pixels, past the 64 M a picture may have.
    write(root / "film/big.png",
          picfiles::kSignature + picfiles::ihdr(10000, 10000, 8, 6) + picfiles::chunk("IEND", ""));
    writeSparse(root / "film/big.wav", toneWav(), (off_t(1) << 30) + 1);
    writeSparse(root / "film/big.kit.json", "{", off_t(65) << 20);
    writeSparse(root / "film/big.json", "{", off_t(65) << 20);
    // The kernel's files (size 0 under /proc, a page under /sys) read as
    // empty; a link loop is said to be one.
    fs::create_symlink("/proc/self/environ", root / "film/environ.kit.json");
    if (!kSysFile.empty()) fs::create_symlink(kSysFile, root / "film/sys.kit.json");
    fs::create_symlink("loop.kit.json", root / "film/loop.kit.json");
    fs::create_symlink("nowhere.kit.json", root / "film/gone.kit.json");
    write(root / "film/empty.kit.json", "");
    write(root / "film/script.txt", "Hello there.");
    film = root / "film/world.json";
  }
  std::shared_ptr<sl::World> read(const std::string& text) const {
    sl::Json json;
    std::string error;
    EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
    return sl::buildWorld(json, film, "");
  }
};

// A name as a JSON string.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) out.append(c == '\\' || c == '"' ? std::string{'\\', c} : std::string(1, c));
  return out + "\"";
}

// How a film names a file of each kind, and whether the reader took it.
struct Kind {
  const char* name;
  std::function<std::string(const std::string& quotedName)> film;
  std::function<bool(const sl::World&)> taken;
};

double soundSeconds(const sl::World& w, const std::string& file) { return sl::cueSoundLength(w.folder, "", file); }

const Kind kPicture{"picture",
                    [](const std::string& n) {
                      return R"({"format": "storyloom/1", "meta": {}, "layers": [{"id": "p", "image": )" + n +
                             R"(, "at": [0, 0]}]})";
                    },
                    [](const sl::World& w) { return w.drawings.size() == 1 && !w.layers.at(0).draw.empty(); }};
const Kind kSound{"sound",
                  [](const std::string& n) {
                    return R"({"format": "storyloom/1", "meta": {}, "layers": [], "sounds": [{"file": )" + n + "}]}";
                  },
                  [](const sl::World& w) {
                    return !w.sounds.at(0).file.empty() && soundSeconds(w, w.sounds.at(0).file) == 0.25;
                  }};
const Kind kVoice{"voice",
                  [](const std::string& n) {
                    return R"({"format": "storyloom/1", "meta": {"voice": )" + n + R"(}, "layers": []})";
                  },
                  [](const sl::World& w) { return !w.voice.empty() && soundSeconds(w, w.voice) == 0.25; }};
const Kind kKit{"kit",
                [](const std::string& n) {
                  return R"({"format": "storyloom/1", "kit": )" + n + R"(, "meta": {}, "layers": []})";
                },
                [](const sl::World& w) { return w.kit.about == "dusk"; }};
const Kind kWords{"words",
                  [](const std::string& n) {
                    return R"({"format": "storyloom/1", "meta": {"words": )" + n + R"(}, "layers": []})";
                  },
                  [](const sl::World& w) { return w.words.size() == 1 && w.words[0].text == "hello"; }};

const Kind kScript{"script",
                   [](const std::string& n) {
                     return R"({"format": "storyloom/1", "meta": {"script": )" + n +
                            R"(, "words": [{"word": "hello", "start": 0, "end": 1}]}, "layers": []})";
                   },
                   [](const sl::World& w) { return w.captions.size() == 1 && w.captions[0].text == "Hello there."; }};

TEST_F(FileNames, EachNameIsReadWhereItLeadsAndOnlyRegularFilesWithinTheirBounds) {
  const std::string oneContent =
      R"(layer 0 "p": give exactly one of "draw" (a drawing), "component", "text", "image" or "video")";
  const auto cantRead = [&](const std::string& name) {
    return Lines{R"(layer 0 "p": can't read the picture ")" + name + R"(" (a PNG or JPG in the film's folder))",
                 oneContent};
  };
  const std::string here = root / "film/";
  const struct {
    const Kind& kind;
    std::string name;
    Lines errors;
    Lines warnings;
    bool taken;
  } cases[] = {
      {kPicture, root / "pic.png", {}, {}, true},
      {kPicture, "../pic.png", {}, {}, true},
      {kPicture, "link.png", {}, {}, true},
      // Only "/" begins a picture's full path: a drive name is a name in the folder.
      {kPicture, "C:/pic.png", cantRead("C:/pic.png"), {}, false},
      {kPicture, "pipe.png", cantRead("pipe.png"), {}, false},
      {kPicture, "big.png", cantRead("big.png"), {}, false},

      {kSound, root / "pop.wav", {}, {}, true},
      {kSound, "../pop.wav", {}, {}, true},
      {kSound, "link.wav", {}, {}, true},
      {kSound,
       "pipe.wav",
       {},
       {R"(sounds[0]: the sound file "pipe.wav" is a named pipe, not a regular file (the film is mixed without it))"},
       false},
      {kSound,
       "big.wav",
       {},
       {R"(sounds[0]: the sound file "big.wav" is over the 1 GiB limit (the film is mixed without it))"},
       false},

      {kVoice, root / "pop.wav", {}, {}, true},
      {kVoice, "../pop.wav", {}, {}, true},
      {kVoice, "link.wav", {}, {}, true},
      {kVoice,
       "pipe.wav",
       {},
       {R"(meta.voice: the voice file "pipe.wav" is a named pipe, not a regular file (the film is mixed without it))"},
       false},
      {kVoice,
       "big.wav",
       {},
       {R"(meta.voice: the voice file "big.wav" is over the 1 GiB limit (the film is mixed without it))"},
       false},

      // A kit's name gets ".kit.json" added, then resolves as any name.
      {kKit, root / "kits/dusk", {}, {}, true},
      {kKit, "../kits/dusk", {}, {}, true},
      {kKit, "link", {}, {}, true},
      {kKit, "pipe", {"kit: can't open " + here + "pipe.kit.json: it is a named pipe, not a regular file"}, {}, false},
      {kKit, "big", {"kit: can't open " + here + "big.kit.json: it is over the 64 MiB limit"}, {}, false},

      {kWords, root / "words.json", {}, {}, true},
      {kWords, "../words.json", {}, {}, true},
      {kWords, "link.json", {}, {}, true},
      {kWords,
       "pipe.json",
       {"meta.words: can't open " + here + "pipe.json: it is a named pipe, not a regular file"},
       {},
       false},
      {kWords, "big.json", {"meta.words: can't open " + here + "big.json: it is over the 64 MiB limit"}, {}, false},

      {kScript, "script.txt", {}, {}, true},
      {kScript, "../film/script.txt", {}, {}, true},
      {kScript,
       "pipe.json",
       {},
       {"meta.script: can't read " + here + "pipe.json: it is a named pipe, not a regular file (captions show the "
        "aligner's words)"},
       false},

      // The kernel's files: /proc's stream on from a size of 0, /sys's say a
      // page; neither is read.
      {kScript,
       "/proc/self/environ",
       {},
       {"meta.script: can't read /proc/self/environ: it is empty (captions show the aligner's words)"},
       false},
      {kScript,
       kSysFile,
       {},
       {"meta.script: can't read " + kSysFile + ": it is empty (captions show the aligner's words)"},
       false},
      {kWords, "/proc/self/environ", {"meta.words: /proc/self/environ: the file is empty"}, {}, false},
      {kWords, kSysFile, {"meta.words: " + kSysFile + ": the file is empty"}, {}, false},
      {kPicture, "/proc/self/environ", cantRead("/proc/self/environ"), {}, false},
      {kPicture, kSysFile, cantRead(kSysFile), {}, false},
      {kKit, "environ", {"kit: " + here + "environ.kit.json: the file is empty"}, {}, false},
      {kKit, kSysFile.empty() ? "" : "sys", {"kit: " + here + "sys.kit.json: the file is empty"}, {}, false},

      // A kit file that is there but does not read says why, rather than
      // that there is no such kit.
      {kKit, "loop", {"kit: can't open " + here + "loop.kit.json: it is a link loop"}, {}, false},
      {kKit, "gone", {"kit: can't open " + here + "gone.kit.json: it is a link to a file that isn't there"}, {}, false},
      {kKit, "empty", {"kit: " + here + "empty.kit.json: the file is empty"}, {}, false},
  };
  for (const auto& c : cases) {
    if (c.name.empty()) continue;  // no /sys file on this machine
    SCOPED_TRACE(std::string(c.kind.name) + " " + c.name);
    const auto world = read(c.kind.film(quoted(c.name)));
    EXPECT_EQ(world->errors, c.errors);
    Lines warnings = world->warnings;
    std::erase(warnings, "no shots: the camera shows the whole stage");
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(c.kind.taken(*world), c.taken);
  }
  // A kit of the user's kit folder whose folder is a link loop.
  fs::create_directories(root / "kits-folder");
  fs::create_symlink("looped", root / "kits-folder/looped");
  const char* library = std::getenv("SL_KIT_LIBRARY");
  const std::string kept = library ? library : "";
  ::setenv("SL_KIT_LIBRARY", (root / "kits-folder").c_str(), 1);
  EXPECT_EQ(read(kKit.film(quoted("looped")))->errors,
            Lines{"kit: can't open " + root / "kits-folder/looped/kit.json" + ": it is a link loop"});
  if (library)
    ::setenv("SL_KIT_LIBRARY", kept.c_str(), 1);
  else
    ::unsetenv("SL_KIT_LIBRARY");
  // The film keeps the names; the mix reads them as unreadable, as it reads
  // a sound past the bound or a missing one, and never waits on the pipe.
  EXPECT_EQ(read(kSound.film(quoted("pipe.wav")))->sounds.at(0).file, "pipe.wav");
  EXPECT_EQ(read(kVoice.film(quoted("pipe.wav")))->voice, "pipe.wav");
  for (const char* name : {"big.wav", "pipe.wav"}) {
    sl::SoundTrack track;
    std::string error;
    EXPECT_FALSE(sl::cueSound(root / "film", "", name, track, &error));
    EXPECT_EQ(error, "can't read the sound file (" + here + name + ")");
  }
}

TEST_F(FileNames, FrameFoldersBesideTheFilmAndTheirLinksPlay) {
  fs::create_directories(root / "frames");
  filmtest::writePng(root / "frames/0001.png", 4, 4, filmtest::opaqueGrey);
  filmtest::writePng(root / "frames/0003.png", 4, 4, filmtest::opaqueGrey);
  // A link to a picture elsewhere is a frame too; a pipe is none.
  fs::create_symlink("../pic.png", root / "frames/0002.png");
  ASSERT_EQ(::mkfifo((root / "frames/0004.png").c_str(), 0600), 0);
  for (const std::string& name : {std::string("../frames"), root / "frames"}) {
    SCOPED_TRACE(name);
    const auto world =
        read(R"({"format": "storyloom/1", "meta": {}, "layers": [{"id": "v", "video": )" + quoted(name) +
             R"(, "at": [0, 0]}]})");
    EXPECT_TRUE(world->errors.empty()) << ::testing::PrintToString(world->errors);
    ASSERT_EQ(world->drawings.count("video:" + name), 1u);
    EXPECT_EQ(world->drawings.at("video:" + name).parts.at(0).frames->size(), 3u);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
