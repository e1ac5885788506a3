// What a scene's items may expand into: the piece budget, its message, and
// paths that stay short whatever a name holds.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scene/fields.h"
#include "scene/pieces.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
namespace fs = std::filesystem;

std::string lines(std::size_t n, const std::string& line = "a") {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += (i ? "\\n" : "") + line;
  return text;
}

std::shared_ptr<World> scene(const std::string& pieces) {
  return parseWorld("{\"format\": \"velloraworld/0\", \"pieces\": [" + pieces + "]}", "/nowhere/scene.json");
}

const std::string kRoom = "more than the scene has room for (at most 50000 pieces, 128 MB in all); it and the "
                          "pieces after it are left out";

TEST(PieceBudget, BoundsWhatItemsMake) {
  ASSERT_EQ(kMaxWorldPieces, 50000u);
  const std::string full = lines(kMaxWorldPieces);
  const std::string tooMany = lines(kMaxWorldPieces + 1);
  const std::string longName(4096, 'n');
  struct Case {
    const char* what;
    std::string pieces;
    std::size_t made;
    std::string error;  // empty: none
  };
  const Case cases[] = {
      {"exactly the budget", R"({"text": ")" + full + "\"}", kMaxWorldPieces, ""},
      {"one line over", R"({"name": "big", "text": ")" + tooMany + "\"}", 0,
       "pieces[0] (\"big\"): makes 50001 pieces (one per line of its text): " + kRoom},
      {"empty lines cost nothing", R"({"text": "a)" + lines(100000, "") + "\"}", 1, ""},
      {"earlier pieces stay, later ones are left out",
       R"({"text": "first"}, {"text": ")" + full + R"("}, {"text": "last"})", 1,
       "pieces[1]: makes 50000 pieces (one per line of its text): " + kRoom},
      {"a single picture past the budget", R"({"text": ")" + full + R"("}, {"picture": "p.png"})",
       kMaxWorldPieces, "pieces[1]: is one piece " + kRoom},
      // Every line's piece carries the name again: 50000 copies of 4 KB.
      {"a long name on many lines", R"({"name": ")" + longName + R"(", "text": ")" + full + "\"}", 0,
       "pieces[0] (\"" + longName.substr(0, 64) + "...\"): makes 50000 pieces (one per line of its text): " + kRoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = scene(c.pieces);
    EXPECT_EQ(w->pieces.size(), c.made);
    if (c.error.empty()) {
      EXPECT_TRUE(w->errors.empty()) << w->problemText;
    } else {
      ASSERT_EQ(w->errors.size(), 1u) << w->problemText;
      EXPECT_EQ(w->errors[0], c.error);
    }
  }
  const auto blank = scene(R"({"text": "a)" + lines(100000, "") + "\"}");
  EXPECT_EQ(blank->pieces.at(0).lineCount, 100000);
  EXPECT_EQ(blank->pieces.at(0).text, "a");
}

TEST(PieceBudget, LeftOutTextHandsNoCaptionOn) {
  const std::string text = "{\"format\": \"velloraworld/0\", \"pieces\": [{\"text\": \"" +
                           lines(kMaxWorldPieces + 1) + "\", \"caption\": \"photo\"}]}";
  JsonReader reader(text);
  JsonValue root;
  ASSERT_TRUE(reader.readValue(root, 0));
  World w;
  const PieceReading r = readPieces(w, root, CaptionDefaults{});
  EXPECT_TRUE(r.captionLinks.empty());
  EXPECT_TRUE(w.pieces.empty());
  EXPECT_EQ(w.errors.size(), 1u);
}

// A message's path repeats the item's name: a name as long as the file,
// warned about once per key, would otherwise fill memory many times over.
TEST(PieceBudget, NamesInPathsAreCut) {
  std::string keys;
  for (int i = 0; i < 200; ++i) keys += ", \"qqqqqqq" + std::to_string(i) + "\": 1";
  const std::string name(1 << 20, 'x');
  const auto w = scene(R"({"name": ")" + name + R"(", "text": "t")" + keys + "}");
  ASSERT_EQ(w->warnings.size(), 200u);
  std::size_t total = 0;
  for (const std::string& m : w->warnings) total += m.size();
  EXPECT_LT(total, 200u * 200u);
  EXPECT_EQ(w->warnings[0], "pieces[0] (\"" + std::string(64, 'x') + "...\"): unknown key \"qqqqqqq0\" (ignored)");
  EXPECT_EQ(w->pieces.at(0).name, name) << "the name itself is kept whole";

  struct Case {
    std::string name, path;
  } cases[] = {
      {"short", "p (\"short\")"},
      {std::string(64, 'y'), "p (\"" + std::string(64, 'y') + "\")"},
      // "a" and 40 two-byte letters: byte 64 falls inside a letter, so the cut is before it.
      {"a" + [] { std::string s; for (int i = 0; i < 40; ++i) s += "\xc3\xa9"; return s; }(),
       "p (\"a" + [] { std::string s; for (int i = 0; i < 31; ++i) s += "\xc3\xa9"; return s; }() + "...\")"},
      {"two\nlines\x01", "p (\"two\\nlines\\u0001\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(namedPath("p", c.name), c.path);
  const auto stop = parseWorld(R"({"format": "velloraworld/0", "camera": {"stops": [{"name": ")" + name +
                                   R"(", "zoom": -1}]}})",
                               "/nowhere/scene.json");
  ASSERT_FALSE(stop->errors.empty());
  EXPECT_EQ(stop->errors[0].rfind("camera.stops[0] (\"" + std::string(64, 'x') + "...\").zoom: ", 0), 0u)
      << stop->errors[0];
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The address space this process maps now (the first field of statm, in pages).
rlim_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}
#endif

// The one-million-line file (3 MB) read under a 256 MB address-space limit,
// in a child process so the limit binds only the read. Sanitizers reserve
// terabytes of shadow address space, so the limit can't be set there; the
// budget's own message is checked in this process either way.
TEST(PieceBudget, MillionLineFileReadsInLittleMemory) {
  const fs::path dir = fs::temp_directory_path() / ("vellora-budget-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "world.json").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "{\"format\": \"velloraworld/0\", \"pieces\": [{\"text\": \"" << lines(1000000) << "\"}]}";
  }
  ASSERT_GT(fs::file_size(path), 3000000u);
  const std::string expected = "pieces[0]: makes 1000000 pieces (one per line of its text): " + kRoom;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 256 MB beyond what the child already maps: earlier tests in this
    // process may have left pools and caches that count against the limit.
    const rlim_t limit = mappedBytes() + (rlim_t(256) << 20);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(3);
    try {
      const auto w = loadWorld(path);
      ::_exit(w->errors.size() == 1 && w->errors[0] == expected && w->pieces.empty() ? 0 : 1);
    } catch (...) {
      ::_exit(2);  // out of memory
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the read died (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong result, 2: out of memory, 3: no limit";
#endif
  const auto here = loadWorld(path);
  fs::remove_all(dir);
  ASSERT_EQ(here->errors.size(), 1u);
  EXPECT_EQ(here->errors[0], expected);
  EXPECT_TRUE(here->pieces.empty());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "read without the address-space limit: a sanitizer reserves far more than 256 MB of it";
#endif
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
