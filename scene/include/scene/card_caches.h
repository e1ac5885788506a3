#pragma once
// Tests only: the process-wide card picture caches and the card layer sets,
// counted, and filled with placeholder entries so a test can reach a
// cache's limit without building thousands of pictures. A placeholder never
// matches a real key.
#include <cstddef>

namespace deduv {

enum class CardPictureCache { mirrored, figureParts, piecePairs, stickers, stickerLayers, paintSets };

std::size_t cardPictureCacheSize(CardPictureCache which);
void fillCardPictureCache(CardPictureCache which, std::size_t count);

}  // namespace deduv
