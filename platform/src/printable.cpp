#include "platform/printable.h"

namespace platform {
namespace {

bool escapeFollows(std::string_view text, std::size_t i) {
  if (i + 1 >= text.size()) return false;
  const char n = text[i + 1];
  return n == 'n' || n == 'r' || n == 't' || n == '0' || n == 'x' || n == '\\';
}

bool controlCode(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

void hexByte(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

TextLetter letterAt(std::string_view text, std::size_t at) {
  TextLetter letter;
  const unsigned char b = static_cast<unsigned char>(text[at]);
  letter.code = b;
  if (b < 0x80) {
    letter.control = controlCode(b);
    return letter;
  }
  std::size_t size = 0;
  char32_t code = 0, least = 0;
  if (b >= 0xc2 && b <= 0xdf) {
    size = 2;
    code = b & 0x1f;
    least = 0x80;
  } else if (b >= 0xe0 && b <= 0xef) {
    size = 3;
    code = b & 0x0f;
    least = 0x800;
  } else if (b >= 0xf0 && b <= 0xf4) {
    size = 4;
    code = b & 0x07;
    least = 0x10000;
  }
  bool valid = size != 0 && size <= text.size() - at;
  for (std::size_t k = 1; valid && k < size; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[at + k]);
    valid = (c & 0xc0) == 0x80;
    code = code << 6 | (c & 0x3f);
  }
  // Overlong forms and surrogates are not UTF-8: a terminal may still take
  // them for the letter they spell, or for bytes of its own.
  if (!valid || code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    letter.utf8 = false;
    letter.control = true;
    return letter;
  }
  letter.size = size;
  letter.code = code;
  letter.control = controlCode(code);
  return letter;
}

void appendUnicodeEscape(std::string& out, char32_t code) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
}

std::size_t appendJsonLetter(std::string& out, std::string_view text, std::size_t at) {
  const TextLetter letter = letterAt(text, at);
  if (letter.control && letter.utf8)
    appendUnicodeEscape(out, letter.code);
  else
    out.append(text.substr(at, letter.size));
  return letter.size;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const TextLetter letter = letterAt(text, i);
      if (letter.control)
        for (std::size_t k = 0; k < letter.size; ++k) hexByte(out, static_cast<unsigned char>(text[i + k]));
      else
        out.append(text.substr(i, letter.size));
      i += letter.size;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      case '\\': out += escapeFollows(text, i) ? "\\\\" : "\\"; break;
      default:
        if (c < 0x20 || c == 0x7f) hexByte(out, c);
        else out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

std::string printableMessage(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7f) {
      ++i;
      continue;
    }
    const TextLetter letter = letterAt(text, i);
    if (letter.control) return printable(text);
    i += letter.size;
  }
  return std::string(text);
}

}  // namespace platform
