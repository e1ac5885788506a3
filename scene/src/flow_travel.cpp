#include "scene/flow_travel.h"

#include <algorithm>
#include <cmath>

#include "scene/drawing_state.h"

namespace deduv {

double flowTravelAt(const DrawingPart& part, double t, double& direction) {
  const double start = std::max(part.openAt, 0.0);
  const double v = part.markSpeed;
  direction = v < 0 ? -1 : 1;
  const bool changes = std::any_of(part.changes.begin(), part.changes.end(),
                                   [](const PartChange& c) { return c.kind == 3; });
  if (!changes) {
    if (part.reverseAt < 0 || t <= part.reverseAt) return v * std::max(t - start, 0.0);
    direction = -direction;
    return v * std::max(part.reverseAt - start, 0.0) - v * (t - std::max(part.reverseAt, start));
  }
  // Speed changes ease in: the run is summed in small steps until the
  // last change is over; from then on the speed is the last change's
  // (whatever the reverse did before) and the rest adds up at once. The steps are counted from
  // the start, so that far times (where a step would vanish in rounding)
  // still end, and bounded to an hour of them.
  if (!(t > start)) return 0;
  double settled = start;
  double last = v;
  for (const PartChange& c : part.changes)
    if (c.kind == 3) {
      settled = std::max(settled, c.at + std::max(c.seconds, 1e-6));
      last = c.value;
    }
  const double step = 1.0 / 96.0;
  const double span = t - start;
  const double eased = std::min({span, std::max(settled - start, 0.0), 3600.0});
  const long steps = static_cast<long>(std::ceil(eased / step));
  double travel = 0, summed = 0;
  for (long i = 0; i < steps; ++i) {
    const double a = static_cast<double>(i) * step;
    const double b = std::min(a + step, span);
    const double h = start + 0.5 * (a + b);
    double speed = part.reverseAt >= 0 && part.reverseAt < h ? -v : v;
    for (const PartChange& c : part.changes)
      if (c.kind == 3) speed += (c.value - speed) * changeProgress(h, c.at, c.seconds);
    travel += (b - a) * speed;
    summed = b;
    if (std::fabs(speed) > 1e-6) direction = speed < 0 ? -1 : 1;
  }
  if (span > summed && summed >= std::max(settled - start, 0.0)) {
    travel += (span - summed) * last;
    if (std::fabs(last) > 1e-6) direction = last < 0 ? -1 : 1;
  }
  return travel;
}

}  // namespace deduv
