// The pictures transition styles name, and their caches. Every function but
// loadStylePicture runs under stylesMutex, held by the plan.
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <thread>

#include "deduv/thread_start.h"
#include "deduv/worker_pool.h"
#include "macro/transition_styles.h"
#include "platform/picture_codec.h"
#include "style_def.h"

namespace deduv {

void resetStyleCacheForTesting();

namespace {

struct StyleRecord {
  int64_t key = 0;
  std::map<std::string, PicturePtr> pictures;
};

std::map<std::string, PicturePtr>& textureCache() {
  static std::map<std::string, PicturePtr> cache;
  return cache;
}

// The two most recently planned styles, most recent first.
std::list<StyleRecord>& styleRecords() {
  static std::list<StyleRecord> records;
  return records;
}

std::map<std::string, std::pair<double, PicturePtr>>& shadowCache() {
  static std::map<std::string, std::pair<double, PicturePtr>> cache;
  return cache;
}

constexpr const char* kShadowSuffix = " (shadow blur)";
constexpr double kMaxShadowSigma = 170.0;

// Macros are files a user can drop in: their pictures stay inside the
// transitions folder, so a name that climbs out of it is not read.
bool climbsOut(const std::string& name) {
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = name.find_first_of("/\\", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

PicturePtr loadNamed(const std::string& name, bool opaque, std::string& error) {
  const std::string path = joinTransitionPath(transitionsFolder(), name);
  if (climbsOut(name)) {
    error = "can't read " + path;
    return nullptr;
  }
  return loadStylePicture(path, opaque, error);
}

}  // namespace

PicturePtr loadStylePicture(const std::string& path, bool opaque, std::string& error) {
  codec::DecodeOptions options;
  options.channels = 4;
  options.maxPixels = kMaxPicturePixels;
  codec::Decoded decoded;
  std::string why;
  if (!codec::decodeFile(path, options, &decoded, &why) || decoded.width <= 0 || decoded.height <= 0) {
    error = "can't read " + path;
    return nullptr;
  }
  auto p = std::make_shared<Picture>();
  p->width = decoded.width;
  p->height = decoded.height;
  p->stride = 4 * decoded.width;
  p->isFloat = 0;
  const size_t rowBytes = size_t(p->stride);
  p->pixels.resize(rowBytes * size_t(p->height));
  for (int32_t i = 0; i < p->height; ++i) {
    const uint8_t* src = decoded.pixels.data() + size_t(p->height - 1 - i) * rowBytes;
    uint8_t* dst = p->pixels.data() + size_t(i) * rowBytes;
    for (int32_t x = 0; x < p->width; ++x) {
      const uint8_t* s = src + 4 * x;
      uint8_t* d = dst + 4 * x;
      if (opaque) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
      } else {
        const unsigned a = s[3];
        d[0] = uint8_t((s[0] * a + 127) / 255);
        d[1] = uint8_t((s[1] * a + 127) / 255);
        d[2] = uint8_t((s[2] * a + 127) / 255);
        d[3] = uint8_t(a);
      }
    }
  }
  p->id = nextPictureId();
  p->source = path;
  return p;
}

PicturePtr styleTexture(const std::string& name, std::string& error) {
  auto& cache = textureCache();
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  PicturePtr p = loadNamed(name, true, error);
  if (p) cache[name] = p;
  return p;
}

namespace {

// The pictures of style styleKey, made the most recent record.
std::map<std::string, PicturePtr>& recordOf(int64_t styleKey) {
  auto& records = styleRecords();
  auto it = std::find_if(records.begin(), records.end(), [&](const StyleRecord& r) { return r.key == styleKey; });
  if (it == records.end()) {
    records.push_front(StyleRecord{styleKey, {}});
  } else if (it != records.begin()) {
    records.splice(records.begin(), records, it);
  }
  while (records.size() > 2) records.pop_back();
  return records.front().pictures;
}

}  // namespace

PicturePtr stylePicture(int64_t styleKey, const std::string& name, bool opaque, std::string& error) {
  auto& pictures = recordOf(styleKey);
  auto hit = pictures.find(name);
  if (hit != pictures.end()) return hit->second;
  PicturePtr p = loadNamed(name, opaque, error);
  if (p) pictures[name] = p;
  return p;
}

void prefetchStylePictures(int64_t styleKey, const std::vector<StylePictureWant>& wanted) {
  std::vector<const StylePictureWant*> missing;
  for (const StylePictureWant& w : wanted) {
    const bool cached = w.texture ? textureCache().count(w.name) != 0 : recordOf(styleKey).count(w.name) != 0;
    const bool listed = std::any_of(missing.begin(), missing.end(), [&](const StylePictureWant* m) {
      return m->name == w.name && m->texture == w.texture;
    });
    if (!cached && !listed) missing.push_back(&w);
  }
  if (missing.size() < 2) return;  // one picture loads as fast where it is asked for
  std::vector<PicturePtr> got(missing.size());
  std::vector<std::thread> helpers;
  std::vector<size_t> here;
  for (size_t i = 0; i < missing.size(); ++i) {
    auto body = [&got, &missing, i] {
      std::string ignored;
      got[i] = loadNamed(missing[i]->name, missing[i]->opaque, ignored);
    };
    std::thread t;
    if (i + 1 < missing.size() && startThread(t, body) && t.joinable()) {
      helpers.push_back(std::move(t));
    } else {
      here.push_back(i);  // the last one, or a refused thread's, loads here
    }
  }
  for (size_t i : here) {
    std::string ignored;
    got[i] = loadNamed(missing[i]->name, missing[i]->opaque, ignored);
  }
  for (std::thread& t : helpers) t.join();
  for (size_t i = 0; i < missing.size(); ++i) {
    if (!got[i]) continue;
    if (missing[i]->texture) {
      textureCache()[missing[i]->name] = got[i];
    } else {
      recordOf(styleKey)[missing[i]->name] = got[i];
    }
  }
}

PicturePtr blurMatteForShadow(const Picture& matte, double blur) {
  // Capped so a wild macro value cannot ask for a kernel wider than any frame.
  const double sigma = std::min(std::max(0.5 * blur, 0.3), kMaxShadowSigma);
  const int r = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<float> weights(size_t(2 * r + 1));
  double sum = 0;
  for (int i = -r; i <= r; ++i) {
    weights[size_t(i + r)] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    sum += weights[size_t(i + r)];
  }
  for (float& w : weights) w = float(w / sum);

  const int w = matte.width, h = matte.height;
  auto out = std::make_shared<Picture>();
  out->width = w;
  out->height = h;
  out->stride = matte.stride;
  out->isFloat = 0;
  out->pixels = matte.pixels;
  out->source = matte.source + kShadowSuffix;
  out->id = nextPictureId();
  if (w <= 0 || h <= 0 || matte.isFloat != 0 || matte.pixels.size() < size_t(matte.stride) * size_t(h)) return out;

  std::vector<float> blue(size_t(w) * size_t(h)), across(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) blue[size_t(y) * w + x] = matte.pixels[size_t(y) * matte.stride + 4 * x + 2] / 255.0f;
  WorkerPool& pool = workerPool();
  pool.parallelFor(0, h, [&](int32_t y0, int32_t y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x) {
        float v = 0;
        for (int i = -r; i <= r; ++i) v += weights[size_t(i + r)] * blue[size_t(y) * w + std::clamp(x + i, 0, w - 1)];
        across[size_t(y) * w + x] = v;
      }
  });
  Picture& o = *out;
  pool.parallelFor(0, h, [&](int32_t y0, int32_t y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x) {
        float v = 0;
        for (int i = -r; i <= r; ++i) v += weights[size_t(i + r)] * across[size_t(std::clamp(y + i, 0, h - 1)) * w + x];
        o.pixels[size_t(y) * o.stride + 4 * x + 2] = uint8_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255));
      }
  });
  return out;
}

PicturePtr shadowMatte(const std::string& name, const PicturePtr& matte, double blur) {
  auto& cache = shadowCache();
  auto it = cache.find(name);
  if (it != cache.end() && it->second.first == blur && it->second.second &&
      it->second.second->source == matte->source + kShadowSuffix)
    return it->second.second;
  PicturePtr p = blurMatteForShadow(*matte, blur);
  cache[name] = {blur, p};
  return p;
}

void resetTransitionCachesForTesting() {
  std::lock_guard<std::mutex> lock(stylesMutex());
  textureCache().clear();
  styleRecords().clear();
  shadowCache().clear();
  resetStyleCacheForTesting();
}

}  // namespace deduv
