// The director checks over the shot list: runs of camera moves, each
// shot's timing and reason, motives, runs of push-in cuts and the eye's
// jump at a cut.
#include <cmath>

#include "director_steps.h"
#include "scene/shot_kinds.h"

namespace deduv {
namespace {

// The motives that checkMovesInARow leaves out of its count when the stage holds on key words
// only. "focus", "hold" and an empty motive still count.
bool flows(const std::string& motive) { return motive == "follow" || motive == "connect" || motive == "reveal"; }

// The subject's name in a text, or "the stage" for the whole set.
const char* subjectWord(const std::string& name) { return name.empty() ? "the stage" : name.c_str(); }

// Writes a text when the move of shot i lasts under 1.75 s. A reason in "fast" or a hold exempts
// it; i must be a valid index.
void shortMove(DirectorRun& run, std::size_t i) {
  const StageShot& s = run.stage.shots[i];
  const double d = s.moveEnd - s.moveStart;
  // The limit sits a hair under 1.75, so a move meant to last exactly 1.75 s isn't reported when
  // the subtraction rounds down.
  if (!(d < 1.749999) || !s.fast.empty() || s.kind == ShotHold) return;
  // A static opening is no move at all.
  if (i == 0 && s.kind != ShotKeys && d <= 0.01) return;
  run.out.add(directorText("shot \"%s\": its move takes only %.2f s (%.2f to %.2f s): no move shorter than %.2f s "
                           "unless it is a deliberate fast move (say why in \"fast\"); give it more \"seconds\" or "
                           "move its word",
                           s.name.c_str(), d, s.moveStart, s.moveEnd, 1.75));
}

// Compares the landing of shot i with what the next shot does, so the last shot has nothing to
// check. The two tests exclude each other: the first needs a next shot that cuts, the second one
// that doesn't.
void holds(DirectorRun& run, std::size_t i) {
  const std::vector<StageShot>& shots = run.stage.shots;
  if (i + 1 >= shots.size()) return;
  const StageShot& s = shots[i];
  const StageShot& n = shots[i + 1];
  const double h = holdAfterMove(run.stage, s);
  // Time from this landing to the next cut, and below it to the next move's start. Either is
  // negative when the next shot begins before this move has landed.
  const double g = n.cutTime - s.moveEnd;
  const double m = n.moveStart - s.moveEnd;
  // A hold may fall a tenth short before it is reported: with h = 1.0 a gap of 0.95 s passes and
  // 0.85 s doesn't, though the text still asks for the full 1.0.
  if (n.cut && s.kind != ShotHold && g < 0.9 * h - 1e-6) {
    // A negative gap means the cut interrupts the move, so the other wording prints -g to show a
    // positive time.
    if (g >= 0)
      run.out.add(directorText("shot \"%s\" has no hold before the cut: it lands at %.2f s and \"%s\" cuts in %.2f s "
                               "later (at %.2f s); hold at least %.1f s after a move before a cut (land it sooner, or "
                               "start the next shot later)",
                               s.name.c_str(), s.moveEnd, n.name.c_str(), g, n.cutTime, h));
    else
      run.out.add(directorText("shot \"%s\" has no hold before the cut: \"%s\" cuts in at %.2f s, %.2f s before its "
                               "move lands (%.2f s); hold at least %.1f s after a move before a cut (land it sooner, "
                               "or start the next shot later)",
                               s.name.c_str(), n.name.c_str(), n.cutTime, -g, s.moveEnd, h));
  }
  // An overlap is printed as 0.00 s rather than as a negative time. Unlike the test above, this
  // one also applies when the shot before is a hold.
  if (!n.continuous && !n.cut && n.kind != ShotHold && m < 0.9 * h - 1e-6)
    run.out.add(directorText("shot \"%s\" starts moving %.2f s after \"%s\" lands (at %.2f s): hold at least %.1f s "
                             "after a move before the next starts (move it later, shorten the move before, or say "
                             "\"continuous\": true for one intended flowing move)",
                             n.name.c_str(), std::max(m, 0.0), s.name.c_str(), s.moveEnd, h));
}

// Reports a landing more than 0.3 s after the shot's arrival time: arrive 6.0 with moveEnd 6.5 is
// reported, 6.2 isn't. The first shot is left out because the text blames the shot before it.
void landsLate(DirectorRun& run, std::size_t i) {
  const StageShot& s = run.stage.shots[i];
  if (!shotMoveLands(s.kind) || s.start >= 0 || s.secondsFixed || i == 0 || !(s.moveEnd - s.arrive > 0.3)) return;
  run.out.add(directorText("shot \"%s\" lands %.2f s after its word (at %.2f s instead of %.2f s): the shot before it "
                           "needs its move and hold first; space the shots further apart (one shot per idea, about "
                           "one every 2.5 s or more)",
                           s.name.c_str(), s.moveEnd - s.arrive, s.moveEnd, s.arrive));
}

// Finds unbroken runs of three or more qualifying cuts and writes one text for each run, when it
// ends.
void pushInRuns(DirectorRun& run) {
  const std::vector<StageShot>& shots = run.stage.shots;
  std::size_t m = 0, first = 0;
  // The extra pass at i == size never qualifies, so it closes a run that reaches the last shot.
  // The bounds test in qualifies must stay first, or that pass would read past the end.
  for (std::size_t i = 0; i <= shots.size(); ++i) {
    // With push-in cuts at 0, 3, 6 and 11 s, the first three make a run. The one at 11 comes 5 s
    // after the last, so it ends the run and isn't counted in a new one.
    const bool qualifies = i < shots.size() && shots[i].cut &&
                           (shots[i].kind == ShotPushIn || shots[i].kind == ShotFlyIn) &&
                           (i == 0 || shots[i].cutTime - shots[i - 1].cutTime < 4);
    if (qualifies) {
      if (m == 0) first = i;
      ++m;
      continue;
    }
    // A shot too long after the one before ends the run without starting one.
    if (m >= 3)
      run.out.add(directorText("shots \"%s\" to \"%s\": %d cuts in a row, each a push-in a few seconds apart: it "
                               "doesn't flow; travel from one subject to the next (\"motive\": \"connect\", no cut) "
                               "or hold one framing across lines",
                               shots[first].name.c_str(), shots[i - 1].name.c_str(), int(m)));
    m = 0;
  }
}

void eyeJumps(DirectorRun& run) {
  const std::vector<StageShot>& shots = run.stage.shots;
  for (std::size_t i = 1; i < shots.size(); ++i) {
    const StageShot& s = shots[i];
    if (!s.cut) continue;
    const double t = s.cutTime;
    if (!(t - 0.05 >= 0)) continue;
    const std::string& before = shots[i - 1].subject;
    // The old subject is measured just before the cut and the new one just after, so each is seen
    // through its own shot's camera. If either has no screen point, the cut is skipped.
    const auto a = subjectScreenPointAt(run.stage, run.world, before, t - 0.05);
    const auto b = subjectScreenPointAt(run.stage, run.world, s.subject, t + 0.05);
    if (!a || !b || !(eyeJump(*a, *b) > 0.45)) continue;
    run.out.add(directorText("the cut to \"%s\" at %.2f s makes the eye jump: \"%s\" is at (%.2f, %.2f) of the frame "
                             "before it and \"%s\" at (%.2f, %.2f) after (-1..1); frame the new subject where the eye "
                             "already is, or travel to it instead of cutting",
                             s.name.c_str(), t, subjectWord(before), a->x, a->y, subjectWord(s.subject), b->x, b->y));
  }
}

}  // namespace

double eyeJump(const FramePoint& a, const FramePoint& b) {
  return std::hypot((a.x - b.x) * kCheckAspect, a.y - b.y) / kCheckAspect;
}

void checkMovesInARow(DirectorRun& run) {
  const std::vector<StageShot>& shots = run.stage.shots;
  int m = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const StageShot& s = shots[i];
    // The cut is tested before the motive, so a shot that cuts starts a new run at 1 whatever its
    // motive.
    if (i == 0 || s.cut) {
      m = 1;
      first = i;
      continue;
    }
    // A skipped shot neither adds to the run nor ends it, so moves on both sides of it still count
    // together.
    if (run.stage.holdsOnKeyWordsOnly && flows(s.motive)) continue;
    // Testing for exactly 4 gives one text per run, however long it grows; a fifth or sixth move
    // adds none.
    if (++m == 4)
      run.out.add(directorText("shots \"%s\" to \"%s\" are %d camera moves in a row with no cut: after two or three "
                               "moves, cut to the next shot (\"cut\": true), as an editor would (camera-move fatigue)",
                               shots[first].name.c_str(), s.name.c_str(), 4));
  }
}

void checkShotTiming(DirectorRun& run) {
  for (std::size_t i = 0; i < run.stage.shots.size(); ++i) {
    shortMove(run, i);
    holds(run, i);
    landsLate(run, i);
    const StageShot& s = run.stage.shots[i];
    if (s.why.empty())
      run.out.add(directorText("shot \"%s\" has no \"why\": every shot needs its reason from the treatment (what this "
                               "move says)",
                               s.name.c_str()));
  }
}

void checkMotives(DirectorRun& run) {
  const std::vector<StageShot>& shots = run.stage.shots;
  bool any = run.stage.holdsOnKeyWordsOnly;
  for (const StageShot& s : shots) any = any || !s.motive.empty();
  // With no motive on any shot and the stage flag off, this return also skips the push-in and
  // eye-jump checks at the end.
  if (!any) return;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const StageShot& s = shots[i];
    // Holds, keyed shots and an opening that moves for less than 0.05 s need no motive.
    if (s.motive.empty() && s.kind != ShotHold && s.kind != ShotKeys && !(i == 0 && s.moveEnd - s.moveStart < 0.05))
      run.out.add(directorText("shot \"%s\" has no \"motive\": say why the camera moves: \"follow\" (the action or "
                               "the flow), \"reveal\" (pull out to show context), \"connect\" (travel to the next "
                               "subject) or \"focus\" (in on the part named); a move with none of these is "
                               "decoration: make it a \"hold\"",
                               s.name.c_str()));
    // This needs a motive and the test above needs none, so a shot gets at most one of the two
    // texts.
    if ((s.kind == ShotLowAcross || s.kind == ShotOrbit || s.kind == ShotFlyPast) &&
        (s.motive == "focus" || s.motive == "hold"))
      run.out.add(directorText("shot \"%s\" is a %s with motive \"%s\": an orbit, fly-past or low-across move only "
                               "when it follows the action or reveals something; to land on a part, push in "
                               "(\"focus\") or travel to it (\"connect\")",
                               s.name.c_str(), shotKindName(s.kind), s.motive.c_str()));
  }
  pushInRuns(run);
  eyeJumps(run);
}

}  // namespace deduv
