// The runtime device: each call is the CUDA runtime's own (linked statically,
// so the module loads where no driver is installed; calls then fail).
#include <cuda_runtime_api.h>

#include "gpu/device.h"

namespace deduv::cu {

namespace {

cudaMemcpyKind kindOf(CopyKind k) {
  switch (k) {
    case CopyKind::hostToDevice: return cudaMemcpyHostToDevice;
    case CopyKind::deviceToHost: return cudaMemcpyDeviceToHost;
    case CopyKind::deviceToDevice: break;
  }
  return cudaMemcpyDeviceToDevice;
}

cudaStream_t s(Stream stream) { return static_cast<cudaStream_t>(stream); }
cudaEvent_t e(Event event) { return static_cast<cudaEvent_t>(event); }
dim3 d3(Dim3 d) { return dim3(d.x, d.y, d.z); }

class CudaRuntime final : public Device {
 public:
  const char* name() const override { return "cuda"; }
  int malloc(void** p, size_t bytes) override { return cudaMalloc(p, bytes); }
  int free(void* p) override { return cudaFree(p); }
  int mallocAsync(void** p, size_t bytes, Stream stream) override { return cudaMallocAsync(p, bytes, s(stream)); }
  int freeAsync(void* p, Stream stream) override { return cudaFreeAsync(p, s(stream)); }
  int copy(void* dst, const void* src, size_t bytes, CopyKind kind) override {
    return cudaMemcpy(dst, src, bytes, kindOf(kind));
  }
  int copyAsync(void* dst, const void* src, size_t bytes, CopyKind kind, Stream stream) override {
    return cudaMemcpyAsync(dst, src, bytes, kindOf(kind), s(stream));
  }
  int memsetAsync(void* p, int value, size_t bytes, Stream stream) override {
    return cudaMemsetAsync(p, value, bytes, s(stream));
  }
  int eventCreate(Event* event) override {
    cudaEvent_t ev = nullptr;
    const cudaError_t r = cudaEventCreateWithFlags(&ev, cudaEventDisableTiming);
    *event = ev;
    return r;
  }
  int eventDestroy(Event event) override { return cudaEventDestroy(e(event)); }
  int eventRecord(Event event, Stream stream) override { return cudaEventRecord(e(event), s(stream)); }
  int eventSynchronize(Event event) override { return cudaEventSynchronize(e(event)); }
  int streamWaitEvent(Stream stream, Event event) override { return cudaStreamWaitEvent(s(stream), e(event), 0); }
  int streamSynchronize(Stream stream) override { return cudaStreamSynchronize(s(stream)); }
  int memGetInfo(size_t* freeBytes, size_t* totalBytes) override { return cudaMemGetInfo(freeBytes, totalBytes); }
  int launch(const KernelRef& kernel, Dim3 grid, Dim3 block, Stream stream, void** args) override {
    if (!kernel.cuda || !kernel.cuda->cudaFunction) return cudaErrorInvalidDeviceFunction;
    return cudaLaunchKernel(kernel.cuda->cudaFunction, d3(grid), d3(block), args, 0, s(stream));
  }
  int lastLaunchError() override { return cudaGetLastError(); }
  std::string describe(int status) override { return cudaGetErrorString(static_cast<cudaError_t>(status)); }
};

}  // namespace

Device& runtimeDevice() {
  static CudaRuntime d;
  return d;
}

}  // namespace deduv::cu
