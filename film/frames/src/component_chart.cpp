// The "chart" component: bars that grow one after another as "grow" goes
// from 0 to 1, each with its value counting up above it and a label under it.
#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/draw_list.h"
#include "film/frames/component_painters.h"
#include "film/frames/text_painter.h"

namespace sl {

namespace {

constexpr double kDeepestBar = 64;  // chart heights

}  // namespace

void drawChart(const Json& params, double, const ComponentCanvas& canvas) {
  const Json* values = params.find("values");
  if (!values || !values->isArray() || values->items.empty()) return;
  const Kit& kit = canvas.world.kit;
  double W = 0, H = 0;
  componentBox("chart", params, W, H);
  const std::size_t n = values->items.size();
  const auto valueAt = [&](std::size_t i) {
    const Json& v = values->items[i];
    return v.isNumber() ? v.number : 0.0;
  };

  const double g = std::min(0.075 * H, 44.0);
  const double base = H - 2.4 * g;
  const std::string title = textParam(params, "title", "");
  const double top = title.empty() ? 2.2 * g : 4.0 * g;
  const double avail = base - top;
  const double slot = W / double(n), bar = 0.58 * slot;

  double axis = numberParam(params, "max", 0);
  for (std::size_t i = 0; i < n; ++i) axis = std::max(axis, valueAt(i));
  if (!(axis > 0)) axis = 1;

  const double grow = std::clamp(numberParam(params, "grow", 1), 0.0, 1.0);
  // Truncated: 1.9 lights bar 1. Held first so the cast is always defined.
  const double highlightDial = numberParam(params, "highlight", -1);
  const long long highlight =
      std::isnan(highlightDial) ? -1 : static_cast<long long>(std::trunc(std::clamp(highlightDial, -1e9, 1e9)));
  const bool tint = kit.fillMode == 1;
  const std::string role = textParam(params, "role", "neutral");
  const Json* labels = params.find("labels");

  const RGBA ink = pageInk(kit);
  if (!title.empty()) addTextOp(canvas, title, 1.1 * g, W / 2, 1.1 * g, ink, 0, 1, false);
  auto baseline = std::make_shared<Path>();
  baseline->moveTo(0, base);
  baseline->lineTo(W, base);
  addStrokeOp(canvas, baseline, ink, 4, 0.8, 0, 0);

  // Only a negative bar can pass the chart's box (the axis holds the
  // largest value): one far below the baseline shows no more than one that
  // runs off every frame the chart can stand in.
  const double deepest = kDeepestBar * std::max(H, 1.0);
  const RGBA body = canvas.roleColor(role, "body");
  for (std::size_t i = 0; i < n && !canvasFull(canvas); ++i) {
    const double value = valueAt(i);
    const double x = (double(i) + 0.5) * slot;
    const double share = std::clamp(grow * (1 + 0.35 * double(n - 1)) - 0.35 * double(i), 0.0, 1.0);
    const bool lit = (long long)i == highlight;
    double K = value / axis * avail * share;
    if (!(K >= -deepest)) {
      K = -deepest;
      if (canvas.tag >= 0 && std::size_t(canvas.tag) < canvas.world.layers.size())
        canvas.list.noteHeld(layerWhere(canvas.tag, canvas.world.layers[std::size_t(canvas.tag)].id),
                             "dials.values", value, "a bar deeper than the frame can show draws as deep as that");
    }

    auto shape = std::make_shared<Path>();
    shape->addRoundRect(x - bar / 2, base - K, bar, K, std::min(K / 2, 0.12 * bar));
    if (tint) {
      addFillOp(canvas, shape, body, 1, false);
      addStrokeOp(canvas, shape, kit.lineColor, lit ? 5 : 2.5, 1, 0, 0);
    } else {
      addFillOp(canvas, shape, lit ? kit.accent : body, 1, false);
    }

    if (share > 0.05) {
      const int decimals = std::fabs(value - std::round(value)) > 1e-9 ? 1 : 0;
      const std::string text = groupThousands(formatFixed(share * value, decimals)) + textParam(params, "unit", "");
      addTextOp(canvas, text, lit ? 1.25 * g : g, x, base - K - g, lit ? kit.accent : ink,
                0, std::min(3 * share, 1.0), false);
    }
    if (labels && labels->isArray() && labels->items.size() > i && labels->items[i].isString())
      addTextOp(canvas, labels->items[i].text, 0.85 * g, x, base + 1.25 * g, ink, 0, 1, false);
  }
}

}  // namespace sl
