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
      // A terminal obeys these too: each byte of them is written out.
      {"csi\xc2\x9b" "2J.png", "csi\\xc2\\x9b2J.png"},          // U+009B, the one-letter CSI
      {"raw\x9b" "2J.png", "raw\\x9b2J.png"},                    // the byte alone, no UTF-8
      {"gnp.\xe2\x80\xae" "exe", "gnp.\\xe2\\x80\\xaeexe"},    // U+202E turns the line around
      {"\xe2\x81\xa6" "a\xe2\x81\xa9", "\\xe2\\x81\\xa6a\\xe2\\x81\\xa9"},  // an isolate and its end
      {"\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8f\\xd8\\x9c"},          // the right-to-left and Arabic marks
      {"line\xe2\x80\xa8sep", "line\\xe2\\x80\\xa8sep"},
      {"\xc0\x9b\xe0\x82\x9b", "\\xc0\\x9b\\xe0\\x82\\x9b"},    // overlong forms of 0x1b and U+009B
      {"\xed\xa0\x80 \xf4\x90\x80\x80", "\\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},  // a surrogate, past U+10FFFF
      {"cut\xe2\x80", "cut\\xe2\\x80"},                      // a letter cut short at the end
      // Letters that are no controls print as they are.
      {"\xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x8e\xac \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xc2\xa0\xc2\xb7",
       "\xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x8e\xac \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xc2\xa0\xc2\xb7"},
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
      {"caf\xc3\xa9 \"a\\nb\"", "caf\xc3\xa9 \"a\\nb\""},
      {"no picture \"\xe2\x80\xae" "gnp.exe\"", "no picture \"\\xe2\\x80\\xaegnp.exe\""},
      {"stray \x9b", "stray \\x9b"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::printableMessage(c.message), c.printed);
}

}  // namespace
