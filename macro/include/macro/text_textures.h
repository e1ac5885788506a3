#pragma once
// The text card's pictures: textures, lines, tail, tape and the animation
// sheet from the macro's "vellora_text" folder, decoded once and shared, and
// the texture merge on the card image. A picture that cannot be read is an
// empty texture, and every operation given one leaves its image alone.
#include <cstdint>
#include <memory>
#include <string>

#include "deduv/picture.h"
#include "deduv/rig.h"
#include "macro/lua_bridge.h"
#include "macro/text_plane.h"

namespace macro {

// 8-bit RGBA, premultiplied, rows bottom-up; width 0 when it failed to load.
struct CardTexture {
  int32_t width = 0, height = 0;
  int32_t stride = 0;  // bytes per row
  deduv::PicturePtr picture;
  const uint8_t* data() const {
    return picture ? static_cast<const uint8_t*>(picture->data()) : nullptr;
  }
};
using CardTexturePtr = std::shared_ptr<const CardTexture>;

// The cache of loadCardTexture holds this many paths (least recently used out).
inline constexpr size_t kCardTextureCacheSize = 12;
// The animation sheet is refused above this many pixels.
inline constexpr int64_t kMaxAnimSheetPixels = int64_t(8192) * 8192;

// macroFolder + "/vellora-text-1.1.1/vellora_text/" + name.
std::string cardTexturePath(const std::string& macroFolder, const std::string& name);

// Never null. Failed loads are cached like good ones; a changed file is seen
// once its path has left the cache.
CardTexturePtr loadCardTexture(const std::string& path);
// The process's one animation sheet: the first call's file, kept for good
// (a failed first load too).
CardTexturePtr loadAnimSheet(const std::string& path);
// Forgets the cached textures (tests).
void clearCardTextureCache();

// The texture as a rig image (the image keeps the texture alive); an empty
// texture gives a blank image with zero sizes.
deduv::RImgPtr bakeTexture(deduv::RigBackend& backend, const CardTexturePtr& texture);

// What the texture merge reads and replaces.
struct TextureMergeContext {
  LuaBridge& bridge;
  int32_t frameWidth, frameHeight;
  CardBox box;
  deduv::RigBackend& backend;
  deduv::RImgPtr& card;  // the current card image, replaced
};

// The merge block of mergeTextureLayer for the named tool; false when the
// texture is empty or the blend is 0 (nothing to lay).
bool textureLayerBlock(LuaBridge& bridge, int32_t frameWidth, int32_t frameHeight, const std::string& tool,
                       const CardTexturePtr& texture, double gainFactor, int32_t applyMode, pk::RMergeU& u);

// Lays the texture over the card image as the named merge tool places it
// (Blend, Center, Angle, Size, Gain x gainFactor, Edges), operator In with
// applyMode (pk::kApplySoftLight, kApplyScreen or kApplyMultiply). Nothing
// when the texture is empty or the blend is 0.
void mergeTextureLayer(TextureMergeContext& ctx, const std::string& tool, const CardTexturePtr& texture,
                       double gainFactor, int32_t applyMode);

}  // namespace macro
