#pragma once
// The card's texture layers laid on the CPU a pixel at a time: each layer is
// the rig's merge of a texture over the card, so a pixel goes through the
// merges in turn as the rig's passes would take it. A card whose body did
// not change keeps its textured body and lays the layers again only where
// the ink changed the card.
#include <cstdint>
#include <vector>

#include "deduv/rig.h"
#include "macro/text_plane.h"

namespace macro {

struct TextureLayer {
  pk::RMergeU u{};     // operator In with an apply mode (textureLayerBlock)
  pk::RView fg{};      // the texture's bake
  deduv::RImgPtr bake; // keeps it alive
};

// Rows [rowLo, rowHi) (frame rows) of out, a float RGBA buffer over src's
// box: src's pixels through the layers. With ink (over the same box), the
// pixels whose ink alpha is not above 0 are copied from held instead (the
// layers over the body without the ink), as the ink left them alone. With
// inkOverSrc, src is the body without the ink: each inked pixel is first
// laid over as planeOverRows lays it.
void layTextureRows(const std::vector<TextureLayer>& layers, int32_t frameWidth, int32_t frameHeight,
                    const RgbaPlane& src, const float* ink, const float* held, float* out, int32_t rowLo,
                    int32_t rowHi, bool inkOverSrc = false);

}  // namespace macro
