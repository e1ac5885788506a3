/*
 * Checks the simple JSON parser: which texts it accepts, the values it builds, and the limits that
 * stop it. Most tests are tables of a text and its expected result, run through parseJsonSimple(),
 * which returns success as a bool and fills the sl::Json passed in. On failure that value must
 * come back as null, whatever it held before. The later tests cover lookup in parsed objects,
 * where order and duplicate names are kept and the first match wins.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "house/json.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Kind = sl::JsonKind;

// The text is a std::string and the name a plain label, which is printed on failure because
// several of the texts are blank or hard to read.
struct Case {
  const char* name;
  std::string text;
  bool ok;
};

TEST(JsonSimple, AcceptsOneValueAndNothingElse) {
  // The parser is strict about structure but lenient about numbers: a plus sign and leading zeros
  // pass, although standard JSON forbids both. Text left over after the one value makes the whole
  // parse fail, so 1.2.3 is refused rather than read as 1.2.
  const Case cases[] = {
      {"empty", "", false},
      {"blanks only", " \t\r\n", false},
      {"bare number", "3", true},
      {"bare string", "\"x\"", true},
      {"blanks around", "\r\n {\"a\": [1, 2]} \t\n", true},
      {"trailing letter", "{} x", false},
      {"two values", "1 2", false},
      {"comment", "// c\n{}", false},
      {"block comment after", "{} /* c */", false},
      {"true glued to letter", "truex", false},
      {"null then brace", "null}", false},
      {"comma before bracket", "[1,]", false},
      {"comma before brace", "{\"a\":1,}", false},
      {"missing colon", "{\"a\" 1}", false},
      {"unquoted key", "{a:1}", false},
      {"unclosed array", "[1, 2", false},
      {"unclosed object", "{\"a\":1", false},
      {"unclosed string", "\"abc", false},
      {"backslash at end", "\"abc\\", false},
      {"unknown escape", "\"\\x41\"", false},
      {"short unicode escape", "\"\\u12\"", false},
      {"bad hex digit", "\"\\u12G4\"", false},
      {"bad low half", "\"\\uD83D\\uZZZZ\"", false},
      {"lone slash", "/", false},
      {"plus sign", "+1", true},
      {"leading zeros", "007", true},
      {"lone minus", "-", false},
      {"dotted version as a number", "1.2.3", false},
      {"dotted version in an array", "[1, 1.2.3]", false},
      {"sign after digits", "{\"format\": 1-}", false},
      {"exponent without digits", "1e", false},
      {"lone dot", ".", false},
      {"byte-order mark is not skipped", "\xEF\xBB\xBF{}", false},
      // Not finite: would reach integer conversions of whoever reads it.
      {"overflowing number", "1e400", false},
      {"overflow in a list", "[1, -1e999]", false},
  };
  for (const Case& c : cases) {
    sl::Json v;
    // Starting from a kind that no failure may leave behind shows that the parser resets its
    // output itself.
    v.kind = Kind::Array;  // must come back null on failure
    EXPECT_EQ(house::parseJsonSimple(c.text, v), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(v.kind, Kind::Null) << c.name;
    }
  }
}

TEST(JsonSimple, Numbers) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"3", 3.0},        {"-12.5", -12.5}, {"1e3", 1000.0}, {"2.5E-1", 0.25}, {"+4", 4.0},
      {"007", 7.0},      {"0.1", 0.1},     {"-0", 0.0},     {".5", 0.5},
  };
  for (const auto& c : cases) {
    sl::Json v;
    ASSERT_TRUE(house::parseJsonSimple(c.text, v)) << c.text;
    EXPECT_EQ(v.kind, Kind::Number) << c.text;
    // Exact comparison is intended: 0.1 must give the same double as the compiler's literal. The
    // -0 case passes because negative and positive zero compare equal.
    EXPECT_EQ(v.number, c.value) << c.text;
  }
}

TEST(JsonSimple, NumbersIgnoreTheProcessLocale) {
  // A host may switch LC_NUMERIC to a locale with a decimal comma.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The string is copied because a later setlocale call may overwrite the buffer that the returned
  // pointer refers to.
  const std::string saved = previous ? previous : "C";
  // The French locale is tried only when the German one is not installed; both write 1.5 with a
  // comma.
  const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  sl::Json v;
  const bool ok = house::parseJsonSimple("1.5", v);
  // Restored before the skip and the assertions, since either can leave the test early and would
  // carry the comma locale into later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
  ASSERT_TRUE(ok);
  EXPECT_EQ(v.number, 1.5);
}

TEST(JsonSimple, StringEscapes) {
  // The raw strings hand the backslashes to the parser untouched. A surrogate pair is joined
  // before encoding: D83D and DE00 give 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, which is F0 9F
  // 98 80 in UTF-8.
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u00E9")", "A\xC3\xA9\xC3\xA9"},
      {R"("\u20AC")", "\xE2\x82\xAC"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83D")", "\xEF\xBF\xBD"},      // lone high surrogate: U+FFFD
      {R"("\uD83Dx")", "\xEF\xBF\xBDx"},
      {R"("\uDE00")", "\xEF\xBF\xBD"},      // lone low surrogate
      {"\"raw \xC3\xA9 \x01\"", "raw \xC3\xA9 \x01"},  // bytes copied as they are
  };
  for (const auto& c : cases) {
    sl::Json v;
    ASSERT_TRUE(house::parseJsonSimple(c.text, v)) << c.text;
    EXPECT_EQ(v.kind, Kind::String);
    EXPECT_EQ(v.text, c.bytes) << c.text;
  }
}

// A high half pairs only with a low half; anything else after it is read
// as its own escape, and the unpaired half becomes U+FFFD.
TEST(JsonSimple, HighSurrogateFollowedByAnythingButALowHalfIsReplaced) {
  // The NUL case passes a length of 4 because a std::string built from the bare literal would stop
  // at the zero byte. The literal before "A" is split because A is a hex digit and would otherwise
  // be taken into the \xBD escape.
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {R"("\uDBFF\uFFFF")", "\xEF\xBF\xBD\xEF\xBF\xBF"},
      {R"("\uD800\u0000")", std::string("\xEF\xBF\xBD\0", 4)},
      {R"("\uD83D\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\uD83D\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last code point
  };
  for (const auto& c : cases) {
    sl::Json v;
    ASSERT_TRUE(house::parseJsonSimple(c.text, v)) << c.text;
    EXPECT_EQ(v.text, c.bytes) << c.text;
  }
  // Every high half against a spread of second units: no lead byte past
  // F4 8F (nothing beyond U+10FFFF) and no encoded surrogate (ED A0..BF).
  char text[32];
  for (unsigned high : {0xD800u, 0xDA00u, 0xDBFFu})
    for (unsigned second = 0; second <= 0xFFFF; second += 0x0FF) {
      std::snprintf(text, sizeof text, "\"\\u%04X\\u%04X\"", high, second);
      sl::Json v;
      ASSERT_TRUE(house::parseJsonSimple(text, v)) << text;
      const std::string& b = v.text;
      // Looking at every byte is enough to find lead bytes, because UTF-8 continuation bytes end
      // at BF and cannot be mistaken for ED or F4.
      for (size_t i = 0; i < b.size(); ++i) {
        const auto lead = static_cast<unsigned char>(b[i]);
        EXPECT_LE(lead, 0xF4u) << text;
        if (lead == 0xF4 && i + 1 < b.size()) {
          EXPECT_LE(static_cast<unsigned char>(b[i + 1]), 0x8Fu) << text;
        }
        if (lead == 0xED && i + 1 < b.size()) {
          // ED followed by 80 to 9F encodes U+D000 to U+D7FF, which is valid; from A0 on it would
          // be a surrogate.
          EXPECT_LT(static_cast<unsigned char>(b[i + 1]), 0xA0u) << text;
        }
      }
    }
}

TEST(JsonSimple, DepthLimit) {
  // For n = 2 this builds [[]], so n is the number of arrays open at the deepest point.
  const auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  sl::Json v;
  EXPECT_TRUE(house::parseJsonSimple(nested(house::kJsonMaxDepth), v));
  EXPECT_FALSE(house::parseJsonSimple(nested(house::kJsonMaxDepth + 1), v));
  EXPECT_EQ(v.kind, Kind::Null);
  // Objects count the same way: 63 objects around a number are 64 values.
  std::string objects;
  for (int i = 0; i < 63; ++i) objects += "{\"k\":";
  objects += "1" + std::string(63, '}');
  EXPECT_TRUE(house::parseJsonSimple(objects, v));
  // One more object around the same text makes 65 levels, so the innermost number counts as a
  // level of its own.
  EXPECT_FALSE(house::parseJsonSimple("{\"k\":" + objects + "}", v));
  // A hostile document: deep nesting far past the limit ends as an error.
  EXPECT_FALSE(house::parseJsonSimple(std::string(1000000, '['), v));
  // Blanks alone would fail anyway, as the first table shows; here the text is also one byte over
  // the length limit.
  EXPECT_FALSE(house::parseJsonSimple(std::string(house::kJsonMaxText + 1, ' '), v));
}

TEST(JsonSimple, ObjectsKeepOrderAndDuplicates) {
  sl::Json v;
  ASSERT_TRUE(house::parseJsonSimple(R"({"b": true, "a": [null, false, "s"], "b": "second", "n": {}})", v));
  ASSERT_TRUE(v.isObject());
  ASSERT_EQ(v.members.size(), 4u);
  EXPECT_EQ(v.members[0].first, "b");
  EXPECT_EQ(v.members[2].first, "b");
  EXPECT_EQ(v.members[2].second.text, "second");
  const sl::Json* a = v.find("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->kind, Kind::Array);
  ASSERT_EQ(a->items.size(), 3u);
  EXPECT_EQ(a->items[0].kind, Kind::Null);
  EXPECT_EQ(a->items[1].kind, Kind::Bool);
  EXPECT_FALSE(a->items[1].boolean);
  EXPECT_EQ(a->items[2].text, "s");
  // The name b occurs at index 0 as a bool and at index 2 as a string, and find() returns the one
  // at index 0.
  EXPECT_EQ(v.find("b")->kind, Kind::Bool);  // the first of two
  EXPECT_EQ(v.find("missing"), nullptr);
  EXPECT_EQ(a->find("a"), nullptr);  // not an object

  // jsonStringMember looks at the first member only.
  EXPECT_EQ(house::jsonStringMember(v, "b"), "");
  sl::Json w;
  ASSERT_TRUE(house::parseJsonSimple(R"({"v": "1.0.3", "v": 4})", w));
  EXPECT_EQ(house::jsonStringMember(w, "v"), "1.0.3");
  // Names are matched with their case, and a missing member reads as an empty string, just like
  // one of the wrong kind.
  EXPECT_EQ(house::jsonStringMember(w, "V"), "");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
