#pragma once
// What the card layer builder's branches share: the card being built, the
// texture size for a fit scale, the layer placed in card units, and the
// switch for the debug lines.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "scene/card_layers.h"
#include "scene/world.h"

namespace deduv {

// The process-wide layer sets by key; a miss that finds more than
// kPaintSetCacheLimit entries empties it.
inline constexpr std::size_t kPaintSetCacheLimit = 4000;
struct PaintSetCache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const PaintSet>> entries;
};
PaintSetCache& paintSetCache();

struct CardLayerBuild {
  const World& world;
  const StageDef& stage;
  const StageCard& card;
  int cardIndex;
  double density;    // pixels per card unit
  double t;          // seconds
  double frameTime;  // frames at the world's rate: t x fps when the stage boils, else 0
};

// The texture for content drawn at fit scale `scale`: at least 16 x 9,
// density / scale pixels across, 16:9.
CardTextureSize textureAtScale(double scale, double density);

// A layer of the baked frame showing the box, placed in card units about
// the card's content centre; (ox, oy) is where the frame's view centre lies
// from that centre (sheet units).
StageCardLayer placedLayer(std::string key, std::shared_ptr<const SceneFrame> frame, const PixelBox& box,
                           const CardTextureSize& size, double pixelsPerUnit, double ox, double oy, int index);

// Clears the two neighbour links of every piece record.
void clearPieceLinks(SceneFrame& frame);

// "VW_DBG" is set (to anything).
bool cardLayerDebugOn();

// The branches for a card whose figure index is 0 or more: one layer per
// person of a crowd, else one (or, printed or sticker, two) per piece.
void addFigureCardLayers(const CardLayerBuild& build, PaintSet& set);

}  // namespace deduv
