#pragma once
// A rubber-stamp impression of a word, drawn procedurally: the word cut out
// of a band of ink inside a rounded frame or a ring, the ink made patchy by
// a seeded value noise.
#include <array>
#include <cstdint>
#include <string>

#include "deduv/picture.h"

namespace deduv {

// 900 pixels wide, 8-bit RGBA premultiplied, rows bottom-up, with its
// outline, a new id and the source "stamp: " + text. The same inputs give
// the same bytes.
PicturePtr makeStampPicture(const std::string& text, bool round, const std::array<double, 3>& colour,
                            uint32_t seed);

}  // namespace deduv
