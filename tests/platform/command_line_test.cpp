// What the tools say of a file to read or a folder to write in: a folder that
// is there but out of reach is not "missing", and what stands where a file
// was wanted is named.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/command_line.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path = fs::temp_directory_path() / ("vellora-cli-" + std::to_string(::getpid()));
  Folder() {
    fs::remove_all(path);
    fs::create_directories(path / "sub");
    std::ofstream(path / "file.txt") << "x";
    ::mkfifo((path / "pipe").c_str(), 0600);
  }
  ~Folder() {
    ::chmod(path.c_str(), 0700);
    fs::remove_all(path);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

TEST(CommandLine, FilesToReadAndFoldersToWriteIn) {
  const Folder f;
  const struct {
    std::string mistake, expected;
  } cases[] = {
      {platform::cli::inputFileMistake(f / "file.txt"), ""},
      {platform::cli::inputFileMistake(f / "gone.json"), "no such file: " + (f / "gone.json")},
      {platform::cli::inputFileMistake(f / "sub"), (f / "sub") + " is a folder, not a file"},
      {platform::cli::inputFileMistake(f / "pipe"), (f / "pipe") + " is a named pipe, not a file"},
      {platform::cli::folderMistake(f / "sub/a.png"), ""},
      {platform::cli::folderMistake("a.png"), ""},
      {platform::cli::folderMistake(f / "gone/a.png"), "no such folder: " + (f / "gone")},
      {platform::cli::folderMistake(f / "file.txt/a.png"), (f / "file.txt") + " is not a folder"},
      {platform::cli::folderMistake(f / "file.txt/x/a.png"), (f / "file.txt/x") + ": part of it is not a folder"},
      // A folder to read from (--resources, --folder).
      {platform::cli::inputFolderMistake(f / "sub"), ""},
      {platform::cli::inputFolderMistake(f / "gone"), "no such folder: " + (f / "gone")},
      {platform::cli::inputFolderMistake(f / "file.txt"), (f / "file.txt") + " is a file, not a folder"},
      {platform::cli::inputFolderMistake(f / "pipe"), (f / "pipe") + " is a named pipe, not a folder"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mistake, c.expected);
}

// A folder the user may not enter: looked at by an unprivileged process (root
// enters every folder), in a child so this process keeps its rights.
TEST(CommandLine, AFolderOutOfReachSaysWhy) {
  const Folder f;
  ASSERT_EQ(::chmod(f.path.c_str(), 0700), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    } else if (::chmod(f.path.c_str(), 0) != 0) {
      ::_exit(3);
    }
    const std::string said = platform::cli::folderMistake(f / "sub/a.png");
    const std::string read = platform::cli::inputFileMistake(f / "file.txt");
    const bool ok = said == "can't reach the folder " + (f / "sub") + ": Permission denied" &&
                    read == "can't read " + (f / "file.txt") + ": Permission denied";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not give up the rights; 1: another message";
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
