#pragma once
// Hand-built stages for the director checks' tests: shots with their timing
// already set, cameras held still by keys, cards standing free in space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "director_steps.h"
#include "scene/director_checks.h"
#include "scene/shot_kinds.h"
#include "scene/world.h"

namespace director_test {

using namespace deduv;

// tan(16 degrees): half the default 32-degree lens.
inline const double kTanHalf = std::tan(16.0 * 3.14159265358979323846 / 180.0);
inline const double kTanHalfWide = kTanHalf * kCheckAspect;

inline std::shared_ptr<World> emptyWorld(double duration) {
  auto w = std::make_shared<World>();
  w->duration = duration;
  w->stage = std::make_shared<StageDef>();
  w->stage->handheld = 0;
  return w;
}

// A shot whose timing is given as the planner would leave it.
inline StageShot timedShot(const std::string& name, int32_t kind, double cut, double moveStart, double moveEnd,
                           double end, bool cuts = false) {
  StageShot s;
  s.name = name;
  s.kind = kind;
  s.cutTime = cut;
  s.moveStart = moveStart;
  s.moveEnd = moveEnd;
  s.end = end;
  s.arrive = moveEnd;
  s.cut = cuts;
  s.why = "because";
  return s;
}

inline ShotKey key(double t, V3 eye, V3 look) {
  ShotKey k;
  k.t = t;
  k.pos = eye;
  k.look = look;
  return k;
}

// A keys shot: the camera goes through the keys; its move spans them.
inline StageShot keysShot(const std::string& name, std::vector<ShotKey> keys, double end) {
  StageShot s = timedShot(name, ShotKeys, keys.front().t, keys.front().t, keys.back().t, end);
  s.keys = std::move(keys);
  return s;
}

// A card standing free with its feet at pos, facing +z.
inline StageCard freeCard(const std::string& name, V3 pos, double halfWidth, double halfHeight) {
  StageCard c;
  c.name = name;
  c.pos = pos;
  c.boundsHalfWidth = halfWidth;
  c.boundsHalfHeight = halfHeight;
  return c;
}

// The texts of a run of one step, or of several, on the World.
template <class... Steps>
std::vector<std::string> textsOf(const World& w, Steps... steps) {
  DirectorRun run(w, *w.stage);
  (steps(run), ...);
  return run.out.texts;
}

inline std::vector<std::string> holding(const std::vector<std::string>& texts, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) out.push_back(t);
  return out;
}

inline std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + "\n";
  return out;
}

}  // namespace director_test
