// Starting the editor: the folder reaches it as one argument whatever it
// holds, no shell reads it, and it runs in a session of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "film/document/editor_start.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Runs the editor launcher against a shell script that stands in for the editor and records how it
// was started. The script writes its argument count, arguments and session id to a file beside
// itself, and the tests poll for that file and compare its text. It builds the text under a
// temporary name and renames it, so a reader never gets half of it. Environment variables steer
// the launcher to the script and are put back when each test ends.
struct FakeEditor {
  std::filesystem::path dir;
  std::string program;
  FakeEditor() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vellora-editor-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    program = (dir / "fake-editor").string();
    // Writes its argument count, each argument in brackets and its session id.
    std::ofstream(program) << "#!/bin/sh\n"
                              "out=\"${0%/*}/args.txt\"\n"
                              "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                              "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.tmp\"; done\n"
                              "read -r stat < /proc/$$/stat; set -- $stat; printf '%s\\n' \"$6\" >> \"$out.tmp\"\n"
                              "/bin/mv \"$out.tmp\" \"$out\"\n";
    // The script needs its execute bit to be started; the stream above is a temporary, so the file
    // is already closed here.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  ~FakeEditor() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // What the editor was started with, once it has written it.
  std::string seen() {
    const auto path = dir / "args.txt";
    // Waits up to 500 x 20 ms, 10 seconds; after that the result is an empty string.
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    // Removed so that the next call waits for a new start instead of reading this one again.
    std::filesystem::remove(path);
    return ss.str();
  }
};

struct Env {
  std::string name;
  std::string old;
  bool had;
  Env(const char* n, const std::string& value) : name(n) {
    const char* o = std::getenv(n);
    had = o != nullptr;
    // Copied, since the setenv below may invalidate the pointer; had tells an unset variable from
    // an empty one.
    if (had) old = o;
    ::setenv(n, value.c_str(), 1);
  }
  ~Env() {
    if (had)
      ::setenv(name.c_str(), old.c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

}  // namespace

TEST(EditorStart, TheFolderIsOneArgumentAsItIs) {
  FakeEditor editor;
  Env env("VELLORA_WORLD_EDITOR", editor.program);
  const std::string session = std::to_string(::getsid(0));
  const struct {
    const char* film;
    const char* folder;
  } cases[] = {
      {"/films/my film/world.json", "/films/my film"},
      {"/films/say \"hi\" & go; rm -rf x $(id) `id`/world.json", "/films/say \"hi\" & go; rm -rf x $(id) `id`"},
      {"C:\\films\\a b\\world.json", "C:\\films\\a b"},
      {"world.json", "world.json"},
      {"/films/mixed\\sub/world.json", "/films/mixed\\sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.film);
    ASSERT_TRUE(sl::openInEditor(c.film));
    const std::string seen = editor.seen();
    // Searching from size - 2 skips the final newline. In "1\n[world.json]\n77\n", 18 characters,
    // it finds the newline at 14: the first 15 are compared here, and "77" is the session id.
    ASSERT_EQ(seen.substr(0, seen.rfind('\n', seen.size() - 2) + 1), std::string("1\n[") + c.folder + "]\n");
    EXPECT_NE(seen.substr(seen.rfind('\n', seen.size() - 2) + 1), session + "\n") << "a session of its own";
  }
}

TEST(EditorStart, WithoutAnEditorItSaysSo) {
  FakeEditor editor;
  {
    Env env("VELLORA_WORLD_EDITOR", (editor.dir / "none").string());
    EXPECT_FALSE(sl::openInEditor("/films/a/world.json"));
  }
  Env none("VELLORA_WORLD_EDITOR", "");
  Env path("PATH", editor.dir.string());
  EXPECT_EQ(sl::editorProgram(), "vellora-world-editor");
  // The folder on PATH holds only fake-editor so far, so the name is not found.
  EXPECT_FALSE(sl::openInEditor("/films/a/world.json"));
  // Found on PATH by its name.
  std::filesystem::copy_file(editor.program, editor.dir / "vellora-world-editor");
  EXPECT_TRUE(sl::openInEditor("/films/a/world.json"));
  // The first 13 characters are the count and the folder; the session id after them varies.
  EXPECT_EQ(editor.seen().substr(0, 13), "1\n[/films/a]\n");
}

}}  // namespace VELLORA_TEST_FILE
