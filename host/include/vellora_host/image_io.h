#pragma once
// Reading input pictures and writing rendered frames.

#include <string>

#include "vellora_host/image.h"

namespace vh {

// PNG or JPEG (8 or 16 bit) to premultiplied float RGBA with row 0 at the
// bottom. Only regular files are read (a FIFO or a folder is refused before
// any read). False with a reason on any problem; never throws.
bool readImageFile(const std::string& path, Image& out, std::string& error);

// 8-bit PNG with straight alpha (premultiplied images are divided by
// alpha first), top row first in the file. Written to a temporary name in
// the same folder and renamed into place.
bool writePng(const std::string& path, const Image& image, std::string& error);

// Baseline JPEG (quality 95, no chroma subsampling) through libjpeg-turbo.
// JPEG has no alpha: the picture is laid over black (the premultiplied
// colour). Written through a temporary name like writePng.
bool writeJpeg(const std::string& path, const Image& image, std::string& error);

enum class ImageFormat { Unknown, Png, Jpeg };

// By the file name's extension, ignoring case: .png, or .jpg and .jpeg; a
// device or pipe of any other name (/dev/null) takes PNG.
ImageFormat imageFormatFor(const std::string& path);

// writePng or writeJpeg by imageFormatFor; other names are refused.
bool writeImageFile(const std::string& path, const Image& image, std::string& error);

}  // namespace vh
