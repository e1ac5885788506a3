// The text card's pictures in Resources/vellora-text-1.1.1/vellora_text/:
// grey deduv, fibre, crinkle and grain textures (128 = no change under the
// card's soft light and multiply merges), white line pictures the card tints,
// the speech-bubble tail and a small sheet of boiling ink doodles.
#include <algorithm>
#include <cmath>
#include <string>

#include "fast_png.h"
#include "noise.h"
#include "registry.h"
#include "tiles.h"

namespace resgen {

namespace {

constexpr const char* kFolder = "vellora-text-1.1.1/vellora_text/";
constexpr float kPi = 3.14159265f;

int scaled(int size, const Options& o) { return std::max(16, size >> std::clamp(o.shrink, 0, 4)); }

// Pulls a grey texture towards 128 (k < 1 is gentler).
GreyImage soften(GreyImage img, float k) {
  for (uint8_t& v : img.pixels) v = uint8_t(std::clamp(128.f + (v - 128.f) * k + 0.5f, 0.f, 255.f));
  return img;
}

float smooth01(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// Coverage of a line of the given width centred at c, for the texel [p, p + 1).
float lineCover(float p, float c, float width) {
  const float lo = std::max(p, c - width / 2), hi = std::min(p + 1, c + width / 2);
  return std::max(0.f, hi - lo);
}

struct Rgba8 {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  Rgba8(int w, int h) : width(w), height(h), px(size_t(w) * size_t(h) * 4, 0) {}
  // White at coverage a (straight alpha): the card tints it.
  void put(int x, int y, float a, float r = 1, float g = 1, float b = 1) {
    uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
    p[0] = uint8_t(std::clamp(r * 255.f + 0.5f, 0.f, 255.f));
    p[1] = uint8_t(std::clamp(g * 255.f + 0.5f, 0.f, 255.f));
    p[2] = uint8_t(std::clamp(b * 255.f + 0.5f, 0.f, 255.f));
    p[3] = uint8_t(std::clamp(a * 255.f + 0.5f, 0.f, 255.f));
  }
  std::vector<unsigned char> png() const { return encodePngFast(px.data(), width, height, 4); }
};

// Printed rules: a line's ink is a little uneven along it, as offset print is.
float printDensity(float along, int line, uint32_t seed) {
  const float slow = valueNoise(along / 90.f, float(line) * 7.31f, 4096, 4096, seed);
  const float fine = unitHash(hash3(int(along), line, seed + 1));
  return 0.82f + 0.14f * slow + 0.04f * fine;
}

// Horizontal rules every `spacing` texels (and vertical ones for a grid);
// the picture repeats seamlessly at Edges = wrap.
std::vector<unsigned char> makeLines(int kind, const Options& o) {
  // At full size a texel is a frame pixel of a 1080-row frame.
  const int shrink = std::clamp(o.shrink, 0, 3);
  const float spacing = (kind == 2 ? 23.f : 46.f) / float(1 << shrink);
  const int count = kind == 2 ? 16 : 8;
  const int side = int(spacing * count + 0.5f);
  const float width = std::max(0.8f, (kind == 0 ? 2.2f : kind == 1 ? 1.8f : 1.2f) / float(1 << shrink));
  const float first = spacing / 2;
  Rgba8 img(side, side);
  // Blue-lined stationery prints its own blue; the others are white for the tint.
  const float r = kind == 1 ? 0.62f : 1.f, g = kind == 1 ? 0.76f : 1.f, b = 1.f;
  const float strength = kind == 2 ? 0.7f : 0.9f;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      float a = 0;
      const int row = int(std::floor((y - first) / spacing + 0.5f));
      const float cRow = first + row * spacing;
      a = std::max(a, lineCover(float(y), cRow, width) * printDensity(float(x), row, 0x51a7u + kind));
      if (kind == 2) {
        const int col = int(std::floor((x - first) / spacing + 0.5f));
        const float cCol = first + col * spacing;
        a = std::max(a, lineCover(float(x), cCol, width) * printDensity(float(y), col + 97, 0x51a7u + kind));
      }
      if (a > 0) img.put(x, y, a * strength, r, g, b);
    }
  }
  return img.png();
}

// One red margin line down the middle of a wide strip, so that at Edges =
// wrap it never repeats across a card.
std::vector<unsigned char> makeMargin(const Options& o) {
  const int shrink = std::clamp(o.shrink, 0, 3);
  const int w = 4096 >> shrink, h = 64;
  const float width = std::max(1.f, 2.4f / float(1 << shrink));
  Rgba8 img(w, h);
  const float c = w / 2.f;
  for (int y = 0; y < h; ++y)
    for (int x = int(c) - 4; x <= int(c) + 4; ++x) {
      // The density repeats every 64 rows, like the strip.
      const float density = 0.86f + 0.1f * valueNoise(y / 16.f, 3.5f, 4, 4096, 0x3a11u);
      const float a = lineCover(float(x), c, width) * density;
      if (a > 0) img.put(x, y, a);
    }
  return img.png();
}

// The speech-bubble tail: white, its middle row on the card's bottom edge.
// The upper half reaches into the card so the two join without a seam; the
// lower half is a curved point hanging down and to the left.
std::vector<unsigned char> makeTail(const Options& o) {
  const int shrink = std::clamp(o.shrink, 0, 4);
  const int w = std::max(32, 1280 >> shrink), h = std::max(24, 960 >> shrink);
  Rgba8 img(w, h);
  const float baseL = 0.36f * w, baseR = 0.64f * w, tipX = 0.2f * w, tipY = 0.93f * h, mid = 0.5f * h;
  const float rootTop = 0.38f * h, round = 0.05f * h;
  // The tail's row span at height y (rows down); empty when l >= r.
  auto span = [&](float y, float& l, float& r) {
    if (y < rootTop || y > tipY) {
      l = r = 0;
      return;
    }
    if (y <= mid) {
      // Rounded top corners of the root.
      const float d = std::max(0.f, rootTop + round - y);
      const float in = round - std::sqrt(std::max(0.f, round * round - d * d));
      l = baseL + in;
      r = baseR - in;
      return;
    }
    // Below the card: a point that narrows as its middle line hooks left.
    const float t = (y - mid) / (tipY - mid);
    const float centre = 0.5f * (baseL + baseR) - (0.5f * (baseL + baseR) - tipX) * std::pow(t, 1.4f);
    const float half = 0.5f * (baseR - baseL) * std::pow(1 - t, 1.15f) + 0.004f * w * (1 - t);
    l = centre - half;
    r = centre + half;
  };
  constexpr int kSub = 4;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float cover = 0;
      for (int s = 0; s < kSub; ++s) {
        float l, r;
        span(y + (s + 0.5f) / kSub, l, r);
        if (r > l) cover += std::max(0.f, std::min(float(x + 1), r) - std::max(float(x), l));
      }
      cover /= kSub;
      if (cover > 0) img.put(x, y, cover);
    }
  }
  return img.png();
}

// Eight frames (4 x 2) of a small inked star, each drawn again by hand.
std::vector<unsigned char> makeAnimSheet(const Options& o) {
  const int shrink = std::clamp(o.shrink, 0, 3);
  const int cell = 128 >> shrink, w = cell * 4, h = cell * 2;
  Rgba8 img(w, h);
  for (int f = 0; f < 8; ++f) {
    const float ox = float((f % 4) * cell), oy = float((f / 4) * cell), c = cell / 2.f;
    Rng rng(0xa11e + f);
    float jitter[10];
    for (float& j : jitter) j = float(rng.range(-0.06, 0.06));
    const float line = std::max(1.f, cell * 0.035f);
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        const float dx = x + 0.5f - c, dy = y + 0.5f - c;
        const float ang = std::atan2(dy, dx) + kPi / 2;
        const float rad = std::sqrt(dx * dx + dy * dy) / c;
        // Star outline radius: five points, with each frame's wobble.
        const float k = std::fmod(ang / (2 * kPi) * 10 + 10, 10.f);
        const int i = int(k) % 10;
        const float t = k - std::floor(k);
        const float r0 = (i % 2 == 0 ? 0.85f : 0.38f) + jitter[i];
        const float r1 = ((i + 1) % 2 == 0 ? 0.85f : 0.38f) + jitter[(i + 1) % 10];
        const float edge = r0 + (r1 - r0) * t;
        const float d = std::fabs(rad - edge) * c;
        const float a = 1 - smooth01((d - line / 2) / 1.2f + 0.5f);
        if (a > 0) img.put(int(ox) + x, int(oy) + y, a, 0.12f, 0.14f, 0.2f);
      }
  }
  return img.png();
}

void addJob(std::vector<Job>& jobs, const std::string& name, double cost,
            std::function<std::vector<unsigned char>(const Options&)> make) {
  Job job;
  job.path = std::string(kFolder) + name;
  job.cost = cost;
  job.make = std::move(make);
  jobs.push_back(std::move(job));
}

const char* const kCrinkles[9] = {"crinkle1_photo6.png", "crinkle2_photo5.png", "crinkle3_photo4.png",
                                  "crinkle4_photo3.png", "crinkle5_photo2.png", "crinkle6_photo1.png",
                                  "crinkle7_old1.png",   "crinkle8_old2.png",   "crinkle9_old3.png"};

void addTextCardJobs(std::vector<Job>& jobs) {
  constexpr int kTex = 1024;
  addJob(jobs, "deduv_photo.png", kTex * kTex,
         [](const Options& o) { return encodePng(soften(paperTypeTile(scaled(kTex, o), 4), 0.8f)); });
  addJob(jobs, "deduv_fibre.png", kTex * kTex,
         [](const Options& o) { return encodePng(soften(paperTypeTile(scaled(kTex, o), 3), 0.7f)); });
  for (int i = 0; i < 9; ++i)
    addJob(jobs, std::string("crinkles_light/") + kCrinkles[i], kTex * kTex * 4.0,
           [i](const Options& o) { return encodePng(soften(crinkleTile(scaled(kTex, o), i), 0.6f)); });
  addJob(jobs, "grain/grain.png", kTex * kTex, [](const Options& o) { return encodePng(grainTile(scaled(kTex, o))); });
  addJob(jobs, "lines_ruled.png", 368 * 368, [](const Options& o) { return makeLines(0, o); });
  addJob(jobs, "lines_bluelined.png", 368 * 368, [](const Options& o) { return makeLines(1, o); });
  addJob(jobs, "lines_grid.png", 368 * 368, [](const Options& o) { return makeLines(2, o); });
  addJob(jobs, "lines_margin.png", 4096 * 64, makeMargin);
  addJob(jobs, "tail.png", 1280 * 960, makeTail);
  // Scene caption bubbles take the same tail from the shared text folder.
  jobs.push_back({"velloratext/tail.png", 1280 * 960, makeTail});
  addJob(jobs, "anim_sheet.png", 512 * 256 * 4, makeAnimSheet);
}

}  // namespace

VELLORA_RESOURCE_FAMILY(text_card, addTextCardJobs);

}  // namespace resgen
