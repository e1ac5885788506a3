// The text card's words: face choice, layout, jittered write-on, raster,
// softening and grain, laid over the body plane. Cached by key.
#include "macro/text_ink.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <unordered_map>

#include "assets/font_list.h"
#include "assets/fonts.h"
#include "deduv/float_shelf.h"
#include "deduv/rig.h"
#include "macro/text_card_rows.h"
#include "macro/text_fallback.h"
#include "text_common.h"

namespace macro {

namespace {

// The jitter switch's numbers, read once per process.
struct JitterTuning {
  double scaleX = 1, scaleY = 1, indexMode = 4, indexOffset = 0;
};

const JitterTuning& jitterTuning() {
  static const JitterTuning tuning = [] {
    JitterTuning t;
    if (const char* v = std::getenv("VTX8_JIT"))
      std::sscanf(v, "%lf,%lf,%lf,%lf", &t.scaleX, &t.scaleY, &t.indexMode, &t.indexOffset);
    return t;
  }();
  return tuning;
}

// Faces stay loaded between renders: the font cache only holds faces in use.
assets::FontPtr keptFont(const assets::FontEntry& entry) {
  static std::mutex mutex;
  static std::list<std::pair<std::string, assets::FontPtr>>* kept =
      new std::list<std::pair<std::string, assets::FontPtr>>;
  const std::string key = entry.path + "#" + std::to_string(entry.faceIndex);
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = kept->begin(); it != kept->end(); ++it)
      if (it->first == key) {
        kept->splice(kept->end(), *kept, it);
        return kept->back().second;
      }
  }
  // Loaded outside our lock: the font list and font cache keep their own.
  assets::FontPtr font = assets::loadFont(entry);
  if (!font) return font;
  std::lock_guard<std::mutex> lock(mutex);
  kept->emplace_back(key, font);
  if (kept->size() > 8) kept->pop_front();
  return font;
}

struct FaceChoice {
  assets::FontPtr face;
  std::string family, style, warning;
};

FaceChoice chooseFace(const std::string& family, const std::string& style, const std::vector<uint32_t>& text,
                      const std::string& warning) {
  FaceChoice c;
  c.family = family;
  c.style = style;
  c.warning = warning;
  std::optional<assets::FontEntry> entry = assets::findFont(family, style);
  if (!entry) entry = assets::findFont(family, "");
  if (entry) c.face = keptFont(*entry);
  // A character another installed face can draw does not make the face unfit.
  int64_t n = 0, ok = 0;
  for (uint32_t cp : text) {
    if (cp <= 32) continue;
    ++n;
    if (c.face && (c.face->hasGlyph(cp) || fallbackFaceFor(cp))) ++ok;
  }
  if (c.face && !(n >= 1 && 2 * ok < n)) return c;
  std::optional<assets::FontEntry> fallback = assets::findFont("Vellora Neat", "Regular");
  if (!fallback) fallback = assets::findFont("Arial", "Regular");
  c.warning = "font not supported: " + family + (style.empty() ? "" : " " + style);
  if (!fallback) return c;
  c.warning += " -- using " + fallback->family;
  if (assets::FontPtr f = keptFont(*fallback)) {
    c.face = f;
    c.family = fallback->family;
    c.style = fallback->style;
  }
  return c;
}

// The n-th (0-based) number of a ";"-separated text; 0 when it has fewer.
double nthNumber(const std::string& text, int n) {
  const std::string t = text + ";";
  size_t start = 0;
  for (int i = 0; i <= n; ++i) {
    const size_t cut = t.find(';', start);
    if (cut == std::string::npos) return 0;
    if (i == n) return std::strtod(t.substr(start, cut - start).c_str(), nullptr);
    start = cut + 1;
  }
  return 0;
}

// The vertical offset of the fixed-size box: from Anim.FNT for this face,
// else the sixth number of Anim.GEO.
double boxOffset(LuaBridge& b, const std::string& family, const std::string& style) {
  double off = nthNumber(exprText(b, "Anim", "GEO"), 5);
  const std::string fnt = exprText(b, "Anim", "FNT");
  const size_t at = fnt.find("|" + family + "/" + style + "=");
  if (at != std::string::npos) {
    const size_t first = fnt.find(';', at);
    const size_t second = first == std::string::npos ? first : fnt.find(';', first + 1);
    if (second != std::string::npos) off = std::strtod(fnt.c_str() + second + 1, nullptr);
  }
  return std::isfinite(off) ? off : 0;
}

// The face that draws each character: the chosen one, else a fallback face
// that has it; characters no installed face has are drawn by the chosen face
// (its empty box) and listed.
class FaceSet {
 public:
  explicit FaceSet(const assets::VtGlyphFont& main) : main_(main) {}
  const assets::VtGlyphFont& faceFor(uint32_t c) {
    if (c <= 32 || main_.hasGlyph(c)) return main_;
    auto it = extra_.find(c);
    if (it == extra_.end()) {
      assets::FontPtr font;
      if (const std::optional<assets::FontEntry> entry = fallbackFaceFor(c)) font = keptFont(*entry);
      if (font && !font->hasGlyph(c)) font.reset();
      if (!font) missing.push_back(c);
      it = extra_.emplace(c, font).first;
    }
    return it->second ? *it->second : main_;
  }
  std::vector<uint32_t> missing;

 private:
  const assets::VtGlyphFont& main_;
  std::unordered_map<uint32_t, assets::FontPtr> extra_;
};

struct InkLayout {
  std::vector<std::vector<uint32_t>> lines;
  std::vector<double> widths;  // em
  double maxWidth = 0, ascent = 0.8, descent = 0.2, emH = 1;
  double size = 0.05, centreX = 0.5, centreY = 0.5;
  int32_t align = 0;
  double step = 0, px = 0, block = 0, xStart = 0, top = 0;
};

double lineStart(const InkLayout& l, size_t i) {
  const double slack = l.block - l.px * l.widths[i];
  return l.xStart + (l.align == 1 ? slack / 2 : l.align == 2 ? slack : 0);
}

std::atomic<bool> inkOverWholeBox{false};

// A glyph's coverage where the pen put it: bitmap row i on frame row top - i,
// column j on frame column left + j.
struct PlacedGlyph {
  assets::GlyphBitmap bitmap;
  int64_t left = 0, top = 0;
  float colour[3] = {0, 0, 0};
};

}  // namespace

void setInkOverWholeBox(bool on) { inkOverWholeBox.store(on); }

double inkKeyTime(double sourceTime, bool jitterSwitch) {
  if (jitterSwitch) return sourceTime;
  double m = std::fmod(sourceTime, 2000.0);
  if (m < 0) m += 2000.0;
  if (m >= 1899) return sourceTime;
  return std::floor((sourceTime + 100) / 2000);
}

void softenPlane(float* plane, int32_t width, int32_t height, double sigma, deduv::WorkerPool& pool) {
  if (!(sigma >= 0.3) || width <= 0 || height <= 0) return;
  const deduv::BlurRadii radii = deduv::boxBlurRadii(sigma);
  auto blurLine = [&](float* line, int32_t n, int32_t stride, std::vector<float>& a, std::vector<float>& b) {
    a.resize(size_t(n));
    b.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) a[size_t(i)] = line[size_t(i) * size_t(stride)];
    boxPass(a.data(), b.data(), n, 1, radii.r[0]);
    boxPass(b.data(), a.data(), n, 1, radii.r[1]);
    boxPass(a.data(), b.data(), n, 1, radii.r[2]);
    for (int32_t i = 0; i < n; ++i) line[size_t(i) * size_t(stride)] = b[size_t(i)];
  };
  pool.parallelFor(0, height, [&](int32_t lo, int32_t hi) {
    std::vector<float> a, b;
    for (int32_t y = lo; y < hi; ++y) blurLine(plane + size_t(y) * size_t(width), width, 1, a, b);
  });
  pool.parallelFor(0, width, [&](int32_t lo, int32_t hi) {
    std::vector<float> a, b;
    for (int32_t x = lo; x < hi; ++x) blurLine(plane + x, height, width, a, b);
  });
}

InkResult drawTextInk(TextRigState& state, const TextSettings& settings, int32_t W, int32_t H, const CardBox& box,
                      const CardGeometry& g, double sourceTime, const std::string& warning,
                      deduv::WorkerPool& pool, RgbaPlane& body, bool layOver, const InkRowsAfter* after) {
  LuaBridge& b = state.bridge;
  W = std::max(W, 1);
  H = std::max(H, 1);
  InkResult result;
  const std::string words = exprText(b, "PubTXT", "Value");
  const std::string family = exprText(b, "PubFont", "Value"), style = exprText(b, "PubStyle", "Value");
  const std::vector<uint32_t> text = assets::decodeUtf8(words);
  const FaceChoice face = chooseFace(family, style, text, warning);
  result.fontFamily = face.family;
  result.fontStyle = face.style;
  result.warning = face.warning;
  result.key = "noink";
  if (!face.face || text.empty() || box.empty()) return result;
  const assets::VtGlyphFont& font = *face.face;
  FaceSet faces(font);

  InkLayout l;
  l.lines.emplace_back();
  for (uint32_t cp : text) {
    if (cp == 10)
      l.lines.emplace_back();
    else
      l.lines.back().push_back(cp);
  }
  for (const auto& line : l.lines) {
    double w = 0;
    for (uint32_t cp : line) w += faces.faceFor(cp).advance(cp);
    l.widths.push_back(w);
    l.maxWidth = std::max(l.maxWidth, w);
  }
  const assets::FontMetrics m = font.metrics();
  l.ascent = m.ascent;
  l.descent = m.descent;
  l.emH = std::max(m.ascent + m.descent, 0.3);
  if (!faces.missing.empty())
    result.warning += (result.warning.empty() ? "" : "; ") + std::string("font not supported: no installed font has ") +
                      codePointNames(faces.missing);
  l.size = exprNumber(b, "Ink", "Size", g.scX);
  l.centreX = g.scY;
  l.centreY = 0.5;
  exprPoint(b, "Ink", "Center", l.centreX, l.centreY);
  l.align = int32_t(std::clamp(roundHalfAway(exprNumber(b, "Ink", "HorizontalLeftCenterRight", -1)), -1e6, 1e6)) + 1;
  l.step = l.size * 0.8 * W;
  l.px = std::min(2.0 * std::max(W, H), l.step / l.emH);
  l.block = l.px * l.maxWidth;
  l.xStart = W * l.centreX - (l.align == 1 ? l.block / 2 : l.align == 2 ? l.block : 0);
  double cy = 0.5 * (g.brtY + g.blbY) * H;
  if (settings.boxSize == 1) cy = H * (boxOffset(b, family, style) * l.size * W / H + l.centreY);
  l.top = cy + 0.5 * double(l.lines.size()) * l.step;

  const double inkR = exprNumber(b, "InkR", "Value", 0.12), inkG = exprNumber(b, "InkG", "Value", 0.23);
  const double inkB = exprNumber(b, "InkB", "Value", 0.56), inkOp = exprNumber(b, "InkOp", "Value", 0.95);
  const double writeEnd = exprNumber(b, "PubEnd", "Value", 1);
  const bool palette =
      exprNumber(b, "Ink", "Enabled3", 0) > 0.5 && exprNumber(b, "InkFollow", "OverrideColor3", 1) > 0.5;
  double grainX = 0.5, grainY = 0.5;
  exprPoint(b, "InkGrain", "Center", grainX, grainY);
  const double grainScale = exprNumber(b, "InkGrain", "XScale", 45);
  const double grainDetail = exprNumber(b, "InkGrain", "Detail", 4);
  const double grainContrast = exprNumber(b, "InkGrain", "Contrast", 2.2);
  const double alpha1 = exprNumber(b, "InkGrain", "Color1Alpha", 1);
  const double alpha2 = exprNumber(b, "InkGrain", "Color2Alpha", 1);
  const double softness = exprNumber(b, "InkSoft", "Value", 0);
  const bool jitSwitch = std::getenv("VTX8_JIT") != nullptr;

  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "%d %d %d %d %d %d|%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d|%.9g %.9g %.9g %.9g|%.9g %d|%.9g %.9g "
                "%.9g %.9g %.9g %.9g %.9g %.9g|%.9g|%.9g %.9g|%.9g|%s|",
                W, H, box.x0, box.y0, box.width(), box.height(), l.px, l.xStart, l.block, l.top, l.ascent / l.emH,
                l.step, l.size, l.centreX, l.align, inkR, inkG, inkB, inkOp, writeEnd, palette ? 1 : 0, grainX,
                grainY, grainScale, grainDetail, grainContrast, alpha1, alpha2, softness, settings.handJitter,
                inkKeyTime(sourceTime, jitSwitch), jitSwitch ? 1.0 : 0.0, l.ascent, "");
  result.key = buf;
  result.key += words + "|" + face.family + "|" + face.style;

  const int32_t bw = box.width(), bh = box.height();
  const size_t count = size_t(bw) * size_t(bh);
  bool laid = false;  // the new ink was laid over the body as it was made
  if (!(result.key == state.inkKey && state.heldInk.size() == count * 4)) {
    const JitterTuning& jt = jitterTuning();
    const int64_t total = int64_t(text.size());
    const double reveal = double(total) * writeEnd;
    int64_t p = 0, count1 = 0, count2 = 0, nonFeeds = 0;
    for (uint32_t cp : text) nonFeeds += cp != 10;
    // The glyphs are rasterised first and the plane cleared over their union
    // only, then they are laid in order. Softened ink reads the whole box.
    // Past a box's worth of glyph bytes held, the plane is cleared whole and
    // the glyphs laid as they come.
    const bool wholeBox = softness > 0 || inkOverWholeBox.load();
    RgbaPlane ink;
    takePlane(ink, box.x0, box.y0, bw, bh);
    const auto clearInk = [&](const CardBox& part) {
      if (part.empty()) return;
      pool.parallelFor(part.y0, part.y1, [&](int32_t lo, int32_t hi) {
        for (int32_t y = lo; y < hi; ++y)
          std::fill(ink.at(part.x0, y), ink.at(part.x0, y) + size_t(part.x1 - part.x0) * 4, 0.0f);
      });
    };
    CardBox inked{box.x1, box.y1, box.x0, box.y0};  // the pixels given ink
    const auto noteInked = [&](int64_t X, int64_t Y) {
      inked.x0 = std::min(inked.x0, int32_t(X));
      inked.x1 = std::max(inked.x1, int32_t(X) + 1);
      inked.y0 = std::min(inked.y0, int32_t(Y));
      inked.y1 = std::max(inked.y1, int32_t(Y) + 1);
    };
    // f(X, Y, coverage byte) for each of the glyph's pixels in the box on
    // frame rows [rowLo, rowHi).
    const auto eachPixel = [&](const PlacedGlyph& g, int64_t rowLo, int64_t rowHi, const auto& f) {
      const assets::GlyphBitmap& glyph = g.bitmap;
      rowLo = std::max<int64_t>(rowLo, box.y0);
      rowHi = std::min<int64_t>(rowHi, box.y1);
      // Bitmap row i lies on frame row top - i.
      const int64_t iLo = std::max<int64_t>(0, g.top - rowHi + 1);
      const int64_t iHi = std::min<int64_t>(glyph.height, g.top - rowLo + 1);
      for (int64_t i = iLo; i < iHi; ++i)
        for (int32_t j = 0; j < glyph.width; ++j) {
          const int64_t X = g.left + j;
          if (X < box.x0 || X >= box.x1) continue;
          f(X, g.top - i, glyph.pixels[size_t(i) * size_t(glyph.width) + size_t(j)]);
        }
    };
    // The glyph's rows on frame rows [rowLo, rowHi) of the box; note: the
    // pixels given ink grow inked.
    const auto layRows = [&](const PlacedGlyph& g, int64_t rowLo, int64_t rowHi, bool note) {
      eachPixel(g, rowLo, rowHi, [&](int64_t X, int64_t Y, uint8_t byte) {
        const float a = byte / 255.0f;
        float* q = ink.at(int32_t(X), int32_t(Y));
        if (a > q[3]) {
          q[0] = a * g.colour[0];
          q[1] = a * g.colour[1];
          q[2] = a * g.colour[2];
          q[3] = a;
          if (note) noteInked(X, Y);
        }
      });
    };
    const auto lay = [&](const PlacedGlyph& g) { layRows(g, box.y0, box.y1, true); };
    std::vector<PlacedGlyph> placed;
    size_t placedBytes = 0;
    bool direct = false;  // the plane cleared whole, glyphs laid as they come
    CardBox drawn{box.x1, box.y1, box.x0, box.y0};  // the glyphs' pixels in the box
    // Glyphs are rasterised a batch at a time on the pool (the faces lend
    // each thread one of their own), then placed in their order.
    struct GlyphJob {
      const assets::VtGlyphFont* face;
      uint32_t c;
      double shiftX, shiftY, fgx, fgy;
      float colour[3];
    };
    constexpr size_t kBatch = 64;
    std::vector<GlyphJob> batch;
    std::vector<assets::GlyphBitmap> bitmaps(kBatch);
    const auto placeBatch = [&] {
      pool.forEach(int32_t(batch.size()), [&](int32_t i) {
        const GlyphJob& j = batch[size_t(i)];
        j.face->glyphBitmap(j.c, l.px, j.shiftX, j.shiftY, bitmaps[size_t(i)]);
      });
      for (size_t i = 0; i < batch.size(); ++i) {
        const GlyphJob& j = batch[i];
        PlacedGlyph& g = placed.emplace_back();
        g.bitmap = std::move(bitmaps[i]);
        g.left = int64_t(j.fgx) + g.bitmap.left;
        g.top = int64_t(H) - int64_t(j.fgy) - g.bitmap.top - 1;  // the frame row of bitmap row 0
        std::copy(j.colour, j.colour + 3, g.colour);
        const int64_t xa = std::max<int64_t>(g.left, box.x0);
        const int64_t xb = std::min<int64_t>(g.left + g.bitmap.width, box.x1);
        const int64_t ya = std::max<int64_t>(g.top - g.bitmap.height + 1, box.y0);
        const int64_t yb = std::min<int64_t>(g.top + 1, box.y1);
        if (xa < xb && ya < yb) {
          drawn.x0 = std::min(drawn.x0, int32_t(xa));
          drawn.x1 = std::max(drawn.x1, int32_t(xb));
          drawn.y0 = std::min(drawn.y0, int32_t(ya));
          drawn.y1 = std::max(drawn.y1, int32_t(yb));
        }
        placedBytes += g.bitmap.pixels.size();
        if (!direct && placedBytes > count) {
          clearInk(box);
          direct = true;
        }
        if (direct) {
          for (const PlacedGlyph& held : placed) lay(held);
          placed.clear();
        }
      }
      batch.clear();
    };
    for (size_t li = 0; li < l.lines.size(); ++li) {
      const double baseline = l.top - double(li) * l.step - (l.ascent / l.emH) * l.step;
      double pen = lineStart(l, li);
      for (uint32_t c : l.lines[li]) {
        const int mode = int(jt.indexMode);
        const int64_t index = mode == 1   ? count1
                              : mode == 2 ? count2
                              : mode == 3 ? nonFeeds - count1 - 1
                              : mode == 4 ? total - p - 1
                                          : p;
        const double t = (jt.indexOffset + double(index)) * 2000 + sourceTime;
        const double jx = (splineValue(state.splineKeys, "JitX", t, 0.5) - 0.5) * jt.scaleX * settings.handJitter * W;
        const double jy = settings.handJitter * (splineValue(state.splineKeys, "JitY", t, 0.5) - 0.5) * jt.scaleY * H;
        ++count1;
        if (c != 32) ++count2;
        float col[3] = {float(inkR), float(inkG), float(inkB)};
        if (palette) {
          col[0] = float(splineValue(state.splineKeys, "PalR", t, inkR));
          col[1] = float(splineValue(state.splineKeys, "PalG", t, inkG));
          col[2] = float(splineValue(state.splineKeys, "PalB", t, inkB));
        }
        const assets::VtGlyphFont& face = faces.faceFor(c);
        const double advance = l.px * face.advance(c);
        if (double(p) + 0.5 < reveal && c >= 33) {
          const double gx = pen + jx, gy = H - baseline - jy;
          const double fgx = std::floor(gx), fgy = std::floor(gy);
          if (std::fabs(fgx) < 1e8 && std::fabs(fgy) < 1e8) {
            batch.push_back(GlyphJob{&face, c, gx - fgx, gy - fgy, fgx, fgy, {col[0], col[1], col[2]}});
            if (batch.size() == kBatch) placeBatch();
          }
        }
        ++p;
        pen += advance;
      }
      ++p;  // the line feed
    }
    placeBatch();
    // Unsoftened, the held glyphs are laid a band of rows at a time in the
    // pass below, each band cleared first: a pixel is given ink where a
    // glyph covers it at all (the first to cover it finds it clear).
    const bool banded = !direct && !(softness > 0);
    const CardBox cleared = wholeBox ? box : drawn;
    if (banded) {
      for (const PlacedGlyph& g : placed)
        eachPixel(g, box.y0, box.y1, [&](int64_t X, int64_t Y, uint8_t byte) {
          if (byte != 0) noteInked(X, Y);
        });
    } else if (!direct) {
      clearInk(cleared);
      for (const PlacedGlyph& g : placed) lay(g);
    }
    const auto layBand = [&](int32_t lo, int32_t hi) {
      lo = std::max(lo, cleared.y0);
      hi = std::min(hi, cleared.y1);
      if (!banded || lo >= hi || cleared.empty()) return;
      for (int32_t y = lo; y < hi; ++y)
        std::fill(ink.at(cleared.x0, y), ink.at(cleared.x0, y) + size_t(cleared.x1 - cleared.x0) * 4, 0.0f);
      for (const PlacedGlyph& g : placed) layRows(g, lo, hi, false);
    };

    // Without softening nothing outside the inked pixels gets ink; softened,
    // the blur's sums reach the whole box.
    const CardBox reach = wholeBox        ? box
                          : inked.empty() ? CardBox{box.x0, box.y0, box.x0, box.y0}
                                          : inked;
    // Softened, the channels go to planes of their own for the blur (box-sized;
    // only the reach is written and read); else they are read where they are.
    deduv::KeptFloats planes[4];
    const float* channels[4] = {ink.rgba.data(), ink.rgba.data() + 1, ink.rgba.data() + 2, ink.rgba.data() + 3};
    size_t step = 4;
    if (softness > 0) {
      for (int c = 0; c < 4; ++c) planes[c] = deduv::takeFloats(count);
      pool.parallelFor(reach.y0, reach.y1, [&](int32_t lo, int32_t hi) {
        for (int32_t y = lo; y < hi; ++y) {
          const size_t row = size_t(y - box.y0) * size_t(bw);
          for (size_t i = row + size_t(reach.x0 - box.x0); i < row + size_t(reach.x1 - box.x0); ++i)
            for (int c = 0; c < 4; ++c) planes[c][i] = ink.rgba[i * 4 + size_t(c)];
        }
      });
      shelvePlane(ink);
      for (int c = 0; c < 4; ++c) {
        softenPlane(planes[c].data(), bw, bh, softness * 0.004 * W, pool);
        channels[c] = planes[c].data();
      }
      step = 1;
    }
    InkGrainParams gp;
    gp.opacity = inkOp;
    gp.grainOn = std::fabs(alpha1 - alpha2) > 1e-6;
    gp.frameWidth = W;
    gp.grainX = grainX;
    gp.grainY = grainY;
    gp.xScale = grainScale;
    gp.detail = grainDetail;
    gp.contrast = grainContrast;
    gp.alpha1 = alpha1;
    gp.alpha2 = alpha2;
    // The held ink's own buffer again when it has the size, else one off the
    // shelf; its rows that may hold ink (the last reach's, relative to its
    // box, or all of a new buffer) and the new reach's rows written below,
    // and laid over the body there. Outside them it is clear already.
    RgbaPlane held;
    int32_t oldLo = 0, oldHi = bh;  // box rows
    if (state.heldInk.size() == count * 4) {
      held.x0 = box.x0;
      held.y0 = box.y0;
      held.width = bw;
      held.height = bh;
      held.rgba = std::move(state.heldInk);
      oldLo = state.heldInkRows[0];
      oldHi = state.heldInkRows[1];
    } else {
      deduv::shelveFloats(std::move(state.heldInk));
      takePlane(held, box.x0, box.y0, bw, bh);
    }
    int32_t writeLo = box.y0 + oldLo, writeHi = box.y0 + oldHi;
    if (reach.y0 < reach.y1) {
      writeLo = oldLo < oldHi ? std::min(writeLo, reach.y0) : reach.y0;
      writeHi = oldLo < oldHi ? std::max(writeHi, reach.y1) : reach.y1;
    }
    if (after) after->start(result.key, reach);
    pool.parallelFor(after ? box.y0 : writeLo, after ? box.y1 : writeHi, [&](int32_t lo, int32_t hi) {
      const int32_t a = std::max(lo, writeLo), b = std::min(hi, writeHi);
      layBand(a, b);
      if (a < b)
        inkAndLayRows(channels[0], channels[1], channels[2], channels[3], step, gp, reach, held,
                      layOver ? &body : nullptr, a, b);
      if (after) after->rows(lo, hi, held.rgba.data());
    });
    result.rowsDone = after != nullptr;
    state.heldInkRows[0] = reach.y0 < reach.y1 ? reach.y0 - box.y0 : 0;
    state.heldInkRows[1] = reach.y0 < reach.y1 ? reach.y1 - box.y0 : 0;
    shelvePlane(ink);
    laid = true;
    for (auto& plane : planes) deduv::shelveFloats(std::move(plane));
    state.heldInk = std::move(held.rgba);
    state.heldInkReach = reach;
    state.inkKey = result.key;
  }

  result.laid = true;
  if (laid || !layOver) return result;
  // Lent to a plane for the laying over, then given back.
  RgbaPlane held;
  held.x0 = box.x0;
  held.y0 = box.y0;
  held.width = bw;
  held.height = bh;
  held.rgba = std::move(state.heldInk);
  // Outside the reach the held ink is clear: planeOverRows would skip it.
  const CardBox reach = state.heldInkReach;
  pool.parallelFor(reach.y0, reach.y1,
                   [&](int32_t lo, int32_t hi) { planeOverRows(held, body, lo, hi, reach.x0, reach.x1); });
  state.heldInk = std::move(held.rgba);
  return result;
}

}  // namespace macro
