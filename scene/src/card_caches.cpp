// Counting and filling the card picture caches for tests.
#include "scene/card_caches.h"

#include <string>

#include "card_layer_steps.h"
#include "card_picture_steps.h"

namespace deduv {
namespace {

// Works for any cache with a mutex and entries. The lock is held while the size is read, since
// another thread may be adding entries.
template <class Cache>
std::size_t sizeOf(Cache& cache) {
  std::lock_guard<std::mutex> lock(cache.mutex);
  return cache.entries.size();
}

// Keys no real build makes: real keys start with a path or hex digits.
std::string placeholder(std::size_t i) { return std::string("\x01placeholder ").append(std::to_string(i)); }

}  // namespace

std::size_t cardPictureCacheSize(CardPictureCache which) {
  switch (which) {
    case CardPictureCache::mirrored: return sizeOf(mirroredCache());
    case CardPictureCache::figureParts: return sizeOf(figurePartCache());
    case CardPictureCache::piecePairs: return sizeOf(piecePairCache());
    case CardPictureCache::stickers: return sizeOf(stickerCache());
    case CardPictureCache::stickerLayers: return sizeOf(stickerLayerCache());
    case CardPictureCache::paintSets: return sizeOf(paintSetCache());
  }
  // Reached only by a value outside the listed enumerators.
  return 0;
}

// Writes straight into the entries under the cache's lock and leaves existing ones in place. Keys
// depend only on the index, so filling with 3 and then 5 leaves 5 placeholders, not 8.
void fillCardPictureCache(CardPictureCache which, std::size_t count) {
  // The key maker is a parameter because the mirrored cache is keyed by integers and the others by
  // text.
  const auto fill = [count](auto& cache, auto makeKey, auto value) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (std::size_t i = 0; i < count; ++i) cache.entries[makeKey(i)] = value;
  };
  switch (which) {
    case CardPictureCache::mirrored:
      // Serials count up from 1; these come from the far end.
      fill(mirroredCache(), [](std::size_t i) { return ~std::uint64_t(0) - i; }, PicturePtr());
      break;
    case CardPictureCache::figureParts: fill(figurePartCache(), placeholder, FigurePartEntry{}); break;
    case CardPictureCache::piecePairs: fill(piecePairCache(), placeholder, PiecePicturePair{}); break;
    case CardPictureCache::stickers: fill(stickerCache(), placeholder, StickerEntry{}); break;
    case CardPictureCache::stickerLayers: fill(stickerLayerCache(), placeholder, PicturePtr()); break;
    case CardPictureCache::paintSets:
      // The set is made once and its pointer copied, so all the placeholders share one empty
      // PaintSet.
      fill(paintSetCache(), placeholder, std::make_shared<const PaintSet>());
      break;
  }
}

}  // namespace deduv
