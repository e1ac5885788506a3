/*
 * Lists one event per step of the film's draw plans, in step order, so that sound can follow the
 * drawing. Times, weight, layer and kind are copied from the step; a name and the length of line
 * drawn are then looked up from its link or its layer. Without plans the list is empty.
 */
#include "film/frames/drawing_sound_events.h"

#include <algorithm>
#include <cmath>

#include "film/document/draw_plans.h"
#include "film/document/world.h"
#include "film/frames/link_geometry.h"
#include "film/frames/position_expr.h"

namespace sl {

std::vector<DrawSoundEvent> drawingSoundEvents(const World& film) {
  std::vector<DrawSoundEvent> events;
  if (!film.drawPlans) return events;
  for (const DrawStep& step : film.drawPlans->steps) {
    DrawSoundEvent e;
    e.start = step.start;
    e.end = step.end;
    e.weight = step.weight;
    e.layer = step.layer;
    e.kind = step.kind;
    // A step with a link is treated as a link even if the index is out of range; it then stays
    // unnamed.
    if (step.link >= 0) {
      if (std::size_t(step.link) < film.links.size()) {
        const Link& link = film.links[std::size_t(step.link)];
        e.name = link.id;
        V2 a, b;
        // Both ends are taken at the step's end time. If either can't be placed, no route length
        // is added.
        if (evalPositionExpr(film, link.from, step.end, a) && evalPositionExpr(film, link.to, step.end, b)) {
          const std::vector<V2> route = routeLink(link, a, b);
          for (std::size_t i = 1; i < route.size(); ++i)
            e.length += std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
        }
      }
    } else if (step.layer >= 0 && std::size_t(step.layer) < film.layers.size()) {
      const Layer& l = film.layers[std::size_t(step.layer)];
      const double s = l.size;
      e.name = l.id;
      // These kinds have no single stroke to measure, so the length is a multiple of the layer's
      // size.
      switch (step.kind) {
        case 5: e.length = 2.2 * s; break;
        case 7: e.length = 3 * s; e.name += " (erase)"; break;
        case 8: e.length = 4 * s; e.name += " (scribble)"; break;
        case 9: e.length = 5 * s; e.name += " (figure)"; break;
        default: {
          const DLayerPlan* plan = planOf(film, step.layer);
          if (plan && step.part >= 0 && std::size_t(step.part) < plan->strokes.size()) {
            const auto d = film.drawings.find(l.draw);
            const double width = d == film.drawings.end() ? 1.0 : std::max(d->second.boxWidth, 1e-6);
            // Scales from the drawing's units to the layer's size: a stroke of 50 in a box 100
            // wide on a layer of size 300 gives 150.
            e.length = plan->strokes[std::size_t(step.part)].length * s / width;
          }
        }
      }
    }
    events.push_back(std::move(e));
  }
  return events;
}

}  // namespace sl
