// Module start and end: route the rendering core's problems to the
// diagnostics log, and stop freeing device memory while the process ends.
#include "deduv/diag_hook.h"
#include "deduv/picture.h"
#include "diagnostics.h"
#include "gpu/cuda_services.h"

namespace {

void diagSink(const char* line) { diagLog("%s", line); }

__attribute__((constructor)) void moduleLoad() { deduv::setDiagSink(&diagSink); }

__attribute__((destructor)) void moduleUnload() {
  deduv::setDiagSink(nullptr);
  deduv::setDeviceReleaseHooks(nullptr, nullptr);
  deduv::cu::beginShutdown();
}

}  // namespace
