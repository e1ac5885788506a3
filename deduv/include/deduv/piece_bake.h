#pragma once
// The pieces of a scene frame: each flat item resolved against the frame,
// shaken, moved, culled, given its picture slot and shadow, and baked into a
// piece block; then the late picture slots, dropped pieces and child links.
// Also where the whole scene bake takes its sources from.
#include <cstdint>
#include <functional>

#include "deduv/background.h"
#include "deduv/flat_frame.h"
#include "deduv/piece_motion.h"
#include "deduv/scene_frame.h"
#include "deduv/transition_textures.h"

namespace deduv {

// Curve-edge parameters fitted from roughness a and waviness b (each 0..1)
// and the piece's size relative to the frame.
struct EdgeFit {
  double octaves = 0;
  double amplitude = 0;
  double frequency = 0;
  double depth = 0;
};
EdgeFit edgeFit(double a, double b, double scale);

// What the scene bake decided before the pieces.
struct PieceView {
  double hs = 1;  // height / 1080
  double step = 0;
  double hold = 1;
  double textureStep = 0;
  double zoom = 1;                    // after the boil, at least 0.02
  double fracX = 0.5, fracY = 0.5;    // view centre, fractions, before the boil
  double x = 0, y = 0;                // view centre, pixels, after the boil
  double radius = 0;                  // view circle
  bool next = false;                  // a scene transition shows the next view
  double nextX = 0, nextY = 0, nextRadius = 0;
};

// Where a bake takes its textures from; empty members use the process-wide
// caches (sheets, tile library, fold poses, transition pictures).
struct BakeSources {
  BackgroundSources background;  // its tiles are the pieces' tiles too
  std::function<const FoldSlot&(int kind)> folds;
  std::function<const TransitionTextures&(int kind)> transitions;
};

// Appends the pieces of the flat frame to the frame (which holds the slots
// taken so far) and sets pieceCount.
void bakePieces(SceneFrame& frame, const FlatFrame& flat, const PieceView& view, double t, double fps, int width,
                int height, const BakeSources& sources = {});

// The tiles the piece of a flat item samples, crinkle and grain while their
// amounts show, as a mask by tile index: what bakePieces chooses, for
// loading them before the bake.
std::uint32_t itemTileMask(const FlatItem& item, const FlatFrame& flat);

// SceneFrame::bake with explicit sources.
void bakeSceneFrame(SceneFrame& frame, const FlatFrame& flat, double t, double fps, int width, int height,
                    const BakeSources& sources);

}  // namespace deduv
