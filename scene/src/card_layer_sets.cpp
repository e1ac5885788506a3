// Card layer sets: the cached builder and the plan's texture slots.
#include "scene/card_layers.h"

#include "scene/stage_plan.h"

namespace deduv {

std::shared_ptr<const PaintSet> buildCardLayers(const World&, const StageDef&, int, double, double) {
  // Not built yet: every card shows nothing.
  static const auto empty = std::make_shared<const PaintSet>();
  return empty;
}

int registerCardLayer(StagePlan& plan, const StageCardLayer& layer) {
  const auto found = plan.slotOfKey.find(layer.key);
  if (found != plan.slotOfKey.end()) return found->second;
  StageTextureSlot slot;
  slot.key = layer.key;
  if (layer.frame) slot.frame = *layer.frame;
  slot.x0 = layer.x0, slot.y0 = layer.y0, slot.x1 = layer.x1, slot.y1 = layer.y1;
  slot.width = layer.width, slot.height = layer.height;
  plan.textureSlots.push_back(std::move(slot));
  const int index = int(plan.textureSlots.size()) - 1;
  plan.slotOfKey.emplace(layer.key, index);
  return index;
}

}  // namespace deduv
