#pragma once
// The PNG writer for big generated pictures: the project's codec at zlib's
// fastest level, which keeps generation quick on the big flat mattes and
// noise sheets. Deterministic: the same pixels always give the same bytes.

#include <cstdint>
#include <vector>

namespace resgen {

// channels: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA; 8 bits, rows top first.
// Empty on bad arguments.
std::vector<unsigned char> encodePngFast(const uint8_t* pixels, int width, int height, int channels);

// The same for the big textures the effects load on a first frame (sheets,
// tiles): grey or RGB in bands of rows the codec inflates side by side
// (codec::encodePngBands); other channel counts as encodePngFast.
std::vector<unsigned char> encodePngBanded(const uint8_t* pixels, int width, int height, int channels);

}  // namespace resgen
