// The three letters passes on the CPU, each a thin row loop over the pixel
// functions the kernels use, limited to the boxes the word can touch.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/letters_render.h"
#include "deduv/maths.h"
#include "deduv/pixel/letters_pixel.h"
#include "deduv/row_clones.h"
#include "deduv/text_picture.h"
#include "deduv/tiles.h"

namespace assets {

namespace {

bool emptyBox(const LettersWindow& b) { return b.x0 >= b.x1 || b.y0 >= b.y1; }

void clearRect(std::vector<float>& plane, int width, int channels, const LettersWindow& b) {
  if (emptyBox(b)) return;
  for (int y = b.y0; y < b.y1; ++y)
    std::fill_n(plane.data() + (size_t(y) * width + b.x0) * channels, size_t(b.x1 - b.x0) * channels, 0.0f);
}

float* outPixel(const deduv::ImageWindow& out, int x, int y) {
  return out.pixels + ptrdiff_t(y - out.y0) * out.stride + ptrdiff_t(x - out.x0) * 4;
}

void clearWindowRows(const deduv::ImageWindow& out, const LettersWindow& w, deduv::WorkerPool& pool) {
  pool.parallelFor(w.y0, w.y1, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) std::fill_n(outPixel(out, w.x0, y), size_t(w.x1 - w.x0) * 4, 0.0f);
  });
}

// The word box's corners in output pixels (before the word move).
LettersWindow screenBox(const pk::LettersU& b, int width, int height) {
  const float fit = std::max(b.fit, 1e-6f);
  float lx = 1e30f, ly = 1e30f, hx = -1e30f, hy = -1e30f;
  for (int i = 0; i < 4; ++i) {
    const float x = b.wordBox[(i & 1) ? 2 : 0], y = b.wordBox[(i & 2) ? 3 : 1];
    const float X = ((x - b.centreX) * b.tiltCos - (y - b.centreY) * b.tiltSin) / fit + b.centreX + b.wanderX;
    const float Y = ((y - b.centreY) * b.tiltCos + (x - b.centreX) * b.tiltSin) / fit + b.centreY + b.wanderY;
    lx = std::min(lx, X);
    ly = std::min(ly, Y);
    hx = std::max(hx, X);
    hy = std::max(hy, Y);
  }
  // A word placed far outside the frame (positions reach 1e9 frames) stays in int range.
  auto toInt = [](float v) { return int(std::clamp(v, -1e8f, 1e8f)); };
  LettersWindow box;
  box.x0 = std::max(toInt(std::floor(lx)) - 3, 0);
  box.y0 = std::max(toInt(std::floor(ly)) - 3, 0);
  box.x1 = std::min(toInt(std::ceil(hx)) + 3, width);
  box.y1 = std::min(toInt(std::ceil(hy)) + 3, height);
  return box;
}

void drawLabel(const LettersPlan& plan, const deduv::ImageWindow& out, const LettersWindow& w) {
  const deduv::PicturePtr label = deduv::makeTextPicture("DRAFT", 0.02292 * plan.width, 1, 0.12, 0.1, 0);
  if (!label || label->isFloat) return;
  const int row0 = int(std::floor(0.93 * plan.height - label->height / 2.0));
  const int col0 = int(std::floor(0.925 * plan.width - label->width / 2.0));
  const uint8_t* px = static_cast<const uint8_t*>(label->data());
  for (int j = 0; j < label->height; ++j) {
    const int y = row0 + j;
    if (y < w.y0 || y >= w.y1) continue;
    for (int i = 0; i < label->width; ++i) {
      const int x = col0 + i;
      if (x < w.x0 || x >= w.x1) continue;
      const uint8_t* p = px + size_t(j) * label->stride + size_t(i) * 4;
      if (p[3] == 0) continue;
      const float a = p[3] / 255.0f, k = 1.0f - a;
      float* o = outPixel(out, x, y);
      for (int c = 0; c < 3; ++c) o[c] = p[c] / 255.0f + k * o[c];
      o[3] = a + k * o[3];
    }
  }
}

// lettersBlurPixel along row y, pixels x0 .. x1 - 1, into dst. Where every
// tap lies inside the row the taps are added a whole run at a time, in the
// same order (k from -r up) each pixel adds them, so the values are the same.
VELLORA_ROW_CLONES VELLORA_FLATTEN void blurRowAcross(const float* src, float* dst, int width, int height, const float* weights, int r, int x0, int x1,
                   int y) {
  float* __restrict out = dst + size_t(y) * width;
  const float* __restrict in = src + size_t(y) * width;
  const int lo = r > 0 ? std::clamp(r, x0, x1) : x1, hi = r > 0 ? std::clamp(width - r, lo, x1) : x1;
  for (int x = x0; x < lo; ++x) out[x] = deduv::lettersBlurPixel(src, width, height, 0, weights, r, x, y);
  if (lo < hi) {
    std::fill(out + lo, out + hi, 0.0f);
    for (int k = -r; k <= r; ++k) {
      const float w = weights[k + r];
      for (int x = lo; x < hi; ++x) out[x] += w * in[x + k];
    }
  }
  for (int x = hi; x < x1; ++x) out[x] = deduv::lettersBlurPixel(src, width, height, 0, weights, r, x, y);
}

// lettersBlurPixel down the columns for row y, pixels x0 .. x1 - 1; a row
// whose taps all lie inside the image adds them row by row, in tap order.
VELLORA_ROW_CLONES VELLORA_FLATTEN void blurRowDown(const float* src, float* dst, int width, int height, const float* weights, int r, int x0, int x1,
                 int y) {
  float* __restrict out = dst + size_t(y) * width;
  if (r <= 0 || y - r < 0 || y + r >= height) {
    for (int x = x0; x < x1; ++x) out[x] = deduv::lettersBlurPixel(src, width, height, 1, weights, r, x, y);
    return;
  }
  std::fill(out + x0, out + x1, 0.0f);
  for (int k = -r; k <= r; ++k) {
    const float w = weights[k + r];
    const float* __restrict in = src + size_t(y + k) * width;
    for (int x = x0; x < x1; ++x) out[x] += w * in[x];
  }
}

// Pixels per run of a word-pass row that share one list of letters.
constexpr int kWordRun = 32;

// The letters whose box the word-space points of pixels x0 .. x1 - 1 of row y
// can touch: those points lie between the ends' (lettersWordPoint), so a box
// the ends' rectangle misses is missed by every pixel of the run. 0 when the
// run misses the word box.
uint32_t runLetters(const pk::LettersU& u, int x0, int x1, int y) {
  float ax, ay, bx, by;
  deduv::lettersWordPoint(u, x0 + 0.5f, y + 0.5f, ax, ay);
  deduv::lettersWordPoint(u, (x1 - 1) + 0.5f, y + 0.5f, bx, by);
  if (!(std::fabs(ax) < 1e30f && std::fabs(ay) < 1e30f && std::fabs(bx) < 1e30f && std::fabs(by) < 1e30f))
    return deduv::kAllLetters;  // NaN or far out: no shortcut
  const float lx = std::min(ax, bx), hx = std::max(ax, bx), ly = std::min(ay, by), hy = std::max(ay, by);
  if (hx < u.wordBox[0] || lx > u.wordBox[2] || hy < u.wordBox[1] || ly > u.wordBox[3]) return 0;
  uint32_t m = 0;
  for (int i = 0; i < pk::kLetterSlots; ++i) {
    const pk::LetterRec& r = u.letters[i];
    if (r.active == 0 || hx < r.box[0] || lx > r.box[2] || hy < r.box[1] || ly > r.box[3]) continue;
    m |= 1u << i;
  }
  return m;
}

// The word pass over rows lo .. hi - 1 of the box: the word image and its
// alpha. A run no letter reaches is transparent, as lettersWordPixel gives it.
VELLORA_ROW_CLONES VELLORA_FLATTEN void wordRows(const pk::LettersU& block, const pk::LettersPics& pics,
                                                 const uint8_t* texels, const pk::TileDesc* tileTable, float* word,
                                                 float* alpha, int width, const LettersWindow& box, int lo, int hi) {
  for (int y = lo; y < hi; ++y)
    for (int xa = box.x0; xa < box.x1; xa += kWordRun) {
      const int xb = std::min(xa + kWordRun, box.x1);
      float* w = word + (size_t(y) * width + xa) * 4;
      float* a = alpha + size_t(y) * width + xa;
      const uint32_t letters = runLetters(block, xa, xb, y);
      if (letters == 0) {
        std::fill_n(w, size_t(xb - xa) * 4, 0.0f);
        std::fill_n(a, size_t(xb - xa), 0.0f);
        continue;
      }
      for (int x = xa; x < xb; ++x, w += 4, ++a) {
        const deduv::Rgba c = deduv::lettersWordPixel(block, pics, texels, tileTable, x + 0.5f, y + 0.5f, letters);
        w[0] = c.r;
        w[1] = c.g;
        w[2] = c.b;
        w[3] = c.a;
        *a = c.a;
      }
    }
}

// Which 8 x 8 blocks of the word image and its alpha plane hold a value not
// zero (NaN counts), as a summed table: whether a rectangle of texels is all
// zero in both is four reads.
struct NonZeroBlocks {
  static constexpr int kShift = 3;
  int blocksX = 0, blocksY = 0;
  std::vector<int32_t> sum;  // (blocksX + 1) x (blocksY + 1), row 0 and column 0 zero

  // True when columns i0..i1 and rows j0..j1 (taken into the image) are zero.
  bool zeroIn(int i0, int j0, int i1, int j1, int width, int height) const {
    i0 = std::max(i0, 0);
    j0 = std::max(j0, 0);
    i1 = std::min(i1, width - 1);
    j1 = std::min(j1, height - 1);
    if (i0 > i1 || j0 > j1) return true;
    const int bx0 = i0 >> kShift, by0 = j0 >> kShift, bx1 = (i1 >> kShift) + 1, by1 = (j1 >> kShift) + 1;
    const size_t w = size_t(blocksX) + 1;
    return sum[by1 * w + bx1] - sum[by0 * w + bx1] - sum[by1 * w + bx0] + sum[by0 * w + bx0] == 0;
  }
};

// The table of word and alpha, whose values are zero outside box.
NonZeroBlocks nonZeroBlocks(const float* word, const float* alpha, int width, int height, const LettersWindow& box,
                            deduv::WorkerPool& pool) {
  NonZeroBlocks t;
  t.blocksX = (width + 7) >> NonZeroBlocks::kShift;
  t.blocksY = (height + 7) >> NonZeroBlocks::kShift;
  std::vector<uint8_t> flags(size_t(t.blocksX) * t.blocksY, 0);
  if (!emptyBox(box)) {
    const int bx0 = box.x0 >> NonZeroBlocks::kShift, bx1 = (box.x1 - 1) >> NonZeroBlocks::kShift;
    pool.parallelFor(box.y0 >> NonZeroBlocks::kShift, ((box.y1 - 1) >> NonZeroBlocks::kShift) + 1,
                     [&](int lo, int hi) {
                       for (int by = lo; by < hi; ++by) {
                         const int ya = std::max(by << NonZeroBlocks::kShift, box.y0);
                         const int yb = std::min((by + 1) << NonZeroBlocks::kShift, box.y1);
                         for (int bx = bx0; bx <= bx1; ++bx) {
                           const int xa = std::max(bx << NonZeroBlocks::kShift, box.x0);
                           const int xb = std::min((bx + 1) << NonZeroBlocks::kShift, box.x1);
                           bool any = false;
                           for (int y = ya; y < yb && !any; ++y) {
                             const float* w = word + (size_t(y) * width + xa) * 4;
                             const float* a = alpha + size_t(y) * width + xa;
                             for (int k = 0; k < (xb - xa) * 4; ++k) any |= !(w[k] == 0.0f);
                             for (int k = 0; k < xb - xa; ++k) any |= !(a[k] == 0.0f);
                           }
                           flags[size_t(by) * t.blocksX + bx] = any ? 1 : 0;
                         }
                       }
                     });
  }
  const size_t w = size_t(t.blocksX) + 1;
  t.sum.assign(w * (size_t(t.blocksY) + 1), 0);
  for (int by = 0; by < t.blocksY; ++by)
    for (int bx = 0; bx < t.blocksX; ++bx)
      t.sum[(by + 1) * w + bx + 1] =
          flags[size_t(by) * t.blocksX + bx] + t.sum[by * w + bx + 1] + t.sum[(by + 1) * w + bx] - t.sum[by * w + bx];
  return t;
}

// Pixels per run of a final-pass row tested as a whole.
constexpr int kFinalRun = 32;

// True when every read the final pass makes for pixels x0 .. x1 - 1 of row y
// finds zero texels, so each of them is transparent: the sample points are
// affine in x, so they lie between the ends' (a texel of margin kept around).
bool finalRunZero(const pk::LettersU& b, const NonZeroBlocks& nz, int width, int height, int x0, int x1, int y) {
  if (!(std::isfinite(b.shadowStrength) && std::isfinite(b.shadowOffX) && std::isfinite(b.shadowOffY))) return false;
  const int n = std::clamp(b.sampleCount, 1, 4);
  const float pa = x0 + 0.5f, pb = (x1 - 1) + 0.5f, py = y + 0.5f;
  auto zeroBetween = [&](float ua, float ub, float va, float vb) {
    if (!(std::fabs(ua) < 1e8f && std::fabs(ub) < 1e8f && std::fabs(va) < 1e8f && std::fabs(vb) < 1e8f)) return false;
    const int i0 = int(std::floor(std::min(ua, ub))) - 1, i1 = int(std::floor(std::max(ua, ub))) + 2;
    const int j0 = int(std::floor(std::min(va, vb))) - 1, j1 = int(std::floor(std::max(va, vb))) + 2;
    return nz.zeroIn(i0, j0, i1, j1, width, height);
  };
  for (int s = 0; s < n; ++s) {
    if (!std::isfinite(b.weights[s])) return false;
    const float* m = b.mats[s];
    const float ua = m[0] * pa + m[1] * py + m[2] - 0.5f, ub = m[0] * pb + m[1] * py + m[2] - 0.5f;
    const float va = m[3] * pa + m[4] * py + m[5] - 0.5f, vb = m[3] * pb + m[4] * py + m[5] - 0.5f;
    if (!zeroBetween(ua, ub, va, vb)) return false;
    if (b.shadowOn != 0 &&
        !zeroBetween(ua - b.shadowOffX, ub - b.shadowOffX, va - b.shadowOffY, vb - b.shadowOffY))
      return false;
  }
  return true;
}

// The final pass over pixels x0 .. x1 - 1 of row y, written from o on. A run
// whose reads all find zero texels is transparent, as lettersFinalPixel gives it.
VELLORA_ROW_CLONES VELLORA_FLATTEN void finalRow(const pk::LettersU& block, const float* word, const float* alpha,
                                                 const NonZeroBlocks& nz, int width, int height, float* o, int x0,
                                                 int x1, int y) {
  for (int xa = x0; xa < x1; xa += kFinalRun) {
    const int xb = std::min(xa + kFinalRun, x1);
    if (finalRunZero(block, nz, width, height, xa, xb, y)) {
      std::fill_n(o, size_t(xb - xa) * 4, 0.0f);
      o += size_t(xb - xa) * 4;
      continue;
    }
    for (int x = xa; x < xb; ++x, o += 4) {
      const deduv::Rgba c = deduv::lettersFinalPixel(block, word, alpha, width, height, x + 0.5f, y + 0.5f);
      o[0] = c.r;
      o[1] = c.g;
      o[2] = c.b;
      o[3] = c.a;
    }
  }
}

}  // namespace

uint64_t lettersKey(const LettersPlan& plan, const LettersWindow& window) {
  uint64_t h = deduv::fnv1a64(&plan.block, sizeof plan.block, deduv::kHashStart);
  for (const deduv::PicturePtr& page : plan.pages) {
    const int64_t id = page ? page->id : 0;
    h = deduv::fnv1a64(&id, sizeof id, h);
  }
  const int32_t tail[8] = {plan.width, plan.height, window.x0, window.y0, window.x1, window.y1, plan.draft ? 1 : 0, 0};
  h = deduv::fnv1a64(tail, sizeof tail, h);
  return h == 0 ? 1 : h;
}

pk::LettersPics lettersHostPics(const LettersPlan& plan) {
  pk::LettersPics pics{};
  for (int i = 0; i < pk::kLetterSlots; ++i) {
    const deduv::PicturePtr& page = plan.pages[size_t(i)];
    if (!page) continue;
    pics.pixels[i] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(page->data()));
    pics.pages[i] = page->desc();
  }
  return pics;
}

LettersWindow lettersFinalBox(const pk::LettersU& b, const LettersWindow& box, const LettersWindow& window) {
  LettersWindow out{0, 0, 0, 0};
  if (emptyBox(box)) return out;
  double lx = 1e300, ly = 1e300, hx = -1e300, hy = -1e300;
  const int n = std::clamp(b.sampleCount, 1, 4);
  for (int s = 0; s < n; ++s) {
    const float* m = b.mats[s];
    const double det = double(m[0]) * m[4] - double(m[1]) * m[3];
    if (std::fabs(det) < 1e-12) continue;
    for (int i = 0; i < 4; ++i) {
      const double x = (i & 1) ? box.x1 : box.x0, y = (i & 2) ? box.y1 : box.y0;
      const double X = (m[4] * (x - m[2]) - m[1] * (y - m[5])) / det;
      const double Y = (m[0] * (y - m[5]) - m[3] * (x - m[2])) / det;
      lx = std::min(lx, X);
      ly = std::min(ly, Y);
      hx = std::max(hx, X);
      hy = std::max(hy, Y);
    }
  }
  if (lx > hx) return out;
  auto clampInt = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
  out.x0 = std::max(clampInt(std::floor(lx) - 2), window.x0);
  out.y0 = std::max(clampInt(std::floor(ly) - 2), window.y0);
  out.x1 = std::min(clampInt(std::ceil(hx) + 2), window.x1);
  out.y1 = std::min(clampInt(std::ceil(hy) + 2), window.y1);
  if (emptyBox(out)) out = {0, 0, 0, 0};
  return out;
}

void renderLettersCpu(const LettersPlan& plan, const deduv::ImageWindow& out, const LettersWindow& window,
                      LettersCache& cache, deduv::WorkerPool& pool) {
  if (emptyBox(window)) return;
  const int width = plan.width, height = plan.height;
  if (plan.empty || width < 1 || height < 1) {
    clearWindowRows(out, window, pool);
    cache.savedKey = 0;
    return;
  }
  const int ww = window.x1 - window.x0;
  const uint64_t key = lettersKey(plan, window);
  const LettersWindow sb{cache.savedBox[0], cache.savedBox[1], cache.savedBox[2], cache.savedBox[3]};
  const bool savedInside = sb.x0 >= window.x0 && sb.y0 >= window.y0 && sb.x1 <= window.x1 && sb.y1 <= window.y1;
  const size_t sbw = emptyBox(sb) ? 0 : size_t(sb.x1 - sb.x0), sbh = emptyBox(sb) ? 0 : size_t(sb.y1 - sb.y0);
  if (key == cache.savedKey && savedInside && cache.saved.size() == sbw * sbh * 4) {
    pool.parallelFor(window.y0, window.y1, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y) {
        float* row = outPixel(out, window.x0, y);
        if (sbw == 0 || y < sb.y0 || y >= sb.y1) {
          std::fill_n(row, size_t(ww) * 4, 0.0f);
          continue;
        }
        std::fill_n(row, size_t(sb.x0 - window.x0) * 4, 0.0f);
        std::memcpy(outPixel(out, sb.x0, y), cache.saved.data() + size_t(y - sb.y0) * sbw * 4, sbw * 4 * sizeof(float));
        std::fill_n(outPixel(out, sb.x1, y), size_t(window.x1 - sb.x1) * 4, 0.0f);
      }
    });
    ++cache.reuses;
    return;
  }

  const pk::LettersU& b = plan.block;
  // Only the two tiles the word pass can sample need decoding.
  uint32_t tileMask = 0;
  if (b.textureOn != 0 && b.deduvTile >= 0 && b.deduvTile < deduv::kTileCount) tileMask |= 1u << b.deduvTile;
  if (b.grainOn != 0 && b.grainTile >= 0 && b.grainTile < deduv::kTileCount) tileMask |= 1u << b.grainTile;
  const deduv::TileLibrary& tiles = deduv::tileLibraryWith(tileMask);
  static const uint8_t kNoTexel[4] = {0, 0, 0, 0};
  pk::TileDesc tileTable[deduv::kTileCount] = {};
  for (int i = 0; i < deduv::kTileCount; ++i) tileTable[i] = tiles.tiles[size_t(i)];
  const uint8_t* texels = tiles.texels.empty() ? kNoTexel : tiles.texels.data();
  const bool tilesUsable = !tiles.texels.empty() && tileTable[b.deduvTile].width > 0 && tileTable[b.grainTile].width > 0;
  pk::LettersU block = b;
  if (!tilesUsable) block.textureOn = block.grainOn = 0;  // missing tiles: plain cut-outs
  const pk::LettersPics pics = lettersHostPics(plan);

  const size_t pixels = size_t(width) * height;
  const LettersWindow box = screenBox(block, width, height);
  if (cache.width == width && cache.height == height && cache.word.size() == pixels * 4) {
    LettersWindow last{std::clamp(cache.lastBox[0], 0, width), std::clamp(cache.lastBox[1], 0, height),
                       std::clamp(cache.lastBox[2], 0, width), std::clamp(cache.lastBox[3], 0, height)};
    // The word pass writes every word and alpha value of box: only the rest
    // of the last box needs clearing there.
    if (!emptyBox(last))
      pool.parallelFor(last.y0, last.y1, [&](int lo, int hi) {
        const LettersWindow rows{last.x0, lo, last.x1, hi};
        clearRect(cache.scratch, width, 1, rows);
        for (int y = lo; y < hi; ++y) {
          const bool crosses = !emptyBox(box) && y >= box.y0 && y < box.y1;
          const LettersWindow left{last.x0, y, crosses ? std::clamp(box.x0, last.x0, last.x1) : last.x1, y + 1};
          const LettersWindow right{crosses ? std::clamp(box.x1, last.x0, last.x1) : last.x1, y, last.x1, y + 1};
          for (const LettersWindow& part : {left, right}) {
            clearRect(cache.word, width, 4, part);
            clearRect(cache.alpha, width, 1, part);
          }
        }
      });
  } else {
    cache.word.assign(pixels * 4, 0.0f);
    cache.alpha.assign(pixels, 0.0f);
    cache.scratch.assign(pixels, 0.0f);
    cache.width = width;
    cache.height = height;
  }
  std::fill_n(cache.lastBox, 4, 0);

  float* word = cache.word.data();
  float* alpha = cache.alpha.data();
  if (!emptyBox(box)) {
    pool.parallelFor(box.y0, box.y1, [&](int lo, int hi) {
      wordRows(block, pics, texels, tileTable, word, alpha, width, box, lo, hi);
    });
  }

  LettersWindow drawn = box;
  if (block.shadowOn && !emptyBox(box)) {
    const int r = deduv::lettersBlurRadius(block.shadowBlur);
    std::vector<float> weights(size_t(2 * r + 1), 1.0f);
    if (r > 0) {
      float sum = 0;
      for (int k = -r; k <= r; ++k) sum += weights[size_t(k + r)] = deduv::lettersBlurWeight(k, block.shadowBlur);
      for (float& w : weights) w /= sum;
    }
    const LettersWindow wide{std::max(box.x0 - r, 0), std::max(box.y0 - r, 0), std::min(box.x1 + r, width),
                             std::min(box.y1 + r, height)};
    float* scratch = cache.scratch.data();
    pool.parallelFor(box.y0, box.y1, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y) blurRowAcross(alpha, scratch, width, height, weights.data(), r, wide.x0, wide.x1, y);
    });
    pool.parallelFor(wide.y0, wide.y1, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y) blurRowDown(scratch, alpha, width, height, weights.data(), r, wide.x0, wide.x1, y);
    });
    cache.lastBox[0] = wide.x0;
    cache.lastBox[1] = wide.y0;
    cache.lastBox[2] = wide.x1;
    cache.lastBox[3] = wide.y1;
    const int sx = int(std::ceil(std::fabs(block.shadowOffX))) + 2, sy = int(std::ceil(std::fabs(block.shadowOffY))) + 2;
    drawn = {std::min(box.x0, wide.x0 - sx), std::min(box.y0, wide.y0 - sy), std::max(box.x1, wide.x1 + sx),
             std::max(box.y1, wide.y1 + sy)};
  } else {
    cache.lastBox[0] = box.x0;
    cache.lastBox[1] = box.y0;
    cache.lastBox[2] = box.x1;
    cache.lastBox[3] = box.y1;
  }

  const LettersWindow fb = lettersFinalBox(block, drawn, window);
  const LettersWindow nonZero{cache.lastBox[0], cache.lastBox[1], cache.lastBox[2], cache.lastBox[3]};
  const NonZeroBlocks nz = emptyBox(fb) ? NonZeroBlocks{} : nonZeroBlocks(word, alpha, width, height, nonZero, pool);
  pool.parallelFor(window.y0, window.y1, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      float* row = outPixel(out, window.x0, y);
      if (emptyBox(fb) || y < fb.y0 || y >= fb.y1) {
        std::fill_n(row, size_t(ww) * 4, 0.0f);
        continue;
      }
      std::fill_n(row, size_t(fb.x0 - window.x0) * 4, 0.0f);
      std::fill_n(outPixel(out, fb.x1, y), size_t(window.x1 - fb.x1) * 4, 0.0f);
      finalRow(block, word, alpha, nz, width, height, outPixel(out, fb.x0, y), fb.x0, fb.x1, y);
    }
  });

  if (plan.draft) drawLabel(plan, out, window);

  // Only the part the final pass (and the draft label) drew is kept: the
  // rest of the window is zero.
  const LettersWindow keep = plan.draft ? window : (emptyBox(fb) ? LettersWindow{} : fb);
  const size_t kw = emptyBox(keep) ? 0 : size_t(keep.x1 - keep.x0), kh = emptyBox(keep) ? 0 : size_t(keep.y1 - keep.y0);
  cache.saved.resize(kw * kh * 4);
  if (kw > 0)
    pool.parallelFor(keep.y0, keep.y1, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y)
        std::memcpy(cache.saved.data() + size_t(y - keep.y0) * kw * 4, outPixel(out, keep.x0, y),
                    kw * 4 * sizeof(float));
    });
  cache.savedBox[0] = keep.x0;
  cache.savedBox[1] = keep.y0;
  cache.savedBox[2] = keep.x1;
  cache.savedBox[3] = keep.y1;
  cache.savedKey = key;
}

}  // namespace assets
