#pragma once
// Field readers: each looks one key up in an object, checks its kind and
// range, stores it when good and otherwise files one problem in the World
// ("path: message"). They return false (leaving the caller's default) when
// the key is absent or the value was refused. Nothing throws.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/number_text.h"
#include "scene/json.h"
#include "scene/keys.h"
#include "scene/world.h"

namespace deduv {

void addError(World& world, const std::string& path, const std::string& message);
void addWarning(World& world, const std::string& path, const std::string& message);
// The same for a whole line given in parts ("path: message" already split
// where the caller has its pieces): put together in one allocation.
void addErrorLine(World& world, std::initializer_list<std::string_view> parts);
void addWarningLine(World& world, std::initializer_list<std::string_view> parts);
std::string keyPath(std::string_view objectPath, std::string_view key);

// The path of an object the readers are in, for their messages: a path, or
// a path and a key below it ("pieces[3].letters"), put together only when
// a message asks for it.
class ObjectPath {
 public:
  ObjectPath(const char* path) : path_(path) {}
  ObjectPath(std::string_view path) : path_(path) {}
  ObjectPath(const std::string& path) : path_(path) {}
  ObjectPath(std::string_view path, std::string_view key) : path_(path), key_(key), keyed_(true) {}
  std::string text() const { return keyed_ ? keyPath(path_, key_) : std::string(path_); }
  std::string keyPathTo(std::string_view key) const { return keyPath(keyed_ ? text() : path_, key); }

 private:
  std::string_view path_, key_;
  bool keyed_ = false;
};

// Keys and paths are views: most are literals, and the message's path is
// only put together when there is a message. The key is looked up inline:
// most keys asked after are absent, which a literal key's mask bit answers
// in a test or two.
// The value found for key in an object, checked and stored (readNumber and
// the others below, once the key is found).
bool readNumberValue(World& world, const JsonValue& v, std::string_view key, double& out, const ObjectPath& objectPath,
                     double min, double max, const char* unit);
bool readTextValue(World& world, const JsonValue& v, std::string_view key, std::string& out,
                   const ObjectPath& objectPath);
bool readBoolValue(World& world, const JsonValue& v, std::string_view key, bool& out, const ObjectPath& objectPath);
bool readColourValue(World& world, const JsonValue& v, std::string_view key, std::array<double, 3>& out,
                     const ObjectPath& objectPath);

// Numbers must be finite and within [min, max]; unit is " (seconds)" and the like.
inline bool readNumber(World& world, const JsonValue& object, std::string_view key, double& out,
                       const ObjectPath& objectPath, double min, double max, const char* unit = "") {
  const JsonValue* v = object.find(key);
  return v && readNumberValue(world, *v, key, out, objectPath, min, max, unit);
}
inline bool readText(World& world, const JsonValue& object, std::string_view key, std::string& out,
                     const ObjectPath& objectPath) {
  const JsonValue* v = object.find(key);
  return v && readTextValue(world, *v, key, out, objectPath);
}
inline bool readBool(World& world, const JsonValue& object, std::string_view key, bool& out,
                     const ObjectPath& objectPath) {
  const JsonValue* v = object.find(key);
  return v && readBoolValue(world, *v, key, out, objectPath);
}
// "#rrggbb" or [r, g, b] (each limited to 0..1).
inline bool readColour(World& world, const JsonValue& object, std::string_view key, std::array<double, 3>& out,
                       const ObjectPath& objectPath) {
  const JsonValue* v = object.find(key);
  return v && readColourValue(world, *v, key, out, objectPath);
}
bool readNumberPair(World& world, const JsonValue& object, std::string_view key, double& outA, double& outB,
                    const ObjectPath& objectPath, const std::string& description);
// As readNumberPair, and each number within [min, max]; outside, the error
// "<path>: <n> is out of range (<min> to <max>)" and both keep their values.
bool readNumberPair(World& world, const JsonValue& object, std::string_view key, double& outA, double& outB,
                    const ObjectPath& objectPath, const std::string& description, double min, double max);
bool readStagePoint(World& world, const JsonValue& object, std::string_view key, std::array<double, 3>& out,
                    const ObjectPath& objectPath);
// A number, or the name (optionally "=name") of a number in the World's data.
bool readDataNumber(World& world, const JsonValue& value, const std::string& path, double& out);

bool parseHexColour(const std::string& text, std::array<double, 3>& out);
double numberOr(const JsonValue* object, std::string_view key, double fallback);
void textList(const JsonValue* object, std::string_view key, std::vector<std::string>& out);

// One warning per member outside "note" and the allowed list, with a
// "did you mean" when an allowed name lies within edit distance 3.
void warnUnknownKeys(World& world, const JsonValue& object, const ObjectPath& objectPath,
                     const std::vector<std::string>& allowed);
void warnUnknownKeys(World& world, const JsonValue& object, const ObjectPath& objectPath,
                     std::initializer_list<std::string_view> allowed);
void warnUnknownKeys(World& world, const JsonValue& object, const ObjectPath& objectPath, KeyList allowed);

// A long allowed list read for every item: its names in an open-addressed
// table (a quarter full at most), so a key is mostly answered by one slot
// and one compare.
class KeyNames {
 public:
  KeyNames(std::initializer_list<std::string_view> names);
  explicit KeyNames(std::vector<std::string> names);
  explicit KeyNames(KeyList names);
  bool has(std::string_view key) const {
    for (std::size_t s = slotOf(key);; s = (s + 1) & mask_) {
      const uint32_t at = slots_[s];
      if (at == 0) return false;
      if (JsonValue::sameKey(names_[at - 1u], key)) return true;
    }
  }
  const std::vector<std::string>& names() const { return names_; }  // in the order given

 private:
  // From the length and the first, middle and last bytes, mixed by one
  // multiply; the high bits pick the slot.
  std::size_t slotOf(std::string_view key) const {
    const std::size_t n = key.size();
    const uint64_t x = n == 0 ? 0
                              : uint64_t(n) | uint64_t(static_cast<unsigned char>(key[0])) << 16 |
                                    uint64_t(static_cast<unsigned char>(key[n / 2])) << 24 |
                                    uint64_t(static_cast<unsigned char>(key[n - 1])) << 32;
    return std::size_t((x * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void fillSlots();
  std::vector<std::string> names_;
  std::vector<uint32_t> slots_;  // index into names_ plus one; 0 empty
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
};
void warnUnknownKeys(World& world, const JsonValue& object, const ObjectPath& objectPath, const KeyNames& allowed);

// Text the file gave, made safe to show in a one-line message: control
// letters (a NUL, a line feed, C1, the direction controls: see
// platform::letterAt) are written the way JSON escapes them ("\u0000",
// "\n", "\u202e"), a byte that is no UTF-8 as "\xHH"; every other letter
// is kept.
std::string printableText(const std::string& text);

// Text on one line of a report (view, shots): each control letter as "?".
std::string oneLineText(const std::string& text);

// The text cut to at most maxBytes without splitting a UTF-8 letter.
std::string cutAtLetter(const std::string& text, std::size_t maxBytes);

// base + " (\"name\")", the path of a named item. Every message about
// the item repeats its path, so a long name is cut (at a character
// boundary, with "...") and its control bytes escaped.
std::string namedPath(std::string_view base, const std::string& name);
// "list[index]" (the list's name at most 12 bytes) written into room,
// without an allocation: the paths of items read by the thousand.
inline std::string_view indexedPath(char (&room)[40], std::string_view list, int64_t index) {
  const std::size_t head = std::min<std::size_t>(list.size(), 12);
  std::memcpy(room, list.data(), head);
  room[head] = '[';
  char* end = std::to_chars(room + head + 1, room + sizeof room - 1, index).ptr;
  *end++ = ']';
  return std::string_view(room, std::size_t(end - room));
}
// Whether namedPath shows the name as it is (short, plain ASCII), so
// a message can put base, " (\"", name and "\")" together itself.
bool isPlainName(const std::string& name);

// The parts one after another, in one allocation: for messages a scene
// may make by the thousand.
std::string joinText(std::initializer_list<std::string_view> parts);

int editDistance(const std::string& a, const std::string& b);
std::string lowerCase(std::string text);
// Whether lowerCase(text) == lower, compared in place without a copy.
inline bool lowerCaseIs(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}
using platform::numberText;          // "%g"
std::string secondsText(double x);  // "%.2f s", as long as the value needs
std::string fixed3(double x);       // "%.3f" without trailing zeros; never "-0"

}  // namespace deduv
