// Items that show a card layer's pieces straight from the plan's own scene
// frame, sharing its picture slots with every other such item.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "scene/stage_items.h"

namespace deduv {

namespace {

// The slot of the layer's picture in the plan, or -1.
int planSlot(const SceneFrame& plan, const Picture* picture) {
  for (int i = 0; i < std::clamp(plan.pictureCount, 0, kSceneSlots); ++i)
    if (plan.pictures[std::size_t(i)].get() == picture) return i;
  return -1;
}

}  // namespace

bool addCardLayerPieces(StagePlan& plan, StageQuad& item, const StageCardLayer& layer) {
  if (!layer.frame) return false;
  const SceneFrame& from = *layer.frame;
  SceneFrame& to = plan.pieces;
  const int fromCount = std::clamp(from.pictureCount, 0, kSceneSlots);
  const int planCount = std::clamp(to.pictureCount, 0, kSceneSlots);

  // 1. The pictures in use: where each lands in the plan, and how many are new.
  std::vector<int> slotMap(std::size_t(fromCount), -1);
  std::vector<bool> used(std::size_t(fromCount), false);
  for (const pk::PieceU& p : from.pieces)
    for (const int32_t slot : {p.pictureSlot, p.animSlotA, p.animSlotB})
      if (slot >= 0 && slot < fromCount && from.pictures[std::size_t(slot)]) used[std::size_t(slot)] = true;
  std::vector<int> fresh;
  for (int i = 0; i < fromCount; ++i) {
    if (!used[std::size_t(i)]) continue;
    const Picture* picture = from.pictures[std::size_t(i)].get();
    const int known = planSlot(to, picture);
    if (known >= 0) {
      slotMap[std::size_t(i)] = known;
      continue;
    }
    // Two slots of the layer may hold the same picture.
    const auto same = std::find_if(fresh.begin(), fresh.end(), [&](int k) {
      return from.pictures[std::size_t(k)].get() == picture;
    });
    if (same != fresh.end()) slotMap[std::size_t(i)] = slotMap[std::size_t(*same)];
    else fresh.push_back(i), slotMap[std::size_t(i)] = planCount + int(fresh.size()) - 1;
  }
  if (planCount + int(fresh.size()) > kSceneSlots) return false;
  // The plan's draw reads no piece past kMaxScenePieces: such pieces would vanish.
  if (to.pieces.size() + from.pieces.size() > std::size_t(kMaxScenePieces)) return false;

  // 2. The new pictures with their descriptors.
  for (const int i : fresh) {
    const int k = slotMap[std::size_t(i)];
    to.pictures[std::size_t(k)] = from.pictures[std::size_t(i)];
    to.tables.pics[k] = from.tables.pics[i];
    to.tables.outlines[k] = from.tables.outlines[i];
  }
  to.pictureCount = planCount + int(fresh.size());

  // 3. The pieces, naming the plan's slots. Their child links count
  // within the layer's frame and mean nothing in the plan's.
  const auto remap = [&](int32_t slot) { return slot >= 0 && slot < fromCount ? slotMap[std::size_t(slot)] : -1; };
  item.pieceStart = int32_t(to.pieces.size());
  to.links.resize(to.pieces.size());
  for (std::size_t i = 0; i < from.pieces.size(); ++i) {
    pk::PieceU p = from.pieces[i];
    p.pictureSlot = remap(p.pictureSlot);
    p.animSlotA = remap(p.animSlotA);
    p.animSlotB = remap(p.animSlotB);
    p.childA = p.childB = 0;
    to.pieces.push_back(p);
    to.links.push_back(i < from.links.size() ? from.links[i] : SceneLink{});
  }
  item.pieceEnd = int32_t(to.pieces.size());
  to.scene.pieceCount = int32_t(to.pieces.size());

  // 4. The content window in sheet units.
  const double k = from.scene.viewScale;
  const double width = (layer.x1 - layer.x0) * k, height = (layer.y1 - layer.y0) * k;
  item.windowX = float((layer.x0 - from.scene.width / 2.0) * k + from.scene.viewX);
  item.windowY = float((layer.y0 - from.scene.height / 2.0) * k + from.scene.viewY);
  item.sizeU = float(width);
  item.sizeV = float(height);
  item.windowSide = float(std::max(width, height));
  item.flags |= kStagePieces;
  item.slot = -1;
  return true;
}

}  // namespace deduv
