#include "emoji_font.h"

#include "sfnt_bytes.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace resgen {

namespace {

std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

using Bytes = SfntBytes;

using Ligatures = std::map<std::vector<uint32_t>, uint32_t>;

// The glyphs a coverage table lists, in coverage order.
std::vector<uint32_t> coverage(const Bytes& t, size_t at) {
  std::vector<uint32_t> glyphs;
  const uint32_t format = t.u16(at), count = t.u16(at + 2);
  if (format == 1) {
    for (uint32_t i = 0; i < count; ++i) glyphs.push_back(t.u16(at + 4 + 2 * i));
  } else if (format == 2) {
    for (uint32_t r = 0; r < count; ++r) {
      const size_t rec = at + 4 + 6 * r;
      const uint32_t first = t.u16(rec), last = t.u16(rec + 2);
      for (uint32_t g = first; g <= last && glyphs.size() < 65536; ++g) glyphs.push_back(g);
    }
  }
  return glyphs;
}

void ligatureSubtable(const Bytes& t, size_t at, Ligatures& out) {
  if (t.u16(at) != 1) return;
  const std::vector<uint32_t> firsts = coverage(t, at + t.u16(at + 2));
  const uint32_t sets = std::min<uint32_t>(t.u16(at + 4), uint32_t(firsts.size()));
  for (uint32_t s = 0; s < sets; ++s) {
    const size_t set = at + t.u16(at + 6 + 2 * s);
    const uint32_t count = t.u16(set);
    for (uint32_t l = 0; l < count; ++l) {
      const size_t lig = set + t.u16(set + 2 + 2 * l);
      const uint32_t glyph = t.u16(lig), components = t.u16(lig + 2);
      if (components < 2) continue;
      std::vector<uint32_t> key{firsts[s]};
      for (uint32_t c = 1; c < components; ++c) key.push_back(t.u16(lig + 4 + 2 * (c - 1)));
      out.emplace(std::move(key), glyph);  // the first rule for a sequence wins, as in shaping
    }
  }
}

// Every ligature rule of the font's substitutions (lookup type 4, also
// behind extension lookups); the sequences are what a shaper would join.
Ligatures readLigatures(const std::vector<uint8_t>& gsub) {
  Ligatures out;
  const Bytes t{gsub};
  const size_t list = t.u16(8);
  const uint32_t lookups = t.u16(list);
  for (uint32_t i = 0; i < lookups; ++i) {
    const size_t lookup = list + t.u16(list + 2 + 2 * i);
    const uint32_t type = t.u16(lookup), subtables = t.u16(lookup + 4);
    for (uint32_t s = 0; s < subtables; ++s) {
      size_t sub = lookup + t.u16(lookup + 6 + 2 * s);
      uint32_t subType = type;
      if (type == 7 && t.u16(sub) == 1) {
        subType = t.u16(sub + 2);
        sub += t.u32(sub + 4);
      }
      if (subType == 4) ligatureSubtable(t, sub, out);
    }
  }
  return out;
}

}  // namespace

struct EmojiFont::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Ligatures ligatures;
  mutable std::mutex mutex;  // a FreeType face serves one thread at a time
};

std::string emojiFontPath() {
  return envOr("VELLORA_EMOJI_FONT", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
}
std::string emojiTestDataPath() {
  return envOr("VELLORA_EMOJI_TEST_DATA", "/usr/share/unicode/emoji/emoji-test.txt");
}
std::string emojiFontCopyright() {
  return envOr("VELLORA_EMOJI_FONT_COPYRIGHT", "/usr/share/doc/fonts-noto-color-emoji/copyright");
}

EmojiFont::EmojiFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

EmojiFont::~EmojiFont() {
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

const EmojiFont* EmojiFont::shared(std::string* why) {
  static std::string error;
  static const EmojiFont* font = [] () -> const EmojiFont* {
    auto impl = std::make_unique<Impl>();
    const std::string path = emojiFontPath();
    if (FT_Init_FreeType(&impl->library) != 0) {
      error = "FreeType did not start";
      return nullptr;
    }
    if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0) {
      FT_Done_FreeType(impl->library);
      error = "cannot read the emoji font " + path + " (Debian package fonts-noto-color-emoji)";
      return nullptr;
    }
    auto* f = new EmojiFont(std::move(impl));
    if (!FT_HAS_COLOR(f->impl_->face) || f->impl_->face->num_fixed_sizes < 1 ||
        FT_Select_Size(f->impl_->face, 0) != 0) {
      error = "the emoji font " + path + " has no colour bitmaps";
      delete f;
      return nullptr;
    }
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(f->impl_->face, TTAG_GSUB, 0, nullptr, &length) == 0 && length > 0 &&
        length < (64u << 20)) {
      std::vector<uint8_t> gsub(length);
      if (FT_Load_Sfnt_Table(f->impl_->face, TTAG_GSUB, 0, gsub.data(), &length) == 0)
        f->impl_->ligatures = readLigatures(gsub);
    }
    return f;  // kept for the process
  }();
  if (!font && why) *why = error;
  return font;
}

uint32_t EmojiFont::glyphFor(const std::vector<uint32_t>& codepoints) const {
  std::vector<uint32_t> glyphs;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (uint32_t cp : codepoints) {
    if (cp == 0xFE0F) continue;
    const uint32_t g = FT_Get_Char_Index(impl_->face, cp);
    if (g == 0) return 0;
    glyphs.push_back(g);
  }
  if (glyphs.size() == 1) return glyphs[0];
  const auto it = impl_->ligatures.find(glyphs);
  return it == impl_->ligatures.end() ? 0 : it->second;
}

EmojiBitmap EmojiFont::bitmap(uint32_t glyph) const {
  EmojiBitmap out;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (glyph == 0 || FT_Load_Glyph(impl_->face, glyph, FT_LOAD_COLOR) != 0) return out;
  const FT_Bitmap& bm = impl_->face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0 || bm.width > 1024 || bm.rows > 1024)
    return out;
  out.width = int(bm.width);
  out.height = int(bm.rows);
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* p = row + 4 * x;  // premultiplied B, G, R, A
      uint8_t* o = &out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4];
      const int a = p[3];
      const auto unpremultiply = [a](int c) { return a ? uint8_t(std::min(255, (c * 255 + a / 2) / a)) : uint8_t(0); };
      o[0] = unpremultiply(p[2]);
      o[1] = unpremultiply(p[1]);
      o[2] = unpremultiply(p[0]);
      o[3] = uint8_t(a);
    }
  }
  return out;
}

}  // namespace resgen
