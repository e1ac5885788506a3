#pragma once
// The paper tiles the renderer reads from Resources/tiles/: one 8-bit grey
// channel each, seamless, averaging grey 128.

#include <cstddef>
#include <vector>

#include "field.h"
#include "registry.h"

namespace resgen {

inline constexpr const char* kTilesFolder = "tiles";

struct TileSpec {
    const char* path;  // relative to the tiles folder
    int size;          // side in texels at full size (power of two)
    GreyImage (*make)(int size);
};

// In the renderer's table order (its tile index = position here).
const std::vector<TileSpec>& tileTable();

// Tile `index` of the table at the size the options ask for.
GreyImage makeTile(std::size_t index, const Options& options);

// The families behind the table. `size` is the side in texels; feature
// sizes scale with it, so a shrunk tile is the same picture at lower detail.
GreyImage crinkleTile(int size, int style);     // style 0..8: table rows 0..8
GreyImage grainTile(int size);
GreyImage plainSheetTile(int size);
GreyImage paperTypeTile(int size, int type);    // type 1..7: canvas .. heavy-brown

}  // namespace resgen
