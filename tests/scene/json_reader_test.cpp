// The JSON reader: values, positions and its one message per fault, read in
// the classic locale and again under a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "scene/json.h"
#include "scene/json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::JsonReader;
using deduv::JsonValue;

struct Case {
  std::string text;
  std::string error;  // empty: reads
};

std::string nested(int pairs) { return std::string(pairs, '[') + std::string(pairs, ']'); }

std::string nestedObjects(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  for (int i = 0; i < depth; ++i) s += "}";
  return s;
}

std::string readError(const std::string& text, JsonValue* out = nullptr) {
  JsonReader reader(text);
  JsonValue v;
  const bool ok = reader.readValue(v, 0);
  EXPECT_EQ(ok, reader.error().empty()) << text;
  if (out) *out = v;
  return reader.error();
}

const std::string kPrefix = "the file isn't valid JSON: ";

void runCases() {
  const Case cases[] = {
      {"{\"a\": 1,}", kPrefix + "a comma before '}' (remove the last comma) (line 1, column 9)"},
      {"[1, 2, ]", kPrefix + "a comma before ']' (remove the last comma) (line 1, column 8)"},
      {"{\"a\" 1}", kPrefix + "expected ':' after a key (line 1, column 6)"},
      {"[1 2]", kPrefix + "expected ',' or ']' (missing comma?) (line 1, column 4)"},
      {"// note\n{}", kPrefix + "comments aren't allowed in JSON (use a \"note\" key instead) (line 1, column 1)"},
      {"{\"a\": 1 // x", kPrefix + "expected ',' or '}' (missing comma?) (line 1, column 9)"},
      {"{\"a\": /* x */ 1}", kPrefix + "comments aren't allowed in JSON (use a \"note\" key instead) (line 1, column 7)"},
      {"\xEF\xBB\xBF{}", kPrefix + "unexpected character (line 1, column 1)"},
      {"{\"a\": \"abc\n\"}", kPrefix + "a string runs past the end of the line (missing closing quote?) (line 2, column 1)"},
      {"{\n  \"a\": 1,\n  b: 2\n}", kPrefix + "expected a string in double quotes (line 3, column 3)"},
      {"{\"a\": \"abc", kPrefix + "unterminated string (line 1, column 11)"},
      {"[\"\\u12\"]", kPrefix + "unterminated string (line 1, column 9)"},
      {"", kPrefix + "unexpected end of file (line 1, column 1)"},
      {"{\"a\":", kPrefix + "unexpected end of file (line 1, column 6)"},
      {"-", kPrefix + "unexpected character (line 1, column 1)"},
      {"[#]", kPrefix + "unexpected character (line 1, column 2)"},
      {"[trueish]", kPrefix + "expected ',' or ']' (missing comma?) (line 1, column 6)"},
      {nested(65), ""},
      {nested(66), kPrefix + "nested too deeply (line 1, column 66)"},
      {nestedObjects(64), ""},
      {nestedObjects(65), kPrefix + "nested too deeply (line 1, column 326)"},
      {"{\"a\": 1} extra", ""},  // text after the value is the caller's concern
      {"\t{ \"k\": [1.5, -2e3, true, false, null, \"x\", {}, []] }\r\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(c.text), c.error) << c.text;
}

TEST(JsonReader, CasesAndMessages) { runCases(); }

TEST(JsonReader, NumbersAndStrings) {
  const struct {
    std::string text;
    double number;
  } numbers[] = {{"+1", 1}, {".5", 0.5}, {"5.", 5}, {"0x10", 16}, {"-2.5e2", -250}, {"1e-3", 0.001}};
  for (const auto& n : numbers) {
    JsonValue v;
    EXPECT_EQ(readError(n.text, &v), "") << n.text;
    EXPECT_EQ(v.kind, deduv::JsonNumber) << n.text;
    EXPECT_DOUBLE_EQ(v.number, n.number) << n.text;
  }
  JsonValue v;
  EXPECT_EQ(readError("Infinity", &v), "");
  EXPECT_TRUE(std::isinf(v.number));
  EXPECT_EQ(readError("nan", &v), "");
  EXPECT_TRUE(std::isnan(v.number));

  const struct {
    std::string text;
    std::string value;
  } strings[] = {
      {"\"\\u00e9\"", "\xC3\xA9"},
      {"\"\\u0041\\u20ac\"", "A\xE2\x82\xAC"},
      {"\"\\ud83d\\ude00\"", "\xED\xA0\xBD\xED\xB8\x80"},  // each half on its own
      {"\"\\b\\f\"", ""},
      {"\"\\q\\\"\\\\\\/\"", "q\"\\/"},
      {"\"\\n\\t\\r\"", "\n\t\r"},
      {"\"\\u12\"", "u12"},  // fewer than four bytes after the u: a plain u
      {"\"tab\there\"", "tab\there"},
  };
  for (const auto& s : strings) {
    JsonReader reader(s.text);
    JsonValue out;
    ASSERT_TRUE(reader.readValue(out, 0)) << reader.error();
    EXPECT_EQ(out.text, s.value) << s.text;
  }
}

// Escapes with plain stretches of every length between them (and to the
// closing quote, the end of the text or a line feed): read as a byte-wise
// decoding of the same escapes reads them, wherever the reader switches
// between whole runs and single bytes.
TEST(JsonReader, EscapesBetweenPlainStretchesOfEveryLength) {
  const std::vector<std::string> escapes = {"\\n", "\\\\", "\\\"", "\\u0041", "\\t"};
  const std::vector<std::string> decoded = {"\n", "\\", "\"", "A", "\t"};
  for (std::size_t e = 0; e < escapes.size(); ++e) {
    for (std::size_t first = 0; first <= 40; ++first) {
      for (std::size_t second = 0; second <= 40; second += 3) {
        const std::string a(first, 'a'), b(second, 'b');
        std::string body = a + escapes[e] + b + escapes[(e + 1) % escapes.size()] + b + a;
        std::string expected = a + decoded[e] + b + decoded[(e + 1) % escapes.size()] + b + a;
        const std::string text = "\"" + body + "\" ";
        JsonReader reader(text);
        JsonValue out;
        ASSERT_TRUE(reader.readValue(out, 0)) << reader.error() << " " << body;
        EXPECT_EQ(out.text, expected) << body;
        EXPECT_EQ(reader.pos, body.size() + 2) << body;
        // A quote or line feed within the stretch after the escape ends or fails the string there.
        for (const std::size_t cut : {std::size_t(1), second / 2 + 1, second}) {
          if (cut == 0 || cut > second) continue;
          std::string early = a + escapes[e] + b;
          early[a.size() + escapes[e].size() + cut - 1] = '"';
          const std::string closing = "\"" + early + "tail\"";
          JsonReader closes(closing);
          JsonValue got;
          ASSERT_TRUE(closes.readValue(got, 0)) << closes.error() << " " << early;
          EXPECT_EQ(got.text, a + decoded[e] + std::string(cut - 1, 'b')) << early;
          early[a.size() + escapes[e].size() + cut - 1] = '\n';
          const std::string failing = "\"" + early + "tail\"";
          JsonReader fails(failing);
          EXPECT_FALSE(fails.readValue(got, 0)) << early;
          EXPECT_NE(fails.error().find("runs past the end of the line"), std::string::npos) << early;
        }
      }
      // Unterminated: the text ends inside the stretch.
      const std::string open = "\"" + std::string(first, 'a') + escapes[e] + std::string(first, 'c');
      JsonReader reader(open);
      JsonValue out;
      EXPECT_FALSE(reader.readValue(out, 0)) << open;
      EXPECT_NE(reader.error().find("unterminated string"), std::string::npos) << open << ": " << reader.error();
    }
  }
}

TEST(JsonReader, PositionsAndRepeatedKeys) {
  JsonValue v;
  ASSERT_EQ(readError("{ \"x\" : [ 1 , 2 ] }", &v), "");
  ASSERT_EQ(v.members.size(), 1u);
  EXPECT_EQ(v.keyOffsets[0], 2u);
  EXPECT_EQ(v.members[0].second.textBegin, 8u);
  EXPECT_EQ(v.members[0].second.textEnd, 17u);
  EXPECT_EQ(v.textBegin, 0u);
  EXPECT_EQ(v.textEnd, 19u);

  ASSERT_EQ(readError("{\"k\": 1, \"k\": 2}", &v), "");
  ASSERT_EQ(v.members.size(), 2u);
  EXPECT_EQ(v.find("k")->number, 1);
  EXPECT_EQ(v.find("K"), nullptr);
  EXPECT_EQ(JsonValue(3.0).find("k"), nullptr);
  EXPECT_STREQ(v.kindName(), "an object");

  // Built in memory: set replaces the first, or appends.
  v.set("k", JsonValue(5.0));
  v.set("z", JsonValue("t"));
  EXPECT_EQ(v.members[0].second.number, 5);
  EXPECT_EQ(v.members[1].second.number, 2);
  EXPECT_EQ(v.find("z")->text, "t");
}

// find answers as a scan of the members would, on keys that share the
// mask's bit, after set and erase, and after members are added directly.
TEST(JsonValue, FindAgreesWithAScanOfTheMembers) {
  JsonValue v;
  ASSERT_EQ(readError(R"({"axb": 1, "k": 2, "": 3, "text": 4, "axb": 5, "x": {"ayb": 6}})", &v), "");
  const auto scan = [](const JsonValue& o, const std::string& key) -> const JsonValue* {
    for (const auto& m : o.members)
      if (m.first == key) return &m.second;
    return nullptr;
  };
  const std::string queries[] = {"axb", "ayb", "azb", "k", "K", "", "text", "texts", "tex", "x", "note", "a"};
  const auto agree = [&](const JsonValue& o, const char* when) {
    for (const std::string& q : queries) EXPECT_EQ(o.find(q), scan(o, q)) << when << ": \"" << q << '"';
  };
  agree(v, "as read");
  agree(*v.find("x"), "nested");
  v.set("ayb", JsonValue(7.0));
  agree(v, "after set");
  EXPECT_EQ(v.find("ayb")->number, 7);
  v.erase("axb");
  agree(v, "after erase");
  EXPECT_EQ(v.find("axb")->number, 5);  // the second of the repeated key
  v.erase("axb");
  agree(v, "after erasing both");
  v.members.emplace_back("azb", JsonValue(8.0));
  agree(v, "after a member added directly");
  JsonValue copy = v;
  copy.members.pop_back();
  agree(copy, "a copy after a member removed directly");

  // A read that stops part way keeps the members before the fault, and
  // their keys only: the failed member's key must not answer.
  JsonValue partial;
  ASSERT_NE(readError(R"({"axb": 1, "k": 2, "text": {"ayb": 6, "x": }, "tex": 3})", &partial), "");
  ASSERT_EQ(partial.members.size(), 2u);
  agree(partial, "after a read that failed part way");
  // Read into a value that already holds members: the mask covers both.
  JsonValue more = copy;
  const std::string text = R"({"x": 9, "texts": 10})";
  JsonReader reader(text);
  ASSERT_TRUE(reader.readValue(more, 0)) << reader.error();
  ASSERT_EQ(more.members.size(), copy.members.size() + 2);
  agree(more, "after a read into a value that had members");
}

// The key mask lies with the members: any change made through their array
// turns it off, even one that ends at the count it was made for, and it
// goes with the members when they are moved, swapped or copied.
TEST(JsonValue, KeyMaskFollowsItsMembers) {
  const auto scan = [](const JsonValue& o, const std::string& key) -> const JsonValue* {
    for (const auto& m : o.members)
      if (m.first == key) return &m.second;
    return nullptr;
  };
  const std::string queries[] = {"a", "b", "c", "x", "y", "z", "long key of its own", ""};
  const auto agree = [&](const JsonValue& o, const char* when) {
    for (const std::string& q : queries) EXPECT_EQ(o.find(q), scan(o, q)) << when << ": \"" << q << '"';
  };
  using Member = std::pair<std::string, JsonValue>;
  const std::string text = R"({"a": 1, "b": 2, "c": 3})";
  // Each change leaves three members, none of them keyed as read.
  const std::vector<std::pair<const char*, void (*)(JsonValue&)>> changes = {
      {"cleared and refilled",
       [](JsonValue& v) {
         v.members.clear();
         for (const char* k : {"x", "y", "z"}) v.members.emplace_back(k, JsonValue(9.0));
       }},
      {"each popped and pushed",
       [](JsonValue& v) {
         for (const char* k : {"x", "y", "z"}) {
           v.members.erase(v.members.begin());
           v.members.push_back(Member(k, JsonValue(9.0)));
         }
       }},
      {"resized down and up",
       [](JsonValue& v) {
         v.members.resize(0);
         v.members.resize(3, Member("y", JsonValue(9.0)));
       }},
      {"cut and inserted",
       [](JsonValue& v) {
         const Member fresh[] = {{"x", JsonValue(9.0)}, {"long key of its own", JsonValue(9.0)}};
         v.members.erase(v.members.begin(), v.members.begin() + 2);
         v.members.insert(v.members.begin(), std::begin(fresh), std::end(fresh));
         v.members.back().first = "z";  // renamed in place: allowed while the mask is off
       }},
  };
  for (const auto& [when, change] : changes) {
    JsonValue v;
    ASSERT_EQ(readError(text, &v), "");
    agree(v, "as read");
    change(v);
    ASSERT_EQ(v.members.size(), 3u) << when;
    agree(v, when);
  }
  // Moved, swapped and copied, each object's mask still answers for its own members.
  JsonValue first, second;
  ASSERT_EQ(readError(text, &first), "");
  ASSERT_EQ(readError(R"({"x": 1, "y": 2, "z": 3, "": 4})", &second), "");
  first.members.swap(second.members);
  agree(first, "swapped in");
  agree(second, "swapped out");
  EXPECT_NE(first.find("y"), nullptr);
  EXPECT_EQ(first.find("a"), nullptr);
  JsonValue third;
  third.members = first.members;
  agree(third, "copied");
  JsonValue fourth;
  fourth.members = std::move(second.members);
  agree(fourth, "moved");
  agree(second, "moved from");
  EXPECT_NE(fourth.find("b"), nullptr);
}

// Each object's and list's vectors are made at their exact size: the scan
// ahead must agree with the reader on where strings end (escaped quotes,
// "\u" taking four more bytes, brackets and commas inside strings), at every
// offset across its sixteen-byte blocks.
bool exactlySized(const JsonValue& v) {
  if (v.members.capacity() != v.members.size() || v.keyOffsets.capacity() != v.keyOffsets.size() ||
      v.items.capacity() != v.items.size())
    return false;
  for (const auto& m : v.members)
    if (!exactlySized(m.second)) return false;
  for (const JsonValue& item : v.items)
    if (!exactlySized(item)) return false;
  return true;
}

TEST(JsonReader, ContainersAreExactlySized) {
  const std::string parts[] = {
      R"({"a": [1, 2, {"b": "x,y]}"}], "c": {}})",
      R"([ [ ] , { } , [1] , {"k" : [ ]} ])",
      R"({"q": "say \"a, b\" [twice]", "r": [3, 4]})",
      R"({"u": "\u0041,\u00e9", "t": ["\\", "\\\"", "]"]})",
      R"(["\u1"2,", ",", "{", "\u12\"]", 5])",  // \u takes the four bytes after it, a quote among them
      R"({"long": "abcdefghijklmnopqrstuvwxyz, [{\"quoted\"}], abcdefghijklmnopqrstuvwxyz", "n": [1, [2, [3]]]})",
  };
  // Runs of backslashes, 1 to 7 and one past a whole block, before a
  // quote, a 'u' and brackets: an odd run takes the byte after it, an
  // even one nothing.
  std::string runs = "[";
  for (const int n : {1, 2, 3, 4, 5, 6, 7, 70}) {
    const std::string run(std::size_t(n), '\\');
    runs += "\"" + run + (n % 2 ? "\"" : "") + ",]\", \"" + run + "u0041,}\", [\"" + run + run + "\\\"]\"], ";
  }
  runs += "0]";
  std::vector<std::string> all(std::begin(parts), std::end(parts));
  all.push_back(runs);
  for (const std::string& part : all) {
    // The same text after 0 to 127 blanks, so every byte falls at every
    // place in a block of sixteen and of sixty-four, and across two.
    for (int lead = 0; lead < 128; ++lead) {
      const std::string text =
          std::string("[").append(std::size_t(lead), ' ').append(part).append(", ").append(part).append(", 0]");
      JsonReader reader(text);
      JsonValue v;
      ASSERT_TRUE(reader.readValue(v, 0)) << reader.error() << '\n' << text;
      EXPECT_TRUE(exactlySized(v)) << text;
    }
  }
}

TEST(JsonReader, ValueCountIsBounded) {
  std::string many = "[";
  for (int i = 0; i < 999998; ++i) many += "1,";
  many += "1]";
  EXPECT_EQ(readError(many), "");  // the list and its 999,999 items: one million values
  many.insert(many.size() - 1, ",1");
  EXPECT_EQ(readError(many),
            kPrefix + "too many values (a scene file may hold 1000000) (line 1, column 2000000)");
}

TEST(JsonReader, FirstFailureStays) {
  const std::string text = "{\"a\": 1,}";
  JsonReader reader(text);
  JsonValue v;
  EXPECT_FALSE(reader.readValue(v, 0));
  const std::string first = reader.error();
  reader.pos = 0;
  EXPECT_FALSE(reader.fail("something else"));
  EXPECT_EQ(reader.error(), first);
}

// A host may run with a comma decimal point; numbers must still read the same.
TEST(JsonReader, CommaDecimalLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
  const std::string before = std::setlocale(LC_ALL, nullptr);
  bool set = false;
  for (const char* n : names)
    if (std::setlocale(LC_ALL, n)) {
      set = true;
      break;
    }
  if (!set) GTEST_SKIP() << "no de_DE locale here (scripts/deps.sh generates one)";
  runCases();
  JsonValue v;
  EXPECT_EQ(readError("[1.25, 2,5]", &v), "");
  ASSERT_EQ(v.items.size(), 3u);
  EXPECT_EQ(v.items[0].number, 1.25);
  EXPECT_EQ(v.items[1].number, 2);
  std::setlocale(LC_ALL, before.c_str());
}

// erase removes the first member of that key only, with its key offset,
// so the offsets still name the members they belong to.
TEST(JsonValue, EraseRemovesTheFirstMemberOnly) {
  const std::string text = R"({"a": 1, "b": 2, "a": 3, "c": 4})";
  JsonReader reader(text);
  JsonValue v;
  ASSERT_TRUE(reader.readValue(v, 0));
  const uint64_t offsetOfC = v.keyOffsets[3];
  v.erase("a");
  ASSERT_EQ(v.members.size(), 3u);
  EXPECT_EQ(v.members[0].first, "b");
  EXPECT_EQ(v.members[1].first, "a");
  EXPECT_EQ(v.members[1].second.number, 3);
  ASSERT_EQ(v.keyOffsets.size(), 3u);
  EXPECT_EQ(v.keyOffsets[2], offsetOfC);
  v.erase("missing");
  EXPECT_EQ(v.members.size(), 3u);
  JsonValue list(std::vector<JsonValue>{JsonValue(1.0)});
  list.erase("a");  // not an object: nothing
  EXPECT_EQ(list.items.size(), 1u);
  // Members added by set have no offsets; erasing one leaves the file's.
  v.set("d", JsonValue(5.0));
  v.erase("d");
  EXPECT_EQ(v.keyOffsets.size(), 3u);
}

// The writer's numbers: shortest exact by default, six digits when asked,
// never "-0", whatever the locale's decimal point.
TEST(JsonValue, TextNumbers) {
  const JsonValue v(std::vector<JsonValue>{JsonValue(0.1 + 0.2), JsonValue(-0.0), JsonValue(-1e-9), JsonValue(2.5)});
  EXPECT_EQ(jsonValueText(v), "[0.30000000000000004, 0, -1e-09, 2.5]\n");
  EXPECT_EQ(jsonValueText(v, 6), "[0.3, 0, -1e-09, 2.5]\n");
  EXPECT_EQ(jsonValueText(JsonValue(-1e-300 * 1e-300), 6), "0\n");
  EXPECT_EQ(jsonValueText(JsonValue("a\"\n")), "\"a\\\"\\n\"\n");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
