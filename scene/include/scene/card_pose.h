#pragma once
// Where a stage card stands and how it faces at a time: its place on its
// surface or march, its pose and turns, and its timed animations
// (entrance, lying down, leaving, sway, spin, bob, hop, sink, reveal).
// Pure functions of the loaded stage and the time.
#include "scene/stage.h"

namespace deduv {

struct World;

// A surface's place and axes: the across axis and the second axis span it
// (up a wall or board, back on anything else), the normal leaves it.
struct SurfaceFrame {
  V3 origin{};
  V3 across{1, 0, 0};
  V3 second{0, 0, -1};
  V3 normal{0, 1, 0};
  double turn = 0;  // degrees
  bool upright = false;
};

SurfaceFrame surfaceFrame(const StageSurface& surface);
// The frame of the card's surface, or the floor's at the origin when it is
// on none.
SurfaceFrame cardSurfaceFrame(const StageDef& stage, const StageCard& card);

struct CardPose {
  V3 position{};  // foot centre of a standing card, centre of a lying or pinned one
  V3 across{1, 0, 0};
  V3 up{0, 1, 0};
  V3 normal{0, 0, 1};
  double scale = 1;
  bool shown = true;
  double opacity = 1;
};

// A card's spot on its surface (or its point on no surface) as drawn and
// framed: each coordinate within kStageReach.
StagePair heldCardSpot(const StagePair& spot);
V3 heldCardPoint(const V3& point);

// Without animate only the placement counts (no march, entrance or
// animation). camera, when given, turns cards that face it.
CardPose cardPoseAt(const StageDef& stage, const StageCard& card, double t, const V3* camera, bool animate);

// Whether the card lies in its surface's plane (lying, pinned, or on a
// wall or board) rather than standing up from it.
bool cardLiesInPlane(const StageDef& stage, const StageCard& card);

// The card's middle and its larger side at t (standing cards are centred
// half their height above their feet).
bool cardCentreAt(const StageDef& stage, const StageCard& card, double t, V3& centre, double& size);

// The extent of the card's i-th piece about the card's content centre; the
// whole content for an i that names no piece.
void cardContentRect(const World& world, const StageCard& card, int i, double& x0, double& x1, double& y0, double& y1);

}  // namespace deduv
