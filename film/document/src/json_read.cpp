// The film JSON reader: recursive descent bounded by the nesting limit and a
// count of values, numbers in the classic locale whatever the host set.
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "film/document/json.h"
#include "film/document/utf8.h"
#include "json_reader.h"

namespace sl {

namespace {

// Made at the first number and kept for the process. Under a host locale with a decimal comma,
// plain strtod would stop at the dot and read 1.5 as 1.
locale_t classicLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

// Atomic, so parses on several threads get different numbers. Counting starts at 1, and each
// value's place carries the number of its parse.
std::uint64_t nextDocument() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// Written for half of a surrogate pair that stands alone, since UTF-8 has no form for one.
constexpr unsigned kReplacement = 0xFFFD;

}  // namespace

bool JsonReader::fail(const char* message) {
  if (!error_.empty()) return false;
  std::uint64_t line = 1, column = 1;
  const std::size_t end = std::min<std::size_t>(pos, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
  return false;
}

// A comment runs up to its line feed, which the next round skips as a blank. A single slash is
// left for the caller to refuse.
void JsonReader::skipBlanks() {
  for (;;) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\t'))
      ++pos;
    if (pos + 1 < text.size() && text[pos] == '/' && text[pos + 1] == '/') {
      const std::size_t lf = text.find('\n', pos);
      pos = lf == std::string_view::npos ? text.size() : lf;
      continue;
    }
    return;
  }
}

bool JsonReader::readHex4(unsigned& code) {
  // Needs pos to be within the text, or the unsigned subtraction would wrap. pos moves only once
  // all four digits are good.
  if (text.size() - pos < 4) return false;
  code = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = hexDigitValue(text[pos + std::size_t(i)]);
    if (h < 0) return false;
    code = code * 16 + unsigned(h);
  }
  pos += 4;
  return true;
}

// Appends to out without clearing it, so callers pass an empty string. On success pos is just past
// the closing quote.
bool JsonReader::readString(std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return fail("expected a string");
  ++pos;
  for (;;) {
    // Plain bytes in runs: a long text costs one append per run.
    std::size_t run = pos;
    while (run < text.size() && text[run] != '"' && text[run] != '\\') ++run;
    out.append(text.data() + pos, run - pos);
    pos = run;
    if (pos >= text.size()) return fail("a string never ends (missing \")");
    if (text[pos] == '"') {
      ++pos;
      return true;
    }
    ++pos;  // the backslash
    if (pos >= text.size()) return fail("a string never ends (missing \")");
    const char e = text[pos++];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        unsigned code = 0;
        if (!readHex4(code)) return fail("bad \\u escape");
        if (code >= 0xD800 && code <= 0xDBFF) {
          // Paired only with a low half; anything else after it is read on
          // its own, so no code point passes U+10FFFF.
          unsigned low = 0;
          // Kept so that a second escape that is no low half can be read again by the outer loop,
          // as a character of its own or as a bad escape.
          const std::size_t second = pos;
          if (text.size() - pos >= 6 && text[pos] == '\\' && text[pos + 1] == 'u') {
            pos += 2;
            if (readHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
              appendUtf8(out, 0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00));
              break;
            }
            pos = second;
          }
          appendUtf8(out, kReplacement);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
          appendUtf8(out, kReplacement);
        } else {
          appendUtf8(out, code);
        }
        break;
      }
      // Covers the quote, the backslash and the slash; any other letter after a backslash stands
      // for itself too.
      default: out += e; break;
    }
  }
}

bool JsonReader::readNumber(Json& out) {
  // strtod wants a terminated text: the number's run of bytes is copied
  // (a longer run is cut; what is left then fails as extra text).
  char buffer[1024];
  std::size_t n = 0;
  while (n < sizeof buffer - 1 && pos + n < text.size()) {
    const char c = text[pos + n];
    // The slash is in the list so that a comment may follow a number directly, as in 12//note.
    if (c == ',' || c == ']' || c == '}' || c == ':' || c == '"' || c == ' ' || c == '\n' || c == '\r' ||
        c == '\t' || c == '/')
      break;
    buffer[n++] = c;
  }
  buffer[n] = '\0';
  char* end = nullptr;
  const double v = strtod_l(buffer, &end, classicLocale());
  // Refuses "-inf" and numbers too large for a double, such as 1e999. strtod takes the longest
  // start that is a number: of 12abc it reads 12, and pos stops at the a for the caller to refuse.
  if (end == buffer || !std::isfinite(v)) return fail("bad number");
  out.kind = JsonKind::Number;
  out.number = v;
  pos += std::size_t(end - buffer);
  return true;
}

// The root has depth 0. The value count runs over the whole parse, not one level, so it bounds
// wide lists as depth bounds nested ones.
bool JsonReader::readValue(Json& out, int depth) {
  if (depth > kJsonMaxDepth) return fail("nested too deep");
  if (++values_ > kJsonMaxValues) return fail("too many values");
  skipBlanks();
  if (pos >= text.size()) return fail("unexpected end of file");
  out.place.doc = doc_;
  // Taken after the blanks, so begin to end covers the value's own bytes and none of the comments
  // before it.
  out.place.begin = pos;
  const bool ok = readBody(out, depth);
  out.place.end = pos;
  return ok;
}

// Called with pos at the brace. lead marks where the text before a member starts, after the brace
// or the previous value. In {"a":1,"b":2} the first value has lead 1, begin 5, end 6; the second
// has lead 6, begin 11, end 12; tail is 12.
bool JsonReader::readObject(Json& out, int depth) {
  out.kind = JsonKind::Object;
  ++pos;
  skipBlanks();
  if (pos < text.size() && text[pos] == '}') {
    out.place.tail = out.place.begin + 1;
    ++pos;
    return true;
  }
  std::size_t lead = out.place.begin + 1;
  for (;;) {
    skipBlanks();
    if (pos >= text.size()) return fail("expected a key in quotes");
    std::string key;
    if (!readString(key)) return false;
    skipBlanks();
    if (pos >= text.size() || text[pos] != ':') return fail(("expected ':' after \"" + key + "\"").c_str());
    ++pos;
    // A repeated key is kept as another member; Json::find then returns the first.
    out.members.emplace_back(std::move(key), Json());
    Json& value = out.members.back().second;
    const bool ok = readValue(value, depth + 1);
    value.place.lead = lead;
    if (!ok) return false;
    lead = pos;
    out.place.tail = pos;
    skipBlanks();
    if (pos >= text.size() || (text[pos] != ',' && text[pos] != '}'))
      return fail(("expected ',' or '}' after \"" + out.members.back().first + "\"").c_str());
    if (text[pos] == '}') {
      ++pos;
      return true;
    }
    ++pos;
    // One comma before the closing brace is allowed. A comma with no member before it fails, as a
    // key is expected there.
    skipBlanks();
    if (pos < text.size() && text[pos] == '}') {
      ++pos;
      return true;
    }
  }
}

// Keeps lead and tail as readObject does, and also allows one comma before the closing bracket.
bool JsonReader::readArray(Json& out, int depth) {
  out.kind = JsonKind::Array;
  ++pos;
  skipBlanks();
  if (pos < text.size() && text[pos] == ']') {
    out.place.tail = out.place.begin + 1;
    ++pos;
    return true;
  }
  std::size_t lead = out.place.begin + 1;
  for (;;) {
    out.items.emplace_back();
    Json& item = out.items.back();
    const bool ok = readValue(item, depth + 1);
    item.place.lead = lead;
    if (!ok) return false;
    lead = pos;
    out.place.tail = pos;
    skipBlanks();
    if (pos >= text.size()) return fail("expected ',' or ']' in a list");
    if (text[pos] == ']') {
      ++pos;
      return true;
    }
    if (text[pos] != ',') return fail("expected ',' or ']' in a list");
    ++pos;
    skipBlanks();
    if (pos < text.size() && text[pos] == ']') {
      ++pos;
      return true;
    }
  }
}

// Matched as a prefix: what follows is the caller's next check.
bool JsonReader::readKeyword(Json& out) {
  const std::string_view rest = text.substr(pos);
  if (rest.substr(0, 4) == "true") {
    out.kind = JsonKind::Bool;
    out.boolean = true;
  } else if (rest.substr(0, 5) == "false") {
    out.kind = JsonKind::Bool;
    out.boolean = false;
  } else if (rest.substr(0, 4) == "null") {
    out.kind = JsonKind::Null;
  } else {
    // No fault is recorded, because readBody goes on to try a number.
    return false;
  }
  pos += out.kind == JsonKind::Bool && !out.boolean ? 5 : 4;
  return true;
}

// Reads text[pos] unchecked; readValue has made sure that a byte is there.
bool JsonReader::readBody(Json& out, int depth) {
  const char c = text[pos];
  if (c == '{') return readObject(out, depth);
  if (c == '[') return readArray(out, depth);
  if (c == '"') {
    out.kind = JsonKind::String;
    return readString(out.text);
  }
  if (readKeyword(out)) return true;
  // Between '-' and '9' lie only the dot, the slash and the digits, so a number may start with a
  // minus, a dot or a digit. The cast makes bytes from 0x80 up negative on any platform, so they
  // are refused here.
  if (c == '/' || static_cast<signed char>(c) < '-' || static_cast<signed char>(c) > '9')
    return fail((std::string("unexpected character '") + c + "'").c_str());
  return readNumber(out);
}

// Only a view is kept, so the source must outlive the reader.
JsonReader::JsonReader(std::string_view source) : text(source), doc_(nextDocument()) {}

// On failure out keeps what was read before the fault, but gets no source.
bool parseJson(std::string_view text, Json& out, std::string& error) {
  out = Json();
  JsonReader reader(text);
  bool ok = reader.readValue(out, 0);
  if (ok) {
    reader.skipBlanks();
    if (reader.pos < text.size()) ok = reader.fail("extra text after the end of the file");
  }
  if (!ok) {
    error = reader.error();
    return false;
  }
  out.place.lead = 0;
  // The places are offsets into this text, so the root keeps its own copy; the caller's may go.
  out.source = std::make_shared<const std::string>(text);
  return true;
}

}  // namespace sl
