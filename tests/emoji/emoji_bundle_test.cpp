// The emoji the bundle ships, as the Resources generator wrote them: the
// Starter rows of the catalogue, every Starter strip at the frame size the
// library reads and moving from frame to frame, the skin tones, the library
// rows, and the font's licence beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "assets/emoji_catalog.h"
#include "assets/emoji_library.h"
#include "emoji_set.h"
#include "platform/picture_codec.h"

namespace { namespace VELLORA_TEST_FILE {

namespace em = deduv::emojis;
namespace fs = std::filesystem;

namespace {

const fs::path kFolder = fs::path(VELLORA_RESOURCES) / "vellora-emojis-1.1.1";

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const em::EmojiCatalog& bundled() {
  static const em::EmojiCatalog cat = em::loadEmojiCatalog((kFolder / "catalog.tsv").string());
  return cat;
}

TEST(EmojiBundle, AHundredStarterRowsAndTheLibraryRows) {
  const em::EmojiCatalog& cat = bundled();
  EXPECT_TRUE(cat.problems.empty());
  std::set<std::string> starterSheets;
  int starters = 0, library = 0;
  for (const em::EmojiMenuItem& it : cat.items) {
    if (it.starter) {
      ++starters;
      starterSheets.insert(it.sheet);
    } else {
      ++library;
      EXPECT_FALSE(it.gen.empty());
      EXPECT_FALSE(cat.entries.at(it.sheet).starter) << it.sheet;
    }
  }
  EXPECT_EQ(starters, 100);
  EXPECT_EQ(starterSheets.size(), 100u);  // no emoji twice
  EXPECT_EQ(library, resgen::kLibraryCount);
  // The Starter menu comes first, and what the effect asks for by default is in it.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(cat.items[size_t(i)].starter) << i;
  EXPECT_TRUE(starterSheets.count("1f4a1"));
  // Hands carry their five skin tones, each a Starter sheet of its own.
  const em::EmojiMenuItem& thumbs = cat.items[size_t(cat.firstItems.at("1f44d"))];
  EXPECT_EQ(thumbs.tones[0], "1f44d_1f3fb");
  EXPECT_EQ(thumbs.tones[4], "1f44d_1f3ff");
  int toned = 0;
  for (const em::EmojiMenuItem& it : cat.items) {
    if (!it.starter || it.tones[0].empty()) continue;
    ++toned;
    for (const std::string& t : it.tones) {
      ASSERT_TRUE(cat.entries.count(t)) << t;
      EXPECT_TRUE(cat.entries.at(t).starter) << t;
    }
  }
  EXPECT_GE(toned, 10);
  // Sequences joined by the font's ligatures are there too.
  EXPECT_TRUE(starterSheets.count("2764_200d_1f525"));
}

TEST(EmojiBundle, EveryStarterStripDecodesAtTheFrameSizeAndMoves) {
  const em::EmojiCatalog& cat = bundled();
  int sheets = 0;
  for (const auto& [sheet, e] : cat.entries) {
    if (!e.starter) continue;
    ++sheets;
    ASSERT_GE(e.n, 8) << sheet;
    ASSERT_EQ(e.C, 8) << sheet;
    std::vector<std::vector<uint8_t>> frames;
    for (int k = 0; k * e.C < e.n; ++k) {
      const std::string path = (kFolder / "strips" / (sheet + "_r" + std::to_string(k) + ".png")).string();
      codec::Decoded d;
      std::string error;
      ASSERT_TRUE(codec::decodeFile(path, codec::DecodeOptions{}, &d, &error)) << error;
      ASSERT_EQ(d.height, em::kEmojiFrameSide) << path;
      ASSERT_GE(d.width, e.C * em::kEmojiFrameSide) << path;
      for (int c = 0; c < e.C && k * e.C + c < e.n; ++c) {
        std::vector<uint8_t> f;
        f.reserve(size_t(em::kEmojiFrameSide) * em::kEmojiFrameSide * 4);
        for (int y = 0; y < em::kEmojiFrameSide; ++y) {
          const uint8_t* row = &d.pixels[(size_t(y) * size_t(d.width) + size_t(c) * em::kEmojiFrameSide) * 4];
          f.insert(f.end(), row, row + size_t(em::kEmojiFrameSide) * 4);
        }
        frames.push_back(std::move(f));
      }
    }
    // Every frame shows the emoji (one that springs in starts at a third of
    // its size); the animation changes the picture.
    size_t distinct = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      size_t opaque = 0;
      for (size_t p = 3; p < frames[i].size(); p += 4) opaque += frames[i][p] > 128;
      EXPECT_GT(opaque, size_t(em::kEmojiFrameSide) * em::kEmojiFrameSide / 100) << sheet << " frame " << i;
      distinct += i > 0 && frames[i] != frames[i - 1];
    }
    EXPECT_GE(distinct, frames.size() / 2) << sheet;
  }
  EXPECT_GE(sheets, 150);  // 100 and the skin tones
}

TEST(EmojiBundle, TheLicenceShipsBesideTheEmoji) {
  const std::string text = readText(kFolder / "LICENSE-Noto-Color-Emoji.txt");
  EXPECT_NE(text.find("Noto Color Emoji by Google"), std::string::npos);
  EXPECT_NE(text.find("https://openfontlicense.org"), std::string::npos);
  EXPECT_NE(text.find("Modified"), std::string::npos);
  EXPECT_NE(text.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos);
  EXPECT_NE(text.find("Google Inc."), std::string::npos);
  // The Debian copyright file's paragraph marks are undone.
  EXPECT_EQ(text.find("\n .\n"), std::string::npos);
  const std::string catalog = readText(kFolder / "catalog.tsv");
  EXPECT_NE(catalog.find("# Pictures: Noto Color Emoji by Google, SIL Open Font License 1.1"), std::string::npos);
}

}  // namespace

namespace {

// The words an editor types find the emoji they mean among the Starter set.
TEST(EmojiBundle, EverydaySearchWordsFindTheirEmoji) {
  const em::EmojiCatalog& cat = bundled();
  const std::pair<const char*, const char*> cases[] = {
      {"fire", "1f525"},  {"idea", "1f4a1"},  {"yes", "1f44d"},   {"no", "1f44e"},    {"love", "2764"},
      {"heart", "2764"},  {"laugh", "1f602"}, {"sad", "1f622"},   {"wave", "1f44b"},  {"clap", "1f44f"},
      {"check", "2705"},  {"star", "2b50"},   {"rocket", "1f680"}, {"party", "1f973"}, {"cool", "1f60e"},
      {"think", "1f914"}, {"ok", "1f44c"},    {"money", "1f4b0"}, {"snow", "2744"},   {"rain", "1f327"},
      {"sun", "2600"},    {"thanks", "1f64f"}, {"Warning", "26a0"}, {" bell ", "1f514"},
  };
  for (const auto& [word, sheet] : cases) {
    const int32_t at = em::searchEmojiIn(cat, word, false);
    ASSERT_GE(at, 0) << word;
    EXPECT_EQ(cat.items[size_t(at)].sheet, sheet) << word;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
