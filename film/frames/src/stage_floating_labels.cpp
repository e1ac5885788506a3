// Floating labels of a stage frame: screen-facing cards at the depth of what
// they name, pinned or placed beside it, kept inside the frame (fading out as
// what they name leaves it), with a leader and dot or a callout tongue.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "film/frames/role_color.h"
#include "film/frames/stage_labels.h"
#include "film/frames/stage_projection.h"
#include "film_lookups.h"

namespace sl {

namespace {

using deduv::V3;

// Starts inside out, so the first box added sets all four sides and an untouched one reads as
// invalid. A box of zero width or height still counts as valid.
struct LabelBounds {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  bool valid() const { return maxX >= minX && maxY >= minY; }
  V2 centre() const { return {(minX + maxX) / 2, (minY + maxY) / 2}; }
  double halfWidth() const { return (maxX - minX) / 2; }
  double halfHeight() const { return (maxY - minY) / 2; }
  void add(const PathBounds& b) {
    minX = std::min(minX, b.minX), minY = std::min(minY, b.minY);
    maxX = std::max(maxX, b.maxX), maxY = std::max(maxY, b.maxY);
  }
  void shift(double dx, double dy) { minX += dx, maxX += dx, minY += dy, maxY += dy; }
};

using frame_helpers::layerById;

// The pixel of a film point on the placement's plane; false behind the near plane.
bool projectOn(const FloatingLabelFrame& f, const LayerPlacement& P, V2 p, V2& out) {
  const V3 c = toCamera(f.view, layerToStage(P, p.x, p.y));
  // Written as a negated comparison so that a depth that is not a number is refused too, before
  // the projection divides by it.
  if (!(c.z >= kStageNear)) return false;
  out = projectCamera(f.view, f.w, f.h, c);
  return std::isfinite(out.x) && std::isfinite(out.y);
}

DrawOp dot(V2 at, double radius, RGBA colour, double opacity, int tag) {
  auto path = std::make_shared<Path>();
  path->addEllipse(at.x, at.y, radius, radius);
  DrawOp op;
  op.path = std::move(path);
  op.color = colour;
  op.opacity = opacity;
  op.tag = tag;
  return op;
}

bool calloutLook(const World& film) {
  const std::string& look = film.kit.labelsLook;
  return look == "callout" || look == "sign" || film.calloutLabels() || film.labelsStyle == "sign";
}

// The leader or tongue from the label's box to target (its ops go into ops,
// the tongue before the label's own).
void addLeader(const FloatingLabelFrame& f, const Layer& l, int i, const LabelBounds& box, V2 target, double b,
               double o, std::vector<DrawOp>& ops) {
  const World& film = *f.film;
  const V2 c = box.centre();
  const V2 d{target.x - c.x, target.y - c.y};
  // k is the share of the way from the box's centre to the target at which the box's edge is
  // crossed; 1e9 stands for a side the line never reaches. With half sizes 50 and 20 and a target
  // at (100, 80) from the centre, fx is 0.5 and fy 0.25, so the line leaves the box at (25, 20).
  const double fx = std::fabs(d.x) <= 1e-6 ? 1e9 : box.halfWidth() / std::fabs(d.x);
  const double fy = std::fabs(d.y) <= 1e-6 ? 1e9 : box.halfHeight() / std::fabs(d.y);
  const double k = std::min(fx, fy);
  if (!(k < 1)) return;  // the target lies inside the label
  if (!calloutLook(film)) {
    auto path = std::make_shared<Path>();
    // Starting at the box's edge keeps the line off the lettering.
    path->moveTo(c.x + k * d.x, c.y + k * d.y);
    path->lineTo(target.x, target.y);
    DrawOp line;
    line.path = std::move(path);
    line.stroke = true;
    line.width = std::max(0.08 * l.size, 2.0) * b;
    line.color = film.kit.ink;
    line.opacity = o;
    line.tag = i;
    ops.push_back(std::move(line));
    ops.push_back(dot(target, 0.16 * l.size * b, film.kit.ink, o, i));
    return;
  }
  const double length = std::max(std::hypot(d.x, d.y), 1e-6);
  const V2 u{d.x / length, d.y / length};
  const V2 n{-u.y, u.x};
  const double s = f.strokeScale;
  // The tip stops 0.3 of the label's size short of the target, and the dot drawn there has a
  // radius of 0.2, which leaves a gap of 0.1 between them.
  const V2 tip{target.x - u.x * 0.3 * l.size * s, target.y - u.y * 0.3 * l.size * s};
  // Half the width of the tongue's root, held to 0.8 of the box's half height so that a thick root
  // does not outgrow a flat label.
  const double r = std::min(0.55 * l.size * s, 0.8 * box.halfHeight());
  const V2 a{c.x + r * n.x, c.y + r * n.y}, e{c.x - r * n.x, c.y - r * n.y};
  auto path = std::make_shared<Path>();
  path->moveTo(a.x, a.y);
  // Each side's control point is its midpoint pushed outward by 0.15 r, so both sides bow out
  // slightly on the way to the tip.
  path->quadTo((a.x + tip.x) / 2 + 0.15 * r * n.x, (a.y + tip.y) / 2 + 0.15 * r * n.y, tip.x, tip.y);
  path->quadTo((tip.x + e.x) / 2 - 0.15 * r * n.x, (tip.y + e.y) / 2 - 0.15 * r * n.y, e.x, e.y);
  path->close();
  DrawOp tongue;
  tongue.path = std::move(path);
  if (l.style == "tag")
    tongue.color = l.role.empty() ? film.kit.accent : roleColor(film, l.role, "body", false);
  else
    tongue.color = film.kit.deduv;
  tongue.opacity = 0.95 * o;
  tongue.paintClass = kPaintCallout;
  tongue.tag = i;
  // The root lies at the box's centre, so a tongue painted after the label's own ops would cover
  // the lettering.
  ops.insert(ops.begin(), std::move(tongue));
  DrawOp end = dot(target, 0.2 * l.size * s, film.kit.accent, o, i);
  end.paintClass = kPaintCallout;
  ops.push_back(std::move(end));
}

void drawLabel(const FloatingLabelFrame& f, int i, const std::vector<const DrawOp*>& source, DrawList& list) {
  const World& film = *f.film;
  const Layer& l = film.layers[std::size_t(i)];
  FilmBox fb = layerWorldBoxAt(film, i, f.t);
  // Without a laid-out box, the bounds of the drawn paths give the centre that the label is scaled
  // about and projected from.
  if (!fb.valid) {
    for (const DrawOp* op : source)
      if (op->path) {
        const PathBounds b = op->path->bounds(op->xf);
        fb.minX = std::min(fb.minX, b.minX), fb.minY = std::min(fb.minY, b.minY);
        fb.maxX = std::max(fb.maxX, b.maxX), fb.maxY = std::max(fb.maxY, b.maxY);
        fb.valid = true;
      }
    if (!fb.valid) return;
  }
  const double cx = (fb.minX + fb.maxX) / 2, cy = (fb.minY + fb.maxY) / 2;
  // The label takes the depth of the layer its leader names; with no leader, or one that names no
  // layer, it stands on its own plane.
  int named = l.leader.empty() ? -1 : layerById(film, l.leader);
  if (named < 0) named = i;
  const LayerPlacement P = layerPlacementAt(film, named, f.t, f.bookAngle);
  const V3 lifted = layerToStage(P, cx, cy);
  const V3 q = toCamera(f.view, lifted);
  if (!(q.z >= kStageNear)) return;
  const V2 at = projectCamera(f.view, f.w, f.h, q);

  // On the stage the label shrinks with distance. Otherwise its size is raised to at least 30:
  // size 20 gives 1.5 and size 60 gives 1, each times the stroke scale.
  const double b = film.labelsOnStage ? pixelScaleAt(f.view, lifted)
                                      : std::max(30.0, l.size) / std::max(l.size, 1e-6) * f.strokeScale;
  // Read from right to left: the film centre goes to the origin, is scaled, then lands on its
  // projected pixel. With no rotation or slant added, the card faces the screen.
  const Affine T = Affine::translation(at.x, at.y) * Affine::scaling(b, b) * Affine::translation(-cx, -cy);
  std::vector<DrawOp> ops;
  LabelBounds box;
  double o = 0;
  for (const DrawOp* src : source) {
    if (!src->path) continue;
    DrawOp op = *src;
    op.xf = T * src->xf;
    op.color.r = std::min(op.color.r, 1.0f), op.color.g = std::min(op.color.g, 1.0f);
    op.color.b = std::min(op.color.b, 1.0f);
    // The strongest opacity among the label's ops, handed on to the leader so that both fade
    // alike.
    o = std::max(o, op.opacity);
    box.add(op.path->bounds(op.xf));
    ops.push_back(std::move(op));
  }
  if (ops.empty() || !box.valid()) return;
  // Moves the ops and their box together; the framing, the recorded box and the leader below all
  // read the box.
  const auto move = [&](double dx, double dy) {
    const Affine shift = Affine::translation(dx, dy);
    for (DrawOp& op : ops) op.xf = shift * op.xf;
    box.shift(dx, dy);
  };

  // Pinned to the screen, or beside what it names.
  const bool beside = l.sidePlaced && l.side >= 1 && l.side <= 4;
  if (l.screenFixed || beside) {
    V2 target{f.w * l.screenX, f.h * l.screenY};
    bool placed = !beside;
    // A side placement wins over the screen place. If its anchor is behind the near plane, the
    // label stays centred on its projected point.
    if (beside) {
      V2 point;
      if (projectOn(f, P, {l.anchorX, l.anchorY}, point)) {
        target = besideLayer(point, l, box.halfWidth(), box.halfHeight());
        placed = true;
      }
    }
    if (placed) {
      const V2 c = box.centre();
      move(target.x - c.x, target.y - c.y);
    }
  }

  // Kept inside the frame, fading as the point it names leaves the frame.
  const double m = 0.018 * f.h;
  // Gives the shift that brings one axis back within the margins, or 0 when the label is too big
  // to fit between them. With a height of 1080 the margin is 19.44, so a box starting at -10 moves
  // by 29.44.
  const auto inside = [m](double lo, double hi, double size) {
    if (!(hi - lo < size - 2 * m)) return 0.0;
    if (lo < m) return m - lo;
    if (hi > size - m) return (size - m) - hi;
    return 0.0;
  };
  const double dx = inside(box.minX, box.maxX, f.w), dy = inside(box.minY, box.maxY, f.h);
  bool shown = true;
  if (dx != 0 || dy != 0) {
    V2 point = at, film2d;
    if (!l.leader.empty() && evalPositionExpr(film, l.leader, f.t, film2d)) {
      V2 projected;
      if (projectOn(f, P, film2d, projected)) point = projected;
    }
    // How far the named point lies past the frame, 0 while inside. The fade runs over the label's
    // half width: 40 pixels out with a half width of 100 leaves 0.6. A label that needed no shift
    // is not faded.
    const double e = std::max({0.0, -point.x, point.x - f.w, -point.y, point.y - f.h});
    const double k = std::clamp(1 - e / std::max(box.halfWidth(), 1.0), 0.0, 1.0);
    move(dx, dy);
    for (DrawOp& op : ops) op.opacity *= k;
    o *= k;
    if (k <= 0.01) shown = false;
  }

  // Recorded after the last move, so the box is where the label is finally drawn; a label faded
  // out gets an empty box and a text size of 0.
  if (std::size_t(i) < list.layerBoxes.size())
    list.layerBoxes[std::size_t(i)] =
        shown ? LayerBox{box.minX, box.minY, box.maxX, box.maxY, true} : LayerBox{};
  if (list.textSizes.size() == film.layers.size()) list.textSizes[std::size_t(i)] = shown ? b * l.size : 0;
  if (!shown) return;

  const bool onScreen = box.maxX > 0 && box.minX < f.w && box.maxY > 0 && box.minY < f.h;
  if (!l.leader.empty() && onScreen) {
    V2 film2d, target;
    // The leader is aimed after the label has settled, since its start is measured from the moved
    // box.
    if (evalPositionExpr(film, l.leader, f.t, film2d) && projectOn(f, P, film2d, target))
      addLeader(f, l, i, box, target, b, o, ops);
  }
  for (DrawOp& op : ops) list.ops.push_back(std::move(op));
}

}  // namespace

// Works on copies of the layout run's ops, reached through pointers, so that run's list must
// outlive the call. Later layers paint over earlier ones, and all of them over what the list
// already holds.
void drawFloatingLabels(const FloatingLabelFrame& f, DrawList& list) {
  const World& film = *f.film;
  if (!f.layout) return;
  for (std::size_t k = 0; k < film.layers.size(); ++k) {
    const int i = int(k);
    if (!isFloatingLabel(film.layers[k]) || frame_helpers::movesWithScreen(film, i)) continue;
    const auto it = f.layout->find(i);
    if (it == f.layout->end()) continue;
    if (!layerOnCurrentPage(film, f.page, i)) continue;
    drawLabel(f, i, it->second, list);
  }
}

void drawScreenPinnedLayers(const FloatingLabelFrame& f, DrawList& list) {
  const World& film = *f.film;
  if (!f.layout) return;
  const auto opsOf = [&](int i) {
    const auto it = f.layout->find(i);
    return it == f.layout->end() ? nullptr : &it->second;
  };
  // Each pinned layer with the layers that move with it, as the layout run
  // drew them, found in one pass over the layers.
  std::map<int, std::vector<int>> families;
  for (std::size_t j = 0; j < film.layers.size(); ++j) {
    const int root = rootLayer(film, int(j));
    // Layers that drew nothing are left out, so a root without ops may be missing from its own
    // family. The map paints families in order of their root's index.
    if (pinnedToScreen(film.layers[std::size_t(root)]) && opsOf(int(j))) families[root].push_back(int(j));
  }
  for (const auto& [root, family] : families) {
    const Layer& l = film.layers[std::size_t(root)];
    // The root's page and box decide for the whole family: if either fails, none of its members
    // are drawn.
    if (!layerOnCurrentPage(film, f.page, root)) continue;
    // Its own box (a board's posts or cords reach past it) goes where the
    // screen place says.
    const FilmBox laid = layerWorldBoxAt(film, root, f.t);
    if (!laid.valid) continue;

    // Lettering keeps its size on screen, never below a size of 30.
    const double b = (l.text.empty() ? 1 : std::max(30.0, l.size) / std::max(l.size, 1e-6)) * f.strokeScale;
    const V2 c{(laid.minX + laid.maxX) / 2, (laid.minY + laid.maxY) / 2};
    // Kept inside the frame with its margins, as on a flat frame.
    const double pad = 0.012 * f.h;
    // Half the root's scaled size plus a margin that grows with its lettering size.
    const double ex = (0.6 * l.size + (laid.maxX - laid.minX) / 2) * b;
    const double ey = (0.5 * l.size + (laid.maxY - laid.minY) / 2) * b;
    // The near margin is applied last, so a layer too wide for the frame is held at the left, and
    // one too tall at the top. At 1920 by 1080 with ex 200 and screenX 0.95, 1824 is pulled back
    // to 1707.04.
    const double x = std::max(std::min(f.w * l.screenX, f.w - ex - pad), ex + pad);
    const double y = std::max(std::min(f.h * l.screenY, f.h - ey - pad), ey + pad);
    // One transform, taken from the root's box, serves every member, so the parts keep their
    // places relative to each other.
    const Affine T = Affine::translation(x, y) * Affine::scaling(b, b) * Affine::translation(-c.x, -c.y);
    std::vector<DrawOp> ops;
    std::vector<LabelBounds> boxes(family.size());
    for (std::size_t n = 0; n < family.size(); ++n)
      for (const DrawOp* src : *opsOf(family[n])) {
        if (!src->path) continue;
        DrawOp op = *src;
        op.xf = T * src->xf;
        op.color.r = std::min(op.color.r, 1.0f), op.color.g = std::min(op.color.g, 1.0f);
        op.color.b = std::min(op.color.b, 1.0f);
        const PathBounds pb = op.path->bounds(op.xf);
        boxes[n].add(pb);
        ops.push_back(std::move(op));
      }
    if (ops.empty()) continue;

    for (std::size_t n = 0; n < family.size(); ++n) {
      const std::size_t j = std::size_t(family[n]);
      const LabelBounds& box = boxes[n];
      // A member whose ops had no paths keeps the entries already in the list.
      if (!box.valid()) continue;
      if (j < list.layerBoxes.size()) list.layerBoxes[j] = LayerBox{box.minX, box.minY, box.maxX, box.maxY, true};
      if (list.textSizes.size() == film.layers.size() && !film.layers[j].text.empty())
        list.textSizes[j] = b * film.layers[j].size;
    }
    for (DrawOp& op : ops) list.ops.push_back(std::move(op));
  }
}

}  // namespace sl
