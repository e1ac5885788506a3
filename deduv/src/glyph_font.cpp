/*
 * Loads bitmap fonts, each from a one-channel atlas picture and a text description of font, glyph
 * and kerning lines. bitmapFont loads a kind on its first request and afterwards returns the same
 * object. The atlas is decoded first because each glyph's box is checked against its size; the
 * description is then parsed line by line into the font. Problems are gathered as text, and a bad
 * line is left out while the rest still loads, so the font's valid flag tells whether its font
 * line was usable.
 */
#include "deduv/glyph_font.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>

#include "deduv/asset_root.h"
#include "deduv/diag_hook.h"
#include "platform/picture_codec.h"

namespace deduv {

namespace {

constexpr std::size_t kLineLimit = 256;   // longer lines are read cut to this
constexpr std::size_t kProblemLimit = 64;  // a broken file must not grow the report without bound
constexpr int64_t kMaxAtlasPixels = int64_t(8192) * 8192;

// sscanf-like matching without its undefined behaviour on out-of-range numbers.
struct Scan {
  const char* p;

  void skipSpace() {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  // Matches a prefix, not a whole word; on a mismatch p has moved past leading space and no
  // further.
  bool literal(const char* s) {
    skipSpace();
    const std::size_t n = std::strlen(s);
    if (std::strncmp(p, s, n) != 0) return false;
    p += n;
    return true;
  }
  bool int32(int32_t& out) {
    skipSpace();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    // A field without digits fails as well as one out of range: 3000000000 fits long long but not
    // int32_t, so it is refused instead of wrapping.
    if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    p = end;
    return true;
  }
  bool real(float& out) {
    skipSpace();
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p) return false;
    out = v;
    p = end;
    return true;
  }
  // Skips a word without keeping it. At most maxChars characters are passed, so the rest of a
  // longer word is left for the next literal to meet.
  bool word(std::size_t maxChars) {
    skipSpace();
    const char* start = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)) && std::size_t(p - start) < maxChars) ++p;
    return p != start;
  }
};

class Problems {
public:
  void add(std::string text) {
    if (list_.size() < kProblemLimit) list_.push_back(std::move(text));
    else ++dropped_;
  }
  std::vector<std::string> take() {
    // The summary comes on top of the limit: 70 problems give 64 entries and one line counting the
    // other 6.
    if (dropped_) list_.push_back("... and " + std::to_string(dropped_) + " more problems");
    dropped_ = 0;
    return std::move(list_);
  }

private:
  std::vector<std::string> list_;
  std::size_t dropped_ = 0;
};

bool boxInsideAtlas(const BitmapFont& font, const GlyphRecord& g) {
  if (g.atlasX < 0 || g.atlasY < 0 || g.width < 0 || g.height < 0) return false;
  // Widened before adding, so a large atlasX plus width cannot overflow int32_t. A box may be
  // empty or end exactly on the atlas edge.
  return int64_t(g.atlasX) + g.width <= font.atlasWidth && int64_t(g.atlasY) + g.height <= font.atlasHeight;
}

// The first character picks the kind of line, so an indented line or one starting with another
// letter is passed over silently. Each case parses into locals and writes to the font once its
// checks have passed; a repeated glyph or pair replaces the earlier one.
void parseLine(BitmapFont& font, const char* line, std::size_t number, Problems& problems) {
  const std::string where = "line " + std::to_string(number) + ": ";
  Scan s{line};
  switch (line[0]) {
    case 'f': {
      int32_t em = 0, ascent = 0, descent = 0, cap = 0;
      if (s.literal("font") && s.word(127) && s.literal("em") && s.int32(em) && s.literal("ascent") &&
          s.int32(ascent) && s.literal("descent") && s.int32(descent) && s.literal("cap") && s.int32(cap)) {
        font.em = em;
        font.ascent = ascent;
        font.descent = descent;
        font.cap = cap;
      } else {
        problems.add(where + "font line does not parse");
      }
      break;
    }
    case 'g': {
      int32_t code = 0;
      GlyphRecord g;
      if (!(s.literal("g") && s.int32(code) && s.int32(g.atlasX) && s.int32(g.atlasY) && s.int32(g.width) &&
            s.int32(g.height) && s.int32(g.offsetX) && s.int32(g.offsetY) && s.real(g.advance))) {
        problems.add(where + "glyph line does not parse");
      } else if (code < 1 || code > 127) {
        problems.add(where + "glyph code " + std::to_string(code) + " is not 1 to 127");
      } else if (!boxInsideAtlas(font, g)) {
        // The box is read straight out of the atlas when drawing.
        problems.add(where + "glyph " + std::to_string(code) + " box lies outside the " +
                     std::to_string(font.atlasWidth) + "x" + std::to_string(font.atlasHeight) + " atlas");
      } else {
        g.present = true;
        font.glyphs[std::size_t(code)] = g;
      }
      break;
    }
    case 'k': {
      int32_t first = 0, second = 0;
      float amount = 0;
      if (!(s.literal("k") && s.int32(first) && s.int32(second) && s.real(amount))) {
        problems.add(where + "kerning line does not parse");
      } else if (first < 0 || first > 127 || second < 0 || second > 127) {
        // Such a pair is never looked up, and its key would alias another pair.
        problems.add(where + "kerning pair " + std::to_string(first) + "," + std::to_string(second) +
                     " is outside 0 to 127");
      } else {
        // Pair (65, 86) gets key 65 * 128 + 86 = 8406. Without the range check (1, 130) would get
        // 258, the key of (2, 2).
        font.kerning[first * 128 + second] = amount;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

const char* bitmapFontName(int kind) {
  static const char* const names[kBitmapFontCount] = {"glyphs", "glyphs-sans", "glyphs-mono"};
  return names[kind >= 0 && kind < kBitmapFontCount ? kind : 0];
}

namespace {

void readDescription(BitmapFont& font, std::istream& in, const std::string& name, Problems& problems) {
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Keeps 255 characters; the tail is dropped, not read as another line, so reported numbers
    // still match the file.
    if (line.size() >= kLineLimit) line.resize(kLineLimit - 1);
    if (!line.empty()) parseLine(font, line.c_str(), number, problems);
  }
  // Judged after the last line, since the font line may stand anywhere. Bad glyph or kerning lines
  // do not clear valid.
  font.valid = font.em >= 1 && font.cap >= 1;
  if (!font.valid) problems.add("description " + name + " has no usable font line");
}

void readFontFiles(BitmapFont& font, const std::string& atlasPath, const std::string& descriptionPath,
                   Problems& problems) {
  codec::DecodeOptions options;
  options.channels = 1;
  options.maxPixels = kMaxAtlasPixels;
  options.accept = codec::Accept::PngOnly;
  codec::Decoded atlas;
  std::string why;
  if (!codec::decodeFile(atlasPath, options, &atlas, &why)) {
    problems.add("cannot read atlas " + atlasPath + ": " + why);
    return;
  }
  font.atlasWidth = atlas.width;
  font.atlasHeight = atlas.height;
  font.atlas = std::move(atlas.pixels);

  std::ifstream in(descriptionPath);
  if (!in) {
    font.atlas.clear();
    font.atlas.shrink_to_fit();
    problems.add("cannot open description " + descriptionPath);
    return;
  }
  readDescription(font, in, descriptionPath, problems);
}

}  // namespace

std::vector<std::string> loadBitmapFontFiles(BitmapFont& font, const std::string& atlasPath,
                                             const std::string& descriptionPath) {
  // Starts from a fresh font, so nothing of an earlier load survives a failure.
  font = BitmapFont{};
  Problems problems;
  try {
    readFontFiles(font, atlasPath, descriptionPath, problems);
  } catch (const std::exception& e) {
    font = BitmapFont{};
    problems.add(std::string("cannot load font: ") + e.what());
  }
  return problems.take();
}

// Neither resets the font nor reads an atlas: atlasWidth and atlasHeight must be set beforehand,
// as glyph boxes are checked against them.
std::vector<std::string> readBitmapFontDescription(BitmapFont& font, std::istream& in, const std::string& name) {
  Problems problems;
  readDescription(font, in, name, problems);
  return problems.take();
}

void loadBitmapFont(BitmapFont& font, int kind) {
  const std::string folder = assetPath("font");  // ends with the separator
  const std::string name = bitmapFontName(kind);
  const std::vector<std::string> problems =
      loadBitmapFontFiles(font, folder + name + ".png", folder + name + ".txt");
  for (const std::string& p : problems) diagf("glyph font %s: %s", name.c_str(), p.c_str());
}

// Concurrent first callers of a kind share a single load through its once_flag. A load that
// reported problems still counts as done and is not tried again, so the returned font may have
// valid unset.
const BitmapFont& bitmapFont(int kind) {
  struct Slot {
    std::once_flag once;
    BitmapFont font;
  };
  static Slot slots[kBitmapFontCount];
  if (kind < 0 || kind >= kBitmapFontCount) kind = 0;
  Slot& slot = slots[kind];
  try {
    std::call_once(slot.once, [&] { loadBitmapFont(slot.font, kind); });
  } catch (...) {
    std::abort();  // the one-time initialisation could not run
  }
  return slot.font;
}

}  // namespace deduv
