// The scene's emoji catalogue (Resources/emoji/catalog.txt): any text gives
// rows with a stem, no more rows than lines, and a lookup of any name or
// code, by the input's own words among them, finds a row of the catalogue
// or none.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/kits.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<deduv::SceneEmoji> catalog = deduv::readEmojiCatalogText(text);
  // A line longer than 2047 bytes comes in pieces, each of them a row at most.
  check(catalog.size() <= size / 2 + 1);
  for (const deduv::SceneEmoji& e : catalog) {
    check(!e.stem.empty());
    check(e.stem.find('\t') == std::string::npos && e.stem.find('\n') == std::string::npos);
  }
  // Lookups: the first row's columns, and the first bytes of the text.
  std::vector<std::string> asked = {text.substr(0, 12), "\xE2\x9D\xA4", "1f600", "red heart"};
  if (!catalog.empty()) asked.insert(asked.end(), {catalog[0].stem, catalog[0].name, catalog[0].search});
  for (const std::string& a : asked) {
    const deduv::SceneEmoji* found = deduv::findSceneEmojiIn(catalog, a);
    check(!found || (found >= catalog.data() && found < catalog.data() + catalog.size()));
    (void)deduv::emojiSlug(a);
  }
  if (!catalog.empty() && !deduv::emojiSlug(catalog[0].name).empty())
    check(deduv::findSceneEmojiIn(catalog, catalog[0].name) != nullptr);
  return 0;
}
