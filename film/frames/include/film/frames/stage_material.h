#pragma once
// The material of a layer on the stage: what surrounds its own re-drawn ops
// (drop shadows, a sticker's die-cut border, deduv's stacked edges, a glow, a
// block's extruded sides and bevel), how its own ops are painted (glass, the
// sheet's grain fixed to its plane, ink outlines), depth of field, and the
// floor groups it makes (cast shadows, pop-up creases). Pure functions of the
// film and the context; safe on any render thread.
#include <string>
#include <vector>

#include "deduv/v3.h"
#include "film/frames/layer_transform.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_light.h"
#include "film/frames/stage_projection.h"

namespace sl {

struct Layer;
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
  deduv::V3 centre;       // the middle of the layer's box on the stage
  FilmBox box;            // the layer's box at t
  double shade = 1;       // shadeFactor of the plane
  double pixelScale = 1;  // pixels per stage unit at the centre
  double tolerance = 0.25;
  double strokeScale = 1;  // min(w, h) / 1080
  double edgeScale = 1;    // sticker edges for this frame
  double alpha = 1;        // fade x the layer's largest source opacity
  double focusDepth = 1;   // camera depth that is sharp
  int order = 0;           // the layer's paint order among equal depths
  // The layout run's ops of the layer, before lighting.
  const std::vector<const DrawOp*>* source = nullptr;
  // Stage points of the projected fills' polygons.
  const std::vector<StagePolyline>* outlines = nullptr;
  // The frame's list, where a number held as it is drawn is noted; may be null.
  DrawList* list = nullptr;
};

// The material name in force: the layer's, else its root's, else the kit's.
std::string stageMaterialOf(const World& film, int layer);

// The sticker border width in layer units: the layer's "edge" when given,
// else the kit's sticker edge x the frame's edge scale.
double stickerEdge(const Layer& layer, const World& film, double edgeScale);

// Every projected fill's path in one path (strokes left out).
std::shared_ptr<const Path> stageUnionPath(const std::vector<DrawOp>& projected);

// The steps, in paint order. Each appends to out; the union path may be
// empty (nothing is added then).
void addDropShadow(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
                   std::vector<DrawOp>& out);
void addStickerLook(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
                    std::vector<DrawOp>& out);
void addDeduvEdges(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
                   std::vector<DrawOp>& out);
void addGlow(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
             std::vector<DrawOp>& out);
void addBlockSides(const StageLayerContext& c, const std::string& material, const std::vector<DrawOp>& projected,
                   std::vector<DrawOp>& out);
void addLayerOps(const StageLayerContext& c, const std::string& material, const std::vector<DrawOp>& projected,
                 std::vector<DrawOp>& out);
void addBlockBevel(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
                   std::vector<DrawOp>& out);
// Blurs every op of the group by the layer's "blur" or the camera's depth of
// field; a "blur" wider than the frame draws as the widest blur, noted once.
void applyDepthOfField(const StageLayerContext& c, std::vector<DrawOp>& ops);
// The floor groups (depth kFloorShadowDepth); false when there is nothing to draw.
bool castShadowGroup(const StageLayerContext& c, StageGroup& out);
bool popupCreaseGroup(const StageLayerContext& c, StageGroup& out);

// All of the above: group.ops holds the layer's projected, lit ops on entry
// and the whole layer, in paint order, on return; floor groups are appended.
void applyStageMaterial(const StageLayerContext& c, StageGroup& group, std::vector<StageGroup>& floorGroups);

}  // namespace sl
