#pragma once
// The draw alone of one baked scene frame on a pool of a given size, for the
// effects whose pixels come from the scene draw (Background, Element, Emoji,
// World): how the row loops scale from 1 to 8 threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "deduv/flat_frame.h"
#include "deduv/scene_frame.h"
#include "deduv/worker_pool.h"

namespace bench {

// Bakes `flat` at frame t (24 fps) for w x h once, then draws the whole frame
// every iteration on a pool of `threads` threads; `held`: writing the frame
// hold's copy beside it, as a drawn frame of an effect does.
inline void drawBakedFrame(benchmark::State& state, int threads, const deduv::FlatFrame& flat, double t, int w,
                           int h, bool held = false) {
  deduv::WorkerPool pool(threads);
  std::vector<float> pixels(size_t(w) * size_t(h) * 4);
  std::vector<float> copy(held ? pixels.size() : 0);
  const deduv::ImageWindow out{pixels.data(), 0, 0, w, h, w * 4};
  const deduv::RenderRect rect{0, 0, w, h};
  deduv::SceneFrame frame;
  frame.bake(flat, t, 24, w, h);
  for (auto _ : state) {
    frame.drawCpu(out, rect, pool, held ? copy.data() : nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["threads"] = pool.threadCount();
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 16);
}

}  // namespace bench
