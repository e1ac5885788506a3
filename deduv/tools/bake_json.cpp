/*
 * Parses one JSON text by recursive descent into a tree of Values, each stamped with the line and
 * column where it starts. parse() drops a byte order mark and hands the rest to a Parser, whose
 * value() picks a routine by the next character; arrays and objects call value() again for their
 * contents, one level deeper. The routines share one cursor and one error text. The first failure
 * records its message at the cursor and returns false, which every caller passes straight up. The
 * tree may be half filled by then, so it is of use only after success.
 */
#include "bake_json.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace bakejson {

namespace {

// Bounds the recursion, and with it the stack a hostile or broken text can use. The root is depth
// 0, so 64 containers may nest and the 65th is refused.
constexpr int kMaxDepth = 64;

class Parser {
public:
  explicit Parser(std::string_view text) : s_(text) {}

  bool document(Value& out, std::string& error) {
    skipSpace();
    if (!value(out, 0)) {
      error = error_;
      return false;
    }
    skipSpace();
    if (pos_ < s_.size()) {
      fail("unexpected text after the document");
      error = error_;
      return false;
    }
    return true;
  }

private:
  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1, column_ = 1;
  std::string error_;

  // Returns false so that callers can write return fail(...). The position is the cursor's at the
  // time of the call, so call it before moving past the culprit.
  bool fail(const std::string& what) {
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": " + what;
    return false;
  }
  bool atEnd() const { return pos_ >= s_.size(); }
  // Gives '\0' at the end, which matches no character the grammar asks for, so most tests need no
  // bounds check. A NUL byte in the text looks the same; atEnd() tells them apart.
  char peek() const { return atEnd() ? '\0' : s_[pos_]; }
  // Must not be called at the end. The cursor moves nowhere else, which keeps line_ and column_ in
  // step with pos_. Columns count bytes, so a two-byte UTF-8 character takes two.
  void advance() {
    if (s_[pos_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++pos_;
  }
  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) advance();
  }
  // Does not look at what follows the word: in "truex" the literal is accepted and the x is then
  // refused by the enclosing container or by document().
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return fail("unknown word; expected a value");
    for (std::size_t i = 0; i < word.size(); ++i) advance();
    return true;
  }

  // Expects the blanks before the value to be skipped already, so that the position stored is that
  // of its first character. Resetting v gives null and false their contents, which is why those
  // cases set so little.
  bool value(Value& v, int depth) {
    v = Value{};
    v.line = line_;
    v.column = column_;
    if (atEnd()) return fail("unexpected end of the file; expected a value");
    switch (peek()) {
      case '{': return object(v, depth);
      case '[': return array(v, depth);
      case '"': v.type = Value::Type::String; return string(v.text);
      case 't': v.type = Value::Type::Bool; v.boolean = true; return literal("true");
      case 'f': v.type = Value::Type::Bool; return literal("false");
      case 'n': return literal("null");
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number(v);
        return fail(std::string("unexpected character '") + peek() + "'; expected a value");
    }
  }

  bool digits() {
    if (atEnd() || peek() < '0' || peek() > '9') return fail("expected a digit");
    while (!atEnd() && peek() >= '0' && peek() <= '9') advance();
    return true;
  }

  // Walks the grammar by hand because strtod alone would also take forms JSON forbids, such as
  // "0x10", "inf" or ".5". The text "-12.5e3" passes through sign, digits, fraction and exponent
  // and gives -12500.
  bool number(Value& v) {
    const std::size_t start = pos_;
    if (peek() == '-') advance();
    if (peek() == '0') {
      advance();
      if (peek() >= '0' && peek() <= '9') return fail("numbers may not start with 0");
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      advance();
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      advance();
      if (peek() == '+' || peek() == '-') advance();
      if (!digits()) return false;
    }
    // strtod needs a terminating NUL, which a string_view doesn't promise, hence the copy.
    const std::string text(s_.substr(start, pos_ - start));
    v.type = Value::Type::Number;
    v.number = std::strtod(text.c_str(), nullptr);
    // A number too large for a double, such as 1e999, comes back as infinity.
    if (!std::isfinite(v.number)) return fail("number out of range");
    return true;
  }

  // Writes one code point as one to four bytes: 0x20AC falls in the third range and becomes E2 82
  // AC. The caller has already ruled out lone surrogates.
  static void putUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }

  // Reads exactly four digits of either case, so "00e9" gives 0xE9 (233). The end of the text
  // fails as a non-digit.
  bool hex4(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = peek();
      uint32_t d;
      if (c >= '0' && c <= '9') d = uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
      else return fail("expected four hex digits after \\u");
      out = out * 16 + d;
      advance();
    }
    return true;
  }

  // Serves both keys and values, with the cursor on the opening quote. It appends, so out should
  // start empty. Bytes outside escapes are copied as they stand.
  bool string(std::string& out) {
    advance();  // opening quote
    for (;;) {
      if (atEnd()) return fail("unterminated string");
      const char c = peek();
      if (c == '"') {
        advance();
        return true;
      }
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
      // text would be refused here.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out += c;
        advance();
        continue;
      }
      advance();
      if (atEnd()) return fail("unterminated string");
      const char e = peek();
      advance();
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t c1;
          if (!hex4(c1)) return false;
          if (c1 >= 0xD800 && c1 < 0xDC00) {
            uint32_t c2;
            if (peek() != '\\') return fail("unpaired surrogate in \\u escape");
            advance();
            if (peek() != 'u') return fail("unpaired surrogate in \\u escape");
            advance();
            if (!hex4(c2)) return false;
            if (c2 < 0xDC00 || c2 >= 0xE000) return fail("unpaired surrogate in \\u escape");
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          } else if (c1 >= 0xDC00 && c1 < 0xE000) {
            return fail("unpaired surrogate in \\u escape");
          }
          putUtf8(out, c1);
          break;
        }
        default: return fail(std::string("unknown escape \\") + e);
      }
    }
  }

  bool array(Value& v, int depth) {
    if (depth >= kMaxDepth) return fail("nested too deeply");
    v.type = Value::Type::Array;
    advance();
    skipSpace();
    if (peek() == ']') {
      advance();
      return true;
    }
    for (;;) {
      Value item;
      if (!value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      skipSpace();
      if (peek() == ',') {
        advance();
        skipSpace();
        // Caught here because value() would otherwise report the bracket as an unexpected
        // character.
        if (peek() == ']') return fail("trailing comma");
        continue;
      }
      if (peek() == ']') {
        advance();
        return true;
      }
      return fail(atEnd() ? "unexpected end of the file; expected ',' or ']'" : "expected ',' or ']'");
    }
  }

  bool object(Value& v, int depth) {
    if (depth >= kMaxDepth) return fail("nested too deeply");
    v.type = Value::Type::Object;
    advance();
    skipSpace();
    if (peek() == '}') {
      advance();
      return true;
    }
    for (;;) {
      // An empty object has already returned, so a closing brace at this point can only follow a
      // comma.
      if (peek() != '"') return fail(peek() == '}' ? "trailing comma" : "expected a quoted key");
      std::string key;
      if (!string(key)) return false;
      for (const auto& m : v.members)
        if (m.key == key) return fail("duplicate key \"" + key + "\"");
      skipSpace();
      if (peek() != ':') return fail("expected ':' after a key");
      advance();
      skipSpace();
      Value item;
      if (!value(item, depth + 1)) return false;
      v.members.push_back(Member{std::move(key), std::move(item)});
      skipSpace();
      if (peek() == ',') {
        advance();
        skipSpace();
        continue;
      }
      if (peek() == '}') {
        advance();
        return true;
      }
      return fail(atEnd() ? "unexpected end of the file; expected ',' or '}'" : "expected ',' or '}'");
    }
  }
};

}  // namespace

// The words carry their article because they are set into sentences such as "expected a number,
// found null".
const char* typeName(Value::Type type) {
  switch (type) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "a boolean";
    case Value::Type::Number: return "a number";
    case Value::Type::String: return "a string";
    case Value::Type::Array: return "an array";
    case Value::Type::Object: return "an object";
  }
  return "?";
}

// The mark is removed before the Parser starts counting, so the first real character is still
// column 1. The text must stay alive during the call; the strings in the tree are copies.
bool parse(std::string_view text, Value& out, std::string& error) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a BOM some editors add
  return Parser(text).document(out, error);
}

}  // namespace bakejson
