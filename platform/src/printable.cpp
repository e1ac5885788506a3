#include "platform/printable.h"

namespace platform {
namespace {

bool escapeFollows(std::string_view text, std::size_t i) {
  if (i + 1 >= text.size()) return false;
  const char n = text[i + 1];
  return n == 'n' || n == 'r' || n == 't' || n == '0' || n == 'x' || n == '\\';
}

}  // namespace

std::string printable(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      case '\\':
        out += escapeFollows(text, i) ? "\\\\" : "\\";
        continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string printableMessage(std::string_view text) {
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return printable(text);
  }
  return std::string(text);
}

}  // namespace platform
