#pragma once
// The stage's draw items beyond flat cards and surfaces: quad geometry, the
// faces of block cards (box, house, roof, cylinder, extruded outline) and
// items that show a card layer's pieces directly instead of a texture.
#include <array>
#include <vector>

#include "scene/card_layers.h"
#include "scene/card_pose.h"
#include "scene/stage.h"
#include "scene/stage_plan.h"

namespace deduv {

// Fills the item's origin, edges, normal and duals; (p - origin) . dualU
// gives u exactly on the item's plane, sheared edges included.
void setQuadGeometry(StageQuad& item, const V3& origin, const V3& edgeU, const V3& edgeV);

// Ear clipping of a simple outline: triangles of point indices, each
// turning left in (across, back). Stops after 10000 cuts or when no ear is
// left, keeping what it found.
std::vector<std::array<int, 3>> triangulateOutline(const std::vector<StagePair>& outline);

// The colour of a block face facing n (unit, stage space) seen with the
// camera's right axis right.
StageColour blockFaceColour(const StageCard& card, const V3& n, const V3& right);

// Appends the faces of a block card to plan.items (itemCards = cardIndex,
// itemLayers = -1). pixelWorld is the world size of one pixel at distance 1;
// faces grow by about a pixel so neighbours meet without cracks.
void buildStageItems(const StageCard& card, const CardPose& pose, const V3& eye, const V3& forward, const V3& right,
                     double pixelWorld, int cardIndex, StagePlan& plan);

// Makes the item show the layer's pieces from the plan's own scene frame.
// False, with nothing changed, when the layer has no frame or its pictures
// or pieces would not fit the plan's frame.
bool addCardLayerPieces(StagePlan& plan, StageQuad& item, const StageCardLayer& layer);

}  // namespace deduv
