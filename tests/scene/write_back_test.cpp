// Writing a piece's place back into its scene file: the exact bytes kept
// around the two numbers, inserting against replacing, every refusal, and
// the scene file intact whenever the write fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "scene/write_back.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

// Gives each test a new folder of its own. The scene is just a path in it at first: no file exists
// there until the test writes one.
struct WriteBack : ::testing::Test {
  fs::path dir;
  std::string scene;
  void SetUp() override {
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char pattern[] = "/tmp/vellora_writeback_XXXXXX";
    dir = ::mkdtemp(pattern);
    scene = (dir / "world.json").string();
  }
  // Permissions come back first: the read-only test can stop at an ASSERT before restoring them,
  // and then nothing in the folder could be removed.
  void TearDown() override {
    ::chmod(dir.c_str(), 0700);
    fs::remove_all(dir);
  }
  // Binary mode keeps "\r\n" as it is. The temporary stream closes at the end of the statement, so
  // the text is in the file before the code under test opens it.
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // A file that can't be opened reads as empty text.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The names in the folder besides the scene: a failure leaves none.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    // The iterator's order is unspecified, so compare the result as a whole only when at most one
    // name is expected; otherwise compare the count.
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "world.json") names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(WriteBack, OnlyThePiecesTwoNumbersChangeOrAreInserted) {
  // Whole files are compared, so a changed blank anywhere fails. Numbers are rounded to three
  // places without trailing zeros: -1.23456 gives -1.235, 0.9996 gives 1, and -0.0001 gives 0 with
  // no minus. A missing member goes right after the opening brace, x before y, and the blanks that
  // stood there stay. Of two members named x the first is changed.
  const struct {
    const char* name;
    int index;
    double x, y;
    const char* before;
    const char* after;
  } cases[] = {
      {"odd spacing and key order, 1e-1 and a trailing zero", 1, 0.4, 0.25,
       "{\"pieces\"  :[{}, {\"y\":  0.50 ,\t\"name\":\"sun\",  \"x\"  :1e-1 , \"size\":2.50}],\r\n \"x\": 7}  trailing",
       "{\"pieces\"  :[{}, {\"y\":  0.25 ,\t\"name\":\"sun\",  \"x\"  :0.4 , \"size\":2.50}],\r\n \"x\": 7}  trailing"},
      {"a text value", 0, 0.4, 0.25, "{\"pieces\": [{\"x\": \"0.1\", \"y\": null}]}",
       "{\"pieces\": [{\"x\": 0.4, \"y\": 0.25}]}"},
      {"x named twice", 0, 0.4, 0.25, "{\"pieces\": [{\"x\": 1, \"y\": 2, \"x\": 3}]}",
       "{\"pieces\": [{\"x\": 0.4, \"y\": 0.25, \"x\": 3}]}"},
      {"nested members named x are not the piece's", 0, 0.4, 0.25,
       "{\"pieces\": [{\"parts\": [{\"x\": 9}], \"x\": 1, \"y\": 2}]}",
       "{\"pieces\": [{\"parts\": [{\"x\": 9}], \"x\": 0.4, \"y\": 0.25}]}"},
      {"an empty object", 0, 0.4, 0.25, "{\"pieces\": [{}]}", "{\"pieces\": [{ \"x\": 0.4, \"y\": 0.25 }]}"},
      {"members right after the brace", 0, 0.4, 0.25, "{\"pieces\": [{\"name\": \"sun\"}]}",
       "{\"pieces\": [{ \"x\": 0.4, \"y\": 0.25, \"name\": \"sun\"}]}"},
      {"a line feed after the brace", 0, 0.4, 0.25, "{\"pieces\": [{\n      \"name\": \"sun\"\n    }]}",
       "{\"pieces\": [{ \"x\": 0.4, \"y\": 0.25,\n      \"name\": \"sun\"\n    }]}"},
      {"x there, y inserted", 0, 0.4, 0.25, "{\"pieces\": [{\"name\": \"sun\", \"x\": 0.1}]}",
       "{\"pieces\": [{ \"y\": 0.25, \"name\": \"sun\", \"x\": 0.4}]}"},
      {"y there, x inserted after a blank", 0, 0.4, 0.25, "{\"pieces\": [{ \"y\": 0.1 }]}",
       "{\"pieces\": [{ \"x\": 0.4, \"y\": 0.25 }]}"},
      {"minus zero and a whole number", 0, -0.0001, 2.0, "{\"pieces\": [{\"x\": 5, \"y\": 5}]}",
       "{\"pieces\": [{\"x\": 0, \"y\": 2}]}"},
      {"rounded to three places", 0, -1.23456, 0.9996, "{\"pieces\": [{\"x\": 5, \"y\": 5}]}",
       "{\"pieces\": [{\"x\": -1.235, \"y\": 1}]}"},
      {"blanks before and after the root kept", 0, 0.4, 0.25, " \n\t{\"pieces\": [{\"x\": 5}]}\n\n",
       " \n\t{\"pieces\": [{ \"y\": 0.25, \"x\": 0.4}]}\n\n"},
  };
  for (const auto& c : cases) {
    // Names the case in any failure below; the trace ends with this turn of the loop.
    SCOPED_TRACE(c.name);
    write(scene, c.before);
    std::string error = "untouched";
    ASSERT_TRUE(deduv::writePiecePosition(scene, c.index, c.x, c.y, &error));
    // Success leaves the caller's error text alone, so go by the return value and not by an empty
    // text.
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(read(scene), c.after);
    EXPECT_TRUE(others().empty());
  }
}

TEST_F(WriteBack, RefusalsSayWhyAndLeaveTheFileAsItWas) {
  const std::string missing = (dir / "none.json").string();
  // An index outside the list, a "pieces" that isn't a list and an element that isn't an object
  // share one message. A root that isn't an object counts as invalid JSON even when its syntax is
  // right.
  const struct {
    const char* name;
    int index;
    const char* text;
    std::string error;
  } cases[] = {
      {"index -1", -1, "{\"pieces\": [{}, {}]}", "no such piece"},
      {"index = the list's length", 2, "{\"pieces\": [{}, {}]}", "no such piece"},
      {"pieces an object", 0, "{\"pieces\": {\"0\": {}}}", "no such piece"},
      {"an element a string", 0, "{\"pieces\": [\"sun\"]}", "no such piece"},
      {"no pieces", 0, "{\"piece\": [{}]}", "no such piece"},
      {"a root list", 0, "[{\"pieces\": [{}]}]", "the file isn't valid JSON"},
      {"a syntax fault", 0, "{\"pieces\": [{\"x\": 1,}]}", "the file isn't valid JSON"},
      {"an empty file", 0, "", "the file isn't valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(scene, c.text);
    std::string error;
    EXPECT_FALSE(deduv::writePiecePosition(scene, c.index, 0.4, 0.25, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(read(scene), c.text);
    EXPECT_TRUE(others().empty());
  }
  std::string error;
  EXPECT_FALSE(deduv::writePiecePosition(missing, 0, 0.4, 0.25, &error));
  EXPECT_EQ(error, "can't read " + missing);
  // A folder exists, but its contents can't be read as a file, so it gets the same message as a
  // missing one.
  EXPECT_FALSE(deduv::writePiecePosition(dir.string(), 0, 0.4, 0.25, &error));
  EXPECT_EQ(error, "can't read " + dir.string());
  // The refused call must not have created the file.
  EXPECT_FALSE(fs::exists(missing));
  // Without an error text to fill, a failure is still a failure.
  EXPECT_FALSE(deduv::writePiecePosition(missing, 0, 0.4, 0.25, nullptr));

  // "nan" or "inf" in the file would make it unreadable.
  write(scene, "{\"pieces\": [{\"x\": 1, \"y\": 2}]}");
  // The file and the index are good here, so the refusal can only come from the number.
  EXPECT_FALSE(deduv::writePiecePosition(scene, 0, std::nan(""), 0.25, &error));
  EXPECT_EQ(error, "the new place isn't a number");
  EXPECT_FALSE(deduv::writePiecePosition(scene, 0, 0.4, INFINITY, &error));
  EXPECT_EQ(read(scene), "{\"pieces\": [{\"x\": 1, \"y\": 2}]}");
}

TEST_F(WriteBack, AFailedWriteLeavesTheSceneAndNoTemporaryFile) {
  const std::string text = "{\"pieces\": [{\"x\": 1, \"y\": 2}]}";
  std::string error;

  // A scene name so long that no longer temporary name beside it can be
  // made: the temporary can't be opened.
  const std::string longScene = (dir / (std::string(248, 'w') + ".json")).string();
  write(longScene, text);
  EXPECT_FALSE(deduv::writePiecePosition(longScene, 0, 0.4, 0.25, &error));
  EXPECT_EQ(error, "can't write next to " + longScene);
  EXPECT_EQ(read(longScene), text);
  // Removed so that others() can expect an empty list further down.
  fs::remove(longScene);
  write(scene, text);

  // A read-only folder (root writes anyway: then there is nothing to see).
  if (::geteuid() != 0) {
    // Mode 0500 still lets the scene be read but lets no new file be made beside it.
    ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
    EXPECT_FALSE(deduv::writePiecePosition(scene, 0, 0.4, 0.25, &error));
    EXPECT_EQ(error, "can't write next to " + scene);
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    EXPECT_EQ(read(scene), text);
    EXPECT_TRUE(others().empty());
  }

  // A scene reached through a symbolic link: replacing the link would cut it
  // and leave the real file behind, so it is refused.
  const std::string real = (dir / "real.json").string();
  write(real, text);
  fs::remove(scene);
  fs::create_symlink(real, scene);
  EXPECT_FALSE(deduv::writePiecePosition(scene, 0, 0.4, 0.25, &error));
  EXPECT_EQ(error, "couldn't replace " + scene);
  EXPECT_TRUE(fs::is_symlink(scene));
  EXPECT_EQ(read(real), text);
  fs::remove(scene);
  // The temporary of the refused replacement is gone too; only the link's target is left.
  EXPECT_EQ(others(), std::vector<std::string>{"real.json"});
  fs::remove(real);

  // A leftover of an older fixed temporary name, even a link elsewhere, is
  // neither needed nor written through.
  const std::string victim = (dir / "victim.txt").string();
  write(victim, "keep");
  write(scene, text);
  fs::create_symlink(victim, scene + ".writing");
  ASSERT_TRUE(deduv::writePiecePosition(scene, 0, 0.4, 0.25, &error)) << error;
  // The link under the old temporary name still points here, so writing through it would have
  // changed this text.
  EXPECT_EQ(read(victim), "keep");
  EXPECT_EQ(read(scene), "{\"pieces\": [{\"x\": 0.4, \"y\": 0.25}]}");
}

TEST_F(WriteBack, AShortWriteIsReportedAndTheSceneKept) {
  // A file size limit below the new text's length makes write() stop early.
  const std::string text = "{\"pieces\": [{\"x\": 1, \"y\": 2}], \"note\": \"" + std::string(200, 'n') + "\"}";
  write(scene, text);
  // The limit is set in a child because it holds for the whole process, and an ordinary process
  // can't raise a lowered hard limit again. Past the limit the system sends SIGXFSZ, which would
  // kill the child; with the signal ignored, write() fails instead.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The soft and the hard limit, in bytes. The new text is over 200 bytes long, so it can't fit.
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    // The child reports through its exit code: 0 means refused with the expected message. _exit
    // skips the exit handlers and buffered output it inherited from the test program.
    const bool ok = deduv::writePiecePosition(scene, 0, 0.4, 0.25, &error);
    ::_exit(!ok && error == "couldn't write the whole file" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read(scene), text);
  EXPECT_TRUE(others().empty());
}

TEST_F(WriteBack, TheFileKeepsItsPermissions) {
  write(scene, "{\"pieces\": [{}]}");
  // The new text arrives in a new file that takes the old one's place, so the mode has to be
  // carried over to it.
  ASSERT_EQ(::chmod(scene.c_str(), 0640), 0);
  ASSERT_TRUE(deduv::writePiecePosition(scene, 0, 1, 2, nullptr));
  struct stat st;
  ASSERT_EQ(::stat(scene.c_str(), &st), 0);
  // The mask removes the file type, which st_mode holds beside the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WriteBack, ReplaceFileTextWritesWholeFilesAndRefusesLinks) {
  const std::string path = (dir / "notes.txt").string();
  // The first call creates the file and the second replaces it, so the target need not exist.
  ASSERT_TRUE(deduv::replaceFileText(path, "one"));
  ASSERT_TRUE(deduv::replaceFileText(path, "two"));
  EXPECT_EQ(read(path), "two");
  const std::string link = (dir / "link.txt").string();
  fs::create_symlink(path, link);
  EXPECT_FALSE(deduv::replaceFileText(link, "three"));
  EXPECT_EQ(read(path), "two");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(deduv::replaceFileText(dir.string(), "x"));
  // The two are notes.txt and link.txt: neither refusal left a temporary behind.
  EXPECT_EQ(others().size(), 2u);
}

// Two writers of one scene at once: each writes through a temporary of its
// own, so neither removes the other's; one complete text wins and nothing
// else is left in the folder.
TEST_F(WriteBack, TwoWritersAtOnceLeaveOneWholeFile) {
  const std::string note = ", \"note\": \"" + std::string(300000, 'n') + "\"}";
  // Both numbers are replaced, so a writer's result is the same whether it read the starting text
  // or the other writer's.
  const std::string results[2] = {"{\"pieces\": [{\"x\": 0.5, \"y\": 0.25}]" + note,
                                  "{\"pieces\": [{\"x\": 0.75, \"y\": 0.125}]" + note};
  // How the threads interleave differs from round to round, so one clean round would prove little.
  for (int round = 0; round < 20; ++round) {
    write(scene, "{\"pieces\": [{\"x\": 1, \"y\": 2}]" + note);
    // Each thread writes its own elements. A plain array matters here: the elements of a
    // vector<bool> may share a byte, which would be a data race.
    bool ok[2] = {false, false};
    std::string errors[2];
    std::thread a([&] { ok[0] = deduv::writePiecePosition(scene, 0, 0.5, 0.25, &errors[0]); });
    std::thread b([&] { ok[1] = deduv::writePiecePosition(scene, 0, 0.75, 0.125, &errors[1]); });
    a.join();
    b.join();
    // Both calls report success, though the text of the one that replaced the file first is gone.
    EXPECT_TRUE(ok[0]) << "round " << round << ": " << errors[0];
    EXPECT_TRUE(ok[1]) << "round " << round << ": " << errors[1];
    const std::string now = read(scene);
    // Prints the size alone, since the text is over 300000 bytes long.
    EXPECT_TRUE(now == results[0] || now == results[1]) << "round " << round << ": " << now.size() << " bytes";
    EXPECT_TRUE(others().empty()) << "round " << round;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
