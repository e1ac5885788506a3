#pragma once
// A strict, small parser for short documents from outside (the update
// manifest) over the film engine's JSON value. It answers only whether the
// whole text is one value; it gives no error text or position.
#include <cstddef>
#include <string>
#include <string_view>

#include "film/document/json.h"


namespace house {

// Nesting deeper than this fails: 64 nested arrays pass, 65 fail.
constexpr int kJsonMaxDepth = 64;
// Longer texts fail before any parsing.
constexpr std::size_t kJsonMaxText = 1u << 20;

// True when text is one JSON value followed by nothing but blanks (space,
// tab, CR, LF); out then holds it. On false out is null. Never throws for
// bad input. A byte-order mark is not skipped. A number is a run of digits,
// signs, dots and exponent letters that must read whole as one number
// ("1.2.3" and "-" fail) and must be finite ("1e400" fails). A \u escape of
// a high surrogate pairs only with a following low one; a half that is not
// part of a pair reads as U+FFFD, so the output is always valid UTF-8 where
// the escapes are concerned.
bool parseJsonSimple(std::string_view text, sl::Json& out);

// The text of the first member named key when it is a string; else empty.
std::string jsonStringMember(const sl::Json& value, std::string_view key);

}  // namespace house
