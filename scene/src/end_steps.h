#pragma once
// The end steps of a scene read that need the whole scene: the layer
// budget of the flat sheet, depth the flat canvas can't show, the routes'
// stops and timing, travel, and the overviews that take travel in.
#include "scene/camera.h"
#include "scene/json.h"
#include "scene/pieces.h"
#include "scene/world.h"

namespace deduv {

// Warns when more layers show at once than a frame can draw.
void checkLayerBudget(World& world);
// Outside a depth scene (and without "multiplane") the canvas stays flat:
// pieces' depth and "sheetDepth" go, with one warning each.
void flattenStrayDepth(World& world);
// The routes' stops, places in the camera's stop table while reading, become
// places in World::stops; then their timing, the whiteboard's drawings of
// them, the pieces' travel and the overviews that take the travel in.
void settlePathsAndTravel(World& world, const CameraReading& camera, const PieceReading& pieces);

}  // namespace deduv
