#include "house/json.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "film/document/utf8.h"

namespace house {
namespace {

// strtod follows LC_NUMERIC, which a host may have changed; numbers here
// always use a dot.
locale_t cLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

constexpr unsigned kReplacement = 0xFFFD;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

// The state of one parse. Recursion only for nesting, bounded by the depth
// limit, so a hostile document cannot exhaust the stack.
class JsonSimpleParser {
 public:
  explicit JsonSimpleParser(std::string_view text) : text_(text) {}

  bool parseValue(sl::Json& v) {
    if (++depth_ > kJsonMaxDepth) return false;
    skipBlanks();
    if (atEnd()) return false;
    const char c = text_[pos_];
    if (c == '{') {
      if (!parseObject(v)) return false;
    } else if (c == '[') {
      if (!parseArray(v)) return false;
    } else if (c == '"') {
      v.kind = sl::JsonKind::String;
      if (!parseString(v.text)) return false;
    } else if (word("true")) {
      v.kind = sl::JsonKind::Bool;
      v.boolean = true;
    } else if (word("false")) {
      v.kind = sl::JsonKind::Bool;
      v.boolean = false;
    } else if (word("null")) {
      v.kind = sl::JsonKind::Null;
    } else if (!parseNumber(v)) {
      return false;
    }
    --depth_;
    return true;
  }

  bool parseString(std::string& out) {
    if (atEnd() || text_[pos_] != '"') return false;
    ++pos_;
    while (!atEnd()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      if (pos_ + 1 >= text_.size()) return false;
      const char e = text_[pos_ + 1];
      pos_ += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '/': out += '/'; break;
        case '\\': out += '\\'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned unit = 0;
          if (!readHex4(unit)) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            const std::size_t second = pos_;
            if (text_.size() - pos_ >= 6 && text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
              pos_ += 2;
              if (!readHex4(low)) return false;
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
              unit = (unit - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
            } else {
              // Not a pair: the high half becomes U+FFFD and the second
              // escape is read on its own. A surrogate written as UTF-8 is
              // not valid UTF-8 for whoever reads the text next.
              pos_ = second;
              unit = kReplacement;
            }
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            unit = kReplacement;
          }
          sl::appendUtf8(out, unit);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  void skipBlanks() {
    while (!atEnd() && isBlank(text_[pos_])) ++pos_;
  }

  bool atEnd() const { return pos_ >= text_.size(); }

 private:
  bool parseObject(sl::Json& v) {
    v.kind = sl::JsonKind::Object;
    ++pos_;
    skipBlanks();
    if (!atEnd() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skipBlanks();
      std::string key;
      if (!parseString(key)) return false;
      skipBlanks();
      if (atEnd() || text_[pos_] != ':') return false;
      ++pos_;
      sl::Json member;
      if (!parseValue(member)) return false;
      v.members.emplace_back(std::move(key), std::move(member));
      skipBlanks();
      if (atEnd()) return false;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return false;
    }
  }

  bool parseArray(sl::Json& v) {
    v.kind = sl::JsonKind::Array;
    ++pos_;
    skipBlanks();
    if (!atEnd() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      sl::Json element;
      if (!parseValue(element)) return false;
      v.items.push_back(std::move(element));
      skipBlanks();
      if (atEnd()) return false;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return false;
    }
  }

  // The longest run of number characters, which must read whole as one
  // number: "-" alone or "1.2.3" (a version, not a number) fail rather than
  // reading as 0 or 1.2.
  bool parseNumber(sl::Json& v) {
    const std::size_t start = pos_;
    while (!atEnd() && isNumberChar(text_[pos_])) ++pos_;
    if (pos_ == start) return false;
    const std::string run(text_.substr(start, pos_ - start));
    char* end = nullptr;
    const double number = strtod_l(run.c_str(), &end, cLocale());
    if (end != run.c_str() + run.size() || !std::isfinite(number)) return false;
    v.kind = sl::JsonKind::Number;
    v.number = number;
    return true;
  }

  bool word(std::string_view w) {
    if (text_.size() - pos_ < w.size() || text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  bool readHex4(unsigned& unit) {
    if (text_.size() - pos_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = sl::hexDigitValue(text_[pos_ + i]);
      if (h < 0) return false;
      unit = unit * 16 + static_cast<unsigned>(h);
    }
    pos_ += 4;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

bool parseJsonSimple(std::string_view text, sl::Json& out) {
  out = sl::Json();
  if (text.size() > kJsonMaxText) return false;
  JsonSimpleParser p(text);
  sl::Json value;
  if (!p.parseValue(value)) return false;
  p.skipBlanks();
  if (!p.atEnd()) return false;
  out = std::move(value);
  return true;
}

std::string jsonStringMember(const sl::Json& value, std::string_view key) {
  const sl::Json* m = value.find(key);
  return m && m->isString() ? m->text : std::string();
}

}  // namespace house
