// JSON text: one quoting for every writer, and a whole value written with
// the line layout the goldens and the tools show.
#include "scene/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/printable.h"

namespace deduv {

std::string quoteJsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x7f) {
      // DEL, C1 and the direction controls are JSON's to carry raw, but a
      // terminal shown the text obeys them: escaped, they read back the same.
      i += platform::appendJsonLetter(out, text, i) - 1;
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

namespace {

void appendNumber(std::string& out, double x, int digits) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (x == 0) x = 0;  // no "-0"
  char buffer[64];
  // to_chars, unlike printf, ignores the locale's decimal comma.
  const auto r = digits > 0 ? std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general,
                                            std::min(digits, 17))
                            : std::to_chars(buffer, buffer + sizeof buffer, x);
  const std::string text(buffer, r.ptr);
  out += text == "-0" ? "0" : text;  // a tiny negative number rounded away
}

void appendValue(std::string& out, const JsonValue& v, const std::string& indent, int digits) {
  switch (v.kind) {
    case JsonNull:
      out += "null";
      return;
    case JsonBool:
      out += v.boolean ? "true" : "false";
      return;
    case JsonNumber:
      appendNumber(out, v.number, digits);
      return;
    case JsonText:
      out += quoteJsonString(v.text);
      return;
    case JsonList: {
      bool flat = true;
      for (const JsonValue& item : v.items) flat = flat && item.kind != JsonList && item.kind != JsonObject;
      if (v.items.empty() || (flat && v.items.size() <= 4)) {
        out += '[';
        for (std::size_t i = 0; i < v.items.size(); ++i) {
          if (i) out += ", ";
          appendValue(out, v.items[i], indent, digits);
        }
        out += ']';
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        out += indent + "  ";
        appendValue(out, v.items[i], indent + "  ", digits);
        out += i + 1 < v.items.size() ? ",\n" : "\n";
      }
      out += indent + "]";
      return;
    }
    case JsonObject: {
      if (v.members.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        out += indent + "  " + quoteJsonString(v.members[i].first) + ": ";
        appendValue(out, v.members[i].second, indent + "  ", digits);
        out += i + 1 < v.members.size() ? ",\n" : "\n";
      }
      out += indent + "}";
      return;
    }
  }
}

}  // namespace

std::string jsonValueText(const JsonValue& value, int significantDigits) {
  std::string out;
  appendValue(out, value, "", significantDigits);
  return out + "\n";
}

}  // namespace deduv
