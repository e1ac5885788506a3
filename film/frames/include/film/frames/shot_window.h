#pragma once
// The timing of one shot: when the camera starts moving toward it, when the
// move arrives, when the shot ends, the move's natural length and whether
// the shot is entered by a cut.
#include "film/document/world.h"

namespace sl {

struct ShotWindow {
  double moveStart = 0;   // the blend into the shot starts here (at its start unless it starts early)
  double moveEnd = 0;
  double end = 0;         // the next shot's start, or the film's duration
  double moveLength = 0;  // the move's length as if the shot had no "for"
  bool cut = false;       // the first shot, or one marked "cut"
};

// All zero (cut false) for an index out of range. A shot of a perspective
// film whose kit arrives on a word, neither a cut nor entered by a
// transition, starts its move early, before its start; every other shot
// starts at its start.
ShotWindow shotWindow(const World& film, int shot);

}  // namespace sl
