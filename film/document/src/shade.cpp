/*
 * Shifts colours through hue, saturation and lightness, then optionally blends them towards their
 * product with a tint, keeping alpha.
 */
#include "film/document/shade.h"

#include <algorithm>
#include <cmath>

#include "film/document/film_small.h"

namespace sl {

RGBA shadeColor(const RGBA& colour, double amount) {
  if (std::fabs(amount) < 1e-6) return colour;
  const double r = colour.r, g = colour.g, b = colour.b;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2;
  const double d = mx - mn;
  double h = 0, s = 0;
  // A grey has no hue, and dividing by its zero spread must be avoided, so h and s stay 0.
  if (d >= 1e-9) {
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (r == mx)
      h = (g - b) / d + (b > g ? 6 : 0);
    else if (g == mx)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  // Positive amounts fade towards pale: at 1, lightness 0.5 becomes 0.8. Negative ones deepen: at
  // -1 it becomes 0.39.
  if (amount > 0) {
    s = (1 - 0.85 * amount) * s;
    l = l + (1 - l) * 0.6 * amount;
  } else {
    s = std::min((1 + 1.6 * -amount) * s, 1.0);
    l = l - l * 0.22 * -amount;
  }
  s = std::clamp(s, 0.0, 1.0);
  l = std::clamp(l, 0.0, 1.0);
  return hslToRgba(h, s, l, colour.a);
}

void applyLookTint(RGBA& colour, double wash, double tintAmount, const RGBA& tint) {
  colour = shadeColor(colour, wash);
  if (tintAmount > 0) {
    // With c 0.8, f 0.5 and tintAmount 0.5 the result is 0.6.
    const auto move = [&](float c, float f) { return float(c + (c * f - c) * tintAmount); };
    colour.r = move(colour.r, tint.r);
    colour.g = move(colour.g, tint.g);
    colour.b = move(colour.b, tint.b);
  }
}

}  // namespace sl
