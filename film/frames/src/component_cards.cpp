// Two text components: "myth-truth", a card whose wrong idea is struck out
// before the truth card pops in beside it (all on the "flip" dial), and
// "pop-word", a sound word that punches in on a jagged star, wobbles, holds
// and fades from the layer's appear.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/appear_effect.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using frame_helpers::roundRect;

// The canvas's transform, then a scale by s about c.
Affine scaledAbout(const Affine& base, V2 c, double s) {
  // The rightmost factor acts first: c moves to the origin, the scale applies, and c moves back.
  // With s = 0.5, a point 10 to the right of c ends 5 to the right of it.
  return base * Affine::translation(c.x, c.y) * Affine::scaling(s, s) * Affine::translation(-c.x, -c.y);
}

}  // namespace

// The picture depends on "flip" alone, so it can be run backwards or held anywhere: the myth
// stands alone up to 0.25, the strike is drawn from there to 0.5, and the truth card grows from
// 0.5 to 1. A missing "flip" shows the finished state.
void drawMythTruth(const Json& params, double, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  const bool tint = kit.fillMode == 1;
  double W = 0, H = 0;
  componentBox("myth-truth", params, W, H);
  const double v = std::clamp(numberParam(params, "flip", 1), 0.0, 1.0);
  // Two cards of 0.47 W leave a gap of 0.06 W. The text size follows the height up to a limit: H =
  // 400 gives 44, H = 600 gives 52.
  const double cw = 0.47 * W, s = std::min(52.0, 0.11 * H), r = 0.5 * s;
  // The second half of the dial as 0 to 1, so 0.75 gives 0.5. It both dims the myth, down to 0.55,
  // and sizes the truth card.
  const double f = std::clamp((v - 0.5) * 2, 0.0, 1.0);
  const double mythOpacity = 1 - 0.45 * f;
  const RGBA hot = canvas.roleColor("hot", "body"), plant = canvas.roleColor("plant", "body");

  auto myth = roundRect(0, 0, cw, H, r);
  if (tint) addStrokeOp(canvas, myth, kit.lineColor, 3, mythOpacity, 0, 0);
  else addFillOp(canvas, myth, kit.deduv, mythOpacity, false);
  addTextOp(canvas, "MYTH", 0.75 * s, cw / 2, 1.3 * s, tint ? kit.ink : hot, 0, mythOpacity, false);
  addTextOp(canvas, textParam(params, "myth", ""), s, cw / 2, 0.55 * H, kit.ink, 0, mythOpacity, false);

  if (v > 0.25) {
    // Reaches 1 at flip = 0.5, so the strike is complete before the truth card starts.
    const double k = std::clamp((v - 0.25) * 4, 0.0, 1.0);
    auto strike = std::make_shared<Path>();
    strike->moveTo(0.12 * cw, 0.3 * H);
    strike->lineTo(0.12 * cw + 0.76 * cw * k, 0.3 * H + 0.45 * H * k);
    addStrokeOp(canvas, strike, tint ? kit.lineColor : hot, 0.22 * s, 1, 0, 0);
  }

  if (v > 0.5) {
    // A copy, so the scale touches the truth card and its words but not the myth.
    ComponentCanvas truth = canvas;
    // Scaled about the middle of the right-hand card, so it grows in place; easeOutBack carries it
    // a little past full size before it settles.
    truth.transform = scaledAbout(canvas.transform, {W - cw / 2, H / 2}, easeOutBack(f, 1.5));
    auto card = roundRect(W - cw, 0, cw, H, r);
    if (tint) addStrokeOp(truth, card, kit.lineColor, 5, 1, 0, 0);
    else addFillOp(truth, card, plant, 1, false);
    const RGBA words = tint ? kit.ink : kit.deduv;
    addTextOp(truth, "TRUTH", 0.75 * s, W - cw / 2, 1.3 * s, words, 0, 1, false);
    addTextOp(truth, textParam(params, "truth", ""), s, W - cw / 2, 0.55 * H, words, 0, 1, false);
  }
}

void drawPopWord(const Json& params, double, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  double W = 0, H = 0;
  componentBox("pop-word", params, W, H);
  const double T = numberParam(params, "_t", 1e9), hold = numberParam(params, "hold", 0.9);
  // Draws nothing before the appear, on NaN, or once the fade is over; with the default hold of
  // 0.9 that is after 1.25.
  if (!(T >= 0) || T > hold + 0.35) return;

  const double punch = T < 0.12 ? easeOutBack(T / 0.12, 2.4) : 1;
  // The wobble dies away fast: by T = 0.5 it is worth about a thousandth of the size. The floor at
  // 0 keeps a negative ease from mirroring the word.
  const double scale = (1 + 0.1 * std::exp(-9 * T) * std::sin(40 * T)) * std::max(punch, 0.0);
  const double fade = T > hold ? 1 - (T - hold) / 0.35 : 1;

  ComponentCanvas c = canvas;
  // Scale and turn both happen about the middle of the box, hence the shift there and back.
  c.transform = canvas.transform * Affine::translation(W / 2, H / 2) *
                Affine::rotation(numberParam(params, "turn", -8)) * Affine::scaling(scale, scale) *
                Affine::translation(-W / 2, -H / 2);
  // Set on the copied canvas, so the star and both layers of text fade together.
  c.opacity = fade * canvas.opacity;

  const Json* burst = params.find("burst");
  // Only an explicit false removes the star; a missing value or one of another type keeps it.
  if (!(burst && burst->kind == JsonKind::Bool && !burst->boolean)) {
    const std::string role = textParam(params, "role", "");
    const RGBA starColor = kit.fillMode == 1 ? kit.backgroundTop
                           : !role.empty()   ? canvas.roleColor(role, "body")
                                             : kit.accent;
    auto star = std::make_shared<Path>();
    for (int k = 0; k < 28; ++k) {
      const double a = k * std::numbers::pi / 14;
      // Odd corners are the notches and even ones the tips, giving 14 points of uneven length. W
      // and H scale x and y apart, so the star stretches with the box.
      const double factor = k % 2 == 1 ? 0.34 : 0.5 + 0.06 * hash01(1.7 * k);
      const double x = W / 2 + std::cos(a) * W * factor, y = H / 2 + std::sin(a) * H * factor;
      if (k == 0) star->moveTo(x, y);
      else star->lineTo(x, y);
    }
    star->close();
    addFillOp(c, star, starColor, 0.95, false);
    addStrokeOp(c, star, kit.lineColor, std::max(kit.lineWidth, 2.0), 0.9, 0, 0);
  }

  const std::string text = textParam(params, "text", "POP!");
  // Long words shrink to the width and short ones are held by the height. "POP!" in a 300 by 200
  // box could be 112.5 by width but gets 84.
  const double d = std::min(1.5 * W / std::max(double(text.size()), 3.0), 0.42 * H);
  // The shadow copy must come first, so that the word itself covers it.
  addTextOp(c, text, d, W / 2 + 0.05 * d, H / 2 + 0.05 * d, kit.lineColor, 0, 0.9, false);
  addTextOp(c, text, d, W / 2, H / 2, kit.deduv, 0, 1, false);
}

}  // namespace sl
