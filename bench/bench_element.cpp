// Vellora (the element effect) at 1920 x 1080 through a host on all cores:
// a keyed, moving frame drawn afresh, a held frame (still, and moving), and
// the outline build alone, beside a memset of the same frame; the keyed
// picture's draw on pools of 1, 2 and 8 threads, and the cold first frame of
// a fresh process.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../tests/element/green_screen.h"
#include "bench_cold.h"
#include "bench_common.h"
#include "bench_draw_threads.h"
#include "deduv/asset_root.h"
#include "deduv/element_settings.h"
#include "deduv/flat_frame.h"
#include "deduv/picture.h"

namespace {

const vh::Image& greenScreen() {
  static const vh::Image img = greenscreen::make(bench::kWidth, bench::kHeight);
  return img;
}

// The green screen keyed: opaque where the picture is not screen green. A
// stand-in for the keyer's matte, the same every run.
const std::vector<float>& keyedMatte() {
  static const std::vector<float> matte = [] {
    const vh::Image& img = greenScreen();
    std::vector<float> m(img.pixels.size());
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
      const bool screen = img.pixels[i + 1] > 0.5f && img.pixels[i] < 0.2f;
      for (int c = 0; c < 4; ++c) m[i + size_t(c)] = screen ? 0.0f : img.pixels[i + size_t(c)];
    }
    return m;
  }();
  return matte;
}

// A float picture over the keyed matte's pixels, no outline yet.
std::shared_ptr<deduv::Picture> mattePicture() {
  auto picture = std::make_shared<deduv::Picture>();
  picture->width = bench::kWidth;
  picture->height = bench::kHeight;
  picture->stride = bench::kWidth * 4;
  picture->isFloat = 1;
  picture->hostPixels = keyedMatte().data();
  picture->id = deduv::nextPictureId();
  return picture;
}

// The matte's outline as the effect makes it: coverage grid, then trace.
deduv::OutlinePtr matteOutline(const deduv::Picture& picture) {
  deduv::OutlineGrid grid(picture, 0, 0, 320);
  picture.coverageGrid(keyedMatte().data(), grid);
  return deduv::traceOutline(grid);
}

// A keyed instance reading `source`.
std::unique_ptr<vh::Instance> elementInstance(vh::Image source = greenScreen()) {
  std::string err;
  auto inst = bench::instance("com.tolvane.vellora.element", &err, "filter");
  if (!inst) return nullptr;
  inst->setClipImage("Source", std::move(source));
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

// Renders the frame at time once, then again in every iteration.
void renderSameFrame(benchmark::State& state, vh::Instance& inst, double time) {
  vh::RenderRequest req;
  req.preActions = false;
  req.time = time;
  vh::RenderResult first = inst.render(req);
  if (first.status != kOfxStatOK) return state.SkipWithError("render failed");
  inst.recycle(std::move(first.image));
  for (auto _ : state) {
    vh::RenderResult r = inst.render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst.recycle(std::move(r.image));
  }
  bench::setFrameBytes(state);
}

// The same frame again: the hold answers and the source is not fetched.
void BM_ElementHoldHit(benchmark::State& state) {
  auto inst = elementInstance();
  if (!inst) return state.SkipWithError("no instance");
  renderSameFrame(state, *inst, 3);
}
BENCHMARK(BM_ElementHoldHit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame of a smooth move again: the hold answers for the drawn
// card, and the move runs over it once more.
void BM_ElementMovingHoldHit(benchmark::State& state) {
  auto inst = elementInstance();
  if (!inst) return state.SkipWithError("no instance");
  inst->setParam("moveIn", 1);
  inst->setParam("moveTime", 2.0);
  inst->setParam("moveStopMotion", 1.0);
  renderSameFrame(state, *inst, 9);
  state.SetLabel("keyed, smooth move");
}
BENCHMARK(BM_ElementMovingHoldHit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outline of a keyed 1080p matte alone: coverage grid and trace.
void BM_ElementOutlineBuild(benchmark::State& state) {
  const auto picture = mattePicture();
  for (auto _ : state) {
    deduv::OutlinePtr outline = matteOutline(*picture);
    benchmark::DoNotOptimize(outline.get());
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_ElementOutlineBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The keyed picture's scene (default settings, no move, one bake outside
// the loop) drawn on pools of 1, 2 and 8 threads.
void BM_DrawThreads(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  const auto picture = mattePicture();
  picture->outline = matteOutline(*picture);
  const deduv::FlatFrame flat = deduv::elementFlatFrame(ElementSettings{}, picture, bench::kWidth, bench::kHeight);
  bench::drawBakedFrame(state, int(state.range(0)), flat, 3, bench::kWidth, bench::kHeight);
}
BENCHMARK(BM_DrawThreads)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

void BM_ColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, "element"); }
BENCHMARK(BM_ColdFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(bench::memsetFrame)->Name("BM_MemsetFrame")->Unit(benchmark::kMillisecond)->UseRealTime();

// The child's part of BM_ColdFirstFrame: the green screen is made first (a
// host has its source frame), then the bundle, the keyed instance and one
// frame are timed.
int coldFrame(const std::string& which) {
  if (which != "element") return 1;
  vh::Image source = greenscreen::make(bench::kWidth, bench::kHeight);
  return bench::runColdFrame([&] {
    auto inst = elementInstance(std::move(source));
    if (!inst) return false;
    vh::RenderRequest req;
    req.time = 3;
    return inst->render(req).status == kOfxStatOK;
  });
}

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
