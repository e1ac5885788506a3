#pragma once
// The raster window of a whole benchmark frame, for the film benches that
// rasterise into bench::frame().
#include "bench_frame.h"
#include "film/vector/tile_frame.h"

namespace bench {

inline sl::RasterWindow wholeFrame() {
  sl::RasterWindow window;
  window.rowStride = kWidth * 4;
  window.toX = kWidth;
  window.toY = kHeight;
  return window;
}

}  // namespace bench
