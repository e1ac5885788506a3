/*
 * Sets a text as a row of letter pictures cut from per-character PNG strips and keeps the finished
 * pictures in a cache. The time is first held to steps and goes into the key with the style; on a
 * miss, one pass over the text places the letters and a second samples their strips into a float
 * buffer. Randomness is hashed from the inputs, so equal input draws equal pixels. Strips and
 * pictures have a lock each, and the two are not held together.
 */
#include "deduv/cutout_letters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "deduv/asset_root.h"
#include "platform/picture_codec.h"

namespace deduv {

namespace {

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?!";
constexpr int64_t kMaxStripPixels = int64_t(64) << 20;

struct StripCache {
  std::mutex mutex;
  // A map keeps its nodes in place on insertion, so a strip pointer stays good after the lock is
  // dropped, until the map is cleared.
  std::map<char, LetterStrip> strips;
  std::string folder;  // empty: the letters folder beside the asset root
};
StripCache& strips() {
  static StripCache cache;
  return cache;
}

struct WordCache {
  std::mutex mutex;
  std::map<std::string, PicturePtr> words;
};
WordCache& words() {
  static WordCache cache;
  return cache;
}

int alphabetIndex(char c) {
  // strchr would find the terminator for a zero byte and give index 38.
  if (c == 0) return -1;
  const char* at = std::strchr(kAlphabet, c);
  return at ? int(at - kAlphabet) : -1;
}

double rnd(double s) {
  const double v = (std::sin(s) + 1.0) * 43758.5453;
  return v - std::floor(v);
}

std::string format(const char* fmt, auto... args) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  return std::string(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

// cx counts pixels from the left edge, cy from the middle row; angle is in degrees and scale
// multiplies U.
struct Placed {
  const LetterStrip* strip;
  int variant;
  double cx, cy, angle, scale;
};

}  // namespace

// The word keys do not name the folder, so both caches must go. Strip pointers handed out earlier
// end here: no picture may be in the making.
void setLetterStripFolderForTesting(const std::string& folder) {
  {
    std::lock_guard<std::mutex> lock(strips().mutex);
    strips().strips.clear();
    strips().folder = folder;
  }
  std::lock_guard<std::mutex> lock(words().mutex);
  words().words.clear();
}

const LetterStrip* loadLetterStrip(char c) {
  if (alphabetIndex(c) < 0) return nullptr;
  StripCache& cache = strips();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (auto it = cache.strips.find(c); it != cache.strips.end())
    return it->second.pixels.empty() ? nullptr : &it->second;
  // The entry goes in before decoding, so a missing or refused file leaves it empty and later
  // calls return null without trying again.
  LetterStrip& entry = cache.strips[c];
  const std::string name = c == '?' ? "question" : c == '!' ? "exclaim" : std::string(1, c);
  const std::string folder = cache.folder.empty() ? assetPath("letters") : cache.folder + "/";
  codec::DecodeOptions opts;
  opts.channels = 4;
  opts.maxPixels = kMaxStripPixels;
  opts.accept = codec::Accept::PngOnly;
  codec::Decoded d;
  std::string error;
  if (!codec::decodeFile(folder + name + ".png", opts, &d, &error)) return nullptr;
  // Every variant is a whole height x height square inside the strip; a
  // strip narrower than it is tall has none, and sampling it would leave the row.
  if (d.height < 1 || d.width < d.height || d.pixels.size() != size_t(d.width) * d.height * 4) return nullptr;
  entry.width = d.width;
  entry.height = d.height;
  entry.frames = std::max(1, d.width / d.height);
  entry.pixels = std::move(d.pixels);
  return &entry;
}

PicturePtr makeCutoutLettersPicture(const std::string& text, double size, int32_t seed, double time, double fps,
                                    const CutoutLettersStyle& st) {
  // Whole frames a pose is held, at least one: at 30 fps, popStopMotion 2 gives 2.5, so 2, and
  // frame 7 is drawn as frame 6.
  const double hold = std::max(1.0, std::floor(fps * st.popStopMotion / 24 + 1e-6));
  const double frame = std::clamp(time * fps, 0.0, 1e7);
  const double held = std::floor(frame / hold + 1e-9) * hold;
  const int64_t jitterStep = int64_t(std::floor(frame / std::max(1.0, fps * 4 / 24) + 1e-9));
  const double stagger = fps * st.stagger / 24;
  // Past the stagger of the whole text plus 2.1 s (tau 6 at 0.35 s a unit) the key drops the time,
  // so later frames share a picture within a jitter step.
  const double keyTime = held < double(text.size()) * stagger + fps * 2.0999999999999996 ? held : -1;
  const std::string key =
      format("%.2f|%d|%d|%.0f|", size, seed, int(jitterStep), keyTime) +
      format("%.3f|%.3f|%.3f|%d|%.3f|%.3f|%.3f|%.3f|%.3f|%d|%d|%.3f", st.sizeVariation, st.spacing, st.wordSpacing,
             st.lineUp, st.mess, st.jitter, st.stagger, st.bounce, st.popStopMotion, st.shuffle, st.roulette ? 1 : 0,
             st.rouletteSpeed) +
      "|" + text;
  {
    std::lock_guard<std::mutex> lock(words().mutex);
    if (auto it = words().words.find(key); it != words().words.end()) return it->second;
  }

  const double U = std::max(4.0, size / 0.62), V = U / 1.043;
  const int64_t W = int64_t(seed % 1000) + 37 * int64_t(st.shuffle);
  const double Wp = 0.5731 * double(W);
  std::vector<Placed> placed;
  double X = 0.6 * V;
  for (size_t e = 0; e < text.size(); ++e) {
    const double Z = double(e) + 1;
    char c = text[e];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const LetterStrip* strip = loadLetterStrip(c);
    if (!strip) {
      // Spaces and other bytes without a strip only leave a gap.
      X += st.wordSpacing * 0.9 * V;
      continue;
    }
    const double sizeFactor = std::max(0.3, 1 + st.sizeVariation * 0.6 * (2 * rnd(12.9898 * Z + 78.233 + Wp) - 1));
    const double A = std::max(0.05, st.spacing + 0.9) * sizeFactor * V;
    const int N = std::max(1, strip->frames);
    // Hashed from character and seed; position then adds 5 an index: with 12 variants and base 7,
    // index 3 takes 22 % 12 = 10.
    const int base = int(std::floor(12 * rnd(12.9898 * alphabetIndex(c) + 7.13 * double(W) + 3.1)));
    int64_t variant = (base + 5 * int64_t(e)) % N;
    if (st.roulette) {
      // Speed 1 moves a letter on every 8 jitter steps, speed 8 and up at each one.
      const int64_t period = std::max<int64_t>(1, 9 - int64_t(std::llround(st.rouletteSpeed)));
      variant = (variant + 7 * ((int64_t(e) + jitterStep) / period)) % N;
    }
    const double start = std::floor(double(e) * stagger / hold + 0.5) * hold;
    const double tau = (held - start) / (fps * 0.35);
    double pop = 1;
    bool shown = tau > 0;
    if (shown && tau < 6) {
      // A damped swing about 1, overshooting where the cosine is negative. By tau 6 the rest is
      // under 2e-8, so pop stays 1.
      pop = 1 - std::cos(st.bounce * 8 * tau) * std::exp(-3 * tau);
      // The scale becomes a divisor in sampling, so near-zero letters are left out.
      shown = pop > 0.001;
    }
    if (shown) {
      // The last case holds the low-row edges level: at size 1.4 the centre is 0.2 and half the
      // height 0.7, so the edge is at -0.5 as at size 1.
      const double b = st.lineUp == 1   ? 0
                       : st.lineUp == 2 ? (2 * rnd(12.9898 * Z + 547.6310000000001 + Wp) - 1) * 0.3 * sizeFactor
                                        : (sizeFactor - 1) * 0.5;
      const double a = 7.31 * Z + 12.9898 * double(jitterStep), j = 0.012 * st.jitter;
      Placed p;
      p.strip = strip;
      p.variant = int(variant);
      p.cx = X + 0.5 * A + (2 * rnd(a + 391.165 + Wp) - 1) * j * V;
      // The (1 - pop) term keeps the high-row edge about still while the letter grows.
      p.cy = ((2 * rnd(12.9898 * Z + 234.699 + Wp) - 1) * 0.1 * st.mess + b + (2 * rnd(a + 469.398 + Wp) - 1) * j +
              (1 - pop) * 0.5 * sizeFactor) *
             V;
      p.angle = (2 * rnd(12.9898 * Z + 156.466 + Wp) - 1) * 10 * st.mess + (2 * rnd(a + 312.932 + Wp) - 1) * 1.5 * st.jitter;
      p.scale = sizeFactor * pop;
      placed.push_back(p);
    }
    // Hidden letters advance too, so nothing shifts as they appear.
    X += A;
  }
  const double widthD = std::ceil(X + 0.6 * V), heightD = std::ceil(3.2 * V);
  if (widthD > 16384 || heightD > 8192) return nullptr;
  const int width = int(widthD), height = int(heightD);

  std::vector<float> buf(size_t(width) * height * 4, 0.0f);
  for (const Placed& p : placed) {
    const LetterStrip& s = *p.strip;
    const int h = s.height;
    // 1.42 is just over the square root of 2, so the box holds the square at any angle.
    const double B = U * p.scale, half = B / 2, reach = 1.42 * half;
    const double th = p.angle * 3.14159265358979323846 / 180, ct = std::cos(th), stn = std::sin(th);
    const double cx = p.cx, cy = height / 2.0 + p.cy;
    // Samples per axis follow the shrink: a 512-pixel strip drawn at 200 gives 2.56, so 3, hence 9
    // a pixel.
    const int n = std::clamp(int(std::ceil(h / std::max(B, 1.0) - 1e-6)), 1, 4);
    const int y0 = std::max(0, int(cy - reach)), y1 = std::min(height, int(cy + reach) + 1);
    const int x0 = std::max(0, int(cx - reach)), x1 = std::min(width, int(cx + reach) + 1);
    const float w = 1.0f / float(n * n);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        float sum[4] = {0, 0, 0, 0};
        for (int m = 0; m < n; ++m)
          for (int k = 0; k < n; ++k) {
            const double dx = x + (m + 0.5) / n - cx, dy = y + (k + 0.5) / n - cy;
            // Turns the sample back into the strip's square; strip rows run against picture rows.
            const double sx = (dx * ct + dy * stn + half) / B * h, ty = (half - (dy * ct - dx * stn)) / B * h;
            // Stopping short of h - 1 keeps the right and next-row neighbours inside this variant.
            if (sx < 0 || ty < 0 || sx >= h - 1 || ty >= h - 1) continue;
            const int ix = int(sx), iy = int(ty);
            const float fx = float(sx - ix), fy = float(ty - iy);
            const float wts[4] = {(1 - fx) * (1 - fy) * w, fx * (1 - fy) * w, (1 - fx) * fy * w, fx * fy * w};
            for (int q = 0; q < 4; ++q) {
              const size_t col = size_t(p.variant) * h + size_t(ix + (q & 1));
              const size_t row = size_t(iy + (q >> 1));
              const uint8_t* t = s.pixels.data() + (row * size_t(s.width) + col) * 4;
              const float al = t[3] / 255.0f;
              // Colour is weighted by alpha first, so clear texels do not tint the edges.
              for (int ch = 0; ch < 3; ++ch) sum[ch] += t[ch] * al / 255.0f * wts[q];
              sum[3] += al * wts[q];
            }
          }
        if (sum[3] > 0) {
          float* o = buf.data() + (size_t(y) * width + x) * 4;
          for (int ch = 0; ch < 4; ++ch) o[ch] = o[ch] * (1 - sum[3]) + sum[ch];
        }
      }
  }

  auto pic = std::make_shared<Picture>();
  pic->width = width;
  pic->height = height;
  pic->stride = width * 4;
  pic->pixels.resize(buf.size());
  for (size_t i = 0; i < buf.size(); ++i) pic->pixels[i] = uint8_t(std::lround(std::clamp(buf[i], 0.0f, 1.0f) * 255));
  pic->id = nextPictureId();
  pic->source = "letters:" + text;
  pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kOutlineCells);
  PicturePtr shared = pic;
  std::lock_guard<std::mutex> lock(words().mutex);
  // Pictures already handed out live on through their shared pointers.
  if (words().words.size() > 64) words().words.clear();
  words().words[key] = shared;
  return shared;
}

}  // namespace deduv
