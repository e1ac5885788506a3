// Caption and speech-bubble card faces for scene frames. The card is built in
// a premultiplied float buffer, rows from the bottom, then stored as bytes.
#include "deduv/text_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "deduv/asset_root.h"
#include "deduv/sheets.h"
#include "deduv/text_picture.h"
#include "picture_bytes.h"

namespace deduv {

namespace {

// The tail spans this much of the body's smaller side (the bubble art's ratio).
constexpr double kTailSpan = 307.2 / 230.4;

// Keyed by the full text of textCardKey, so different keys cannot collide as hashes could.
struct CardCache {
  std::mutex lock;
  std::map<std::string, PicturePtr> cards;
};

CardCache& cardCache() {
  static CardCache cache;
  return cache;
}

bool isBubble(int kind) { return kind == kCardBubbleLeft || kind == kCardBubbleRight; }

struct Line {
  PicturePtr layout;  // sets the card's size and the line's box
  PicturePtr drawn;   // what is drawn, centred in the box; may be empty
};

// Float RGBA, premultiplied, row 0 at the bottom.
struct Canvas {
  int w = 0, h = 0;
  std::vector<float> px;
  // Does no bounds check: callers must keep x and y inside the canvas.
  float* at(int x, int y) { return px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
  // Lays colour (r, g, b, 1) over the pixel with coverage a.
  void over(int x, int y, double a, double r, double g, double b) {
    float* p = at(x, y);
    const double k = 1 - a;
    p[0] = float(k * p[0] + a * r);
    p[1] = float(k * p[1] + a * g);
    p[2] = float(k * p[2] + a * b);
    p[3] = float(k * p[3] + a);
  }
};

// Fills the body from row tailRows up and leaves the rows below clear for the tail. Only the tail
// picture's alpha is used, so the tail takes the card's colour.
void drawBubble(Canvas& c, int kind, TextCardColour card, int tailRows, double tailWidth) {
  for (int y = tailRows; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      float* p = c.at(x, y);
      p[0] = float(card.r);
      p[1] = float(card.g);
      p[2] = float(card.b);
      p[3] = 1.f;
    }
  const PicturePtr tail = loadPicture(assetPath("velloratext") + "tail.png");
  if (!tail || tail->width <= 0 || tail->height <= 0) return;  // a bubble without a tail
  const int tw = tail->width, th = tail->height;
  const auto* bytes = static_cast<const uint8_t*>(tail->data());
  // Tail picture pixels per card pixel; the floor of 1 avoids dividing by a vanishing width.
  const double s = tw / std::max(tailWidth, 1.0);
  // The tail sits 34.8 percent in from its own side: on a card 300 wide, at 104.4 for the left
  // kind and 195.6 for the right.
  const double centre = kind == kCardBubbleLeft ? 0.348 * c.w : c.w - 0.348 * c.w;
  for (int y = 0; y < c.h; ++y) {
    // The middle of the tail picture falls on the body's lower edge, so part of the tail runs up
    // into the body.
    const double sy = th / 2.0 + (y + 0.5 - tailRows) * s;
    if (!(sy > -1.0 && sy < th)) continue;  // trunc(sy) outside the picture
    const int ty = int(sy);
    for (int x = 0; x < c.w; ++x) {
      double sx = (x + 0.5 - centre) * s + tw / 2.0;
      // One picture serves both kinds; the right one reads it mirrored.
      if (kind == kCardBubbleRight) sx = tw - sx;
      if (!(sx > -1.0 && sx < tw)) continue;
      const int tx = int(sx);
      // The stride counts floats in a float picture and bytes in a byte picture, hence the two
      // ways of indexing.
      double a;
      if (tail->isFloat)
        a = reinterpret_cast<const float*>(bytes)[size_t(ty) * size_t(tail->stride) + size_t(tx) * 4 + 3];
      else
        a = bytes[size_t(ty) * size_t(tail->stride) + size_t(tx) * 4 + 3] / 255.0;
      // Laying the card colour over a body of the same colour changes nothing, so no seam shows
      // where they meet.
      if (a > 0) c.over(x, y, std::min(a, 1.0), card.r, card.g, card.b);
    }
  }
}

// The canvas texture tiled mirrored at its edges, toned by the card colour.
void drawTexture(Canvas& c, TextCardColour card) {
  const PicturePtr sheet = loadSheet("deduv_tile_default.png");
  if (!sheet || sheet->isFloat || sheet->width <= 0 || sheet->height <= 0) return;
  const int tw = sheet->width, th = sheet->height;
  const auto* bytes = static_cast<const uint8_t*>(sheet->data());
  const auto mirror = [](int v, int n) {
    // With n = 4, positions 0 to 7 read 0 1 2 3 3 2 1 0, so neighbouring tiles meet on equal
    // pixels.
    int m = v % (2 * n);
    if (m < 0) m += 2 * n;
    return m < n ? m : 2 * n - 1 - m;
  };
  const double comp[3] = {card.r, card.g, card.b};
  for (int y = 0; y < c.h; ++y) {
    const uint8_t* row = bytes + size_t(mirror(y, th)) * size_t(sheet->stride);
    for (int x = 0; x < c.w; ++x) {
      const uint8_t* texel = row + size_t(mirror(x, tw)) * 4;
      float* p = c.at(x, y);
      for (int ch = 0; ch < 3; ++ch) {
        const double t = std::min(0.9 * texel[ch] / 255.0, 1.0);
        const double cc = comp[ch];
        const double v = (1 - 2 * t) * cc * cc + 2 * t * cc;  // soft light of the texel on the card
        // A mid-tone texel leaves the card colour alone and the last term lifts it a little: t =
        // 0.5 on 0.8 gives 0.8, then 0.8 + 0.114 * 0.2 = 0.8228.
        p[ch] = float(v + 0.228 * t * (1 - v));
      }
      p[3] = 1.f;
    }
  }
}

// Coverage of a line of width `width` centred on `lineAt` repeating every
// `spacing`, at position v (pixel centre).
double ruleCoverage(double v, double lineAt, double spacing, double width) {
  // Distance to the nearest line on either side. For a width of 1 the coverage is 1 on the line,
  // 0.5 half a pixel off and 0 a full pixel off; it is not clamped, so callers skip values of 0 or
  // less and cap at 1.
  const double d = std::fmod(std::fabs(v - lineAt), spacing);
  return width / 2 + 0.5 - std::min(d, spacing - d);
}

void drawRuling(Canvas& c, int kind, double k) {
  // Rules scale with the text: k = 20 puts them 26 pixels apart, about 1.02 thick on ruled cards
  // and 0.81 on the others.
  const double spacing = 1.3 * k;
  const double width = spacing * (kind == kCardRuled ? 0.0390625 : 0.03125);
  double lr = 0.451, lg = 0.6196, lb = 0.8588;  // blue lines
  if (kind == kCardRuled) lr = lg = lb = 0.549;
  if (kind == kCardGrid) lr = 0.5608, lg = 0.6902, lb = 0.8392;
  for (int y = 0; y < c.h; ++y) {
    // Counted from the middle of the card, so the rules lie evenly towards the top and bottom.
    const double cov = ruleCoverage(y + 0.5, c.h / 2.0, spacing, width);
    if (!(cov > 0)) continue;
    const double a = std::min(cov, 1.0) * 0.8;
    for (int x = 0; x < c.w; ++x) c.over(x, y, a, lr, lg, lb);
  }
  if (kind == kCardGrid) {
    for (int x = 0; x < c.w; ++x) {
      const double cov = ruleCoverage(x + 0.5, c.w / 2.0, spacing, width);
      if (!(cov > 0)) continue;
      const double a = std::min(cov, 1.0) * 0.8;
      for (int y = 0; y < c.h; ++y) c.over(x, y, a, lr, lg, lb);
    }
  }
  if (kind == kCardNotepad) {
    // The notepad's red margin stands 9 percent in from the left and goes on after the blue rules,
    // so it lies over them.
    const double marginWidth = k * 0.04488330341113106;
    for (int x = 0; x < c.w; ++x) {
      const double cov = marginWidth / 2 + 0.5 - std::fabs(x + 0.5 - 0.09 * c.w);
      if (!(cov > 0)) continue;
      const double a = std::min(cov, 1.0) * 0.8;
      for (int y = 0; y < c.h; ++y) c.over(x, y, a, 0.86, 0.36, 0.36);
    }
  }
}

// The drawn picture's premultiplied bytes over the card, bottom-left at (left, bottom).
void drawText(Canvas& c, const Picture& pic, int left, int bottom) {
  if (pic.isFloat) return;  // text pictures are 8-bit
  const auto* bytes = static_cast<const uint8_t*>(pic.data());
  for (int r = 0; r < pic.height; ++r) {
    // Row 0 of a text picture is its bottom too, so rows are copied without a flip. Parts outside
    // the canvas are clipped, which enlarged text can need.
    const int y = bottom + r;
    if (y < 0 || y >= c.h) continue;
    const uint8_t* src = bytes + size_t(r) * size_t(pic.stride);
    for (int i = 0; i < pic.width; ++i) {
      const int x = left + i;
      if (x < 0 || x >= c.w) continue;
      const uint8_t* s = src + size_t(i) * 4;
      const double alpha = s[3] / 255.0;
      if (!(alpha > 0)) continue;
      float* p = c.at(x, y);
      const double k = 1 - alpha;
      // The source is already premultiplied, so it is added without another factor of alpha.
      p[0] = float(k * p[0] + s[0] / 255.0);
      p[1] = float(k * p[1] + s[1] / 255.0);
      p[2] = float(k * p[2] + s[2] / 255.0);
      p[3] = float(k * p[3] + alpha);
    }
  }
}

uint8_t unitToByte(float v) {
  // Written so that NaN also becomes 0.
  if (!(v > 0.f)) return 0;
  if (v > 1.f) return 255;
  return uint8_t(std::lround(double(v) * 255.0));
}

}  // namespace

std::string textCardKey(const std::vector<std::string>& lines, double textSize, double inkR, double inkG,
                        double inkB, int cardKind, TextCardColour cardColour, int fontKind, double textScale) {
  const char* const fmt = "%.2f|%.3f|%.3f|%.3f|%d|%.3f|%.3f|%.3f|%d|%.3f|";
  // Sized to the formatted numbers: scene files can ask for any size.
  const int n = std::snprintf(nullptr, 0, fmt, textSize, inkR, inkG, inkB, cardKind, cardColour.r, cardColour.g,
                              cardColour.b, fontKind, textScale);
  // One byte more than measured, because snprintf writes a terminator; it is removed again below.
  std::string key(size_t(std::max(n, 0)) + 1, '\0');
  std::snprintf(key.data(), key.size(), fmt, textSize, inkR, inkG, inkB, cardKind, cardColour.r, cardColour.g,
                cardColour.b, fontKind, textScale);
  key.pop_back();
  for (const std::string& line : lines) {
    // Ending every line with a newline keeps the lines "a" and "b" apart from the single line
    // "ab".
    key += line;
    key += '\n';
  }
  return key;
}

// Looks the card up, measures it from the text layouts, paints from back to front and stores the
// bytes. Returns null, without caching it, when no line yields a picture or the size is out of
// bounds.
PicturePtr makeTextCardPicture(const std::vector<std::string>& lines, double textSize, double inkR, double inkG,
                               double inkB, int cardKind, TextCardColour cardColour, int fontKind,
                               double textScale) {
  const std::string key =
      textCardKey(lines, textSize, inkR, inkG, inkB, cardKind, cardColour, fontKind, textScale);
  CardCache& cache = cardCache();
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    const auto it = cache.cards.find(key);
    if (it != cache.cards.end()) return it->second;
  }

  // Built outside the lock: two threads may build the same card; the later store wins.
  std::vector<Line> kept;
  int widest = 0;
  const bool scaled = !(std::fabs(textScale - 1) < 0.000001);
  for (const std::string& text : lines) {
    Line line;
    line.layout = makeTextPicture(text, textSize, inkR, inkG, inkB, fontKind);
    // A line without a layout is dropped and takes no row, so the lines after it move up.
    if (!line.layout) continue;
    // Only the drawn text follows textScale; the card's size and line places come from the
    // unscaled layout.
    line.drawn = scaled ? makeTextPicture(text, textSize * textScale, inkR, inkG, inkB, fontKind) : line.layout;
    widest = std::max(widest, line.layout->width);
    kept.push_back(std::move(line));
  }
  if (kept.empty()) return nullptr;

  const bool bubble = isBubble(cardKind);
  const double k = std::max(textSize, 1.0);
  const double pitch = 1.35 * k;
  const double margin = bubble ? 0.49 : 0.55;
  const double n = double(kept.size());
  // In doubles first: sizes come from scene files and must be checked before any allocation.
  const double wD = widest + std::trunc(1.4 * k);
  const double bodyD = std::round((n - 1) * pitch) + kept[0].layout->height + std::trunc(2 * margin * k);
  double tailWidth = 0, tailRowsD = 0;
  if (bubble) {
    // For a card 300 wide with a body of 100, the smaller side is 100, the tail 133.3 wide and its
    // rows 62 + 2 = 64.
    tailWidth = std::min(wD / 2, bodyD) * kTailSpan;
    tailRowsD = std::trunc(std::ceil(0.46 * tailWidth)) + 2;
  }
  const double hD = bodyD + tailRowsD;
  // The negated comparisons also reject NaN, and they must come before the casts to int below.
  if (!(wD <= kTextCardMaxWidth) || !(hD <= kTextCardMaxHeight) || !(wD >= 1) || !(hD >= 1)) return nullptr;

  Canvas c;
  c.w = int(wD);
  c.h = int(hD);
  c.px.assign(size_t(c.w) * size_t(c.h) * 4, 0.f);
  const int tailRows = int(tailRowsD);

  // The order matters: the texture overwrites whole pixels, so rules and then text have to follow
  // it.
  if (bubble) drawBubble(c, cardKind, cardColour, tailRows, tailWidth);
  if (cardKind == kCardGrid || cardKind == kCardFibre) drawTexture(c, cardColour);
  if (cardKind == kCardRuled || cardKind == kCardGrid || cardKind == kCardBlueLined || cardKind == kCardNotepad)
    drawRuling(c, cardKind, k);

  const int top = c.h - int(std::trunc(margin * k));
  for (size_t i = 0; i < kept.size(); ++i) {
    const Line& line = kept[i];
    if (!line.drawn) continue;  // still took its place in the layout
    const int h = line.layout->height, dh = line.drawn->height, dw = line.drawn->width;
    // Rows count upwards, so later lines get smaller values: with 100 rows, k = 20 and boxes 24
    // high, the bottoms are 65, 38 and 11.
    const int boxBottom = top - h - int(std::lround(double(i) * pitch));
    drawText(c, *line.drawn, (c.w - dw) / 2, boxBottom + (h - dh) / 2);
  }

  auto pic = std::make_shared<Picture>();
  pic->width = c.w;
  pic->height = c.h;
  pic->stride = 4 * c.w;
  pic->isFloat = 0;
  pic->pixels.resize(c.px.size());
  for (size_t i = 0; i < c.px.size(); ++i) pic->pixels[i] = unitToByte(c.px[i]);
  // Only bubbles get an outline, taken from the finished bytes so that it follows the tail.
  if (bubble) pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kOutlineCells);
  pic->id = nextPictureId();
  pic->source = "card:" + key;

  std::lock_guard<std::mutex> guard(cache.lock);
  // Emptying the cache does not harm cards in use, since their holders share ownership.
  if (cache.cards.size() > kTextCardCacheLimit) cache.cards.clear();
  cache.cards[key] = pic;
  return pic;
}

}  // namespace deduv
