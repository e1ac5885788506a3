// The set under a stage frame's layers: the pop-up book open on its desk, or
// a floor to the horizon; and the sky or room behind it all.
#include "stage_frame_set.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "film/document/world.h"
#include "film/frames/frame_builder.h"
#include "film/frames/role_color.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_reach.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using deduv::V3;

using frame_helpers::mixColorDouble;

// The fill gets opacity 1 and tag -1, so emitGroup counts it towards no layer's box. A quad that
// projects to nothing comes back without a path and is left out.
void addFill(const StageProjector& pr, std::vector<V3> quad, RGBA colour, StageGroup& set,
             std::uint8_t paintClass = kPaintContent) {
  DrawOp op = stageFillOp(pr, quad, colour, 1, -1, 0);
  if (!op.path) return;
  op.paintClass = paintClass;
  set.ops.push_back(std::move(op));
}

// Only the end points are projected. The width goes to the stroke as it is, so callers scale it to
// the screen first.
void addLine(const StageProjector& pr, const V3& a, const V3& b, double width, RGBA colour, double opacity,
             StageGroup& set) {
  std::vector<ScreenPolyline> lines;
  projectStagePolyline(pr, {a, b}, false, lines);
  if (lines.empty()) return;
  DrawOp op;
  op.path = polylinesToPath(lines, std::vector<bool>(lines.size(), false));
  op.stroke = true;
  op.width = width;
  op.color = colour;
  op.opacity = opacity;
  set.ops.push_back(std::move(op));
}

// The deduv grain of the book's pages, fixed to the floor plane.
void addPageGrain(const World& film, const StageProjector& pr, double ground, DrawOp& page) {
  const double texture = film.kit.materialTexture;
  const bool overlay = hasDeduvOverlay(film);
  // Goes on if either the kit's texture or the overlay asks for grain. When the floor plane gives
  // no map, the page keeps its plain fill.
  if (!(texture > 0) && !overlay) return;
  double m[9];
  if (!planeSheetMap(pr, {0, ground, 0}, {1, 0, 0}, {0, 0, 1}, m)) return;
  page.texAmount = 0.7 * texture;
  page.texScale = film.kit.deduvGrain;
  // The overlay's kind takes precedence over the kit's construction kind.
  page.texKind = overlay ? 2 : film.kit.constructionDeduv ? 1 : 0;
  for (int i = 0; i < 9; ++i) page.texMatrix[i] = m[i];
}

// All parts go into one group, and a group is painted in the order of its ops, so the sequence
// here is what hides one face behind another: desk, pages, page block, then the back page. Sizes
// come from the held box, ground and depth; y grows downwards, so g + 14 lies under the pages.
void addBook(const StageSetContext& c, StageGroup& set) {
  const World& film = *c.film;
  const StageProjector& pr = *c.projector;
  const RGBA tint = c.light->tint;
  const StageBox box = heldStageBox(film);
  const double x0 = box.x0, y0 = box.y0, x1 = box.x1, g = heldGround(film);
  const double D = heldBookDepth(film), zb = backStandingZ(film), sh = c.floorShade;
  const RGBA cover = film.kit.bookCover, pageColour = film.kit.bookPage;

  // The desk board under the book.
  addFill(pr,
          {{x0 - 50, g + 14, zb + 40}, {x1 + 50, g + 14, zb + 40}, {x1 + 50, g + 14, -D - 50},
           {x0 - 50, g + 14, -D - 50}},
          litColor(cover, 0.9 * sh, tint), set, kStagePaintBook);
  // The board's front face, darker than its top (0.7 against 0.9) so that the edge between them
  // shows.
  addFill(pr, {{x0 - 50, g, -D - 50}, {x1 + 50, g, -D - 50}, {x1 + 50, g + 14, -D - 50}, {x0 - 50, g + 14, -D - 50}},
          litColor(cover, 0.7 * sh, tint), set, kStagePaintBook);

  // The open pages lying on it.
  DrawOp pages = stageFillOp(pr, {{x0, g, zb}, {x1, g, zb}, {x1, g, -D}, {x0, g, -D}}, litColor(pageColour, sh, tint),
                             1, -1, 0);
  // The op is built by hand rather than through addFill because the grain has to be set on it
  // before it joins the group.
  if (pages.path) {
    addPageGrain(film, pr, g, pages);
    set.ops.push_back(std::move(pages));
  }

  // The page block's front edge with three page lines.
  addFill(pr, {{x0, g, -D}, {x1, g, -D}, {x1, g + 12, -D - 2}, {x0, g + 12, -D - 2}},
          litColor(mixColorDouble(pageColour, {0.55f, 0.5f, 0.45f, 1}, 0.25), 0.92 * sh, tint), set, kStagePaintBook);
  // The width follows the scale at the front edge but never falls under 0.6: at a scale of 0.5,
  // 0.8 units would be 0.4, and 0.6 is used.
  const double edgeWidth = std::max(0.8 * pixelScaleAt(pr.view, {c.targetX, g, -D}), 0.6);
  const RGBA lineColour = mixColorDouble(pageColour, {0, 0, 0, 1}, 0.22);
  // The lines lie on the sloping front face. It comes forward 2 over a drop of 12, so each step of
  // 3 down needs 0.5 forward.
  for (int i = 1; i <= 3; ++i)
    addLine(pr, {x0, g + 3.0 * i, -D - 0.5 * i}, {x1, g + 3.0 * i, -D - 0.5 * i}, edgeWidth, lineColour, 0.5, set);

  // The back page standing at the book's angle, its board behind it.
  LayerPlacement back = neutralPlacement(film);
  // The back page is treated as a layer standing at zb on the ground, so the placement helpers
  // supply its corners and normal for whatever angle the book has.
  back.z = zb;
  back.tilt = c.bookAngle;
  back.baseY = g;
  const V3 corners[4] = {layerToStage(back, x0, g), layerToStage(back, x1, g), layerToStage(back, x1, y0),
                         layerToStage(back, x0, y0)};
  const V3 n = layerNormal(back);
  // The standing page needs a shade of its own, since floorShade holds only for faces that point
  // up.
  const double sh2 = shadeFactor(n, pr.view.forward, *c.light, film.kit.lightShade);
  std::vector<V3> board;
  // The board is the same quad moved 14 along the reversed normal. It is filled before the page,
  // which then covers it except where the shift shows.
  for (const V3& p : corners) board.push_back(p - n * 14.0);
  addFill(pr, board, litColor(cover, 0.8 * sh2, tint), set);
  addFill(pr, {corners[0], corners[1], corners[2], corners[3]}, litColor(pageColour, sh2, tint), set);
  // The line along the fold is painted last, over both pages, and is at least 1.5 wide.
  const double gutter = std::max(3 * pixelScaleAt(pr.view, {c.targetX, g, 0}), 1.5);
  addLine(pr, {x0, g, zb}, {x1, g, zb}, gutter, mixColorDouble(pageColour, {0, 0, 0, 1}, 0.25), 0.7, set);
}

// The largest z a layer stands at, at least 0.
double frontmostLayerZ(const World& film) {
  double z = 0;
  for (const Layer& l : film.layers) z = std::max(z, heldLayerZ(film, l));
  return z;
}

}  // namespace

void stageBackground(const World& film, const StageLight& light, int w, int h, DrawList& list) {
  RGBA top = light.skyTop, bottom = light.skyBottom;
  // A room replaces the sky colours altogether. Its top takes only the light's intensity, while
  // its bottom takes the tint too.
  if (!film.kit.setKind.empty()) {
    top = litColor(film.kit.roomTop, light.intensity, {1, 1, 1, 1});
    bottom = litColor(film.kit.roomBottom, light.intensity, light.tint);
  }
  list.background = top;
  DrawOp op;
  op.path = rectanglePath(0, 0, w, h);
  op.paint = kPaintLinear;
  op.color = top;
  op.color2 = bottom;
  op.gradFrom = {0, 0};
  op.gradTo = {0, double(h)};
  // This fills the whole frame, so it has to enter the list before any group or it would cover
  // them.
  list.ops.push_back(std::move(op));
}

StageGroup stageSetGroup(const StageSetContext& c) {
  const World& film = *c.film;
  StageGroup set;
  set.depth = kSetDepth;
  set.order = -1;
  set.tag = -1;
  // A book wins over a floor, and a floor is drawn only when the kit names no room. Otherwise the
  // group is returned with no ops.
  if (film.book || film.bookLook) {
    addBook(c, set);
  } else if (!film.kit.floor.empty() && film.kit.setKind.empty()) {
    const StageBox box = heldStageBox(film);
    const double x0 = box.x0, x1 = box.x1, g = heldGround(film), zf = frontmostLayerZ(film);
    const RGBA floor = roleColor(film, film.kit.floor, "body", false);
    // The far edge lies 3000 beyond the largest layer z, so no layer stands past the end of the
    // floor.
    addFill(*c.projector,
            {{x0 - 6000, g, zf + 3000}, {x1 + 6000, g, zf + 3000}, {x1 + 6000, g, -6000}, {x0 - 6000, g, -6000}},
            litColor(floor, c.floorShade, c.light->tint), set);
  }
  return set;
}

void stageVignette(const World& film, int w, int h, DrawList& list) {
  const double v = film.kit.vignette;
  if (!(v > 0)) return;
  // Both ends share one colour and differ only in alpha, so the strip fades out without changing
  // hue.
  const RGBA a{0.08f, 0.05f, 0.04f, 1}, b{0.08f, 0.05f, 0.04f, 0};
  const double sx = 0.28 * w, sy = 0.3 * h;
  // Each strip is darkest at the frame's edge and clear on its inner side. For a frame of 1920 by
  // 1080 the side strips are 537.6 wide and the others 324 high. They overlap in the corners,
  // which come out darker.
  addScreenRectOp(list, 0, 0, sx, h, a, b, {0, 0}, {sx, 0}, v);
  addScreenRectOp(list, w - sx, 0, sx, h, a, b, {double(w), 0}, {w - sx, 0}, v);
  addScreenRectOp(list, 0, 0, w, sy, a, b, {0, 0}, {0, sy}, 0.8 * v);
  addScreenRectOp(list, 0, h - sy, w, sy, a, b, {0, double(h)}, {0, h - sy}, v);
}

}  // namespace sl
