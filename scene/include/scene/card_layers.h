#pragma once
// A stage card's content as layers: pieces of a baked flat frame cut to
// their pixel box, each with a content key (FNV-1a 64 over the bytes that
// decide its pixels: equal keys, identical pixels). Also the card texture
// sizing rule, the card's flat frame without the sheet's look, and the test
// for a screen card of plain text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deduv/flat_frame.h"
#include "deduv/scene_frame.h"
#include "scene/stage.h"

namespace deduv {

struct World;
struct StagePlan;

struct StageCardLayer {
  std::string key;  // 16 lower-case hex digits, sometimes a suffix
  std::shared_ptr<const SceneFrame> frame;  // may be shared by layers of one set
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;      // pixel rectangle in the texture (x1, y1 exclusive)
  int width = 0, height = 0;               // the texture, at least 16 x 9
  // The rectangle in card units about the card's content centre; y along
  // the texture's rows.
  double cardX0 = 0, cardX1 = 0, cardY0 = 0, cardY1 = 0;
  int index = -1;  // -1: the whole card or a run of unmoving pieces; else the piece's position
  double pixelsPerUnit = 0;
};

// A card's layers in paint order (later over earlier). Immutable once cached.
struct PaintSet {
  std::vector<StageCardLayer> layers;
};

// The card texture for content of these half extents (sheet units) at
// density pixels per card unit: the fit scale (content and margin within
// 92 % of a 16:9 sheet one unit wide, at most 1), then the texture size.
struct CardTextureSize {
  double scale = 1;
  int width = 16, height = 9;
};
CardTextureSize cardTextureSize(double halfWidth, double halfHeight, double density);

// The frame builder's frame of a world (frameTime in frames at fps), with
// its print pass off.
FlatFrame cardFlatFrame(const World& world, double frameTime, double fps, int width, int height, bool hideCutText);
// Takes away what belongs to the sheet: the sheet, its drop shadows, the
// vignette, depth blur, the lamp, a draft frame's label, and every item's
// own shadow.
void stripSheetLook(FlatFrame& frame);
// A screen card all of whose pieces (one or more) are plain text.
bool isScreenTextCard(const World& world, const StageCard& card);

// The pixel box of the chosen pieces of a baked frame (each piece's bounding
// circle plus 2 pixels), floored and ceiled; false when it is empty.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
bool piecesPixelBox(const SceneFrame& frame, const std::vector<int>& chosen, PixelBox& box);
bool allPiecesPixelBox(const SceneFrame& frame, PixelBox& box);

// FNV-1a 64 from kHashStart over the texture size and box (32-bit each),
// every piece record whole (with its two neighbour links read as 0 when
// asked) and the serial of every picture in use.
std::uint64_t layerContentHash(const SceneFrame& frame, int width, int height, const PixelBox& box, bool zeroLinks);
// "%016llx".
std::string hexKey(std::uint64_t hash);

// Appends the layer of the chosen pieces (positions in the baked frame) to
// the set: nothing for an empty list or box. All pieces share the frame,
// fewer get a copy holding only those (its picture slots unchanged).
void cutCardLayer(const std::shared_ptr<const SceneFrame>& frame, const std::vector<int>& chosen, int index,
                  int width, int height, double pixelsPerUnit, PaintSet& set);

// A card's layer set at time t (seconds) for a texture density in pixels per
// card unit: cached process-wide by content key, never null, maybe empty.
// Builds on the calling thread, outside the cache's lock; never call it from
// a worker pool job (stickers are drawn on the pool under their own lock).
std::shared_ptr<const PaintSet> buildCardLayers(const World& world, const StageDef& stage, int cardIndex,
                                                double density, double t);

// The plan's texture slot for a layer, added on first sight of its key.
int registerCardLayer(StagePlan& plan, const StageCardLayer& layer);

}  // namespace deduv
