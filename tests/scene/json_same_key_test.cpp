// Key comparison in find(): the word-at-a-time form against plain string
// equality, for every length up to past two words and a change at every
// place (first, middle, last byte, the bytes the words overlap on), with
// NUL and high bytes among them.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scene/json.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::JsonValue;

TEST(JsonSameKey, MatchesStringEqualityForEveryLengthAndChangedByte) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string key;
    for (std::size_t i = 0; i < n; ++i) key += char('a' + i % 26);
    if (n > 5) key[5] = '\0';
    if (n > 9) key[9] = char(0xff);
    EXPECT_TRUE(JsonValue::sameKey(key, key)) << n;
    const std::string copy = key;  // apart in memory
    EXPECT_TRUE(JsonValue::sameKey(key, std::string_view(copy))) << n;
    for (std::size_t at = 0; at < n; ++at) {
      for (const char to : {'\0', char(0xff), 'Z', char(key[at] ^ 1)}) {
        std::string other = key;
        other[at] = to;
        EXPECT_EQ(JsonValue::sameKey(key, other), key == other) << n << " at " << at;
      }
    }
    // A key one byte longer or shorter never matches, whatever it holds.
    EXPECT_FALSE(JsonValue::sameKey(key, key + 'x')) << n;
    if (n) {
      EXPECT_FALSE(JsonValue::sameKey(key, std::string_view(key).substr(0, n - 1))) << n;
    }
  }
}

TEST(JsonSameKey, FindUsesItForEveryMember) {
  std::vector<std::pair<std::string, JsonValue>> members;
  const std::string names[] = {"", "a", "ab", "abc", "abcd", "abcdefg", "abcdefgh", "abcdefghijklmnop",
                               "abcdefghijklmnopq", "abcdefghijklmnopqrstuvwxyz0123456789"};
  for (std::size_t i = 0; i < std::size(names); ++i) members.emplace_back(names[i], JsonValue(double(i)));
  const JsonValue object(members);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const JsonValue* v = object.find(names[i]);
    ASSERT_NE(v, nullptr) << names[i];
    EXPECT_EQ(v->number, double(i));
  }
  EXPECT_EQ(object.find("abcdefghijklmnopqrstuvwxyz0123456788"), nullptr);
  EXPECT_EQ(object.find("abcdefghijklmnoq"), nullptr);
  EXPECT_EQ(object.find("abce"), nullptr);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
