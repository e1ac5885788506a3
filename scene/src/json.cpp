// Strict JSON with friendly messages; numbers always read with a '.'
// decimal point, whatever locale the host has set.
#include "scene/json.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace deduv {
namespace {

locale_t classicLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

void appendUtf8(std::string& out, long code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | ((code >> 12) & 0x0F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

}  // namespace

bool isJsonSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const JsonValue* JsonValue::find(const std::string& key) const {
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

void JsonValue::set(const std::string& key, const JsonValue& value) {
  for (auto& m : members) {
    if (m.first == key) {
      m.second = value;
      return;
    }
  }
  members.emplace_back(key, value);
}

void JsonValue::erase(const std::string& key) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].first != key) continue;
    members.erase(members.begin() + std::ptrdiff_t(i));
    if (i < keyOffsets.size()) keyOffsets.erase(keyOffsets.begin() + std::ptrdiff_t(i));
    return;
  }
}

const char* JsonValue::kindName() const {
  switch (kind) {
    case JsonNull: return "null";
    case JsonBool: return "true/false";
    case JsonNumber: return "a number";
    case JsonText: return "text";
    case JsonList: return "a list";
    default: return "an object";
  }
}

void JsonReader::skipSpace() {
  while (pos < text.size() && isJsonSpace(static_cast<unsigned char>(text[pos]))) ++pos;
}

bool JsonReader::fail(const char* message) {
  if (!error_.empty()) return false;
  long line = 1, column = 1;
  const uint64_t end = pos < text.size() ? pos : text.size();
  for (uint64_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "the file isn't valid JSON: %s (line %ld, column %ld)", message, line, column);
  error_ = buf;
  return false;
}

bool JsonReader::readValue(JsonValue& out, int depth) {
  skipSpace();
  const uint64_t begin = pos;
  const bool ok = ++values_ > kMaxValues ? fail("too many values (a scene file may hold 1000000)")
                                         : parseValue(out, depth);
  out.textBegin = begin;
  out.textEnd = pos;
  return ok;
}

bool JsonReader::parseValue(JsonValue& out, int depth) {
  if (depth > kMaxDepth) return fail("nested too deeply");
  skipSpace();
  if (pos >= text.size()) return fail("unexpected end of file");
  const char c = text[pos];
  const std::size_t left = text.size() - pos;
  if (c == '{') return readObject(out, depth);
  if (c == '[') return readList(out, depth);
  if (c == '"') {
    out.kind = JsonText;
    return readString(out.text);
  }
  if (left >= 4 && text.compare(pos, 4, "true") == 0) {
    out.kind = JsonBool;
    out.boolean = true;
    pos += 4;
    return true;
  }
  if (left >= 5 && text.compare(pos, 5, "false") == 0) {
    out.kind = JsonBool;
    out.boolean = false;
    pos += 5;
    return true;
  }
  if (left >= 4 && text.compare(pos, 4, "null") == 0) {
    out.kind = JsonNull;
    pos += 4;
    return true;
  }
  if (c == '/') return fail("comments aren't allowed in JSON (use a \"note\" key instead)");
  // strtod_l skips leading blanks itself; there are none here (skipped above).
  const char* start = text.c_str() + pos;
  char* stop = nullptr;
  const double x = strtod_l(start, &stop, classicLocale());
  if (stop == start) return fail("unexpected character");
  out.kind = JsonNumber;
  out.number = x;
  pos += uint64_t(stop - start);
  return true;
}

bool JsonReader::readObject(JsonValue& out, int depth) {
  ++pos;  // '{'
  out.kind = JsonObject;
  skipSpace();
  if (pos < text.size() && text[pos] == '}') {
    ++pos;
    return true;
  }
  for (;;) {
    skipSpace();
    const uint64_t keyAt = pos;
    std::string key;
    if (!readString(key)) return false;
    skipSpace();
    if (pos >= text.size() || text[pos] != ':') return fail("expected ':' after a key");
    ++pos;
    JsonValue value;
    if (!readValue(value, depth + 1)) return false;
    out.members.emplace_back(std::move(key), std::move(value));
    out.keyOffsets.push_back(keyAt);
    skipSpace();
    if (pos >= text.size()) return fail("expected ',' or '}' (missing comma?)");
    if (text[pos] == '}') {
      ++pos;
      return true;
    }
    if (text[pos] != ',') return fail("expected ',' or '}' (missing comma?)");
    ++pos;
    skipSpace();
    if (pos < text.size() && text[pos] == '}') return fail("a comma before '}' (remove the last comma)");
  }
}

bool JsonReader::readList(JsonValue& out, int depth) {
  ++pos;  // '['
  out.kind = JsonList;
  skipSpace();
  if (pos < text.size() && text[pos] == ']') {
    ++pos;
    return true;
  }
  for (;;) {
    JsonValue item;
    if (!readValue(item, depth + 1)) return false;
    out.items.push_back(std::move(item));
    skipSpace();
    if (pos < text.size() && text[pos] == ']') {
      ++pos;
      return true;
    }
    if (pos >= text.size() || text[pos] != ',') return fail("expected ',' or ']' (missing comma?)");
    ++pos;
    skipSpace();
    if (pos < text.size() && text[pos] == ']') return fail("a comma before ']' (remove the last comma)");
  }
}

bool JsonReader::readString(std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return fail("expected a string in double quotes");
  ++pos;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == '"') return true;
    if (c == '\n') return fail("a string runs past the end of the line (missing closing quote?)");
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= text.size()) {  // a backslash as the very last byte
      out += c;
      continue;
    }
    const char e = text[pos++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b':
      case 'f': break;
      case 'u':
        if (text.size() - pos >= 4) {
          char hex[5];
          std::memcpy(hex, text.data() + pos, 4);
          hex[4] = 0;
          pos += 4;
          appendUtf8(out, std::strtol(hex, nullptr, 16));
        } else {
          out += 'u';
        }
        break;
      default: out += e; break;
    }
  }
  return fail("unterminated string");
}

}  // namespace deduv
