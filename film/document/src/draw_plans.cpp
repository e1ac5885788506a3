// Looking up a layer's draw-on plan, and the installed plan builder.
#include "film/document/draw_plans.h"

#include <atomic>

#include "film/document/world.h"

namespace sl {

namespace {

// Constant-initialised, so an installer running during static start-up finds
// it ready.
std::atomic<DrawPlanBuilder> installed{nullptr};

}  // namespace

const DLayerPlan* planOf(const World& film, int layer) {
  if (!film.drawPlans || layer < 0 || std::size_t(layer) >= film.drawPlans->layers.size()) return nullptr;
  return film.drawPlans->layers[std::size_t(layer)].get();
}

void setDrawPlanBuilder(DrawPlanBuilder builder) { installed.store(builder, std::memory_order_release); }

DrawPlanBuilder drawPlanBuilder() { return installed.load(std::memory_order_acquire); }

}  // namespace sl
