// The callouts pass: from each label that points at something, a tail (a
// curved wedge with a dot at the target) in films that use callouts, else a
// thin leader line with a small dot. The label itself is the layer
// painter's.
#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/world.h"
#include "film/frames/frame_builder.h"
#include "film/frames/layer_transform.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/position_expr.h"
#include "film/frames/role_color.h"

namespace sl {

namespace {

// Parents a callout's opacity looks through, as the layer painter does.
constexpr int kMaxParents = 32;

bool calloutTails(const World& film) {
  const std::string& look = film.kit.labelsLook;
  const std::string& style = film.labelsStyle;
  return look == "callout" || look == "sign" || style == "callout" || style == "heading" || style == "sign";
}

// The label's opacity: its dim and opacity through its parents, full
// half-way through its appear, fading with its leave.
double calloutOpacity(const FrameValues& frame, int i) {
  const World& film = frame.film;
  const LayerState& s = frame.states[std::size_t(i)];
  const Layer& l = film.layers[std::size_t(i)];
  const double b = s.appear < 1 ? std::clamp(2 * s.appear, 0.0, 1.0) : 1.0;
  double d = s.dim * l.opacity;
  int parent = l.parentIndex;
  for (int step = 0; step < kMaxParents && parent >= 0 && std::size_t(parent) < frame.states.size(); ++step) {
    const LayerState& ps = frame.states[std::size_t(parent)];
    if (!ps.visible) {
      d = 0;
      break;
    }
    d *= ps.dim;
    parent = film.layers[std::size_t(parent)].parentIndex;
  }
  return s.leave > 0 ? d * b * (1 - s.leave) : d * b;
}

void pushFill(DrawList& list, std::shared_ptr<Path> path, const RGBA& color, double opacity, int tag,
              std::uint8_t paintClass) {
  DrawOp op;
  op.path = std::move(path);
  op.color = color;
  op.opacity = opacity;
  op.tag = tag;
  op.paintClass = paintClass;
  list.ops.push_back(std::move(op));
}

RGBA tailColor(const World& film, const Layer& l) {
  if (l.style != "tag") return film.kit.deduv;
  return l.role.empty() ? film.kit.accent : resolveRoleColor(film, l.role, "body", false);
}

}  // namespace

void drawCallouts(FrameValues& frame) {
  const World& film = frame.film;
  const bool tails = calloutTails(film);
  const std::size_t n = std::min({film.layers.size(), frame.states.size(), frame.transforms.size()});
  for (std::size_t li = 0; li < n; ++li) {
    const int i = int(li);
    const Layer& l = film.layers[li];
    const LayerState& state = frame.states[li];
    if (l.leader.empty() || l.text.empty() || !l.signStyle.empty() || !state.visible || l.hidden) continue;
    const double o = calloutOpacity(frame, i);
    if (!(o > 0)) continue;  // under a parent that is not shown
    V2 p;
    if (!evalPositionExpr(film, l.leader, frame.t, p)) continue;

    const LocalBox box = layerBounds(film, l, &state);
    const V2 m = frame.transforms[li].apply({box.w / 2, box.h / 2});
    const double s = labelScale(frame.labelContext(), l), size = letteredTextSize(film, l);
    const double dx = std::abs(p.x - m.x), dy = std::abs(p.y - m.y);
    const double kx = dx <= 1e-6 ? 1e9 : (0.6 * size + box.w / 2) * s / dx;
    const double ky = dy <= 1e-6 ? 1e9 : (0.5 * size + box.h / 2) * s / dy;
    const double k = std::min(kx, ky);
    if (k >= 1) continue;  // the target is under the label

    if (tails) {
      const double length = std::max(std::hypot(p.x - m.x, p.y - m.y), 1e-6);
      const V2 u{(p.x - m.x) / length, (p.y - m.y) / length}, nrm{-u.y, u.x};
      const double j = 0.55 * size * s;
      const V2 b1{m.x + j * nrm.x, m.y + j * nrm.y}, b2{m.x - j * nrm.x, m.y - j * nrm.y};
      const V2 tip{p.x - 0.45 * size * s * u.x, p.y - 0.45 * size * s * u.y};
      auto tail = std::make_shared<Path>();
      tail->moveTo(b1.x, b1.y);
      tail->quadTo((b1.x + tip.x) / 2 + 0.15 * j * nrm.x, (b1.y + tip.y) / 2 + 0.15 * j * nrm.y, tip.x, tip.y);
      tail->quadTo((b2.x + tip.x) / 2 - 0.15 * j * nrm.x, (b2.y + tip.y) / 2 - 0.15 * j * nrm.y, b2.x, b2.y);
      tail->close();
      pushFill(frame.list, std::move(tail), tailColor(film, l), 0.95 * o, i, kPaintCallout);
      auto dot = std::make_shared<Path>();
      const double r = 0.2 * size * s;
      dot->addEllipse(p.x, p.y, r, r);
      pushFill(frame.list, std::move(dot), film.kit.accent, o, i, kPaintCallout);
      continue;
    }

    // The line leaves the label where it crosses the padded box.
    const V2 e{m.x + k * (p.x - m.x), m.y + k * (p.y - m.y)};
    auto line = std::make_shared<Path>();
    line->moveTo(e.x, e.y);
    line->lineTo(p.x, p.y);
    DrawOp op;
    op.path = std::move(line);
    op.stroke = true;
    op.width = std::max(0.08 * size, 2.0) * s;
    op.color = film.kit.ink;
    op.opacity = o;
    op.tag = i;
    frame.list.ops.push_back(std::move(op));
    auto dot = std::make_shared<Path>();
    const double r = 0.16 * size * s;
    dot->addEllipse(p.x, p.y, r, r);
    pushFill(frame.list, std::move(dot), film.kit.ink, o, i, kPaintContent);
  }
}

}  // namespace sl
