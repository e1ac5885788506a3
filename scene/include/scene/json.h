#pragma once
// The scene reader's JSON: a strict recursive-descent reader whose one
// failure message names the line and column, and a value tree that keeps
// where each value (and each member's key) lies in the source, so a value
// can later be rewritten in place.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scene/json_array.h"

namespace deduv {

enum JsonKind : int32_t {
  JsonNull = 0,
  JsonBool = 1,
  JsonNumber = 2,
  JsonText = 3,
  JsonList = 4,
  JsonObject = 5,
};

struct JsonValue;
class FrozenJson;
// Moving within one array of a tree: arena storage may come along.
void relocateJsonElement(JsonValue* to, JsonValue& from);
void relocateJsonElement(std::pair<std::string, JsonValue>* to, std::pair<std::string, JsonValue>& from);

// A value read from a file keeps its lists and members in an arena the
// read made, owned by the value it was read into (the root) and freed
// with it. Copies live on the heap. A value moved out of such a tree (a
// value that is not the root) is copied onto the heap instead, so it
// never points into an arena that may be freed before it.
struct JsonValue {
  JsonKind kind = JsonNull;
  bool boolean = false;

 private:
  // The arena this value's read made; declared before the arrays, so
  // freed after them.
  std::unique_ptr<JsonArena> arena_;

 public:
  // 96 bytes: a member (its key and value) is two cache lines. The key
  // mask find uses lies with the members (their array's tag).
  double number = 0.0;
  std::string text;
  JsonArray<JsonValue> items;
  JsonArray<std::pair<std::string, JsonValue>> members;  // source order, repeated keys kept
  JsonArray<uint64_t> keyOffsets;                        // offset of each member key's opening quote
  uint64_t textBegin = 0, textEnd = 0;                   // the value's bytes in the source

  JsonValue() noexcept {}  // user-provided: a value made in place is not zeroed whole first
  explicit JsonValue(bool b) : kind(JsonBool), boolean(b) {}
  explicit JsonValue(double x) : kind(JsonNumber), number(x) {}
  explicit JsonValue(std::string s) : kind(JsonText), text(std::move(s)) {}
  explicit JsonValue(const char* s) : kind(JsonText), text(s) {}
  explicit JsonValue(std::vector<JsonValue> list);
  explicit JsonValue(std::vector<std::pair<std::string, JsonValue>> object);
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue() = default;

  // The first member with exactly this key; none on other kinds. Inline:
  // readers look keys up by the thousand, most keys are literals and most
  // lookups ask after a key the object doesn't have, which the key mask
  // answers without a scan.
  [[gnu::always_inline]] const JsonValue* find(std::string_view key) const {
    if (members.tagged() && !(members.tag() & keyBit(key))) return nullptr;
    for (const auto& m : members)
      if (sameKey(m.first, key)) return &m.second;
    return nullptr;
  }
  // Keys are short: compared in two overlapping words (or single bytes)
  // without a call, the middle of a key past 16 bytes by memcmp.
  [[gnu::always_inline]] static bool sameKey(const std::string& a, std::string_view b) {
    const std::size_t n = b.size();
    if (a.size() != n) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8) {
      if (word<uint64_t>(x) != word<uint64_t>(y) || word<uint64_t>(x + n - 8) != word<uint64_t>(y + n - 8))
        return false;
      return n <= 16 || std::memcmp(x + 8, y + 8, n - 16) == 0;
    }
    if (n >= 4) return word<uint32_t>(x) == word<uint32_t>(y) && word<uint32_t>(x + n - 4) == word<uint32_t>(y + n - 4);
    return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
  }
  template <class Word>
  [[gnu::always_inline]] static Word word(const char* at) {
    Word w;
    std::memcpy(&w, at, sizeof w);
    return w;
  }
  // Replaces the first member with this key, or appends one.
  void set(const std::string& key, const JsonValue& value);
  // Removes the first member with exactly this key (and its key offset);
  // nothing when there is none or this is not an object.
  void erase(const std::string& key);
  const char* kindName() const;

  // One of 64 bits per key, from its length and first and last bytes.
  [[gnu::always_inline]] static uint64_t keyBit(std::string_view key) {
    if (key.empty()) return 1;
    const unsigned h = unsigned(key.size()) * 7u + unsigned(static_cast<unsigned char>(key.front())) * 3u +
                       unsigned(static_cast<unsigned char>(key.back()));
    return uint64_t(1) << (h & 63u);
  }
  // Marks the members' keys as all there are, for find. Any change to the
  // members other than by set and erase turns the mask off; keys are only
  // renamed through set and erase.
  void maskKeys() {
    uint64_t mask = 0;
    for (const auto& m : members) mask |= keyBit(m.first);
    members.setTag(mask);
  }

 private:
  friend class JsonReader;  // hands over its arena
  friend class FrozenJson;  // frees its arena without a walk
  friend void relocateJsonElement(JsonValue* to, JsonValue& from);
  friend void relocateJsonElement(std::pair<std::string, JsonValue>* to, std::pair<std::string, JsonValue>& from);
  // Takes everything, arena storage included; this value must be empty.
  void takeAll(JsonValue& other) noexcept;
  // A copy of everything but the arena; this value must be empty.
  void copyAll(const JsonValue& other);
  // Whether this value, or one below it, keeps arena storage it does not own.
  bool borrowsArena() const;
};

inline void JsonValue::takeAll(JsonValue& other) noexcept {
  kind = other.kind;
  boolean = other.boolean;
  arena_ = std::move(other.arena_);
  number = other.number;
  text = std::move(other.text);
  items = std::move(other.items);
  members = std::move(other.members);
  keyOffsets = std::move(other.keyOffsets);
  textBegin = other.textBegin;
  textEnd = other.textEnd;
}

inline void relocateJsonElement(JsonValue* to, JsonValue& from) {
  ::new (static_cast<void*>(to)) JsonValue();
  to->takeAll(from);
  from.~JsonValue();
}
inline void relocateJsonElement(std::pair<std::string, JsonValue>* to, std::pair<std::string, JsonValue>& from) {
  ::new (static_cast<void*>(to)) std::pair<std::string, JsonValue>(std::move(from.first), JsonValue());
  to->second.takeAll(from.second);
  from.~pair();
}

// Reads one value from text (which must outlive the reader). Stops at the
// first fault; error() then holds one sentence with its line and column.
// Whatever follows the value is the caller's business.
class JsonReader {
 public:
  explicit JsonReader(const std::string& source) : text(source) {}
  JsonReader(std::string&&) = delete;  // the text must outlive the reader

  bool readValue(JsonValue& out, int depth);
  bool parseValue(JsonValue& out, int depth);
  bool readString(std::string& out);
  void skipSpace();
  bool fail(const char* message);
  const std::string& error() const { return error_; }

  const std::string& text;
  uint64_t pos = 0;

  static constexpr int kMaxDepth = 64;
  // Each value costs far more memory than its text; this bounds what one
  // read can allocate whatever the file holds.
  static constexpr uint64_t kMaxValues = 1000000;

 private:
  bool parseOne(JsonValue& out, int depth);
  JsonArena& arena();
  bool readObject(JsonValue& out, int depth);
  bool readList(JsonValue& out, int depth);
  bool readNumber(JsonValue& out);
  bool expectColon();
  std::string error_;
  uint64_t values_ = 0;
  // While a value is read, the arena its lists and objects go in; handed
  // to that value when the read ends.
  bool reading_ = false;
  std::unique_ptr<JsonArena> arena_;
  // For a FrozenJson's read: where each text's own heap storage is listed
  // (null otherwise), and whether a list or object was kept off the arena.
  friend class FrozenJson;
  std::vector<void*>* longTexts_ = nullptr;
  bool offArena_ = false;
  // Lists the heap storage of v's own text and of its items' and members'
  // keys and texts (not those further down: their containers list them).
  void noteTexts(const JsonValue& v);
  // How many members or items each container holds, found by one quick
  // scan ahead of the reading (strings skipped by the reader's own rules),
  // so each container's vector is made at its exact size and its values
  // read in place. A container the scan did not see (a fault, or a read
  // that started elsewhere) grows as it is read.
  struct Extent {
    uint64_t at;      // the offset of its '{' or '['
    uint32_t commas;  // at its own level
    uint32_t filled;  // anything but blanks inside
  };
  std::vector<Extent> extents_;
  std::size_t nextExtent_ = 0;
  uint64_t scannedTo_ = 0;  // no scan starts again before here
  std::size_t entriesAt(uint64_t open);
  void scanExtents(uint64_t from);
};

// Whitespace as the classic locale has it (never a byte of 0x80 and above).
bool isJsonSpace(unsigned char c);

// A number at text[0..size) as strtod reads it in the classic locale (signs,
// ".5", "5.", exponents, hexadecimal, inf and nan), without the locale and
// without reading past size: the bytes taken, 0 when there is no number.
std::size_t readJsonNumber(const char* text, std::size_t size, double& out);

}  // namespace deduv
