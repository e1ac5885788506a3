// The "loop" component: a cycle drawn as an elliptical track with marks
// running round it on the film clock and labelled stations placed clockwise
// from the top, one of which may be lit.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/vector/text_path.h"
#include "film_lookups.h"

namespace sl {

namespace {

// A mark heading along +x, about its own origin.
std::shared_ptr<const Path> markShape(const std::string& marks) {
  auto p = std::make_shared<Path>();
  if (marks == "arrows" || marks == "chevrons") {
    p->moveTo(10, 0);
    p->lineTo(-6, -8);
    p->lineTo(-2.5, 0);
    p->lineTo(-6, 8);
    p->close();
  } else if (marks == "drops") {
    // The tail tapers to a point at -14 and the round end leads at 10, so a drop travels blunt end
    // first.
    p->moveTo(-14, 0);
    p->cubicTo(-5, -5.5, 10, -9.5, 10, 0);
    p->cubicTo(10, 9.5, -5, 5.5, -14, 0);
    p->close();
  } else if (marks == "boxes") {
    p->addRoundRect(-8, -8, 16, 16, 3);
  } else {
    p->addEllipse(0, 0, 8, 8);
  }
  return p;
}

using frame_helpers::isFlag;

}  // namespace

// Paints the track, then the marks, then the stations, so the pills cover marks passing beneath
// them. Mark positions come from t alone, so a frame can be drawn without the one before it.
void drawLoop(const Json& params, double t, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  const bool tint = kit.fillMode == 1;
  double W = 0, H = 0;
  componentBox("loop", params, W, H);
  const double cx = W / 2, cy = H / 2, rx = 0.36 * W, ry = 0.34 * H;
  const std::string role = textParam(params, "role", "");
  const std::string trackRole = role.empty() ? "metal" : role;

  auto track = std::make_shared<Path>();
  track->addEllipse(cx, cy, rx, ry);
  if (tint) {
    addStrokeOp(canvas, track, kit.lineColor, 26, 1, 0, 0);
    // The narrower second stroke leaves a rim of 2.5 units on either side of the track.
    addStrokeOp(canvas, track, kit.backgroundTop, 21, 1, 0, 0);
  } else {
    addStrokeOp(canvas, track, canvas.roleColor(trackRole, "shade"), 28, 1, 0, 0);
    addStrokeOp(canvas, track, canvas.roleColor(trackRole, "body"), 17, 1, 0, 0);
  }

  if (!isFlag(params, "running", false)) {
    double v = numberParam(params, "speed", 160);
    if (isFlag(params, "reverse", true)) v = -v;
    // Ramanujan's approximation of an ellipse's perimeter: rx = ry = 100 gives 200 pi, about 628,
    // and so 6 marks at one per 90 units.
    const double P = std::numbers::pi * (3 * (rx + ry) - std::sqrt((3 * rx + ry) * (rx + 3 * ry)));
    const int N = std::max(4, int(std::min(P / 90, 1e6)));
    // Distance over perimeter is a number of turns. Marks are spaced by angle and not by arc
    // length, so on a flattened track v is their average speed.
    const double phase = v * t / P * 2 * std::numbers::pi;
    const std::shared_ptr<const Path> shape = markShape(textParam(params, "marks", "dots"));
    const RGBA color = tint ? kit.lineColor : kit.accent;
    for (int k = 0; k < N && !canvasFull(canvas); ++k) {
      const double a = 2 * std::numbers::pi * k / N + phase - std::numbers::pi / 2;
      // This is the direction of the ellipse's tangent. At the top, where a is -pi/2, the tangent
      // is (rx, 0) and the heading 0; a growing a runs clockwise because y points down.
      double heading = std::atan2(ry * std::cos(a), -rx * std::sin(a)) * 180 / std::numbers::pi;
      // markShape points along +x, so a mark running backwards needs a half turn to face its
      // travel.
      if (v < 0) heading += 180;
      ComponentCanvas at = canvas;
      at.transform = canvas.transform * Affine::translation(cx + rx * std::cos(a), cy + ry * std::sin(a)) *
                     Affine::rotation(heading);
      addFillOp(at, shape, color, 1, false);
    }
  }

  const Json* stations = params.find("stations");
  if (!stations || !stations->isArray()) return;
  const std::size_t n = stations->items.size();
  const double lit = numberParam(params, "lit", -1);
  const double G = std::min(0.06 * H, 36.0);
  const RGBA textColor = tint ? kit.ink : kit.deduv;
  for (std::size_t k = 0; k < n && !canvasFull(canvas); ++k) {
    const Json& station = stations->items[k];
    const double a = 2 * std::numbers::pi * double(k) / double(n) - std::numbers::pi / 2;
    const double x = cx + rx * std::cos(a), y = cy + ry * std::sin(a);
    const std::string text = textParam(station, "text", "");
    const std::string stationRole = textParam(station, "role", "neutral");
    // Uses the same font, size and case as addTextOp, so the pill fits its words. A space stands
    // in for empty text to size a blank pill.
    const TextShape measured = buildTextPath(text.empty() ? " " : text, kit.bodyFont, G, 0, kit.upperCase, 0.55);
    const double pw = 1.6 * G + measured.width, ph = 1.2 * G + measured.height;
    auto pill = std::make_shared<Path>();
    pill->addRoundRect(x - pw / 2, y - ph / 2, pw, ph, ph / 2);
    // lit is floored: 2.7 lights the third station, and the default of -1 lights none.
    const bool isLit = lit >= 0 && std::floor(lit) == double(k);
    if (tint) {
      addFillOp(canvas, pill, kit.backgroundTop, 1, false);
      addStrokeOp(canvas, pill, kit.lineColor, isLit ? 6 : 3, 1, 0, 0);
    } else {
      addFillOp(canvas, pill, isLit ? kit.accent : canvas.roleColor(stationRole, "body"), 1, false);
    }
    if (!text.empty()) addTextOp(canvas, text, G, x, y, textColor, 0, 1, false);
  }
}

}  // namespace sl
