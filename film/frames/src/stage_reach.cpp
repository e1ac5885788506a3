#include "film/frames/stage_reach.h"

#include <algorithm>
#include <cmath>

#include "film/document/film_small.h"
#include "film/document/json.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"

namespace sl {

namespace {

constexpr double kReachFrames = 8;      // the stage reaches this many frames' widths from its box
constexpr double kDepthReaches = 16;    // depths held within this many reaches
constexpr double kFarTurns = 1e4;       // an angle of more turns than this says nothing more


std::string num(double x) { return formatJsonNumber(x); }

// A layer's depth as written: z when given, else depth in the kit's units.
double givenZ(const World& film, const Layer& l) { return l.zGiven ? l.z : -l.depth * film.kit.depthUnit; }

}  // namespace

double stageReach(const World& film) {
  return kReachFrames * std::max({frameWidthUnits(film), frameHeightUnits(film), 1.0});
}

StageBox heldStageBox(const World& film) {
  const double R = stageReach(film);
  // A side past the reach is built one frame long from its first edge: the
  // layers stand where the frame shows them, not in the middle of a stage
  // no camera can take in.
  const auto held = [R](double from, double to, double frame, double& a, double& b) {
    a = from, b = to;
    if (from >= -R && from <= R && to - from <= R) return;
    a = std::clamp(from, -R, R);
    b = a + std::clamp(to - from, 0.0, frame);
  };
  StageBox box;
  held(film.stageLeft, film.stageRight, frameWidthUnits(film), box.x0, box.x1);
  held(film.stageTop, film.stageBottom, frameHeightUnits(film), box.y0, box.y1);
  return box;
}

double heldDepth(const World& film, double z) {
  const double far = kDepthReaches * stageReach(film);
  // NaN (a depth unit of infinity times 0) stands at the stage plane.
  return std::isnan(z) ? 0.0 : std::clamp(z, -far, far);
}

double heldLayerZ(const World& film, const Layer& l) {
  return heldDepth(film, givenZ(film, l));
}

bool layerDepthHeld(const World& film, const Layer& l) {
  const double z = givenZ(film, l);
  return heldDepth(film, z) != z;
}

double heldGround(const World& film) {
  const StageBox b = heldStageBox(film);
  const double h = b.y1 - b.y0;
  // A ground line far off the stage is drawn along the stage's edge on its
  // side, where the frame can show what stands on it.
  if (film.ground > b.y1 + h) return b.y1;
  if (film.ground < b.y0 - h) return b.y0;
  return film.ground;
}

double heldBookDepth(const World& film) {
  // A kit's book takes its depth from the stage's width: the stage as held.
  if (!film.book && film.bookLook) {
    const StageBox b = heldStageBox(film);
    return std::max(0.42 * (b.x1 - b.x0), 1200.0);
  }
  return heldDepth(film, film.bookDepth);
}

double withinTurn(double degrees) { return std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0; }

std::vector<std::string> stageHeldWarnings(const World& film) {
  std::vector<std::string> out;
  if (!film.usesPerspective()) return out;
  const StageBox box = heldStageBox(film);
  if (box.x0 != film.stageLeft || box.x1 != film.stageRight || box.y0 != film.stageTop ||
      box.y1 != film.stageBottom)
    out.push_back("meta.stage: [" + num(film.stageLeft) + ", " + num(film.stageTop) + ", " +
                  num(film.stageRight - film.stageLeft) + ", " + num(film.stageBottom - film.stageTop) +
                  "] reaches farther than a frame can show: the stage is built in [" + num(box.x0) + ", " +
                  num(box.y0) + ", " + num(box.x1 - box.x0) + ", " + num(box.y1 - box.y0) + "]");
  if (const double g = heldGround(film); g != film.ground)
    out.push_back("meta.ground " + num(film.ground) + " lies far off the stage: the stage draws its ground at " +
                  num(g));
  // A kit's book takes its depth from the stage's width, said above.
  if (film.book && heldBookDepth(film) != film.bookDepth)
    out.push_back("meta.book.deep " + num(film.bookDepth) + " reaches farther than a frame can show: drawn " +
                  num(heldBookDepth(film)) + " deep");
  const double turns = 360 * kFarTurns;
  for (std::size_t i = 0; i < film.layers.size(); ++i) {
    const Layer& l = film.layers[i];
    const std::string where = layerWhere(int(i), l.id);
    const double z = givenZ(film, l);
    if (const double held = heldLayerZ(film, l); held != z)
      out.push_back(where + ": \"" + (l.zGiven ? "z" : "depth") + "\" " + num(l.zGiven ? l.z : l.depth) +
                    " stands farther than a frame can show: the stage draws it at z " + num(held));
    if (std::fabs(l.tilt) > turns)
      out.push_back(where + ": \"tilt\" " + num(l.tilt) + " turns more than " + num(kFarTurns) +
                    " times: drawn at its place within one turn, " + num(withinTurn(l.tilt)) + " degrees");
    if (std::fabs(l.yaw) > turns)
      out.push_back(where + ": \"yaw\" " + num(l.yaw) + " turns more than " + num(kFarTurns) +
                    " times: drawn at its place within one turn, " + num(withinTurn(l.yaw)) + " degrees");
  }
  const double R = stageReach(film);
  for (const Shot& s : film.shots) {
    if (!s.areaGiven) continue;
    const bool far = s.areaLeft < box.x0 - R || s.areaRight > box.x1 + R || s.areaTop < box.y0 - R ||
                     s.areaBottom > box.y1 + R;
    if (far)
      out.push_back("shots[" + std::to_string(s.index) +
                    "]: \"area\" reaches farther than a frame can show: the camera frames it within " + num(R) +
                    " units of the stage");
  }
  return out;
}

}  // namespace sl
