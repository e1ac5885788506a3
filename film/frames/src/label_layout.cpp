// The post-load label layout; see label_layout.h.
#include "film/frames/label_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/film_camera.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "film/frames/stage_shot_camera.h"
#include "film/vector/text_path.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Seconds after a label comes on at which its frame is judged.
constexpr double kSettle = 0.6;

struct LabelBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  double area() const { return std::max(width(), 0.0) * std::max(height(), 0.0); }
};

double boxOverlap(const LabelBox& a, const LabelBox& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

LabelBox boxAt(const World& film, int layer, double t) {
  const FilmBox b = layerWorldBoxAt(film, layer, t);
  return {b.minX, b.minY, b.maxX, b.maxY};
}

// The visible part of the stage at t, and the stage units per pixel of a
// 1080-line frame.
struct View {
  LabelBox box;
  double scale = 1;
};

View viewAt(const World& film, double t) {
  double fw = 1920, fh = 1080;
  if (film.height > film.width) {
    fw = 1080;
    fh = std::round(1080.0 * film.height / std::max(film.width, 1));
  }
  const double aspect = fw / fh, share = std::min(fw, fh) / fh;
  V2 centre;
  double height = 0;
  if (film.usesPerspective()) {
    const ShotCamera c = shotCameraAt(film, t, int(fw), int(fh));
    centre = {c.targetX, c.targetY};
    height = 2 * c.distance * std::tan(c.fov * std::numbers::pi / 360);
  } else {
    const Camera c = cameraAt(film, t);
    centre = c.center;
    height = c.height;
  }
  View v;
  v.box = {centre.x - height * aspect * 0.5, centre.y - height * 0.5, centre.x + height * aspect * 0.5,
           centre.y + height * 0.5};
  v.scale = height * share / 1080;
  return v;
}

// The share of the view height the captions take at its bottom.
double captionBand(const World& film) {
  if (film.height <= film.width) return 0.21;
  if (film.captionsMode == 0) return 0.01;
  const Kit& kit = film.kit;
  const double c = kit.captionsSize * 1.3 * film.width / std::max(film.height, 1);
  return std::max(0.2, kit.captionsMargin) + 2 * c * 1.55 + c * 1.2 + 0.01;
}

// A layer a label should keep off: a picture shown at t that is not text,
// hidden, lying, behind the stage, far in front or as wide as the stage.
bool obstacle(const World& film, int j, double t, const LabelBox& box) {
  return film.layerShownAt(j, t) && frame_helpers::pictureToKeepClear(film, film.layers[std::size_t(j)], box.width());
}

// Lettering pinned to the screen at t, as boxes on the stage: its screen
// place in the view, kept inside as the frame keeps it, padded as a label's
// box is. A title keeps its film size on a flat frame; on a set, and for
// other pinned lettering, it keeps its size on screen.
std::vector<LabelBox> pinnedTextAt(const World& film, double t, const View& view) {
  std::vector<LabelBox> boxes;
  const LabelBox& v = view.box;
  const double vw = v.width(), vh = v.height();
  const double cx = (v.left + v.right) / 2, cy = (v.top + v.bottom) / 2;
  for (int j = 0; j < int(film.layers.size()); ++j) {
    const Layer& l = film.layers[std::size_t(j)];
    if (l.text.empty() || !pinnedToScreen(l) || !film.layerShownAt(j, t)) continue;
    const bool filmSize = !film.usesPerspective() && (film.labelsOnStage || l.style == "title" || l.fixedTextScale);
    const double s = filmSize ? 1 : std::max(30.0, l.size) / std::max(l.size, 1e-6) * view.scale;
    const LocalBox b = layerBounds(film, l, nullptr);
    const double ex = (0.6 * l.size + b.w / 2) * s, ey = (0.5 * l.size + b.h / 2) * s;
    const double pad = 0.012 * vh;
    const double x = std::max(std::min(cx + (l.screenX - 0.5) * vw, v.right - ex - pad), v.left + ex + pad);
    const double y = std::max(std::min(cy + (l.screenY - 0.5) * vh, v.bottom - ey - pad), v.top + ey + pad);
    boxes.push_back({x - ex, y - ey, x + ex, y + ey});
  }
  return boxes;
}

struct Placed {
  int layer = -1;
  LabelBox box;
};

struct Candidate {
  int side = 1;
  V2 end;     // where the leader meets the target
  V2 centre;  // the label's
  LabelBox box;
};

Candidate candidate(int side, const LabelBox& b, V2 p, double hw, double hh, double g) {
  Candidate c;
  c.side = side;
  const double y = std::clamp(p.y, b.top, b.bottom), x = std::clamp(p.x, b.left, b.right);
  switch (side) {
    case 1: c.end = {b.right, y}; c.centre = {b.right + g + hw, y}; break;
    case 2: c.end = {b.left, y}; c.centre = {b.left - g - hw, y}; break;
    case 3: c.end = {x, b.top}; c.centre = {x, b.top - g - hh}; break;
    default: c.end = {x, b.bottom}; c.centre = {x, b.bottom + g + hh}; break;
  }
  c.box = {c.centre.x - hw, c.centre.y - hh, c.centre.x + hw, c.centre.y + hh};
  return c;
}

// The moment a label comes on: its first "appear" (the actions are sorted).
double comesOnAt(const World& film, const Layer& l) {
  for (const Action& a : film.actions)
    if (a.verb == "appear" && a.target == l.id) return a.start;
  return 0;
}

void placeLeaderLabel(World& film, int i, double on, std::vector<Placed>& placed) {
  Layer& l = film.layers[std::size_t(i)];
  const auto found = film.layerIndex.find(refHead(l.leader));
  if (found == film.layerIndex.end()) {
    l.side = 0;
    return;
  }
  const int target = found->second;
  const double t = on + kSettle;
  LabelBox b = boxAt(film, target, t);
  V2 p;
  if (!evalPositionExpr(film, l.leader, t, p)) p = {(b.left + b.right) / 2, (b.top + b.bottom) / 2};

  const View view = viewAt(film, t);
  const LabelBox& v = view.box;
  const double vw = v.width(), vh = v.height(), scale = view.scale;
  const double size = letteredTextSize(film, l);
  const TextShape shape = buildTextPath(l.text, film.layerFont(l), size, 0, film.kit.upperCase, 0.55);
  const double hw = (size * 0.6 + shape.width * 0.5) * scale;
  const double hh = (size * 0.5 + shape.height * 0.5) * scale;
  const double g = std::max(size * 0.7, 10.0) * scale;

  // A target that fills much of the view (a background) has no side to
  // stand beside: the label goes by the point its leader names. Its height
  // is measured against the view's width too, not the view's height: in a
  // wide film only a target nearly as high as the view (0.8 of it) counts as
  // a background, while against the height a subject framed by a shot at
  // its usual fill (0.6 of the frame) would lose its side.
  if (b.width() > 0.45 * vw || b.height() > 0.45 * vw) {
    const double r = 0.12 * vw;
    b = {p.x - r, p.y - r, p.x + r, p.y + r};
  }

  // What the label should keep clear of, measured once at t.
  std::vector<std::pair<LabelBox, double>> obstacles;
  for (int j = 0; j < int(film.layers.size()); ++j) {
    if (j == i) continue;
    const LabelBox box = boxAt(film, j, t);
    if (obstacle(film, j, t, box)) obstacles.emplace_back(box, j == target ? 3.0 : 1.0);
  }
  // Pinned lettering lies over the set whatever the camera does: a label
  // under it cannot be read, as if it stood outside the view.
  const std::vector<LabelBox> pinned = pinnedTextAt(film, t, view);
  std::vector<const Placed*> shownLabels;
  for (const Placed& other : placed)
    if (film.layerShownAt(other.layer, t)) shownLabels.push_back(&other);
  const LabelBox safe{v.left + 0.02 * vw, v.top + 0.03 * vh, v.right - 0.02 * vw, v.bottom};
  const double band = captionBand(film) * vh;
  const LabelBox captions{v.left, v.bottom - band, v.right, v.bottom + 100000};

  Candidate best;
  best.end = best.centre = p;
  best.box = {p.x - hw, p.y - hh, p.x + hw, p.y + hh};
  double bestScore = 1e300;
  const int first = l.side == 5 ? 1 : l.side, last = l.side == 5 ? 4 : l.side;
  for (int s = first; s <= last; ++s) {
    const Candidate c = candidate(s, b, p, hw, hh, g);
    const double area = c.box.area();
    double score = 0;
    for (const auto& [box, weight] : obstacles) score += boxOverlap(c.box, box) * weight;
    for (const Placed* other : shownLabels) score += boxOverlap(c.box, other->box) * 4;
    for (const LabelBox& taken : pinned) score += boxOverlap(c.box, taken) * 6;
    score += (area - boxOverlap(c.box, safe)) * 6;
    score += boxOverlap(c.box, captions) * 3;
    score += std::hypot(c.end.x - p.x, c.end.y - p.y) * hh * 1.5;
    score += area * 0.02 * s;
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  l.side = best.side;
  l.anchorX = best.end.x;
  l.anchorY = best.end.y;
  l.x = best.centre.x;
  l.y = best.centre.y;
  l.sidePlaced = true;
  placed.push_back({i, best.box});
}

}  // namespace

void layoutWorld(World& film) {
  std::vector<std::pair<int, double>> labels;
  for (int i = 0; i < int(film.layers.size()); ++i) {
    const Layer& l = film.layers[std::size_t(i)];
    if (l.textLabel && l.side != 0 && !l.leader.empty() && !l.screenFixed) labels.emplace_back(i, comesOnAt(film, l));
  }
  std::vector<Placed> placed;
  for (const auto& [i, on] : labels) placeLeaderLabel(film, i, on, placed);
}

}  // namespace sl
