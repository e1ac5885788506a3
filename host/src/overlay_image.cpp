// Rasterising recorded overlay draw calls: one-pixel lines widened to the
// line width, and texts in a 3 x 5 capital font drawn at twice its size.

#include "vellora_host/overlay_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace vh {

namespace {

// Five rows of three bits each, top row first; lower case draws as capitals.
struct Glyph {
  char c;
  uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}},
    {'.', {0, 0, 0, 0, 2}}, {',', {0, 0, 0, 2, 4}}, {':', {0, 2, 0, 2, 0}}, {'-', {0, 0, 7, 0, 0}},
    {'_', {0, 0, 0, 0, 7}}, {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}}, {'/', {1, 1, 2, 4, 4}},
    {'\'', {2, 2, 0, 0, 0}}, {'"', {5, 5, 0, 0, 0}}, {'!', {2, 2, 2, 0, 2}}, {'?', {6, 1, 2, 0, 2}},
    {'+', {0, 2, 7, 2, 0}}, {'=', {0, 7, 0, 7, 0}}, {'%', {5, 1, 2, 4, 5}}, {'#', {5, 7, 5, 7, 5}},
};
// Each font pixel becomes a 2 x 2 block, so a glyph is 6 wide and 10 high.
constexpr int kTextScale = 2;

const uint8_t* glyphRows(char c) {
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the
  // unsigned cast.
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : kGlyphs)
    if (g.c == up) return g.rows;
  return nullptr;  // a space, or a character the font lacks: an empty cell
}

// Colour and width persist from one draw call to the next until a call changes them.
struct Painter {
  Image& image;
  OfxRGBAColourF colour{1, 1, 1, 1};
  float width = 1;

  void dot(int x, int y) {
    float* p = image.at(x, y);
    if (!p) return;
    // Keeps both blend weights within 0 to 1. Red 1 at alpha 0.25 over 0.2 gives 0.25 + 0.15 =
    // 0.4.
    const float a = std::clamp(colour.a, 0.0f, 1.0f);
    p[0] = colour.r * a + p[0] * (1 - a);
    p[1] = colour.g * a + p[1] * (1 - a);
    p[2] = colour.b * a + p[2] * (1 - a);
    p[3] = std::max(p[3], a);
  }
  void blob(double x, double y) {
    // Half the side of the square brush: width 1 gives r = 0 and one pixel, width 5 gives r = 2
    // and 5 x 5 pixels.
    const int r = std::max(0, static_cast<int>(std::lround(width)) - 1) / 2;
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) dot(cx + dx, cy + dy);
  }
  void line(OfxPointD a, OfxPointD b) {
    // One step per pixel along the longer axis leaves no gaps: (0,0) to (4,2) takes 4 steps and
    // paints 5 points, both ends included.
    const double steps = std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)));
    // A line far longer than any frame is clipped to a bounded walk.
    const double n = std::min(steps, 65536.0);
    for (int i = 0; i <= static_cast<int>(n); ++i) {
      // A line of zero length has n = 0; t = 0 avoids the division and paints a single blob.
      const double t = n > 0 ? i / n : 0;
      blob(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
  }
  // The given point is the lower left corner of the first glyph. y grows upwards, so row 0 lands
  // highest, at y + 8. In a row, bit 4 is the left column: 5 sets left and right.
  void text(const std::string& s, OfxPointD at) {
    int x = static_cast<int>(std::floor(at.x));
    const int y = static_cast<int>(std::floor(at.y));
    for (char c : s) {
      if (const uint8_t* rows = glyphRows(c))
        for (int r = 0; r < 5; ++r)
          for (int col = 0; col < 3; ++col)
            if (rows[r] & (4 >> col))
              for (int sy = 0; sy < kTextScale; ++sy)
                for (int sx = 0; sx < kTextScale; ++sx)
                  dot(x + col * kTextScale + sx, y + (4 - r) * kTextScale + sy);
      // Three columns plus one blank, 8 pixels in all; characters without a glyph advance as well.
      x += 4 * kTextScale;
    }
  }
};

// Converting NaN or infinity to int is undefined, so such points must be dropped before painting.
bool finite(const OfxPointD& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

Image drawOverlayCalls(const Image& frame, const std::vector<DrawCall>& calls, double scale) {
  // Works on a copy; the caller's frame stays as it was.
  Image out = frame;
  if (out.alpha == Alpha::Premultiplied) {
    // Lines are laid over straight colours, then the frame is opaque.
    for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
      const float a = out.pixels[i + 3];
      // Divides the colour by alpha: 0.3 at alpha 0.5 becomes 0.6. Alpha 0 gives black instead of
      // a division by zero.
      for (int c = 0; c < 3; ++c) out.pixels[i + c] = a > 0 ? out.pixels[i + c] / a : 0;
    }
  }
  // Must follow the division above, which still needs the old alpha.
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 1;
  out.alpha = Alpha::Straight;
  // Points are divided by the scale: at scale 2, (100, 50) lands on pixel (50, 25). Zero or
  // negative counts as 1.
  const double s = scale > 0 ? scale : 1.0;
  Painter painter{out};
  auto px = [&](OfxPointD p) { return OfxPointD{p.x / s, p.y / s}; };
  for (const DrawCall& call : calls) {
    switch (call.op) {
      case DrawCall::SetColour: painter.colour = call.colour; break;
      case DrawCall::SetLineWidth: painter.width = std::clamp(call.width, 1.0f, 16.0f); break;
      case DrawCall::DrawText:
        if (!call.points.empty() && finite(call.points[0])) painter.text(call.text, px(call.points[0]));
        break;
      case DrawCall::Draw: {
        const std::vector<OfxPointD>& p = call.points;
        // One bad point drops the whole shape, not just its own segment.
        if (!std::all_of(p.begin(), p.end(), finite)) break;
        const size_t n = p.size();
        if (call.code == kOfxDrawPrimitiveLines) {
          // Points are taken in pairs, and an odd last one is ignored. Writing i + 1 < n rather
          // than i < n - 1 keeps an empty list from wrapping round.
          for (size_t i = 0; i + 1 < n; i += 2) painter.line(px(p[i]), px(p[i + 1]));
        } else if (call.code == kOfxDrawPrimitiveLineStrip || call.code == kOfxDrawPrimitiveLineLoop) {
          for (size_t i = 0; i + 1 < n; ++i) painter.line(px(p[i]), px(p[i + 1]));
          // With two points the closing line would only retrace the first one and blend a
          // translucent colour twice.
          if (call.code == kOfxDrawPrimitiveLineLoop && n > 2) painter.line(px(p[n - 1]), px(p[0]));
        } else if (call.code == kOfxDrawPrimitiveRectangle && n == 2) {
          // Two opposite corners: the box filled.
          const OfxPointD a = px(p[0]), b = px(p[1]);
          // Clamping before the int conversion keeps huge corners in range and bounds the loops.
          const double x0 = std::max(std::min(a.x, b.x), -1.0), x1 = std::min(std::max(a.x, b.x), 65536.0);
          const double y0 = std::max(std::min(a.y, b.y), -1.0), y1 = std::min(std::max(a.y, b.y), 65536.0);
          // Pixels touched in part are filled whole: from 1.5 to 3.2 the loop covers 1, 2 and 3.
          for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y)
            for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x)
              painter.dot(x, y);
        } else {
          // Other filled shapes: their outline.
          for (size_t i = 0; i < n; ++i) painter.line(px(p[i]), px(p[(i + 1) % n]));
        }
        break;
      }
      default: break;
    }
  }
  return out;
}

}  // namespace vh
