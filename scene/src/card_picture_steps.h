#pragma once
// What the card pictures share: drawing a baked frame's region into a float
// buffer, turning a buffer into a picture, and the process-wide caches
// (reached here so the tests' hooks can count and fill them).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/picture.h"
#include "deduv/scene_frame.h"
#include "scene/card_layers.h"
#include "scene/card_pictures.h"

namespace deduv {

// A zeroed buffer of the rectangle's pixels (rows bottom-up, as the raster)
// with the frame drawn into it on the worker pool.
std::vector<float> drawFrameRegion(const SceneFrame& frame, const PixelBox& rect);

// The buffer's columns cx0..cx1 and rows cy0..cy1 (exclusive ends) of a
// buffer `width` pixels wide as an 8-bit picture: channels clamped to 0..1,
// rounded half away from zero; outline at 320 cells; a fresh serial.
PicturePtr pictureFromBuffer(const std::vector<float>& buffer, int width, int cx0, int cy0, int cx1, int cy1,
                             const std::string& name);

template <class Key, class Value>
struct CardCache {
  std::mutex mutex;
  std::map<Key, Value> entries;
};

struct FigurePartEntry {
  PicturePtr picture;
  PixelBox rect;
};
struct StickerEntry {
  PicturePtr picture;
  double w = 0, h = 0;
};

CardCache<std::uint64_t, PicturePtr>& mirroredCache();
CardCache<std::string, FigurePartEntry>& figurePartCache();
CardCache<std::string, PiecePicturePair>& piecePairCache();
CardCache<std::string, StickerEntry>& stickerCache();
CardCache<std::string, PicturePtr>& stickerLayerCache();

}  // namespace deduv
