// A link's widths along its length, the outline of a strip that follows the
// route, and the partial change of a pipe's contents.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "film/document/world.h"
#include "film/frames/layer_state.h"
#include "film/frames/link_geometry.h"

namespace sl {

namespace {

}  // namespace

// Works out a link's width, wall and bore at a place along its length, the closed outline of a
// strip that follows the route, and how far a change of contents has come. The plain width gives
// the wall and bore, pipeBoreAt swells the bore by the bulges, and the two half-width functions
// wrap that result so that ribbonPath can ask for it at each sample. Separately, linkBlendAt finds
// the blend in force at a time and linkCarriedRoleAt turns it into a role and a mix at one place.
bool isLivePipe(const Link& link) {
  return link.kind == "pipe" &&
         (!link.wall.empty() || link.endWidth > 0 || !link.blendTo.empty() || !link.valves.empty());
}

// A width that is not positive counts as 26, and the link tapers only when endWidth is positive.
// Width 20 and endWidth 40 give 25 at fraction 0.25.
double linkWidthAt(const Link& link, double fraction) {
  const double w0 = link.width > 0 ? link.width : 26;
  if (!(link.endWidth > 0)) return w0;
  return w0 + clamp01(fraction) * (link.endWidth - w0);
}

double linkWallThickness(const Link& link, double width) {
  return isLivePipe(link) ? std::max(0.1 * width, 2.5) : 0.19 * width;
}

double linkBoreAt(const Link& link, double fraction) {
  const double w = linkWidthAt(link, fraction);
  return w - 2 * linkWallThickness(link, w);
}

double pipeBoreAt(const Link& link, double total, double at, const std::vector<PipeBulge>& bulges) {
  double r = linkBoreAt(link, at / std::max(total, 1e-6));
  for (const PipeBulge& b : bulges) {
    const double u = (at - b.distance) / std::max(b.length, 1e-9);
    // Each bulge pulls the bore toward its own width, fully at its centre and by about 0.41 one
    // length away: bore 20 and bulge width 40 give 40, then about 28. The outer max keeps a bulge
    // narrower than the bore from pinching it.
    r = std::max(r, r + std::exp(-0.9 * u * u) * (b.width - r));
  }
  return r;
}

HalfWidth innerHalfWidth(const Link& link, double total, const std::vector<PipeBulge>& bulges) {
  // The link and the bulges are captured by reference, so both must outlive the returned function.
  return [&link, total, &bulges](double at) { return 0.5 * pipeBoreAt(link, total, at, bulges); };
}

HalfWidth outerHalfWidth(const Link& link, double total, const std::vector<PipeBulge>& bulges) {
  return [&link, total, &bulges](double at) {
    // The wall comes from the width without bulges, so a bulge pushes the wall outward but does
    // not thicken it.
    return linkWallThickness(link, linkWidthAt(link, at / std::max(total, 1e-6))) +
           0.5 * pipeBoreAt(link, total, at, bulges);
  };
}

std::shared_ptr<Path> ribbonPath(const SampledRoute& route, double a, double b, const HalfWidth& halfWidth,
                                 bool startCap, bool endCap) {
  auto path = std::make_shared<Path>();
  if (!(b > a + 1e-6) || route.points.size() < 2) return path;
  // Samples lie at most 10 units apart until the cap is reached: a stretch of 95 gives n = 10, so
  // 11 samples 9.5 apart.
  const double n = std::min(std::ceil((b - a) / 10), double(kMaxLinkSamples - 1));
  const int samples = n >= 2 ? int(n) + 1 : 2;
  std::vector<V2> left(static_cast<std::size_t>(samples)), right(static_cast<std::size_t>(samples));
  V2 firstTangent{1, 0}, lastTangent{1, 0};
  for (int i = 0; i < samples; ++i) {
    const double x = a + (b - a) * i / (samples - 1);
    V2 t;
    const V2 p = pointAtDistance(route, x, &t);
    const double w = halfWidth(x);
    left[std::size_t(i)] = {p.x - w * t.y, p.y + w * t.x};
    right[std::size_t(i)] = {p.x + w * t.y, p.y - w * t.x};
    if (i == 0) firstTangent = t;
    lastTangent = t;
  }
  auto halfCircle = [&](double at, double q) {
    const V2 c = pointAtDistance(route, at, nullptr);
    const double r = halfWidth(at);
    // Nine points at 18-degree steps; the two ends of the half circle are already on the strip's
    // edges.
    for (int i = 1; i <= 9; ++i) {
      const double angle = q - std::numbers::pi * i / 10;
      path->lineTo(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
    }
  };
  path->moveTo(left[0].x, left[0].y);
  for (std::size_t i = 1; i < left.size(); ++i) path->lineTo(left[i].x, left[i].y);
  if (endCap) halfCircle(b, std::atan2(lastTangent.x, -lastTangent.y));
  for (std::size_t i = right.size(); i-- > 0;) path->lineTo(right[i].x, right[i].y);
  if (startCap) halfCircle(a, std::atan2(-firstTangent.x, firstTangent.y));
  path->close();
  return path;
}

LinkBlend linkBlendAt(const World& film, const Link& link, double t) {
  LinkBlend blend;
  if (!link.blendTo.empty()) {
    blend.active = true;
    blend.target = link.blendTo;
    blend.alongStart = link.blendAlongA;
    blend.alongEnd = link.blendAlongB;
  }
  for (const Action& a : film.actions) {
    // Stopping here relies on the actions being ordered by start. A later matching recolor
    // replaces an earlier one.
    if (a.start > t) break;
    if (a.verb != "recolor" || !a.hasSpan || a.target != link.id) continue;
    blend.active = true;
    blend.target = a.toText;
    blend.alongStart = a.spanStart;
    blend.alongEnd = a.spanEnd;
    blend.amount = clamp01((t - a.start) / (a.forSeconds > 0 ? a.forSeconds : 0.6));
  }
  // Keeps the stretch longer than zero, because linkCarriedRoleAt divides by its length.
  blend.alongEnd = std::max(blend.alongEnd, blend.alongStart + 0.001);
  return blend;
}

void linkCarriedRoleAt(const World& film, const Link& link, double fraction, double t, std::string& role,
                       std::string& blendRole, double& mix) {
  const LinkBlend blend = linkBlendAt(film, link, t);
  if (!blend.active) return;
  // With a stretch from 0.2 to 0.6 and amount 0.8, fraction 0.3 gives 0.25 * 0.8 = 0.2. At a share
  // of zero the caller's values stay untouched.
  const double a =
      clamp01((fraction - blend.alongStart) / (blend.alongEnd - blend.alongStart)) * blend.amount;
  if (!(a > 0)) return;
  const std::string& from = link.blendCarriesFrom.empty() ? link.role : link.blendCarriesFrom;
  const std::string& to = link.blendCarriesTo.empty() ? blend.target : link.blendCarriesTo;
  if (a >= 1) {
    role = to;
    blendRole = to;
    mix = 0;
    return;
  }
  if (role.empty()) role = from;
  blendRole = to;
  mix = a;
}

}  // namespace sl
