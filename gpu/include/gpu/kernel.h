#pragma once
// Included by kernel sources (.cu) only. Each .cu file is compiled twice: by
// nvcc for the CUDA runtime, and as C++ for the CPU execution mode, where the
// launcher walks the grid and sets threadIdx, blockIdx, blockDim and gridDim
// for each thread it runs. See gpu/device.h for the whole convention.
//
//   VELLORA_KERNEL name(params) { ... }   one thread of the kernel
//   VELLORA_KERNEL_ENTRY(name)            after it, at the same namespace
//
// Parameter blocks (structs passed by value) are best written
// VELLORA_BLOCK(pk::SceneU) sc: by value on the device, a reference to the
// launcher's one copy in the CPU execution mode.
//
// The kernel's declaration (VELLORA_DECLARE_KERNEL, gpu/launch.h) must be
// visible here: the entry checks the parameter types against it.
#include <stdint.h>

#include <type_traits>

#include "deduv/hd.h"
#include "deduv/img_desc.h"
#include "deduv/maths.h"
#include "gpu/launch.h"

namespace deduv::cu::detail {

template <class... P>
struct Params {};

template <class... P>
Params<P...> paramsOf(void (*)(P...)) {
  return {};
}
template <class... P>
Params<std::remove_cv_t<std::remove_reference_t<P>>...> decayedParamsOf(void (*)(P...)) {
  return {};
}

}  // namespace deduv::cu::detail

#define VELLORA_KERNEL_MATCHES(name)                                                                      \
  static_assert(std::is_same_v<decltype(::deduv::cu::detail::decayedParamsOf(&name)),                     \
                               decltype(::deduv::cu::detail::decayedParamsOf(&name##Signature))>,         \
                "kernel " #name " does not match its VELLORA_DECLARE_KERNEL");

#if defined(__CUDACC__)

// A parameter block passed by value (the kernel's own copy on the device).
#define VELLORA_BLOCK(T) T
#define VELLORA_KERNEL static __global__ void
#define VELLORA_DEVICE __device__
#define VELLORA_KERNEL_ENTRY(name)                                                                        \
  VELLORA_KERNEL_MATCHES(name)                                                                            \
  extern const ::deduv::cu::KernelSide name##Cuda;                                                        \
  const ::deduv::cu::KernelSide name##Cuda{reinterpret_cast<const void*>(&name), nullptr};

#else

#include <tuple>
#include <utility>

// A parameter block: by value on the device; here a reference to the one
// copy the launcher keeps, not a copy for every thread.
#define VELLORA_BLOCK(T) const T&
// Inlined into the launcher's thread loop.
#define VELLORA_KERNEL static inline __attribute__((always_inline)) void
#define VELLORA_DEVICE

namespace deduv::cu {

struct CpuDim {
  uint32_t x, y, z;
};
struct CpuThreadIndices {
  CpuDim thread, block, blockSize, gridSize;
};

}  // namespace deduv::cu

// The indices of the kernel thread the CPU execution mode is running on this
// thread. The default (dynamic) TLS model: an initial-exec variable marks the
// plug-in as needing static TLS, and with the CUDA runtime's own 4 KiB block
// the host's dlopen then fails ("cannot allocate memory in static TLS block").
extern __thread deduv::cu::CpuThreadIndices velloraCpuThread;

#define threadIdx (velloraCpuThread.thread)
#define blockIdx (velloraCpuThread.block)
#define blockDim (velloraCpuThread.blockSize)
#define gridDim (velloraCpuThread.gridSize)

namespace deduv::cu::detail {

template <auto Kernel, class... P, size_t... I>
inline void runKernelBlocks(Params<P...>, std::index_sequence<I...>, void* const* args, Dim3 grid, Dim3 block,
                            int64_t begin, int64_t end) {
  // The arguments once per range of blocks; each thread gets them as its own.
  std::tuple<std::remove_cv_t<std::remove_reference_t<P>>...> values(
      *static_cast<std::remove_cv_t<std::remove_reference_t<P>>*>(args[I])...);
  CpuThreadIndices& t = velloraCpuThread;
  t.gridSize = CpuDim{grid.x, grid.y, grid.z};
  t.blockSize = CpuDim{block.x, block.y, block.z};
  const int64_t perPlane = int64_t(grid.x) * grid.y;
  for (int64_t b = begin; b < end; ++b) {
    t.block = CpuDim{uint32_t(b % grid.x), uint32_t((b / grid.x) % grid.y), uint32_t(b / perPlane)};
    for (uint32_t z = 0; z < block.z; ++z)
      for (uint32_t y = 0; y < block.y; ++y)
        for (uint32_t x = 0; x < block.x; ++x) {
          t.thread = CpuDim{x, y, z};
          Kernel(std::get<I>(values)...);
        }
  }
}

// Like the CPU draw's row loops, also built for newer instruction sets and
// picked at load time (none has FMA: the same floats on every build).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define VELLORA_KERNEL_CLONES __attribute__((target_clones("avx2", "sse4.1", "default")))
#else
#define VELLORA_KERNEL_CLONES
#endif

template <auto Kernel>
VELLORA_KERNEL_CLONES void runBlocksOf(void* const* args, Dim3 grid, Dim3 block, int64_t begin, int64_t end) {
  using Ps = decltype(paramsOf(Kernel));
  [&]<class... P>(Params<P...> ps) {
    runKernelBlocks<Kernel>(ps, std::index_sequence_for<P...>{}, args, grid, block, begin, end);
  }(Ps{});
}

}  // namespace deduv::cu::detail

#define VELLORA_KERNEL_ENTRY(name)                                                                        \
  VELLORA_KERNEL_MATCHES(name)                                                                            \
  extern const ::deduv::cu::KernelSide name##Cpu;                                                         \
  const ::deduv::cu::KernelSide name##Cpu{nullptr, &::deduv::cu::detail::runBlocksOf<&name>};

#endif

namespace deduv::cu {

// The pixel of the launch window this thread handles (launch convention:
// 16 x 16 blocks from (x0, y0)); false for threads past the window's end.
VELLORA_DEVICE inline bool windowPixel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t& x, int32_t& y) {
  x = x0 + int32_t(blockIdx.x * blockDim.x + threadIdx.x);
  y = y0 + int32_t(blockIdx.y * blockDim.y + threadIdx.y);
  return x < x1 && y < y1;
}

VELLORA_DEVICE inline void storePixel(float* out, const pk::ImgDesc& d, int32_t x, int32_t y, const Rgba& c) {
  float* o = out + ptrdiff_t(y - d.y0) * d.stride + ptrdiff_t(x - d.x0) * 4;
  o[0] = c.r;
  o[1] = c.g;
  o[2] = c.b;
  o[3] = c.a;
}

}  // namespace deduv::cu
