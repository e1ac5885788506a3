#pragma once
// The one JSON value of the film engine and of every reader outside the
// scene reader: a plain deep-copied value, a tolerant reader ("//" comments,
// one trailing comma) whose message gives line and column, a pretty writer,
// and in-place edits: a value read from text remembers where it lay, so a
// document read, changed and written back keeps every byte (comments, the
// author's spelling of numbers) that the change did not touch.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sl {

enum class JsonKind : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

// Where a value lay in the text it was read from. doc 0: made in code.
struct JsonPlace {
  std::uint64_t doc = 0;    // the read it came from
  std::uint64_t lead = 0;   // start of the text before it (a comma, comments, an object key)
  std::uint64_t begin = 0;  // its own bytes, begin..end
  std::uint64_t end = 0;
  std::uint64_t tail = 0;   // arrays and objects: start of the text after their last element
};

struct Json {
  JsonKind kind = JsonKind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;                                 // UTF-8 bytes as read
  std::vector<Json> items;                          // array elements in order
  std::vector<std::pair<std::string, Json>> members;  // insertion order, repeated keys kept
  JsonPlace place;
  // The whole text, on the top value of a read only.
  std::shared_ptr<const std::string> source;

  Json() = default;
  explicit Json(bool b) : kind(JsonKind::Bool), boolean(b) {}
  explicit Json(double x) : kind(JsonKind::Number), number(x) {}
  explicit Json(int x) : kind(JsonKind::Number), number(x) {}
  explicit Json(std::string s) : kind(JsonKind::String), text(std::move(s)) {}
  explicit Json(const char* s) : kind(JsonKind::String), text(s) {}
  static Json array() { Json j; j.kind = JsonKind::Array; return j; }
  static Json object() { Json j; j.kind = JsonKind::Object; return j; }

  bool isObject() const { return kind == JsonKind::Object; }
  bool isArray() const { return kind == JsonKind::Array; }
  bool isString() const { return kind == JsonKind::String; }
  bool isNumber() const { return kind == JsonKind::Number; }

  // The first member with exactly this key; null unless an object.
  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  // Removes the first member with the key; false when none or not an object.
  bool erase(std::string_view key);
  // A non-object first becomes an empty object. An existing member is
  // replaced where it stands (keeping its place in the text), else appended.
  Json& set(std::string_view key, const Json& value);
  // The same, taking value over: it must not be this value or one inside it.
  Json& set(std::string_view key, Json&& value);
  // No kind or bounds check: callers check size() first.
  Json& at(std::size_t i) { return items[i]; }
  const Json& at(std::size_t i) const { return items[i]; }
  // Elements of an array, members of an object, else 0.
  std::size_t size() const;
};

// Equal content (kinds, numbers, texts, elements, members in order; minus
// zero equals zero, as the writers write it); places
// are not compared.
bool jsonEqual(const Json& a, const Json& b);

bool jsonHas(const Json& object, std::string_view key);
double jsonNumber(const Json& object, std::string_view key, double def);
bool jsonBool(const Json& object, std::string_view key, bool def);
std::string jsonString(const Json& object, std::string_view key, const std::string& def);
// An array of two or more whose first two are numbers; outputs untouched otherwise.
bool jsonXY(const Json* value, double& x, double& y);
// An array of two or more; the first two number fields whatever their kinds.
bool jsonXYAny(const Json* value, double& x, double& y);

// 201 nested levels read, the 202nd fails.
constexpr int kJsonMaxDepth = 200;
// Each value costs far more memory than its text: a read holds at most this many.
constexpr std::uint64_t kJsonMaxValues = 4000000;
// Larger files are refused before they are read.
constexpr std::uint64_t kJsonMaxFileBytes = 64u << 20;

// True when text is one value followed by blanks and comments. out is reset
// first; on false, error is "line L, column C: <fault>" and out holds what was
// read before the fault; on true error is left as it was. Numbers that are not
// finite ("-inf", "nan", "1e999") are a "bad number". A \u escape needs four
// hex digits; a surrogate half that is not part of a pair reads as U+FFFD.
bool parseJson(std::string_view text, Json& out, std::string& error);

// Shortest text that reads back as the same double; "0" when not finite.
std::string formatJsonNumber(double x);
// text as a JSON string: quotes, backslashes and control letters (C0, and
// as platform::letterAt says, DEL, C1 and the direction controls) escaped,
// every other byte as it is.
std::string jsonQuoted(std::string_view text);
// Pretty layout, ending in a line feed; where the value came from is ignored.
std::string jsonText(const Json& value);
// The text a read value came from with only the changed values rewritten;
// the pretty layout for a value made in code, or when the edited text would
// not read back as the value.
std::string jsonEditedText(const Json& value);

// "can't open <path>" (with ": it is a named pipe, not a regular file" or
// ": it is over the 64 MiB limit" when that is why), or "<path>: " and the
// reader's message. Only regular files up to kJsonMaxFileBytes are read.
bool readJsonFile(const std::string& path, Json& out, std::string& error);
// jsonEditedText written through a temporary file renamed over path: the old
// file survives any failure. Messages begin "can't write ", "write failed: "
// or "can't replace ".
bool writeJsonFile(const std::string& path, const Json& value, std::string& error);

}  // namespace sl
