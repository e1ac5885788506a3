#pragma once
// The background block of a scene frame from a flat frame's style, and the
// photographed textures that dress the sheet.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "deduv/background_block.h"
#include "deduv/flat_frame.h"
#include "deduv/tile_desc.h"

namespace deduv {

// Canvas textures and their tints, by deduv type 0..7.
extern const std::array<const char*, 8> kCanvasTextures;
extern const std::array<std::array<float, 3>, 8> kCanvasTints;
// Overlay textures by choice 0..2, with the frame heights one texture width
// spans, outside and in canvas mode.
extern const std::array<const char*, 3> kOverlayTextures;
extern const std::array<double, 3> kOverlayScales;
extern const std::array<double, 3> kOverlayCanvasScales;
// The canvas texture spans this many frame heights per 2048 texels.
inline constexpr double kCanvasTextureSpan = 1.8963;
// Wear textures of canvas mode, in wearSlots order.
extern const std::array<const char*, 4> kWearNames;  // stains, scratches, dust, mottle

// "canvas_<name>_land.png" when width >= height, else "..._port.png".
std::string wearTextureName(int wear, int width, int height);

// Whole texture repeats across an a x b output for a texture spanning s
// output heights: counts along x and y.
struct Repeats {
  int x = 1, y = 1;
};
Repeats fitRepeats(double a, double b, double s);

// Fills the block from a style at host frame t (shaking the sheet outside
// canvas mode). tiles: the tile library's descriptors, read in canvas mode
// only; null asks the process-wide library.
void makeBackgroundParams(pk::BackgroundU& out, const SceneStyle& style, double t, double fps, int width, int height,
                          const pk::TileDesc* tiles = nullptr);

// What the background part of the scene bake needs from the rest of it.
struct BackgroundView {
  double step = 0;                  // camera boil step
  double cosA = 1, sinA = 0;        // the scene block's view rotation
  double scale = 1;                 // the scene block's viewScale
};

// What baking and drawing a frame's background reads from files: the sheets
// bakeBackground loads, by name in its order, and the tiles the draw then
// samples for the sheet (a mask by tile index). A frame that draws at once
// can load them beside its other work; the bake and the draw still ask for
// what they use, so a file that fails to load only costs the time.
struct BackgroundLoads {
  std::vector<std::string> sheets;
  std::uint32_t tileMask = 0;
};
BackgroundLoads backgroundLoads(const FlatFrame& frame, int width, int height);

// Where textures come from; empty members use loadSheet and tileLibrary().
struct BackgroundSources {
  std::function<PicturePtr(const std::string& name)> sheet;
  const pk::TileDesc* tiles = nullptr;
};

// The background part of the scene bake: fills `out` for the frame at t and
// appends the sheet textures it uses to `slots` (slotCount in use, at most
// slots.size()); the block names them by slot + 1.
void bakeBackground(pk::BackgroundU& out, std::span<PicturePtr> slots, int32_t& slotCount, const FlatFrame& frame,
                    const BackgroundView& view, double t, double fps, int width, int height,
                    const BackgroundSources& sources = {});

}  // namespace deduv
