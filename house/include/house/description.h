#pragma once
// What the panel dresser is told about each effect: one text of key=value
// lines and one banner picture (PNG bytes embedded in the plug-in).
#include <array>
#include <cstdint>
#include <string>

#include "house/spec.h"

namespace house {

struct HouseArt {
  const char* key;
  const char* subtitle;
  const unsigned char* picture;  // PNG, 1326 x 555 RGB
  uint32_t pictureSize;
  const char* blink;
  std::array<const char*, 4> explain;  // captions per page ("\n" as two characters), or nullptr
};

// The row of key; the first row (element) for a key no row has.
const HouseArt& houseArt(const std::string& key);
std::string buildHouseSpecText(const HouseSpec& spec);

// The update notice that adds the update lines (empty: none). Written only
// by onUpdateNotice (helper.h).
std::string currentNotice();
// False (and nothing stored) when the notice is the one already held.
bool replaceNotice(const std::string& notice);

// The embedded banners by name ("element", "background", "transitions",
// "canvasmove", "camera", "letters", "text", "emoji"); size 0 when unknown.
struct BannerBytes {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
};
BannerBytes embeddedBanner(const std::string& name);

}  // namespace house
