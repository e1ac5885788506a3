// Word timings and time values: every form readTime takes and its messages.
#include <gtest/gtest.h>

#include "scene/fields.h"
#include "scene/json.h"
#include "scene/times.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// A text the reader refuses is a non-fatal failure: its error is printed and the test goes on with
// whatever v holds by then.
JsonValue parse(const std::string& text) {
  JsonReader reader(text);
  JsonValue v;
  EXPECT_TRUE(reader.readValue(v, 0)) << reader.error();
  return v;
}

// Gives a fresh World holding the listed words, so errors can't carry over from one case to the
// next. The front() after << runs only when the check has failed, so it isn't reached with an
// empty error list.
World withWords(const std::string& list) {
  World w;
  readWordTimes(w, parse(list), "words");
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
  return w;
}

TEST(WordTimes, NormaliseAndRead) {
  EXPECT_EQ(normaliseWord("Don't"), "dont");
  EXPECT_EQ(normaliseWord("DONT"), "dont");
  EXPECT_EQ(normaliseWord("dont!"), "dont");
  // The two UTF-8 bytes of the accented letter are dropped, not turned into a plain "e".
  EXPECT_EQ(normaliseWord("caf\xC3\xA9"), "caf");

  World w;
  // The list sits two "words" keys deep and is still found. The second argument is the label that
  // the messages start with.
  readWordTimes(w, parse(R"({"words": {"words": [
    {"word": "Hello", "start": 1, "end": 1.5},
    {"word": "-", "start": 2},
    {"word": "hi"},
    {"start": 3},
    {"word": 4, "start": 3},
    {"word": "x", "start": -1},
    {"word": "y", "start": 4, "end": "late"},
    7
  ]}})"),
                "words (t.json)");
  // Items 0 and 6 are kept. Item 1, a lone "-", is dropped without a message, and a bad "end"
  // costs item 6 its end but not its place.
  ASSERT_EQ(w.words.size(), 2u);
  EXPECT_EQ(w.words[0].key, "hello");
  EXPECT_EQ(w.words[0].end, 1.5);
  EXPECT_EQ(w.words[1].word, "y");
  EXPECT_EQ(w.words[1].end, 4);  // a refused end stays at the start
  // The bracketed numbers count the items of the JSON list, not the kept words: "y" is [6] here
  // but w.words[1].
  const std::vector<std::string> expected = {
      "words (t.json)[2]: needs \"start\"",
      "words (t.json)[3]: needs \"word\"",
      "words (t.json)[4].word: should be text in quotes, not a number",
      "words (t.json)[5].start: -1 is out of range (0 to 1e+06)",
      "words (t.json)[6].end: should be a number (seconds), not text",
      "words (t.json)[7]: should be {\"word\": ..., \"start\": ..., \"end\": ...}",
  };
  EXPECT_EQ(w.errors, expected);

  World bad;
  readWordTimes(bad, parse(R"({"timings": []})"), "words");
  EXPECT_EQ(bad.errors.at(0),
            "words: should be a list of {\"word\", \"start\", \"end\"} or a file name, not an object");
}

TEST(ReadTime, FormsAndMessages) {
  const std::string words =
      R"([{"word": "coffee,", "start": 3.0, "end": 3.4}, {"word": "toffee", "start": 5.0},
          {"word": "Coffee", "start": 7.0, "end": 7.5}, {"word": "tea", "start": 9}])";
  struct Case {
    std::string value;
    double time;  // < -1000: refused
    std::string message;
  };
  // Also the starting value of t below, so a refused case proves that readTime left t alone.
  const double refused = -9999;
  // Matching ignores case and punctuation, so "coffee," and "Coffee" are the 1st and 2nd "coffee".
  // With nth 2 and offset -0.5 the time is 7.0 - 0.5 = 6.5; with offset -10 it would be -3 and is
  // held at 0. An nth of 1.5 gives the 2nd. An nth of 0 or a huge offset is reported, yet a time
  // still comes back.
  const Case cases[] = {
      {"2.5", 2.5, ""},
      {"0", 0, ""},
      {"1000000", 1000000, ""},
      {R"({"word": "Coffee!"})", 3.0, ""},
      {R"({"word": "coffee", "nth": 2, "offset": -0.5})", 6.5, ""},
      {R"({"word": "coffee", "nth": 2, "offset": -10})", 0, ""},
      {R"({"word": "coffee", "nth": 1.5})", 7.0, ""},
      {R"({"word": "coffee", "edge": "end"})", 3.4, ""},
      {R"({"word": "toffee", "edge": "end"})", 5.0, ""},
      {R"({"word": "coffee", "nth": 0})", 3.0, "t.at.nth: 0 is out of range (1 to 100000)"},
      {R"({"word": "coffee", "nth": 3})", refused, "t.at: \"coffee\" is said 2 times, so nth 3 doesn't exist"},
      {R"({"word": "tea", "nth": 2})", refused, "t.at: \"tea\" is said 1 time, so nth 2 doesn't exist"},
      {R"({"word": "cofee"})", refused,
       "t.at: the word \"cofee\" isn't in the voiceover; closest: \"coffee,\" (3.00 s), \"toffee\" (5.00 s)"},
      {R"({"word": "te"})", refused, "t.at: the word \"te\" isn't in the voiceover; closest: \"tea\" (9.00 s)"},
      {R"({"word": "zzzzzz"})", refused, "t.at: the word \"zzzzzz\" isn't in the voiceover"},
      {R"({"word": "..."})", refused, "t.at.word: has no letters or digits"},
      {R"({"word": "coffee", "edge": "middle"})", refused, "t.at.edge: should be \"start\" or \"end\""},
      {R"({"nth": 2})", refused, "t.at: a word time needs \"word\""},
      {R"({"word": 5})", refused, "t.at.word: should be text in quotes, not a number"},
      {"-1", refused, "t.at: times can't be negative"},
      {"\"2.5\"", refused, "t.at: should be seconds (a number) or a word like {\"word\": \"coffee\"}, not text"},
      // Finite and bounded: nothing later may loop over an endless time.
      {"1e300", refused, "t.at: 1e+300 is out of range (0 to 1e+06)"},
      {"1000000.5", refused, "t.at: 1e+06 is out of range (0 to 1e+06)"},
      {"Infinity", refused, "t.at: inf is out of range (0 to 1e+06)"},
      {"-Infinity", refused, "t.at: times can't be negative"},
      {"nan", refused, "t.at: nan is out of range (0 to 1e+06)"},
      {R"({"word": "coffee", "offset": 1e300})", 3.0, "t.at.offset: 1e+300 is out of range (-600 to 600)"},
  };
  for (const Case& c : cases) {
    World w = withWords(words);
    double t = refused;
    // The value is pasted in as raw JSON text. The reader accepts Infinity and nan, so it is
    // readTime that has to refuse them.
    const bool ok = readTime(w, parse("{\"at\": " + c.value + "}"), "at", t, "t");
    // Success depends on the time, not on the message: nth 0 returns true and reports an error.
    EXPECT_EQ(ok, c.time > -1000) << c.value;
    EXPECT_DOUBLE_EQ(t, c.time) << c.value;
    EXPECT_EQ(w.errors.empty() ? "" : w.errors[0], c.message) << c.value;
    // One mistake must not be reported twice.
    EXPECT_LE(w.errors.size(), 1u) << c.value;
  }

  World w;
  double t = 1;
  // An empty label leaves the key alone as the start of the message. The misspelt key is a warning
  // beside the error, and the word is quoted as written, not normalised.
  EXPECT_FALSE(readTime(w, parse(R"({"at": {"word": "Coffee", "nht": 2}})"), "at", t, ""));
  EXPECT_EQ(w.errors.at(0), "at: uses the word \"Coffee\" but the file has no \"words\" (word timings)");
  EXPECT_EQ(w.warnings.at(0), "at: unknown key \"nht\" (ignored) - did you mean \"nth\"?");
  EXPECT_FALSE(readTime(w, parse("{}"), "at", t, ""));
  // Neither the refused word nor the missing key changed t.
  EXPECT_EQ(t, 1);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
