// Loading and the process-wide cache: one load for many threads, reloads on
// any changed file (time and size compared apart), missing files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
namespace fs = std::filesystem;

struct TempDir {
  fs::path dir;
  TempDir() {
    char pattern[] = "/tmp/vellora_scene_XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string file(const std::string& name) const { return (dir / name).string(); }
};

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void setTime(const std::string& path, long seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SceneLoad, MissingFileThenCreated) {
  TempDir t;
  const std::string path = t.file("world.json");
  const auto missing = loadWorldCached(path);
  ASSERT_EQ(missing->errors.size(), 1u);
  EXPECT_EQ(missing->errors[0], "There's no scene file at " + path +
                                    ". Check the Scene File box: it should be the full path of world.json, copied "
                                    "from the folder it's in.");
  EXPECT_EQ(missing->problemText, missing->errors[0]);
  EXPECT_EQ(missing->folder, t.dir.string());
  EXPECT_EQ(loadWorld("nofolder.json")->folder, ".");
  EXPECT_EQ(loadWorldCached(path), missing);
  write(path, R"({"format": "velloraworld/0"})");
  const auto created = loadWorldCached(path);
  EXPECT_TRUE(created->errors.empty());
  EXPECT_EQ(created->generation, missing->generation + 1);
}

TEST(SceneLoad, EightThreadsShareOneLoad) {
  TempDir t;
  const std::string path = t.file("world.json");
  write(path, R"({"format": "velloraworld/0", "fps": 30})");
  std::vector<WorldPtr> got(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { got[i] = loadWorldCached(path); });
  for (auto& th : threads) th.join();
  for (const auto& w : got) {
    EXPECT_EQ(w, got[0]);  // a second load would have replaced the entry
    EXPECT_EQ(w->fps, 30);
  }
  EXPECT_EQ(loadWorldCached(path)->generation, got[0]->generation);
}

TEST(SceneLoad, TouchedWordsFileReloads) {
  TempDir t;
  const std::string path = t.file("world.json");
  const std::string words = t.file("words.json");
  write(path, R"({"format": "velloraworld/0", "words": "words.json"})");
  write(words, R"([{"word": "one", "start": 1}])");
  setTime(words, 1700000000, 100);
  const auto first = loadWorldCached(path);
  EXPECT_EQ(first->files, (std::vector<std::string>{path, words}));
  EXPECT_EQ(first->words.size(), 1u);
  EXPECT_EQ(loadWorldCached(path), first);
  // Same size, same second: only the sub-second part of the time differs.
  write(words, R"([{"word": "two", "start": 2}])");
  setTime(words, 1700000000, 200);
  const auto second = loadWorldCached(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->generation, first->generation + 1);
  EXPECT_EQ(second->words.at(0).word, "two");
  // A words file that appears later is noticed too.
  fs::remove(words);
  const auto gone = loadWorldCached(path);
  EXPECT_FALSE(gone->errors.empty());
  write(words, R"([{"word": "three", "start": 3}])");
  EXPECT_EQ(loadWorldCached(path)->words.at(0).word, "three");
}

TEST(SceneLoad, StampKeepsTimeAndSizeApart) {
  TempDir t;
  const std::string path = t.file("world.json");
  // One second later and 1000 bytes shorter: seconds * 1000 + size would not change.
  std::string longer = R"({"format": "velloraworld/0", "fps": 30, "note": ")" + std::string(1000, 'x') + "\"}";
  std::string shorter = R"({"format": "velloraworld/0", "fps": 60, "note": ")" + std::string(0, 'x') + "\"}";
  write(path, longer);
  setTime(path, 1700000000, 0);
  const auto a = loadWorldCached(path);
  EXPECT_EQ(a->fps, 30);
  write(path, shorter);
  setTime(path, 1700000001, 0);
  ASSERT_EQ(fs::file_size(path) + 1000, longer.size());
  const auto b = loadWorldCached(path);
  EXPECT_EQ(b->fps, 60);
  // The same time and size again: no reload.
  write(path, R"({"format": "velloraworld/0", "fps": 90, "note": ""})");
  setTime(path, 1700000001, 0);
  EXPECT_EQ(loadWorldCached(path), b);

  const FileStamp none = fileStamp(t.file("absent"));
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none, fileStamp(t.file("absent2")));
}

// A duration far out of bounds must not stall the cache for other threads.
TEST(SceneLoad, EnormousNumbersLoadQuickly) {
  TempDir t;
  const std::string path = t.file("world.json");
  for (const char* value : {"1e300", "Infinity", "nan", "1e308"}) {
    write(path, std::string(R"({"format": "velloraworld/0", "duration": )") + value + "}");
    const auto w = loadWorld(path);
    ASSERT_EQ(w->errors.size(), 1u) << value;
    EXPECT_EQ(w->duration, 1.0 / 24.0) << value;
    EXPECT_TRUE(std::isfinite(w->stops.at(0).leave)) << value;
  }
}

TEST(SceneLoad, FilesAndPaths) {
  TempDir t;
  const std::string path = t.file("a.txt");
  std::string out = "keep";
  EXPECT_FALSE(readFileText(path, out));
  EXPECT_EQ(out, "keep");
  std::string big(200000, 'a');
  big[100000] = '\0';
  write(path, big);
  out.clear();
  EXPECT_TRUE(readFileText(path, out));
  EXPECT_EQ(out, big);
  EXPECT_TRUE(fileExists(path));
  EXPECT_TRUE(fileExists(t.dir.string()));
  EXPECT_EQ(resolveScenePath("D:/show", "voice.wav"), "D:/show/voice.wav");
  EXPECT_EQ(resolveScenePath("D:/show", "E:\\clips\\a.mov"), "E:\\clips\\a.mov");
  EXPECT_EQ(resolveScenePath("x", "/tmp/a"), "/tmp/a");
  EXPECT_EQ(resolveScenePath("x", "\\a"), "\\a");
  EXPECT_TRUE(endsWith("clip.mp4", ".mp4"));
  EXPECT_FALSE(endsWith("mp4", ".mp4"));
  // A pipe or a folder named as a file is refused at once, never waited on.
  const std::string fifo = t.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(readFileText(fifo, out));
  EXPECT_FALSE(readFileText(t.dir.string(), out));
  // Two spellings of one path are two entries.
  const std::string scene = t.file("w.json");
  write(scene, R"({"format": "velloraworld/0"})");
  EXPECT_NE(loadWorldCached(scene), loadWorldCached(t.dir.string() + "//w.json"));
}

// A scene path or a words file that is there but can't be a scene says why,
// in one line, and a named pipe is never waited on.
TEST(SceneLoad, EachUnreadableFileSaysWhy) {
  TempDir t;
  const std::string fifo = t.file("pipe.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = t.file("folder.json");
  fs::create_directory(folder);
  const std::string huge = t.file("huge.json");
  write(huge, "");
  fs::resize_file(huge, kMaxSceneFileBytes + 1);  // sparse: nothing is written
  const std::string lineFeed = t.file("two\nlines.json");
  const std::string check =
      " Check the Scene File box: it should be the full path of world.json, copied from the folder it's in.";
  struct Case {
    std::string path, error;
  } cases[] = {
      {fifo, "The scene file at " + fifo + " is a named pipe, not a regular file." + check},
      {folder, "The scene file at " + folder + " is a folder, not a regular file." + check},
      {huge, "The scene file at " + huge + " is larger than 64 MB, too large to be a scene."},
      {t.file("absent.json"), "There's no scene file at " + t.file("absent.json") + "." + check},
      {lineFeed, "There's no scene file at " + t.dir.string() + "/two\\nlines.json." + check},
  };
  for (const Case& c : cases) {
    const auto w = loadWorld(c.path);  // returns at once even for the pipe with no writer
    ASSERT_EQ(w->errors.size(), 1u) << c.path;
    EXPECT_EQ(w->errors[0], c.error);
    EXPECT_EQ(w->problemText, c.error);
    EXPECT_EQ(w->files, std::vector<std::string>{c.path});
  }

  std::string out;
  EXPECT_EQ(readFileChecked(fifo, out).fault, FileFault::notRegular);
  EXPECT_EQ(readFileChecked(folder, out).what, "a folder");
  EXPECT_EQ(readFileChecked(huge, out).fault, FileFault::tooLarge);
  EXPECT_EQ(readFileChecked(t.file("absent/x.json"), out).fault, FileFault::missing);
  EXPECT_EQ(out, "");

  // The words file beside a scene, the same four ways.
  const std::string scene = t.file("world.json");
  struct WordsCase {
    const char* name;
    std::string error;
  } words[] = {
      {"pipe.json", "words: \"pipe.json\" is a named pipe, not a regular file (word timings are a JSON file)"},
      {"folder.json", "words: \"folder.json\" is a folder, not a regular file (word timings are a JSON file)"},
      {"huge.json", "words: \"huge.json\" is larger than 64 MB, too large for word timings"},
      {"gone.json", "words: can't open \"gone.json\" (it should be next to the scene file)"},
  };
  for (const WordsCase& c : words) {
    write(scene, std::string(R"({"format": "velloraworld/0", "words": ")") + c.name + "\"}");
    const auto w = loadWorld(scene);
    ASSERT_EQ(w->errors.size(), 1u) << c.name;
    EXPECT_EQ(w->errors[0], c.error);
    EXPECT_EQ(w->files.back(), t.file(c.name));
  }

  // Root reads through any permission, so a refused open is only seen as
  // another user.
  if (geteuid() != 0) {
    const std::string locked = t.file("locked.json");
    write(locked, "[]");
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(loadWorld(locked)->errors.at(0),
              "The scene file at " + locked + " can't be read (permission denied).");
    write(scene, R"({"format": "velloraworld/0", "words": "locked.json"})");
    EXPECT_EQ(loadWorld(scene)->errors.at(0), "words: can't read \"locked.json\" (permission denied)");
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
