// The lettering's colour chain; see text_painter_color.h.
#include "text_painter_color.h"

#include <algorithm>
#include <cmath>

#include "film/document/world.h"
#include "film/frames/role_color.h"
#include "film/frames/text_painter.h"

namespace sl {

namespace {

// Lettering this close to the page's brightness on a light page is lost.
constexpr double kLeastContrast = 1.6;
constexpr double kLightPage = 0.6;

// Ratio of two luminances in either order, from 1 for equal ones to 21 for white on black (1.05 /
// 0.05). The added 0.05 keeps black from dividing by zero.
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

double linearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Gradient mode 1 is judged by the midpoint of its two colours; other modes by the top colour
// alone.
RGBA pageColor(const Kit& kit) {
  if (kit.backgroundGradient != 1) return kit.backgroundTop;
  const RGBA& a = kit.backgroundTop;
  const RGBA& b = kit.backgroundBottom;
  return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2};
}

}  // namespace

double relativeLuminance(const RGBA& c) {
  return 0.2126 * linearChannel(c.r) + 0.7152 * linearChannel(c.g) + 0.0722 * linearChannel(c.b);
}

// A negative alpha in kit.text means no text colour was given. The ink stays at a contrast of 3 or
// more, and on a tie; otherwise the more readable of the two wins.
RGBA pageInk(const Kit& kit) {
  constexpr double kReadable = 3.0;
  const double page = relativeLuminance(pageColor(kit));
  const double ink = contrast(page, relativeLuminance(kit.ink));
  if (ink >= kReadable || kit.text.a < 0) return kit.ink;
  return contrast(page, relativeLuminance(kit.text)) > ink ? kit.text : kit.ink;
}

// The order of the steps is the priority: a later assignment to c replaces an earlier one.
TextColors textColors(const World& film, const Kit& kit, const Layer& l) {
  const bool role = !l.role.empty();
  const bool sign = !l.signStyle.empty();
  const bool textGiven = kit.text.a >= 0;
  auto roleColor = [&](const char* variant, bool solid) { return resolveRoleColor(film, l.role, variant, solid); };

  TextColors out;
  RGBA& c = out.text;
  c = role ? roleColor("shade", false) : kit.ink;
  if (kit.fillMode == 1) c = kit.ink;
  out.boxed = !sign && (l.style == "tag" || (kit.labelBacking && l.style == "label"));
  if (!out.boxed && !sign && textGiven) c = role ? roleColor("light", false) : kit.text;
  if (!out.boxed && kit.drawing.on && (!sign || l.signStyle == "painted"))
    c = role ? roleColor("shade", true) : textGiven ? kit.text : kit.ink;
  if (!out.boxed && !sign) {
    const double lb = relativeLuminance(pageColor(kit));
    if (contrast(lb, relativeLuminance(c)) < kLeastContrast && lb > kLightPage) {
      const RGBA a = role ? roleColor("shade", false) : kit.ink;
      // The shade or ink is taken only if it contrasts with the page by more than 2.5. On a white
      // page 1.05 / 2.5 = 0.42, so its luminance must be below 0.37.
      c = (lb + 0.05) / 2.5 > relativeLuminance(a) + 0.05 ? a : kit.ink;
    }
  }

  if (out.boxed) {
    if (l.style == "tag") {
      out.card = role ? roleColor("body", false) : kit.accent;
      if (kit.fillMode != 1) c = kit.deduv;
    } else {
      out.card = kit.deduv;
    }
  }

  if (sign) {
    if (l.signStyle == "painted")
      c = role ? roleColor("shade", false) : kit.ink;
    else
      c = role ? kit.deduv : resolveRoleColor(film, "neutral", kit.labelsInk, false);
    const std::string& ink = kit.labelsInk;
    // Without a role, any other labelsInk value is itself used as a role name, and this also
    // overrides the painted ink.
    if (!role && ink != "ink" && ink != "deduv" && ink != "accent") c = resolveRoleColor(film, ink, "shade", false);
  }
  return out;
}

}  // namespace sl
