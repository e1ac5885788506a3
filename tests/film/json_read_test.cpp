// The film JSON reader: its messages with line and column, its limits, its
// escapes, and the same results whatever decimal point the process locale has.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "film/document/json.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using sl::Json;
using sl::JsonKind;

struct ReadCase {
  const char* name;
  std::string text;
  const char* error;  // null: reads
};

const ReadCase kReadCases[] = {
    {"empty object", "{}", nullptr},
    {"empty list", "[]", nullptr},
    {"trailing comma in an object", "{\"a\": 1,}", nullptr},
    {"trailing comma in a list", "[1, 2,]", nullptr},
    {"two commas in a list", "[1,,2]", "line 1, column 4: unexpected character ','"},
    {"two commas in an object", "{\"a\": 1,,}", "line 1, column 9: expected a string"},
    {"comments around and between", "// head\n{\"a\": \"x//y\", // note\n \"b\": 2}\n// end", nullptr},
    {"comment running to the end", "[1] // no line feed after", nullptr},
    {"block comment", "/* c */ 1", "line 1, column 1: unexpected character '/'"},
    {"single slash at the end", "1 /", "line 1, column 3: extra text after the end of the file"},
    {"only blanks", "   ", "line 1, column 4: unexpected end of file"},
    {"empty text", "", "line 1, column 1: unexpected end of file"},
    {"only an opening brace", "{", "line 1, column 2: expected a key in quotes"},
    {"unquoted key", "{a:1}", "line 1, column 2: expected a string"},
    {"missing colon", "{\"a\" 1}", "line 1, column 6: expected ':' after \"a\""},
    {"missing comma in an object", "{\"a\": 1 \"b\": 2}", "line 1, column 9: expected ',' or '}' after \"a\""},
    {"object never closed", "{\"a\": 1", "line 1, column 8: expected ',' or '}' after \"a\""},
    {"list never closed over lines", "{\n  \"a\": [1,\n  2\n", "line 4, column 1: expected ',' or ']' in a list"},
    {"truex", "truex", "line 1, column 5: extra text after the end of the file"},
    {"truex in a list", "[truex]", "line 1, column 6: expected ',' or ']' in a list"},
    {"two values", "1 2", "line 1, column 3: extra text after the end of the file"},
    {"lone minus", "-", "line 1, column 1: bad number"},
    {"plus sign", "+1", "line 1, column 1: unexpected character '+'"},
    {"leading point", ".5", nullptr},
    {"exponent", "1e3", nullptr},
    {"minus infinity", "-inf", "line 1, column 1: bad number"},
    {"minus not-a-number", "-nan", "line 1, column 1: bad number"},
    {"overflow", "1e999", "line 1, column 1: bad number"},
    {"overflow in a list", "[1,\n -1e999]", "line 2, column 2: bad number"},
    {"string never ends", "\"abc", "line 1, column 5: a string never ends (missing \")"},
    {"backslash at the end", "\"abc\\", "line 1, column 6: a string never ends (missing \")"},
    {"short \\u escape", "\"\\u12\"", "line 1, column 4: bad \\u escape"},
    {"\\u escape with a letter that is no hex digit", "\"\\u12G4\"", "line 1, column 4: bad \\u escape"},
    {"\\u escape with a sign", "\"\\u+123\"", "line 1, column 4: bad \\u escape"},
    {"byte-order mark", "\xEF\xBB\xBF{}", "line 1, column 1: unexpected character '\xEF'"},
    {"columns count bytes", "[\"\xC3\xA9\", x]", "line 1, column 8: unexpected character 'x'"},
    {"carriage return counts as a column", "[1,\r\n\r x]", "line 2, column 3: unexpected character 'x'"},
};

void checkReadCases() {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    Json v;
    std::string error = "untouched";
    const bool ok = sl::parseJson(c.text, v, error);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(error, "untouched");  // left as it was on success
    }
  }
}

TEST(FilmJsonRead, MessagesWithLineAndColumn) { checkReadCases(); }

// A host may switch LC_NUMERIC to a locale whose decimal point is a comma.
TEST(FilmJsonRead, SameUnderAGermanLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/deps.sh)";
  checkReadCases();
  Json v;
  std::string error;
  const bool ok = sl::parseJson("[0.5, 1e3, -2.25]", v, error);
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(v.items[0].number, 0.5);
  EXPECT_EQ(v.items[1].number, 1000);
  EXPECT_EQ(v.items[2].number, -2.25);
}

TEST(FilmJsonRead, NestingLimit) {
  const auto nested = [](int n) { return std::string(std::size_t(n), '[') + std::string(std::size_t(n), ']'); };
  Json v;
  std::string error;
  EXPECT_TRUE(sl::parseJson(nested(201), v, error)) << error;
  EXPECT_FALSE(sl::parseJson(nested(202), v, error));
  EXPECT_EQ(error, "line 1, column 202: nested too deep");
  // Far past the limit, and objects alike: an error, never a deep recursion.
  EXPECT_FALSE(sl::parseJson(std::string(1000000, '['), v, error));
  std::string objects;
  for (int i = 0; i < 5000; ++i) objects += "{\"k\":";
  EXPECT_FALSE(sl::parseJson(objects, v, error));
  EXPECT_NE(error.find("nested too deep"), std::string::npos);
}

TEST(FilmJsonRead, Values) {
  Json v;
  std::string error;
  ASSERT_TRUE(sl::parseJson("{\"n\": -12.5e-1, \"t\": true, \"f\": false, \"z\": null, \"s\": \"a//b\", "
                            "\"l\": [.5, 1e3, 0x10], \"k\": 1, \"k\": 2}",
                            v, error))
      << error;
  EXPECT_EQ(sl::jsonNumber(v, "n", 0), -1.25);
  EXPECT_TRUE(sl::jsonBool(v, "t", false));
  EXPECT_FALSE(sl::jsonBool(v, "f", true));
  EXPECT_EQ(v.find("z")->kind, JsonKind::Null);
  EXPECT_EQ(sl::jsonString(v, "s", ""), "a//b");
  const Json* l = v.find("l");
  ASSERT_EQ(l->size(), 3u);
  EXPECT_EQ(l->at(0).number, 0.5);
  EXPECT_EQ(l->at(1).number, 1000);
  EXPECT_EQ(l->at(2).number, 16);  // strtod's hexadecimal numbers are taken
  // A key given twice is stored twice; look-ups take the first.
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(sl::jsonNumber(v, "k", 0), 1);
  EXPECT_EQ(v.members[7].second.number, 2);
  // On a fault the value holds what was read before it.
  EXPECT_FALSE(sl::parseJson("{\"a\": 1, \"b\": [2, }", v, error));
  EXPECT_EQ(v.kind, JsonKind::Object);
  EXPECT_EQ(sl::jsonNumber(v, "a", 0), 1);
}

TEST(FilmJsonRead, Escapes) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {R"("a\"b\\c\/d\x")", "a\"b\\c/dx"},  // any other escaped byte stands for itself
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},  // a surrogate pair: U+1F600
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},  // the last code point
      // A half that is not part of a pair is U+FFFD; what follows it is read on its own.
      {R"("\uD83D")", "\xEF\xBF\xBD"},
      {R"("\uD83Dx")", "\xEF\xBF\xBDx"},
      {R"("\uD83D\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\uD83D\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\uDBFF\uFFFF")", "\xEF\xBF\xBD\xEF\xBF\xBF"},
      {R"("\uDE00")", "\xEF\xBF\xBD"},
      {R"("\uD83D\uDE0Z")", "\xEF\xBF\xBD"},  // not a low half: read alone, and it is no escape
      {"\"raw \xC3\xA9 \x01 \xFF\"", "raw \xC3\xA9 \x01 \xFF"},  // bytes copied as they are
  };
  for (const auto& c : cases) {
    Json v;
    std::string error;
    SCOPED_TRACE(c.text);
    if (std::string(c.text) == R"("\uD83D\uDE0Z")") {
      // The second escape, read alone, lacks its four hex digits.
      EXPECT_FALSE(sl::parseJson(c.text, v, error));
      EXPECT_EQ(error, "line 1, column 10: bad \\u escape");
      continue;
    }
    ASSERT_TRUE(sl::parseJson(c.text, v, error)) << error;
    EXPECT_EQ(v.text, c.bytes);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
