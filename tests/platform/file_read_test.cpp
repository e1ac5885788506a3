// Reading the files a user names: a regular file only, never waiting on a
// pipe, and never more than the size the opened file gave. One table of
// what stands at a name and what reading it gives; then a file that changes
// while it is open.
#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fifo_guard.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("vellora-file-read-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
};

// A file of the kernel's that holds something, though it says a page or
// nothing; empty when this machine has none of them.
std::string sysFile() {
  for (const char* path : {"/sys/devices/system/cpu/online", "/sys/kernel/uevent_seqnum"}) {
    struct stat st;
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return {};
}

TEST(FileRead, NoMoreThanTheSizeTakenAndOnlyRegularFiles) {
  Scratch s;
  // Something for /proc/self/environ to hold.
  ::setenv("VELLORA_FILE_READ_TEST", "a value a film must never see", 1);
  const std::string fifo = (s.dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(s.dir / "folder");
  fs::create_symlink("loop-b", s.dir / "loop-a");
  fs::create_symlink("loop-a", s.dir / "loop-b");
  const std::string big = s.write("big", "head");
  ASSERT_EQ(::truncate(big.c_str(), off_t(1) << 30), 0);  // sparse: nothing written

  const struct {
    std::string path;
    std::string bytes;
    platform::ReadFault fault;
    std::string says;  // readFaultText with a limit of 1 MiB
  } cases[] = {
      {s.write("text", "hello"), "hello", platform::ReadFault::none, ""},
      {s.write("empty", ""), "", platform::ReadFault::none, ""},
      // Size 0 though it streams on: empty.
      {"/proc/self/environ", "", platform::ReadFault::none, ""},
      {"/proc/self/status", "", platform::ReadFault::none, ""},
      // A page by its size, whatever it holds: empty too.
      {sysFile(), "", platform::ReadFault::none, ""},
      {fifo, "", platform::ReadFault::notRegular, "it is a named pipe, not a regular file"},
      {(s.dir / "folder").string(), "", platform::ReadFault::notRegular, "it is a folder, not a regular file"},
      {"/dev/null", "", platform::ReadFault::notRegular, "it is a device, not a regular file"},
      {(s.dir / "loop-a").string(), "", platform::ReadFault::unreadable, "it is a link loop"},
      {(s.dir / "gone").string(), "", platform::ReadFault::missing, "it isn't there"},
      {big, "", platform::ReadFault::tooLarge, "it is over the 1 MiB limit"},
  };
  for (const auto& c : cases) {
    if (c.path.empty()) continue;  // no /sys here
    SCOPED_TRACE(c.path);
    std::string out = "left over";
    platform::FileRead read;
    EXPECT_TRUE(fifoguard::finishesAlone(fifo, [&] { read = platform::readRegularFile(c.path, 1 << 20, out); }))
        << "blocked on the pipe";
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_EQ(platform::readFaultText(read, 1 << 20), c.says);
  }
  ::unsetenv("VELLORA_FILE_READ_TEST");

  // The head of a large file: only what was asked for.
  std::string head;
  ASSERT_TRUE(platform::readFileHead(big, 3, head));
  EXPECT_EQ(head, "hea");
  ASSERT_TRUE(platform::readFileHead("/proc/self/environ", 64, head));
  EXPECT_EQ(head, "");
}

TEST(FileRead, AFileThatChangesWhileOpenGivesWhatItHeldWhenOpened) {
  Scratch s;
  const std::string path = s.write("growing", "12345678");
  platform::RegularFile file;
  ASSERT_TRUE(file.open(path));
  EXPECT_EQ(file.size(), 8u);
  std::ofstream(path, std::ios::binary | std::ios::app) << "more and more";
  char bytes[64] = {};
  std::size_t got = 0;
  ASSERT_TRUE(file.readAt(0, bytes, sizeof bytes, &got));
  EXPECT_EQ(std::string(bytes, got), "12345678");
  ASSERT_TRUE(file.readAt(6, bytes, sizeof bytes, &got));
  EXPECT_EQ(std::string(bytes, got), "78");
  ASSERT_TRUE(file.readAt(8, bytes, sizeof bytes, &got));
  EXPECT_EQ(got, 0u);
  // Cut short meanwhile: it ends where it ended.
  ASSERT_EQ(::truncate(path.c_str(), 3), 0);
  ASSERT_TRUE(file.readAt(0, bytes, sizeof bytes, &got));
  EXPECT_EQ(std::string(bytes, got), "123");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
