// The die-cut outline traced on a picture's alpha: the input's first two
// bytes give the picture's width and height (with the first's top bit, up
// to 512 a side), the rest its alpha values, repeated over the pixels.
// The outline is the rectangle when nothing is clear, else closed polygons
// of finite points within a cell of the picture; never empty.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "film/document/picture_source.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The picture's pixels: grey, with the alpha values repeated. Not traced for
// coverage: the loop over up to a quarter million pixels would cost more
// than the reader.
__attribute__((no_sanitize("coverage"))) void fill(sl::ImageRGBA& picture, const uint8_t* alpha, std::size_t alphas) {
  const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
  picture.pixels.assign(count * 4, 200);
  for (std::size_t k = 0, a = 0; k < count; ++k) {
    picture.pixels[k * 4 + 3] = alphas ? alpha[a] : 0;
    if (++a == alphas) a = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool large = data[0] & 0x80;
  const int scale = large ? 4 : 1;
  sl::ImageRGBA picture;
  picture.width = (1 + (data[0] & 0x7f)) * scale;
  picture.height = (1 + data[1] % 128) * scale;
  const uint8_t* alpha = data + 2;
  const std::size_t alphas = size - 2;
  fill(picture, alpha, alphas);
  // Some pixel is clear when one of the alpha values used is.
  const std::size_t used = std::min(alphas, std::size_t(picture.width) * std::size_t(picture.height));
  bool clear = alphas == 0;
  for (std::size_t k = 0; k < used && !clear; ++k) clear = alpha[k] < 250;

  for (const bool noDiecut : {false, true}) {
    const auto path = sl::pictureOutline(picture, noDiecut);
    check(path != nullptr && !path->verbs.empty());
    std::size_t wanted = 0;
    for (const sl::PathVerb v : path->verbs) wanted += std::size_t(sl::pathVerbPoints(v));
    check(wanted == path->points.size());
    const sl::PathBounds b = path->bounds();
    if (noDiecut || !clear) {
      check(b.minX == 0 && b.minY == 0 && b.maxX == picture.width && b.maxY == picture.height);
      continue;
    }
    // Polygons: a move, lines, a close; at least three points each.
    std::size_t lines = 0;
    bool open = false;
    for (const sl::PathVerb v : path->verbs) {
      if (v == sl::PathVerb::Move) {
        check(!open);
        open = true;
        lines = 0;
      } else if (v == sl::PathVerb::Line) {
        check(open);
        ++lines;
      } else {
        check(v == sl::PathVerb::Close && open && lines >= 2);
        open = false;
      }
    }
    check(!open);
    const double cell = double(std::max(picture.width, picture.height)) / 96.0 + 1;
    for (const sl::V2& p : path->points) {
      check(std::isfinite(p.x) && std::isfinite(p.y));
      check(p.x >= -cell && p.y >= -cell && p.x <= picture.width + cell && p.y <= picture.height + cell);
    }
  }
  return 0;
}
