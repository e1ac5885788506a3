#pragma once
// Warnings about frames that will look wrong, made once the scene is read:
// texts a stop's frame cuts off, drawn labels the frame's edge cuts
// through, stretches where the frame is nearly empty, and working models
// never seen whole. They only add warnings.
//
// The scans sample the video every kFramingStep seconds. Each scan takes at
// most kMaxFramingSamples samples and all of them together a bounded amount
// of work, so that a long or busy scene still loads quickly; a scene cut
// short that way gets one warning saying how far the checks went.
#include <cstdint>
#include <string>

#include "scene/world.h"

namespace deduv {

inline constexpr double kFramingStep = 0.125;
inline constexpr int64_t kMaxFramingSamples = 14400;  // half an hour of video
// Work units of all scans together: a unit is about one label sample or
// one stroke point looked at (some 10 to 20 ns).
inline constexpr uint64_t kFramingWork = 12000000;

// A run of bad frames being followed, and the World it warns.
struct FramingRun {
  World* world = nullptr;
  double start = -1;  // -1: no run open
  // Cut labels: the camera held still on a cut frame of the run; this
  // label was reported already; its text and its drawing's name.
  bool held = false;
  bool reported = false;
  std::string label, drawing;
  // Nearly empty frames: the lowest share of the run, warnings given.
  double lowest = 1;
  int32_t given = 0;
};

// Close the run at t, reporting it when it is long enough (a label: held,
// or cut 0.4 s or more, once per label; a nearly empty frame: 1 s or more,
// at most three in all).
void lintCutLabels(FramingRun& run, double t);
void lintEmptyFrame(FramingRun& run, double t);

// The share (0..1) of a 32 x 18 grid over the 16:9 view at t that shown
// pieces' footprints and drawn strokes cover.
double coverageGrid(const World& world, double t);

// Texts a stop's frame cuts off (warned at the text's piece).
void lintCutTexts(World& world);
// Cut labels, nearly empty frames and working models never seen whole;
// nothing for a scene with errors, with a stage or without a duration.
void lintFraming(World& world);

}  // namespace deduv
