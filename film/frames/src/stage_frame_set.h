#pragma once
// The stage pass's set: the sky or room behind, the book or floor under the
// layers, the vignette over them.
#include <cstdint>
#include <vector>

#include "deduv/v3.h"
#include "film/frames/draw_list.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_light.h"
#include "film/frames/stage_projection.h"

namespace sl {

struct World;

// Paint class of the pop-up book's desk and page-block faces.
inline constexpr std::uint8_t kStagePaintBook = 3;

struct StageSetContext {
  const World* film = nullptr;
  const StageProjector* projector = nullptr;
  const StageLight* light = nullptr;
  double floorShade = 1;  // shadeFactor of a floor facing up
  double bookAngle = 90;
  double targetX = 960;   // the camera's target x
};

// The list's background colour and its first op, the sky or room gradient.
void stageBackground(const World& film, const StageLight& light, int w, int h, DrawList& list);
// The set group (depth kSetDepth, order -1): the open book, or the floor, or empty.
StageGroup stageSetGroup(const StageSetContext& context);
// The kit's vignette as four screen strips.
void stageVignette(const World& film, int w, int h, DrawList& list);

}  // namespace sl
