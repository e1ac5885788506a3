// The director check of labels in drawings on cards that the frame's edge
// cuts through: forgiven while the camera moves, unless it lasts.
#include <cmath>

#include "director_steps.h"

namespace deduv {
namespace {

// Whether the label's box is partly in frame and partly out at t.
bool labelCut(const DirectorRun& run, const StageCard& card, const Drawing& d, const DrawingLabel& label,
              double position, const StageView& view, double t) {
  // A label can't be cut before it shows: its card must be shown and the drawing must have got
  // past the label's position.
  const CardPose pose = cardPoseAt(run.stage, card, t, nullptr, true);
  if (!pose.shown || !(d.drawnLengthAt(t, d.totalLength) > position + 1e-9)) return false;
  double dx = 0, dy = 0, opacity = 1;
  // The part's shift is added to the box below, so a moved label is tested where it stands. At an
  // opacity of 0.3 or less it counts as unseen.
  d.partStateAt(label.part, t, dx, dy, opacity);
  if (!(opacity > 0.3)) return false;
  bool in = false, out = false;
  for (const double x : {label.minX, label.maxX})
    for (const double y : {label.minY, label.maxY}) {
      const V3 p = cardPointAt(run.stage, card, pose, x + dx + d.x, y + dy + d.y);
      if (inFrame(projectToView(view, p))) in = true;
      else out = true;
    }
  return in && out;
}

void writeLabel(DirectorRun& run, const StageCard& card, const DrawingLabel& label, double at, bool still) {
  // The moving shot is named before the one on screen, since its move is what makes the cut.
  int shot = shotMovingAt(run.stage, at);
  if (shot < 0) shot = shotOnScreenAt(run.stage, at);
  const std::string text = cutAtLetter(label.text, 30);
  run.out.add(directorText("label \"%s\" in \"%s\" is cut by the frame's edge at %.2f s (%s \"%s\"): every word whole "
                           "in frame or out of it; frame wider, aim the shot (\"aim\") or frame the part "
                           "(\"subject\": \"%s/<part>\"), or move the label (\"labelSide\", \"labelAt\")",
                           text.c_str(), card.name.c_str(), at, still ? "while" : "during the move of",
                           shot >= 0 ? run.stage.shots[std::size_t(shot)].name.c_str() : "", card.name.c_str()));
}

}  // namespace

void checkCutLabels(DirectorRun& run) {
  const std::vector<StageView>& views = run.views();
  for (const StageCard& card : run.stage.cards) {
    const Drawing* d = cardDrawing(run.world, card);
    if (card.screen || !d) continue;
    for (const DrawingLabel& label : d->labels) {
      // The drawn length at which the label's stroke begins. A label without a valid stroke gets 0
      // and counts as soon as any of the drawing is there.
      const double position = label.stroke >= 0 && std::size_t(label.stroke) < d->strokes.size() &&
                                      std::size_t(label.stroke) < d->strokeStart.size()
                                  ? d->strokeStart[std::size_t(label.stroke)]
                                  : 0;
      // from is the start of the current cut, -1 between cuts; still records whether any sample in
      // it had no shot moving. Three cut samples during a move last 0.375 s and are forgiven, four
      // last 0.5 s and are written. Each label gets at most one text.
      double from = -1;
      bool still = false, written = false;
      for (std::size_t i = 0; i < views.size() && !written; ++i) {
        const double t = double(i) * 0.125;
        if (labelCut(run, card, *d, label, position, views[i], t)) {
          if (from < 0) from = t;
          if (shotMovingAt(run.stage, t) < 0) still = true;
        } else if (from >= 0) {
          // A cut only while the camera moves, and brief, is forgiven.
          if (still || t - from >= 0.399999999) {
            writeLabel(run, card, label, from, still);
            written = true;
          }
          from = -1;
          still = false;
        }
      }
      // A cut still open when the views run out never met the branch above. Its end is taken as
      // one step past the sweep's end, under the same rule.
      if (!written && from >= 0 && (still || run.until + 0.125 - from >= 0.399999999))
        writeLabel(run, card, label, from, still);
    }
  }
}

}  // namespace deduv
