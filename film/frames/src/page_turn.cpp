// The page turn of a hand-drawn film: the last frame of the previous shot is
// composed again as a sheet and turned away to the left over the new frame,
// with a shadow along the fold and the paler back of the sheet curling over.
#include "film/frames/page_turn.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "film/document/world.h"
#include "film/frames/camera_hooks.h"
#include "film/frames/compose_frame.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/render_state.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using frame_helpers::polygon;

// Keeps the part of a closed polygon where inside(p) >= 0 for the linear
// function inside; points on the cut are interpolated. Cutting a polygon by a
// half-plane keeps its winding number at every point of that half-plane, so
// both fill rules survive the cut.
template <class Side>
std::vector<V2> cutPolygon(const std::vector<V2>& in, Side inside) {
  std::vector<V2> out;
  if (in.empty()) return out;
  out.reserve(in.size() + 4);
  V2 a = in.back();
  double sa = inside(a);
  for (const V2& b : in) {
    const double sb = inside(b);
    if ((sa >= 0) != (sb >= 0)) {
      const double u = sa / (sa - sb);
      out.push_back({a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u});
    }
    if (sb >= 0) out.push_back(b);
    a = b;
    sa = sb;
  }
  return out;
}

// The shot being turned to at t and how far the turn is (0..1), or null.
const Shot* turningShot(const World& film, double t, double& c) {
  for (std::size_t i = 1; i < film.shots.size(); ++i) {
    const Shot& shot = film.shots[i];
    if (shot.enter != "page-turn") continue;
    c = (t - shot.start) / transitionLength(shot);
    if (c >= 0 && c < 1) return &shot;
  }
  return nullptr;
}

using frame_helpers::mixColorFloat;

}  // namespace

std::shared_ptr<const Path> cutClipToFold(const Path& clip, const Affine& toPixels, V2 top, V2 bottom, int height) {
  std::vector<std::vector<V2>> lines;
  clip.flatten(toPixels, 0.2, lines);
  auto out = std::make_shared<Path>();
  const V2 d{bottom.x - top.x, bottom.y - top.y};
  for (std::vector<V2>& line : lines) {
    line = cutPolygon(line, [&](V2 p) { return d.x * (p.y - top.y) - d.y * (p.x - top.x); });
    line = cutPolygon(line, [](V2 p) { return p.x + 4; });
    line = cutPolygon(line, [](V2 p) { return p.y + 4; });
    line = cutPolygon(line, [height](V2 p) { return height + 4 - p.y; });
    if (line.size() < 3) continue;
    out->moveTo(line[0].x, line[0].y);
    for (std::size_t i = 1; i < line.size(); ++i) out->lineTo(line[i].x, line[i].y);
    out->close();
  }
  return out;
}

void drawPageTurn(const World& film, double t, int width, int height, DrawList& list) {
  if (!film.kit.drawing.on || film.usesPerspective()) return;
  double c = 0;
  const Shot* shot = turningShot(film, t, c);
  if (!shot) return;

  DrawList page;
  {
    // The nested frame builds its own camera, stroke scale and stage flag:
    // all of this thread's state comes back once the page is made.
    const RenderStateScope keep;
    ++renderState().pageTurnDepth;
    composeFrame(film, std::max(shot->start - 1 / std::max(film.fps, 1.0), 0.0), width, height, page);
  }
  list.layersLeftOut += page.layersLeftOut;

  const double W = width, H = height;
  const double f = c < 0.5 ? 2 * c * c : 1 - (2 - 2 * c) * (2 - 2 * c) / 2;
  const double l = 1.08 * W - 1.3 * W * f;
  const double s = 0.14 * W;
  const double k = std::min((1.08 * W - l) * 0.42, 0.32 * W);
  const V2 top{l + s, -4}, bottom{l - s, H + 4};
  const Affine screen = list.view.inverse();
  const RGBA& background = film.kit.backgroundTop;

  DrawOp shadow;
  shadow.path = polygon({top, {l + s + 60, -4}, {l - s + 60, H + 4}, bottom});
  shadow.xf = screen;
  shadow.color = {0.15f, 0.1f, 0.06f, 1};
  shadow.opacity = std::sin(std::numbers::pi * c) * 0.35;
  shadow.feather = std::min(W, H) * 28 / 1080;
  shadow.tag = -1;
  list.ops.push_back(std::move(shadow));

  const std::shared_ptr<const Path> fold = polygon({{-4, -4}, top, bottom, {-4, H + 4}});
  const Affine carry = screen * page.view;
  const Affine texCarry = page.view.inverse() * list.view;
  for (const DrawOp& old : page.ops) {
    if (old.paintClass == kPaintFrameOverlay || old.paintClass == kPaintScreenFixed || old.paintClass == kPaintHand)
      continue;
    DrawOp op = old;
    op.xf = carry * old.xf;
    op.staticGroup = 0;
    if (op.texAnchored) op.texXf = old.texXf * texCarry;
    if (!old.clipPath) {
      op.clipPath = fold;
      op.clipXf = screen;
      op.clipEvenOdd = false;
    } else {
      // One clip per op: its own, cut by the fold.
      auto clip = cutClipToFold(*old.clipPath, page.view * old.clipXf, top, bottom, height);
      if (clip->verbs.empty()) continue;
      op.clipPath = std::move(clip);
      op.clipXf = screen;
    }
    list.ops.push_back(std::move(op));
  }

  if (!(k > 2)) return;
  DrawOp curl;
  curl.path = polygon({top, {l + s - 1.05 * k, -4}, {l - s - 0.95 * k, H + 4}, bottom});
  curl.xf = screen;
  curl.paint = kPaintLinear;
  curl.gradFrom = {l - k, H / 2};
  curl.gradTo = {l, H / 2};
  curl.color = mixColorFloat(background, RGBA{1, 1, 1, 1}, 0.35f);
  curl.color2 = mixColorFloat(background, RGBA{0.3f, 0.24f, 0.18f, 1}, 0.28f);
  curl.tag = -1;
  DrawOp rim = curl;
  rim.stroke = true;
  rim.paint = kPaintSolid;
  // The path is in output pixels, so the width is too.
  rim.width = 2 * std::min(W, H) / 1080;
  rim.color = {0.35f, 0.28f, 0.2f, 1};
  rim.opacity = 0.5;
  list.ops.push_back(std::move(curl));
  list.ops.push_back(std::move(rim));
}

}  // namespace sl
