// Files a film names that are not what their names say, through the tool as
// a user runs it: a caption script under /proc never shows the process's
// environment (the frame is the one the voice's own words give, whatever the
// environment holds), and a gigabyte named as a picture is refused on its
// first bytes or its header, in the memory a film without it takes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "limited_run.h"
#include "picture_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::Scratch;

constexpr std::size_t kMB = std::size_t(1) << 20;

// A film with burned captions from a words file; script (when given) is
// meta.script, layers spliced into its list.
std::string film(const std::string& script, const std::string& layers = "") {
  return R"({"format": "storyloom/1", "meta": {"size": [640, 360], "captions": "burned", "words": "w.json")" +
         (script.empty() ? std::string() : R"(, "script": ")" + script + "\"") + R"(}, "layers": [)" + layers + "]}";
}

// An environment variable set for the runs started within its life.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(HostileFiles, TheEnvironmentNeverReachesAFrame) {
  const Scratch s("vellora-hostile-script");
  s.write("w.json", R"({"words": [{"word": "Hello", "start": 0.2, "end": 0.6}, {"word": "world", "start": 0.7,
    "end": 1.2}]})");
  const std::string environ = s.write("environ.json", film("/proc/self/environ"));
  const auto render = [&](const std::string& path, const std::string& png) {
    const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, {"render", path, "--time", "0.8", "--out", s.file(png)},
                                        std::size_t(512) * kMB, s.file("run"));
    EXPECT_EQ(r.code, 0) << r.err;
    return filmtest::slurp(s.file(png));
  };

  const auto check = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", environ}, std::size_t(512) * kMB, s.file("run"));
  EXPECT_EQ(check.code, 0);
  EXPECT_NE(check.out.find("W: meta.script: can't read /proc/self/environ: it is empty (captions show the aligner's "
                           "words)\n"),
            std::string::npos)
      << check.out.substr(0, 400);

  std::string first, second;
  {
    const EnvVar secret("VELLORA_HOSTILE_SECRET", std::string(200, 'A'));
    first = render(environ, "first.png");
  }
  {
    const EnvVar secret("VELLORA_HOSTILE_SECRET", "something else entirely");
    second = render(environ, "second.png");
  }
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  // The captions are the voice's own words, as with no script named; and
  // they are drawn.
  EXPECT_EQ(first, render(s.write("plain.json", film("")), "plain.png"));
  s.write("off.json", R"({"format": "storyloom/1", "meta": {"size": [640, 360], "captions": "off", "words": "w.json"},
    "layers": []})");
  EXPECT_NE(first, render(s.file("off.json"), "off.png"));
}

// A file of a gigabyte that begins with head; the rest is a hole.
std::string gigabyte(const Scratch& s, const std::string& name, const std::string& head) {
  const std::string path = s.write(name, head);
  EXPECT_EQ(::truncate(path.c_str(), off_t(1) << 30), 0);
  return path;
}

// The smallest address-space limit (to 4 MB) under which `check` of the
// film at path still succeeds.
std::size_t leastAddressSpace(const Scratch& s, const std::string& path) {
  std::size_t fails = 16 * kMB, passes = std::size_t(4096) * kMB;
  while (passes - fails > 4 * kMB) {
    const std::size_t mid = fails + (passes - fails) / 2;
    (filmtest::runLimited(VELLORA_FILM_TOOL, {"check", path}, mid, s.file("run")).code == 0 ? passes : fails) = mid;
  }
  return passes;
}

TEST(HostileFiles, AGigabyteNamedAsAPictureTakesNoMoreThanAFilmWithoutIt) {
  const Scratch s("vellora-hostile-picture");
  s.write("w.json", R"({"words": []})");
  const std::string picture = picfiles::png(2, 2, 8, 2, {std::string(6, '\x80'), std::string(6, '\x20')});
  const struct {
    const char* what;
    std::string file;
    bool refused;
  } cases[] = {
      {"nothing but a hole", gigabyte(s, "zeros.png", ""), true},
      {"a PNG's signature", gigabyte(s, "sig.png", picfiles::kSignature), true},
      {"a PNG's header", gigabyte(s, "header.png", picfiles::kSignature + picfiles::ihdr(4000, 3000, 8, 6)), true},
      {"a JPEG's first bytes", gigabyte(s, "sig.jpg", "\xff\xd8\xff"), true},
      {"a picture, then the hole", gigabyte(s, "trail.png", picture), false},
  };
  const std::string bare = s.write("bare.json", film("", R"({"id": "t", "text": "hi", "at": [100, 100]})"));
  // What a film without the picture needs, and the room allowed past it.
  const std::size_t limit = filmtest::kAddressLimit ? leastAddressSpace(s, bare) + 50 * kMB : 0;
  if (limit) std::printf("a film without the picture checks in %zu MB of address space\n", limit / kMB - 50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.file.substr(c.file.rfind('/') + 1);
    const std::string path =
        s.write("film.json", film("", R"({"id": "t", "text": "hi", "at": [100, 100]}, {"id": "p", "image": ")" +
                                          name + R"(", "at": [300, 200]})"));
    const auto start = std::chrono::steady_clock::now();
    const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", path}, limit ? limit : std::size_t(-1) / 2,
                                        s.file("run"));
    std::printf("%s: %.3f s\n", c.what,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const std::string refusal = "E: layer 1 \"p\": can't read the picture \"" + name + "\"";
    if (c.refused) {
      EXPECT_EQ(r.code, 1) << r.err;
      EXPECT_NE(r.out.find(refusal), std::string::npos) << r.out.substr(0, 400) << r.err;
    } else {
      EXPECT_EQ(r.code, 0) << r.out.substr(0, 400) << r.err;
      EXPECT_EQ(r.out.find(refusal), std::string::npos);
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
