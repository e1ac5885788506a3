#pragma once
// The scene frame drawn on the GPU, and the per-instance GPU frame hold.
#include <cstdint>

#include "deduv/image_window.h"
#include "gpu/hold_slot.h"

namespace deduv {
struct SceneFrame;
struct Picture;
struct Outline;
}  // namespace deduv

namespace deduv::cu {

// Draws the baked frame over rect into device pixels described by view:
// sceneKernel, then printKernel when the print look is on, then blurKernel
// twice when the blur is on. False with the last GPU error set; a picture
// that cannot be put on the device fails the draw.
bool drawSceneFrame(void* stream, const SceneFrame& frame, float* devicePixels, const ImageWindow& view,
                    const RenderRect& rect, bool wait);

// Puts the tile library and the fallbacks on the device once per process and
// installs the picture free hooks. The caller holds renderMutex.
bool ensureTilesOnDevice();

// The device copy of a picture's pixels, uploaded on first use (tracked); null
// on failure. Only a copy the picture can make again from pixels it owns is
// evictable.
const void* devicePixels(const Picture& picture, bool evictable);
// The device copy of an outline's distance field, likewise.
const float* deviceField(const Outline& outline);

}  // namespace deduv::cu
