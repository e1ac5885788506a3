// The "counter" component: a number running from "from" to "to" as
// "progress" goes from 0 to 1; a ratio, a share or an "about" number waits
// until it has landed.
#include <algorithm>
#include <cmath>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/frames/stage_space.h"

namespace sl {

namespace {

// Works out the number for the current progress, decides whether it may show yet, and lays it out
// as one line of text with an optional caption under it. The helpers here settle the waiting rule
// and the decimal count; drawCounter then builds the text first, because its length sets the font
// size, and the caption is sized from that in turn.
bool waitsByItself(const std::string& prefix, const std::string& suffix) {
  return suffix == "x" || suffix.find("\xC3\x97") != std::string::npos || suffix.find('%') != std::string::npos ||
         prefix.find("about") != std::string::npos || prefix.find('~') != std::string::npos;
}

// NaN is caught first, since clamp would pass it on and turning it into an int is undefined;
// fractions are cut, so 2.7 gives 2.
int decimalsOf(double x) { return std::isnan(x) ? 0 : int(std::clamp(x, 0.0, 4.0)); }

}  // namespace

void drawCounter(const Json& params, double, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  double W = 0, H = 0;
  componentBox("counter", params, W, H);
  const double from = numberParam(params, "from", 0), to = numberParam(params, "to", 100);
  const double p = std::clamp(numberParam(params, "progress", 1), 0.0, 1.0);
  const double v = from + (to - from) * p;
  const std::string prefix = textParam(params, "prefix", ""), suffix = textParam(params, "suffix", "");
  const std::string show = textParam(params, "show", "");

  // An explicit "show" overrules the guess made from prefix and suffix.
  const bool waits = show == "land" || (show.empty() && waitsByItself(prefix, suffix));
  if (waits && p < 0.999999 && useChange48()) return;

  const double decimals = p < 1 && params.find("decimalsMoving") ? numberParam(params, "decimalsMoving", 0)
                                                                  : numberParam(params, "decimals", 0);
  const std::string text = prefix + groupThousands(formatFixed(v, decimalsOf(decimals))) + suffix;
  const std::string caption = textParam(params, "caption", "");
  // Allows 0.75 of the size per byte of text: "100" may be W / 2.25 wide, unless the height limit
  // is smaller. The floor of 2 stops very short texts from growing huge.
  const double size =
      std::min(W / std::max(0.75 * double(text.size()), 2.0), (caption.empty() ? 0.6 : 0.45) * H);

  const bool textSet = kit.text.a >= 0;
  const std::string role = textParam(params, "role", "");
  RGBA color = textSet ? kit.text : kit.ink;
  if (!role.empty()) color = canvas.roleColor(role, kit.fillMode == 1 ? "line" : textSet ? "light" : "shade");
  if (kit.fillMode == 1) color = kit.ink;

  addTextOp(canvas, text, size, W / 2, (caption.empty() ? 0.5 : 0.38) * H, color, 0, 1, true);
  if (!caption.empty())
    addTextOp(canvas, caption, 0.32 * size, W / 2, 0.82 * H, textSet ? kit.text : kit.ink, 0, 1, false);
}

}  // namespace sl
