// Load and unload of the listed effects, counted for the whole bundle.
#include <mutex>

#include "deduv/float_shelf.h"
#include "deduv/sheet_cache.h"
#include "deduv/worker_pool.h"
#include "house/update_check.h"
#include "scene/stage_shadow_cache.h"
#include "registry.h"

namespace {

std::mutex g_lifeMutex;
int g_loads = 0;

}  // namespace

void bundleLoaded() {
  std::lock_guard<std::mutex> lock(g_lifeMutex);
  ++g_loads;
}

void bundleUnloaded() {
  std::lock_guard<std::mutex> lock(g_lifeMutex);
  if (g_loads > 0) --g_loads;
  // Tile loading joins its own threads before it returns; the pool is the
  // one thread set that lives between actions.
  if (g_loads == 0) {
    deduv::stopWorkerPool();
    house::shutdownUpdateCheck();  // cancels a request in flight, then joins
    deduv::clearShelf();           // the buffers kept for the next new card
    deduv::rows::clearSheetCache();  // the sheets kept for the next frame
    deduv::stageShadowCache().clear();  // the shadow maps kept for the next stage frame
  }
}
