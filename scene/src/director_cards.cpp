// The director checks that follow each card over the time line: how
// steeply or edge-on the camera sees it, whether the eye passes through
// it, whether a working model is ever seen whole, and whether a card with
// words stays readable long enough.
#include <algorithm>
#include <cmath>

#include "director_steps.h"

namespace deduv {
namespace {

// Keeps the first and last sighting only, so a card noted at 1 s and again at 5 s has the span 1
// to 5 whatever happened between. The times must be passed in rising order.
void note(std::map<std::string, CardSpan>& records, const std::string& name, double t) {
  auto [it, added] = records.try_emplace(name, CardSpan{t, t});
  if (!added) it->second.last = t;
}

// A corner outside the frame is enough for false, so a card that overfills the frame doesn't count
// as whole.
bool allCornersInFrame(const StageView& view, const CardQuad& q) {
  for (const V3& c : {q.c0, q.c1, q.c2, q.c3})
    if (!inFrame(projectToView(view, c))) return false;
  return true;
}

// Whether some shot holds still at t (a little after its landing).
bool someShotHolds(const StageDef& stage, double t) {
  // Leaves 0.2 s after the move for the picture to settle; a shot that ends sooner than that after
  // landing has no hold at all.
  for (const StageShot& s : stage.shots)
    if (s.moveEnd + 0.2 <= t && t < s.end) return true;
  return false;
}

// The texts of the pieces the card shows, in scene order, joined by a space.
std::string cardText(const World& world, const StageCard& card) {
  // Pieces with no text add no space either, which checkReadableCards relies on when it counts
  // spaces to get the number of words.
  std::string text;
  for (const int32_t i : card.pieces) {
    if (i < 0 || std::size_t(i) >= world.pieces.size() || world.pieces[std::size_t(i)].text.empty()) continue;
    if (!text.empty()) text += ' ';
    text += world.pieces[std::size_t(i)].text;
  }
  return text;
}

}  // namespace

// Walks the sampled views once, one every 0.125 s, and tests all the cards against each. The
// result is only collected here; writeCardViews turns it into messages.
CardViewRecords collectCardViews(DirectorRun& run) {
  CardViewRecords records;
  const StageDef& stage = run.stage;
  const std::vector<StageView>& views = run.views();
  if (views.empty()) return records;
  V3 previous = views.front().eye;
  for (std::size_t i = 0; i < views.size(); ++i) {
    const double t = double(i) * 0.125;
    const StageView& view = views[i];
    for (const StageCard& card : stage.cards) {
      const auto q = cardQuadAt(stage, card, t);
      if (!q) continue;
      const V3& middle = q->centre;
      const auto m = projectToView(view, middle);
      bool inView = m && std::fabs(m->x) < 1 && std::fabs(m->y) < 1;
      // The middle has to be inside the frame, but the corners need only project, so a card partly
      // cut by the edge is still judged.
      for (const V3& c : {q->c0, q->c1, q->c2, q->c3}) inView = inView && projectToView(view, c).has_value();
      // The longer side as a share of the view at the card's depth: a side of 1 at depth 5 with
      // tanHalf 0.5 gives 0.2. Cards too small to matter are left out by the thresholds below.
      const double size = std::max(length(q->c1 - q->c0), length(q->c3 - q->c0)) /
                          std::max(dot(middle - view.eye, view.forward), 0.01) / (2 * view.tanHalf);
      // 0.6428 is the sine of 40 degrees, compared with the vertical part of the direction from
      // card to eye. Cards that lie, march or have begun to sink are exempt.
      if (inView && size > 0.05 && card.pose == "stand" && card.lieAt(t) < 0.5 && card.marchPath.empty() &&
          (!card.sinkOn || t < card.sinkStart) && std::fabs(normalize(view.eye - middle).y) > 0.6427876096865393)
        note(records.steep, card.name, t);
      // 0.2588 is the cosine of 75 degrees: the angle between the card's normal and the line of
      // sight is larger than that.
      if (inView && size > 0.08 && !card.facesCamera && card.pose != "lie" &&
          std::fabs(dot(q->normal, normalize(middle - view.eye))) < 0.25881904510252074)
        note(records.edgeOn, card.name, t);
      // Only the first pass through a card is kept. The first sample has no earlier eye position
      // to draw a step from.
      if (t > 0 && !records.passes.count(card.name)) {
        const V3 s = view.eye - previous;
        const double k = dot(s, q->normal);
        if (std::fabs(k) > 1e-9) {
          // How far along the eye's step the card's plane is met: 2 units in front and a step of 3
          // straight through gives 2/3. A value outside 0..1 means the plane wasn't reached in
          // this step. u and v then tell whether that point lies within the card's edges.
          const double lambda = dot(q->c0 - previous, q->normal) / k;
          if (lambda >= 0 && lambda <= 1) {
            const V3 x = previous + s * lambda;
            const V3 e1 = q->c1 - q->c0, e2 = q->c3 - q->c0;
            const double u = dot(x - q->c0, e1) / dot(e1, e1), v = dot(x - q->c0, e2) / dot(e2, e2);
            if (u >= 0 && u <= 1 && v >= 0 && v <= 1) records.passes[card.name] = t;
          }
        }
      }
    }
    // Updated after all the cards, so that they are tested against the same step of the eye.
    previous = view.eye;
  }
  return records;
}

void writeCardViews(DirectorRun& run, const CardViewRecords& records) {
  // A sample stands for the 0.125 s that follow it, hence the addition: a single sighting at 3 s
  // is reported as 3 to 3.125.
  for (const auto& [name, span] : records.steep)
    run.out.add(directorText("the camera looks down on standing card \"%s\" from more than 40 degrees above, %.2f to "
                             "%.2f s: it shows squashed, a sliver; keep the camera nearer its height (under ~30 "
                             "degrees), or lay it down (\"lieDown\") if the view must be from above",
                             name.c_str(), span.first, span.last + 0.125));
  for (const auto& [name, span] : records.edgeOn)
    run.out.add(directorText("card \"%s\" is seen nearly edge-on (more than 75 degrees from face-on) from %.2f to %.2f "
                             "s: keep the camera more in front of it, or give it a \"turn\" towards the camera",
                             name.c_str(), span.first, span.last + 0.125));
  for (const auto& [name, t] : records.passes)
    run.out.add(directorText("the camera passes through card \"%s\" at about %.2f s: move the card, or the shot "
                             "(\"distance\", \"height\", \"side\")",
                             name.c_str(), t));
}

void checkWorkingModels(DirectorRun& run) {
  const std::vector<StageView>& views = run.views();
  for (const StageCard& card : run.stage.cards) {
    const Drawing* d = cardDrawing(run.world, card);
    if (!d || !d->fromSystem) continue;
    bool whole = false;
    // One sample with all four corners in frame is enough and ends the search. A card that has no
    // quad at any sample counts as not seen whole.
    for (std::size_t i = 0; i < views.size() && !whole; ++i) {
      const auto q = cardQuadAt(run.stage, card, double(i) * 0.125);
      whole = q && allCornersInFrame(views[i], *q);
    }
    if (!whole)
      run.out.add(directorText("the working model on card \"%s\" is never seen whole: show the whole system at least "
                               "once (ideally at the payoff, with the whole flow running): a wide on it, or a pull-out "
                               "(\"motive\": \"reveal\")",
                               card.name.c_str()));
  }
}

void checkReadableCards(DirectorRun& run) {
  const StageDef& stage = run.stage;
  const std::vector<StageView>& views = run.views();
  for (const StageCard& card : stage.cards) {
    const std::string text = cardText(run.world, card);
    if (text.empty()) continue;
    const int words = 1 + int(std::count(text.begin(), text.end(), ' '));
    // Three words a second plus half a second to find the card, but at least 1.5 s: six words need
    // 2.5 s, and three or fewer get the minimum.
    const double need = std::max(words / 3.0 + 0.5, 1.5);
    int readable = 0;
    double cutAt = -1;
    for (std::size_t i = 0; i < views.size(); ++i) {
      const double t = double(i) * 0.125;
      // A screen card isn't looked at through the stage camera, so being shown is all it takes to
      // count as readable.
      if (card.screen) {
        readable += cardPoseAt(stage, card, t, nullptr, true).shown;
        continue;
      }
      const auto q = cardQuadAt(stage, card, t);
      if (!q) continue;
      const StageView& view = views[i];
      const auto m = projectToView(view, q->centre);
      // With its middle this near the edge or beyond it, a card counts neither as readable nor as
      // cut; it is taken to be entering or leaving.
      if (!m || std::fabs(m->x) > 0.9 || std::fabs(m->y) > 0.9) continue;
      const bool whole = allCornersInFrame(view, *q);
      const double depth = std::max(dot(q->centre - view.eye, view.forward), 0.01);
      // The shorter side as a share of the view, reduced by the cosine of the viewing angle: a
      // side of 0.5 at depth 5 with tanHalf 0.5 gives 0.1 face-on and 0.05 when turned by 60
      // degrees.
      const double face = std::fabs(dot(q->normal, normalize(view.eye - q->centre))) *
                          std::min(length(q->c1 - q->c0), length(q->c3 - q->c0)) / (depth * 2 * view.tanHalf);
      if (whole && face > 0.025) ++readable;
      // Only the first cut during a hold is kept; an edge crossing the frame while the camera
      // moves is no fault.
      if (!whole && cutAt < 0 && someShotHolds(stage, t)) cutAt = t;
    }
    const double seconds = 0.125 * readable;
    const std::string shown = cutAtLetter(text, 40);
    if (cutAt >= 0)
      run.out.add(directorText("card \"%s\" (\"%s\") is cut by the frame's edge at %.2f s (its middle is in frame, an "
                               "edge isn't): move it nearer the shot's subject, make it smaller, or frame wider",
                               card.name.c_str(), shown.c_str(), cutAt));
    // The small tolerance lets a card pass that has exactly the time it needs. This is separate
    // from the cut above, so a card can get both messages.
    if (need > seconds + 1e-6)
      run.out.add(directorText("card \"%s\" (\"%s\") is readable on screen for only %.1f s (it needs about %.1f s for %d "
                               "word%s): keep it in frame longer, bigger, or more face-on%s",
                               card.name.c_str(), shown.c_str(), seconds, need, words, words == 1 ? "" : "s",
                               readable == 0 ? " (it is never readable: too small, edge-on or out of frame)" : ""));
  }
}

}  // namespace deduv
