// Text laid out in lines of compiled-in outlines: UTF-8 read leniently, the
// outline fonts with their fallbacks (display, then round, then default) and
// the block's alignment. The hand font's line layout is in hand_font.cpp.
#include <algorithm>

#include "film/vector/text_layout.h"
#include "film/vector/text_path.h"

namespace sl {
namespace {

constexpr std::uint32_t kAlmostEqual = 0x2248;

thread_local int tLetteringKind = 0;

// a to z and à to þ (but not ÷) have their capital 32 below.
bool hasCapitalBelow(std::uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7); }

// Appends one glyph's outline, scaled by s from font units (y up) to the
// pen, the baseline and the vertical offset (y down).
void appendGlyph(const GlyphFont& font, const GlyphRecord& g, double s, double penX, double baseline, double offset,
                 Path& path) {
  std::int32_t p = g.firstPoint;
  auto point = [&](int k) {
    const std::int32_t i = p + k;
    return V2{penX + font.points[2 * i] * s, baseline - font.points[2 * i + 1] * s + offset};
  };
  const std::int32_t end = std::min(g.firstCommand + g.commandCount, font.commandLength);
  for (std::int32_t c = std::max(g.firstCommand, 0); c < end; ++c) {
    const char command = font.commands[c];
    const int n = command == 'M' || command == 'L' ? 1 : command == 'Q' ? 2 : command == 'C' ? 3 : 0;
    if (n == 0 && command != 'Z') continue;
    if (p < 0 || p + n > font.pointCount) return;
    if (command == 'M') {
      const V2 a = point(0);
      path.moveTo(a.x, a.y);
    } else if (command == 'L') {
      const V2 a = point(0);
      path.lineTo(a.x, a.y);
    } else if (command == 'Q') {
      const V2 a = point(0), b = point(1);
      path.quadTo(a.x, a.y, b.x, b.y);
    } else if (command == 'C') {
      const V2 a = point(0), b = point(1), d = point(2);
      path.cubicTo(a.x, a.y, b.x, b.y, d.x, d.y);
    } else {
      path.close();
    }
    p += n;
  }
}

// Sets the thread's kind for one scope and puts the old one back.
class KindScope {
 public:
  explicit KindScope(int kind) : saved_(tLetteringKind) { tLetteringKind = kind; }
  ~KindScope() { tLetteringKind = saved_; }
  KindScope(const KindScope&) = delete;
  KindScope& operator=(const KindScope&) = delete;

 private:
  int saved_;
};

int outlineKindOf(int kind) { return kind == 2 || kind == 3 ? kind : 0; }

// The code point at byte i, read as UTF-8 without validation: a lead byte
// takes the bytes after it, whatever they are, up to the text's end. i moves
// past it.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const unsigned char b = static_cast<unsigned char>(text[i++]);
  std::uint32_t value = b;
  int more = 0;
  if (b >= 240) {
    value = b & 7u;
    more = 3;
  } else if (b >= 224) {
    value = b & 15u;
    more = 2;
  } else if (b >= 192) {
    value = b & 31u;
    more = 1;
  }
  for (; more > 0 && i < text.size(); --more) value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 63u);
  return value;
}

// Points one glyph record appends: its commands as appendGlyph walks them.
std::uint64_t recordPoints(const GlyphFont& font, const GlyphRecord& g) {
  std::uint64_t n = 0;
  const std::int32_t end = std::min(g.firstCommand + g.commandCount, font.commandLength);
  for (std::int32_t c = std::max(g.firstCommand, 0); c < end; ++c) {
    const char command = font.commands[c];
    n += command == 'M' || command == 'L' ? 1 : command == 'Q' ? 2 : command == 'C' ? 3 : 0;
  }
  return n;
}

// Points layoutFontRun appends for the code point in this font, its
// fallbacks included.
std::uint64_t fontRunPoints(const GlyphFont& font, std::uint32_t code) {
  if (const GlyphRecord* g = findGlyph(font, code)) return recordPoints(font, *g);
  if (code == kAlmostEqual)
    if (const GlyphRecord* tilde = findGlyph(font, '~')) return 2 * recordPoints(font, *tilde);
  const GlyphRecord* question = findGlyph(font, '?');
  return question ? recordPoints(font, *question) : 0;
}

// Points layoutHandLine appends for the code point: laid out alone into a
// scratch path (the hand glyphs are a few points each).
std::uint64_t handPoints(std::uint32_t code) {
  Path scratch;  // not thread_local: one with a destructor would pin the bundle in memory
  const std::uint32_t one[1] = {code};
  layoutHandLine(one, 10, 1, &scratch, 0, 10);
  return scratch.points.size();
}

// The most points any kind lays out for the code point, as written or as a
// capital, by the fallbacks of layoutGlyphLine: display, then round, then
// the default font.
std::uint64_t mostGlyphPoints(std::uint32_t code) {
  if (code == '\n') return 0;
  const GlyphFont& display = outlineFont(3);
  const GlyphFont& round = outlineFont(2);
  const GlyphFont& fallback = outlineFont(0);
  std::uint64_t most = handPoints(code);
  for (const std::uint32_t c : {code, hasCapitalBelow(code) ? code - 32 : code}) {
    const std::uint64_t plain = fontRunPoints(fallback, c);
    const std::uint64_t asRound = findGlyph(round, c) || (c == kAlmostEqual && findGlyph(round, '~'))
                                      ? fontRunPoints(round, c)
                                      : plain;
    const GlyphRecord* shown = findGlyph(display, c);
    const std::uint64_t asDisplay = shown ? recordPoints(display, *shown) : asRound;
    most = std::max({most, plain, asRound, asDisplay});
  }
  return most;
}

}  // namespace

std::vector<TextLine> splitTextLines(std::string_view text) {
  std::vector<TextLine> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t value = nextCodePoint(text, i);
    if (value == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(value);
  }
  return lines;
}

std::uint64_t textCharacters(std::string_view text) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) nextCodePoint(text, i);
  return n;
}

std::uint64_t textLines(std::string_view text) {
  std::uint64_t n = 1;
  for (std::size_t i = 0; i < text.size();) n += nextCodePoint(text, i) == '\n';
  return n;
}

std::uint64_t textOutlinePoints(std::string_view text, std::uint64_t stopAbove) {
  // The code points below U+2500 (Latin, punctuation, arrows, subscripts,
  // maths) from a table made once; the rest as they come.
  static constexpr std::uint32_t kTabled = 0x2500;
  static const std::vector<std::uint16_t> tabled = [] {
    std::vector<std::uint16_t> t(kTabled);
    for (std::uint32_t c = 0; c < kTabled; ++c) t[c] = static_cast<std::uint16_t>(std::min<std::uint64_t>(mostGlyphPoints(c), 65535));
    return t;
  }();
  std::uint64_t points = 0;
  for (std::size_t i = 0; i < text.size() && points <= stopAbove;) {
    const std::uint32_t c = nextCodePoint(text, i);
    points += c < kTabled ? tabled[c] : mostGlyphPoints(c);
  }
  return points;
}

int threadLetteringKind() { return tLetteringKind; }
void setThreadLetteringKind(int kind) { tLetteringKind = outlineKindOf(kind); }

double layoutFontRun(const GlyphFont& font, std::span<const std::uint32_t> line, double size, Path* path,
                     double penX, double baseline) {
  const double s = size / font.unitsPerEm;
  double pen = penX;
  for (const std::uint32_t code : line) {
    const GlyphRecord* g = findGlyph(font, code);
    bool doubled = false;
    if (!g && code == kAlmostEqual) {
      g = findGlyph(font, '~');
      doubled = g != nullptr;
    }
    if (!g) g = findGlyph(font, '?');
    if (!g) continue;
    if (path) {
      if (doubled) {
        appendGlyph(font, *g, s, pen, baseline, -0.13 * size, *path);
        appendGlyph(font, *g, s, pen, baseline, 0.13 * size, *path);
      } else {
        appendGlyph(font, *g, s, pen, baseline, 0, *path);
      }
    }
    pen += g->advance * s;
  }
  return pen - penX;
}

double layoutGlyphLine(std::span<const std::uint32_t> line, double size, bool capitals, Path* path, double penX,
                       double baseline) {
  const int kind = tLetteringKind;
  const GlyphFont& display = outlineFont(3);
  const GlyphFont& round = outlineFont(2);
  const GlyphFont& fallback = outlineFont(0);
  double pen = penX;
  for (std::uint32_t code : line) {
    if (capitals && hasCapitalBelow(code)) code -= 32;
    const std::span<const std::uint32_t> one(&code, 1);
    if (kind == 3) {
      if (findGlyph(display, code)) {
        pen += layoutFontRun(display, one, size, path, pen, baseline);
      } else {
        // Laid out alone as the round kind would.
        const KindScope asRound(2);
        pen += layoutGlyphLine(one, size, false, path, pen, baseline);
      }
    } else if (kind == 2 &&
               (findGlyph(round, code) || (code == kAlmostEqual && findGlyph(round, '~')))) {
      pen += layoutFontRun(round, one, size, path, pen, baseline);
    } else {
      pen += layoutFontRun(fallback, one, size, path, pen, baseline);
    }
  }
  return pen - penX;
}

TextShape buildTextPath(std::string_view text, int kind, double size, std::int32_t align, bool capitals,
                        double lineGap) {
  setThreadLetteringKind(kind);
  TextShape shape;
  shape.path = std::make_shared<Path>();
  const std::vector<TextLine> lines = splitTextLines(text);
  const bool hand = kind == 1;
  std::vector<double> widths;
  widths.reserve(lines.size());
  double widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double w = hand ? layoutHandLine(lines[i], size, int(i + 1), nullptr, 0, 0)
                          : layoutGlyphLine(lines[i], size, capitals, nullptr, 0, 0);
    widths.push_back(w);
    widest = std::max(widest, w);
  }
  const double advance = (lineGap + 1 + (hand ? 0.1 : 0)) * size;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double x = align < 0 ? 0 : align > 0 ? widest - widths[i] : (widest - widths[i]) / 2;
    const double baseline = double(i) * advance + size;
    if (hand)
      layoutHandLine(lines[i], size, int(i + 1), shape.path.get(), x, baseline);
    else
      layoutGlyphLine(lines[i], size, capitals, shape.path.get(), x, baseline);
  }
  shape.handDrawn = hand;
  shape.strokeWidth = hand ? 0.1 * size : 0;
  shape.width = widest;
  shape.height = double(lines.size() - 1) * advance + size;
  shape.lineCount = std::int32_t(lines.size());
  return shape;
}

double measureTextWidth(std::string_view text, int kind, double size, bool capitals) {
  setThreadLetteringKind(kind);
  double widest = 0;
  const std::vector<TextLine> lines = splitTextLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double w = kind == 1 ? layoutHandLine(lines[i], size, int(i + 1), nullptr, 0, 0)
                               : layoutGlyphLine(lines[i], size, capitals, nullptr, 0, 0);
    widest = std::max(widest, w);
  }
  return widest;
}

}  // namespace sl
