#include "fast_png.h"

#include <string>

#include "platform/picture_codec.h"

namespace resgen {

std::vector<unsigned char> encodePngFast(const uint8_t* pixels, int width, int height, int channels) {
    std::vector<unsigned char> png;
    std::string error;
    if (!codec::encodePng(pixels, width, height, channels, 8, codec::kFastPngLevel, &png, &error)) png.clear();
    return png;
}

}  // namespace resgen
