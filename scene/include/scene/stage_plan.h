#pragma once
// One frame of a stage as plain numbers and lists: the camera, the light and
// the finish (StageParams), the lit quads binned into screen and shadow-map
// tiles, the card pictures to draw into textures, and the plan's own pieces.
// The renderer reads the plan and nothing else of the stage.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "deduv/image_window.h"
#include "deduv/pixel/stage_blocks.h"
#include "deduv/print_params.h"
#include "deduv/scene_frame.h"
#include "scene/stage_vec.h"

namespace deduv {

class WorkerPool;

inline constexpr int kMaxStageItems = 1024;
inline constexpr int kStageTile = 32;  // screen, blur and shadow-map tiles

// A card layer's content to be drawn into a texture, shared by every item
// whose layer has the same key.
struct StageTextureSlot {
  std::string key;   // content key
  SceneFrame frame;  // the layer's baked content
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the layer's pixel rectangle in the card picture
  int width = 0, height = 0;           // the card picture's size
};

// Milliseconds each step of one draw took (for the benches), and what
// became of the shadow map's tiles: drawn, kept from the map of an earlier
// draw, or left undrawn as no pixel reads them.
struct StagePassTimes {
  double textures = 0, shadowMap = 0, main = 0, blurGrid = 0, bloom = 0, final = 0, print = 0;
  int shadowTilesDrawn = 0, shadowTilesKept = 0, shadowTilesUnseen = 0;
};

struct StagePlan : StageParams {
  std::vector<StageQuad> items;  // at most kMaxStageItems
  // Tile t's items are tileItems[tileStarts[t] .. tileStarts[t + 1]).
  std::vector<int> tileStarts, tileItems;
  std::vector<int> shadowTileStarts, shadowTileItems;
  std::vector<StageTextureSlot> textureSlots;
  std::map<std::string, int> slotOfKey;  // textureSlots index by content key
  std::vector<int> itemCards;   // card index, -1 - i for surface i, -100000 for a contact shadow
  std::vector<int> itemLayers;  // card layer index, -1 whole card or none
  SceneFrame pieces;            // shown directly by flag-8 items
  double buildMs = 0;
  int pieceItemCount = 0;
  double textureMs = 0;  // written by draw
  pk::PrintU print{};
  int itemsLeftOut = 0;  // items past kMaxStageItems, not drawn

  // Overwrites the pixels of out inside window and inside the plan's
  // width x height with the finished colour (alpha 1), then runs the print
  // pass over the window. Row 0 is the bottom row. Sets textureMs.
  void draw(const ImageWindow& out, const RenderRect& window, WorkerPool& pool, StagePassTimes* times = nullptr);
};

// An item spanning origin, origin + edgeU, origin + edgeV with its normal,
// dual vectors and edge lengths (sizeU, sizeV) worked out; every other field
// at its default.
StageQuad makeStageQuad(const V3& origin, const V3& edgeU, const V3& edgeV);

inline StageF3 toF3(const V3& v) { return StageF3{float(v.x), float(v.y), float(v.z)}; }
inline V3 toV3(const StageF3& v) { return V3{v.x, v.y, v.z}; }

}  // namespace deduv
