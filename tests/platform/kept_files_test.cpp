// A write is told from the files a command reads by what stands at its path,
// however the path is spelled, and by its folder and name when nothing is
// there yet.
#include "platform/kept_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

TEST(KeptFiles, AWriteIsToldFromTheFilesReadByWhatStandsThere) {
  const fs::path dir = fs::temp_directory_path() / ("vellora-kept-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / "other");
  std::ofstream(dir / "voice.wav") << "a narration";
  std::ofstream(dir / "else.wav") << "another file";
  fs::create_symlink("voice.wav", dir / "link.wav");
  fs::create_hard_link(dir / "voice.wav", dir / "other/hard.wav");
  fs::create_directory_symlink(dir, dir / "sub/up");
  const std::string d = dir.string();
  const platform::KeptFiles kept({{d + "/voice.wav", "its voice"}, {d + "/words.json", "its words file"}});
  const struct {
    std::string write;
    std::string refusal;  // "" when the write keeps every file read
  } cases[] = {
      {d + "/voice.wav", d + "/voice.wav would replace its voice (" + d + "/voice.wav)"},
      {d + "/sub/../voice.wav", d + "/sub/../voice.wav would replace its voice (" + d + "/voice.wav)"},
      {d + "/link.wav", d + "/link.wav would replace its voice (" + d + "/voice.wav)"},
      {d + "/other/hard.wav", d + "/other/hard.wav would replace its voice (" + d + "/voice.wav)"},
      {d + "/sub/up/voice.wav", d + "/sub/up/voice.wav would replace its voice (" + d + "/voice.wav)"},
      {d + "/else.wav", ""},
      {d + "/new.wav", ""},
      // Not there yet: a write there would become it, by any way to its folder.
      {d + "/sub/up/words.json", d + "/sub/up/words.json would become its words file (" + d + "/words.json)"},
      {d + "/other/words.json", ""},
      {d + "/none/voice.wav", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kept.refusal(c.write), c.refusal) << c.write;
  // The name a message gives the write, when the caller has a shorter one.
  EXPECT_EQ(kept.refusal(d + "/voice.wav", "voice.wav"), "voice.wav would replace its voice (" + d + "/voice.wav)");
  // Nothing read, nothing kept.
  EXPECT_EQ(platform::KeptFiles().refusal(d + "/voice.wav"), "");
  fs::remove_all(dir);
}

}}  // namespace VELLORA_TEST_FILE
