// Words in drawings: the single-stroke capitals (plain or wobbled by hand),
// the solid lettering's filled outlines, and labels queued into the drawing
// order with an optional dot and leader line.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "deduv/kit_lettering.h"
#include "heavy_font.h"
#include "scene/drawing_strokes.h"

namespace deduv {

namespace {

// The first point of every contour, summed once from the contour sizes.
const std::vector<std::size_t>& contourStarts() {
  // Built at the first call and shared from then on. Sizes of 4, 3 and 5 give starts of 0, 4 and
  // 7.
  static const std::vector<std::size_t> starts = [] {
    std::vector<std::size_t> out(heavy_font::kContourCount);
    std::size_t at = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = at;
      at += std::size_t(heavy_font::kContourSizes[i]);
    }
    return out;
  }();
  return starts;
}

// Steps the state in place and returns it. A state of 0 would stay 0, while any other state never
// becomes 0.
uint32_t xorshift(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Uses the low 24 bits over 2 to the 24th, so the result is at least 0 and below 1.
double unitDraw(uint32_t& state) { return double(xorshift(state) & 0xFFFFFFu) / 16777216.0; }

// A slant, an offset per stroke and a wave along it, repeatable per text.
DrawingLines handWobble(const std::string& text, const DrawingLines& lines, double size) {
  // The seed is an FNV-1a hash of the text's bytes, so the same words wobble alike each time they
  // are drawn and different words don't.
  uint32_t state = 2166136261u;
  for (unsigned char b : text) {
    state ^= b;
    state *= 16777619u;
  }
  const double s = std::max(size, 1e-9);
  DrawingLines out;
  out.reserve(lines.size());
  for (const DrawingLine& line : lines) {
    // Four draws per stroke, in this order. Adding, dropping or swapping one would change the look
    // of all hand lettering. The offsets reach 0.03 of the size in x and 0.04 in y; the wave's
    // frequency lies between 7 and 12.
    const double dx = (unitDraw(state) - 0.5) * 0.06 * size;
    const double dy = (unitDraw(state) - 0.5) * 0.08 * size;
    const double phase = unitDraw(state) * 6.283;
    const double frequency = unitDraw(state) * 5 + 7;
    DrawingLine wobbled;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const DrawingPoint p = line[i];
      int n = 1;
      if (i + 1 < line.size()) {
        // Long pieces are split about every 0.18 of the size so that the wave can bend them: a
        // stroke as long as the size gives 5.6 and so 5 parts. The cap of 10000 keeps the cast in
        // range.
        const double spread = std::hypot(line[i + 1][0] - p[0], line[i + 1][1] - p[1]) / (0.18 * s);
        if (spread >= 2) n = int(std::min(spread, 10000.0));
      }
      // The far end of a piece is left out, because the next point adds it as its own start; the
      // last point of the line has n = 1 and adds itself.
      for (int j = 0; j < n; ++j) {
        const double v = i + 1 < line.size() ? p[0] + (line[i + 1][0] - p[0]) * j / n : p[0];
        const double w = i + 1 < line.size() ? p[1] + (line[i + 1][1] - p[1]) * j / n : p[1];
        const double a = std::sin((v + w) * frequency / s + phase);
        // Adding 0.16 of the height to x makes upright strokes lean. The wave moves x by up to
        // 0.025 of the size, and y by 0.6 of that the other way.
        wobbled.push_back({v + 0.16 * w + dx + 0.025 * size * a, w + dy - 0.6 * 0.025 * size * a});
      }
    }
    out.push_back(std::move(wobbled));
  }
  return out;
}

void moveLines(DrawingLines& lines, double x, double y) {
  for (DrawingLine& line : lines)
    for (DrawingPoint& p : line) p = {p[0] + x, p[1] + y};
}

// Points of each byte's glyph: kit, hand (its pen lines spread into more
// points, by their length over the size, so the same at any size) and heavy.
struct LetterPoints {
  std::array<std::array<uint32_t, 256>, 3> count{};
};

const LetterPoints& letterPoints() {
  // Made once, by really drawing every byte at size 1. Nothing called in here may ask for
  // letterPoints itself, as the table is still being set up.
  static const LetterPoints table = [] {
    LetterPoints t;
    DrawingReadContext hand;
    hand.handLettering = true;
    // An int, since an unsigned char could never reach 256 and the loop would not end. A line
    // break draws nothing and keeps its count of 0.
    for (int b = 0; b < 256; ++b) {
      if (b == '\n') continue;
      const std::string one(1, char(b));
      for (const DrawingLine& l : kitLetteringStrokes(one, 1.0, true)) t.count[0][std::size_t(b)] += uint32_t(l.size());
      // A letter drawn alone stands for the same letter within a word: the seed shifts the points,
      // but their number comes from the stroke lengths.
      for (const DrawingLine& l : letteringLines(hand, one, 1.0, true)) t.count[1][std::size_t(b)] += uint32_t(l.size());
      // One marker point more per outline.
      for (const DrawingLine& l : heavyLetteringOutlines(one, 1.0, true))
        t.count[2][std::size_t(b)] += uint32_t(l.size() + 1);
    }
    return t;
  }();
  return table;
}

}  // namespace

// Adds up the points per byte from the table, so callers can check the budget before they make any
// strokes. Solid lettering takes precedence over hand lettering.
uint64_t letteringPointCount(const std::string& text, bool hand, bool heavy) {
  const auto& count = letterPoints().count[heavy ? 2 : hand ? 1 : 0];
  uint64_t n = 1;  // a label marker
  for (unsigned char b : text) n += count[b];
  return n;
}

DrawingLines letteringLines(const DrawingReadContext& c, const std::string& text, double size, bool leftAligned) {
  DrawingLines lines = kitLetteringStrokes(text, size, leftAligned);
  return c.handLettering ? handWobble(text, lines, size) : lines;
}

// Sets each line of the text in font units from a pen at 0, then shifts its outlines into place.
// The block is centred in y on the origin, and in x as well unless leftAligned.
DrawingLines heavyLetteringOutlines(const std::string& text, double size, bool leftAligned) {
  using namespace heavy_font;
  const std::vector<std::size_t>& starts = contourStarts();
  const double s = size / kCapHeight;
  // One more than the line breaks, so an empty text has one empty line, and a break at the end
  // adds an empty line that moves the rest up.
  const std::size_t lineCount = std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
  DrawingLines out;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < lineCount; ++i) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::size_t first = out.size();
    double pen = 0;
    for (std::size_t b = begin; b < end; ++b) {
      const unsigned char byte = static_cast<unsigned char>(text[b]);
      // A byte outside the font is skipped without moving the pen, so it leaves no gap.
      if (byte < kFirstByte || byte > kLastByte) continue;
      const Glyph& g = kGlyphs[byte - kFirstByte];
      for (int k = 0; k < g.contours; ++k) {
        const std::size_t contour = std::size_t(g.firstContour) + std::size_t(k);
        const std::size_t at = starts[contour];
        DrawingLine line;
        line.reserve(std::size_t(kContourSizes[contour]));
        for (int p = 0; p < kContourSizes[contour]; ++p)
          line.push_back({(kPoints[2 * (at + p)] + pen) * s, kPoints[2 * (at + p) + 1] * s});
        out.push_back(std::move(line));
      }
      pen += g.advance + kLetterSpacing;
    }
    // Lines are 1.45 sizes apart. A single line has its baseline at -0.5 of the size, which
    // centres the capitals on 0; two lines have theirs at 0.225 and -1.225.
    const double oy = -0.5 * size - 1.45 * size * (double(i) - double(lineCount - 1) * 0.5);
    // The pen stands one letter spacing past the last glyph, so that is taken off before halving.
    // The max covers an empty line, where the pen never moved.
    const double ox = leftAligned ? 0.0 : -0.5 * std::max(0.0, (pen - kLetterSpacing) * s);
    for (std::size_t k = first; k < out.size(); ++k)
      for (DrawingPoint& p : out[k]) p = {p[0] + ox, p[1] + oy};
    begin = end + 1;
  }
  return out;
}

// Returns the words centred at (x, y) with their marker in front, and queues the text's box in
// c.labelQueue. The call thus changes the context and should be made once for each label drawn.
DrawingLines textLinesAt(DrawingReadContext& c, const std::string& text, double size, double x, double y) {
  // The box is measured from the plain letters, without the wobble, so hand lettering doesn't
  // change it.
  const DrawingLines box =
      c.heavyLettering ? heavyLetteringOutlines(text, size, false) : kitLetteringStrokes(text, size, false);
  double minX, minY, maxX, maxY;
  if (linesBounds(box, minX, minY, maxX, maxY))
    c.labelQueue.push_back({text, minX + x, minY + y, maxX + x, maxY + y, 0, 0});
  DrawingLines out;
  if (c.heavyLettering) {
    DrawingLines outlines = box;
    moveLines(outlines, x, y);
    out.reserve(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
      DrawingLine line;
      line.reserve(outlines[i].size() + 1);
      // The first outline carries the label's marker and the others a continue marker, so the
      // letters count as one label and not one each. This is the extra point per outline in
      // letterPoints.
      line.push_back(i == 0 ? labelMarker() : groupContinueMarker());
      line.insert(line.end(), outlines[i].begin(), outlines[i].end());
      out.push_back(std::move(line));
    }
    return out;
  }
  DrawingLines lines = letteringLines(c, text, size, false);
  // The wobble depends on the position of the points, so the lines are moved after it; the same
  // words then look alike wherever they stand.
  moveLines(lines, x, y);
  if (lines.empty()) return lines;
  out.reserve(lines.size() + 1);
  // Here the marker is a line of its own, with a single point, ahead of all the strokes.
  out.push_back({labelMarker()});
  for (DrawingLine& line : lines) out.push_back(std::move(line));
  return out;
}

DrawingLines labelLines(DrawingReadContext& c, const std::string& text, double size, DrawingPoint at,
                        const DrawingPoint* target) {
  DrawingLines lines = textLinesAt(c, text, size, at[0], at[1]);
  double minX, minY, maxX, maxY;
  if (!target || !linesBounds(lines, minX, minY, maxX, maxY)) return lines;
  const double m = 0.5 * size;
  const DrawingPoint t = *target;
  // The point of the text's box, widened by half a size, that lies nearest to the target. For a
  // box from (0, 0) to (0.2, 0.04), text of 0.04 and a target at (0.5, 0.01) it is (0.22, 0.01).
  const DrawingPoint e{std::min(std::max(t[0], minX - m), maxX + m), std::min(std::max(t[1], minY - m), maxY + m)};
  // A target in or close to the words needs no leader: within the widened box the distance is 0,
  // and up to 0.8 of the size the line would be too short to read.
  if (!(std::hypot(e[0] - t[0], e[1] - t[1]) > 0.8 * size)) return lines;
  DrawingLines out;
  out.reserve(lines.size() + 2);
  // The dot and the leader go ahead of the words and their marker, so they are drawn first and are
  // not part of the label.
  out.push_back(arcLine(t[0], t[1], 0.16 * size, 0, 2 * M_PI));
  out.push_back({t, e});
  for (DrawingLine& line : lines) out.push_back(std::move(line));
  return out;
}

}  // namespace deduv
