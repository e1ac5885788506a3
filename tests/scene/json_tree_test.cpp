// A frozen tree holds what a plain read of the same text holds (values,
// texts, positions, faults), and frees itself without a walk: long keys
// and texts, escaped ones and every kind of root among the cases, so a
// text freed twice or not at all shows up (under a sanitizer or valgrind,
// and as a crash in the allocator otherwise).
#include <gtest/gtest.h>

#include <string>

#include "scene/json.h"
#include "scene/json_text.h"
#include "scene/json_tree.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::FrozenJson;
using deduv::JsonReader;
using deduv::JsonValue;

// Kinds, scalars, texts, members in order and every position.
bool same(const JsonValue& a, const JsonValue& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text || a.textBegin != b.textBegin ||
      a.textEnd != b.textEnd || a.items.size() != b.items.size() || a.members.size() != b.members.size() ||
      a.keyOffsets.size() != b.keyOffsets.size())
    return false;
  if (!(a.number == b.number || (a.number != a.number && b.number != b.number))) return false;
  for (std::size_t i = 0; i < a.keyOffsets.size(); ++i)
    if (a.keyOffsets[i] != b.keyOffsets[i]) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i)
    if (!same(a.items[i], b.items[i])) return false;
  for (std::size_t i = 0; i < a.members.size(); ++i)
    if (a.members[i].first != b.members[i].first || !same(a.members[i].second, b.members[i].second)) return false;
  return true;
}

const char* const kCases[] = {
    R"({"a": 1, "b": [true, false, null], "c": {"d": "short"}})",
    R"({"a key long enough to need its own block": "and a text long enough to need its own block too"})",
    R"({"esc": "tab\there, a quote \" and \u00e9, long enough to leave the string", "e\"k": "x"})",
    R"({"k": 1, "k": "a repeated key whose text is long enough for the heap", "k": [1, 2]})",
    R"([[[["deep text long enough to need its own block of memory"]]], {}, [], ""])",
    R"("a root that is a text long enough to need its own block")",
    R"("\u0041 escaped root text, long enough to need its own block")",
    "12.5",
    "null",
    "{}",
    "[]",
    R"({"pieces": [{"name": "photo 1", "picture": "pictures/p1.png", "x": 0.01}, {"text": "line\nline"}]})",
};

TEST(FrozenJson, HoldsWhatAPlainReadHolds) {
  for (const char* text : kCases) {
    const std::string source = text;
    JsonReader plain(source);
    JsonValue expected;
    ASSERT_TRUE(plain.readValue(expected, 0)) << plain.error();
    JsonReader reader(source);
    const FrozenJson tree(reader);
    ASSERT_TRUE(tree.ok()) << reader.error() << '\n' << text;
    EXPECT_TRUE(same(tree.root(), expected)) << text;
    EXPECT_EQ(deduv::jsonValueText(tree.root()), deduv::jsonValueText(expected)) << text;
    EXPECT_EQ(reader.pos, plain.pos) << text;
  }
}

// A fault part way: the same message and the same members kept as a plain
// read, and the tree (some of whose texts the read already freed) still
// freed once each.
TEST(FrozenJson, AFaultKeepsWhatWasRead) {
  const char* const faults[] = {
      R"({"a text long enough to need its own block": "and its value, also long enough", "b": })",
      R"({"a": "long enough to need its own block of memory", "b": "unterminated long enough text)",
      R"([{"ok": "long enough to need its own block of memory"}, {"k": "also long enough, but" "no colon"}])",
      R"({"a": [1, 2,]})",
      "",
  };
  for (const char* text : faults) {
    const std::string source = text;
    JsonReader plain(source);
    JsonValue expected;
    ASSERT_FALSE(plain.readValue(expected, 0)) << text;
    JsonReader reader(source);
    const FrozenJson tree(reader);
    EXPECT_FALSE(tree.ok()) << text;
    EXPECT_EQ(reader.error(), plain.error()) << text;
    EXPECT_TRUE(same(tree.root(), expected)) << text;
  }
}

// Many trees made and dropped, large ones among them: texts and arena
// blocks go back each time (a leak or a double free shows up under the
// sanitizers; the allocator stops at the double free besides).
TEST(FrozenJson, ManyTreesComeAndGo) {
  std::string big = "[";
  for (int i = 0; i < 20000; ++i)
    big += std::string(i ? "," : "") + "{\"name\": \"item " + std::to_string(i) +
           " with a name long enough for the heap\", \"n\": " + std::to_string(i) + "}";
  big += "]";
  for (int round = 0; round < 3; ++round) {
    JsonReader reader(big);
    const FrozenJson tree(reader);
    ASSERT_TRUE(tree.ok()) << reader.error();
    ASSERT_EQ(tree.root().items.size(), 20000u);
    EXPECT_EQ(tree.root().items[19999].find("n")->number, 19999);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
