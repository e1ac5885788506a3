#pragma once
// The director checks' run: the texts written so far, the span the sweeps
// cover, the views of the 0.125 s sweep, and the steps in the order the run
// calls them. Private to the library.
#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "scene/director_view.h"
#include "scene/fields.h"
#include "scene/world.h"

namespace deduv {

// The texts in order, each with the shot it speaks of when its words do
// not say (-1: the words decide).
struct DirectorTexts {
  std::vector<std::string> texts;
  std::vector<int> shots;
  void add(std::string text, int shot = -1) {
    texts.push_back(std::move(text));
    shots.push_back(shot);
  }
};

// How far past the last shot's landing the sweeps look: the camera holds
// still from there, so a mistyped duration costs no more than this.
inline constexpr double kSweepMargin = 5.0;
// How far past the last landing a card's own timed change may still
// stretch the sweeps.
inline constexpr double kCardChangeReach = 120.0;

struct DirectorRun {
  DirectorRun(const World& w, const StageDef& s);
  const World& world;
  const StageDef& stage;
  double until = 0;         // sweeps look at times up to this
  bool cutShort = false;    // until is before the scene's end
  double lastLanding = 0;   // the latest landing or cut of any shot
  DirectorTexts out;
  // The view at each 0.125 s sample up to `until`, made on first use.
  const std::vector<StageView>& views();

 private:
  std::vector<StageView> views_;
  bool viewsMade_ = false;
};

// printf into a text of at most 399 bytes, never cut inside a letter.
std::string directorText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sample times 0, step, 2 step, ... while t <= until + 1e-9.
inline std::size_t sampleCount(double until, double step) {
  if (!(until >= 0)) return 0;
  std::size_t n = 0;
  while (double(n) * step <= until + 1e-9) ++n;
  return n;
}

// A card's drawing, or null when its index is not one of the World's.
const Drawing* cardDrawing(const World& world, const StageCard& card);

// Steps 1 to 16, in the order of the run (director_*.cpp).
void checkSubjectsInFrame(DirectorRun& run);
void checkFirstFrame(DirectorRun& run);
void checkMovesInARow(DirectorRun& run);
void checkFrontEdge(DirectorRun& run);
void checkShotTiming(DirectorRun& run);
void checkWorkingModels(DirectorRun& run);
void checkMotives(DirectorRun& run);
void checkReadableCards(DirectorRun& run);
void checkTurningSpeed(DirectorRun& run);
void checkSettledShots(DirectorRun& run);
void checkCardSubjects(DirectorRun& run);
void checkTilt(DirectorRun& run);
void checkCutLabels(DirectorRun& run);
void checkEmptyFrames(DirectorRun& run);

// Steps 2 and 12: steep, edge-on and passed-through cards, collected over
// the time line and written later.
struct CardSpan {
  double first = 0, last = 0;
};
struct CardViewRecords {
  std::map<std::string, CardSpan> steep, edgeOn;  // by card name, byte order
  std::map<std::string, double> passes;
};
CardViewRecords collectCardViews(DirectorRun& run);
void writeCardViews(DirectorRun& run, const CardViewRecords& records);

// A camera's axes for casting ray grids: forward to the look-at point,
// right from the world's up (or from -z when looking nearly straight up or
// down).
struct RayBasis {
  V3 eye{}, forward{0, 0, -1}, right{1, 0, 0}, up{0, 1, 0};
  double tanHalf = 0.2867453857588079;
};
RayBasis rayBasis(const StageCamera& camera);
// The ray of row r of rows (0 at the bottom) and column c of columns.
V3 gridRay(const RayBasis& b, int r, int rows, int c, int columns);
// A quad's corners in order round it, as rayHitsQuad takes them.
std::vector<V3> quadCorners(const CardQuad& q);

// The eye's jump at a cut between two frame points, in frame heights over
// 16/9; a text is due above 0.45.
double eyeJump(const FramePoint& a, const FramePoint& b);

// A stretch of tilted samples.
struct TiltStretch {
  double start = -1, end = -1;
  double pitch = 0;  // the largest in size, signed
  int shot = -1;     // on screen when it began
};
// Writes the tilt text for a stretch of 0.75 s or more, then resets it.
void closeTiltRun(TiltStretch& stretch, DirectorTexts& out);

// The whole run in order, with each text's shot where its words name none.
DirectorTexts directorCheckTexts(const World& world);

}  // namespace deduv
