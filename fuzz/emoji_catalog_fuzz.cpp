// The emoji catalogue (catalog.tsv): any bytes parse without a crash, and
// every lookup the effect's menu makes on the result stays in bounds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/emoji_catalog.h"

using namespace deduv::emojis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const EmojiCatalog cat = parseEmojiCatalog(text);
  if (cat.items.size() > size + 1) std::abort();  // no row is made from nothing

  // A search word taken from the input itself, so that it sometimes matches.
  const std::string word = text.substr(0, std::min<size_t>(size, 6));
  for (bool library : {false, true}) {
    const int32_t found = searchEmojiIn(cat, word, library);
    if (found < -1 || found >= static_cast<int32_t>(cat.items.size())) std::abort();
    for (int32_t index : {-1, 0, 1, static_cast<int32_t>(cat.items.size()), 1 << 30}) {
      for (int32_t tone : {0, 1, 5, 6}) {
        int32_t used = 0;
        const std::string sheet = pickEmojiIn(cat, index, index & 1, word, tone, library, &used);
        (void)emojiLabelIn(cat, sheet, tone % 4, library);
      }
    }
  }
  for (const auto& [sheet, entry] : cat.entries) {
    if (entry.n < 1 || entry.n > kMaxEmojiFrames) std::abort();
    for (double t : {-5.0, 0.0, 1.5, 1e6, 1e300}) {
      // Loops and play-once stay within the strip; a held frame is clamped by
      // the strip reader, so it is only called here.
      for (int32_t play : {1, 3}) {
        const int32_t f = entry.frameAt(play, t, 24.0);
        if (f < -1 || f >= entry.n) std::abort();
      }
      (void)entry.frameAt(0, t, 24.0);
      (void)entry.frameAt(2, t, 24.0);
    }
  }
  return 0;
}
