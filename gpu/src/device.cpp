// Choosing the device of the process: the CUDA runtime or the CPU execution
// mode, once, from VELLORA_SUITE_GPU_EXEC; tests switch with a hook.
#include "gpu/device.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace deduv::cu {

Device& runtimeDevice();  // device_cuda.cpp, or device_none.cpp without nvcc

namespace {

std::atomic<Device*> g_device{nullptr};
std::once_flag g_chosen;

void chooseFromEnvironment() {
  const char* v = std::getenv("VELLORA_SUITE_GPU_EXEC");
  Device* d = &runtimeDevice();
  if (v && std::strcmp(v, "cpu") == 0) {
    d = &cpuDevice();
  } else if (v && *v && std::strcmp(v, "cuda") != 0) {
    std::fprintf(stderr, "VelloraSuite: VELLORA_SUITE_GPU_EXEC=%s is not \"cpu\" or \"cuda\"; using the CUDA runtime\n",
                 v);
  }
  Device* expected = nullptr;
  g_device.compare_exchange_strong(expected, d);
}

}  // namespace

Device& device() {
  if (Device* d = g_device.load(std::memory_order_acquire)) return *d;
  std::call_once(g_chosen, chooseFromEnvironment);
  return *g_device.load(std::memory_order_acquire);
}

ExecutionMode executionMode() {
  return &device() == static_cast<Device*>(&cpuDevice()) ? ExecutionMode::cpu : ExecutionMode::cuda;
}

void setExecutionForTesting(ExecutionMode mode) {
  std::call_once(g_chosen, chooseFromEnvironment);
  g_device.store(mode == ExecutionMode::cpu ? static_cast<Device*>(&cpuDevice()) : &runtimeDevice(),
                 std::memory_order_release);
}

bool builtWithCuda() { return VELLORA_WITH_CUDA != 0; }

}  // namespace deduv::cu
