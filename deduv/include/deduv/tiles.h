#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <memory>
#include <vector>

#include "deduv/thread_start.h"
#include "deduv/tile_desc.h"
#include "deduv/uninit_allocator.h"

namespace deduv {

inline constexpr int kTileCount = 18;
inline constexpr int kPlainTile = 10;  // deduv type t (1..7) uses tile kPlainTile + t

// Tile paths relative to the asset root, in table order.
extern const std::array<const char*, kTileCount> kTileFiles;

// A large texel store costs no memory until tiles are decoded into it.
using TexelStore = std::vector<std::uint8_t, UninitAllocator<std::uint8_t>>;

// Grey texels of all tiles back to back, each stored from its bottom row up.
struct TileLibrary {
  TexelStore texels;
  std::array<pk::TileDesc, kTileCount> tiles{};
  bool allLoaded = false;
  double loadMs = 0.0;
  std::string error;  // the last tile in table order that failed, or empty
};

// One decoded tile before assembly; empty texels when it could not be read.
struct TileSlot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> texels;  // as in the file, top row first
};

// Reads a whole file; false when it cannot be opened.
using TileFileReader = std::function<bool(const std::string& path, std::vector<unsigned char>& bytes)>;
bool readTileFile(const std::string& path, std::vector<unsigned char>& bytes);

struct TileLoadOptions {
  TileFileReader read;      // empty: readTileFile
  ThreadStarter start;      // empty: startThread
};

// Loads tile `index` of the table under `root` into slots[index].
void loadTile(const std::string& root, int index, TileSlot* slots,
              const TileFileReader& read = readTileFile);

// Loads a fresh library from `root`. Never throws on missing or bad files.
TileLibrary loadTileLibraryFrom(const std::string& root, const TileLoadOptions& options = {});
// The process-wide load: the asset root with the options set below.
TileLibrary loadTileLibrary();

// The process-wide library, loaded once on first call; concurrent first
// callers wait for that one load.
const TileLibrary& tileLibrary();

// The process-wide library with at least the tiles in `mask` (bit i: tile i)
// decoded; the others may still be undecoded. Sizes and offsets in `tiles`
// are final from the first call. A frame decodes only what it samples, and
// the tiles it needs decode in parallel.
const TileLibrary& tileLibraryWith(std::uint32_t mask);
// Sizes and offsets only (nothing is decoded for them).
const std::array<pk::TileDesc, kTileCount>& tileLayout();
inline constexpr std::uint32_t kAllTiles = (1u << kTileCount) - 1;

// Replaces the reader and thread starter of the process-wide load (tests).
// Has no effect once the library is loaded.
void setTileLibraryOptions(const TileLoadOptions& options);

// 0..7 for "white", "canvas", "card-stock", "construction", "copy", "copy-2",
// "kraft", "heavy-brown"; -1 otherwise. Case-sensitive.
int deduvTypeIndex(std::string_view name);

}  // namespace deduv
