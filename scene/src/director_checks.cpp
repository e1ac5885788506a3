// The director checks' run order, the span the sweeps cover, and how each
// text gets its rule name and shot.
#include "scene/director_checks.h"

#include <algorithm>
#include <cstdio>

#include "director_steps.h"

namespace deduv {

namespace {

// The last time at which a card or the drawing on it starts or ends a
// change; repeating sways and bobs aside, the card is still after it.
double lastCardChange(const World& world, const StageCard& card) {
  double t = 0;
  const auto at = [&t](double time) {
    if (time >= 0) t = std::max(t, time);
  };
  if (card.appear >= 0) at(card.appear + card.entranceSeconds);
  if (card.disappear >= 0) at(card.disappear + 0.3);
  for (const CardLieEvent& e : card.lieEvents) at(e.time + e.seconds);
  for (const CardMotion& m : card.motions) {
    at(m.until);
    if (m.at >= 0 && m.seconds >= 0) at(m.at + m.seconds);
  }
  if (!card.marchPath.empty()) at(card.marchTimes.empty() ? card.marchEnd : card.marchTimes.back());
  if (card.sinkOn) at(card.sinkEnd);
  if (card.revealOn) at(card.revealEnd);
  if (const Drawing* d = cardDrawing(world, card)) {
    if (d->appear >= 0) at(d->appear + d->drawSeconds);
    at(d->disappear);
    for (const DrawingPart& p : d->parts) {
      at(p.leaveAt);
      if (p.dimAt >= 0) at(p.dimAt + 0.3);
      if (p.openAt >= 0) at(p.openAt + p.openSeconds);
      if (p.fadeInAt >= 0) at(p.fadeInAt + 0.25);
      for (const PartChange& c : p.changes) at(c.at + c.seconds);
    }
  }
  return t;
}

}  // namespace

DirectorRun::DirectorRun(const World& w, const StageDef& s) : world(w), stage(s) {
  for (const StageShot& shot : s.shots) lastLanding = std::max({lastLanding, shot.moveEnd, shot.cutTime});
  double lastChange = lastLanding;
  // A card's own times count too, but a mistyped one can't stretch the
  // sweeps by more than kCardChangeReach either.
  for (const StageCard& card : s.cards)
    lastChange = std::max(lastChange, std::min(lastCardChange(w, card), lastLanding + kCardChangeReach));
  until = w.duration;
  // After the last change the frame holds still: sweeping on to the end of
  // a mistyped "duration" would only hold up the thread loading the scene.
  if (until > lastChange + kSweepMargin) {
    until = lastChange + kSweepMargin;
    cutShort = true;
  }
}

const std::vector<StageView>& DirectorRun::views() {
  if (!viewsMade_) {
    const std::size_t n = sampleCount(until, 0.125);
    views_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) views_.push_back(stageViewAt(world, double(i) * 0.125));
    viewsMade_ = true;
  }
  return views_;
}

std::string directorText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    text.resize(std::size_t(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(std::size_t(n));
  }
  va_end(again);
  return cutAtLetter(text, 399);
}

const Drawing* cardDrawing(const World& world, const StageCard& card) {
  if (card.drawing < 0 || std::size_t(card.drawing) >= world.drawings.size()) return nullptr;
  return &world.drawings[std::size_t(card.drawing)];
}

DirectorTexts directorCheckTexts(const World& world) {
  if (!world.stage) return {};
  DirectorRun run(world, *world.stage);
  checkSubjectsInFrame(run);
  const CardViewRecords cardViews = collectCardViews(run);
  checkFirstFrame(run);
  checkMovesInARow(run);
  checkFrontEdge(run);
  checkShotTiming(run);
  checkWorkingModels(run);
  checkMotives(run);
  checkReadableCards(run);
  checkTurningSpeed(run);
  checkSettledShots(run);
  writeCardViews(run, cardViews);
  checkCardSubjects(run);
  if (!run.stage.isometric) checkTilt(run);
  checkCutLabels(run);
  checkEmptyFrames(run);
  if (run.cutShort)
    run.out.add(directorText("the director checks looked at the stage up to %.2f s only, %.0f s past its last camera "
                             "move or timed change; the scene runs %.2f s, its stage still from there on (is "
                             "\"duration\" what you meant?)",
                             run.until, kSweepMargin, world.duration));
  return std::move(run.out);
}

std::vector<std::string> directorChecks(const World& world) { return directorCheckTexts(world).texts; }

namespace {

struct RulePhrase {
  const char* phrase;
  const char* rule;
};

// The first phrase a text holds decides: every "leaves the frame during the
// move" text also holds "leaves the frame".
const RulePhrase kRules[] = {
    {"leaves the frame during the move", "subject-leaves"},
    {"the camera is tilted", "tilt"},
    {"too small to read", "subject-small"},
    {"starts moving", "hold-after-move"},
    {"no hold before", "hold-before-cut"},
    {"has no \"motive\"", "motive"},
    {"makes the eye jump", "eye-trace"},
    {"cuts in a row", "push-in-run"},
    {"move takes only", "short-move"},
    {"after its word", "lands-late"},
    {"in frame", "subject-out"},
    {"leaves the frame", "subject-out"},
    {"looks down", "look-down"},
    {"looking down", "look-down"},
    {"straight down", "look-down"},
    {"has no \"why\"", "why"},
};

// The shot whose quoted name stands first in the text; the earlier shot
// when two start at the same place.
int quotedShot(const StageDef& stage, const std::string& text) {
  int best = -1;
  std::size_t at = std::string::npos;
  for (std::size_t i = 0; i < stage.shots.size(); ++i) {
    const std::size_t p = text.find("\"" + stage.shots[i].name + "\"");
    if (p < at) at = p, best = int(i);
  }
  return best;
}

}  // namespace

const char* directorRuleOf(const std::string& text) {
  for (const RulePhrase& r : kRules)
    if (text.find(r.phrase) != std::string::npos) return r.rule;
  return "other";
}

std::vector<DirectorNote> classifyDirectorNotes(const World& world) {
  std::vector<DirectorNote> notes;
  if (!world.stage) return notes;
  const StageDef& stage = *world.stage;
  const DirectorTexts texts = directorCheckTexts(world);
  for (std::size_t k = 0; k < texts.texts.size(); ++k) {
    const std::string& text = texts.texts[k];
    int shot = quotedShot(stage, text);
    if (shot < 0) shot = texts.shots[k];
    const std::string rule = directorRuleOf(text);
    if (shot >= 0 && std::size_t(shot) < stage.shots.size()) {
      const std::vector<std::string>& okay = stage.shots[std::size_t(shot)].okay;
      if (std::find_if(okay.begin(), okay.end(), [&](const std::string& o) { return o == rule || o == "all"; }) !=
          okay.end())
        continue;
    }
    notes.push_back(DirectorNote{rule, text, shot});
  }
  return notes;
}

std::vector<std::string> runDirectorChecks(const World& world) {
  std::vector<std::string> texts;
  for (DirectorNote& note : classifyDirectorNotes(world)) texts.push_back(std::move(note.message));
  return texts;
}

}  // namespace deduv
