// What the tools say of a file to read or a folder to write in: a folder that
// is there but out of reach is not "missing", and what stands where a file
// was wanted is named.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/command_line.h"
#include "platform/picture_codec.h"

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

// A file to write: what stands there must take it; under a name the command
// chose, only a picture it wrote before (and no edit since) is replaced.
TEST(CommandLine, FilesToWrite) {
  const Folder f;
  const char* pose = "vellora-film pose";
  const std::uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::string error;
  ASSERT_TRUE(codec::writeOwnPngFile(pose, f / "ours.png", pixels, 2, 2, 3, 8, &error)) << error;
  ASSERT_TRUE(codec::writeOwnPngFile(pose, f / "edited.png", pixels, 2, 2, 3, 8, &error)) << error;
  std::fstream(f / "edited.png", std::ios::in | std::ios::out | std::ios::binary).seekp(20).put('\x7f');
  const std::string how = ": nothing was written; rename or move that file, or give --out another folder";
  const auto own = [&](const std::string& path) {
    return platform::cli::ownFileMistake(path, pose, "give --out another folder");
  };
  const struct {
    std::string mistake, expected;
  } cases[] = {
      {platform::cli::outputMistake(f / "sub/a.png"), ""},
      {platform::cli::outputMistake(f / "file.txt"), ""},
      {platform::cli::outputMistake(f / "pipe"), ""},
      {platform::cli::outputMistake(f / "sub"), "cannot write " + (f / "sub") + ": it is a folder"},
      {platform::cli::outputMistake(f / "gone/a.png"), "no such folder: " + (f / "gone")},
      {own(f / "new.png"), ""},
      {own(f / "pipe"), ""},
      {own(f / "ours.png"), ""},
      {own(f / "file.txt"), (f / "file.txt") + " is not a picture vellora-film pose wrote" + how},
      {own(f / "edited.png"), (f / "edited.png") + " was changed since vellora-film pose wrote it" + how},
      {platform::cli::ownFileMistake(f / "ours.png", "vellora-film library", "give --sheet another folder"),
       (f / "ours.png") + " is not a picture vellora-film library wrote: nothing was written; rename or move that "
                          "file, or give --sheet another folder"},
      {own(f / "sub"), "cannot write " + (f / "sub") + ": it is a folder"},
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
