#pragma once
// The small vocabularies of piece looks that the top level uses too:
// caption styles and fold styles.
#include <array>
#include <cstdint>
#include <string>

#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// Reads object's "captionStyle": style 0 plain, 1..6 a card on deduv
// (plain, ruled, grid, fibre, blue-lined, notepad), 7/8 a speech bubble with
// its tail bottom left/right; tape 0 none, 1 clear, 2 masking; tapeAt 0 top,
// 1 corners, 2 ends. False when absent or refused.
bool readCaptionStyle(World& world, const JsonValue& object, const std::string& path, int32_t& style, int32_t& tape,
                      int32_t& tapeAt, std::array<double, 3>& colour);

// Reads object's "fold": "crinkle" 0, "clean" 1 (any case). Written only on success.
bool readFold(World& world, const JsonValue& object, const std::string& path, int32_t& out);

}  // namespace deduv
