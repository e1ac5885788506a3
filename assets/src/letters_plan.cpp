// The letters plan of one frame: every slot packed into the kernels' block,
// with the word's wiggle, wander, tilt, move in and out, and motion samples.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/letters.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Tile pixels per word-space pixel at TextureSize 1 and 2048 rows, per crinkle tile.
constexpr double kTextureSizes[9] = {0.46730040617193236, 0.46730040617193236, 0.46730040617193236,
                                     0.46730040617193236, 0.46730040617193236, 0.46730040617193236,
                                     0.621,               0.46000250213381555, 0.6208206};

void packLetter(pk::LetterRec& r, const LetterPlacement& p, int slot, int width, int height) {
  r.cx = static_cast<float>(p.x * width);
  r.cy = static_cast<float>(p.y * height);
  r.inv = static_cast<float>(1.0 / p.size);
  const double a = p.angle * kPi / 180.0;
  r.cosA = static_cast<float>(std::cos(a));
  r.sinA = static_cast<float>(std::sin(a));
  r.cellX = static_cast<float>((p.cell % 12) * 288);
  const double reach = p.size * 144 * 1.41421356 + 2;
  r.box[0] = static_cast<float>(p.x * width - reach);
  r.box[1] = static_cast<float>(p.y * height - reach);
  r.box[2] = static_cast<float>(p.x * width + reach);
  r.box[3] = static_cast<float>(p.y * height + reach);
  r.slot = slot;
  r.active = 1;
}

void motionSamples(pk::LettersU& b, const LettersSettings& s, double t, double clipLength, double fps, int width,
                   int height) {
  const WordMove w0 = planWordMove(s, t, clipLength, fps);
  const int n = w0.blurred ? 4 : 1;
  b.sampleCount = n;
  for (int i = 0; i < n; ++i) {
    const WordMove w = n == 1 ? w0 : planWordMove(s, t + ((i + 0.5) / 4 - 0.5) * 0.4861111111111111, clipLength, fps);
    const double ax = w.posX * width, ay = w.posY * height;
    const double ox = (w.anchorX - 0.5) * width + ax, oy = (w.anchorY - 0.5) * height + ay;
    const double th = w.angle * kPi / 180.0;
    const double ma = std::cos(th) / w.scaleX, mb = std::sin(th) / w.scaleX;
    const double md = -std::sin(th) / w.scaleY, me = std::cos(th) / w.scaleY;
    float* m = b.mats[i];
    m[0] = static_cast<float>(ma);
    m[1] = static_cast<float>(mb);
    m[2] = static_cast<float>(ax - ma * ox - mb * oy);
    m[3] = static_cast<float>(md);
    m[4] = static_cast<float>(me);
    m[5] = static_cast<float>(ay - md * ox - me * oy);
    b.weights[i] = static_cast<float>(1.0 / n);
  }
}

}  // namespace

WordMove planWordMove(const LettersSettings& s, double t, double clipLength, double fps) {
  const int in = s.canvasMode ? 0 : s.moveIn, out = s.canvasMode ? 0 : s.moveOut;
  double dur = std::min(std::max(s.moveTime, 0.2), 2.0) * fps;
  dur = std::min(dur, in > 0 && out > 0 ? clipLength / 2 : clipLength);
  const double u = std::max(dur, 1.0);
  double a = t, b = clipLength - t;
  const int n = static_cast<int>(std::floor(s.moveStopMotion + 0.5));
  if (n > 1) {
    const double step = std::max(std::floor(n * fps / 30), 1.0);
    a = std::floor(std::floor(a + 0.5) / step) * step;
    b = std::floor(std::floor(b + 0.5) / step) * step;
    if (a > 0 && a + step > u) a = u;
    if (b > 0 && b + step > u) b = u;
  }
  int style = 0;
  double B = 1;
  if (in > 0 && a / u < 1) {
    style = in;
    B = std::max(a / u, 0.0);
  } else if (out > 0 && b / u < 1) {
    style = out;
    B = std::max(b / u, 0.0);
  }
  const double o = style == 7 ? 0.15 : style == 8 ? 0.35 : style == 9 ? 0.04 : 0.08;
  double E;
  if (B < 0.6) {
    const double F = std::min(B / 0.6, 1.0);
    E = (3 - 2 * F) * F * F * (1 + o);
  } else {
    const double D = std::max((B - 0.6) / 0.4, 0.0);
    E = 1 + o * std::cos(2 * kPi * D) * (1 - (3 - 2 * D) * D * D);
  }
  const double M = 1 - E;
  double I;
  if (B < 0.55) {
    I = (B / 0.55) * (B / 0.55);
  } else {
    const double g = (B - 0.55) / 0.45;
    if (g < 0.6) {
      const double H = g / 0.6;
      I = 1 - 0.48 * H * (1 - H);
    } else {
      const double J = (g - 0.6) / 0.4;
      I = 1 - 0.12 * J * (1 - J);
    }
  }
  WordMove w;
  double offX = 0, offY = 0;
  w.posX = s.posX;
  w.posY = s.posY;
  const double below = -(s.size + s.posY + 0.1), above = 1 - s.posY + s.size + 0.1;
  switch (style) {
    case 1: offY = below * M; break;
    case 2: offY = below * (1 - B * B * (3 - 2 * B)); break;
    case 3: offY = above * M; break;
    case 4: offX = (1.6 - s.posX) * M; break;
    case 5: offX = -(s.posX + 0.6) * M; break;
    case 6: offY = above * (1 - I); break;
    case 7:
      w.scaleX = w.scaleY = std::max(E, 0.001);
      if (w.scaleX < 0.02) offX = 3;
      break;
    case 8:
      w.scaleY = std::max(std::cos(M * kPi / 2), 0.001);
      w.posY = s.posY + s.size;
      if (w.scaleY < 0.02) offX = 3;
      break;
    case 9:
      offX = -(s.posX + s.size + 0.6) * M;
      w.angle = 360 * M;
      break;
    default: break;
  }
  w.anchorX = offX + 0.5;
  w.anchorY = offY + 0.5;
  w.blurred = n <= 1 && ((in > 0 && a < u + 1) || (out > 0 && b < u + 1));
  return w;
}

LettersPlan planLetters(const LettersSettings& s, double localTime, double clipLength, double fps, int width,
                        int height) {
  LettersPlan plan;
  pk::LettersU& b = plan.block;
  plan.draft = s.draft;
  plan.width = width;
  plan.height = height;
  const double x = std::floor(localTime + 0.5);
  plan.sourceFrame = lettersSourceFrame(s, x, clipLength, fps);
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  LetterPlacement placed[pk::kLetterSlots];
  std::vector<int> pages;
  for (int slot = 1; slot <= pk::kLetterSlots; ++slot) {
    const LetterPlacement& p = placed[slot - 1] = placeLetter(s, slot, plan.sourceFrame, clipLength, fps, width, height);
    if (p.visible != 0 && p.size > 0 && p.cell < 456) pages.push_back(p.cell / 12);
  }
  prefetchLettersAtlasPages(pages);  // a word's first frame decodes its pages side by side
  for (int slot = 1; slot <= pk::kLetterSlots; ++slot) {
    const int i = slot - 1;
    const LetterPlacement& p = placed[i];
    if (p.visible == 0 || !(p.size > 0) || p.cell >= 456) continue;
    deduv::PicturePtr page = loadLettersAtlasPage(p.cell / 12, &plan.error);
    if (!page) continue;
    pk::LetterRec& r = b.letters[i];
    packLetter(r, p, i, width, height);
    plan.pages[size_t(i)] = std::move(page);
    minX = std::min(minX, r.box[0]);
    minY = std::min(minY, r.box[1]);
    maxX = std::max(maxX, r.box[2]);
    maxY = std::max(maxY, r.box[3]);
  }
  b.count = pk::kLetterSlots;
  if (minX > maxX) return plan;
  plan.empty = false;
  b.wordBox[0] = minX;
  b.wordBox[1] = minY;
  b.wordBox[2] = maxX;
  b.wordBox[3] = maxY;

  const double hold = boilHold(s, fps);
  const double z = std::floor(plan.sourceFrame / hold);
  const double Z = 12.9898 * z;
  double step = 0;
  if (s.textureFlicker > 0) {
    const double n = std::max(std::floor(s.textureFlicker * fps / 24 / hold + 0.5), 1.0);
    step = std::floor(z / n);
  }
  const double T = 12.9898 * step;
  const double shuffle = s.shuffle;
  const int tile = std::clamp(s.deduvTexture, 0, 8);
  b.deduvTile = tile;
  b.textureOn = !s.draft && s.textureAmount > 0;
  b.texScale = static_cast<float>(1.0 / std::max(kTextureSizes[tile] * s.textureSize * height / 2048.0, 1e-9));
  b.texOffX = static_cast<float>(letterHash(T + 4 + shuffle) * width);
  b.texOffY = static_cast<float>(letterHash(T + 5 + shuffle) * height);
  b.texStrength = static_cast<float>(s.textureAmount > 0 ? 0.3153 * s.textureAmount : 0);
  b.grainOn = !s.draft && s.grain > 0;
  b.grainTile = 9;
  b.grainScale = static_cast<float>(1.0 / (0.5 * height / 1080.0));
  b.grainOffX = static_cast<float>(letterHash(T + 6 + shuffle) * width);
  b.grainOffY = static_cast<float>(letterHash(T + 7 + shuffle) * height);
  b.grainStrength = static_cast<float>(s.grain > 0 ? 0.35728 * s.grain : 0);
  b.colour = s.blackWhite ? 0.0f : 1.0f;
  b.tintAmount = static_cast<float>(s.tintAmount);
  for (int c = 0; c < 3; ++c) b.tint[c] = static_cast<float>(s.tint[c]);

  const double wander = s.canvasMode ? 0 : s.wander, wiggle = s.canvasMode ? 0 : s.wiggle;
  b.wanderX = static_cast<float>(std::sin(Z + 1 + shuffle) * 0.05584 * wander * width);
  b.wanderY = static_cast<float>(std::sin(Z + 2 + shuffle) * 0.05584 * wander * width);
  const double tilt = (2 * letterHash(Z + 3 + shuffle) - 1) * 0.708 * wiggle * kPi / 180.0;
  b.tiltCos = static_cast<float>(std::cos(tilt));
  b.tiltSin = static_cast<float>(std::sin(tilt));

  double fit = 1;
  if (s.cutFlicker) {
    const WordMeasure m = measureLetterWord(s, makeLetterWord(s.text), 0, plan.sourceFrame, fps);
    const double widest = std::min(0.9 * width / std::max(m.totalWidest, 0.01), s.size * height);
    const double plain = std::min(0.9 * width / std::max(m.totalAdvance, 0.01), s.size * height);
    fit = 1 / std::max(widest / plain, 1e-9);
  }
  b.fit = static_cast<float>(fit);
  b.centreX = static_cast<float>(s.posX * width);
  b.centreY = static_cast<float>(s.posY * height);

  b.shadowOn = !s.draft && s.shadowOn && s.shadowStrength > 0;
  const double angle = s.shadowAngle * 0.0174533;
  b.shadowOffX = static_cast<float>(std::cos(angle) * s.shadowDistance * width);
  b.shadowOffY = static_cast<float>(std::sin(angle) * s.shadowDistance * width);
  b.shadowStrength = static_cast<float>(s.shadowOn ? s.shadowStrength : 0);
  b.shadowBlur = static_cast<float>(s.shadowBlurScale * s.shadowSoftness * width);

  motionSamples(b, s, localTime, clipLength, fps, width, height);
  return plan;
}

}  // namespace assets
