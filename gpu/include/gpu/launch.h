#pragma once
// Declaring kernels and launching them through the device layer (host side).
// See gpu/device.h for the whole convention.
#include <cstdint>
#include <type_traits>

#include "gpu/cuda_services.h"
#include "gpu/device.h"

namespace deduv::cu {

// A kernel with its parameter types, so launches are type-checked.
template <class... P>
struct TypedKernel {
  KernelRef ref;
};

#if VELLORA_WITH_CUDA
#define VELLORA_KERNEL_CUDA_SIDE(name) &name##Cuda
#define VELLORA_DECLARE_CUDA_SIDE(name) extern const ::deduv::cu::KernelSide name##Cuda;
#else
#define VELLORA_KERNEL_CUDA_SIDE(name) nullptr
#define VELLORA_DECLARE_CUDA_SIDE(name)
#endif

// Declares kernel `name` with its parameter types; gives name##Ref().
#define VELLORA_DECLARE_KERNEL(name, ...)                                              \
  void name##Signature(__VA_ARGS__);                                                   \
  extern const ::deduv::cu::KernelSide name##Cpu;                                      \
  VELLORA_DECLARE_CUDA_SIDE(name)                                                      \
  inline ::deduv::cu::TypedKernel<__VA_ARGS__> name##Ref() {                           \
    return {::deduv::cu::KernelRef{VELLORA_KERNEL_CUDA_SIDE(name), &name##Cpu, #name}}; \
  }

// Launches and tests the launch under `step` (the runtime's last error
// included); does not wait. True when the device took the launch.
template <class... P>
bool launchKernel(const TypedKernel<P...>& kernel, Dim3 grid, Dim3 block, Stream stream, const char* step,
                  std::type_identity_t<std::decay_t<P>>... args) {
  void* argv[] = {const_cast<void*>(static_cast<const void*>(&args))..., nullptr};
  Device& dev = device();
  const int status = dev.launch(kernel.ref, grid, block, stream, argv);
  const int last = dev.lastLaunchError();
  return check(status != 0 ? status : last, step);
}

// The grid of 16 x 16 blocks that covers a window of w x h pixels.
inline Dim3 windowGrid(int32_t w, int32_t h) { return Dim3{uint32_t((w + 15) / 16), uint32_t((h + 15) / 16), 1}; }

// The launch convention of the image kernels: 16 x 16 blocks over the window
// (x0, y0)-(x1, y1), exclusive ends; the kernel's last four parameters are
// x0, y0, x1, y1. An empty window launches nothing and returns true.
template <class... P, class... A>
bool launchWindow(const TypedKernel<P...>& kernel, Stream stream, const char* step, int32_t x0, int32_t y0,
                  int32_t x1, int32_t y1, const A&... args) {
  if (x0 >= x1 || y0 >= y1) return true;
  return launchKernel(kernel, windowGrid(x1 - x0, y1 - y0), Dim3{16, 16, 1}, stream, step, args..., x0, y0, x1, y1);
}

}  // namespace deduv::cu
