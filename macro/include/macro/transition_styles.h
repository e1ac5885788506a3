#pragma once
// The tearing transitions' style families and the pictures their macros
// name. A style is one .setting macro in the bundle's transitions folder;
// styles, pictures and the blurred shadow mattes are read once and kept in
// process-wide caches guarded by stylesMutex().
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/picture.h"

namespace deduv {

struct StyleFamily {
  std::string name;
  std::vector<std::string> styles;  // in the order shown to the user
  int32_t defaultStyle = 0;
};

constexpr int kStyleFamilyCount = 4;

// Family indexes are clamped to 0..3, style indexes to the family's styles.
const StyleFamily& styleFamily(int family);
const std::string& styleFamilyName(int family);
int styleCount(int family);
const std::string& styleName(int family, int style);
int styleDefaultIndex(int family);
inline int64_t styleCacheKey(int family, int style) { return int64_t(family) * 1000 + style; }
// Whether the style's macro sets Controls.Mirror to a literal of at least 0.5.
// Takes stylesMutex.
bool styleMirrors(int family, int style);

// Every transition style cache (styles, pictures, shadow mattes).
std::mutex& stylesMutex();

// "<Resources>/vellora-transitions-1.0.0/", beside the asset root.
std::string transitionsFolder();
// folder + name with the name's slashes turned into the folder's separator.
std::string joinTransitionPath(const std::string& folder, const std::string& name);

// Pictures of a style, 8-bit RGBA rows bottom-up. Opaque sets alpha to 255;
// otherwise colours are premultiplied. None with "can't read <path>".
PicturePtr loadStylePicture(const std::string& path, bool opaque, std::string& error);
// The caller holds stylesMutex for these four.
PicturePtr styleTexture(const std::string& name, std::string& error);
PicturePtr stylePicture(int64_t styleKey, const std::string& name, bool opaque, std::string& error);
PicturePtr blurMatteForShadow(const Picture& matte, double blur);
// A picture a plan is about to ask for: a texture (styleTexture) or one of
// the style's own pictures (stylePicture with the plan's key).
struct StylePictureWant {
  std::string name;
  bool opaque = true;
  bool texture = true;
};
// Decodes the wanted pictures not cached yet, each on a thread of its own,
// into the caches those two calls read, so a style's first frame waits for
// its slowest picture rather than for all of them in turn. Pictures that
// cannot be read are left for those calls to report. Under stylesMutex.
void prefetchStylePictures(int64_t styleKey, const std::vector<StylePictureWant>& wanted);
PicturePtr shadowMatte(const std::string& name, const PicturePtr& matte, double blur);

// Tests point the styles at a folder of their own and start from empty caches.
void setTransitionsFolderForTesting(const std::string& folder);
void resetTransitionCachesForTesting();

}  // namespace deduv
