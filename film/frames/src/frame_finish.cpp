/*
 * Lays finishing ops over the whole frame: a radial darkening towards the corners and a multiplied
 * tint. Both take their rectangle from screenOp, which reads the list's view, so that must be set
 * first.
 */
#include "film/frames/frame_finish.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace sl {

namespace {

// An op over the frame that stays in output pixels whatever the camera does.
DrawOp screenOp(const DrawList& list, double x, double y, double w, double h) {
  DrawOp op;
  op.path = rectanglePath(x, y, w, h);
  op.xf = list.view.inverse();
  op.paintClass = kPaintScreenFixed;
  op.tag = -1;
  return op;
}

}  // namespace

void appendVignette(DrawList& list, int width, int height, double amount) {
  const float v = static_cast<float>(std::min(amount, 1.0));
  DrawOp op = screenOp(list, 0, 0, width, height);
  op.paint = kPaintRadial;
  // A linear run from -0.55v to v crosses zero at 0.355 of the radius; only beyond that is alpha
  // positive.
  op.color = {0.05f, 0.02f, 0.06f, -0.55f * v};
  op.color2 = {0.05f, 0.02f, 0.06f, v};
  op.gradFrom = {width / 2.0, height / 2.0};
  op.gradTo = {width / 2.0 + 0.62 * std::hypot(double(width), double(height)), height / 2.0};
  list.ops.push_back(std::move(op));
}

void appendWarmTint(DrawList& list, int width, int height, const RGBA& color, double amount) {
  DrawOp op = screenOp(list, -2, -2, width + 4.0, height + 4.0);
  op.color = color;
  op.opacity = amount;
  op.blend = kBlendMultiply;
  list.ops.push_back(std::move(op));
}

}  // namespace sl
