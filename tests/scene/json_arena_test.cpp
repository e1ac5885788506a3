// The value tree's storage: lists and objects a read makes lie in an arena
// the root owns. Large trees span many arena blocks, faults land at every
// place in them, and values moved out of a tree, or trees moved and
// destroyed in any order, must still read as they did. Each tree is held
// against one built in memory (on the heap) or against a copy made before
// the tree was touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scene/json.h"
#include "scene/json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::JsonArena;
using deduv::JsonArray;
using deduv::JsonReader;
using deduv::JsonValue;
using Members = std::vector<std::pair<std::string, JsonValue>>;

// Same kinds, scalars, texts, order of items and members, key offsets and
// source positions; with positions false the text positions are left out
// (for trees built in memory).
bool same(const JsonValue& a, const JsonValue& b, bool positions = true) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text) return false;
  if (!(a.number == b.number || (a.number != a.number && b.number != b.number))) return false;
  if (positions && (a.textBegin != b.textBegin || a.textEnd != b.textEnd || a.keyOffsets.size() != b.keyOffsets.size()))
    return false;
  if (positions)
    for (std::size_t i = 0; i < a.keyOffsets.size(); ++i)
      if (a.keyOffsets[i] != b.keyOffsets[i]) return false;
  if (a.items.size() != b.items.size() || a.members.size() != b.members.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i)
    if (!same(a.items[i], b.items[i], positions)) return false;
  for (std::size_t i = 0; i < a.members.size(); ++i)
    if (a.members[i].first != b.members[i].first || !same(a.members[i].second, b.members[i].second, positions))
      return false;
  return true;
}

JsonValue read(const std::string& text) {
  JsonReader reader(text);
  JsonValue v;
  EXPECT_TRUE(reader.readValue(v, 0)) << reader.error();
  return v;
}

// An object per entry, with texts (short and long, escapes among them),
// numbers, a nested object and list, and a repeated key; and the same
// entry built in memory.
std::string entryText(int i) {
  const std::string n = std::to_string(i);
  return "{\"name\": \"item " + n + "\", \"long\": \"a text long enough to leave the string's own room " + n +
         "\", \"esc\\\"key\": \"tab\\there \\u00e9 \\\"q\\\" \\\\ " + n + "\", \"n\": " + n +
         ", \"k\": 1, \"box\": {\"w\": 2.5, \"list\": [" + n + ", true, null, [], {}]}, \"k\": 2}";
}

JsonValue entryValue(int i) {
  const std::string n = std::to_string(i);
  return JsonValue(Members{
      {"name", JsonValue("item " + n)},
      {"long", JsonValue("a text long enough to leave the string's own room " + n)},
      {"esc\"key", JsonValue("tab\there \xC3\xA9 \"q\" \\ " + n)},
      {"n", JsonValue(double(i))},
      {"k", JsonValue(1.0)},
      {"box", JsonValue(Members{{"w", JsonValue(2.5)},
                                {"list", JsonValue(std::vector<JsonValue>{JsonValue(double(i)), JsonValue(true),
                                                                          JsonValue(), JsonValue(std::vector<JsonValue>{}),
                                                                          JsonValue(Members{})})}})},
      {"k", JsonValue(2.0)},
  });
}

std::string listText(int count) {
  std::string s = "[";
  for (int i = 0; i < count; ++i) s += (i ? ",\n" : "") + entryText(i);
  return s + "]";
}

JsonValue listValue(int count) {
  std::vector<JsonValue> items;
  for (int i = 0; i < count; ++i) items.push_back(entryValue(i));
  return JsonValue(std::move(items));
}

// Large enough that the tree takes many arena blocks, the largest among them.
constexpr int kMany = 12000;

TEST(JsonArena, ALargeTreeReadsAsOneBuiltInMemory) {
  const JsonValue v = read(listText(kMany));
  ASSERT_EQ(v.items.size(), std::size_t(kMany));
  EXPECT_TRUE(same(v, listValue(kMany), false));
  // Repeated keys are kept, in order; find gives the first.
  const JsonValue& last = v.items.back();
  ASSERT_EQ(last.members.size(), 7u);
  EXPECT_EQ(last.find("k")->number, 1);
  EXPECT_EQ(last.members[6].second.number, 2);
  EXPECT_EQ(last.find("esc\"key")->text, "tab\there \xC3\xA9 \"q\" \\ " + std::to_string(kMany - 1));
  // A copy is a heap tree with the same contents and positions.
  const JsonValue copy = v;
  EXPECT_TRUE(same(copy, v));
  EXPECT_EQ(deduv::jsonValueText(copy, 0), deduv::jsonValueText(v, 0));
}

// A fault after k good entries, for k spread over the blocks: the same
// message (line and column) as the fault alone at that place would give,
// and the entries before it kept.
TEST(JsonArena, FaultsAtEveryPlaceKeepTheEntriesBefore) {
  const std::string prefix = "the file isn't valid JSON: ";
  for (const int k : {0, 1, 2, 3, 255, 256, 257, 1000, 4095, 4096, 9999, 20000, kMany - 1}) {
    std::string text = "[";
    for (int i = 0; i < k; ++i) text += entryText(i) + ",\n";
    const std::size_t faultAt = text.size() + 9;  // the next entry's first value
    text += entryText(k);
    text[faultAt] = '#';
    text += "]";
    JsonReader reader(text);
    JsonValue v;
    EXPECT_FALSE(reader.readValue(v, 0));
    const std::string expected =
        prefix + "unexpected character (line " + std::to_string(k + 1) + (k ? ", column 10)" : ", column 11)");
    EXPECT_EQ(reader.error(), expected) << k;
    ASSERT_EQ(v.items.size(), std::size_t(k)) << k;
    if (k) {
      EXPECT_TRUE(same(v.items.back(), entryValue(k - 1), false)) << k;
    }
    EXPECT_EQ(text.substr(faultAt - 8, 9), "\"name\": #");
  }
}

// Deeply nested values, then every level moved out of its tree in turn,
// the tree dropped, and the level read again.
TEST(JsonArena, DeepValuesMovedOutOutliveTheirTree) {
  std::string text;
  // An object and a list a level: 64 levels below the root, the most the reader takes.
  for (int i = 0; i < 32; ++i) text += "{\"n\": " + std::to_string(i) + ", \"in\": [\"level text long enough " + std::to_string(i) + "\", ";
  text += "0";
  for (int i = 0; i < 32; ++i) text += "]}";
  const JsonValue parsed = read(text);
  const JsonValue reference(parsed);  // a heap copy
  for (int depth = 0; depth < 32; depth += 5) {
    JsonValue moved;
    JsonValue expected;
    {
      JsonValue tree = read(text);
      JsonValue* at = &tree;
      const JsonValue* ref = &reference;
      for (int i = 0; i < depth; ++i) at = &at->members[1].second.items[1], ref = &ref->members[1].second.items[1];
      expected = *ref;
      moved = std::move(*at);
    }  // the tree and its arena are gone
    EXPECT_TRUE(same(moved, expected)) << depth;
    EXPECT_EQ(moved.find("n")->number, depth);
  }
}

// Trees moved whole (the root takes its arena along), kept in a growing
// vector, destroyed in an order other than they were made.
TEST(JsonArena, MovedTreesKeepTheirArena) {
  std::vector<JsonValue> trees;
  std::vector<JsonValue> copies;
  for (int i = 0; i < 40; ++i) {
    trees.push_back(read(listText(50 + i)));
    copies.push_back(trees.back());
  }
  for (std::size_t i = 0; i < trees.size(); i += 2) trees[i] = JsonValue();
  for (std::size_t i = 1; i < trees.size(); i += 2) EXPECT_TRUE(same(trees[i], copies[i])) << i;
  // A tree moved into one of its own values' places.
  JsonValue tree = read(listText(30));
  const JsonValue third = JsonValue(tree.items[3]);
  tree = std::move(tree.items[3]);
  EXPECT_TRUE(same(tree, third));
  JsonValue box = read(listText(5));
  box = std::move(box.items[4].members[5].second);
  EXPECT_TRUE(same(box, entryValue(4).members[5].second, false));
}

// Arrays filled by the read, then grown, cut and added to in place:
// their elements move to new storage within the same tree.
TEST(JsonArena, ReadArraysChangeInPlace) {
  JsonValue v = read(listText(300));
  JsonValue expected = listValue(300);
  for (int i = 0; i < 700; ++i) {
    v.items.push_back(entryValue(300 + i));
    expected.items.push_back(entryValue(300 + i));
  }
  v.items.erase(v.items.begin() + 10);
  expected.items.erase(expected.items.begin() + 10);
  v.items.insert(v.items.end(), v.items.begin(), v.items.begin() + 50);  // from itself
  expected.items.insert(expected.items.end(), expected.items.begin(), expected.items.begin() + 50);
  v.items[7].set("k", JsonValue("replaced"));
  expected.items[7].set("k", JsonValue("replaced"));
  v.items[8].erase("k");
  expected.items[8].erase("k");
  v.items[9].members.emplace_back("added", JsonValue(9.0));
  expected.items[9].members.emplace_back("added", JsonValue(9.0));
  v.items.resize(900);
  expected.items.resize(900);
  EXPECT_TRUE(same(v, expected, false));
  EXPECT_EQ(v.items[8].find("k")->number, 2);  // the repeated key's second
  EXPECT_EQ(v.items[8].keyOffsets.size(), 6u);
  EXPECT_EQ(v.items[9].find("added")->number, 9);
  EXPECT_EQ(deduv::jsonValueText(v, 0), deduv::jsonValueText(expected, 0));
}

// A read into a value that lies in another tree keeps both readable, with
// either dropped first.
TEST(JsonArena, ReadIntoAValueOfAnotherTree) {
  const std::string more = R"({"x": [1, 2, 3], "y": "a text long enough to need the heap"})";
  for (const bool outerFirst : {true, false}) {
    JsonValue outer = read(listText(20));
    JsonValue& inner = outer.items[2].members[5].second;  // {"w": 2.5, "list": [...]}
    JsonReader reader(more);
    ASSERT_TRUE(reader.readValue(inner, 0)) << reader.error();
    ASSERT_EQ(inner.members.size(), 4u);
    EXPECT_EQ(inner.find("x")->items[2].number, 3);
    JsonValue kept;
    if (outerFirst) {
      kept = JsonValue(inner);
      JsonValue taken = std::move(inner);
      outer = JsonValue();
      EXPECT_TRUE(same(taken, kept));
    } else {
      kept = JsonValue(outer);
      JsonValue taken = std::move(outer);
      EXPECT_TRUE(same(taken, kept));
    }
  }
}

// The array on its own: arena and heap storage, growth, erase and insert
// of elements that own memory, copies independent of the original.
TEST(JsonArena, ArrayKeepsItsElements) {
  JsonArena arena(16);
  JsonArray<std::string> a;
  a.reserveIn(arena, 3);
  EXPECT_TRUE(a.inArena());
  EXPECT_EQ(a.capacity(), 3u);
  std::vector<std::string> expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string s = "element " + std::to_string(i) + " long enough to live on the heap";
    a.push_back(s);
    expected.push_back(s);
    if (i % 97 == 5) {
      a.erase(a.begin() + i / 3);
      expected.erase(expected.begin() + i / 3);
    }
  }
  EXPECT_FALSE(a.inArena());
  const std::vector<std::string> first(expected.begin(), expected.begin() + 9);
  a.insert(a.begin() + 4, first.begin(), first.end());
  expected.insert(expected.begin() + 4, first.begin(), first.end());
  a.emplace_back(a.front());  // from itself, as it grows
  expected.push_back(expected.front());
  const JsonArray<std::string> copy = a;
  a.clear();
  ASSERT_EQ(copy.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(copy[i], expected[i]) << i;
  EXPECT_THROW(copy.at(copy.size()), std::out_of_range);
  // Blocks of every size, large requests among small ones.
  JsonArena blocks(1);
  for (std::size_t bytes : {1u, 8u, 1000u, 7u, 100000u, 3u, 5000000u, 64u}) {
    auto* p = static_cast<unsigned char*>(blocks.allocate(bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(i);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
