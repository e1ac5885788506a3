#pragma once
// Which emoji the bundle and the library hold, how each one moves, and the
// catalogue text that lists them. Names and groups come from Unicode's
// emoji-test.txt; the pictures from the colour emoji font (emoji_font.h).
#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

// How an emoji's strip moves; chosen to suit what the emoji means.
enum class EmojiMotion {
  Bounce, Blink, Laugh, Roll, Wiggle, Wave, Nod, Beat, Pulse, Glow, Flicker, Spin, Float, Shake,
  Ring, Flash, Shine, Twinkle, Pop, Rise, Sway, Breathe, Flutter, Point, PointUp, Clap
};

struct EmojiSheetSpec {
  std::string sheet;               // lower-case hex code points joined by "_", FE0F left out
  std::vector<uint32_t> codepoints;
  std::string name;                // "Thumbs Up: Dark Skin Tone"
  EmojiMotion motion = EmojiMotion::Bounce;
  int frames = 8, hold = 0, mode = 0;  // catalogue n, H, A
};

struct EmojiRowSpec {
  std::string gen, sheet, name, label, search, tags;
  std::vector<std::string> tones;  // five sheets, light to dark, or none
};

struct EmojiSet {
  std::vector<EmojiRowSpec> rows;             // menu rows, Starter first, then the library's
  std::vector<EmojiSheetSpec> starterSheets;  // every sheet the bundle ships (tones included)
  std::vector<EmojiSheetSpec> librarySheets;  // every sheet the library holds (tones included)
};

inline constexpr int kEmojiStripFrames = 8;  // frames per strip file (catalogue C)
inline constexpr int kStarterCount = 100;
inline constexpr int kLibraryCount = 611;

// The process's set, made once from emoji-test.txt and the font; empty
// with why filled when either cannot be read.
const EmojiSet& emojiSet(std::string* why = nullptr);

// "1f44d_1f3fb" for U+1F44D U+1F3FB; FE0F is left out.
std::string emojiSheetName(const std::vector<uint32_t>& codepoints);
std::string emojiCatalogText(const EmojiSet& set);
// The font's credit and licence, taken from the Debian package's copyright file.
std::string emojiLicenceText(std::string* why = nullptr);

}  // namespace resgen
