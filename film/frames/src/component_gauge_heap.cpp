// Two level displays: the "gauge" (an upright tube filled to "level", ticks
// on its side, a label under it) and the "heap" (a mound of powder or grain
// filling a container's mouth, set directly or rising from its appear).
#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/frames/draw_list.h"
#include "film/frames/text_painter.h"

namespace sl {

// Both painters measure their box, turn the dials into a level from 0 to 1 and append fills and
// strokes from back to front, with heights taken off the bottom because y grows downwards.
// drawGauge settles the label band first, since the tube, its contents and the ticks all share the
// height that is left. drawHeap derives its shapes from one height, so they rise and sink
// together. When fillMode is 1 the gauge's tube is outlined rather than filled, and the heap uses
// the kit's line colour throughout.
void drawGauge(const Json& params, double, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  double W = 0, H = 0;
  componentBox("gauge", params, W, H);
  const double level = std::clamp(numberParam(params, "level", 0.5), 0.0, 1.0);
  const std::string role = textParam(params, "role", "water");
  const std::string label = textParam(params, "label", "");
  const bool tint = kit.fillMode == 1;

  const double ls = std::min(0.3 * W, 48.0);
  // A label takes a band 2.2 text sizes high off the bottom: W = 100 gives a size of 30 and a band
  // of 66. Without a label the tube gets the whole height.
  const double band = !label.empty() && ls > 0 ? 2.2 * ls : 0;
  const double T = H - band;

  auto tube = std::make_shared<Path>();
  tube->addRoundRect(0.1 * W, 0, 0.8 * W, T, 0.3 * W);
  const double F = (T - 20) * level;
  std::shared_ptr<Path> fill;
  if (F > 1) {
    fill = std::make_shared<Path>();
    // Ten units stay clear round a full tube: T = 220 at level 0.5 gives F = 100, from y 110 to
    // 210. Holding the radius to F / 2 keeps the corners no taller than a shallow fill.
    fill->addRoundRect(0.1 * W + 10, T - 10 - F, 0.8 * W - 20, F, std::min(0.25 * W, F / 2));
  }
  if (tint) {
    addStrokeOp(canvas, tube, kit.lineColor, 4, 1, 0, 0);
    if (fill) {
      addFillOp(canvas, fill, canvas.roleColor(role, "body"), 1, false);
      addStrokeOp(canvas, fill, kit.lineColor, 2, 1, 0, 0);
    }
  } else {
    addFillOp(canvas, tube, kit.deduv, 1, false);
    addStrokeOp(canvas, tube, canvas.roleColor("neutral", "shade"), 6, 1, 0, 0);
    if (fill) addFillOp(canvas, fill, canvas.roleColor(role, "body"), 1, false);
  }

  const double ticksDial = numberParam(params, "ticks", 4);
  // The dial's range is 0..20; held here too for a caller that skipped it.
  const int n = std::isnan(ticksDial) ? 0 : int(std::clamp(ticksDial, 0.0, 20.0));
  if (n > 0) {
    auto ticks = std::make_shared<Path>();
    for (int i = 1; i <= n; ++i) {
      // n ticks cut the tube into n + 1 equal parts, with none at its ends: 4 ticks on T = 200 sit
      // at 160, 120, 80 and 40.
      const double y = T - double(i) * T / double(n + 1);
      ticks->moveTo(0.9 * W, y);
      ticks->lineTo(1.02 * W, y);
    }
    addStrokeOp(canvas, ticks, tint ? kit.lineColor : pageInk(kit), 4, 0.7, 0, 0);
  }
  if (band > 0) addTextOp(canvas, label, ls, W / 2, H - 0.6 * ls, pageInk(kit), 0, 1, false);
}

void drawHeap(const Json& params, double, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  double W = 0, H = 0;
  componentBox("heap", params, W, H);
  const double rate = numberParam(params, "rate", 0);
  // A positive rate overrides level: rate 0.25 at _t = 2 gives half a heap.
  const double raw = rate > 0 ? rate * numberParam(params, "_t", 0) : numberParam(params, "level", 1);
  const double level = std::isnan(raw) ? 0 : std::clamp(raw, 0.0, 1.0);
  if (level <= 0.001) return;
  const double hh = level * H;

  auto mound = std::make_shared<Path>();
  mound->moveTo(0, H);
  mound->cubicTo(0.18 * W, H - 0.55 * hh, 0.32 * W, H - hh, 0.5 * W, H - hh);
  mound->cubicTo(0.68 * W, H - hh, 0.82 * W, H - 0.55 * hh, W, H);
  mound->close();

  auto shade = std::make_shared<Path>();
  shade->moveTo(0.62 * W, H - 0.96 * hh);
  shade->cubicTo(0.78 * W, H - 0.8 * hh, 0.9 * W, H - 0.4 * hh, W, H);
  shade->lineTo(0.7 * W, H);
  shade->close();

  auto light = std::make_shared<Path>();
  light->addEllipse(0.4 * W, H - 0.78 * hh, 0.1 * W, 0.08 * hh + 1);

  const std::string role = textParam(params, "role", "");
  const bool tint = kit.fillMode == 1;
  const RGBA body = tint ? kit.lineColor : canvas.roleColor(role, "body");
  const RGBA lit = tint ? kit.lineColor : canvas.roleColor(role, "light");
  const RGBA dark = tint ? kit.lineColor : canvas.roleColor(role, "shade");

  addFillOp(canvas, mound, body, 1, false);
  // The shade's curve runs a little outside the mound's right flank: held
  // inside the mound so it never shows beyond the outline.
  const std::size_t before = canvas.list.ops.size();
  addFillOp(canvas, shade, dark, 0.5, false);
  // A full op list drops the shade, and back() would then be some other op, or nothing at all, so
  // the clip is set only when the list has grown.
  if (canvas.list.ops.size() > before) {
    canvas.list.ops.back().clipPath = mound;
    canvas.list.ops.back().clipXf = canvas.transform;
  }
  addFillOp(canvas, light, lit, 0.8, false);
  if (textParam(params, "kind", "powder") == "grain") {
    // The same forty grains in every heap, higher towards the middle.
    auto grains = std::make_shared<Path>();
    const auto fract = [](double v) { return v - std::floor(v); };
    for (int i = 0; i < 40; ++i) {
      const double u = fract(std::sin(i * 1.3 * 12.9898) * 43758.5453);
      const double v = fract(std::sin(i * 2.7 * 12.9898) * 43758.5453);
      const double x = (0.12 + 0.76 * u) * W;
      // The slope factor is 1 in the middle and 0.392 at x = 0.12 W, which keeps grains low near
      // the rim.
      const double y = H - (1 - std::fabs(x / W - 0.5) * 1.6) * (0.1 + 0.8 * v) * hh;
      grains->addEllipse(x, y, 0.012 * W, 0.007 * W);
    }
    addFillOp(canvas, grains, dark, 0.8, false);
  }
  addStrokeOp(canvas, mound, kit.lineColor, std::max(0.8 * kit.lineWidth, 1.5), 0.9, 0, 0);
}

}  // namespace sl
