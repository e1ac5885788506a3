// The letters word for one frame: which cut-out each slot shows, its size,
// place and tilt, its pop, and the frame whose pose the letters hold.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "assets/letters.h"
#include "assets/letters_widths.h"
#include "deduv/asset_root.h"
#include "deduv/thread_start.h"
#include "platform/picture_codec.h"

namespace assets {

namespace {

bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

double sigmaOf(const LettersSettings& s) { return 0.5731 * s.shuffle; }

struct PageCache {
  std::mutex mutex;
  std::map<int, deduv::PicturePtr> pages;
  std::string folder;  // empty: beside the asset root
};
PageCache& pageCache() {
  static PageCache cache;
  return cache;
}

}  // namespace

double letterHash(double x) {
  const double v = (std::sin(x) + 1.0) * 43758.5453;
  return v - std::floor(v);
}

int letterIndex(char c) {
  if (c == 0) return -1;
  const char* at = std::strchr(kLetterAlphabet, c);
  return at ? static_cast<int>(at - kLetterAlphabet) : -1;
}

int base62Digit(char c) { return widthDigitValue(c); }

const std::string& cellWidthTable() {
  static const std::string t(kCellWidthDigits);
  return t;
}
const std::string& widestWidthTable() {
  static const std::string t(kWidestWidthDigits);
  return t;
}

std::string lettersAtlasFolder() {
  const std::string& root = deduv::assetRoot();
  const bool back = root.find('\\') != std::string::npos;
  const char sep = back ? '\\' : '/';
  const size_t cut = root.find_last_of("/\\");
  const std::string parent = cut == std::string::npos ? std::string(".") + sep : root.substr(0, cut + 1);
  return parent + "vellora-letters-1.1.1" + sep + "atlas" + sep;
}

namespace {

// Page `page` decoded from `path`, bottom row first; none when it is missing,
// undecodable or not the atlas size. Runs without the cache's lock.
deduv::PicturePtr decodeAtlasPage(int page, const std::string& path) {
  codec::DecodeOptions opts;
  opts.channels = 4;
  opts.maxPixels = int64_t(kAtlasPageWidth) * kAtlasPageHeight;
  codec::Decoded d;
  std::string why;
  if (page < 0 || page >= kLetterCount || !codec::decodeFile(path, opts, &d, &why) || d.width != kAtlasPageWidth ||
      d.height != kAtlasPageHeight || d.pixels.size() != size_t(d.width) * d.height * 4)
    return nullptr;
  auto pic = std::make_shared<deduv::Picture>();
  pic->width = d.width;
  pic->height = d.height;
  pic->stride = d.width * 4;
  pic->pixels.resize(d.pixels.size());
  const size_t row = size_t(pic->stride);
  for (int y = 0; y < d.height; ++y)  // bottom row first
    std::memcpy(pic->pixels.data() + size_t(y) * row, d.pixels.data() + size_t(d.height - 1 - y) * row, row);
  pic->id = deduv::nextPictureId();
  pic->source = path;
  return pic;
}

std::string atlasPagePath(const PageCache& cache, int page) {
  char name[32];
  std::snprintf(name, sizeof name, "L%02d.png", page);
  return (cache.folder.empty() ? lettersAtlasFolder() : cache.folder) + name;
}

}  // namespace

deduv::PicturePtr loadLettersAtlasPage(int page, std::string* error) {
  PageCache& cache = pageCache();
  std::string path;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (auto it = cache.pages.find(page); it != cache.pages.end()) return it->second;
    path = atlasPagePath(cache, page);
  }
  // Decoded outside the lock, so pages decode side by side; a page two
  // callers decoded at once is kept once.
  deduv::PicturePtr pic = decodeAtlasPage(page, path);
  if (!pic) {
    if (error) *error = "can't read " + path;
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto [it, added] = cache.pages.emplace(page, pic);
  return it->second;
}

void prefetchLettersAtlasPages(const std::vector<int>& pages) {
  std::vector<int> missing;
  {
    PageCache& cache = pageCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (int page : pages)
      if (page >= 0 && page < kLetterCount && !cache.pages.count(page) &&
          std::find(missing.begin(), missing.end(), page) == missing.end())
        missing.push_back(page);
  }
  if (missing.size() < 2) return;  // one page loads as fast where it is asked for
  std::vector<std::thread> helpers;
  for (size_t i = 0; i + 1 < missing.size(); ++i) {
    std::thread t;
    const int page = missing[i];
    if (deduv::startThread(t, [page] { loadLettersAtlasPage(page, nullptr); }) && t.joinable())
      helpers.push_back(std::move(t));
  }
  // The last page (and any a refused thread left) loads here; a page that
  // failed is asked for again, and reported, by the plan.
  loadLettersAtlasPage(missing.back(), nullptr);
  for (std::thread& t : helpers) t.join();
}

void setLettersAtlasFolderForTesting(const std::string& folder) {
  PageCache& cache = pageCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.pages.clear();
  cache.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

LetterWord makeLetterWord(const std::string& text) {
  LetterWord w;
  w.text = text;
  w.upper = text;
  for (char& c : w.upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (size_t i = 0; i < text.size(); ++i)
    if (!isBlank(text[i])) w.count = static_cast<int>(i + 1);
  w.count = std::min(w.count, pk::kLetterSlots);
  return w;
}

char LetterWord::slotChar(int slot) const {
  return slot >= 1 && size_t(slot) <= upper.size() ? upper[size_t(slot - 1)] : ' ';
}

double boilHold(const LettersSettings& s, double fps) { return std::max(std::floor(s.frameRepeat * fps / 30.0), 1.0); }
double popHold(const LettersSettings& s, double fps) { return std::max(s.popHold * fps / 24.0, 1.0); }
double popUnit(double fps) { return 0.35 * fps; }

double slotDelay(const LettersSettings& s, const LetterWord& w, int slot, double clipLength, double fps) {
  const double stagger = std::min(0.3 * (clipLength + 1) / std::max(w.count, 1), s.stagger * fps / 24.0);
  double d = stagger * (slot - 1);
  const double p = popHold(s, fps);
  if (p > 1) d = std::floor(d / p + 0.5) * p;
  return d;
}

namespace {

// Stepped times of the pop: in counts from the start, out from the end.
void steppedTimes(const LettersSettings& s, double t, double clipLength, double fps, double& tin, double& tout) {
  tin = tout = t;
  const double p = popHold(s, fps);
  if (p > 1) {
    tin = std::floor(t / p) * p;
    tout = clipLength - std::floor((clipLength - t) / p) * p;
  }
}

}  // namespace

PopState letterPopState(const LettersSettings& s, double t, double delay, double clipLength, double fps) {
  double tin, tout;
  steppedTimes(s, t, clipLength, fps, tin, tout);
  auto state = [](double k, double stepped) { return k <= 0 ? -1e9 : k < 6 ? stepped : -2e9; };
  PopState st;
  if (s.buildIn) st.in = state((tin - delay) / popUnit(fps), tin);
  if (s.buildOut) st.out = state((clipLength - tout - delay) / popUnit(fps), tout);
  return st;
}

double lettersSourceFrame(const LettersSettings& s, double frame, double clipLength, double fps) {
  const double x = std::floor(frame + 0.5);
  if (x < 0) return x;
  const double hold = boilHold(s, fps);
  double r = x - std::floor(x / hold) * hold;
  const LetterWord w = makeLetterWord(s.text);
  for (int slot = 1; slot <= w.count && r > 0; ++slot) {
    if (letterIndex(w.slotChar(slot)) < 0) continue;
    const double d = slotDelay(s, w, slot, clipLength, fps);
    const PopState now = letterPopState(s, x, d, clipLength, fps);
    const int steps = static_cast<int>(std::floor(r));
    for (int j = 1; j <= steps; ++j) {
      const PopState then = letterPopState(s, x - j, d, clipLength, fps);
      if (then.in != now.in || then.out != now.out) {
        r = j - 1;
        break;
      }
    }
  }
  return std::max(x - r, 0.0);
}

double letterSizeFactor(const LettersSettings& s, const LetterWord& w, int slot, char previous) {
  const double t = (slot - 1) / double(std::max(w.count - 1, 1));
  const double v = s.sizeVariation;
  double f = 1;
  switch (s.sizeStyle) {
    case 1:
      f = std::max(1 + (2 * letterHash(12.9898 * slot + 78.233 + sigmaOf(s)) - 1) * 0.6 * v, 0.3);
      break;
    case 2: {
      const double c = s.bulgeCentre;
      const double reach = std::max({c, 1 - c, 0.001});
      f = 1 - v / 2 + v * (1 + std::cos(3.14159265 * std::min(std::fabs(c - t) / reach, 1.0))) / 2;
      break;
    }
    case 3:
      f = 1 - v / 2 + v * t;
      break;
    case 4:
      f = 1 - v / 2 + v * (1 - t);
      break;
    default:
      break;
  }
  if (s.bigFirst && (slot == 1 || previous == ' ')) f *= s.firstSize;
  return f;
}

double letterPopPeak(const LettersSettings& s) {
  if (!s.cutFlicker || !(s.buildIn || s.buildOut) || s.bounce <= 0) return 1;
  const double b = 8 * s.bounce;
  double top = 1;
  for (int i = 0; i <= 8; ++i) {
    const double phi = 1.5707963 + 0.19634954 * i;
    top = std::max(top, 1 - std::cos(phi) * std::exp(-3 * phi / b));
  }
  return 1.01 * top;
}

int presentCutout(const LettersSettings& s, int slot, int letter, double sourceFrame, double fps) {
  const int base = static_cast<int>(std::floor(12 * letterHash(12.9898 * letter + 7.13 * s.shuffle + 3.1)));
  long swaps = 0;
  if (s.cutFlicker) {
    const int speed = std::clamp(static_cast<int>(std::floor(s.rouletteSpeed + 0.5)), 1, 8);
    const int period = 9 - speed;
    const double phase = std::floor(letterHash(12.9898 * slot + 4.7) * period);
    const double step = std::floor(sourceFrame / boilHold(s, fps));
    swaps = 7 * static_cast<long>(std::floor((phase + step) / period));
  }
  long k = (base + 5L * (slot - 1) + swaps) % 12;
  if (k < 0) k += 12;
  return static_cast<int>(k);
}

double letterWidth(const LettersSettings& s, const LetterWord& w, int slot, double sizeFactor, double advance,
                   double peak, bool widest, double sourceFrame, double fps) {
  if (!s.cutFlicker || advance <= 0) return advance;
  const int letter = letterIndex(w.slotChar(slot));
  if (letter < 0) return advance;
  double width;
  if (widest) {
    width = base62Digit(widestWidthTable()[size_t(letter)]) * 5.0 / 276.0 + (5 * s.mess + 1.5 * s.jitter) * 0.0174533;
  } else {
    const int k = presentCutout(s, slot, letter, sourceFrame, fps);
    const double tilt = 1.5 * s.jitter +
                        std::fabs((2 * letterHash(12.9898 * slot + 156.466 + sigmaOf(s)) - 1) * 10 * s.mess);
    width = base62Digit(cellWidthTable()[size_t(12 * letter + k)]) * 5.0 / 276.0 + tilt * 0.0174533;
  }
  return std::max((s.letterSpacing + 0.03) * sizeFactor + width * peak * sizeFactor + 0.024 * s.jitter,
                  0.05 * sizeFactor);
}

WordMeasure measureLetterWord(const LettersSettings& s, const LetterWord& w, int slot, double sourceFrame,
                              double fps) {
  WordMeasure m;
  const double peak = letterPopPeak(s);
  const bool uniform = s.sizeStyle == 0 && !s.bigFirst;
  const int last = uniform ? w.count : pk::kLetterSlots;
  char previous = ' ';
  for (int n = 1; n <= last; ++n) {
    const char c = w.slotChar(n);
    double f = 1, advance;
    if (uniform) {
      advance = c == ' ' ? 0.9 * s.wordSpacing : std::max(s.letterSpacing + 0.9, 0.05);
    } else {
      f = letterSizeFactor(s, w, n, previous);
      bool more = false;
      for (size_t i = size_t(n - 1); i < w.text.size() && !more; ++i) more = !isBlank(w.text[i]);
      advance = !more ? 0 : c == ' ' ? 0.9 * s.wordSpacing : std::max(s.letterSpacing + 0.9, 0.05) * f;
    }
    previous = c;
    const double width = letterWidth(s, w, n, f, advance, peak, false, sourceFrame, fps);
    m.totalAdvance += advance;
    m.totalWidest += letterWidth(s, w, n, f, advance, peak, true, sourceFrame, fps);
    if (n < slot) {
      m.advanceBefore += advance;
      m.widthBefore += width;
    } else if (n > slot) {
      m.advanceAfter += advance;
      m.widthAfter += width;
    } else {
      m.sizeFactor = f;
    }
  }
  if (uniform) m.sizeFactor = 1;
  return m;
}

LetterPlacement placeLetter(const LettersSettings& s, int slot, double sourceFrame, double clipLength, double fps,
                            int width, int height) {
  LetterPlacement out;
  const LetterWord w = makeLetterWord(s.text);
  const int letter = letterIndex(w.slotChar(slot));
  if (letter < 0) return out;
  const double delay = slotDelay(s, w, slot, clipLength, fps);
  double tin, tout;
  steppedTimes(s, sourceFrame, clipLength, fps, tin, tout);
  auto pop = [&](double k) { return k <= 0 ? 0.0 : k < 6 ? 1 - std::cos(8 * s.bounce * k) * std::exp(-3 * k) : 1.0; };
  double p = 1;
  if (s.buildIn) p = pop((tin - delay) / popUnit(fps));
  if (s.buildOut) p *= pop((clipLength - tout - delay) / popUnit(fps));

  const WordMeasure m = measureLetterWord(s, w, slot, sourceFrame, fps);
  const double hPx = std::min(0.9 * width / std::max(m.totalAdvance, 0.01), s.size * height);
  const double f = m.sizeFactor;
  out.size = p == 0 ? 0 : hPx / kAtlasLetterHeight * f * p;
  const double z = std::floor(sourceFrame / boilHold(s, fps));
  const double e = 12.9898 * z + 7.31 * slot, q = 12.9898 * slot;
  const double sigma = sigmaOf(s);
  out.angle = (2 * letterHash(q + 156.466 + sigma) - 1) * 10 * s.mess +
              (2 * letterHash(e + 312.932 + sigma) - 1) * 1.5 * s.jitter;
  const double u = s.lineUp == 1 ? 0 : s.lineUp == 2 ? (2 * letterHash(q + 547.631 + sigma) - 1) * 0.3 * f : (f - 1) * 0.5;
  const double a = 0.012 * s.jitter;
  const double dx = s.cutFlicker ? (m.widthBefore - m.widthAfter) / 2 : (m.advanceBefore - m.advanceAfter) / 2;
  out.x = (dx + (2 * letterHash(e + 391.165 + sigma) - 1) * a) * hPx / width + s.posX;
  out.y = ((2 * letterHash(q + 234.699 + sigma) - 1) * 0.1 * s.mess + u + (1 - p) * 0.5 * f +
           (2 * letterHash(e + 469.398 + sigma) - 1) * a) *
              hPx / height +
          s.posY;
  out.visible = p >= 0.001 ? 1.0 : 0.0;
  out.cell = 12 * letter + presentCutout(s, slot, letter, sourceFrame, fps);
  return out;
}

}  // namespace assets
