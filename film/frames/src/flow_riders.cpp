// Riders of a flow: slots along each lane of the flow's net, each rider
// walking the net's branches to its slot, fitted to the link's width,
// pushed round a room and blended into the colour its pipe carries.
#include "film/frames/flow_riders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "film/document/world.h"
#include "film/frames/flow_net.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/link_geometry.h"
#include "film/frames/render_state.h"
#include "flow_window.h"
#include "frame_math.h"
#include "film_lookups.h"

namespace sl {

namespace {

using frame_helpers::kDegrees;
using frame_helpers::startWidth;

// Slot numbers k of one lane, as inclusive ranges in ascending order.
struct SlotRange {
  // Whole numbers held as doubles; lo above hi means an empty range, which mergeRanges drops.
  double lo = 0, hi = 0;
};

struct RiderRoom {
  bool present = false;
  V2 centre;
  double radius = 0;
};

// What the riders of one flow share at one time. It holds references, so the film, flow and net
// must outlive it.
struct Placement {
  const World& film;
  const Flow& flow;
  double t = 0;
  const FlowNet& net;
  // Null means that no reveal table is published, and links then count as fully drawn.
  const FlowReveal* reveal = nullptr;
  RiderRoom room;
  int lanes = 1;
  double pitch = 1, laneWidth = 0;

  // The rider in slot k of lane i at net distance v; false when dropped.
  bool place(int i, double k, double v, FlowRider& rider) const {
    const std::vector<FlowSegment>& segs = net.segments;
    const double S = pitch, size = flow.size;
    // The number belongs to the slot and not to its position, so a rider keeps its hashes as it
    // travels: lane 1, slot 2 gives 263. Going through unsigned makes large slot numbers wrap.
    const std::int64_t wide = std::int64_t(i) + 131 * std::int64_t(k);
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
    std::string role = flow.role, blendRole = flow.role;
    if (!flow.colors.empty()) {
      const double m = double(flow.colors.size());
      // Slots may be negative: with three colours, slot -1 gives -1 and then 2, the last colour.
      double at = std::fmod(k, m);
      if (at < 0) at += m;
      role = blendRole = flow.colors[std::min(std::size_t(at), flow.colors.size() - 1)];
    }

    std::size_t seg = 0;
    double e = v;
    int choices = 0;
    std::vector<int> candidates;
    // Walks from the net's start, with e as the distance left within the current segment: 130 over
    // a first route of 100 leaves 30 on the next. The role and blend role found at each link's end
    // are handed on to the next call, so links must be visited in order.
    while (e > segs[seg].route.total) {
      double passed = 0;
      linkCarriedRoleAt(film, film.links[std::size_t(segs[seg].link)], 1.0, t, role, blendRole, passed);
      e -= segs[seg].route.total;
      candidates.clear();
      // In an open net only higher-numbered segments are followed, so the walk cannot circle; a
      // closed net may lead back to earlier ones.
      for (const int c : segs[seg].next)
        if (c > int(seg) || net.closed) candidates.push_back(c);
      if (candidates.empty()) return false;
      double sum = 0;
      for (const int c : candidates) sum += startWidth(film.links[std::size_t(segs[std::size_t(c)].link)]);
      // The hash takes no time, so a rider picks the same branch in each frame while the net stays
      // the same. Branches are weighted by start width: with widths 10 and 30, x runs up to 40 and
      // the first branch wins up to 10.
      double x = flowHash((3.3 * choices + double(seg)) * 57.13 + (0.618 * k + 7.1 * i) * 1.731 + 0.37) * sum;
      int chosen = candidates.back();
      for (const int c : candidates) {
        x -= startWidth(film.links[std::size_t(segs[std::size_t(c)].link)]);
        if (x <= 0) {
          chosen = c;
          break;
        }
      }
      if (++choices > kMaxRiderChoices) return false;
      seg = std::size_t(chosen);
    }

    const FlowSegment& s = segs[seg];
    const Link& link = film.links[std::size_t(s.link)];
    const double D = s.route.total;
    const double f = e / std::max(D, 1e-6);
    double r = 1;
    if (reveal && std::size_t(s.link) < reveal->entries.size()) r = reveal->entries[std::size_t(s.link)];
    if (r < 0 || f > r) return false;
    // Riders fade in over half a pitch behind the drawn tip: at pitch 20, one that is 5 short of
    // the tip gets 0.5.
    const double shown = r < 1 ? std::clamp((r - f) * D / std::max(0.5 * S, 1.0), 0.0, 1.0) : 1.0;

    double w = startWidth(link);
    if (link.kind == "pipe") {
      if (link.endWidth > 0) w += clamp01(f) * (link.endWidth - w);
      w -= 2 * linkWallThickness(link, w);
    }
    // The share of lane i that fits the width here. With four lanes and room for 2.5, lanes 0 to 3
    // get 1, 1, 0.5 and 0; lane 0 keeps 1 however narrow the link is.
    const double fit = std::max(std::min(std::max(std::min(w / laneWidth, double(lanes)), 1.0) - i, 1.0), 0.0);
    if (fit <= 0.01) return false;
    double opacity = fit * shown;
    if (!net.closed) opacity *= std::clamp(std::min(net.run - v, v) / (0.5 * S), 0.0, 1.0);
    // A branch may end before the net's full run, so its dead end needs a fade of its own.
    if (s.next.empty()) opacity *= std::clamp((D - e) / (0.5 * S), 0.0, 1.0);
    if (opacity <= 0.01) return false;

    V2 T;
    const V2 P = pointAtDistance(s.route, e, &T);
    const double m = std::max(0.5 * w - 0.56 * size, 0.0);
    // Lanes fan out from the middle: 0, 1, -1, 2, -2. The sway added below is at most a twentieth
    // of the size, and m holds the rider within the width.
    const double q = i == 0 ? 0.0 : (i % 2 == 1 ? 1.0 : -1.0) * std::floor((i + 1) / 2.0);
    const double o = std::clamp(std::sin(1.3 * t + 6.28 * flowHash(n)) * 0.05 * size + q * laneWidth, -m, m);
    V2 position{P.x - o * T.y, P.y + o * T.x};

    if (room.present) {
      const double R = room.radius;
      const V2 toward{room.centre.x - P.x, room.centre.y - P.y};
      // In the frame of the path, a is how far ahead the room's centre lies and c how far to the
      // side, so o - c is the rider's sideways distance from it.
      const double a = toward.x * T.x + toward.y * T.y;
      const double c = toward.y * T.x - toward.x * T.y;
      if (R * R > (o - c) * (o - c) + a * a) {
        // First try to pass the room sideways on the rider's own side, then on the other side, and
        // failing both go as far as the width allows.
        const double side = std::sqrt(std::max(R * R - a * a, 0.0)) * (o - c >= 0 ? 1 : -1);
        double o2 = c + side;
        if (std::fabs(o2) > m) o2 = std::fabs(c - side) <= m ? c - side : std::clamp(o2, -m, m);
        const double u = std::sqrt(std::max(R * R - (o2 - c) * (o2 - c), 0.0));
        V2 P2 = P, T2 = T;
        if (u > std::fabs(a)) {
          // Still inside the circle, so slide along the route away from the centre. With radius
          // 10, a = 2, c = 0 and a sideways limit of 6, u is 8 and the rider moves back 6.12.
          const double moved = std::clamp(e + (a > 0 ? -1 : 1) * (u - std::fabs(a)) * 1.02, 0.0, D);
          P2 = pointAtDistance(s.route, moved, &T2);
        }
        position = {P2.x - o2 * T2.y, P2.y + o2 * T2.x};
        const double away = std::hypot(position.x - room.centre.x, position.y - room.centre.y);
        // A bend or the route's end can still leave the rider inside; it then fades from full at
        // 0.97 of the radius to nothing at 0.6.
        if (away < 0.97 * R) opacity *= std::clamp((away / R - 0.6) / 0.37, 0.0, 1.0);
      }
    }

    double mix = 0;
    linkCarriedRoleAt(film, link, f, t, role, blendRole, mix);

    double angle = std::atan2(T.y, T.x) * kDegrees;
    if (flow.tumble > 0) {
      const double g1 = flowHash(0.731 * n + 0.11), g2 = flowHash(1.9 * n);
      // Tumbling replaces the path's angle: 14 to 44 degrees per unit of time, either way round,
      // from a hashed starting angle, all scaled by tumble.
      angle = ((30 * g2 + 14) * t * (g1 > 0.5 ? 1 : -1) + 360 * g1) * flow.tumble;
    }

    rider.position = position;
    rider.angle = angle;
    rider.opacity = opacity;
    rider.blend = mix;
    rider.role = std::move(role);
    rider.blendRole = std::move(blendRole);
    rider.number = n;
    rider.lane = i;
    return true;
  }
};

// Stretches of net distance that pass through the window, each segment's
// own stretches moved by the distance from the net's start to the segment.
std::vector<Stretch> netStretches(const FlowNet& net, const FlowWindow& window) {
  const std::vector<FlowSegment>& segs = net.segments;
  // -1 marks a segment not reached from the first one; such segments give no stretches.
  std::vector<double> offset(segs.size(), -1.0);
  offset[0] = 0;
  for (std::size_t j = 0; j < segs.size(); ++j) {
    if (offset[j] < 0) continue;
    for (const int c : segs[j].next)
      if ((c > int(j) || net.closed) && offset[std::size_t(c)] < 0) offset[std::size_t(c)] = offset[j] + segs[j].route.total;
  }
  std::vector<Stretch> out;
  for (std::size_t j = 0; j < segs.size(); ++j) {
    if (offset[j] < 0) continue;
    for (const Stretch& s : stretchesInWindow(segs[j].route.points, segs[j].route.distances, window))
      out.push_back({offset[j] + s.from, offset[j] + s.to});
  }
  // Parallel branches cover the same net distances, so their stretches can overlap: 100 to 150 and
  // 120 to 180 become 100 to 180.
  std::sort(out.begin(), out.end(), [](const Stretch& a, const Stretch& b) { return a.from < b.from; });
  std::vector<Stretch> merged;
  for (const Stretch& s : out) {
    if (!merged.empty() && s.from <= merged.back().to)
      merged.back().to = std::max(merged.back().to, s.to);
    else
      merged.push_back(s);
  }
  return merged;
}

void mergeRanges(std::vector<SlotRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const SlotRange& a, const SlotRange& b) { return a.lo < b.lo; });
  std::vector<SlotRange> merged;
  for (const SlotRange& r : ranges) {
    if (!(r.lo <= r.hi)) continue;
    // Adjacent slots join too: 1 to 3 and 4 to 6 become 1 to 6. Without merging, a slot in two
    // ranges would be placed twice.
    if (!merged.empty() && r.lo <= merged.back().hi + 1)
      merged.back().hi = std::max(merged.back().hi, r.hi);
    else
      merged.push_back(r);
  }
  ranges = std::move(merged);
}

}  // namespace

// A repeatable fraction from 0 up to 1: the same x gives the same value, which keeps riders steady
// from frame to frame.
double flowHash(double x) {
  const double v = std::sin(12.9898 * x) * 43758.5453;
  return v - std::floor(v);
}

// Appends to out without clearing it. A null window tries the slots of the whole run, up to the
// cap per lane.
void flowRidersAt(const World& film, const Flow& flow, double t, double distance, std::vector<FlowRider>& out,
                  const FlowWindow* window) {
  FlowNet net;
  flowNetAt(film, flow, t, net);
  if (net.segments.empty() || !(net.run > 0) || !std::isfinite(net.run) || !std::isfinite(distance)) return;

  Placement p{film, flow, t, net, nullptr, RiderRoom{}, 1, 1, 0};
  p.reveal = renderState().flowReveal;
  p.lanes = std::max(flow.lanes, 1);
  const double run = net.run;
  // A count is shared among the lanes: 2 lanes, a run of 600 and a count of 12 give a pitch of
  // 100. The floor of 1.12 sizes keeps neighbours apart.
  double S = flow.count > 0 ? std::max(p.lanes * run / flow.count, 1.12 * flow.size)
                            : std::max(flow.spacing, 1.12 * flow.size);
  // "spacing", "size" and "count" are free numbers: a pitch of zero or less
  // would make slots without end.
  if (!(S >= kMinRiderPitch)) S = kMinRiderPitch;
  p.pitch = S;
  p.laneWidth = 1.16 * flow.size;

  if (!flow.room.empty()) {
    const auto found = film.layerIndex.find(flow.room);
    if (found != film.layerIndex.end() && film.layerShownAt(found->second, t)) {
      const int layer = found->second;
      p.room.present = true;
      p.room.centre = layerCenterAt(film, layer, t);
      p.room.radius = 0.5 * std::max(layerHeightAt(film, layer, t), film.layers[std::size_t(layer)].size) +
                      0.55 * flow.size;
    }
  }

  std::vector<Stretch> visible;
  if (window) {
    double widest = 0;
    for (const FlowSegment& s : net.segments) {
      const Link& link = film.links[std::size_t(s.link)];
      widest = std::max({widest, startWidth(link), link.endWidth});
    }
    // Riders stand off the route by their lane and by the room's push, so the window is widened by
    // both before the bare route is tested against it.
    const double margin = 0.5 * widest + 1.1 * std::fabs(p.room.radius) + 2 * std::fabs(flow.size) + 1;
    visible = netStretches(net, grownWindow(*window, margin, 0));
  }

  const long long perLane = std::max(1LL, kMaxFlowRiders / p.lanes);
  for (int i = 0; i < p.lanes; ++i) {
    const double phase = flowHash(1.3 * flow.index + 3.7 * i) * S;
    const double d = distance + phase;
    // Slot k sits at d - k S, so higher slots are nearer the start. With d = 50, S = 20 and an
    // open run of 100, slots run from -2 at 90 to 2 at 10.
    const double kmax = std::floor(d / S);
    const double kmin = net.closed ? kmax - std::trunc(run / S) : std::ceil((d - run) / S);
    std::vector<SlotRange> ranges;
    if (!window) {
      ranges.push_back({kmin, kmax});
    } else if (!net.closed) {
      for (const Stretch& s : visible)
        ranges.push_back({std::max(kmin, std::ceil((d - s.to) / S) - 1), std::min(kmax, std::floor((d - s.from) / S) + 1)});
    } else {
      // Slot kmax - j sits at r + j S, less a lap once past the end.
      const double laps = std::trunc(run / S), r = d - kmax * S;
      // A slot past the end shows one run earlier, so each stretch is also tested one run further
      // on. Larger j means smaller k, hence the swapped ends below.
      for (const Stretch& s : visible)
        for (const double shift : {0.0, run}) {
          const double jlo = std::max(0.0, std::ceil((s.from + shift - r) / S) - 1);
          const double jhi = std::min(laps, std::floor((s.to + shift - r) / S) + 1);
          if (jlo <= jhi) ranges.push_back({kmax - jhi, kmax - jlo});
        }
    }
    mergeRanges(ranges);
    long long tried = 0;
    for (const SlotRange& range : ranges) {
      for (double k = range.lo; k <= range.hi && tried < perLane; k += 1, ++tried) {
        double v = d - k * S;
        if (net.closed) {
          v = std::fmod(v, run);
          if (v < 0) v += run;
        }
        // The ranges are widened by a slot at each end against rounding, so a slot may fall off
        // the run.
        if (v < 0 || v > run) continue;
        FlowRider rider;
        if (p.place(i, k, v, rider)) out.push_back(std::move(rider));
      }
      if (tried >= perLane) break;
    }
  }
}

}  // namespace sl
