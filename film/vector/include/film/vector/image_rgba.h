#pragma once
// A decoded picture as the film engine holds it: 8-bit RGBA, straight alpha,
// top row first, rows packed. Made once and then shared as a constant.
#include <cstdint>
#include <memory>
#include <vector>

namespace sl {

struct ImageRGBA {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// The frames of a moving picture, in order.
using ImageFrames = std::vector<std::shared_ptr<const ImageRGBA>>;

}  // namespace sl
