/*
 * Tests make their picture files here while they run. A picture is built in memory by calling a
 * function for each pixel, then encoded to a path, usually one inside the scratch folder, which
 * goes away with its object. Keep that object alive for as long as the files are read.
 */
#pragma once
// Picture files for the film's picture tests: a scratch folder removed at
// the end, PNGs written from a pixel function, opaque JPEGs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "film/vector/image_rgba.h"
#include "picture_files.h"  // the platform tests' PNG and JPEG makers
#include "platform/picture_codec.h"

namespace filmtest {

struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    // mkdtemp replaces the six X's in place with a unique ending.
    std::string tmpl = ::testing::TempDir() + "film_pictures_XXXXXX";
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~ScratchFolder() {
    // With an error code, remove_all reports failure without throwing, which matters inside a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

using PixelFn = std::function<void(int x, int y, std::uint8_t* rgba)>;

inline sl::ImageRGBA picture(int w, int h, const PixelFn& fn) {
  sl::ImageRGBA p;
  p.width = w;
  p.height = h;
  // Four bytes a pixel, rows from the top without padding: 8 x 6 takes 192 bytes.
  p.pixels.resize(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) fn(x, y, &p.pixels[(std::size_t(y) * w + x) * 4]);
  return p;
}

inline void writePng(const std::string& path, const sl::ImageRGBA& p) {
  std::string error;
  ASSERT_TRUE(codec::writePngFile(path, p.pixels.data(), p.width, p.height, 4, 8, &error)) << error;
}

inline void writePng(const std::string& path, int w, int h, const PixelFn& fn) { writePng(path, picture(w, h, fn)); }

inline void writeJpeg(const std::string& path, int w, int h) {
  std::ofstream(path, std::ios::binary) << picfiles::jpeg(w, h, 3, false);
}

inline void opaqueGrey(int, int, std::uint8_t* px) { px[0] = px[1] = px[2] = 128, px[3] = 255; }

}  // namespace filmtest
