/*
 * Builds the draw list of one frame for a film time and output size. buildFrameOps sets the camera
 * and view first, since the ops fixed to the output undo that view, then adds the ground, fills
 * the per-layer tables and runs drawPasses. Ops are added in paint order, so moving a call changes
 * what covers what. Layout 1 leaves out the film's camera, the board, grid, focus blur, callouts
 * and border.
 */
#include "film/frames/frame_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "film/document/world.h"
#include "film/frames/board.h"
#include "film/frames/frame_grid.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/pass_trace.h"
#include "film/frames/render_state.h"
#include "platform/paths.h"

namespace sl {

namespace {

Affine viewOf(const Camera& camera, int width, int height) {
  // The camera's height fills the output's height and its centre lands in the middle: a height of
  // 540 in a 1080 px output gives s = 2. The floor keeps a zero height from dividing.
  const double s = height / std::max(camera.height, 1e-6);
  return Affine::translation(width / 2.0, height / 2.0) * Affine::rotation(camera.roll) * Affine::scaling(s, s) *
         Affine::translation(-camera.center.x, -camera.center.y);
}

void appendBackground(const Kit& kit, int width, int height, DrawList& list) {
  DrawOp op;
  op.path = rectanglePath(0, 0, width, height);
  op.xf = list.view.inverse();
  op.paint = kPaintLinear;
  op.color = kit.backgroundTop;
  op.color2 = kit.backgroundBottom;
  op.gradFrom = {0, 0};
  op.gradTo = {0, double(height)};
  list.ops.push_back(std::move(op));
}

// Two rules inside the frame's edge, in output pixels.
void appendBorder(const Kit& kit, int width, int height, DrawList& list) {
  // Sizes are given for a shorter side of 1080: at 1280 x 720, k is 0.667, so a border of 30 sits
  // 20 px in and the inner rule 5.3 px further.
  const double k = std::min(width, height) / 1080.0;
  const double m = kit.border * k;
  DrawOp a;
  a.path = rectanglePath(m, m, width - 2 * m, height - 2 * m);
  a.xf = list.view.inverse();
  a.stroke = true;
  a.width = 2.5 * k;
  a.color = kit.lineColor;
  a.opacity = 0.85;
  DrawOp b = a;
  b.path = rectanglePath(m + 8 * k, m + 8 * k, width - 2 * m - 16 * k, height - 2 * m - 16 * k);
  b.width = k;
  b.opacity = 0.6;
  list.ops.push_back(std::move(a));
  list.ops.push_back(std::move(b));
}

// A layer met with the list full adds nothing; one that fills it may have
// been cut short. Both are counted.
void paintWithinLimit(FrameValues& frame, int layer) {
  DrawList& list = frame.list;
  if (!list.full()) paintLayer(frame, layer);
  if (list.full()) ++list.layersLeftOut;
}

void drawPasses(FrameValues& frame) {
  const World& film = frame.film;
  bool below = false;
  auto linksAndFlows = [&frame](bool over) {
    notePass(over ? "links above" : "links below");
    drawLinks(frame, over);
    notePass(over ? "flows above" : "flows below");
    drawFlows(frame, over);
  };
  for (const int i : frame.zOrder) {
    const Layer& l = film.layers[std::size_t(i)];
    // The lower links and flows go in once, before the first layer that is lettered or at depth 0
    // or more.
    if (!below && (l.depth >= 0 || !l.text.empty())) {
      linksAndFlows(false);
      below = true;
    }
    if (!l.text.empty()) continue;
    notePass(std::string("layer ").append(std::to_string(i)));
    paintWithinLimit(frame, i);
  }
  // With no layers, or only unlettered ones behind depth 0, the loop never reached that point.
  if (!below) linksAndFlows(false);
  linksAndFlows(true);
  if (frame.layout != 1) {
    notePass("callouts");
    drawCallouts(frame);
  }
  for (const int i : frame.zOrder) {
    if (film.layers[std::size_t(i)].text.empty()) continue;
    notePass(std::string("layer ").append(std::to_string(i)));
    paintWithinLimit(frame, i);
  }
}

}  // namespace

int stageTextureSwitch() {
  // Read once per process; a later change of the environment has no effect.
  static const int value = platform::getEnv("SL_TEX_STAGE") ? 0 : 1;
  return value;
}

void buildFrameOps(const World& film, double t, int width, int height, DrawList& list, int layout) {
  const bool decorate = layout != 1;
  stageTextureSwitch();
  list = DrawList{};
  list.camera = decorate ? cameraAt(film, t) : Camera{};
  list.view = viewOf(list.camera, width, height);
  // 1 for a landscape frame; 1080 x 1920 gives 0.5625.
  list.screenScale = std::min(width, height) / double(std::max(height, 1));
  renderState().strokeScale =
      decorate ? list.view.inverse().scaleFactor() * std::min(width, height) / 1080.0 : 0.0;
  const Kit& kit = film.kit;
  list.background = kit.backgroundTop;
  const bool surround = kit.drawing.on && boardHasSurround(kit.drawing);
  if (decorate && kit.backgroundGradient == 1 && !surround) appendBackground(kit, width, height, list);
  if (decorate && kit.drawing.on) {
    notePass("board");
    drawBoard(film, list, width, height);
  }
  if (decorate && kit.gridStep > 0) appendGrid(list, width, height, kit.gridStep, kit.gridColor);

  FrameValues frame(film, t, width, height, decorate ? 0 : 1, list);
  const std::size_t n = film.layers.size();
  // The states come before the transforms, which measure labels with them, and both come before
  // the focus blur, which reads the two.
  frame.states.reserve(n);
  for (const Layer& l : film.layers)
    frame.states.push_back(layerStateAt(film, l, t, l.component.empty() ? nullptr : &l.dials));
  list.layerBoxes.assign(n, LayerBox{});
  list.textSizes.assign(n, 0.0);
  frame.zOrder = frameZOrder(film, t);
  frame.transforms = frameLayerTransforms(film, t, width, height, list, frame.layout, frame.states);
  if (decorate) {
    notePass("focus");
    frameFocusBlur(frame, frame.focusBlur);
  }
  frame.openValveLinks = openValveLinks(film, t);
  drawPasses(frame);
  if (decorate && kit.border > 0) appendBorder(kit, width, height, list);
}

}  // namespace sl
