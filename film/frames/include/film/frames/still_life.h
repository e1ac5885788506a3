#pragma once
// The room of a kit whose set has a kind: a back wall lit by a window, a
// wooden table of planks and grain, and the kit's props on it (cup, book
// stack, pencil, inkpot, blocks, jar) built from simple 3D faces, projected
// through the shot camera. Rebuilt from the kit on every frame; safe on any
// render thread.
#include <cstdint>
#include <vector>

#include "deduv/v3.h"
#include "film/frames/stage_projection.h"
#include "film/frames/stage_space.h"
#include "film/vector/draw_op.h"

namespace sl {

struct Kit;
struct World;

// Paint classes of the set's floor (table and planks) and of its props.
inline constexpr std::uint8_t kPaintSetFloor = 1;
inline constexpr std::uint8_t kPaintSetProps = 2;

// Where the depth of field is judged.
struct StageFocus {
  const Kit* kit = nullptr;
  CameraView view;
  double strokeScale = 1;
  double focusDepth = 1;
  int h = 1080;
};

// A random-looking share in 0..1 of a 32-bit number.
double unitHash(std::uint32_t n);

// How a surface of normal n is lit (turned to face the camera first) under
// light travelling along lightDirection; shade is the kit's light "shade".
double stillLifeFaceFactor(const deduv::V3& n, const deduv::V3& forward, const deduv::V3& lightDirection,
                           double shade);

// The room, table and props, appended to ops after the background.
void arrangeStillLife(const World& film, int w, int h, const CameraView& view, const deduv::V3& lightDirection,
                      const RGBA& lightTint, double lightIntensity, const StageFocus& focus,
                      std::vector<DrawOp>& ops);

}  // namespace sl
