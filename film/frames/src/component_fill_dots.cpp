// The "fill-dots" component: a drawing's silhouette filling from the bottom
// with glowing dots as "fill" climbs. The dot order does not depend on
// "fill", so raising it only adds dots; all dots share two paths and a glow.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "film/document/components.h"
#include "film/document/drawing_library.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_fill_dots.h"
#include "film/frames/component_painters.h"
#include "film/frames/draw_list.h"
#include "film/frames/sine_hash.h"

namespace sl {

namespace {

// Turns a drawing into polygons in box coordinates, scatters points over the box, keeps those
// inside some polygon and shows the lowest share of them as dots. outlinePolygons supplies the
// shapes both for the faint outline and for the inside test, so dots and outline agree. The sites
// are sorted before "fill" picks how many to show, which keeps the dots already visible in place
// as it rises.
bool flagOn(const Json& params, const char* key) {
  const Json* v = params.find(key);
  // Only an explicit false switches a flag off; a missing key or a value of another kind, such as
  // 0, counts as on.
  return !(v && v->kind == JsonKind::Bool && !v->boolean);
}

// Even-odd: a ray to the right crosses the closed outline an odd number of times.
bool inside(const std::vector<V2>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const V2 a = poly[i], b = poly[j];
    // Using > for both ends counts a corner shared by two edges once and skips level edges, so the
    // division never meets equal heights.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y + 1e-300) + a.x) in = !in;
  }
  return in;
}

struct Site {
  double key, x, y;
};

// Needs at least one point; outlinePolygons keeps only lines of three or more.
std::shared_ptr<Path> closedPath(const std::vector<V2>& poly) {
  auto p = std::make_shared<Path>();
  p->moveTo(poly[0].x, poly[0].y);
  for (std::size_t k = 1; k < poly.size(); ++k) p->lineTo(poly[k].x, poly[k].y);
  p->close();
  return p;
}

}  // namespace

// Appends to out and never clears it, so the recursion gathers the whole tree. A part without a
// fill adds nothing itself, but its children are still visited.
void outlinePolygons(const std::vector<DPart>& parts, const Affine& transform, std::vector<std::vector<V2>>& out) {
  for (const DPart& part : parts) {
    const Affine m = transform * part.xform;
    if (part.path && part.fill != "none") {
      std::vector<std::vector<V2>> lines;
      part.path->flatten(m, 1, lines);
      for (auto& line : lines)
        if (line.size() >= 3) out.push_back(std::move(line));
    }
    outlinePolygons(part.children, m, out);
  }
}

void drawFillDots(const Json& params, double t, const ComponentCanvas& canvas) {
  double W = 0, H = 0;
  componentBox("fill-dots", params, W, H);
  const Drawing* d = findDrawing(canvas.world.drawings, textParam(params, "drawing", "person"));
  if (!d) return;
  const std::vector<DPart>* parts = &d->parts;
  // Parts held directly by the drawing win; otherwise the front view is used, or the first view
  // when there is no front.
  if (parts->empty() && !d->views.empty()) {
    const auto front = d->views.find("front");
    parts = front != d->views.end() ? &front->second.parts : &d->views.begin()->second.parts;
  }

  const double fill = std::clamp(numberParam(params, "fill", 1), 0.0, 1.0);
  const double count = std::floor(numberParam(params, "count", 400));
  const double size = numberParam(params, "size", 9);
  const std::string role = textParam(params, "role", "");
  const double seed = numberParam(params, "seed", 1);
  const Kit& kit = canvas.world.kit;
  const RGBA glowColor = role.empty() ? kit.accent : canvas.roleColor(role, "light");
  const RGBA coreColor = role.empty() ? RGBA{1, 1, 1, 1} : canvas.roleColor(role, "body");

  // Centred, uniformly scaled into the box.
  const double s = std::min(H / std::max(d->boxHeight, 1e-6), W / std::max(d->boxWidth, 1e-6));
  // A drawing 100 wide and 200 high in a 300 by 200 box gets scale 1 and moves 100 to the right,
  // after its own box corner is taken to zero.
  const Affine fit{s, 0, 0, s, -d->boxX * s + (W - d->boxWidth * s) / 2, -d->boxY * s + (H - d->boxHeight * s) / 2};
  std::vector<std::vector<V2>> polys;
  outlinePolygons(*parts, fit, polys);

  if (flagOn(params, "outline")) {
    // All fills go down before any outline, so no part's fill dulls another's line.
    for (const auto& poly : polys) addFillOp(canvas, closedPath(poly), kit.lineColor, 0.08, false);
    const double width = std::max(0.006 * std::min(W, H), 2.0);
    for (const auto& poly : polys) addStrokeOp(canvas, closedPath(poly), kit.lineColor, width, 0.8, 0, 0);
  }

  // At most 6000 candidates whatever "count" asks for.
  std::vector<Site> sites;
  for (int i = 0; i < 6000 && double(sites.size()) < count; ++i) {
    const double sy = sineHash01(2.17 * i + 3.1 * seed) * H, sx = sineHash01(1.31 * i + seed) * W;
    const bool hit = std::any_of(polys.begin(), polys.end(), [&](const auto& p) { return inside(p, sx, sy); });
    // A smaller key fills earlier, and y grows downwards, so low points come first. The random
    // part makes the rising edge ragged: with H 100, a point at y 95 and hash 1 has key -70 and
    // comes after one at y 75 and hash 0, with -75.
    if (hit) sites.push_back({sineHash01(0.7 * i) * 0.25 * H - sy, sx, sy});
  }
  std::stable_sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) { return a.key < b.key; });
  // Sampling may find fewer sites than "count", so the number shown is held to what exists.
  const std::size_t shown = std::min(std::size_t(std::floor(fill * count)), sites.size());

  auto dots = std::make_shared<Path>();
  auto cores = std::make_shared<Path>();
  for (std::size_t k = 0; k < shown; ++k) {
    const Site& e = sites[k];
    // Size 9 and a hash of 0.5 give a radius of 8.1, pulsing by 8 percent; using x as the phase
    // keeps the dots from beating together.
    const double r = (0.6 * sineHash01(0.37 * e.x + e.y) + 0.6) * size * (1 + 0.08 * std::sin(3 * t + e.x));
    dots->addEllipse(e.x, e.y, r, r);
    cores->addEllipse(e.x, e.y, 0.45 * r, 0.45 * r);
  }

  // Pushed straight into the list, so the full check, opacity and tag are handled here. It comes
  // before the dots to lie under them.
  if (flagOn(params, "glow") && !canvasFull(canvas)) {
    DrawOp glow;
    glow.path = dots;
    glow.xf = canvas.transform;
    glow.color = glowColor;
    glow.opacity = 0.55 * canvas.opacity;
    glow.tag = canvas.tag;
    glow.feather = 0.8 * size;
    glow.blend = kBlendScreen;
    canvas.list.ops.push_back(std::move(glow));
  }
  addFillOp(canvas, dots, glowColor, 0.9, false);
  addFillOp(canvas, cores, coreColor, 0.9, false);
}

}  // namespace sl
