#pragma once
// The emoji catalogue: which animated emoji exist, how each plays and what
// the emoji effect's menu offers. Read once per process from catalog.tsv in
// the bundle's emoji folder; read-only afterwards.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace deduv::emojis {

// Rows past this length are skipped (a catalogue row is a few hundred bytes).
inline constexpr size_t kMaxCatalogLine = 64 * 1024;
// Bounds on the numbers that size strips and frame indices.
inline constexpr int kMaxEmojiFrames = 10000;
inline constexpr int kMaxFramesPerStrip = 64;

struct EmojiEntry {
  std::string sheet;
  std::string name;
  int32_t n = 1;
  int32_t H = 0;
  int32_t A = 0;
  int32_t C = 1;
  bool starter = false;

  // The animation frame at frameTime project frames since the clip start
  // (emoji play at 12 fps), or -1 once a play-once animation is over.
  int32_t frameAt(int32_t play, double frameTime, double frameRate) const;
};

struct EmojiMenuItem {
  std::string gen, label, name, sheet, search, tags;
  std::array<std::string, 5> tones;
  bool starter = false;
};

struct EmojiCatalog {
  std::vector<EmojiMenuItem> items;
  std::map<std::string, EmojiEntry> entries;
  std::map<std::string, int32_t> firstItems;
  // Rows that were skipped for a number out of range or an over-long line.
  std::vector<std::string> problems;
};

// The bundle's catalogue path: assetPath("vellora-emojis-1.1.1") + "catalog.tsv".
std::string emojiCatalogPath();
// Parses catalogue text (the file's bytes).
EmojiCatalog parseEmojiCatalog(const std::string& text);
// Reads a catalogue file; empty when it cannot be opened.
EmojiCatalog loadEmojiCatalog(const std::string& path);
// The process's catalogue, read from the bundle on the first call.
const EmojiCatalog& emojiCatalog();

const EmojiEntry* findEmoji(const std::string& sheet);
int32_t emojiIndex(const std::string& sheet);
// pickBy 1 searches; tone 1..5 picks the item's tone sheet.
std::string pickEmoji(int32_t index, int32_t pickBy, const std::string& search, int32_t tone,
                      int32_t* used = nullptr);
int32_t searchEmoji(const std::string& search, bool libraryInstalled);
std::string emojiLabel(const std::string& sheet, int32_t play);

// The same operations on a given catalogue (tests, tools).
std::string pickEmojiIn(const EmojiCatalog& cat, int32_t index, int32_t pickBy, const std::string& search,
                        int32_t tone, bool libraryInstalled, int32_t* used = nullptr);
int32_t searchEmojiIn(const EmojiCatalog& cat, const std::string& search, bool libraryInstalled);
std::string emojiLabelIn(const EmojiCatalog& cat, const std::string& sheet, int32_t play, bool libraryInstalled);

}  // namespace deduv::emojis
