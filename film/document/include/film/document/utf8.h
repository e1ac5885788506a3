#pragma once
// The two byte-level steps of reading JSON escapes, shared by the readers
// over sl::Json.
#include <string>

namespace sl {

// 0..15 for a hex digit of either case, else -1.
int hexDigitValue(char c);

// The code point as UTF-8 (one to four bytes); callers pass no surrogate
// and nothing beyond U+10FFFF.
void appendUtf8(std::string& out, unsigned codePoint);

}  // namespace sl
