#pragma once
// The device layer: every CUDA runtime call the GPU backend makes goes through
// one Device, either the CUDA runtime or the CPU execution mode. The CPU mode
// keeps "device" memory in host memory and runs the kernels themselves on the
// CPU, compiled from the same .cu sources as C++ (see gpu/kernel.h), so every
// GPU path can be run and tested on a machine without a GPU.
//
// How an effect adds a kernel
// ---------------------------
// 1. Write the kernel in a .cu file beside the CPU loop it mirrors:
//    gpu/src/<family>_draw.cu or gpu/kernels/<effect>_<pass>.cu. Both folders
//    are globbed: every .cu there is compiled by nvcc (when found) and, as
//    C++, for the CPU execution mode. No CMake edit is needed. The kernel is
//    the CPU loop's body with x and y taken from the thread:
//
//      // gpu/kernels/camera_draw.cu
//      #include "gpu/kernel.h"
//      #include "deduv/camera_pixel.h"        // the VELLORA_HD pixel function
//      namespace deduv::cu {
//      VELLORA_KERNEL cameraKernel(VELLORA_BLOCK(pk::CameraU) u, const float* src, pk::ImgDesc srcDesc,
//                                  float* out, pk::ImgDesc outDesc,
//                                  int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
//        int32_t x, y;
//        if (!windowPixel(x0, y0, x1, y1, x, y)) return;
//        const Rgba c = cameraPixel(u, src, srcDesc, x, y);   // one copy of the maths
//        storePixel(out, outDesc, x, y, c);
//      }
//      VELLORA_KERNEL_ENTRY(cameraKernel)
//      }  // namespace deduv::cu
//
// 2. Declare it for the launcher (a header or the launcher's .cpp) with the same
//    parameter types, and launch it over the render window (gpu/launch.h):
//
//      VELLORA_DECLARE_KERNEL(cameraKernel, pk::CameraU, const float*, pk::ImgDesc, float*, pk::ImgDesc,
//                             int32_t, int32_t, int32_t, int32_t)
//      bool launchCamera(Stream s, const pk::CameraU& u, ..., bool wait) {
//        if (!launchWindow(cameraKernelRef(), s, "launch camera", x0, y0, x1, y1, u, src, srcDesc, out, outDesc))
//          return false;
//        return !wait || syncStream(s);
//      }
//    The declared types are checked against the kernel at compile time.
//    Launchers live in .cpp files (gpu/src/*.cpp is globbed too); only kernels
//    go in .cu files, which are compiled twice.
//
// 3. Test it in the CPU execution mode: a test calls setExecutionForTesting(
//    ExecutionMode::cpu) (or the process runs with VELLORA_SUITE_GPU_EXEC=cpu),
//    allocates "device" buffers with device().malloc (host memory in this mode),
//    runs the launcher and compares with the CPU loop's pixels. cpuDevice().
//    injectFailure(FailStep::upload) and the like drive the failure branches.
//    Kernels must not use shared memory or __syncthreads: the CPU mode runs
//    the threads of a block one after another.
#include <cstddef>
#include <cstdint>
#include <string>

namespace deduv::cu {

using Stream = void*;  // a cudaStream_t; null is the default stream
using Event = void*;   // a cudaEvent_t

struct Dim3 {
  uint32_t x = 1, y = 1, z = 1;
};

// Status codes are the CUDA runtime's (0 success); the CPU execution mode
// uses the same numbers for the same conditions.
enum DeviceStatus : int {
  kDeviceOk = 0,
  kDeviceInvalidValue = 1,
  kDeviceOutOfMemory = 2,
  kDeviceInvalidConfiguration = 9,
  kDeviceNoDriver = 35,
  kDeviceInvalidPointer = 17,
  kDeviceInvalidHandle = 400,
  kDeviceLaunchFailure = 719,
  kDeviceUnknown = 999,
};

enum class CopyKind { hostToDevice, deviceToHost, deviceToDevice };

// One kernel as one build side sees it: the nvcc stub for cudaLaunchKernel,
// or the C++ twin that runs a range of blocks on the CPU.
struct KernelSide {
  const void* cudaFunction = nullptr;
  void (*runBlocks)(void* const* args, Dim3 grid, Dim3 block, int64_t begin, int64_t end) = nullptr;
};

struct KernelRef {
  const KernelSide* cuda = nullptr;  // null in builds without nvcc
  const KernelSide* cpu = nullptr;
  const char* name = "";
};

class Device {
 public:
  virtual ~Device() = default;
  virtual const char* name() const = 0;

  virtual int malloc(void** pointer, size_t bytes) = 0;
  virtual int free(void* pointer) = 0;
  virtual int mallocAsync(void** pointer, size_t bytes, Stream stream) = 0;
  virtual int freeAsync(void* pointer, Stream stream) = 0;
  virtual int copy(void* dst, const void* src, size_t bytes, CopyKind kind) = 0;  // synchronous
  virtual int copyAsync(void* dst, const void* src, size_t bytes, CopyKind kind, Stream stream) = 0;
  virtual int memsetAsync(void* pointer, int value, size_t bytes, Stream stream) = 0;
  virtual int eventCreate(Event* event) = 0;  // timing disabled
  virtual int eventDestroy(Event event) = 0;
  virtual int eventRecord(Event event, Stream stream) = 0;
  virtual int eventSynchronize(Event event) = 0;
  virtual int streamWaitEvent(Stream stream, Event event) = 0;
  virtual int streamSynchronize(Stream stream) = 0;
  virtual int memGetInfo(size_t* freeBytes, size_t* totalBytes) = 0;
  // args[i] points at the i-th kernel argument; no dynamic shared memory.
  virtual int launch(const KernelRef& kernel, Dim3 grid, Dim3 block, Stream stream, void** args) = 0;
  // The calling thread's last error, cleared by the call (cudaGetLastError).
  virtual int lastLaunchError() = 0;
  virtual std::string describe(int status) = 0;
};

enum class ExecutionMode {
  cuda,  // the CUDA runtime (in builds without nvcc: every call fails)
  cpu,   // the CPU execution mode
};

// The device of this process. The mode is chosen once, on first use, from
// VELLORA_SUITE_GPU_EXEC ("cpu" selects the CPU execution mode; unset,
// empty or "cuda" the runtime); there is never a silent fallback.
Device& device();
ExecutionMode executionMode();
// Tests switch modes between renders (never while a GPU render runs).
void setExecutionForTesting(ExecutionMode mode);
// True when this build compiled its kernels with nvcc.
bool builtWithCuda();

// Steps at which the CPU execution mode can be told to fail.
enum class FailStep {
  alloc,   // malloc and mallocAsync
  upload,  // host-to-device copies
  launch,  // kernel launches
  sync,    // stream and event waits
};

// The CPU execution mode's controls for tests.
class CpuDevice : public Device {
 public:
  // The call `after` calls from now at that step fails, and the `times - 1`
  // calls of that step after it. Replaces an earlier injection at the step.
  virtual void injectFailure(FailStep step, int after = 0, int times = 1) = 0;
  virtual void clearFailures() = 0;
  // Device calls made so far (every method but name and describe).
  virtual int64_t callCount() const = 0;
  // "Device" bytes allocated and not freed.
  virtual int64_t liveBytes() const = 0;
  // Kernel threads that ran (all blocks, also those outside a window).
  virtual int64_t threadsRun() const = 0;
  virtual int64_t launchCount() const = 0;
};

CpuDevice& cpuDevice();

}  // namespace deduv::cu
