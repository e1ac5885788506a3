#pragma once
// One stage card's pictures as PNGs in a folder: its sticker, the card as
// its layer set bakes it (the sticker placed with its torn or clean edge),
// its sticker layers and the backing and face of every piece.
#include <string>

#include "scene/world.h"

namespace vellora_scene_tool {

// The command its pictures say wrote them (platform/written_by.h): a later
// card replaces only those.
inline constexpr const char* kCardWriter = "vellora-scene card";

// Whether name (no folder) is one of the names writeCardPictures writes:
// sticker.png, card.png, layer-N.png, piece-N-backing.png, piece-N-face.png.
bool isCardPictureName(const std::string& name);

// time in seconds. 0 when written; else the exit status, with its one line
// on stderr: 2 for a name that names no card, 1 otherwise.
int writeCardPictures(const deduv::World& world, const std::string& card, double time, const std::string& folder);

}  // namespace vellora_scene_tool
