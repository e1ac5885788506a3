#pragma once
// The deduv a film is drawn on: the table of deduv photos, each photo (or a
// crease photo) as a square tile, and the two-layer texture the film renderer
// lays over a frame. Tiles and textures are shared, read-only, and cached for
// the whole process (tiles, and names found missing, for good; the last six
// textures).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sl {

struct DeduvInfo {
  const char* name;     // "white", "canvas" ...
  const char* texture;  // photo file name in the sheet folder
  float gain[3];        // red, green and blue, applied when the photo is made a tile
};

// Tile and texture side, in pixels.
constexpr int kDeduvSide = 1024;
// Photos with more pixels than this are refused before they are decoded.
constexpr std::int64_t kDeduvMaxPhotoPixels = 4096LL * 4096;

// The eight rows, in menu order.
const std::vector<DeduvInfo>& deduvTable();
// Their names in the same order: the stored choices of the World effect's
// deduv menu.
std::vector<std::string> deduvNames();

using DeduvPixels = std::shared_ptr<const std::vector<std::uint8_t>>;

// A deduv or crease name's photo resampled to kDeduvSide square, RGBA rows
// top first, alpha 255. Searched in SL_PAPERS, then (creases) SL_PAPERS/crease
// and the crease folder beside the sheet folder, or (deduvs) the sheet folder
// (deduv::assetPath("sheet"), once the asset root is set), then folders
// relative to the current one. side is always set to kDeduvSide. A name not
// found is remembered: later calls answer false without touching the disk.
bool loadDeduvTile(std::string_view name, int& side, DeduvPixels& tile);

// Two kDeduvSide square RGBA layers one after the other: the deduv at the
// amount (170 everywhere stands for no deduv; up to 1 the photo fades in,
// above 1 its contrast grows, tripled at 2), then the crease photo (128
// everywhere for none). Empty crease: no crease. False, and nothing cached,
// when neither layer could be made.
bool deduvTexture(std::string_view deduv, double amount, std::string_view crease, int& side, DeduvPixels& texture);

}  // namespace sl
