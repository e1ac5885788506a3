// Card layer sets: the process-wide cache, the whole-card branches of the
// builder and the plan's texture slots.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "card_layer_steps.h"
#include "scene/card_content.h"
#include "scene/card_layer_key.h"
#include "scene/card_motions.h"
#include "scene/card_stickers.h"
#include "scene/stage_plan.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Turns one card at one time into a PaintSet of layers, and gives layers their texture slots in a
// plan. buildCardLayers looks the key up in the shared cache and on a miss builds outside the
// lock, by addFigureCardLayers for a card with a figure index and by addWholeCardLayers otherwise.
// The latter fills a flat frame, strips the sheet's look, bakes it and cuts the baked pieces into
// layers. The cutting goes by position, so items must enter the frame in layer order.
// registerCardLayer gives layers with equal keys one slot.
bool isStickerLook(const StageCard& card) { return card.deduv == "sticker" || card.deduv == "printed"; }

// A sticker card whose motions move some of its pieces: the unmoving pieces
// in runs, each moving piece alone, one sticker layer item each.
void addStickerLayerItems(const CardLayerBuild& b, const CardTextureSize& size, FlatFrame& frame,
                          std::vector<int>& indices) {
  const StageCard& card = b.card;
  // Flags rather than a list, so two motions on the same piece still give it a single layer.
  std::vector<bool> moving(card.pieces.size(), false);
  for (const CardMotion& m : card.motions)
    if (!m.part.empty() && m.partIndex >= 0 && std::size_t(m.partIndex) < card.pieces.size())
      moving[std::size_t(m.partIndex)] = true;
  std::vector<int> unmoving;
  for (std::size_t u = 0; u < card.pieces.size(); ++u)
    if (!moving[u]) unmoving.push_back(int(u));
  const double boxWidth = 2 * card.boundsHalfWidth * 1.06, boxHeight = 2 * card.boundsHalfHeight * 1.06;
  StickerLayerBuilder builder{card,       boxWidth,    boxHeight,   b.world, unmoving, card.deduv == "printed",
                              size.width, size.height, b.cardIndex, frame,   indices};
  // Consecutive unmoving pieces share a layer, and a moving piece ends the run so that the
  // stacking order is kept. With pieces 0 to 4 and only 2 moving, the layers are 0 and 1, then 2,
  // then 3 and 4. If piece 0 moves, the first layer has an empty run and holds just the backing.
  std::vector<int> run;
  for (std::size_t u = 0; u < card.pieces.size(); ++u) {
    if (!moving[u]) {
      run.push_back(int(u));
      continue;
    }
    // Only the very first layer carries the backing of every unmoving piece.
    if (!run.empty() || indices.empty()) builder.addLayer(run, -1, indices.empty());
    run.clear();
    builder.addLayer({int(u)}, int(u), false);
  }
  if (!run.empty() || indices.empty()) builder.addLayer(run, -1, indices.empty());
}

// The card as one sticker picture (torn, clean cut when printed, plain for
// a screen caption).
void addStickerItem(const CardLayerBuild& b, const CardTextureSize& size, double poseT, FlatFrame& frame) {
  const StageCard& card = b.card;
  double w = 0, h = 0;
  const PicturePtr picture = makeStickerPicture(b.world, card, w, h, poseT);
  const double aspect = double(size.width) / double(size.height);
  FlatItem item;
  item.picture = picture;
  // Card centres are measured from 0 and item positions from 0.5; y is also multiplied by the
  // aspect. In a 1600 x 900 texture a centre y of 0.09 becomes 0.09 x 1.778 + 0.5 = 0.66.
  item.x = card.boundsCentreX + 0.5;
  item.y = card.boundsCentreY * aspect + 0.5;
  item.size = std::max(w, h) * aspect;
  item.kind = 0;
  item.lift = 0.5;
  // Derived from the card index alone, so a rebuild of the same card repeats its seed: card 2 gets
  // 69.
  item.seed = 31 * b.cardIndex + 7;
  if (card.deduv == "printed") {
    item.kind = 1;
    item.edgeScale = 0;
  }
  // Tested after the printed case, so a screen caption ends with these values whatever the card's
  // look.
  if (isScreenTextCard(b.world, card)) {
    item.kind = 1;
    item.edgeScale = 0;
    item.noDeduv = true;
    item.bare = true;
    item.lift = 0;
  }
  frame.items.push_back(std::move(item));
}

// The whole card (no figure): its content baked into one frame, cut into
// one layer, or one per piece of a collage or of a split sticker.
void addWholeCardLayers(const CardLayerBuild& b, PaintSet& set) {
  const World& world = b.world;
  const StageCard& card = b.card;
  const CardTextureSize size = cardTextureSize(card.boundsHalfWidth, card.boundsHalfHeight, b.density);
  // -1 marks a card baked without part motions. The condition and the rounded time match those
  // cardLayerKey uses, so each pose baked here has its own cache entry.
  const double poseT = cardMovesParts(card) ? poseTime(b.t) : -1;
  const double cx = card.boundsCentreX, cy = card.boundsCentreY;
  double frameTime = b.frameTime;

  FlatFrame frame;
  std::vector<int> indices;
  if (card.drawing >= 0 && std::size_t(card.drawing) < world.drawings.size()) {
    frameTime = b.t * world.fps;  // a drawing draws on whether or not the stage boils
    auto content = cardContentWorld(world, {}, cx, cy, size.scale);
    // A copy, because the world is const and shared while the two flags below must change for this
    // card.
    Drawing drawing = world.drawings[std::size_t(card.drawing)];
    drawing.onCard = false;   // the content world draws it
    drawing.tipGlow = false;  // no pen dot on a card
    content->drawings.push_back(std::move(drawing));
    content->hand = "none";
    frame = cardFlatFrame(*content, frameTime, world.fps, size.width, size.height, false);
  } else if (cardSplitsMovingParts(card)) {
    auto content = cardContentWorld(world, {}, cx, cy, size.scale);
    // The frame has to exist before the sticker items are added: this call replaces it whole, and
    // the next one appends to it.
    frame = cardFlatFrame(*content, frameTime, world.fps, size.width, size.height, false);
    addStickerLayerItems(b, size, frame, indices);
  } else if (isStickerLook(card) || isScreenTextCard(world, card)) {
    auto content = cardContentWorld(world, {}, cx, cy, size.scale);
    frame = cardFlatFrame(*content, frameTime, world.fps, size.width, size.height, false);
    addStickerItem(b, size, poseT, frame);
  } else {
    auto content = cardContentWorld(world, card.pieces, cx, cy, size.scale);
    frame = cardFlatFrame(*content, frameTime, world.fps, size.width, size.height, false);
    // Finds items by piece index, so it relies on the frame holding the card's pieces as its items
    // in order.
    if (poseT >= 0) applyCardMotions(frame, card, poseT);
  }
  // Must come after the sticker items are added, so their shadows are cleared too, and before the
  // bake, which reads the frame.
  stripSheetLook(frame);

  auto baked = std::make_shared<SceneFrame>();
  baked->bake(frame, frameTime, world.fps, size.width, size.height);
  const std::shared_ptr<const SceneFrame> shared = std::move(baked);
  const double pixelsPerUnit = size.width * size.scale;
  const std::size_t n = shared->pieces.size();
  // Cutting one by one needs one baked piece per recorded item. If the counts differ, the position
  // k no longer identifies a layer, and the card falls through to the later branches. indices[k]
  // is the moving piece's index, or -1 for a run of unmoving ones.
  if (!indices.empty() && indices.size() == n) {
    for (std::size_t k = 0; k < n; ++k)
      cutCardLayer(shared, {int(k)}, indices[k], size.width, size.height, pixelsPerUnit, set);
  } else if (card.deduv == "collage" && card.pieces.size() >= 2 && n == card.pieces.size()) {
    for (std::size_t k = 0; k < n; ++k)
      cutCardLayer(shared, {int(k)}, int(k), size.width, size.height, pixelsPerUnit, set);
  } else {
    std::vector<int> all(n);
    for (std::size_t k = 0; k < n; ++k) all[k] = int(k);
    // Choosing every piece lets cutCardLayer share the baked frame instead of copying it. An empty
    // bake gives an empty list and so no layer.
    cutCardLayer(shared, all, -1, size.width, size.height, pixelsPerUnit, set);
  }
}

}  // namespace

// A function-local static is made on first use, and the language guards that first call against
// other threads.
PaintSetCache& paintSetCache() {
  static PaintSetCache cache;
  return cache;
}

// The scale divides, so it must not be zero. Density 1000 at scale 0.5 gives 2000 x 1125.
CardTextureSize textureAtScale(double scale, double density) {
  CardTextureSize out;
  out.scale = scale;
  out.width = std::max(16, roundToInt(density / scale));
  out.height = std::max(9, roundToInt(out.width * 9.0 / 16.0));
  return out;
}

StageCardLayer placedLayer(std::string key, std::shared_ptr<const SceneFrame> frame, const PixelBox& box,
                           const CardTextureSize& size, double pixelsPerUnit, double ox, double oy, int index) {
  StageCardLayer layer;
  layer.key = std::move(key);
  layer.frame = std::move(frame);
  layer.x0 = box.x0, layer.y0 = box.y0, layer.x1 = box.x1, layer.y1 = box.y1;
  layer.width = size.width, layer.height = size.height;
  // A zero scale is replaced by 1 for the divisions only; the layer still records the value passed
  // in. With box.x0 400, width 1200, 1000 pixels per unit and ox 0.1, cardX0 is (400 - 600) / 1000
  // + 0.1 = -0.1.
  const double ppu = pixelsPerUnit != 0 ? pixelsPerUnit : 1;
  layer.cardX0 = (box.x0 - size.width / 2.0) / ppu + ox;
  layer.cardX1 = (box.x1 - size.width / 2.0) / ppu + ox;
  layer.cardY0 = (box.y0 - size.height / 2.0) / ppu + oy;
  layer.cardY1 = (box.y1 - size.height / 2.0) / ppu + oy;
  layer.index = index;
  layer.pixelsPerUnit = pixelsPerUnit;
  return layer;
}

void clearPieceLinks(SceneFrame& frame) {
  for (pk::PieceU& p : frame.pieces) p.childA = p.childB = 0;
}

bool cardLayerDebugOn() { return std::getenv("VW_DBG") != nullptr; }

std::shared_ptr<const PaintSet> buildCardLayers(const World& world, const StageDef& stage, int cardIndex,
                                                double density, double t) {
  // A bad index yields one shared empty set, so callers get a set to walk, not a null pointer.
  if (cardIndex < 0 || std::size_t(cardIndex) >= stage.cards.size()) {
    static const auto none = std::make_shared<const PaintSet>();
    return none;
  }
  const std::string key = cardLayerKey(world, stage, cardIndex, density, t);
  PaintSetCache& cache = paintSetCache();
  {
    // Declared before the lock guard because locals are destroyed in reverse order: the mutex is
    // released first, then the old sets are freed.
    std::map<std::string, std::shared_ptr<const PaintSet>> dropped;  // released after the lock
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (const auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
    // The test is strictly greater, so a miss at 4000 entries still adds one and a miss at 4001
    // empties the map. Sets that callers hold live on through their shared pointers.
    if (cache.entries.size() > kPaintSetCacheLimit) dropped.swap(cache.entries);
  }

  // Built on the calling thread without the lock: two threads missing the
  // same key both build it, and the later store wins.
  const StageCard& card = stage.cards[std::size_t(cardIndex)];
  // A stage that does not boil is built at frame time 0, matching the constant step 0 in its key.
  const CardLayerBuild build{world, stage, card, cardIndex, density, t, stage.boil ? t * world.fps : 0};
  auto set = std::make_shared<PaintSet>();
  if (card.figure >= 0)
    addFigureCardLayers(build, *set);
  else
    addWholeCardLayers(build, *set);

  std::shared_ptr<const PaintSet> done = std::move(set);
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.entries.insert_or_assign(key, done);
  return done;
}

int registerCardLayer(StagePlan& plan, const StageCardLayer& layer) {
  // The first layer to bring a key supplies the slot's frame and box; later ones with that key
  // just get its index. Keys A, B, A give slots 0, 1, 0.
  const auto found = plan.slotOfKey.find(layer.key);
  if (found != plan.slotOfKey.end()) return found->second;
  StageTextureSlot slot;
  slot.key = layer.key;
  if (layer.frame) slot.frame = *layer.frame;
  slot.x0 = layer.x0, slot.y0 = layer.y0, slot.x1 = layer.x1, slot.y1 = layer.y1;
  slot.width = layer.width, slot.height = layer.height;
  plan.textureSlots.push_back(std::move(slot));
  // Taken after the push, so it is the new slot's position. Stored indices stay right only while
  // slots are neither removed nor reordered.
  const int index = int(plan.textureSlots.size()) - 1;
  plan.slotOfKey.emplace(layer.key, index);
  return index;
}

}  // namespace deduv
