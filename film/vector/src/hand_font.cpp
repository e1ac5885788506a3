// The hand lettering: single-stroke capitals, digits and signs in a box 10
// units high (y down, baseline at 10), each letter a little tilted, lifted
// and stretched by a hash of the letter, its line and its place.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "film/vector/path_data.h"
#include "film/vector/text_layout.h"

namespace sl {
namespace {

// One letter as compiled in: its outline is path data in the 10-unit box, and advance is its width
// in the same units. The advance leaves out the space between letters, which layoutHandLine adds
// itself.
struct HandRow {
  std::uint32_t code;
  double advance;
  const char* outline;
};

// clang-format off
constexpr HandRow kHandRows[] = {
    {'A', 6, "M0 10 L3 0 L6 10 M1.2 6 L4.8 6"},
    {'B', 6, "M0 10 L0 0 L3.5 0 A2.5 2.5 0 0 1 3.5 5 L0 5 M3.5 5 A2.5 2.5 0 0 1 3.5 10 L0 10"},
    {'C', 6, "M5.8 1.8 A3.5 5 0 1 0 5.8 8.2"},
    {'D', 6, "M0 0 L0 10 L2.6 10 A3.4 5 0 0 0 2.6 0 L0 0"},
    {'E', 5.6, "M5.6 0 L0 0 L0 10 L5.6 10 M0 5 L4.4 5"},
    {'F', 5.4, "M5.4 0 L0 0 L0 10 M0 5 L4.2 5"},
    {'G', 6.4, "M6 1.8 A3.5 5 0 1 0 6.3 7.6 L6.3 5.4 L3.6 5.4"},
    {'H', 6, "M0 0 L0 10 M6 0 L6 10 M0 5 L6 5"},
    {'I', 1.6, "M0.8 0 L0.8 10"},
    {'J', 5.4, "M5.4 0 L5.4 7.2 A2.7 2.8 0 0 1 0 7.2"},
    {'K', 6, "M0 0 L0 10 M5.8 0 L0 6.2 M2.1 4 L6 10"},
    {'L', 5.4, "M0 0 L0 10 L5.4 10"},
    {'M', 7, "M0 10 L0.4 0 L3.5 7.2 L6.6 0 L7 10"},
    {'N', 6, "M0 10 L0 0 L6 10 L6 0"},
    {'O', 6.6, "M3.3 0 A3.3 5 0 0 0 3.3 10 A3.3 5 0 0 0 3.3 0"},
    {'P', 5.8, "M0 10 L0 0 L3.2 0 A2.6 2.6 0 0 1 3.2 5.2 L0 5.2"},
    {'Q', 6.6, "M3.3 0 A3.3 5 0 0 0 3.3 10 A3.3 5 0 0 0 3.3 0 M4 7.2 L6.6 10"},
    {'R', 6, "M0 10 L0 0 L3.3 0 A2.5 2.5 0 0 1 3.3 5 L0 5 M2.9 5 L6 10"},
    {'S', 6, "M5.5 1.5 C4.9 0.5 4 0 3 0 C1.5 0 0.4 0.9 0.4 2.5 C0.4 5.6 5.8 4.3 5.8 7.4 "
             "C5.8 9 4.6 10 3 10 C1.8 10 0.7 9.4 0.1 8.2"},
    {'T', 6, "M0 0 L6 0 M3 0 L3 10"},
    {'U', 6, "M0 0 L0 7 A3 3 0 0 0 6 7 L6 0"},
    {'V', 6, "M0 0 L3 10 L6 0"},
    {'W', 8.4, "M0 0 L2.1 10 L4.2 2.6 L6.3 10 L8.4 0"},
    {'X', 6, "M0 0 L6 10 M6 0 L0 10"},
    {'Y', 6, "M0 0 L3 5 L6 0 M3 5 L3 10"},
    {'Z', 6, "M0 0 L6 0 L0 10 L6 10"},
    {'0', 6, "M3 0 A3 5 0 0 0 3 10 A3 5 0 0 0 3 0"},
    {'1', 3.6, "M0.2 2.4 L2.8 0 L2.8 10"},
    {'2', 6, "M0.4 2.6 C0.7 1 1.8 0 3 0 C4.6 0 5.6 1.1 5.6 2.6 C5.6 5 1.6 7 0 10 L6 10"},
    {'3', 6, "M0.4 1.2 C1 0.4 2 0 3 0 C4.5 0 5.4 1 5.4 2.4 C5.4 3.9 4.3 4.8 2.6 4.8 "
             "C4.6 4.8 5.8 5.9 5.8 7.4 C5.8 9 4.6 10 3 10 C1.8 10 0.8 9.5 0.2 8.6"},
    {'4', 6, "M4.6 10 L4.6 0 L0 7 L6 7"},
    {'5', 6, "M5.6 0 L0.9 0 L0.5 4.4 C1.2 3.9 2 3.6 3 3.6 C4.7 3.6 5.8 4.8 5.8 6.8 "
             "C5.8 8.8 4.6 10 2.8 10 C1.7 10 0.7 9.5 0.1 8.6"},
    {'6', 6, "M5.2 0.8 C4.6 0.3 3.9 0 3.1 0 C1.2 0 0.2 2.4 0.2 5.6 C0.2 8.4 1.3 10 3.1 10 "
             "C4.8 10 5.8 8.7 5.8 7 C5.8 5.3 4.7 4 3.1 4 C1.6 4 0.5 5 0.2 6.2"},
    {'7', 6, "M0 0 L6 0 L2.2 10"},
    {'8', 6, "M3 4.6 C1.5 4.6 0.6 3.6 0.6 2.3 C0.6 0.9 1.6 0 3 0 C4.4 0 5.4 0.9 5.4 2.3 "
             "C5.4 3.6 4.5 4.6 3 4.6 C1.3 4.6 0.2 5.7 0.2 7.3 C0.2 8.9 1.4 10 3 10 "
             "C4.6 10 5.8 8.9 5.8 7.3 C5.8 5.7 4.7 4.6 3 4.6"},
    {'9', 6, "M5.8 4.4 C5.5 5.4 4.5 6 3 6 C1.3 6 0.2 4.8 0.2 3 C0.2 1.2 1.3 0 3 0 "
             "C4.8 0 5.8 1.6 5.8 4.4 C5.8 7.6 4.8 10 2.9 10 C2 10 1.3 9.7 0.8 9.2"},
    {'.', 1.2, "M0.6 9.7 L0.6 10"},
    {',', 1.4, "M0.9 8.6 L0.9 9 Q0.9 9.7 0.3 10"},
    {':', 1.2, "M0.6 3.2 L0.6 3.5 M0.6 9.7 L0.6 10"},
    {';', 1.4, "M0.9 3.2 L0.9 3.5 M0.9 8.6 L0.9 9 Q0.9 9.7 0.3 10"},
    {'!', 1.6, "M0.8 0 L0.8 7 M0.8 9.7 L0.8 10"},
    {'?', 5.8, "M0.3 2.3 C0.6 0.8 1.7 0 3 0 C4.6 0 5.6 1 5.6 2.4 C5.6 4.5 3 4.6 3 7 M3 9.7 L3 10"},
    {'-', 4.4, "M0.2 5.6 L4.2 5.6"},
    {0x2013, 5.4, "M0 5.6 L5.4 5.6"},
    {0x2014, 8.4, "M0 5.6 L8.4 5.6"},
    {0x2212, 5.6, "M0 5 L5.6 5"},
    {'\'', 1.2, "M0.6 0 L0.6 2.8"},
    {0x2019, 1.4, "M1 0 L1 1.2 Q1 2.4 0.2 3"},
    {0x2018, 1.4, "M1.2 0 Q0.4 0.6 0.4 1.8 L0.4 3"},
    {'"', 2.6, "M0.5 0 L0.5 2.8 M2.1 0 L2.1 2.8"},
    {0x201C, 2.8, "M1.1 0 Q0.3 0.6 0.3 1.8 L0.3 3 M2.6 0 Q1.8 0.6 1.8 1.8 L1.8 3"},
    {0x201D, 2.8, "M0.9 0 L0.9 1.2 Q0.9 2.4 0.1 3 M2.5 0 L2.5 1.2 Q2.5 2.4 1.7 3"},
    {'(', 2.8, "M2.5 0 C0.9 1.6 0.2 3.3 0.2 5 C0.2 6.7 0.9 8.4 2.5 10"},
    {')', 2.8, "M0.3 0 C1.9 1.6 2.6 3.3 2.6 5 C2.6 6.7 1.9 8.4 0.3 10"},
    {'/', 4, "M4 0 L0 10"},
    {'%', 6, "M5.4 0 L0.6 10 M1.4 0.2 A1.2 1.6 0 0 0 1.4 3.4 A1.2 1.6 0 0 0 1.4 0.2 "
             "M4.6 6.6 A1.2 1.6 0 0 0 4.6 9.8 A1.2 1.6 0 0 0 4.6 6.6"},
    {'+', 6, "M3 2.2 L3 7.8 M0.2 5 L5.8 5"},
    {'=', 6, "M0.2 3.6 L5.8 3.6 M0.2 6.4 L5.8 6.4"},
    {0xD7, 5.4, "M0.6 2.9 L4.8 7.1 M4.8 2.9 L0.6 7.1"},
    {0xB0, 2.8, "M1.4 0.2 A1.2 1.2 0 0 0 1.4 2.6 A1.2 1.2 0 0 0 1.4 0.2"},
    {0x2192, 8, "M0 5 L7.8 5 M5 2.4 L7.8 5 L5 7.6"},
    {0x2190, 8, "M8 5 L0.2 5 M3 2.4 L0.2 5 L3 7.6"},
    {0x2191, 5, "M2.5 10 L2.5 0.2 M0.1 2.6 L2.5 0.2 L4.9 2.6"},
    {0x2193, 5, "M2.5 0 L2.5 9.8 M0.1 7.4 L2.5 9.8 L4.9 7.4"},
    {'&', 6.2, "M6 10 L1.6 3.8 C1.1 3.1 0.9 2.5 0.9 1.9 C0.9 0.8 1.7 0 2.8 0 C3.9 0 4.6 0.8 4.6 1.8 "
               "C4.6 3.2 3.4 4 1.8 5 C0.6 5.8 0.1 6.7 0.1 7.6 C0.1 9 1.2 10 2.7 10 C4.2 10 5.4 9 6.2 6.8"},
    {'$', 6, "M5.4 2 C5 1 4.1 0.6 3 0.6 C1.6 0.6 0.6 1.4 0.6 2.7 C0.6 5.5 5.6 4.3 5.6 7.2 "
             "C5.6 8.6 4.5 9.4 3 9.4 C1.8 9.4 0.8 8.9 0.4 7.9 M3 0 L3 10"},
    {'#', 6.2, "M2.2 0.5 L1.2 9.5 M5 0.5 L4 9.5 M0.3 3.4 L6 3.4 M0.1 6.6 L5.8 6.6"},
    {'*', 4.4, "M2.2 0.4 L2.2 5.2 M0.1 1.6 L4.3 4 M4.3 1.6 L0.1 4"},
    {0x2026, 6, "M0.6 9.7 L0.6 10 M3 9.7 L3 10 M5.4 9.7 L5.4 10"},
    {0x20AC, 6.6, "M6.4 1.4 C5.7 0.5 4.8 0 3.8 0 C1.9 0 0.9 2.2 0.9 5 C0.9 7.8 1.9 10 3.8 10 "
                  "C4.8 10 5.7 9.5 6.4 8.6 M0 4 L4.6 4 M0 6 L4.2 6"},
    {0xA3, 6, "M5.2 1.2 C4.8 0.4 4 0 3.2 0 C2 0 1.2 0.9 1.2 2.4 L1.2 7.4 C1.2 8.6 0.8 9.4 0 10 L6 10 "
              "M0 5 L4.2 5"},
    {'<', 5.4, "M5.2 1.8 L0.2 5 L5.2 8.2"},
    {'>', 5.4, "M0.2 1.8 L5.2 5 L0.2 8.2"},
    {'_', 6, "M0 10 L6 10"},
    {0x2022, 2.4, "M1.2 4.5 A0.5 0.5 0 0 0 1.2 5.5 A0.5 0.5 0 0 0 1.2 4.5"},
};
// clang-format on

// Accented Latin-1 capitals (and ß, ÿ) as the plain letters the hand draws.
constexpr char kFold[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPs";

// The parsed letters in row order, with a map from code point to position. The map holds indices
// rather than pointers, so it doesn't depend on where the vector keeps its elements.
struct HandTable {
  std::vector<HandGlyph> glyphs;
  std::unordered_map<std::uint32_t, std::size_t> byCode;
};

// Parses every outline on the first call and returns the same table afterwards. Nothing changes it
// later, so references and pointers into it stay good until static destruction.
const HandTable& handTable() {
  // Built once under the compiler's guard for function-local statics.
  static const HandTable table = [] {
    HandTable t;
    t.glyphs.reserve(std::size(kHandRows));
    for (const HandRow& row : kHandRows) {
      HandGlyph g;
      g.code = row.code;
      g.advance = row.advance;
      g.outline = row.outline;
      parsePathData(row.outline, g.path);  // a fault keeps what was read
      // The index is taken before the push, so it names the slot the next line fills. Were a code
      // listed twice, the later row would win the lookup.
      t.byCode[row.code] = t.glyphs.size();
      t.glyphs.push_back(std::move(g));
    }
    return t;
  }();
  return table;
}

// The letter's tilt, lift and stretch, each in -0.5 .. 0.5.
struct Wobble {
  // layoutHandLine scales these: r0 by 3 for a tilt of up to 1.5 degrees either way, r1 by 0.35
  // for a lift of up to 0.175 box units, r2 by 0.06 for a width change of up to 3 percent.
  double r0, r1, r2;
};

// Depends on nothing but its arguments, so the same text on the same line is drawn alike every
// time. The sum and products are unsigned and wrap by design, which also gives a negative line
// number a defined result.
Wobble wobbleOf(std::uint32_t code, int lineNumber, int index) {
  std::uint32_t h = code + std::uint32_t(lineNumber) * 977u + std::uint32_t(index) * 131u;
  // The shifts and multiplications spread small differences between neighbouring sums over the
  // whole word. Without them, adjacent letters would get closely related wobbles.
  h ^= h >> 16;
  h *= 2146121005u;
  h ^= h >> 15;
  h *= 2221713035u;
  h ^= h >> 16;
  // Three separate 10-bit fields give the three values, and the top two bits go unused. A field of
  // 0 becomes -0.5 and 1023 becomes 0.5.
  return {(h & 1023u) / 1023.0 - 0.5, ((h >> 10) & 1023u) / 1023.0 - 0.5, ((h >> 20) & 1023u) / 1023.0 - 0.5};
}

}  // namespace

const std::vector<HandGlyph>& handGlyphs() { return handTable().glyphs; }

// Matches the code exactly and returns null when there is no row for it. Folding of case and
// accents is done by layoutHandLine before it asks.
const HandGlyph* findHandGlyph(std::uint32_t code) {
  const HandTable& t = handTable();
  const auto it = t.byCode.find(code);
  return it == t.byCode.end() ? nullptr : &t.glyphs[it->second];
}

// Returns the width of the line and, if path is given, appends the letters to it. With a null path
// it only measures; the wobble never enters the pen movement, so both uses give the same width. At
// size 10, "AB" gives 6 + 1.7 + 6 = 13.7.
double layoutHandLine(std::span<const std::uint32_t> line, double size, int lineNumber, Path* path, double penX,
                      double baseline) {
  // The box is 10 units high, so size is the height of a capital; size 20 makes one unit 2.
  const double u = size / 10;
  const double gap = 1.7 * u;
  const HandGlyph* question = findHandGlyph('?');
  double pen = penX;
  int k = 0;
  for (std::uint32_t c : line) {
    // Lower case lies 32 above upper case in both ASCII and Latin-1, so é (0xE9) becomes 0xC9, and
    // kFold then gives 'E'. 0xF7 is left out because subtracting 32 would turn the division sign
    // into the multiplication sign 0xD7.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 32;
    // 0xD7 sits among the accented capitals but is a sign with a row of its own, so it must not be
    // folded.
    if (c >= 0xC0 && c <= 0xDF && c != 0xD7)
      c = std::uint32_t(kFold[c - 0xC0]);
    else if (c >= 0xE0 && c <= 0xFF && c != 0xF7)
      c = std::uint32_t(kFold[c - 0xE0]);
    double o = 1, lower = 0;
    // Subscript digits reuse the plain ones: 0x2082 - 0x2050 is 0x32, the character '2'. They are
    // drawn at 0.62 of the size, with their foot 2.6 units below the baseline.
    if (c >= 0x2080 && c <= 0x2089) {
      c -= 0x2050;
      o = 0.62;
      lower = 2.6 * u;
    }
    // A space moves the pen without a letter gap and leaves k alone, so adding a space doesn't
    // change the wobble of the letters after it.
    if (c == ' ' || c == 0xA0) {
      pen += 3.8 * u;
      continue;
    }
    const HandGlyph* g = findHandGlyph(c);
    // The table has a row for '?', so g is never null from here on.
    if (!g) g = question;
    const double t = o * g->advance * u;
    if (path) {
      // The hash takes the folded code, so 'a' and 'A' wobble alike. A character drawn as '?'
      // still uses its own code.
      const Wobble w = wobbleOf(c, lineNumber, k);
      const double y0 = baseline - 5 * u * o + 0.35 * u * w.r1 + lower;
      // Read from the right: the middle of the box goes to the origin, is stretched and tilted
      // there, then moves to its place on the line. Centring first makes the letter turn about its
      // own middle instead of swinging away from the pen.
      const Affine xf = Affine::translation(pen + t / 2, y0) * Affine::rotation(3 * w.r0) *
                        Affine::scaling((1 + 0.06 * w.r2) * o * u, o * u) *
                        Affine::translation(-g->advance / 2, -5);
      path->append(g->path, xf);
    }
    ++k;
    pen += o * gap + t;
  }
  // Takes off the gap added after the last letter. For an empty line that would leave a negative
  // width, so the result is held at 0.
  return std::max(pen - penX - gap, 0.0);
}

}  // namespace sl
