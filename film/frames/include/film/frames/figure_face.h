#pragma once
// A layer's face at a film time: its mood with timed changes, yawns and
// strains, talking (lip-sync from the spoken words on drawings with their own
// mouth shapes, else a flapping mouth), blinks and winks, where the eyes look,
// and the arms of a character that has them. A pure function of the film,
// the layer and the time.
#include "film/document/moods.h"

namespace sl {

struct World;

struct FaceState {
  FaceParams face;                            // the expression
  double gazeX = 0, gazeY = 0;                // each -1..1; x right, y down
  double eyeClosedLeft = 0, eyeClosedRight = 0;  // eye at negative / positive face x; 0 open .. 1 shut
  double armAngle[2] = {-58, -58};            // degrees: 0 straight out, 90 up, more across the body
  double armReach[2] = {0.8, 0.8};            // arm length factor
  bool armFront[2] = {false, false};          // painted in front of the drawing
};

// Arm 0 is at the drawing's left edge, arm 1 at its right edge.
FaceState faceStateAt(const World& film, int layer, double t);

}  // namespace sl
