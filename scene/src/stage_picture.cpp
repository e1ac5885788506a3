// Stage pictures for flat scenes: drawn on the CPU with the worker pool,
// converted to bytes, kept four at a time. The cache lock is held for the
// lookup and the insertion only; two threads missing the same key both draw.
#include "scene/stage_picture.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "deduv/worker_pool.h"
#include "scene/stage_plan_build.h"
#include "scene/stage_switches.h"
#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

constexpr std::size_t kKeptPictures = 4;
// Width and height each at most this: the float image is 16 bytes a pixel.
constexpr int kMaxStagePictureSide = 16384;

struct PictureCache {
  std::mutex mutex;
  std::deque<std::pair<std::string, PicturePtr>> entries;  // oldest first
};

PictureCache& pictureCache() {
  static PictureCache cache;
  return cache;
}

std::atomic<std::size_t> gDrawn{0};

uint8_t roundedByte(float v) {
  if (std::isnan(v)) return 0;
  return uint8_t(std::lround(std::min(std::max(double(v), 0.0), 1.0) * 255.0));
}

}  // namespace

std::size_t stagePicturesDrawn() { return gDrawn.load(); }

PicturePtr renderStagePicture(const World& world, double frame, double fps, int width, int height) {
  if (!world.stage || width <= 0 || height <= 0 || width > kMaxStagePictureSide || height > kMaxStagePictureSide) return nullptr;
  char key[160];
  std::snprintf(key, sizeof key, "%p|%llu|%.4f|%.3f|%dx%d", static_cast<const void*>(&world),
                static_cast<unsigned long long>(world.generation), frame, fps, width, height);
  PictureCache& cache = pictureCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (const auto& entry : cache.entries)
      if (entry.first == key) return entry.second;
  }

  auto picture = std::make_shared<Picture>();
  {
    // Inside a stage picture the plan makes no print pass: the flat scene
    // around it prints once.
    StageFrameGuard guard;
    StagePlan plan = buildStagePlan(world, frame, fps, width, height);
    std::vector<float> pixels(std::size_t(width) * std::size_t(height) * 4, 0.0f);
    ImageWindow out;
    out.pixels = pixels.data();
    out.x1 = width, out.y1 = height;
    out.stride = width * 4;
    plan.draw(out, RenderRect{0, 0, width, height}, workerPool());
    picture->width = width, picture->height = height;
    picture->stride = width * 4;
    picture->isFloat = 0;
    picture->pixels.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) picture->pixels[i] = roundedByte(pixels[i]);
  }
  picture->outline = makeOutline(*picture, picture->pixels.data(), 0, 0, kOutlineCells);
  picture->id = nextPictureId();
  picture->source = "stage frame";
  gDrawn.fetch_add(1);

  PicturePtr shared = std::move(picture);
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entries.emplace_back(key, shared);
    while (cache.entries.size() > kKeptPictures) cache.entries.pop_front();
  }
  return shared;
}

}  // namespace deduv
