#pragma once
// The screen keyer's settings, their hash, the key block and the key run on
// the CPU or the GPU.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "deduv/element_blocks.h"

struct KeySettings {
  int32_t mode = 0;  // 0 off, 1 green, 2 blue, 3 custom colour
  std::array<double, 3> keyColor{0.003921568859368563, 1, 0};
  double gain = 2;
  double balance = 0.5;
  double erode = 0;  // fraction of the picture width; < 0 shrinks
};

// 0 when keying is off; otherwise never 0.
uint64_t keySettingsHash(const KeySettings& s);
pkk::KeyerU keyParams(const KeySettings& s, int32_t width);

// One render's key buffers; the device buffer is freed on its own stream, the
// host buffer handed to a later render.
struct KeyBuffers {
  std::unique_ptr<std::vector<float>> host;
  void* device = nullptr;
  void* stream = nullptr;
  KeyBuffers() = default;
  KeyBuffers(const KeyBuffers&) = delete;
  KeyBuffers& operator=(const KeyBuffers&) = delete;
  ~KeyBuffers();
};

// The keyed pixels (width x height, rows packed) or null on failure.
const float* runKeyer(KeyBuffers& buffers, const pkk::KeyerU& u, const float* src, int32_t width, int32_t height,
                      int32_t stride, bool gpu, void* stream);
