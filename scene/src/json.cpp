// Strict JSON with friendly messages; numbers always read with a '.'
// decimal point, whatever locale the host has set.
#include "scene/json.h"

#include "large_pages.h"
#include "shared_helpers.h"

#include <locale.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace deduv {
namespace {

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Every byte strtod's grammar can take (hexadecimal, exponents, inf,
// nan(chars)): it never reads past the first byte outside these.
bool mayBeInNumber(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' || c == '.' ||
         c == '(' || c == ')' || c == '_';
}

// The rare forms (hexadecimal, inf, nan, out of range, no number at all)
// go to strtod itself, on a bounded, terminated copy.
std::size_t strtodNumber(const char* text, std::size_t size, double& out) {
  std::size_t n = 0;
  while (n < size && isJsonSpace(static_cast<unsigned char>(text[n]))) ++n;  // as strtod skips them
  while (n < size && mayBeInNumber(text[n])) ++n;
  const std::string copy(text, n);
  char* stop = nullptr;
  const double x = strtod_l(copy.c_str(), &stop, classicLocale());
  const std::size_t taken = std::size_t(stop - copy.c_str());
  if (taken) out = x;
  return taken;
}

#if defined(__SSE2__)
// The first byte of [p, end) equal to one of the bytes, sixteen at a time.
template <char... Bytes>
[[gnu::always_inline]] inline const char* firstOf(const char* p, const char* end) {
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8((_mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)) | ...));
    if (hits) return p + std::countr_zero(unsigned(hits));
    p += 16;
  }
  while (p < end && ((*p != Bytes) && ...)) ++p;
  return p;
}
#else
template <char... Bytes>
[[gnu::always_inline]] inline const char* firstOf(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const auto hasZeroByte = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  while (end - p >= 8) {
    uint64_t w = 0;
    std::memcpy(&w, p, 8);
    const uint64_t hits = (hasZeroByte(w ^ (kOnes * static_cast<unsigned char>(Bytes))) | ...);
    if (hits) break;  // the byte loop below finds it
    p += 8;
  }
  while (p < end && ((*p != Bytes) && ...)) ++p;
  return p;
}
#endif

// The first quote, backslash or line feed in [p, end), or end.
[[gnu::always_inline]] inline const char* plainRunEnd(const char* p, const char* end) {
  return firstOf<'"', '\\', '\n'>(p, end);
}

// A container's values are read into arena memory last written by an
// earlier read, long gone from the caches: its first lines are asked for
// as it opens, so the reading doesn't wait on memory at each member. Only
// a hint.
inline void prefetchForWrite(const void* at, std::size_t bytes) {
  constexpr std::size_t kLine = 64, kMost = 32 * kLine;
  const char* p = static_cast<const char*>(at);
  const std::size_t span = bytes < kMost ? bytes : kMost;
  for (std::size_t off = 0; off < span; off += kLine) __builtin_prefetch(p + off, 1);
}

// The bytes of a block taken by a backslash (bit i: byte i), the
// backslashes given (escapes: none before the block's first byte is one):
// the byte after each run of odd length. Adding a run's first bit carries
// past its end, onto an odd place for an odd run begun at an even one, and
// the other way round. nextTaken: the byte after the block is taken.
uint64_t escapedAfterRuns(uint64_t escapes, bool& nextTaken) {
  constexpr uint64_t kEven = 0x5555555555555555ull, kOdd = ~kEven;
  const uint64_t starts = escapes & ~(escapes << 1);
  const uint64_t fromEven = escapes + (starts & kEven);
  uint64_t fromOdd = 0;
  nextTaken = __builtin_add_overflow(escapes, starts & kOdd, &fromOdd);
  return ((fromEven & ~escapes) & kOdd) | ((fromOdd & ~escapes) & kEven);
}

// The powers of ten that are exact doubles.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// A file's values are counted in hundreds of thousands, each paid for in
// full when the tree is made, read and freed: a member is two cache lines.
static_assert(sizeof(std::pair<std::string, JsonValue>) <= 128, "a member fits two cache lines");

bool isJsonSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t readJsonNumber(const char* text, std::size_t size, double& out) {
  // Plain decimals, the forms files hold, are read here. Up to 19
  // significant digits with a value below 2^53 and a power of ten within
  // 10^+-22: the digits and the power are both exact doubles, so one
  // multiplication or division rounds once, to the very double strtod
  // gives. Other plain decimals go to from_chars: correctly rounded as
  // strtod is, but with no locale to consult.
  std::size_t i = 0;
  const bool negative = size && text[0] == '-';
  if (i < size && (text[i] == '-' || text[i] == '+')) ++i;
  uint64_t mantissa = 0;
  int significant = 0, scale = 0;
  bool exact = true;
  const auto digit = [&](char c) {
    if (significant == 19) {
      exact = false;
      return;
    }
    if (mantissa || c != '0') ++significant;
    mantissa = mantissa * 10 + uint64_t(c - '0');
  };
  const std::size_t digitsAt = i;
  for (; i < size && isDigit(text[i]); ++i) digit(text[i]);
  std::size_t digits = i - digitsAt;
  if (digits == 1 && text[digitsAt] == '0' && i < size && (text[i] == 'x' || text[i] == 'X'))
    return strtodNumber(text, size, out);
  if (i < size && text[i] == '.') {
    const std::size_t fraction = ++i;
    for (; i < size && isDigit(text[i]); ++i) {
      digit(text[i]);
      if (scale > -40) --scale;
      else exact = false;
    }
    digits += i - fraction;
  }
  if (digits == 0) return strtodNumber(text, size, out);
  if (i < size && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    const bool down = j < size && text[j] == '-';
    if (j < size && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < size && isDigit(text[j])) {
      int e = 0;
      for (; j < size && isDigit(text[j]); ++j)
        if (e <= 1000) e = e * 10 + (text[j] - '0');
      scale += down ? -e : e;
      i = j;
    }
  }
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  if (exact && mantissa <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
    const double x = scale < 0 ? double(mantissa) / kExactPowers[-scale] : double(mantissa) * kExactPowers[scale];
    out = negative ? -x : x;
    return i;
  }
#endif
  const char* from = text[0] == '+' ? text + 1 : text;  // from_chars takes no '+'
  double x = 0;
  const auto [stop, fault] = std::from_chars(from, text + i, x);
  if (fault != std::errc() || stop != text + i) return strtodNumber(text, size, out);
  out = x;
  return i;
}

JsonArena::~JsonArena() {
  while (blocks_) {
    Block* next = blocks_->next;
    freeLargeBlock(blocks_, blocks_->bytes);
    blocks_ = next;
  }
}

void* JsonArena::allocateSlow(std::size_t bytes) {
  constexpr std::size_t head = (sizeof(Block) + 7) & ~std::size_t(7);
  if (bytes > nextBlock_ / 2) {
    // A large request gets a block of its own; the current block stays open.
    auto* own = static_cast<Block*>(allocateLargeBlock(head + bytes));
    if (blocks_) {
      own->next = blocks_->next;
      blocks_->next = own;
    } else {
      own->next = nullptr;
      blocks_ = own;
    }
    own->bytes = head + bytes;
    return reinterpret_cast<char*>(own) + head;
  }
  auto* block = static_cast<Block*>(allocateLargeBlock(nextBlock_));
  block->next = blocks_;
  block->bytes = nextBlock_;
  blocks_ = block;
  cur_ = reinterpret_cast<char*>(block) + head;
  end_ = reinterpret_cast<char*>(block) + nextBlock_;
  nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
  void* p = cur_;
  cur_ += bytes;
  return p;
}

void JsonArena::adopt(JsonArena& other) {
  if (!other.blocks_) return;
  Block* last = other.blocks_;
  while (last->next) last = last->next;
  // Behind this arena's current block, which stays the one to fill.
  if (blocks_) {
    last->next = blocks_->next;
    blocks_->next = other.blocks_;
  } else {
    last->next = nullptr;
    blocks_ = other.blocks_;
    cur_ = other.cur_;
    end_ = other.end_;
  }
  other.blocks_ = nullptr;
  other.cur_ = other.end_ = nullptr;
}

JsonValue::JsonValue(std::vector<JsonValue> list) : kind(JsonList) {
  items.reserve(list.size());
  for (JsonValue& v : list) items.emplace_back(std::move(v));
}

JsonValue::JsonValue(std::vector<std::pair<std::string, JsonValue>> object) : kind(JsonObject) {
  members.reserve(object.size());
  for (auto& m : object) members.emplace_back(std::move(m.first), std::move(m.second));
}

void JsonValue::copyAll(const JsonValue& other) {
  kind = other.kind;
  boolean = other.boolean;
  number = other.number;
  text = other.text;
  items = other.items;
  members = other.members;
  keyOffsets = other.keyOffsets;
  textBegin = other.textBegin;
  textEnd = other.textEnd;
}

bool JsonValue::borrowsArena() const {
  if (arena_) return false;  // what lies in its own arena goes with it
  if (items.inArena() || members.inArena() || keyOffsets.inArena()) return true;
  for (const JsonValue& v : items)
    if (v.borrowsArena()) return true;
  for (const auto& m : members)
    if (m.second.borrowsArena()) return true;
  return false;
}

JsonValue::JsonValue(const JsonValue& other) { copyAll(other); }

JsonValue::JsonValue(JsonValue&& other) noexcept {
  if (other.borrowsArena()) copyAll(other);  // leaving its tree: nothing may point into the tree's arena
  else takeAll(other);
}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) {
    JsonValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this == &other) return *this;
  // other may lie inside this value: taken before this value's old
  // contents (and arena) go, which they do when old does.
  JsonValue taken(std::move(other));
  JsonValue old;
  old.takeAll(*this);
  takeAll(taken);
  return *this;
}

void JsonValue::set(const std::string& key, const JsonValue& value) {
  for (auto& m : members) {
    if (m.first == key) {
      m.second = value;
      return;
    }
  }
  const bool wasMasked = members.tagged();
  const uint64_t mask = members.tag();
  members.emplace_back(key, value);
  if (wasMasked) members.setTag(mask | keyBit(key));
}

void JsonValue::erase(const std::string& key) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].first != key) continue;
    const bool wasMasked = members.tagged();
    members.erase(members.begin() + std::ptrdiff_t(i));
    if (i < keyOffsets.size()) keyOffsets.erase(keyOffsets.begin() + std::ptrdiff_t(i));
    if (wasMasked) maskKeys();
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
  const std::size_t size = text.size();
  const char* data = text.data();
  // Most calls find no blank or one: a byte above ' ' is never one.
  while (pos < size) {
    const auto c = static_cast<unsigned char>(data[pos]);
    if (c > ' ' || !isJsonSpace(c)) return;
    ++pos;
  }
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
                                         : reading_ ? parseOne(out, depth) : parseValue(out, depth);
  out.textBegin = begin;
  out.textEnd = pos;
  return ok;
}

bool JsonReader::parseValue(JsonValue& out, int depth) {
  if (reading_) return parseOne(out, depth);
  // The outermost value: it will own the arena its lists and objects are
  // made in. A value that already lies in another tree's arena is moved
  // onto the heap first, so it owns all it holds.
  if (out.borrowsArena()) out = JsonValue(static_cast<const JsonValue&>(out));
  reading_ = true;
  const bool ok = parseOne(out, depth);
  reading_ = false;
  if (arena_) {
    if (out.arena_) out.arena_->adopt(*arena_);
    else out.arena_ = std::move(arena_);
    arena_.reset();
  }
  return ok;
}

JsonArena& JsonReader::arena() {
  // The tree takes several times its text's bytes: the first block is
  // sized from the text left, later ones grow from there.
  if (!arena_) arena_ = std::make_unique<JsonArena>(std::size_t(text.size() - std::min<uint64_t>(pos, text.size())) * 2);
  return *arena_;
}

bool JsonReader::parseOne(JsonValue& out, int depth) {
  if (depth > kMaxDepth) return fail("nested too deeply");
  skipSpace();
  if (pos >= text.size()) return fail("unexpected end of file");
  const char* at = text.data() + pos;
  const std::size_t left = text.size() - pos;
  // Each literal has its own first byte; anything else is read as a number.
  switch (*at) {
    case '{': return readObject(out, depth);
    case '[': return readList(out, depth);
    case '"':
      out.kind = JsonText;
      return readString(out.text);
    case 't':
      if (left >= 4 && std::memcmp(at, "true", 4) == 0) {
        out.kind = JsonBool;
        out.boolean = true;
        pos += 4;
        return true;
      }
      break;
    case 'f':
      if (left >= 5 && std::memcmp(at, "false", 5) == 0) {
        out.kind = JsonBool;
        out.boolean = false;
        pos += 5;
        return true;
      }
      break;
    case 'n':
      if (left >= 4 && std::memcmp(at, "null", 4) == 0) {
        out.kind = JsonNull;
        pos += 4;
        return true;
      }
      break;
    case '/': return fail("comments aren't allowed in JSON (use a \"note\" key instead)");
    default: break;
  }
  return readNumber(out);
}

bool JsonReader::readNumber(JsonValue& out) {
  // No blanks lead here (skipped above), so this takes what strtod would.
  double x = 0;
  const std::size_t taken = readJsonNumber(text.data() + pos, text.size() - pos, x);
  if (taken == 0) return fail("unexpected character");
  out.kind = JsonNumber;
  out.number = x;
  pos += taken;
  return true;
}

std::size_t JsonReader::entriesAt(uint64_t open) {
  if (nextExtent_ == extents_.size() && open >= scannedTo_) scanExtents(open);
  if (nextExtent_ >= extents_.size() || extents_[nextExtent_].at != open) return 0;  // not seen: grows instead
  const Extent& e = extents_[nextExtent_++];
  const uint64_t entries = e.filled ? uint64_t(e.commas) + 1 : 0;
  // Never more room than the values still allowed: past them the read fails.
  const uint64_t left = values_ < kMaxValues ? kMaxValues - values_ : 0;
  return std::size_t(entries < left ? entries : left);
}

// Brackets, braces and commas outside strings, from the container at from
// to its close. Stops early (leaving later containers unseen) where the
// reader is bound to fail: nested too deeply, too many values, a string
// past its line. The bytes that matter are found sixteen at a time and
// visited in order; the rest are never looked at one by one.
void JsonReader::scanExtents(uint64_t from) {
  extents_.clear();
  nextExtent_ = 0;
  scannedTo_ = text.size();
  const char* const data = text.data();
  const uint64_t size = text.size();
  // The open containers, innermost last; the innermost's commas are
  // counted here and stored when it closes or another opens inside it.
  uint32_t open[kMaxDepth + 2];
  int depth = 0;
  uint32_t commas = 0;
  bool inString = false;
  // One byte that matters at q: where to go on, or size to stop.
  const auto visit = [&](uint64_t q) -> uint64_t {
    const char c = data[q];
    if (inString) {
      if (c == '"') {
        inString = false;
      } else if (c == '\\') {  // as readString reads it
        return q + 1 < size && data[q + 1] == 'u' && size - (q + 2) >= 4 ? q + 6 : q + 2;
      } else if (c == '\n') {
        return size;  // the reader fails here
      }
      return q + 1;
    }
    if (c == '"') {
      inString = true;
    } else if (c == ',') {
      ++commas;
    } else if (c == '{' || c == '[') {
      if (depth == kMaxDepth + 2 || extents_.size() >= kMaxValues) return size;
      if (depth) extents_[open[depth - 1]].commas = commas;
      open[depth++] = uint32_t(extents_.size());
      commas = 0;
      // Empty when the next byte past any blanks closes it.
      uint64_t r = q + 1;
      while (r < size && isJsonSpace(static_cast<unsigned char>(data[r]))) ++r;
      extents_.push_back({q, 0, uint32_t(r < size && data[r] != '}' && data[r] != ']')});
    } else if (c == '}' || c == ']') {
      if (!depth) return size;
      extents_[open[--depth]].commas = commas;
      if (!depth) {
        scannedTo_ = q + 1;
        return size;
      }
      commas = extents_[open[depth - 1]].commas;
    }
    return q + 1;
  };
  uint64_t p = from;
  uint64_t skipTo = 0;  // the bytes before it are taken by an escape
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), feed = _mm_set1_epi8('\n'),
                comma = _mm_set1_epi8(','), opens = _mm_set1_epi8('{'), closes = _mm_set1_epi8('}'),
                caseBit = _mm_set1_epi8(0x20), letterU = _mm_set1_epi8('u');
  // Sixty-four bytes at a time first: four loads, one pass over their bits.
  const auto bitsOf = [&](const __m128i* at, auto match) {
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k)
      bits |= uint64_t(unsigned(_mm_movemask_epi8(match(_mm_loadu_si128(at + k))))) << (16 * k);
    return bits;
  };
  while (size - p >= 64 && p < size) {
    const auto* at = reinterpret_cast<const __m128i*>(data + p);
    uint64_t quotes = bitsOf(at, [&](__m128i v) { return _mm_cmpeq_epi8(v, quote); });
    uint64_t escapes = bitsOf(at, [&](__m128i v) { return _mm_cmpeq_epi8(v, backslash); });
    uint64_t feeds = bitsOf(at, [&](__m128i v) { return _mm_cmpeq_epi8(v, feed); });
    uint64_t marks = bitsOf(at, [&](__m128i v) {
      const __m128i folded = _mm_or_si128(v, caseBit);
      return _mm_cmpeq_epi8(v, comma) | _mm_cmpeq_epi8(folded, opens) | _mm_cmpeq_epi8(folded, closes);
    });
    if (skipTo > p) {
      if (skipTo >= p + 64) {
        p += 64;
        continue;
      }
      const uint64_t open = ~((uint64_t(1) << (skipTo - p)) - 1u);
      quotes &= open, escapes &= open, feeds &= open, marks &= open;
    }
    if (escapes) {
      bool nextTaken = false;
      const uint64_t escaped = escapedAfterRuns(escapes, nextTaken);
      const uint64_t us = bitsOf(at, [&](__m128i v) { return _mm_cmpeq_epi8(v, letterU); });
      if (!(escaped & us) && !(nextTaken && p + 64 < size && data[p + 64] == 'u')) {
        if (nextTaken) skipTo = p + 65;
        quotes &= ~escaped, feeds &= ~escaped, marks &= ~escaped;
        escapes = 0;
      }
    }
    if (escapes) {
      uint64_t taken = 0;
      do {
        const unsigned k = unsigned(std::countr_zero(escapes));
        const uint64_t q = p + k;
        if (q + 1 < size && data[q + 1] == 'u' && size - (q + 2) >= 4) {  // "\u" and four more
          if (k + 6 > 64) skipTo = q + 6;
          taken |= (k + 6 >= 64 ? ~uint64_t(0) : (uint64_t(1) << (k + 6)) - 1u) & ~((uint64_t(1) << k) - 1u);
        } else {
          if (k == 63) skipTo = q + 2;
          taken |= uint64_t(3) << k;
        }
        escapes &= ~taken;
      } while (escapes);
      quotes &= ~taken, feeds &= ~taken, marks &= ~taken;
    }
    uint64_t inside = quotes;
    for (int shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
    if (inString) inside = ~inside;
    if (feeds & inside) return;  // a line feed in a string: the reader stops there
    inString = false;            // for the marks outside strings
    for (uint64_t outside = marks & ~inside; outside; outside &= outside - 1) {
      const uint64_t q = p + uint64_t(std::countr_zero(outside));
      if (data[q] == ',') ++commas;
      else if (visit(q) >= size) return;
    }
    inString = (inside >> 63) & 1u;
    p += 64;
  }
  while (p < size && size - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
    // With the 0x20 bit set, '[' and ']' read as '{' and '}' (and no other byte does).
    const __m128i folded = _mm_or_si128(v, caseBit);
    const __m128i brackets = _mm_or_si128(_mm_cmpeq_epi8(folded, opens), _mm_cmpeq_epi8(folded, closes));
    unsigned quotes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
    unsigned escapes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)));
    unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed)));
    unsigned marks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma) | brackets));
    // A backslash is only ever read inside a string (anywhere else the
    // reader stops at it), so each takes the bytes after it as readString
    // does, whatever came before: they are taken out of the other marks.
    if (skipTo > p) {
      if (skipTo >= p + 16) {
        p += 16;
        continue;
      }
      const unsigned open = ~((1u << (skipTo - p)) - 1u);
      quotes &= open, escapes &= open, feeds &= open, marks &= open;
    }
    if (escapes) {
      // The byte after each run of backslashes of odd length is escaped:
      // adding a run's first bit carries past its end, onto an odd place
      // for an odd run begun at an even one, and the other way round.
      const unsigned starts = escapes & ~(escapes << 1);
      const unsigned escaped = (((escapes + (starts & 0x5555u)) & ~escapes) & 0xaaaau) |
                               (((escapes + (starts & 0xaaaau)) & ~escapes) & 0x15555u);
      const unsigned us = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, letterU)));
      // Unless a "\u" takes four more bytes (the walk below reads those).
      const bool nextTaken = escaped & 0x10000u;
      if (!(escaped & us) && !(nextTaken && p + 16 < size && data[p + 16] == 'u')) {
        if (nextTaken) skipTo = p + 17;
        quotes &= ~escaped, feeds &= ~escaped, marks &= ~escaped;
        escapes = 0;
      }
    }
    if (escapes) {
      unsigned taken = 0;
      do {
        const unsigned at = unsigned(std::countr_zero(escapes));
        const uint64_t q = p + at;
        if (q + 1 < size && data[q + 1] == 'u' && size - (q + 2) >= 4) {  // "\u" and four more
          if (at + 6 > 16) skipTo = q + 6;
          taken |= (at + 6 >= 16 ? 0xffffu : (1u << (at + 6)) - 1u) & ~((1u << at) - 1u);
        } else {
          if (at == 15) skipTo = q + 2;
          taken |= 3u << at;
        }
        escapes &= ~taken;
      } while (escapes);
      taken &= 0xffffu;
      quotes &= ~taken, feeds &= ~taken, marks &= ~taken;
    }
    // Bit i of inside: whether byte i lies in a string (the quotes up to
    // it, and whether one was open before, odd).
    unsigned inside = quotes;
    inside ^= inside << 1;
    inside ^= inside << 2;
    inside ^= inside << 4;
    inside ^= inside << 8;
    inside = (inside ^ (inString ? 0xffffu : 0u)) & 0xffffu;
    if (feeds & inside) return;  // a line feed in a string: the reader stops there
    inString = false;            // for the marks outside strings
    for (unsigned outside = marks & ~inside; outside; outside &= outside - 1) {
      const uint64_t q = p + uint64_t(std::countr_zero(outside));
      if (data[q] == ',') ++commas;
      else if (visit(q) >= size) return;
    }
    inString = (inside >> 15) & 1u;
    p += 16;
  }
  if (p < skipTo) p = skipTo;
#endif
  while (p < size) {
    const char c = data[p];
    if (c == '"' || c == '\\' || c == '\n' || c == ',' || c == '{' || c == '[' || c == '}' || c == ']') p = visit(p);
    else ++p;
  }
}

bool JsonReader::readObject(JsonValue& out, int depth) {
  const std::size_t entries = entriesAt(pos);
  ++pos;  // '{'
  out.kind = JsonObject;
  skipSpace();
  if (pos < text.size() && text[pos] == '}') {
    ++pos;
    return true;
  }
  if (out.members.capacity() == 0 && out.keyOffsets.capacity() == 0 && entries) {
    out.members.reserveIn(arena(), entries);
    out.keyOffsets.reserveIn(arena(), entries);
    prefetchForWrite(out.members.data(), entries * sizeof(out.members[0]));
  } else {
    out.members.reserve(out.members.size() + entries);
    out.keyOffsets.reserve(out.keyOffsets.size() + entries);
  }
  // The members read so far stay in out whether or not the object closes.
  // Each key's mask bit is taken as the key is read, while it is at hand.
  uint64_t mask = 0;
  for (const auto& m : out.members) mask |= JsonValue::keyBit(m.first);
  const auto finish = [&](bool ok) {
    out.members.setTag(mask);
    if (!out.members.inArena() || !out.keyOffsets.inArena()) offArena_ = true;
    return ok;
  };
  for (;;) {
    skipSpace();
    const uint64_t keyAt = pos;
    auto& member = out.members.emplace_back();
    out.keyOffsets.push_back(keyAt);  // the two stay in step
    if (!(readString(member.first) && expectColon() && readValue(member.second, depth + 1))) {
      out.members.pop_back();  // a member that failed is not kept
      out.keyOffsets.pop_back();
      return finish(false);
    }
    mask |= JsonValue::keyBit(member.first);
    skipSpace();
    if (pos >= text.size()) return finish(fail("expected ',' or '}' (missing comma?)"));
    if (text[pos] == '}') {
      ++pos;
      if (longTexts_) noteTexts(out);
      return finish(true);
    }
    if (text[pos] != ',') return finish(fail("expected ',' or '}' (missing comma?)"));
    ++pos;
    skipSpace();
    if (pos < text.size() && text[pos] == '}') return finish(fail("a comma before '}' (remove the last comma)"));
  }
}

bool JsonReader::expectColon() {
  skipSpace();
  if (pos >= text.size() || text[pos] != ':') return fail("expected ':' after a key");
  ++pos;
  return true;
}

bool JsonReader::readList(JsonValue& out, int depth) {
  const std::size_t entries = entriesAt(pos);
  ++pos;  // '['
  out.kind = JsonList;
  skipSpace();
  if (pos < text.size() && text[pos] == ']') {
    ++pos;
    return true;
  }
  if (out.items.capacity() == 0 && entries) {
    out.items.reserveIn(arena(), entries);
    prefetchForWrite(out.items.data(), entries * sizeof(out.items[0]));
  }
  else out.items.reserve(out.items.size() + entries);
  for (;;) {
    if (!readValue(out.items.emplace_back(), depth + 1)) {
      out.items.pop_back();
      return false;
    }
    skipSpace();
    if (pos < text.size() && text[pos] == ']') {
      ++pos;
      if (!out.items.inArena()) offArena_ = true;
      if (longTexts_) noteTexts(out);
      return true;
    }
    if (pos >= text.size() || text[pos] != ',') return fail("expected ',' or ']' (missing comma?)");
    ++pos;
    skipSpace();
    if (pos < text.size() && text[pos] == ']') return fail("a comma before ']' (remove the last comma)");
  }
}

namespace {

// The rest of a string that holds an escape (or never closes), from the
// first byte of the reader's opening quote's run that is not plain text.
// Apart from the common case so that case stays small enough to inline.
[[gnu::noinline]] bool readEscapedString(JsonReader& reader, std::string& out, const char* runEnd) {
  const char* data = reader.text.data();
  const uint64_t size = reader.text.size();
  const uint64_t start = reader.pos + 1;
  uint64_t& pos = reader.pos;
  // Escapes only shorten the text: the bytes to the closing quote are room
  // enough, so the text is not moved as it grows. Found as the reader goes
  // (a backslash takes the byte after it); a "\u" whose four bytes hold a
  // quote ends this early, which costs only a move.
  const char* close = runEnd;
  while (close != data + size && *close == '\\') {
    close = close + 2 < data + size ? plainRunEnd(close + 2, data + size) : data + size;
  }
  if (close != data + size && *close == '"') out.reserve(out.size() + std::size_t(close - (data + start)));
  pos = start;
  while (pos < size) {
    // A long plain run: up to the next quote, backslash or line feed at once.
    const uint64_t run = uint64_t(plainRunEnd(data + pos, data + size) - data);
    out.append(data + pos, run - pos);
    pos = run;
    // Then a byte at a time while the plain runs between escapes stay short.
    int plain = 0;
    while (pos < size && plain < 8) {
      const char c = data[pos++];
      if (c == '"') return true;
      if (c == '\n') return reader.fail("a string runs past the end of the line (missing closing quote?)");
      if (c != '\\') {
        out += c;
        ++plain;
        continue;
      }
      plain = 0;
      if (pos >= size) {  // a backslash as the very last byte
        out += c;
        continue;
      }
      const char e = data[pos++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b':
        case 'f': break;
        case 'u':
          if (size - pos >= 4) {
            char hex[5];
            std::memcpy(hex, data + pos, 4);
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
  }
  return reader.fail("unterminated string");
}

}  // namespace

bool JsonReader::readString(std::string& out) {
  const char* data = text.data();
  const uint64_t size = text.size();
  const uint64_t start = pos + 1;
  if (pos >= size || data[pos] != '"') return fail("expected a string in double quotes");
  // Most strings hold no escape: one run to the closing quote, copied once.
  const char* runEnd = plainRunEnd(data + start, data + size);
  if (runEnd != data + size && *runEnd == '"') [[likely]] {
    out.append(data + start, std::size_t(runEnd - (data + start)));
    pos = uint64_t(runEnd - data) + 1;
    return true;
  }
  return readEscapedString(*this, out, runEnd);
}

void JsonReader::noteTexts(const JsonValue& v) {
  // What a string holds in place it frees with the string; past that, its
  // own block. Listed once a container is whole, while it is at hand.
  static const std::size_t inPlace = std::string().capacity();
  const auto note = [&](const std::string& s) {
    if (s.capacity() > inPlace) longTexts_->push_back(const_cast<char*>(s.data()));
  };
  if (v.kind == JsonText) note(v.text);
  for (const JsonValue& item : v.items)
    if (item.kind == JsonText) note(item.text);
  for (const auto& m : v.members) {
    note(m.first);
    if (m.second.kind == JsonText) note(m.second.text);
  }
}

}  // namespace deduv
