#pragma once
// The sheet's colour under a frame, kept from one frame to the next: a still
// sheet under moving pieces is the same floats every frame, so the rows
// copy it instead of working it out again. Keyed by everything the sheet's
// stages read; bounded; thread-safe.
#include <stdint.h>

#include <memory>
#include <vector>

#include "deduv/image_window.h"
#include "deduv/scene_blocks.h"
#include "deduv/scene_frame.h"
#include "deduv/tile_desc.h"

namespace deduv::rows {

// The sheet's colour (before the scene's finish) over a rectangle: each row
// its red, green and blue planes, the rectangle's width apart.
struct SheetPlanes {
  RenderRect rect;
  std::unique_ptr<float[]> values;
  size_t floats() const { return size_t(rect.x1 - rect.x0) * 3 * size_t(rect.y1 - rect.y0); }
  // Red at column x of row y; green one width on, blue two.
  size_t at(int32_t x, int32_t y) const {
    return size_t(y - rect.y0) * 3 * size_t(rect.x1 - rect.x0) + size_t(x - rect.x0);
  }
};

// What one frame does with the cache: read a kept sheet, fill a new one
// (published once every row is written), or neither.
struct SheetCacheUse {
  std::shared_ptr<const SheetPlanes> read;
  std::shared_ptr<SheetPlanes> fill;
  std::vector<uint8_t> key;
};

// What the sheet's stages read, for the frame's sheet over rect. A sheet
// is kept once its key comes back (so a sheet that changes every frame
// costs nothing more), and only when every picture it reads is one the
// process made and will not change (an id, its own pixels).
SheetCacheUse sheetCacheUse(const pk::SceneU& sc, const pk::BackgroundU& bg, const RenderRect& rect,
                            const Tables& tables, const SceneSlotSources& sources, const uint8_t* tiles,
                            const pk::TileDesc* tileDescs, bool overlayRed);

// Keeps use.fill under its key: call once every row of it is written.
void sheetCachePublish(SheetCacheUse& use);

// Tests only: off, frames never read or fill the cache. On by default.
void setSheetCache(bool on);
// Drops every kept sheet and every key seen (at unload, and in tests).
void clearSheetCache();

}  // namespace deduv::rows
