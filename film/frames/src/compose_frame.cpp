/*
 * Turns a film and a moment into the draw ops of one frame. renderFilmFrame puts the look into the
 * thread's render state, maps the time to film time and calls composeFrame, which picks the world
 * to show, takes the look out of the state and runs the stage or the flat passes. The passes share
 * one DrawList and build on what earlier ones left there, so their order matters. Each pass notes
 * its name before it runs, and frameMemoryText reads the last name to say where memory ran out.
 */
#include "film/frames/compose_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "film/document/film_options.h"
#include "film/document/world.h"
#include "film/frames/frame_builder.h"
#include "film/frames/frame_finish.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/pass_trace.h"
#include "film/frames/render_state.h"

namespace sl {

namespace {

// Set-ups name their own films; a film built by hand could name one back.
constexpr int kMaxSetupSteps = 16;

// Puts one pointer of this thread's state back on every way out.
class LookRestore {
 public:
  // Only saves the pointer, so it has to be constructed before the look is cleared.
  LookRestore() : saved_(renderState().renderLook) {}
  ~LookRestore() { renderState().renderLook = saved_; }
  LookRestore(const LookRestore&) = delete;
  LookRestore& operator=(const LookRestore&) = delete;

 private:
  const FilmLook* saved_;
};

// Sets the stage mode for one composition and puts the earlier value back on destruction, so a
// page composed inside another frame leaves the outer mode as it was.
class StageModeSet {
 public:
  explicit StageModeSet(bool on) : saved_(renderState().stageMode) { renderState().stageMode = on; }
  ~StageModeSet() { renderState().stageMode = saved_; }
  StageModeSet(const StageModeSet&) = delete;
  StageModeSet& operator=(const StageModeSet&) = delete;

 private:
  bool saved_;
};

// The shot overlay, the camera's actions and the drawing hand, in both orders.
void shotAndCameraPasses(const World& film, double t, int width, int height, const FilmLook* look, DrawList& list) {
  if (look) {
    notePass("shot overlay");
    splitLayersAndZoom(film, t, width, height, *look, list);
  }
  notePass("camera actions");
  applyCameraActions(film, t, width, height, list);
  notePass("hand");
  drawHandTool(film, t, width, height, list);
}

// The passes for the perspective lens; no page turn, vignette or warm tint is added here.
void composeStage(const World& film, double t, int width, int height, const FilmLook* look, DrawList& list) {
  const StageModeSet stage(true);
  notePass("stage");
  drawStageFrame(film, t, width, height, list);
  notePass("label filter");
  filterLabelOps(film, list);
  notePass("deduv surface");
  // True only refreshes amounts and scales on ops that already carry the texture, so their own
  // texture matrices stay.
  applyDeduvSurface(film, list, true);
  shotAndCameraPasses(film, t, width, height, look, list);
  // Taken once, after the shot and camera passes have had the list, and shared by the grain and
  // the captions.
  const Affine screen = list.view.inverse();
  notePass("grain");
  drawGrain(film, t, width, height, screen, list);
  notePass("captions");
  drawCaptions(film, t, width, height, screen, list);
}

void composeFlat(const World& film, double t, int width, int height, const FilmLook* look, DrawList& list) {
  const StageModeSet flat(false);
  const int pageTurnDepth = renderState().pageTurnDepth;
  notePass("build");
  buildFrameOps(film, t, width, height, list, 0);
  // Copies the camera as the build left it, before the later passes get the list.
  list.frameCamera.height = list.camera.height;
  list.frameCamera.center = list.camera.center;
  notePass("label filter");
  filterLabelOps(film, list);
  notePass("deduv surface");
  // Runs before the vignette and the tint are appended, so their ops never take the texture.
  applyDeduvSurface(film, list, false);
  if (film.kit.vignette > 0) {
    notePass("vignette");
    appendVignette(list, width, height, film.kit.vignette);
  }
  if (film.kit.warm > 0) {
    notePass("warm tint");
    appendWarmTint(list, width, height, film.kit.warmColor, film.kit.warm);
  }
  // The page underneath a page turn is only the page.
  if (pageTurnDepth > 0) return;
  notePass("page turn");
  drawPageTurn(film, t, width, height, list);
  shotAndCameraPasses(film, t, width, height, look, list);
  notePass("grain");
  drawGrain(film, t, width, height, list.view.inverse(), list);
  // The grain may have changed the view; the captions take it as it stands.
  notePass("captions");
  drawCaptions(film, t, width, height, list.view.inverse(), list);
}

}  // namespace

// The look's shot counts from one; zero or a number past the end means the whole film. With shots
// starting at 0 and 4 in a film of 10 seconds, shot 2, slip 0.5 and t 1 give 5.5, while t 7 is
// held at 9.999, just inside the shot.
double filmTimeAt(const World& film, double t, const FilmLook* look) {
  const double slip = look ? look->slip : 0;
  double shown = slip + t;
  const int k = look ? look->shot : 0;
  if (k > 0 && std::size_t(k) <= film.shots.size()) {
    const double a = film.shots[std::size_t(k) - 1].start;
    const double b = std::size_t(k) < film.shots.size() ? film.shots[std::size_t(k)].start : film.duration;
    shown = std::min(b - 0.001, a + t + slip);
  }
  // std::max would hand a NaN first argument straight back, so this test has to come before it.
  if (!std::isfinite(shown)) return 0;
  return std::max(shown, 0.0);
}

// Follows set-up changes from world to world at the same t. With changes at 2 to another world and
// at 5 to none, t 3 shows the other world and t 6 the film itself. The reference points into the
// film or a world it refers to, so it must not be kept longer than they are.
const World& filmShownAt(const World& film, double t) {
  const World* current = &film;
  for (int step = 0; step < kMaxSetupSteps && !current->setupChanges.empty(); ++step) {
    const World* chosen = current;
    // The last match in list order wins, so entries need to be in time order; the tiny margin lets
    // a change count at its own time despite rounding.
    for (const SetupChange& span : current->setupChanges)
      if (span.time <= t + 1e-9) chosen = span.world ? span.world.get() : current;
    if (chosen == current) break;
    current = chosen;
  }
  return *current;
}

void composeFrame(const World& world, double t, int width, int height, DrawList& list) {
  const World& film = filmShownAt(world, t);
  // A nested composition (the page underneath a page turn) runs without a look.
  const LookRestore restore;
  const FilmLook* look = renderState().renderLook;
  renderState().renderLook = nullptr;
  // A lens of zero or more on the film overrides the kit, and a negative one leaves the choice to
  // the kit.
  const int mode = film.lens >= 0 ? film.lens : (film.kit.perspectiveLens ? 1 : 0);
  if (mode == 1)
    composeStage(film, t, width, height, look, list);
  else
    composeFlat(film, t, width, height, look, list);
}

// A pass noted as "layer 3" is looked up to add that layer's id; an index past the layers falls
// through to the plain pass wording, such as "in its grain pass".
std::string frameMemoryText(const World& film, int width, int height) {
  std::string text =
      "the frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels ran out of memory";
  const std::string pass = lastPass();
  if (pass.empty()) return text;
  const std::string layer = "layer ";
  if (pass.compare(0, layer.size(), layer) == 0) {
    const std::size_t i = std::strtoul(pass.c_str() + layer.size(), nullptr, 10);
    if (i < film.layers.size()) return text + " at " + pass + " \"" + film.layers[i].id + "\"";
  }
  return text + " in its " + pass + " pass";
}

std::string taggedLayerName(const World& film, int tag) {
  if (tag < 0 || std::size_t(tag) >= film.layers.size()) return {};
  return layerWhere(tag, film.layers[std::size_t(tag)].id);
}

// The look travels to composeFrame through the thread's state, so it is set before the call. The
// time is mapped on the film passed in, before a set-up change is chosen, so shots and duration
// come from that film.
void renderFilmFrame(const World& film, double t, int width, int height, const FilmLook* look, DrawList& list) {
  const RenderStateScope keep;
  renderState().renderLook = look;
  const double shown = filmTimeAt(film, t, look);
  composeFrame(film, shown, width, height, list);
}

}  // namespace sl
