#include "deduv/text_picture.h"
#include "picture_bytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace deduv {

namespace {

constexpr std::size_t kCacheLimit = 64;  // emptied at the next insertion past this

std::mutex gCacheLock;
std::map<std::string, PicturePtr> gCache;

// Missing glyphs and bytes outside ASCII draw as "?".
int glyphCode(const BitmapFont& font, unsigned char c) {
  return c < 128 && font.glyphs[c].present ? c : '?';
}

// Extra advance between two (substituted) codes, 0 when the pair has none.
bool kerningOf(const BitmapFont& font, int first, int second, float* amount) {
  const auto it = font.kerning.find(first * 128 + second);
  if (it == font.kerning.end()) return false;
  *amount = it->second;
  return true;
}

float texel(const BitmapFont& font, const GlyphRecord& g, int gx, int gy) {
  if (gx < 0 || gy < 0 || gx >= g.width || gy >= g.height) return 0.f;
  return float(font.atlas[std::size_t(g.atlasY + gy) * std::size_t(font.atlasWidth) + std::size_t(g.atlasX + gx)]) /
         255.f;
}

// Bilinear read of a glyph box at (u, v), texel centres at integers.
float sampleGlyph(const BitmapFont& font, const GlyphRecord& g, double u, double v) {
  const double fu = std::floor(u), fv = std::floor(v);
  // All four texels outside the box (also keeps the casts below in range).
  if (fu < -1.0 || fv < -1.0 || fu >= g.width || fv >= g.height) return 0.f;
  const int x0 = int(fu), y0 = int(fv);
  const float ax = float(u - fu), ay = float(v - fv);
  const float top = texel(font, g, x0, y0) * (1.f - ax) + texel(font, g, x0 + 1, y0) * ax;
  const float bottom = texel(font, g, x0, y0 + 1) * (1.f - ax) + texel(font, g, x0 + 1, y0 + 1) * ax;
  return top * (1.f - ay) + bottom * ay;
}

// The pixel range [begin, end) a box edge pair covers, clipped to [0, limit].
bool span(double lo, double hi, int limit, int* begin, int* end) {
  const double b = std::max(std::floor(lo), 0.0);
  const double e = std::min(std::ceil(hi), double(limit));
  if (!(b < e)) return false;
  *begin = int(b);
  *end = int(e);
  return true;
}

}  // namespace

std::string textPictureKey(const std::string& text, double size, double red, double green, double blue,
                           int fontKind) {
  // to_chars with a precision writes what printf's "%.Nf" writes (in the C
  // locale) at a fraction of its cost: every frame that shows text asks. A
  // scene file can ask for any size or colour: 1e300 is 300 digits long.
  std::string key;
  key.reserve(text.size() + 48);
  char buf[400];
  const auto put = [&](double v, int precision) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    if (r.ec == std::errc()) {
      key.append(buf, r.ptr);
    } else {  // longer than any double prints; kept as printf would write it
      const int n = std::snprintf(nullptr, 0, "%.*f", precision, v);
      std::string s(std::size_t(std::max(n, 0)) + 1, '\0');
      std::snprintf(s.data(), s.size(), "%.*f", precision, v);
      s.pop_back();
      key += s;
    }
    key += '|';
  };
  put(size, 2);
  put(red, 3);
  put(green, 3);
  put(blue, 3);
  const auto r = std::to_chars(buf, buf + sizeof buf, fontKind);
  key.append(buf, r.ptr);
  key += '|';
  key += text;
  return key;
}

PicturePtr drawTextPicture(const BitmapFont& font, const std::string& text, double size, double red, double green,
                           double blue) {
  if (!font.valid || text.empty()) return nullptr;
  const double s = std::max(size, 1.0) / font.cap;
  const double p = std::ceil(4.0 * s) + 2.0;

  double sum = 0.0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = glyphCode(font, static_cast<unsigned char>(text[i]));
    sum += font.glyphs[std::size_t(c)].advance;
    float k = 0.f;
    if (i + 1 < text.size() && kerningOf(font, c, glyphCode(font, static_cast<unsigned char>(text[i + 1])), &k))
      sum += k;
  }
  const double widthD = std::ceil(sum * s) + 2.0 * p;
  const double heightD = std::ceil((double(font.ascent) + double(font.descent)) * s) + 2.0 * p;
  // Written as negated tests so NaN from a bad size or description fails too.
  if (!(widthD <= kTextPictureMaxWidth) || !(heightD <= kTextPictureMaxHeight)) return nullptr;
  if (!(widthD >= 1.0) || !(heightD >= 1.0)) return nullptr;
  const int width = int(widthD), height = int(heightD);

  std::vector<float> coverage(std::size_t(width) * std::size_t(height), 0.f);  // row 0 at the top
  double pen = p;
  const double baseline = font.ascent * s + p;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = glyphCode(font, static_cast<unsigned char>(text[i]));
    const GlyphRecord& g = font.glyphs[std::size_t(c)];
    const double left = g.offsetX * s + pen, top = g.offsetY * s + baseline;
    const double right = left + g.width * s, bottom = top + g.height * s;
    int j0 = 0, j1 = 0, i0 = 0, i1 = 0;
    if (g.width > 0 && g.height > 0 && span(left, right, width, &j0, &j1) && span(top, bottom, height, &i0, &i1)) {
      for (int y = i0; y < i1; ++y) {
        float* row = coverage.data() + std::size_t(y) * std::size_t(width);
        const double v = (y + 0.5 - top) / s - 0.5;
        for (int x = j0; x < j1; ++x) {
          const double u = (x + 0.5 - left) / s - 0.5;
          row[x] = std::min(row[x] + sampleGlyph(font, g, u, v), 1.f);
        }
      }
    }
    pen += g.advance * s;
    float k = 0.f;
    if (i + 1 < text.size() && kerningOf(font, c, glyphCode(font, static_cast<unsigned char>(text[i + 1])), &k))
      pen += k * s;
  }

  auto pic = std::make_shared<Picture>();
  pic->width = width;
  pic->height = height;
  pic->stride = 4 * width;
  pic->isFloat = 0;
  pic->pixels.resize(std::size_t(pic->stride) * std::size_t(height));
  for (int r = 0; r < height; ++r) {
    const float* src = coverage.data() + std::size_t(height - 1 - r) * std::size_t(width);
    uint8_t* out = pic->pixels.data() + std::size_t(r) * std::size_t(pic->stride);
    for (int x = 0; x < width; ++x, out += 4) {
      const double a = src[x];
      out[0] = toByte(a * red * 255.0);
      out[1] = toByte(a * green * 255.0);
      out[2] = toByte(a * blue * 255.0);
      out[3] = toByte(a * 255.0);
    }
  }
  pic->id = nextPictureId();
  pic->source = "text:" + text;
  pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kOutlineCells);
  return pic;
}

PicturePtr makeTextPicture(const std::string& text, double size, double red, double green, double blue,
                           int fontKind) {
  const std::string key = textPictureKey(text, size, red, green, blue, fontKind);
  {
    std::lock_guard<std::mutex> lock(gCacheLock);
    const auto it = gCache.find(key);
    if (it != gCache.end()) return it->second;
  }
  const BitmapFont* font = &bitmapFont(fontKind);
  if (!font->valid) font = &bitmapFont(0);
  if (!font->valid || text.empty()) return nullptr;

  PicturePtr pic = drawTextPicture(*font, text, size, red, green, blue);
  if (!pic) return nullptr;
  std::lock_guard<std::mutex> lock(gCacheLock);
  if (gCache.size() > kCacheLimit) gCache.clear();
  gCache[key] = pic;
  return pic;
}

}  // namespace deduv
