#include "fast_png.h"

#include <string>

#include "platform/picture_codec.h"
#include "platform/png_bands.h"

namespace resgen {

std::vector<unsigned char> encodePngFast(const uint8_t* pixels, int width, int height, int channels) {
    std::vector<unsigned char> png;
    std::string error;
    if (!codec::encodePng(pixels, width, height, channels, 8, codec::kFastPngLevel, &png, &error)) png.clear();
    return png;
}

std::vector<unsigned char> encodePngBanded(const uint8_t* pixels, int width, int height, int channels) {
    if (channels != 1 && channels != 3) return encodePngFast(pixels, width, height, channels);
    // 16 bands of a 2048-row sheet: enough for the cores, few enough that
    // restarting the stream costs little room.
    constexpr int kRowsPerBand = 128;
    std::vector<unsigned char> png;
    std::string error;
    if (!codec::encodePngBands(pixels, width, height, channels, kRowsPerBand, codec::kFastPngLevel, &png, &error))
        png.clear();
    return png;
}

}  // namespace resgen
