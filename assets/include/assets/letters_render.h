#pragma once
// The letters plan drawn on the CPU: word pass, shadow blur and final pass
// over boxes of the frame, with per-instance buffers and the last window
// kept so an unchanged frame is a copy.
#include <cstdint>
#include <vector>

#include "assets/letters.h"
#include "deduv/image_window.h"
#include "deduv/worker_pool.h"

namespace assets {

struct LettersCache {
  std::vector<float> word, alpha, scratch;
  int width = 0, height = 0;
  int lastBox[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 of the non-zero part
  std::vector<float> saved;       // the last window's drawn part, row after row
  int savedBox[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 of that part; the rest of the window is zero
  uint64_t savedKey = 0;          // 0: none
  int64_t reuses = 0;
};

struct LettersWindow {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// out: the output view (pixel base at (out.x0, out.y0), stride in floats).
void renderLettersCpu(const LettersPlan& plan, const deduv::ImageWindow& out, const LettersWindow& window,
                      LettersCache& cache, deduv::WorkerPool& pool);

// The key of a drawn window (0 is never returned for a drawn plan).
uint64_t lettersKey(const LettersPlan& plan, const LettersWindow& window);

// The page table over the pages' own host pixels.
pk::LettersPics lettersHostPics(const LettersPlan& plan);

// The part of the window the final pass can touch, from a box of word-image
// pixels; empty (x0 >= x1) when nothing maps into the window.
LettersWindow lettersFinalBox(const pk::LettersU& block, const LettersWindow& box, const LettersWindow& window);

}  // namespace assets
