#pragma once
// What the stage pass takes from the parts of the stage that come later:
// layer materials and shadows, the still life of a room set, readable signs
// and floating labels, and the people of a crowd set in depth. Until those
// arrive the calls add nothing and change nothing.
#include <set>
#include <vector>

#include "deduv/v3.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_light.h"
#include "film/frames/stage_projection.h"

namespace sl {

struct Kit;
struct World;

// One layer as the stage pass re-draws it.
struct StageLayerContext {
  const World* film = nullptr;
  int layer = -1;
  double t = 0;
  int w = 1920, h = 1080;
  const StageProjector* projector = nullptr;
  const StageLight* light = nullptr;
  LayerPlacement placement;
  deduv::V3 normal;
  double shade = 1;       // shadeFactor of the plane
  double pixelScale = 1;  // pixels per stage unit at the layer's centre
  double tolerance = 0.25;
  double strokeScale = 1;  // min(w, h) / 1080
  double edgeScale = 1;    // sticker edges for this frame
  double alpha = 1;        // fade x the layer's largest source opacity
  // Stage points of the projected fills' polygons.
  const std::vector<StagePolyline>* outlines = nullptr;
};

// Where the depth of field is judged.
struct StageFocus {
  const Kit* kit = nullptr;
  CameraView view;
  double strokeScale = 1;
  double focusDepth = 1;
  int h = 1080;
};

// The layer's material: ops around its own (group.ops holds them, lit and
// projected, before any fade) and any floor groups (cast shadows, pop-up
// creases) it makes.
void applyStageMaterial(const StageLayerContext& layer, StageGroup& group, std::vector<StageGroup>& floorGroups);

// The props of a room set, appended straight to ops.
void arrangeStillLife(const World& film, int w, int h, const CameraView& view, const deduv::V3& lightDirection,
                      const RGBA& lightTint, double lightIntensity, const StageFocus& focus,
                      std::vector<DrawOp>& ops);

// Signs brought forward, colliding labels, covered and cut text: depths and
// ops of the groups adjusted.
void adjustStageReadability(const World& film, double t, int w, int h, const std::set<int>& subject,
                            std::vector<StageGroup>& groups);

// The floating labels as screen-facing cards, over everything else.
void drawFloatingLabels(const World& film, double t, int w, int h, const CameraView& view, DrawList& list);

// The placement of the crowd person an op of a crowd layer belongs to; false
// when the op is no person's.
bool crowdPersonPlacement(const World& film, int layer, double t, const LayerPlacement& placement,
                          const DrawOp& op, LayerPlacement& out);

}  // namespace sl
