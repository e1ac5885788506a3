// Header banners of the panel dresser: one per effect family, 1326 x 555
// RGB. Cut-out deduv shapes on a warm backdrop, in each family's colours;
// the dresser paints the title over the left side, so the shapes lean right.
#include <algorithm>
#include <cmath>
#include <string>

#include "fast_png.h"
#include "noise.h"
#include "registry.h"

namespace resgen {

namespace {

constexpr int kBannerWidth = 1326, kBannerHeight = 555;

struct BannerLook {
  const char* name;
  uint8_t back[3];    // backdrop
  uint8_t sheet[3];   // the cut-out shapes
  uint8_t accent[3];  // lines and dots
  int shape;          // 0 torn strip, 1 ruled sheet, 2 tear, 3 sliding pages, 4 frame, 5 letters, 6 card, 7 circle
};

const BannerLook kLooks[] = {
    {"element", {38, 20, 60}, {244, 234, 214}, {255, 210, 63}, 0},
    {"background", {22, 44, 66}, {250, 246, 236}, {115, 158, 219}, 1},
    {"transitions", {60, 16, 24}, {236, 226, 204}, {226, 88, 31}, 2},
    {"canvasmove", {18, 52, 44}, {240, 232, 210}, {120, 200, 160}, 3},
    {"camera", {16, 16, 22}, {230, 224, 210}, {255, 210, 63}, 4},
    {"letters", {70, 28, 14}, {248, 240, 220}, {200, 40, 60}, 5},
    {"text", {24, 34, 70}, {252, 236, 150}, {40, 40, 60}, 6},
    {"emoji", {64, 20, 56}, {255, 222, 90}, {60, 30, 20}, 7},
};

float wobble(float t, uint32_t seed) {
  // A torn edge: a few octaves of hashed value noise along the edge.
  float v = 0, amp = 6;
  for (int o = 0; o < 4; ++o) {
    const float f = t / (40.0f / (1 << o));
    const int i = static_cast<int>(std::floor(f));
    const float u = f - i, a = unitHash(hash3(i, o, seed)), b = unitHash(hash3(i + 1, o, seed));
    v += (a + (b - a) * u * u * (3 - 2 * u) - 0.5f) * amp;
    amp *= 0.5f;
  }
  return v;
}

// Signed inside test of the family's shape at (x, y); > 0 inside.
float shapeAt(int shape, float x, float y, uint32_t seed) {
  const float w = wobble(x + y, seed);
  switch (shape) {
    case 0: return 90 - std::fabs(y - (0.45f * x - 120)) + w;                     // diagonal torn strip
    case 1: return std::min({x - 640 + w, 1260 - x + w, y - 60 + w, 500 - y + w});  // sheet
    case 2: return (x - 700) + 80 * std::sin(y * 0.03f) + w * 2;                   // tear across
    case 3:  // two pages side by side, the second sliding in
      return std::max(std::min({x - 600 + w, 980 - x + w, y - 90 + w, 470 - y + w}),
                      std::min({x - 1030 + w, 1400 - x, y - 60 + w, 440 - y + w}));
    case 4: {
      const float dx = std::fabs(x - 960) - 260, dy = std::fabs(y - 277) - 180;
      return std::min(30 - std::max(dx, dy) - w * 0.3f, std::max(dx, dy) + 30 + w);  // frame ring
    }
    case 5: {
      const int cell = static_cast<int>(x - 600) / 140;
      if (x < 600 || cell > 4) return -1;
      const float cx = 600 + cell * 140 + 70, cy = 277 + 40 * std::sin(cell * 1.7f);
      return std::min(60 - std::fabs(x - cx), 80 - std::fabs(y - cy)) + w * 0.5f;  // letter tiles
    }
    case 6: return std::min({x - 620 + w, 1240 - x + w, y - 120 + w, 430 - y + w});  // card
    default: return 200 - std::hypot(x - 960, y - 277) + w;                          // circle
  }
}

std::vector<unsigned char> makeBanner(const BannerLook& look, const Options& options) {
  const int shrink = std::clamp(options.shrink, 0, 4);
  const int width = kBannerWidth >> shrink, height = kBannerHeight >> shrink;
  const float scale = static_cast<float>(1 << shrink);
  const uint32_t seed = hash32(static_cast<uint32_t>(look.shape) * 977u + 13u);
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float fx = x * scale, fy = y * scale;
      // Coarse, few-level grain keeps the PNG small enough to embed.
      const float grain = std::floor(unitHash(hash3(x / 6, y / 6, seed)) * 3) / 2 - 0.5f;
      const float inside = shapeAt(look.shape, fx, fy, seed);
      const float shadow = shapeAt(look.shape, fx - 10, fy - 12, seed);
      float c[3];
      for (int k = 0; k < 3; ++k) {
        // Backdrop darkens towards the right edge so the shapes stand out.
        float v = look.back[k] * (1.1f - 0.25f * fx / kBannerWidth);
        if (shadow > 0) v *= 0.55f;
        if (inside > 0) {
          v = look.sheet[k];
          const bool ruled = look.shape == 1 && std::fmod(fy, 36.f) < 2.5f;
          const bool edge = inside < 4;
          const bool face = look.shape == 7 && (std::hypot(fx - 905, fy - 215) < 24 ||
                                                std::hypot(fx - 1015, fy - 215) < 24 ||
                                                (std::fabs(std::hypot(fx - 960, fy - 250) - 115) < 11 && fy > 300));
          bool ink = false;  // three handwritten-looking lines on the text card
          for (int row = 0; row < 3 && look.shape == 6; ++row) {
            const float baseY = 195 + row * 70.f, endX = row == 2 ? 960.f : 1170.f;
            ink |= fx > 670 && fx < endX && std::fabs(fy - baseY - 9 * std::sin(fx * 0.07f + row)) < 3.5f;
          }
          if (ruled || face || ink) v = look.accent[k];
          if (edge) v = v * 0.82f + 255 * 0.18f;  // the white torn fibre edge
        } else if (look.shape != 1 && std::fmod(fx + fy * 0.5f, 90.f) < 3 && fx > 560) {
          v = v * 0.7f + look.accent[k] * 0.3f;
        }
        c[k] = v + grain * 8;
      }
      uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 3];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(c[k], 0.f, 255.f));
    }
  }
  return encodePngFast(px.data(), width, height, 3);
}

void addBannerJobs(std::vector<Job>& jobs) {
  for (const BannerLook& look : kLooks) {
    Job job;
    job.path = std::string("banners/") + look.name + ".png";
    job.cost = static_cast<double>(kBannerWidth) * kBannerHeight;
    job.make = [&look](const Options& o) { return makeBanner(look, o); };
    jobs.push_back(std::move(job));
  }
}

}  // namespace

VELLORA_RESOURCE_FAMILY(banners, addBannerJobs);

}  // namespace resgen
