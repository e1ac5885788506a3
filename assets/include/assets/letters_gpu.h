#pragma once
// The letters plan drawn through the GPU backend: the three passes as
// kernels, with the frame-sized buffers kept per process and the atlas pages
// and tiles uploaded once.
#include <cstdint>
#include <mutex>

#include "assets/letters.h"
#include "assets/letters_render.h"
#include "deduv/img_desc.h"

namespace deduv::cu {

// Word, alpha and scratch images on the device for one frame size.
struct LettersDeviceCache {
  float* word = nullptr;
  float* alpha = nullptr;
  float* scratch = nullptr;
  int64_t pixelCount = 0;
  std::mutex mutex;
  ~LettersDeviceCache();
};

// Draws the plan into the device output over the window; false with the
// last GPU error set. An empty plan clears the window without a kernel.
bool launchLetters(void* stream, const assets::LettersPlan& plan, LettersDeviceCache& cache, float* output,
                   const pk::ImgDesc& outputDesc, const assets::LettersWindow& window, bool sync);

}  // namespace deduv::cu
