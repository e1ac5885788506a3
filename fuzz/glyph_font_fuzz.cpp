// A glyph font's description file against an atlas of a size the first four
// bytes give: every glyph box the reader keeps must lie inside the atlas.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "deduv/glyph_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 16)) return 0;
  deduv::BitmapFont font;
  font.atlasWidth = (data[0] << 8 | data[1]) & 0x0fff;
  font.atlasHeight = (data[2] << 8 | data[3]) & 0x0fff;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 4, size - 4));
  deduv::readBitmapFontDescription(font, in, "fuzz.txt");
  for (const deduv::GlyphRecord& g : font.glyphs) {
    if (!g.present) continue;
    if (g.atlasX < 0 || g.atlasY < 0 || g.width < 0 || g.height < 0 ||
        int64_t(g.atlasX) + g.width > font.atlasWidth || int64_t(g.atlasY) + g.height > font.atlasHeight)
      std::abort();
  }
  return 0;
}
