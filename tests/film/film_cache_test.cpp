// The film cache with real files: which options share a World, what makes a
// film stale (its file, its words file, the generation), what is cached and
// what is not, a rewrite racing a build, and the bound on entries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "film/document/film_cache.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

const char* const kFilm = R"({"format": "storyloom/1", "meta": {}, "layers": []})";

class FilmCache : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("film-cache-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    sl::setFilmBuildPauseForTests(nullptr);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static void write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Sets the file's modification time to exactly seconds + nanoseconds.
  static void setTime(const std::string& p, long seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  }
  fs::path dir_;
};

TEST_F(FilmCache, OptionsThatShapeTheFilmKeyIt) {
  const std::string film = path("world.json");
  write(film, kFilm);
  sl::FilmLook look;
  const auto first = sl::loadWorld(film, look);
  EXPECT_EQ(sl::loadWorld(film, look), first);

  sl::FilmLook view = look;  // how the film is shown, not what it is
  view.zoom = 2;
  view.panX = 10;
  view.panY = -4;
  view.slip = 1.5;
  view.shot = 3;
  view.layer = 2;
  view.transparent = true;
  EXPECT_EQ(sl::loadWorld(film, view), first);

  sl::FilmLook grain = look;
  grain.grain = 0.4;
  const auto grainy = sl::loadWorld(film, grain);
  EXPECT_NE(grainy, first);
  EXPECT_EQ(grainy->kit.finishGrain, 0.4);  // the options were in place during the build
  sl::FilmLook texture = look;
  texture.texture = 0.5;
  EXPECT_NE(sl::loadWorld(film, texture), first);
  EXPECT_NE(sl::loadWorldCached(film, "", nullptr), first);  // no options is a key of its own
  EXPECT_EQ(sl::loadWorld(film, look), first);

  EXPECT_EQ(sl::filmOptionsKey("toon", nullptr), "toon");
  EXPECT_EQ(sl::filmOptionsKey("", &look), "#|-1||-1||-1||-1|-1|-1|-1|-1|-1|1|0|1|-1|0|0|-1|1|1|-1");
}

TEST_F(FilmCache, OptionsReachTheReader) {
  const std::string film = path("world.json");
  write(film, R"({"format": "storyloom/1", "meta": {"captions": "srt"}, "layers": [], "labels": {"show": true}})");
  sl::FilmLook look;
  look.captions = 0;
  look.labels = 0;
  look.labelSize = 2;
  look.edge = 0.3;
  look.draft = true;
  const auto world = sl::loadWorld(film, look);
  EXPECT_EQ(world->captionsMode, 0);
  EXPECT_FALSE(world->labelsShow);
  EXPECT_EQ(world->labelSize, 2);
  EXPECT_EQ(world->lookEdge, 0.3);
  EXPECT_EQ(world->kit.materialTexture, 0);
  EXPECT_EQ(sl::loadWorldCached(film, "", nullptr)->captionsMode, 2);
}

TEST_F(FilmCache, AChangedFileIsRebuilt) {
  const std::string film = path("world.json");
  write(film, kFilm);
  setTime(film, 1700000000, 100);
  const auto first = sl::loadWorldCached(film, "", nullptr);
  EXPECT_EQ(sl::loadWorldCached(film, "", nullptr), first);
  // The same second and the same size: only the nanoseconds tell.
  setTime(film, 1700000000, 200);
  const auto touched = sl::loadWorldCached(film, "", nullptr);
  EXPECT_NE(touched, first);
  EXPECT_EQ(sl::loadWorldCached(film, "", nullptr), touched);
  // A new size at the same time.
  write(film, std::string(kFilm) + " ");
  setTime(film, 1700000000, 200);
  EXPECT_NE(sl::loadWorldCached(film, "", nullptr), touched);
}

TEST_F(FilmCache, TheWordsFileIsWatched) {
  const std::string film = path("world.json");
  const std::string words = path("voice.words.json");
  write(film, R"({"format": "storyloom/1", "meta": {"words": "voice.words.json"}, "layers": []})");
  // Named but missing: never served from the cache until it appears.
  const auto missing = sl::loadWorldCached(film, "", nullptr);
  ASSERT_EQ(missing->errors.size(), 1u);
  EXPECT_EQ(missing->errors[0].rfind("meta.words: can't open ", 0), 0u);
  EXPECT_NE(sl::loadWorldCached(film, "", nullptr), missing);

  write(words, R"([{"word": "one", "start": 0.5}])");
  const auto one = sl::loadWorldCached(film, "", nullptr);
  ASSERT_EQ(one->words.size(), 1u);
  EXPECT_EQ(sl::loadWorldCached(film, "", nullptr), one);
  write(words, R"([{"word": "one", "start": 0.5}, {"word": "two", "start": 1}])");
  const auto two = sl::loadWorldCached(film, "", nullptr);
  EXPECT_EQ(two->words.size(), 2u);
  fs::remove(words);
  EXPECT_EQ(sl::loadWorldCached(film, "", nullptr)->words.size(), 0u);
}

TEST_F(FilmCache, GenerationBumps) {
  const std::string film = path("world.json");
  write(film, kFilm);
  const auto first = sl::loadWorldCached(film, "", nullptr);
  sl::bumpWorldGeneration();
  const auto again = sl::loadWorldCached(film, "", nullptr);
  EXPECT_NE(again, first);
  EXPECT_EQ(sl::loadWorldCached(film, "", nullptr), again);
}

TEST_F(FilmCache, MissingAndBrokenFiles) {
  const std::string film = path("world.json");
  const auto missing = sl::loadWorldCached(film, "", nullptr);
  EXPECT_EQ(missing->errors, std::vector<std::string>{"there's no world file at " + film});
  EXPECT_NE(sl::loadWorldCached(film, "", nullptr), missing);  // nothing was cached
  EXPECT_EQ(sl::loadWorldCached(dir_.string(), "", nullptr)->errors,
            std::vector<std::string>{"there's no world file at " + dir_.string() + ": it is a folder, not a regular file"});

  write(film, R"({"format": "storyloom/1",)");
  const auto broken = sl::loadWorldCached(film, "", nullptr);
  ASSERT_EQ(broken->errors.size(), 1u);
  EXPECT_EQ(broken->errors[0], film + ": line 1, column 26: expected a key in quotes");
  EXPECT_EQ(broken->folder, dir_.string());
  EXPECT_EQ(sl::loadWorldCached(film, "", nullptr), broken);  // cached until the file changes
  write(film, kFilm);
  EXPECT_TRUE(sl::loadWorldCached(film, "", nullptr)->errors.empty());
}

// A film rewritten (same size and time) and the generation bumped while
// another thread is building the old text: that build must not be served as
// current afterwards.
TEST_F(FilmCache, ARewriteDuringABuildIsNotLost) {
  const std::string film = path("world.json");
  const std::string before = R"({"format": "storyloom/1", "meta": {"fps": 24}, "layers": []})";
  const std::string after = R"({"format": "storyloom/1", "meta": {"fps": 30}, "layers": []})";
  write(film, before);
  setTime(film, 1700000000, 0);
  std::promise<void> reading, rewritten;
  std::shared_future<void> go = rewritten.get_future().share();
  sl::setFilmBuildPauseForTests([&reading, go] {
    reading.set_value();
    go.wait();
  });
  auto builder = std::async(std::launch::async, [&] { return sl::loadWorldCached(film, "", nullptr); });
  reading.get_future().wait();
  sl::setFilmBuildPauseForTests(nullptr);
  write(film, after);
  setTime(film, 1700000000, 0);
  sl::bumpWorldGeneration();
  rewritten.set_value();
  EXPECT_EQ(builder.get()->fps, 24);
  EXPECT_EQ(sl::loadWorldCached(film, "", nullptr)->fps, 30);
}

TEST_F(FilmCache, HoldsABoundedNumberOfFilms) {
  const std::string film = path("world.json");
  write(film, kFilm);
  sl::FilmLook look;
  look.grain = 0.001;
  const auto first = sl::loadWorld(film, look);
  look.grain = 0.002;
  const auto kept = sl::loadWorld(film, look);
  for (std::size_t i = 0; i + 1 < sl::kWorldCacheEntries; ++i) {
    look.grain = 0.1 + 0.01 * double(i);
    sl::loadWorld(film, look);
    look.grain = 0.002;  // used again and again: stays
    EXPECT_EQ(sl::loadWorld(film, look), kept);
  }
  look.grain = 0.001;
  EXPECT_NE(sl::loadWorld(film, look), first);  // the least recently used went
}

TEST_F(FilmCache, ManyThreadsShareOneFilm) {
  const std::string film = path("world.json");
  write(film, R"({"format": "storyloom/1", "meta": {}, "layers": [{"id": "a", "text": "x", "at": [1, 2]}]})");
  sl::FilmLook look;
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<const sl::World>> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < 50; ++n) seen[i] = sl::loadWorld(film, look);
    });
  for (std::thread& t : threads) t.join();
  // Threads that missed together each built a whole film; the cache keeps one.
  for (const auto& w : seen) {
    ASSERT_EQ(w->layers.size(), 1u);
    EXPECT_EQ(w->layers[0].x, 1);
  }
  const auto now = sl::loadWorld(film, look);
  EXPECT_EQ(sl::loadWorld(film, look), now);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
