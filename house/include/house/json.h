#pragma once
// A JSON value and a strict, small parser for short documents from outside
// (the update manifest). The parser answers only whether the whole text is
// one value; it gives no error text or position.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sl {

struct Json {
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string string;                                // UTF-8 bytes
  std::vector<Json> elements;                        // in order
  struct Member;
  std::vector<Member> members;  // in order, duplicates kept

  bool isObject() const { return kind == Kind::Object; }
  bool isString() const { return kind == Kind::String; }
  bool isNumber() const { return kind == Kind::Number; }

  // The first member whose key equals key byte for byte; nullptr when this
  // is not an object or has no such member.
  const Json* find(std::string_view key) const;
};

struct Json::Member {
  std::string key;
  Json value;
};

}  // namespace sl

namespace house {

// Nesting deeper than this fails: 64 nested arrays pass, 65 fail.
constexpr int kJsonMaxDepth = 64;
// Longer texts fail before any parsing.
constexpr std::size_t kJsonMaxText = 1u << 20;

// True when text is one JSON value followed by nothing but blanks (space,
// tab, CR, LF); out then holds it. On false out is null. Never throws for
// bad input. A byte-order mark is not skipped. A number is a run of digits,
// signs, dots and exponent letters that must read whole as one number
// ("1.2.3" and "-" fail). A \u escape of a high surrogate pairs only with a
// following low one; unpaired halves are kept alone, so the output never
// holds a code point past U+10FFFF.
bool parseJsonSimple(std::string_view text, sl::Json& out);

// The text of the first member named key when it is a string; else empty.
std::string jsonStringMember(const sl::Json& value, std::string_view key);

}  // namespace house
