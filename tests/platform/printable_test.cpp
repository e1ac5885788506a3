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

// A message whose names were written out already passes unchanged; one
// that still holds a control byte is written out whole.
TEST(Printable, AMessageIsWrittenOutOnlyWhereItStillHoldsAControlByte) {
  const struct {
    std::string message, printed;
  } cases[] = {
      {"no piece called \"a\\nb\"", "no piece called \"a\\nb\""},
      {"C:\\new\\x.png is missing", "C:\\new\\x.png is missing"},
      {"can't read \"a\nb\"", "can't read \"a\\nb\""},
      {"cut\0here"s, "cut\\0here"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::printableMessage(c.message), c.printed);
}

}  // namespace
