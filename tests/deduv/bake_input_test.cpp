// vellora-bake's input file and the pictures it names: only regular files are
// read; a FIFO or a folder is refused with its reason, never waited on.
#include "bake_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fifo_guard.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder holding a subfolder and a FIFO, the two kinds of path a reader
// must turn down. The process id and test name in the folder's name keep tests that run at once
// apart. The tests pass these paths to readInput, directly or through a picture name, and check
// both its result and its list of problems.
class BakeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("bake_input_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "folder");
    fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  std::string fifo;
};

TEST_F(BakeInput, InputThatIsNoRegularFileIsRefused) {
  for (const std::string& path : {fifo, (dir / "folder").string()}) {
    SCOPED_TRACE(path);
    bakeinput::Input in;
    std::vector<std::string> problems;
    // Starts as true so that the check below fails unless readInput ran and returned false.
    bool ok = true;
    EXPECT_TRUE(fifoguard::finishesAlone(fifo, [&] { ok = bakeinput::readInput(path, dir.string(), in, problems); }))
        << "blocked on the FIFO";
    EXPECT_FALSE(ok);
    EXPECT_EQ(problems, std::vector<std::string>{"not a regular file"});
  }
}

TEST_F(BakeInput, ItemPictureThatIsNoRegularFileIsRefused) {
  // The temporary stream closes at the end of this statement, so the JSON is on disk before
  // readInput opens it.
  std::ofstream(dir / "frame.json") << R"({"width": 64, "height": 36, "items": [{"picture": "fifo"}]})";
  bakeinput::Input in;
  std::vector<std::string> problems;
  bool ok = true;
  EXPECT_TRUE(fifoguard::finishesAlone(
      fifo, [&] { ok = bakeinput::readInput((dir / "frame.json").string(), dir.string(), in, problems); }))
      << "blocked on the FIFO";
  EXPECT_FALSE(ok);
  // Stops the test here if the list is empty, since the next line indexes its first entry.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("not a regular file"), std::string::npos) << problems[0];
}

TEST_F(BakeInput, AFileIsReadNoFurtherThanItsSize) {
  // /proc files stat as empty yet hand out bytes: read as what they say.
  struct Case {
    std::string path;
    std::string problem;
  };
  // One byte over the limit: 4 x 1048576 + 1 = 4194305 spaces.
  std::ofstream(dir / "big.json") << std::string((4u << 20) + 1, ' ');
  for (const Case& c : {Case{"/proc/self/environ", "line 1"}, Case{(dir / "big.json").string(), "larger than 4 MB"},
                        Case{(dir / "none.json").string(), "can't open the file"}}) {
    SCOPED_TRACE(c.path);
    bakeinput::Input in;
    std::vector<std::string> problems;
    EXPECT_FALSE(bakeinput::readInput(c.path, dir.string(), in, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    // The message may say where parsing failed but must not quote the environment it read.
    EXPECT_EQ(problems[0].find("PATH="), std::string::npos) << problems[0];
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
