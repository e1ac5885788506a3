// The director checks of what the shots frame at their word and landing:
// subjects in frame, the very first frame, and the table's front edge.
#include <algorithm>
#include <cmath>

#include "director_steps.h"
#include "scene/shot_framing.h"
#include "scene/shot_kinds.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// When names repeat the last entry wins; -1 means no entry has the name.
template <class T>
int lastNamed(const std::vector<T>& list, const std::string& name) {
  int found = -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) found = int(i);
  return found;
}

// When a truck or fly-past is halfway on its eased way.
double easedHalf(const StageShot& s) {
  // Thirty halvings narrow the span to about a billionth of the move, with lo kept where the ease
  // is still under one half; this relies on shotEase rising. If the ease passes one half at 0.5, a
  // move from 2 s to 6 s gives 4 s.
  double lo = 0, hi = 1;
  for (int k = 0; k < 30; ++k) {
    const double mid = (lo + hi) / 2;
    if (shotEase(mid) < 0.5) lo = mid;
    else hi = mid;
  }
  return s.moveStart + (s.moveEnd - s.moveStart) * lo;
}

// Looks the name up among the cards first, then among the surfaces. A name found in neither, or a
// card with no quad at t, is passed over without a text.
void subjectInFrame(DirectorRun& run, const StageShot& shot, const std::string& name, double t,
                    const StageView& view) {
  const StageDef& stage = run.stage;
  const int card = lastNamed(stage.cards, name);
  std::optional<CardQuad> quad;
  V3 middle;
  if (card >= 0) {
    quad = cardQuadAt(stage, stage.cards[std::size_t(card)], t);
    if (!quad) return;
    middle = quad->centre;
  } else {
    const int surface = lastNamed(stage.surfaces, name);
    if (surface < 0) return;
    const StageSurface& f = stage.surfaces[std::size_t(surface)];
    // An upright surface stretches upwards from its origin by its depth, so its middle lies half
    // of that higher.
    middle = surfaceFrame(f).origin;
    if (StageSurface::isUpright(f)) middle.y += f.depth / 2;
  }
  const auto p = projectToView(view, middle);
  // The frame's edges lie at -1 and 1, so the middle must keep clear of the outer 5%. The return
  // below keeps it to one text per name and time.
  if (!p || std::fabs(p->x) > 0.95 || std::fabs(p->y) > 0.95) {
    run.out.add(directorText("shot \"%s\": its subject \"%s\" isn't in frame at %.2f s (move the camera with "
                             "\"distance\" or \"height\", or pick another kind)",
                             shot.name.c_str(), name.c_str(), t));
    return;
  }
  // A surface is judged by its middle alone. A card goes on to the corner count, where two corners
  // no more than 5% past the edge are enough to pass.
  if (!quad) return;
  int seen = 0;
  for (const V3& c : {quad->c0, quad->c1, quad->c2, quad->c3}) {
    const auto q = projectToView(view, c);
    if (q && std::fabs(q->x) <= 1.05 && std::fabs(q->y) <= 1.05) ++seen;
  }
  if (seen <= 1)
    run.out.add(directorText("shot \"%s\": only part of \"%s\" is in frame at %.2f s (try a larger \"distance\")",
                             shot.name.c_str(), name.c_str(), t));
}

}  // namespace

RayBasis rayBasis(const StageCamera& camera) {
  RayBasis b;
  b.eye = camera.eye;
  b.forward = v3Normalize(camera.look - camera.eye);
  // Looking almost straight up or down, within about 6 degrees, forward and the world's up are
  // nearly parallel and their cross product shrinks towards zero; another reference keeps right
  // well defined.
  const V3 reference = std::fabs(b.forward.y) > 0.995 ? V3{0, 0, -1} : V3{0, 1, 0};
  b.right = normalize(cross(b.forward, reference));
  b.up = cross(b.right, b.forward);
  // The lens is the full angle of view from bottom to top, in degrees: 90 gives a tanHalf of 1.
  b.tanHalf = std::tan(camera.lens / 2 * kDegree);
  return b;
}

// Rays go through cell centres, with row 0 at the bottom and column 0 at the left. Of 18 rows, row
// 0 lies at 0.5 / 9 - 1 = -0.944 of the half height and row 17 at +0.944.
V3 gridRay(const RayBasis& b, int r, int rows, int c, int columns) {
  const double vr = ((r + 0.5) / (rows / 2.0) - 1) * b.tanHalf;
  const double uc = ((c + 0.5) / (columns / 2.0) - 1) * b.tanHalf * kCheckAspect;
  return normalize(b.forward + b.up * vr + b.right * uc);
}

// The order matters to callers: c1 and c3 are the two neighbours of c0, so the list runs around
// the card's outline.
std::vector<V3> quadCorners(const CardQuad& q) { return {q.c0, q.c1, q.c2, q.c3}; }

void checkSubjectsInFrame(DirectorRun& run) {
  for (const StageShot& shot : run.stage.shots) {
    std::vector<std::string> names;
    // A rack has two subjects, and both must be in frame at each time looked at.
    if (shot.kind == ShotRack) {
      if (!shot.from.empty()) names.push_back(shot.from);
      if (!shot.to.empty()) names.push_back(shot.to);
    } else if (!shot.subject.empty()) {
      names.push_back(shot.subject);
    }
    if (names.empty()) continue;
    const bool travels = shot.kind == ShotTruck || shot.kind == ShotFlyPast;
    // A travelling shot passes its subject, so its earlier time is dropped below and it is judged
    // at the eased halfway point. Other shots are judged just after arrive and again midway
    // between arrive and end.
    const double b = travels ? easedHalf(shot) : (shot.arrive + shot.end) / 2;
    for (const double t : {shot.arrive + 0.01, b}) {
      if (t > run.world.duration || (travels && t < b - 1e-6)) continue;
      const StageView view = stageViewAt(run.world, t);
      for (const std::string& name : names) subjectInFrame(run, shot, name, t, view);
    }
  }
}

void checkFirstFrame(DirectorRun& run) {
  const StageDef& stage = run.stage;
  // The stage must have at least one shot: front() on an empty list is undefined.
  const StageShot& first = stage.shots.front();
  if (first.moveStart > 0.05 || first.kind == ShotKeys) return;
  const StageCamera camera = stageCameraAt(run.world, 0);
  const RayBasis basis = rayBasis(camera);
  std::vector<std::vector<V3>> quads;
  for (const StageCard& card : stage.cards)
    if (const auto q = cardQuadAt(stage, card, 0)) quads.push_back(quadCorners(*q));
  int hits = 0;
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 32; ++c) {
      const V3 ray = gridRay(basis, r, 18, c, 32);
      double s = 0;
      if (std::any_of(quads.begin(), quads.end(), [&](const std::vector<V3>& q) { return rayHitsQuad(basis.eye, ray, q, s); }))
        ++hits;
    }
  // 18 rows of 32 rays make 576; 69 hits are 11.98% and fall under the 12% limit below, 70 hits
  // pass it.
  const double coverage = hits / 576.0;
  const StageView view = stageViewAt(run.world, 0);
  double biggest = 0;
  for (const StageCard& card : stage.cards) {
    const auto q = cardQuadAt(stage, card, 0);
    if (!q || !inFrame(projectToView(view, q->centre))) continue;
    // The frame's height in world units at the card's depth. The floor of 0.05 keeps the divisions
    // below from meeting zero or a negative depth.
    const double frameHeight = std::max(dot(q->centre - view.eye, view.forward), 0.05) * 2 * basis.tanHalf;
    // A card bigger than the frame is a backdrop, not a subject.
    if (std::max(2 * card.boundsHalfWidth, 2 * card.boundsHalfHeight) * card.scale / frameHeight > 1.5) continue;
    biggest = std::max(biggest, std::max(length(q->c1 - q->c0), length(q->c3 - q->c0)) / frameHeight);
  }
  // Either one is enough to pass: many small things that cover the frame together, or a single
  // card that stands at least 30% high or wide, measured against the frame's height.
  if (coverage < 0.12 && biggest < 0.3)
    run.out.add(directorText("the first frame is weak: at 0 s things cover only %.0f%% of the frame (the biggest %.0f%% "
                             "of its height): open on the subject or on an event, big and readable from frame 0 (a "
                             "push-in that starts close, the first object entering), not an empty wall or table",
                             coverage * 100, biggest * 100));
  // The limit is the cosine of 30 degrees: forward lies within 30 degrees of straight down. A
  // top-down shot that gives its "why" is let through.
  if (basis.forward.y < -0.8660254037844386 && !(first.kind == ShotTopDown && !first.why.empty()))
    run.out.add(directorText("the first frame looks straight down on the set: an unexplained view from above; open at "
                             "the subject's height (a top-down opening needs the voice to say why: a map, a plan)"));
}

void checkFrontEdge(DirectorRun& run) {
  const StageDef& stage = run.stage;
  const std::vector<StageShot>& shots = stage.shots;
  const StageShot& first = shots.front();
  int surface = lastNamed(stage.surfaces, first.subject);
  if (surface < 0) {
    // A subject may name a part of a card: "map/river" gives "map". Without a slash find returns
    // npos and substr keeps the whole name.
    const std::string head = first.subject.substr(0, first.subject.find('/'));
    for (const StageCard& card : stage.cards)
      if (card.name == head && card.surface >= 0 && std::size_t(card.surface) < stage.surfaces.size()) {
        surface = card.surface;
        break;
      }
  }
  if (surface < 0)
    for (std::size_t i = 0; i < stage.surfaces.size() && surface < 0; ++i)
      if (stage.surfaces[i].kind == "table") surface = int(i);
  if (surface < 0) return;
  const StageSurface& table = stage.surfaces[std::size_t(surface)];
  if (table.kind != "table" || !table.shown) return;
  const double s = std::max(first.moveStart, 0.0);
  // The span ends with the second shot, or the first if it is alone, but not past the sweep's own
  // end; the tiny addition keeps a last step that rounding would drop.
  const double e = std::min(run.until, shots.size() > 1 ? shots[1].end : first.end) + 1e-9;
  const SurfaceFrame frame = surfaceFrame(table);
  for (std::size_t k = 0; s <= e && s + double(k) * 0.25 <= e; ++k) {
    const StageView view = stageViewAt(run.world, s + double(k) * 0.25);
    for (int i = 0; i <= 8; ++i) {
      // Nine points from one end of the front edge to the other, at -0.5 to 0.5 of the width. One
      // of them in frame at any step settles the check, so the text is written only when the whole
      // loop finds none.
      const V3 p = frame.origin + frame.across * ((i * 0.125 - 0.5) * table.width) - frame.second * (table.depth / 2);
      if (inFrame(projectToView(view, p))) return;
    }
  }
  run.out.add(directorText("the set's first two shots (from \"%s\") never show the front edge of \"%s\": show where "
                           "things stand once, early (the table's edge in frame, a lower camera), or everything looks "
                           "floaty",
                           first.name.c_str(), table.name.c_str()));
}

}  // namespace deduv
