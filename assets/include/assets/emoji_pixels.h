#pragma once
// The one maker of pictures from decoded 8-bit RGBA rectangles (emoji strips,
// animation sheet cells, numbered frame files).
#include <cstdint>
#include <memory>
#include <string>

#include "deduv/picture.h"

namespace deduv {

// pixels: the rectangle's top row, straight (not premultiplied) RGBA bytes;
// rowStride in bytes. The result is premultiplied, bottom row first, shrunk
// by area averaging so its longer side is at most maxSide (<= 0: no limit),
// with an outline, its visible box, a fresh id and key as its source. Null
// for a null pointer or a size that is not positive.
std::shared_ptr<Picture> pictureFromPixels(const uint8_t* pixels, int width, int height, int64_t rowStride,
                                           int maxSide, const std::string& key);

// The outline resolution pictureFromPixels asks for: max(w, h) / 2.5 in 48..320.
double emojiOutlineCells(int width, int height);

}  // namespace deduv
