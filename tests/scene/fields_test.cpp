// Field readers: what they store, the one message they file, "did you mean"
// and the number formatting of messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/fields.h"
#include "scene/json.h"
#include "scene/looks.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// Checks the small readers that take one key out of a JSON object, along with the text helpers
// behind their messages and the lookup table of key names. A reader returns whether it stored a
// value, leaves its output alone when it refuses one, and adds a message to the World it was
// given. Several tests therefore make a run of calls on one World and compare the whole message
// list at the end, so the order of the calls is the order of the expected lines. The formatting,
// path and key table tests need no World.
JsonValue parse(const std::string& text) {
  JsonReader reader(text);
  JsonValue v;
  EXPECT_TRUE(reader.readValue(v, 0)) << reader.error();
  return v;
}

// Both ends of the range are accepted, as 0.05 and 600 show.
TEST(FieldReaders, NumbersAndTheirMessages) {
  World w;
  const JsonValue o = parse(
      R"({"a": 1200, "lo": 0.05, "hi": 600, "t": "12", "n": null, "big": 1e300, "inf": -Infinity, "nan": NaN})");
  double x = -7;
  EXPECT_FALSE(readNumber(w, o, "a", x, "camera", 0.05, 600));
  EXPECT_TRUE(readNumber(w, o, "lo", x, "camera", 0.05, 600));
  EXPECT_EQ(x, 0.05);
  EXPECT_TRUE(readNumber(w, o, "hi", x, "camera", 0.05, 600));
  EXPECT_EQ(x, 600);
  // An empty place leaves the path as the bare key, and the last argument is put straight after "a
  // number" in the message.
  EXPECT_FALSE(readNumber(w, o, "t", x, "", 0, 10, " (seconds)"));
  EXPECT_FALSE(readNumber(w, o, "n", x, "p[2]", 0, 10));
  EXPECT_FALSE(readNumber(w, o, "big", x, "", 0, 1000000));
  EXPECT_FALSE(readNumber(w, o, "inf", x, "", -1e9, 1e9));
  // NaN compares false with both limits, so a plain "below low or above high" test would let it
  // through. It has to be refused and reported like any other value outside the range.
  EXPECT_FALSE(readNumber(w, o, "nan", x, "", -1e9, 1e9));
  // A missing key returns false but files nothing, which is why seven refused calls leave six
  // messages.
  EXPECT_FALSE(readNumber(w, o, "absent", x, "", 0, 1));
  // Still the value stored from "hi", so none of the six refusals after it touched the output.
  EXPECT_EQ(x, 600);
  const std::vector<std::string> expected = {
      "camera.a: 1200 is out of range (0.05 to 600)",
      "t: should be a number (seconds), not text",
      "p[2].n: should be a number, not null",
      "big: 1e+300 is out of range (0 to 1e+06)",
      "inf: -inf is out of range (-1e+09 to 1e+09)",
      "nan: nan is out of range (-1e+09 to 1e+09)",
  };
  EXPECT_EQ(w.errors, expected);
}

// Covers the readers for values that are not single numbers. A value of the wrong kind is refused,
// not converted: 3 does not become text and "yes" does not become true.
TEST(FieldReaders, TextBoolColourPairsAndPoints) {
  World w;
  const JsonValue o = parse(R"({"s": 3, "b": "yes", "c1": "#F4EFE4", "c2": "#fff", "c3": "f4efe4",
    "c4": [1.5, -1, 0.5], "c5": "#12345g", "c6": [1, 2], "c7": [NaN, 0, 0], "p": [1, 2], "p3": [1, 2, 3], "q": [1, "x"]})");
  std::string s = "keep";
  EXPECT_FALSE(readText(w, o, "s", s, "pieces[0]"));
  EXPECT_EQ(s, "keep");
  bool b = true;
  EXPECT_FALSE(readBool(w, o, "b", b, ""));
  std::array<double, 3> c{};
  EXPECT_TRUE(readColour(w, o, "c1", c, ""));
  EXPECT_NEAR(c[0], 0xf4 / 255.0, 1e-12);
  EXPECT_NEAR(c[2], 0xe4 / 255.0, 1e-12);
  // The three-digit short form and a colour without its # are both refused.
  EXPECT_FALSE(readColour(w, o, "c2", c, ""));
  EXPECT_FALSE(readColour(w, o, "c3", c, ""));
  // Numbers in a list are clamped to 0 to 1 without a message, so [1.5, -1, 0.5] becomes [1, 0,
  // 0.5]. NaN cannot be clamped to a meaningful value, and c7 below is refused.
  EXPECT_TRUE(readColour(w, o, "c4", c, ""));
  EXPECT_EQ(c, (std::array<double, 3>{1, 0, 0.5}));
  // The digits before the g are taken as one number, 0x12345, which splits into the bytes 01, 23
  // and 45.
  EXPECT_TRUE(readColour(w, o, "c5", c, ""));
  EXPECT_EQ(c, (std::array<double, 3>{0x01 / 255.0, 0x23 / 255.0, 0x45 / 255.0}));
  EXPECT_FALSE(readColour(w, o, "c6", c, ""));
  EXPECT_FALSE(readColour(w, o, "c7", c, ""));
  double a = 0, bb = 0;
  EXPECT_TRUE(readNumberPair(w, o, "p", a, bb, "", "[x, y]"));
  EXPECT_EQ(bb, 2);
  // The last argument is the shape that the message asks for, so the caller can add a unit to it.
  EXPECT_FALSE(readNumberPair(w, o, "q", a, bb, "", "[x, y] in screens"));
  std::array<double, 3> point{};
  EXPECT_TRUE(readStagePoint(w, o, "p3", point, ""));
  EXPECT_FALSE(readStagePoint(w, o, "p", point, "stage"));
  const std::string colour = "should be a colour like \"#f4efe4\" (or [r, g, b] from 0 to 1)";
  const std::vector<std::string> expected = {
      "pieces[0].s: should be text in quotes, not a number",
      "b: should be true or false, not text",
      "c2: " + colour,
      "c3: " + colour,
      "c6: " + colour,
      "c7: " + colour,
      "q: should be [x, y] in screens",
      "stage.p: should be [x, y, z] (stage units: x right, y up, z towards the audience)",
  };
  EXPECT_EQ(w.errors, expected);
}

TEST(FieldReaders, UnknownKeysAndSuggestions) {
  World w;
  const JsonValue o = parse(R"({"Title": 1, "colour": 2, "note": 3, "zebra": 4, "title": 5, "aaaa": 6})");
  // "title" matches exactly and "note" is let through although it is not listed. "aaaa" is three
  // edits from "at" and still gets a suggestion, while "zebra" is five edits from each listed name
  // and gets none.
  warnUnknownKeys(w, o, "pieces[1]", {"title", "color", "at"});
  const std::vector<std::string> expected = {
      "pieces[1]: unknown key \"Title\" (ignored) - did you mean \"title\"?",
      "pieces[1]: unknown key \"colour\" (ignored) - did you mean \"color\"?",
      "pieces[1]: unknown key \"zebra\" (ignored)",
      "pieces[1]: unknown key \"aaaa\" (ignored) - did you mean \"at\"?",
  };
  EXPECT_EQ(w.warnings, expected);
  World none;
  // With no names to compare against there can be no suggestion. Five warnings for six keys
  // confirm that "note" is exempt here too.
  warnUnknownKeys(none, o, "", {});
  EXPECT_EQ(none.warnings.size(), 5u);
  EXPECT_EQ(none.warnings[0], "unknown key \"Title\" (ignored)");
  EXPECT_TRUE(w.errors.empty());
}

TEST(FieldReaders, DataNumbersAndHelpers) {
  World w;
  // The table that names are looked up in; a name works with or without a leading "=".
  w.data["width"] = 4.5;
  double x = 0;
  EXPECT_TRUE(readDataNumber(w, JsonValue("=width"), "a", x));
  EXPECT_EQ(x, 4.5);
  EXPECT_TRUE(readDataNumber(w, JsonValue("width"), "a", x));
  EXPECT_FALSE(readDataNumber(w, JsonValue("height"), "b", x));
  EXPECT_FALSE(readDataNumber(w, JsonValue(true), "c", x));
  // A literal number must be finite. Along with the unknown name and the boolean, it is refused
  // and x keeps 4.5.
  EXPECT_FALSE(readDataNumber(w, JsonValue(INFINITY), "d", x));
  EXPECT_EQ(x, 4.5);
  ASSERT_EQ(w.errors.size(), 3u);
  EXPECT_EQ(w.errors[0], "b: \"height\" isn't a number in the world's \"data\"");
  EXPECT_EQ(w.errors[1], "c: should be a number, or the name of a number in the world's \"data\"");

  EXPECT_EQ(keyPath("", "fps"), "fps");
  EXPECT_EQ(keyPath("pieces[2]", "at"), "pieces[2].at");
  const JsonValue o = parse(R"({"n": 2, "t": "x", "l": ["a", 1, "b"]})");
  // The fallback of 9 is used for a value of the wrong type and for a null object, without a World
  // to report to.
  EXPECT_EQ(numberOr(&o, "n", 9), 2);
  EXPECT_EQ(numberOr(&o, "t", 9), 9);
  EXPECT_EQ(numberOr(nullptr, "n", 9), 9);
  std::vector<std::string> list;
  // Entries that are not text are skipped, so the 1 drops out. The second call meets a number
  // instead of a list and leaves the collected names as they are.
  textList(&o, "l", list);
  textList(&o, "n", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(editDistance("", "abc"), 3);
  // Three edits: k to s, e to i, and an added g.
  EXPECT_EQ(editDistance("kitten", "sitting"), 3);
  // The two bytes after "AbC" are a UTF-8 capital letter and stay as they are, since lowering
  // covers A to Z alone.
  EXPECT_EQ(lowerCase("AbC\xC3\x89"), "abc\xC3\x89");
}

TEST(FieldReaders, Formatting) {
  EXPECT_EQ(numberText(1000000), "1e+06");
  EXPECT_EQ(numberText(0.05), "0.05");
  EXPECT_EQ(secondsText(12.4), "12.40 s");
  // Unbounded values are written whole, not cut at a fixed buffer.
  const std::string huge = secondsText(1e300);
  // 1e300 has 301 digits before the point, then ".00" and " s" follow.
  EXPECT_EQ(huge.size(), 301u + 3u + 2u);
  EXPECT_EQ(huge.substr(0, 2), "10");
  EXPECT_EQ(huge.substr(huge.size() - 5), ".00 s");
  // A minus sign and 41 digits make the 42.
  EXPECT_EQ(secondsText(-1e40).size(), 42u + 3u + 2u);
  EXPECT_EQ(fixed3(1.5), "1.5");
  EXPECT_EQ(fixed3(2), "2");
  EXPECT_EQ(fixed3(100), "100");
  // Rounds to zero at three decimals, and the minus sign must go with it so that no "-0" is
  // written.
  EXPECT_EQ(fixed3(-0.0004), "0");
  EXPECT_EQ(fixed3(0.1), "0.1");
  EXPECT_EQ(fixed3(-2.5), "-2.5");
  EXPECT_EQ(fixed3(0), "0");
  EXPECT_EQ(std::stod(fixed3(1e30)), 1e30);
}

// The in-place comparison against lowerCase and ==, over every length up
// to the longest and bytes at the edges of A-Z and past 0x7f.
TEST(FieldReaders, LowerCaseIsMatchesLowerCase) {
  // Setting bit 0x20 without a range check would turn "@" into "`", "[" into "{" and the second
  // byte of one accented letter into that of the other. These texts sit on both sides of such
  // pairs. The last text has its length given because it contains a zero byte.
  const std::string texts[] = {"",      "a",     "A",      "@",      "[",       "`",     "{",          "Z",
                               "z",     "card",  "CARD",   "Card",   "cArD ",   "car",   "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9",
                               "top@",  "TOP[",  "blue-lined", "Blue-Lined", "BLUE_LINED", std::string("n\0ne", 4)};
  for (const std::string& text : texts)
    for (const std::string& other : texts) {
      // The second argument of lowerCaseIs is handed over already lowered; the comparison folds
      // the first one.
      const std::string lower = lowerCase(other);
      EXPECT_EQ(lowerCaseIs(text, lower), lowerCase(text) == lower) << '"' << text << "\" against \"" << lower << '"';
    }
}

TEST(PieceLooks, CaptionStyleAndFold) {
  // A 9 in the expected numbers means that the reader left that output untouched, as it does with
  // tapeAt for a bubble.
  struct Case {
    std::string json;
    bool ok;
    int style, tape, tapeAt;
    std::array<double, 3> colour;
    std::string error;
  };
  // The colour the caller passes in. Cards and plain captions keep it, while a bubble turns white
  // unless it names a colour of its own.
  const std::array<double, 3> cream{1, 0.98, 0.95};
  // An unknown style name, or a value that is neither text nor an object, makes the reader return
  // false and change nothing. A bad detail inside an object files an error but still returns true
  // with that detail's default: "lined" leaves style 1, the plain card. An object without a style
  // is read as a card.
  const Case cases[] = {
      {R"("speech")", true, 7, 0, 9, {1, 1, 1}, ""},
      {R"({"style": "bubble", "tail": "right", "color": "#ff0000"})", true, 8, 0, 9, {1, 0, 0}, ""},
      {R"({"style": "bubble", "tail": "up"})", true, 7, 0, 9, {1, 1, 1},
       "captionStyle.tail: should be \"left\" or \"right\" (the tail at the bubble's bottom left or right)"},
      {R"({"deduv": "grid"})", true, 3, 1, 0, cream, ""},
      {R"({"style": "card", "deduv": "lined"})", true, 1, 1, 0, cream,
       "captionStyle.deduv: \"lined\" isn't a card deduv; use \"plain\", \"fibre\", \"ruled\", \"blue-lined\", \"grid\" or \"notepad\""},
      {R"({"style": "Card", "deduv": "Fiber", "tape": "masking", "tapeAt": "ends"})", true, 4, 2, 2, cream, ""},
      {R"({"tape": "glue", "tapeAt": "middle"})", true, 1, 1, 0, cream,
       "captionStyle.tape: should be \"clear\", \"masking\" or \"none\""},
      {R"("PLAIN")", true, 0, 9, 9, cream, ""},
      {R"("scroll")", false, 9, 9, 9, cream,
       "captionStyle: \"scroll\" isn't a caption style; use \"plain\", \"card\" or \"bubble\""},
      {R"(3)", false, 9, 9, 9, cream,
       "captionStyle: should be \"plain\", \"card\" or { \"style\": \"card\", \"deduv\", \"tape\", \"tapeAt\", \"color\" }"},
      // Names in any case; a message shows them lower-cased.
      {R"({"style": "BUBBLE", "tail": "Right"})", true, 8, 0, 9, {1, 1, 1}, ""},
      {R"({"style": "Card", "deduv": "LINED", "tape": "NONE", "tapeAt": "Corners"})", true, 1, 0, 1, cream,
       "captionStyle.deduv: \"lined\" isn't a card deduv; use \"plain\", \"fibre\", \"ruled\", \"blue-lined\", \"grid\" or \"notepad\""},
      {R"("Scroll@")", false, 9, 9, 9, cream,
       "captionStyle: \"scroll@\" isn't a caption style; use \"plain\", \"card\" or \"bubble\""},
      // A name that isn't text is refused and its default kept.
      {R"({"style": 3, "tape": true})", true, 1, 1, 0, cream, "captionStyle.style: should be text in quotes, not a number"},
      {R"({"style": "", "deduv": "RULED"})", true, 2, 1, 0, cream, ""},
  };
  for (const Case& c : cases) {
    World w;
    const JsonValue o = parse("{\"captionStyle\": " + c.json + "}");
    int32_t style = 9, tape = 9, tapeAt = 9;
    std::array<double, 3> colour = cream;
    EXPECT_EQ(readCaptionStyle(w, o, "", style, tape, tapeAt, colour), c.ok) << c.json;
    EXPECT_EQ(style, c.style) << c.json;
    EXPECT_EQ(tape, c.tape) << c.json;
    EXPECT_EQ(tapeAt, c.tapeAt) << c.json;
    EXPECT_EQ(colour, c.colour) << c.json;
    // Compares the first message and no later one, so a row with two bad details pins down just
    // the earlier one.
    EXPECT_EQ(w.errors.empty() ? "" : w.errors[0], c.error) << c.json;
  }
  World w;
  int32_t fold = 5;
  EXPECT_TRUE(readFold(w, parse(R"({"fold": "Clean"})"), "deduv", fold));
  EXPECT_EQ(fold, 1);
  // The fold stays 1 from the accepted "Clean", not the 5 it began with.
  EXPECT_FALSE(readFold(w, parse(R"({"fold": "origami"})"), "deduv", fold));
  EXPECT_EQ(fold, 1);
  EXPECT_EQ(w.errors.at(0), "deduv.fold: \"origami\" isn't a fold style; use \"crinkle\" or \"clean\"");
}

// Paths of items written without an allocation read as the same path put
// together with to_string, at the extremes of the index.
TEST(FieldReaders, IndexedPathsAsToString) {
  const int64_t indices[] = {0, 1, 9, 10, 99, 1000000, -1, 2147483647, -2147483648LL, INT64_MAX, INT64_MIN};
  for (const char* list : {"pieces", "", "camera.stops"})
    for (const int64_t i : indices) {
      // The longest case is "camera.stops" with INT64_MIN: 12 characters, two brackets and 20 for
      // the number, 34 in all. A longer list name here needs a larger buffer.
      char room[40];
      EXPECT_EQ(indexedPath(room, list, i), std::string(list) + "[" + std::to_string(i) + "]");
    }
}

}  // namespace

namespace {

// A key list's table answers as a plain scan of its names does, for every
// name, near misses of each (one byte changed, cut short, grown by a byte)
// and keys sharing a name's length and first, middle and last bytes.
TEST(KeyNamesTable, AnswersAsAPlainScan) {
  const std::vector<std::vector<std::string_view>> lists = {
      {},
      {""},
      {"x"},
      {"x", "y", "xy", "yx", "xx", "yy", ""},
      {"name", "nome", "nave", "note", "noun", "nxme"},  // one length, shared ends
      {"abcdefghijklmnopq", "abcdefghijklmnopr", "abcdefgh", "abcdefghi", "bbcdefghijklmnopq"},
      {"shadow", "shadowAngle", "shadowDistance", "shadowBlur", "shadow"},  // a repeated name
      {"name", "picture", "text", "textSize", "color", "x", "y", "size", "rotation", "appear", "entrance",
       "disappear", "exit", "deduv", "whiteboard", "travel", "caption", "captionStyle", "letters", "emoji",
       "animate", "play", "holdFrame", "tone", "frames", "in", "out", "loop", "step", "font", "textScale", "depth",
       "shape", "parts", "figure", "head", "face", "beard", "hat", "prop", "propFar", "colors", "facing",
       "silhouette", "simple", "actions", "crowd", "stamp"},
  };
  // Every list of 1 to 70 names "k0".."k69": tables of each size, and full ones.
  std::vector<std::string> made;
  for (int i = 0; i < 70; ++i) made.push_back(std::string(1, 'k').append(std::to_string(i)));
  // A repeated name in the list must not disturb the lookup of the others.
  const KeyNames literal = {"x", "y", "x"};
  EXPECT_TRUE(literal.has("x") && literal.has("y") && !literal.has("z"));
  for (const auto& list : lists) {
    const KeyNames table(std::vector<std::string>(list.begin(), list.end()));
    std::vector<std::string> probes = {"", "a", "note", "zzzzzzzzzzzzzzzzzzzzzzzz", "k1", "k70"};
    for (const std::string_view name : list) {
      const std::string n(name);
      probes.push_back(n);
      probes.push_back(n + "s");
      if (!n.empty()) probes.push_back(n.substr(0, n.size() - 1));
      for (std::size_t i = 0; i < n.size(); ++i) {
        std::string changed = n;
        // Flipping this bit swaps the case of a letter, so "x" is probed as "X". The zero byte
        // below checks that keys are compared over their full length and not as C strings.
        changed[i] = char(changed[i] ^ 0x20);
        probes.push_back(changed);
        changed[i] = '\0';
        probes.push_back(changed);
      }
    }
    for (const std::string& key : probes) {
      // A near miss can itself be a listed name, as "xy" cut short is "x", so the expected answer
      // comes from a scan and is not assumed to be false.
      const bool listed = std::find(list.begin(), list.end(), std::string_view(key)) != list.end();
      EXPECT_EQ(table.has(key), listed) << "key \"" << key << "\" in a list of " << list.size();
    }
    // The names come back in their given order with repeats kept, as in the list holding "shadow"
    // twice.
    EXPECT_EQ(table.names(), std::vector<std::string>(list.begin(), list.end()));
  }
  for (std::size_t count = 1; count <= made.size(); ++count) {
    const KeyNames table(std::vector<std::string>(made.begin(), made.begin() + std::ptrdiff_t(count)));
    // The table holds the first count names, so those must be found and the rest refused: with
    // count 1, "k0" is in and "k1" is not.
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(table.has(made[i]), i < count) << made[i];
    // The shared first letter of the names is not a name itself.
    EXPECT_FALSE(table.has("k"));
    EXPECT_FALSE(table.has(""));
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
