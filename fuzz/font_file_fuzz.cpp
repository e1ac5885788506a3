// A font file's bytes: its names read as the font list reads them, faces 0
// and 1 (a collection's second) loaded, and every glyph question asked of
// what loads. Nothing may read outside the bytes, and a face that does not
// load must say why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fonts.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12 || size > (1u << 20)) return 0;
  {
    // The names are read from a file, as the font list reads them.
    const std::string path =
        vellora_fuzz::writeFuzzFile("face.ttf", std::string_view(reinterpret_cast<const char*>(data), size));
    platform::RegularFile file;
    if (!file.open(path)) std::abort();
    std::string family, style;
    assets::readFontNames(file, 0, family, style);
  }
  for (int32_t face : {0, 1}) {
    std::string error;
    const std::shared_ptr<assets::VtGlyphFont> font =
        assets::fontFromBytes(std::vector<uint8_t>(data, data + size), face, &error);
    if (!font) {
      if (error.empty()) std::abort();
      continue;
    }
    assets::GlyphBitmap bmp;
    for (uint32_t cp : {0x20u, 0x41u, 0x67u, 0xE9u, 0x263Au, 0x1F600u}) {
      (void)font->advance(cp);
      (void)font->hasGlyph(cp);
      font->glyphBitmap(cp, 24, 0.25, 0.5, bmp);
      if (bmp.pixels.size() != size_t(bmp.width) * size_t(bmp.height)) std::abort();
    }
  }
  return 0;
}
