// The runtime device of a build without nvcc: every call fails as a CUDA
// runtime without a driver would, so effects fail with their own line.
#include "gpu/device.h"

namespace deduv::cu {

namespace {

class NoRuntime final : public Device {
 public:
  const char* name() const override { return "none"; }
  int malloc(void** p, size_t) override { return fail(p); }
  int free(void* p) override { return p ? kDeviceNoDriver : kDeviceOk; }
  int mallocAsync(void** p, size_t, Stream) override { return fail(p); }
  int freeAsync(void* p, Stream) override { return p ? kDeviceNoDriver : kDeviceOk; }
  int copy(void*, const void*, size_t, CopyKind) override { return kDeviceNoDriver; }
  int copyAsync(void*, const void*, size_t, CopyKind, Stream) override { return kDeviceNoDriver; }
  int memsetAsync(void*, int, size_t, Stream) override { return kDeviceNoDriver; }
  int eventCreate(Event* e) override {
    if (e) *e = nullptr;
    return kDeviceNoDriver;
  }
  int eventDestroy(Event) override { return kDeviceNoDriver; }
  int eventRecord(Event, Stream) override { return kDeviceNoDriver; }
  int eventSynchronize(Event) override { return kDeviceNoDriver; }
  int streamWaitEvent(Stream, Event) override { return kDeviceNoDriver; }
  int streamSynchronize(Stream) override { return kDeviceNoDriver; }
  int memGetInfo(size_t*, size_t*) override { return kDeviceNoDriver; }
  int launch(const KernelRef&, Dim3, Dim3, Stream, void**) override { return kDeviceNoDriver; }
  int lastLaunchError() override { return kDeviceOk; }
  std::string describe(int status) override {
    if (status == kDeviceOk) return "no error";
    return "no CUDA runtime in this build (built without nvcc)";
  }

 private:
  static int fail(void** p) {
    if (p) *p = nullptr;
    return kDeviceNoDriver;
  }
};

}  // namespace

Device& runtimeDevice() {
  static NoRuntime d;
  return d;
}

}  // namespace deduv::cu
