// Vellora (the element effect) at 1920 x 1080 through a host on all cores:
// a keyed, moving frame drawn afresh, a held frame, and the outline build
// alone, beside a memset of the same frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "../tests/element/green_screen.h"
#include "bench_common.h"
#include "deduv/picture.h"

namespace {

const vh::Image& greenScreen() {
  static const vh::Image img = greenscreen::make(bench::kWidth, bench::kHeight);
  return img;
}

std::unique_ptr<vh::Instance> elementInstance() {
  std::string err;
  auto inst = bench::instance("com.tolvane.vellora.element", &err, "filter");
  if (!inst) return nullptr;
  inst->setClipImage("Source", greenScreen());
  inst->setParam("keyer", 1);
  return inst;
}

// Every render a new source frame and wiggle pose, so nothing is held: the
// key, the coverage grid (the matte is the same, so the shared list gives
// the outline), the bake, the draw and the move. Arg: 0 stop-motion move
// (one tap), 1 smooth move (nine taps, motion blur).
void BM_ElementFrame(benchmark::State& state) {
  auto inst = elementInstance();
  if (!inst) return state.SkipWithError("no instance");
  const bool smooth = state.range(0) != 0;
  inst->setParam("moveIn", 1);
  inst->setParam("moveTime", 2.0);  // 48 frames at 24 fps
  inst->setParam("moveStopMotion", smooth ? 1.0 : 2.0);
  inst->setParam("clipStopMotion", 1.0);
  inst->setParam("deduvStopMotion", 1.0);
  vh::RenderRequest req;
  req.preActions = false;
  // The first render loads the tiles and traces the matte's outline.
  req.time = 3;
  vh::RenderResult first = inst->render(req);
  if (first.status != kOfxStatOK) return state.SkipWithError("render failed");
  inst->recycle(std::move(first.image));
  int t = 0;
  for (auto _ : state) {
    req.time = 4 + (t++ % 36);
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));  // as a host pools its frame buffers
  }
  state.SetLabel(smooth ? "keyed, smooth move" : "keyed, stop-motion move");
  bench::setFrameBytes(state);
}
BENCHMARK(BM_ElementFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame again: the hold answers and the source is not fetched.
void BM_ElementHoldHit(benchmark::State& state) {
  auto inst = elementInstance();
  if (!inst) return state.SkipWithError("no instance");
  vh::RenderRequest req;
  req.preActions = false;
  req.time = 3;
  vh::RenderResult first = inst->render(req);
  if (first.status != kOfxStatOK) return state.SkipWithError("render failed");
  inst->recycle(std::move(first.image));
  for (auto _ : state) {
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_ElementHoldHit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outline of a keyed 1080p matte alone: coverage grid and trace.
void BM_ElementOutlineBuild(benchmark::State& state) {
  // The subject's matte: opaque where the picture is not screen green.
  const vh::Image& img = greenScreen();
  std::vector<float> matte(img.pixels.size());
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    const bool screen = img.pixels[i + 1] > 0.5f && img.pixels[i] < 0.2f;
    for (int c = 0; c < 4; ++c) matte[i + size_t(c)] = screen ? 0.0f : img.pixels[i + size_t(c)];
  }
  deduv::Picture picture;
  picture.width = bench::kWidth;
  picture.height = bench::kHeight;
  picture.stride = bench::kWidth * 4;
  picture.isFloat = 1;
  picture.hostPixels = matte.data();
  for (auto _ : state) {
    deduv::OutlineGrid grid(picture, 0, 0, 320);
    picture.coverageGrid(matte.data(), grid);
    deduv::OutlinePtr outline = deduv::traceOutline(grid);
    benchmark::DoNotOptimize(outline.get());
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_ElementOutlineBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(bench::memsetFrame)->Name("BM_MemsetFrame")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
