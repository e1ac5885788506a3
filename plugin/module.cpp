// Module start and end: route the rendering core's problems to the
// diagnostics log; at the end join the bundle's threads and stop freeing
// device memory while the process ends.
#include "deduv/diag_hook.h"
#include "deduv/float_shelf.h"
#include "deduv/picture.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "gpu/cuda_services.h"
#include "house/update_check.h"

namespace {

void diagSink(const char* line) { diagLog("%s", line); }

__attribute__((constructor)) void moduleLoad() { deduv::setDiagSink(&diagSink); }

__attribute__((destructor)) void moduleUnload() {
  // A host that unmaps us without the unload action: no thread may outlive the code.
  deduv::stopWorkerPool();
  house::shutdownUpdateCheck();
  deduv::clearShelf();
  deduv::setDiagSink(nullptr);
  deduv::setDeviceReleaseHooks(nullptr, nullptr);
  deduv::cu::beginShutdown();
}

}  // namespace
