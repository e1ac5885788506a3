// The director checks of each shot once it has settled: blur, size,
// hiding, depth of field, map views and empty background; and of shots on
// a card, whether it stays in frame during the move and shows big enough.
#include <algorithm>
#include <cmath>

#include "director_steps.h"
#include "scene/shot_framing.h"
#include "scene/shot_kinds.h"
#include "scene/stage_subjects.h"

namespace deduv {
namespace {

// The last card of that name wins, -1 if there is none; checkCardSubjects instead takes the first
// one that isn't a screen card.
int lastCardNamed(const StageDef& stage, const std::string& name) {
  int found = -1;
  for (std::size_t i = 0; i < stage.cards.size(); ++i)
    if (stage.cards[i].name == name) found = int(i);
  return found;
}

// What the checks of one shot share, worked out once in checkSettledShots. It is filled by
// position there, so the order of the fields matters.
struct Settled {
  // Held by reference: a Settled must not outlive the stage's list of shots.
  const StageShot& shot;
  double ts = 0;
  StageCamera camera;
  RayBasis basis;
  double focal = 0;  // pixels: 540 / tan(lens / 2)
  // What should be sharp: a rack's "to", otherwise the shot's focus, otherwise its subject. Empty
  // when the shot names none of these, and then blur and depthOfField do nothing.
  std::string focusName;
};

void blur(DirectorRun& run, const Settled& s) {
  if (s.focusName.empty()) return;
  std::vector<V3> points;
  // A flat subject yields corners and is judged by its worst one, with up to 2.5 px allowed.
  // Anything else falls through to its centre, with a limit of 2 px.
  if (subjectCorners(run.stage, s.focusName, s.ts, points)) {
    double worst = 0;
    for (const V3& p : points) worst = std::max(worst, blurAtPoint(s.camera, s.basis.forward, s.focal, p));
    if (worst > 2.5)
      run.out.add(directorText("shot \"%s\": \"%s\" is flat but blurs %.1f px at its far or near end at %.2f s (1080p): "
                               "a flat subject should be sharp end to end; leave \"aperture\" and \"focus\" to the "
                               "engine, or lower \"aperture\"",
                               s.shot.name.c_str(), s.focusName.c_str(), worst, s.ts));
    return;
  }
  V3 centre, facing;
  double size = 0, floor = 0;
  subjectAt(run.stage, s.focusName, s.ts, centre, size, facing, floor);
  const double b = blurAtPoint(s.camera, s.basis.forward, s.focal, centre);
  if (b > 2)
    run.out.add(directorText("shot \"%s\": its subject \"%s\" is out of focus (%.1f px blur at 1080p) at %.2f s: focus "
                             "on it (\"focus\") or lower \"aperture\"",
                             s.shot.name.c_str(), s.focusName.c_str(), b, s.ts));
}

// Measures each card's longer side against the frame's height at that card's own depth, then
// judges the set by one of its larger cards.
void wholeSetSize(DirectorRun& run, const Settled& s) {
  std::vector<double> sizes;
  for (const StageCard& card : run.stage.cards) {
    if (card.screen) continue;
    const auto q = cardQuadAt(run.stage, card, s.ts);
    if (!q) continue;
    const double depth = dot(q->centre - s.basis.eye, s.basis.forward);
    // Cards behind the eye or almost at it are left out; dividing by such a depth would give a
    // negative or huge size.
    if (!(depth > 0.05)) continue;
    const double size = std::max(length(q->c1 - q->c0), length(q->c3 - q->c0)) / (2 * s.basis.tanHalf * depth);
    // A card at 90% of the frame's height or more would pass for the set's biggest thing and hide
    // that the rest is small.
    if (size < 0.9) sizes.push_back(size);
  }
  const std::size_t n = sizes.size();
  if (n < 3) return;
  // Sorted upwards so the pick below can count back from the end: of 3 cards it takes the biggest,
  // of 4 the second biggest, and from 8 on the third biggest.
  std::sort(sizes.begin(), sizes.end());
  // Near the biggest, but past at most the two largest.
  const double v = sizes[n - 1 - std::min<std::size_t>(n / 4, 2)];
  if (v < 0.12)
    run.out.add(directorText("shot \"%s\" (the whole set) shows every thing small at %.2f s (the biggest about %.0f%% of "
                             "the frame): frame a part of the set instead (a surface or the first thing as "
                             "\"subject\"), or make the set more compact",
                             s.shot.name.c_str(), s.ts, v * 100));
}

void subjectSize(DirectorRun& run, const Settled& s) {
  V3 centre, facing;
  double size = 0, floor = 0, width = 0, height = 0;
  subjectAt(run.stage, s.shot.subject, s.ts, centre, size, facing, floor, &width, &height);
  // The frame's height in world units at the subject's depth; the floor keeps a subject at or
  // behind the eye from dividing by zero or less.
  const double h = std::max(dot(centre - s.basis.eye, s.basis.forward), 0.001) * 2 * s.basis.tanHalf;
  // The better of the two shares counts, so a long, low subject passes on its width. With h at 4,
  // a height of 0.3 is 7.5% and falls short unless the width makes up for it.
  const double share = std::max(width / (h * kCheckAspect), height / h);
  if (share < 0.08)
    run.out.add(directorText("shot \"%s\": its subject \"%s\" fills only %.0f%% of the frame at %.2f s: too small to "
                             "read; come closer (\"distance\") or pick a closer kind",
                             s.shot.name.c_str(), s.shot.subject.c_str(), share * 100, s.ts));
}

// Tests five points of the subject's card for another card between them and the eye. Subjects that
// aren't cards are passed over.
void hiding(DirectorRun& run, const Settled& s) {
  const StageDef& stage = run.stage;
  const int own = lastCardNamed(stage, s.shot.subject);
  if (own < 0) return;
  const auto q = cardQuadAt(stage, stage.cards[std::size_t(own)], s.ts);
  if (!q) return;
  struct Other {
    std::size_t index;
    CardQuad quad;
  };
  std::vector<Other> others;
  for (std::size_t i = 0; i < stage.cards.size(); ++i) {
    if (int(i) == own || stage.cards[i].screen) continue;
    if (const auto o = cardQuadAt(stage, stage.cards[i], s.ts)) others.push_back({i, *o});
  }
  const V3 m = q->centre;
  // The middle and four points 60% of the way to the corners, so something that only overlaps the
  // subject's rim doesn't count.
  const V3 points[5] = {m, m + (q->c0 - m) * 0.6, m + (q->c1 - m) * 0.6, m + (q->c2 - m) * 0.6,
                        m + (q->c3 - m) * 0.6};
  const V3& eye = s.basis.eye;
  int hidden = 0;
  std::string behind;
  for (const V3& p : points)
    for (const Other& o : others) {
      const CardQuad& c = o.quad;
      const double d = dot(p - eye, c.normal);
      if (std::fabs(d) < 1e-9) continue;
      // k is how far along the line from the eye (0) to the point (1) the other card's plane is
      // met. The range below drops planes at the eye, behind it, or as good as touching the
      // subject: with the subject 10 units away, a plane met at 9.8 gives 0.98 and is ignored.
      const double k = dot(c.c0 - eye, c.normal) / d;
      if (!(k > 0.02 && k < 0.97)) continue;
      const V3 x = eye + (p - eye) * k;
      const V3 e1 = c.c1 - c.c0, e2 = c.c3 - c.c0;
      // Position on the other card along its two edges, 0 to 1 each. Its outer 15% on every side
      // is not counted as hiding.
      const double u = dot(x - c.c0, e1) / dot(e1, e1), v = dot(x - c.c0, e2) / dot(e2, e2);
      if (u > 0.15 && u < 0.85 && v > 0.15 && v < 0.85) {
        ++hidden;
        behind = stage.cards[o.index].name;
        // One hiding card is enough for a point; without the break, two cards in front of one
        // point would count twice towards the three of five needed.
        break;
      }
    }
  if (hidden >= 3)
    run.out.add(directorText("shot \"%s\": its subject \"%s\" is mostly hidden behind \"%s\" at %.2f s: move or shrink "
                             "\"%s\", or move the camera (\"side\", \"height\")",
                             s.shot.name.c_str(), s.shot.subject.c_str(), behind.c_str(), s.ts, behind.c_str()));
}

void depthOfField(DirectorRun& run, const Settled& s) {
  const StageShot& shot = s.shot;
  std::vector<V3> points;
  // Subjects with corners are left to blur, which wants them sharp from end to end; asking for a
  // shallower focus here would contradict it.
  if (shot.aperture < 0 || shot.depth == "deep" || shot.kind == ShotRack || s.focusName.empty() ||
      subjectCorners(run.stage, s.focusName, s.ts, points))
    return;
  double nearest = 0, farthest = 0;
  // The returned aperture only tells whether there is an answer; what is used are the nearest and
  // farthest depths it fills in.
  const double a = depthAperture(run.stage, s.camera, s.ts, false, false, &nearest, &farthest);
  if (!(a >= 0 && nearest > 0)) return;
  const V3& eye = s.basis.eye;
  // Both depths are tried on the line straight ahead of the camera. If even the blurrier one stays
  // under 2 px, nothing sets the layers apart.
  const double worst = std::max(blurAtPoint(s.camera, s.basis.forward, s.focal, eye + s.basis.forward * farthest),
                                blurAtPoint(s.camera, s.basis.forward, s.focal, eye + s.basis.forward * nearest));
  if (worst < 2)
    run.out.add(directorText("shot \"%s\" (note): its layers sit at different depths (%.2f to %.2f units away) but all "
                             "are sharp at %.2f s (the nearest or farthest blurs only %.1f px): a shallow focus would "
                             "separate them; leave \"aperture\" to the engine or say \"depth\": \"shallow\" (or "
                             "\"deep\" if every layer must read)",
                             shot.name.c_str(), nearest, farthest, s.ts, worst));
}

// Counts, surface by surface, the standing and the flat cards in view when the camera looks down,
// and objects where both kinds share one surface.
void mapMix(DirectorRun& run, const Settled& s) {
  const StageDef& stage = run.stage;
  // The limit is the cosine of 40 degrees: only views within 40 degrees of straight down count. A
  // shot that gives a reason in mixed is exempt.
  if (!(s.basis.forward.y < -0.766044443118978) || !s.shot.mixed.empty()) return;
  // Both lists run parallel to stage.surfaces, so a card's surface index is also its place in
  // them; the range test below must come before any use of it.
  std::vector<int> standing(stage.surfaces.size(), 0), flat(stage.surfaces.size(), 0);
  for (const StageCard& card : stage.cards) {
    if (card.screen || card.surface < 0 || std::size_t(card.surface) >= stage.surfaces.size()) continue;
    if (StageSurface::isUpright(stage.surfaces[std::size_t(card.surface)])) continue;
    const auto q = cardQuadAt(stage, card, s.ts);
    if (!q) continue;
    const V3 r = q->centre - s.basis.eye;
    const double depth = dot(r, s.basis.forward);
    // The depth test has to stand first, since the two after it divide by the depth. Together they
    // keep cards whose centre is within the frame.
    if (!(depth >= 0.05) || std::fabs(dot(r, s.basis.right)) / (depth * s.basis.tanHalf * kCheckAspect) > 1 ||
        std::fabs(dot(r, s.basis.up)) / (depth * s.basis.tanHalf) > 1)
      continue;
    // A card that began standing counts as flat once it has folded at least halfway. A standing
    // card with a march path goes into neither count.
    if (card.pose != "stand" || card.lieAt(s.ts) >= 0.5) ++flat[std::size_t(card.surface)];
    else if (card.marchPath.empty()) ++standing[std::size_t(card.surface)];
  }
  // It takes three standing cards and one flat thing. A surface with a look of its own counts as
  // that flat thing, so no lying card is needed there.
  for (std::size_t i = 0; i < stage.surfaces.size(); ++i)
    if (standing[i] >= 3 && (stage.surfaces[i].look.empty() ? 0 : 1) + flat[i] >= 1)
      run.out.add(directorText("shot \"%s\": looking down on \"%s\" at %.2f s, %d standing card%s mix with the flat "
                               "picture%s: one style per view (map mode): say \"lieDown\": true on the shot that rises "
                               "to it (they fold flat as it rises), or \"mixed\": \"why\" if intended",
                               s.shot.name.c_str(), stage.surfaces[i].name.c_str(), s.ts, standing[i], "s",
                               flat[i] > 0 ? " and lying cards" : ""));
}

void beyondTheMap(DirectorRun& run, const Settled& s) {
  const StageShot& shot = s.shot;
  double depth = 0;
  // Applies only to a subject that has a flat depth and lies flat; for others, space around the
  // subject is no mistake.
  if (!flatSubjectDepth(run.stage, shot.subject, depth) || !subjectLiesFlat(run.stage, shot.subject)) return;
  const int k = shot.kind;
  if (k != ShotWide && k != ShotCraneDown && k != ShotCraneUp && k != ShotOrbit && k != ShotTopDown) return;
  std::vector<double> times;
  // An orbit changes its view all the way, so its second half is sampled: a move from 4 s to 8 s
  // is looked at at 6, 7 and 8 s. The other kinds are judged at the settled time only.
  if (k == ShotOrbit)
    for (const double f : {0.5, 0.75, 1.0})
      times.push_back(std::min(shot.moveStart + (shot.moveEnd - shot.moveStart) * f, run.world.duration));
  else
    times.push_back(s.ts);
  for (const double t : times) {
    const RayBasis b = rayBasis(stageCameraAt(run.world, t));
    std::vector<V3> corners;
    subjectCorners(run.stage, shot.subject, t, corners);
    int misses = 0, top = 0, bottom = 0, left = 0, right = 0;
    for (int r = 0; r < 18; ++r)
      for (int c = 0; c < 32; ++c) {
        double hit = 0;
        // Without exactly four corners the quad test is skipped and every ray counts as a miss.
        if (corners.size() == 4 && rayHitsQuad(b.eye, gridRay(b, r, 18, c, 32), corners, hit)) continue;
        ++misses;
        // Row 0 is the bottom of the frame, so rows 15 to 17 are its top. The top and bottom bands
        // hold 3 x 32 = 96 rays each, the left and right bands 5 x 18 = 90, which are the divisors
        // below. A ray in a corner counts in two bands.
        top += r >= 15;
        bottom += r <= 2;
        left += c <= 4;
        right += c >= 27;
      }
    // Fires from 116 misses of 576, just over 20%, or when more than half of the top band misses,
    // even if the total is small.
    if (!(misses / 576.0 > 0.2 || top / 96.0 > 0.5)) continue;
    // Names the band with the largest share of misses. On equal shares the bottom beats the top,
    // and left or right must be strictly larger to take over.
    const char* side = top / 96.0 > bottom / 96.0 ? "top" : "bottom";
    double share = std::max(top, bottom) / 96.0;
    if (left / 90.0 > share) side = "left", share = left / 90.0;
    if (right / 90.0 > share) side = "right";
    run.out.add(directorText("shot \"%s\": %.0f%% of the frame at %.2f s is beyond \"%s\" (empty table or background, "
                             "most at the %s): a map shot keeps the map filling the frame; come closer (\"distance\"), "
                             "look down more, or leave the framing to the engine",
                             shot.name.c_str(), misses / 576.0 * 100, t, shot.subject.c_str(), side));
    // The first bad time is enough: an orbit gets one text, not three.
    return;
  }
}

bool rayHitsSurface(const StageSurface& f, const V3& eye, const V3& ray) {
  const SurfaceFrame frame = surfaceFrame(f);
  // As in subjectInFrame, an upright surface's centre lies half its depth above its origin; the
  // half-extent test at the end needs a true centre.
  V3 centre = frame.origin;
  if (frame.upright) centre.y += f.depth / 2;
  const double d = dot(ray, frame.normal);
  // A ray almost parallel to the surface has no usable meeting point, and one met at k of 0 or
  // less lies behind the eye.
  if (std::fabs(d) < 1e-6) return false;
  const double k = dot(centre - eye, frame.normal) / d;
  if (!(k > 0)) return false;
  const V3 x = eye + ray * k - centre;
  return std::fabs(dot(x, frame.across)) <= f.width / 2 && std::fabs(dot(x, frame.second)) <= f.depth / 2;
}

bool rayHitsCard(const CardQuad& q, const V3& eye, const V3& ray) {
  const double d = dot(ray, q.normal);
  if (std::fabs(d) < 1e-6) return false;
  const double k = dot(q.c0 - eye, q.normal) / d;
  if (!(k > 0)) return false;
  const V3 x = eye + ray * k - q.c0;
  const V3 e1 = q.c1 - q.c0, e2 = q.c3 - q.c0;
  // Measured from the corner c0 along the edges to c1 and c3, so the card spans 0 to 1 in both.
  // This holds because those edges meet at a right angle.
  const double u = dot(x, e1) / dot(e1, e1), v = dot(x, e2) / dot(e2, e2);
  return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

void emptyBackground(DirectorRun& run, const Settled& s) {
  std::vector<CardQuad> quads;
  for (const StageCard& card : run.stage.cards)
    if (const auto q = cardQuadAt(run.stage, card, s.ts)) quads.push_back(*q);
  int misses = 0;
  // A coarser grid than the map check's: 9 x 16 = 144 rays. The text needs more than 57.6 misses,
  // so 58 or more.
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 16; ++c) {
      const V3 ray = gridRay(s.basis, r, 9, c, 16);
      bool hit = false;
      for (const StageSurface& f : run.stage.surfaces)
        if (f.shown && rayHitsSurface(f, s.basis.eye, ray)) {
          hit = true;
          break;
        }
      for (std::size_t i = 0; i < quads.size() && !hit; ++i) hit = rayHitsCard(quads[i], s.basis.eye, ray);
      misses += !hit;
    }
  if (misses > 0.4 * 144)
    run.out.add(directorText("shot \"%s\": %.0f%% of the frame is empty background at %.2f s: frame the set without "
                             "void (lower the camera's angle onto the surfaces, come closer, or add a wall or a sky "
                             "card)",
                             s.shot.name.c_str(), misses / 144.0 * 100, s.ts));
}

// For these kinds checkCardSubjects accepts a subject at 8% of the frame's height; the others need
// 20%.
bool wideKind(int32_t kind) {
  return kind == ShotWide || kind == ShotPullOut || kind == ShotCraneUp || kind == ShotTruck || kind == ShotTopDown ||
         kind == ShotFlyPast;
}

}  // namespace

void checkSettledShots(DirectorRun& run) {
  for (const StageShot& shot : run.stage.shots) {
    if (shot.kind == ShotKeys) continue;
    // Other shots are judged midway between the end of the move and the end of the shot: landing
    // at 3 s and ending at 5 s gives 4 s. If the shot ends before its move does, the move's end is
    // taken.
    const bool rack = shot.kind == ShotRack;
    // A rack cut away before its pull has settled is judged a frame before its end: at the end
    // itself the next shot's camera is already on screen.
    double ts = rack ? std::min(shot.moveEnd + shot.rackSeconds + 0.05,
                                std::max(shot.cutTime, shot.end - 1.0 / 24))
                     : (shot.moveEnd + std::max(shot.end, shot.moveEnd)) / 2;
    // No time past the scene's duration is looked at, and a shot left with a negative time is
    // skipped.
    ts = std::min(ts, run.world.duration);
    if (ts < 0) continue;
    Settled s{shot, ts, stageCameraAt(run.world, ts), {}, 0, {}};
    s.basis = rayBasis(s.camera);
    // 540 is half the height of a 1080-line frame, so blur comes out in pixels at 1080p.
    s.focal = 540 / s.basis.tanHalf;
    s.focusName = rack ? shot.to : !shot.focus.empty() ? shot.focus : shot.subject;
    blur(run, s);
    // A shot without a subject is about the whole set. A rack without one gets neither size check,
    // as its "from" and "to" say what it shows.
    if (shot.subject.empty() && !rack) {
      wholeSetSize(run, s);
    } else if (!shot.subject.empty()) {
      subjectSize(run, s);
      hiding(run, s);
    }
    depthOfField(run, s);
    mapMix(run, s);
    beyondTheMap(run, s);
    emptyBackground(run, s);
  }
}

void checkCardSubjects(DirectorRun& run) {
  const StageDef& stage = run.stage;
  for (const StageShot& shot : stage.shots) {
    if (shot.subject.empty()) continue;
    const StageCard* card = nullptr;
    // Screen cards are skipped, so the first other card of that name is the one followed.
    for (const StageCard& c : stage.cards)
      if (c.name == shot.subject && !c.screen) {
        card = &c;
        break;
      }
    if (!card) continue;
    const int32_t k = shot.kind;
    // Moves of 0.2 s or less are too brief to judge. Samples start one step into the move and stop
    // before its end: from 2 s to 2.5 s they fall at 2.125, 2.25 and 2.375 s.
    if (k != ShotTruck && k != ShotFlyPast && k != ShotHold && k != ShotKeys && shot.moveEnd > shot.moveStart + 0.2)
      for (std::size_t i = 1;; ++i) {
        const double t = shot.moveStart + double(i) * 0.125;
        if (!(t < shot.moveEnd - 1e-6) || t > run.until) break;
        const auto q = cardQuadAt(stage, *card, t);
        // A time at which the card has no quad is passed over, not counted as leaving the frame.
        if (!q || inFrame(projectToView(stageViewAt(run.world, t), q->centre))) continue;
        run.out.add(directorText("shot \"%s\": its subject \"%s\" leaves the frame during the move at %.2f s: every "
                                 "frame of a move should still show what it's about (start it nearer the subject, a "
                                 "shorter move, or a cut)",
                                 shot.name.c_str(), shot.subject.c_str(), t));
        // Only the first time out of frame is reported; the size check below still runs for the
        // same shot.
        break;
      }
    const bool wide = wideKind(k);
    const double need = wide ? 0.08 : 0.2;
    // Just after the landing, when the card should be at the size the move was meant to reach.
    const double t = std::min(shot.moveEnd + 0.05, run.world.duration);
    if (t < 0) continue;
    const auto q = cardQuadAt(stage, *card, t);
    if (!q) continue;
    const StageView view = stageViewAt(run.world, t);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    bool all = true;
    for (const V3& c : {q->c0, q->c1, q->c2, q->c3}) {
      const auto p = projectToView(view, c);
      // A corner that can't be projected leaves no true box on screen, so the size is not judged
      // at all.
      if (!p) {
        all = false;
        break;
      }
      x0 = std::min(x0, p->x), x1 = std::max(x1, p->x), y0 = std::min(y0, p->y), y1 = std::max(y1, p->y);
    }
    if (!all) continue;
    const double extent = std::max((x1 - x0) / 2 * 9 / 16, (y1 - y0) / 2);
    if (extent < need)
      run.out.add(directorText("shot \"%s\": its subject \"%s\" fills only %.0f%% of the frame's height at %.2f s: too "
                               "small to read (a %s should show it at least %.0f%% high: come closer with "
                               "\"distance\", or a larger card)",
                               shot.name.c_str(), shot.subject.c_str(), extent * 100, t, wide ? "wide" : "close shot",
                               need * 100));
  }
}

}  // namespace deduv
