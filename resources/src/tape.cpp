// The two strips of sticky tape laid across caption cards, RGBA with straight
// alpha: a clear tape (mostly see-through, with a sheen and stress-whitened
// torn ends) and a cream masking tape (crepe wrinkles, frayed torn ends).
// Both are torn by hand at the ends and cut straight along their sides.
#include <algorithm>
#include <cmath>
#include <string>

#include "fast_png.h"
#include "noise.h"
#include "registry.h"

namespace resgen {

namespace {

constexpr int kTapeWidth = 640, kTapeHeight = 200;

float smooth01(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// Noise in -1..1 along one coordinate (large period: never wraps here).
float line1(float t, uint32_t seed) { return valueNoise(t, 0.5f, 4096, 4, seed) * 2 - 1; }

// How far the torn end reaches in from its nominal position at height y
// (full-size pixels): a ragged line of a few octaves plus small teeth.
float tearOffset(float y, uint32_t seed) {
  float v = 9 * line1(y / 38, seed) + 4 * line1(y / 13, seed + 1) + 1.6f * line1(y / 4, seed + 2);
  const float tooth = std::fabs(std::fmod(y / 7.5f + 100, 2.f) - 1);  // small zigzag of the tear
  return v + 3 * tooth;
}

struct TapeLook {
  const char* file;
  bool masking;
};

std::vector<unsigned char> makeTape(const TapeLook& look, const Options& options) {
  const int shrink = std::clamp(options.shrink, 0, 4);
  const int width = std::max(16, kTapeWidth >> shrink), height = std::max(16, kTapeHeight >> shrink);
  const float sx = float(kTapeWidth) / width, sy = float(kTapeHeight) / height;
  const uint32_t seed = look.masking ? 0x7a9e11u : 0x3c1d05u;

  // Strip geometry in full-size pixels: sides 24 px in, ends 34 px in.
  const float top = 24, bottom = kTapeHeight - 24.f, left = 34, right = kTapeWidth - 34.f;
  std::vector<uint8_t> px(size_t(width) * size_t(height) * 4, 0);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      const float x = (i + 0.5f) * sx, y = (j + 0.5f) * sy;
      // Distances inside each edge (positive inside); the sides wobble a hair.
      const float dTop = y - top - 0.6f * line1(x / 60, seed + 10);
      const float dBottom = bottom - y - 0.6f * line1(x / 60, seed + 11);
      const float dLeft = x - left + tearOffset(y, seed + 20);
      const float dRight = right - x + tearOffset(y, seed + 30);
      const float dSide = std::min(dTop, dBottom), dEnd = std::min(dLeft, dRight);
      // Torn fibres reach past the tear line as thin, broken whiskers.
      const float fibre = unitHash(hash3(int(y / 1.5f), int(x / 3), seed + 40));
      float cover = smooth01(std::min(dSide, dEnd) / sx + 0.5f);
      if (dEnd < 0 && dEnd > -6 && dSide > 0 && fibre > 0.82f) cover = std::max(cover, 0.55f * (1 + dEnd / 6));
      if (cover <= 0) continue;

      const float grain = unitHash(hash3(int(x), int(y), seed + 50)) - 0.5f;
      const float mottle = valueNoise(x / 48, y / 48, 64, 64, seed + 60) - 0.5f;
      const float nearEnd = 1 - smooth01(dEnd / 10);  // 1 at the tear, 0 inside
      float r, g, b, a;
      if (look.masking) {
        // Crepe: fine, uneven wrinkles running across the strip.
        const float bend = 5 * line1(y / 40, seed + 70);
        const float crepe = valueNoise((x + bend) / 2.4f, y / 50, 4096, 4096, seed + 71) * 2 - 1;
        const float shade = 1 + 0.03f * crepe + 0.05f * mottle + 0.03f * grain - 0.06f * (1 - smooth01(dSide / 5));
        r = 226 * shade;
        g = 210 * shade;
        b = 166 * shade;
        // Frayed paper at the tear is lighter and thinner.
        r += nearEnd * 18;
        g += nearEnd * 18;
        b += nearEnd * 22;
        a = 0.94f - 0.25f * nearEnd + 0.02f * grain;
      } else {
        // Sheen: a soft light band running along the strip at a slant.
        const float sheen = std::exp(-std::pow((y - 0.42f * kTapeHeight + 0.08f * x) / 22.f, 2.f));
        const float edgeGlint = 1 - smooth01(dSide / 3);  // cut sides catch the light
        r = 236 + 14 * sheen;
        g = 240 + 12 * sheen;
        b = 246 + 8 * sheen;
        a = 0.20f + 0.16f * sheen + 0.25f * edgeGlint + 0.04f * mottle + 0.02f * grain;
        // Stretched film whitens where it was torn.
        a += 0.35f * nearEnd * (0.7f + 0.6f * unitHash(hash3(int(y / 2), 0, seed + 80)));
      }
      uint8_t* p = &px[(size_t(j) * size_t(width) + size_t(i)) * 4];
      p[0] = uint8_t(std::clamp(r, 0.f, 255.f));
      p[1] = uint8_t(std::clamp(g, 0.f, 255.f));
      p[2] = uint8_t(std::clamp(b, 0.f, 255.f));
      p[3] = uint8_t(std::clamp(a * cover * 255.f + 0.5f, 0.f, 255.f));
    }
  }
  return encodePngFast(px.data(), width, height, 4);
}

// The text card lays the same strips from its own folder.
const TapeLook kTapes[] = {{"velloratext/tape_proc_0.png", false},
                           {"velloratext/tape_proc_1.png", true},
                           {"vellora-text-1.1.1/vellora_text/tape_proc_0.png", false},
                           {"vellora-text-1.1.1/vellora_text/tape_proc_1.png", true}};

void addTapeJobs(std::vector<Job>& jobs) {
  for (const TapeLook& look : kTapes) {
    Job job;
    job.path = look.file;
    job.cost = double(kTapeWidth) * kTapeHeight;
    job.make = [&look](const Options& o) { return makeTape(look, o); };
    jobs.push_back(std::move(job));
  }
}

}  // namespace

VELLORA_RESOURCE_FAMILY(tape, addTapeJobs);

}  // namespace resgen
