// The "diagram" component: labelled nodes joined by arrows, shown one after
// another as "grow" rises (node, edge, node...). Arrows are drawn first,
// under every node; each node pops in with a slight overshoot.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/appear_effect.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/frames/text_painter.h"
#include "film/vector/text_path.h"

namespace sl {

namespace {

struct Node {
  std::string id, text, role;
  double x = 0, y = 0, w = 0, h = 0;
  double step = 0;
};

std::string memberText(const Json& object, const char* key) {
  const Json* v = object.find(key);
  return v && v->isString() ? v->text : std::string();
}

double numberOr0(const Json& v) { return v.isNumber() ? v.number : 0; }

const Node* nodeWithId(const std::vector<Node>& nodes, const std::string& id) {
  for (const Node& n : nodes)
    if (n.id == id) return &n;
  return nullptr;
}

// How far along the line from a node's centre its outline (plus a gap) lies.
double clipShare(const Node& n, V2 d) {
  const double ax = std::fabs(d.x) <= 1e-6 ? 1e9 : (n.w * 0.5 + 10) / std::fabs(d.x);
  const double ay = std::fabs(d.y) <= 1e-6 ? 1e9 : (n.h * 0.5 + 10) / std::fabs(d.y);
  return std::min(ax, ay);
}

}  // namespace

void drawDiagram(const Json& params, double, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  double W = 0, H = 0;
  componentBox("diagram", params, W, H);
  const double g = std::min(0.06 * H, 40.0);
  const double grow = numberParam(params, "grow", 99);
  const std::string shape = textParam(params, "shape", "pill");
  const bool tint = kit.fillMode == 1;

  std::vector<Node> nodes;
  if (const Json* list = params.find("nodes"); list && list->isArray()) {
    for (const Json& e : list->items) {
      // Node k shows from grow 2k - 1 on, and an edge with the later of its
      // nodes: nodes past that can neither show nor be the first of an id.
      if (!(2.0 * double(nodes.size()) - 1 < grow)) break;
      Node n;
      n.id = memberText(e, "id");
      n.text = memberText(e, "text");
      n.role = memberText(e, "role");
      const Json* at = e.find("at");
      if (at && at->isArray() && at->items.size() == 2) {
        n.x = numberOr0(at->items[0]);
        n.y = numberOr0(at->items[1]);
      } else {
        n.x = W / 2;
        n.y = H / 2;
      }
      const TextShape block =
          buildTextPath(n.text.empty() ? std::string(" ") : n.text, kit.bodyFont, g, 0, kit.upperCase, 0.55);
      n.w = block.width + 2.2 * g;
      n.h = block.height + 1.6 * g;
      if (shape == "circle") n.w = n.h = std::max(n.w, n.h);
      n.step = 2.0 * double(nodes.size());
      nodes.push_back(std::move(n));
    }
  }

  const RGBA lineColor = tint ? kit.lineColor : kit.ink;
  if (const Json* edges = params.find("edges"); edges && edges->isArray()) {
    for (const Json& e : edges->items) {
      if (canvasFull(canvas)) break;
      const Node* a = nodeWithId(nodes, memberText(e, "from"));
      const Node* b = nodeWithId(nodes, memberText(e, "to"));
      if (!a || !b) continue;
      const double p = std::clamp(grow - (std::max(a->step, b->step) - 1), 0.0, 1.0);
      if (!(p > 0)) continue;
      const V2 d{b->x - a->x, b->y - a->y};
      if (std::hypot(d.x, d.y) < 1) continue;
      const double ca = clipShare(*a, d), cb = clipShare(*b, d);
      const V2 start{a->x + ca * d.x, a->y + ca * d.y};
      const V2 end{a->x + (1 - cb) * d.x, a->y + (1 - cb) * d.y};
      const V2 tip{start.x + (end.x - start.x) * p, start.y + (end.y - start.y) * p};

      auto line = std::make_shared<Path>();
      line->moveTo(start.x, start.y);
      line->lineTo(tip.x, tip.y);
      addStrokeOp(canvas, line, lineColor, 6, 1, 0, 0);

      const double ang = std::atan2(d.y, d.x);
      const V2 along{std::cos(ang), std::sin(ang)}, across{-along.y, along.x};
      const V2 base{tip.x - 24 * along.x, tip.y - 24 * along.y};
      auto head = std::make_shared<Path>();
      head->moveTo(tip.x + 6 * along.x, tip.y + 6 * along.y);
      head->lineTo(base.x + 13.2 * across.x, base.y + 13.2 * across.y);
      head->lineTo(base.x - 13.2 * across.x, base.y - 13.2 * across.y);
      head->close();
      addFillOp(canvas, head, lineColor, 1, false);

      const std::string label = memberText(e, "text");
      if (!label.empty() && p > 0.9) {
        const double x = (start.x + end.x) / 2 - std::sin(ang) * 0.9 * g;
        // Centred 0.9 g off the line's middle: a label 0.7 g high clears the
        // line on every heading (raised by a further 0.6 g it would sit on a
        // level line).
        const double y = (start.y + end.y) / 2 + std::cos(ang) * 0.9 * g;
        addTextOp(canvas, label, 0.7 * g, x, y, pageInk(kit), 0, std::clamp((p - 0.9) * 10, 0.0, 1.0), false);
      }
    }
  }

  for (const Node& n : nodes) {
    if (canvasFull(canvas)) break;
    const double a = std::clamp(grow - n.step + 1, 0.0, 1.0);
    if (!(a > 0)) continue;
    const double e = easeOutBack(a, 1.4);
    ComponentCanvas popped = canvas;
    popped.transform = canvas.transform * Affine::translation(n.x, n.y) * Affine::scaling(e, e) *
                       Affine::translation(-n.x, -n.y);
    const double radius = shape == "pill" ? n.h / 2 : shape == "circle" ? n.w / 2 : 0.3 * g;
    auto outline = std::make_shared<Path>();
    outline->addRoundRect(n.x - n.w / 2, n.y - n.h / 2, n.w, n.h, radius);
    const RGBA fill = canvas.roleColor(n.role.empty() ? "neutral" : n.role, "body");
    addFillOp(popped, outline, fill, 1, false);
    if (tint) addStrokeOp(popped, outline, kit.lineColor, 3, 1, 0, 0);
    addTextOp(popped, n.text, g, n.x, n.y, tint ? kit.ink : kit.deduv, 0, 1, false);
  }
}

}  // namespace sl
