#pragma once
// Emoji frames from PNG strips of 768 x 768 frames: the starter strips in the
// bundle, every other sheet's in the separately installed library.
#include <cstdint>
#include <string>

#include "deduv/picture.h"

namespace deduv::emojis {

inline constexpr int kEmojiFrameSide = 768;
inline constexpr const char* kLibrarySignature = "vellora-emojis-library 1 ";

// VELLORA_EMOJIS_LIBRARY (with "/" added), else /usr/share/vellora/emojis/.
std::string emojiLibraryFolder();
// Whether the library folder's index.txt starts with the signature; checked
// again at most every three seconds.
bool emojiLibraryInstalled();
// The signature test on index.txt's first line, on its own.
bool libraryIndexLineValid(std::string line);
// The path of one strip file of a sheet.
std::string emojiStripPath(const std::string& folder, const std::string& stripName);

// Frame (clamped to the sheet) as a 768 x 768 picture; null with error set.
PicturePtr emojiFrame(const std::string& sheet, int32_t frame, std::string* error = nullptr);
PicturePtr emojiNotInstalledPicture();

struct EmojiCacheStats {
  int64_t stripDecodes = 0;  // strip files decoded so far
  int64_t picturesMade = 0;  // frame pictures cut so far
  size_t strips = 0, pictures = 0;
};
EmojiCacheStats emojiCacheStats();

}  // namespace deduv::emojis
