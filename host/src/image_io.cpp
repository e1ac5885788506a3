/*
 * Converts between picture files and float images. Files hold the top row first while images count
 * rows upwards, so both directions flip. Reading scales samples to 0..1 and multiplies colour by
 * alpha; writing picks a format from the path, turns the image into 8-bit RGBA through one shared
 * step and hands the bytes to the PNG or JPEG encoder. Failures return false with a text in the
 * error argument.
 */
#include "vellora_host/image_io.h"

#include <turbojpeg.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/files.h"
#include "platform/picture_codec.h"

namespace vh {

bool readImageFile(const std::string& path, Image& out, std::string& error) {
  codec::PictureInfo info;
  if (!codec::probeFile(path, &info, &error)) return false;
  codec::DecodeOptions options;
  // Four channels are requested whatever the file holds, because the loop below reads four samples
  // per pixel.
  options.channels = 4;
  options.sixteenBit = info.bitsPerChannel == 16;
  codec::Decoded data;
  if (!codec::decodeFile(path, options, &data, &error)) return false;
  // The sample width is taken from the decoded data, not from what was requested, so the scale and
  // the pointer type match the buffer.
  const bool wide = data.bytesPerSample == 2;
  const int w = data.width, h = data.height;
  Image img;
  try {
    img = Image::make(w, h);
  } catch (const std::bad_alloc&) {
    error = "out of memory for a " + std::to_string(w) + "x" + std::to_string(h) + " picture";
    return false;
  }
  const float scale = wide ? 1.0f / 65535.0f : 1.0f / 255.0f;
  // Indexes count samples, not bytes, so the same s works for both widths; this pointer is only
  // read when wide is true.
  const auto* wideSamples = reinterpret_cast<const uint16_t*>(data.pixels.data());
  for (int y = 0; y < h; ++y) {
    const int fileRow = h - 1 - y;  // files store the top row first
    for (int x = 0; x < w; ++x) {
      const size_t s = (static_cast<size_t>(fileRow) * w + x) * 4;
      float px[4];
      for (int c = 0; c < 4; ++c) px[c] = (wide ? wideSamples[s + c] : data.pixels[s + c]) * scale;
      float* d = img.at(x, y);
      // Colour is stored multiplied by alpha: an 8-bit red of 255 with alpha 51 gives 1.0 * 0.2 =
      // 0.2.
      d[0] = px[0] * px[3];
      d[1] = px[1] * px[3];
      d[2] = px[2] * px[3];
      d[3] = px[3];
    }
  }
  // The caller's image is replaced only here, so a failed read leaves it as it was.
  out = std::move(img);
  return true;
}

namespace {
unsigned char toByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  // Catching large values first keeps infinity away from lround. In between, values round to
  // nearest: 0.5 gives 127.5 and so 128.
  if (v >= 1.0f) return 255;
  return static_cast<unsigned char>(std::lround(v * 255.0f));
}

// 8-bit RGBA rows, top row first: straight alpha for PNG, or the colour
// laid over black (alpha left out) for JPEG.
bool toBytes(const Image& image, bool overBlack, std::vector<unsigned char>& bytes, std::string& error) {
  if (image.empty()) {
    error = "the image is empty";
    return false;
  }
  const int w = image.width(), h = image.height();
  try {
    bytes.assign(static_cast<size_t>(w) * h * 4, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory for a " + std::to_string(w) + "x" + std::to_string(h) + " picture";
    return false;
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Offsets by the bounds' corner since an image may start anywhere; h - 1 - y below puts the
      // highest image row first in the buffer.
      const float* s = image.at(image.bounds.x1 + x, image.bounds.y1 + y);
      unsigned char* d = &bytes[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
      const float a = image.alpha == Alpha::Opaque ? 1.0f : s[3];
      // For PNG, premultiplied colour is divided by alpha: 0.25 at alpha 0.5 gets k = 2 and
      // becomes 0.5. For JPEG, straight colour is multiplied by alpha instead, while premultiplied
      // colour is already what lies over black. Zero, negative or NaN alpha gives k = 0, which
      // avoids a division by zero.
      float k = 1.0f;  // what turns the stored colour into the wanted one
      if (overBlack) {
        if (image.alpha == Alpha::Straight) k = a > 0.0f ? a : 0.0f;
      } else if (image.alpha == Alpha::Premultiplied) {
        k = a > 0.0f ? 1.0f / a : 0.0f;
      }
      for (int c = 0; c < 3; ++c) d[c] = toByte(s[c] * k);
      d[3] = overBlack ? 255 : toByte(a);
    }
  }
  return true;
}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& error) {
  std::vector<unsigned char> bytes;
  if (!toBytes(image, false, bytes, error)) return false;
  return codec::writePngFile(path, bytes.data(), image.width(), image.height(), 4, 8, &error);
}

bool writeJpeg(const std::string& path, const Image& image, std::string& error) {
  std::vector<unsigned char> bytes;
  if (!toBytes(image, true, bytes, error)) return false;
  struct TjFree {
    void operator()(void* h) const { tjDestroy(h); }
  };
  // The deleter destroys the compressor on each way out of the function.
  std::unique_ptr<void, TjFree> tj(tjInitCompress());
  if (!tj) {
    error = "can't write JPEG: " + std::string(tjGetErrorStr());
    return false;
  }
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A null buffer makes TurboJPEG allocate the output. Pitch 0 means tightly packed rows, RGBX
  // skips the fourth byte, and 4:4:4 keeps colour at full resolution.
  const int rc = tjCompress2(tj.get(), bytes.data(), image.width(), 0, image.height(), TJPF_RGBX, &jpeg, &size,
                             TJSAMP_444, 95, TJFLAG_ACCURATEDCT);
  // Takes ownership before rc is checked, so a buffer allocated by a failed compression is freed
  // too.
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
  if (rc != 0) {
    error = "can't write JPEG: " + std::string(tjGetErrorStr2(tj.get()));
    return false;
  }
  return platform::writeFileAtomically(path, jpeg, size, &error);
}

ImageFormat imageFormatFor(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension.
  std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return ImageFormat::Png;
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::Jpeg;
  // A device or pipe takes a PNG whatever its name (--out /dev/null).
  if (platform::outputPlace(path).kind == platform::OutputPlace::inPlace) return ImageFormat::Png;
  return ImageFormat::Unknown;
}

bool writeImageFile(const std::string& path, const Image& image, std::string& error) {
  switch (imageFormatFor(path)) {
    case ImageFormat::Png: return writePng(path, image, error);
    case ImageFormat::Jpeg: return writeJpeg(path, image, error);
    case ImageFormat::Unknown: break;
  }
  // Reached only for an unknown format, before anything is written.
  error = "the file name must end in .png, .jpg or .jpeg";
  return false;
}

}  // namespace vh
