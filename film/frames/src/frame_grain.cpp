// Film grain over the whole frame: one grey rectangle whose value noise jumps
// to a new place once per grain frame and holds between.
#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/world.h"
#include "film/frames/pass_hooks.h"

namespace sl {

void drawGrain(const World& film, double t, int width, int height, const Affine& screen, DrawList& list) {
  const double g = film.kit.finishGrain;
  if (!(g > 0) || !std::isfinite(g)) return;
  auto rect = std::make_shared<Path>();
  rect->addRect(0, 0, width, height);
  DrawOp op;
  op.path = std::move(rect);
  op.xf = screen;
  op.color = {0.5f, 0.5f, 0.5f, 1};
  op.opacity = g * 0.22;
  op.paintClass = kPaintFrameOverlay;
  op.tag = -1;
  op.texAmount = 2.0;
  op.texKind = 0;
  op.texScale = 972.0 / std::max(std::min(width, height), 1);
  const double rate = film.kit.grainFps > 0 ? film.kit.grainFps : film.fps;
  const double frame = std::floor(rate * t + 1e-6);
  // A frame number beyond exact doubles (a huge rate or time) holds the pattern still.
  const double n = std::isfinite(frame) && std::fabs(frame) < 9e15 ? frame : 0.0;
  op.texMatrix[2] = std::fmod(37 * n, 997.0);
  op.texMatrix[5] = std::fmod(61 * n, 991.0);
  list.ops.push_back(std::move(op));
}

}  // namespace sl
