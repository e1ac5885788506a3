#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Printable, ControlBytesOfANameCannotStartOrCutALine) {
  const struct {
    std::string name, printed;
  } cases[] = {
      {"a.png", "a.png"},
      {"a.png\nE: forged line", "a.png\\nE: forged line"},
      {"cut\0here.wav"s, "cut\\0here.wav"},
      {"cr\rtab\t", "cr\\rtab\\t"},
      {"bell\x07" "del\x7f", "bell\\x07del\\x7f"},
      {"C:\\Films\\kettle.png", "C:\\Films\\kettle.png"},
      {"C:\\new\\x.png", "C:\\\\new\\\\x.png"},  // reads as the backslashes, not as escapes
      {"caf\xc3\xa9.wav", "caf\xc3\xa9.wav"},
  };
  for (const auto& c : cases) {
    const std::string out = platform::printable(c.name);
    EXPECT_EQ(out, c.printed);
    EXPECT_EQ(out.find('\n'), std::string::npos);
    EXPECT_EQ(out.find('\0'), std::string::npos);
  }
}

}  // namespace
