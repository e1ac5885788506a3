// The film's layer painter on 200 drawing layers (six parts each, two with a
// child; softly shaded fills and outlines with gaps, or flat fills and plain
// outlines: argument 0 and 1), the
// engine's prep and raster of the list it makes at 1920x1080, and the frame
// memset of bench_common.h they are read against ("x_memset", taken in the
// same process).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/render_state.h"
#include "film/vector/tile_frame.h"

namespace {

constexpr int kLayers = 200;

// Only the base colour is chosen, always opaque; the darker and lighter tones are derived from it.
sl::KitRole role(float r, float g, float b) {
  sl::KitRole k;
  k.base = {r, g, b, 1};
  k.darker = sl::kitRoleDarker(k.base);
  k.lighter = sl::kitRoleLighter(k.base);
  return k;
}

sl::DPart part(const std::string& name, const std::string& fill, std::shared_ptr<sl::Path> path) {
  sl::DPart p;
  p.name = name;
  p.fill = fill;
  p.path = std::move(path);
  return p;
}

// The variant moves just one control point of the lid, from y = 0 to y = 7 over the eight
// drawings, so their outlines differ while the number of parts stays the same.
sl::Drawing machine(int variant) {
  sl::Drawing d;
  d.name = "machine" + std::to_string(variant);
  d.boxWidth = 200;
  d.boxHeight = 160;
  auto body = std::make_shared<sl::Path>();
  body->addRoundRect(10, 40, 180, 110, 14);
  auto lid = std::make_shared<sl::Path>();
  lid->moveTo(20, 40);
  lid->cubicTo(60, 0 + variant, 140, 0, 180, 40);
  lid->close();
  auto wheel = std::make_shared<sl::Path>();
  wheel->addEllipse(60, 140, 22, 22);
  auto wheel2 = std::make_shared<sl::Path>();
  wheel2->addEllipse(140, 140, 22, 22);
  auto hub = std::make_shared<sl::Path>();
  hub->addEllipse(60, 140, 6, 6);
  auto window = std::make_shared<sl::Path>();
  window->addRect(120, 60, 50, 40);
  auto pipe = std::make_shared<sl::Path>();
  pipe->moveTo(30, 40);
  pipe->quadTo(20, 10, 40, 5);
  sl::DPart w1 = part("wheel", "shade", wheel);
  w1.spin = 45;
  // The pivot is the wheel's own centre, so it turns in place.
  w1.pivot = {60, 140};
  w1.children.push_back(part("wheel/hub", "ink", hub));
  // The list copies w1, so its hub had to be added before this line.
  d.parts = {part("body", "body", body), part("lid", "light", lid), w1, part("wheel2", "shade", wheel2),
             part("window", "deduv", window), part("pipe", "none", pipe)};
  // Index 3 is wheel2 in the order above; reordering the parts would hang the hub on another one.
  d.parts[3].children.push_back(part("wheel2/hub", "ink", hub));
  return d;
}

// Both looks run through the same code and seed, so their layers are identical and only the kit's
// gaps and fill shading differ. prepared() relies on this. The caller owns the world.
sl::World* makeFilm(bool plain) {
    auto* world = new sl::World;
    sl::Kit& kit = world->kit;
    kit.roles["neutral"] = role(0.55f, 0.6f, 0.65f);
    kit.roles["warm"] = role(0.95f, 0.55f, 0.3f);
    kit.roles["cool"] = role(0.25f, 0.5f, 0.85f);
    kit.lineWidth = 2.5;
    if (!plain) {
      kit.lineGaps = 0.3;
      kit.fillMode = 2;  // soft: radial shading on every fill
      kit.fillSoft = 0.6;
    }
    for (int v = 0; v < 8; ++v) {
      sl::Drawing d = machine(v);
      world->drawings[d.name] = d;
    }
    // A fixed seed, drawn in the order x, y, size for each layer; changing that order changes the
    // whole scene and its timings.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(80, 1840), uy(80, 1000), us(90, 260);
    for (int i = 0; i < kLayers; ++i) {
      sl::Layer l;
      l.id = "m" + std::to_string(i);
      l.number = i;
      l.draw = "machine" + std::to_string(i % 8);
      l.x = ux(rng);
      l.y = uy(rng);
      l.size = us(rng);
      // Roles repeat every three layers and the lid's override every five, so the pairs repeat
      // every 15: layer 10 is cool with a warm lid, layer 5 has an empty role with a warm lid.
      l.role = i % 3 == 0 ? "warm" : i % 3 == 1 ? "cool" : "";
      if (i % 5 == 0) l.roles["lid"] = "warm";
      // Holds the layer's position in world->layers, so it must be set to the index the push below
      // gives.
      world->layerIndex[l.id] = i;
      world->layers.push_back(l);
    }
    return world;
}

// 0: soft fills and gapped outlines; 1: flat fills and plain outlines.
sl::World& film(int look) {
  // The first call builds both films, whichever look it asks for. They are never deleted, so
  // references to them hold until the process ends.
  static sl::World* films[2] = {makeFilm(false), makeFilm(true)};
  return *films[look];
}

// Both vectors are indexed by layer number.
struct Prepared {
  std::vector<sl::LayerState> states;
  std::vector<sl::Affine> transforms;
};

// States and transforms at 1.5 seconds, worked out once from film 0 and used for both looks, whose
// layers are the same. All the states come first because each transform is given the whole list of
// them. The time must stay equal to the one in paint().
const Prepared& prepared() {
  static const Prepared p = [] {
    Prepared out;
    const sl::World& w = film(0);
    for (const sl::Layer& l : w.layers) out.states.push_back(sl::layerStateAt(w, l, 1.5));
    for (int i = 0; i < kLayers; ++i) out.transforms.push_back(sl::layerTransformAt(w, i, 1.5, false, &out.states));
    return out;
  }();
  return p;
}

// Paints every layer into a list started afresh, so repeated calls don't pile up ops. The
// per-layer boxes and text sizes are given one entry a layer before any layer is drawn.
void paint(sl::DrawList& list, int look) {
  const sl::World& w = film(look);
  const Prepared& p = prepared();
  list = sl::DrawList{};
  list.background = {0.97f, 0.95f, 0.9f, 1};
  list.layerBoxes.assign(w.layers.size(), sl::LayerBox{});
  list.textSizes.assign(w.layers.size(), 0.0);
  sl::PaintContext context{w, 1.5, list, p.states};
  const sl::LayerPaintInputs in{w, context, p.transforms, w.kit, 0, 1.5, list, bench::kWidth, bench::kHeight, nullptr};
  // Shared state outside the list, set here so that the strokes don't depend on what ran before.
  sl::renderState().strokeScale = 1;
  for (int i = 0; i < kLayers; ++i) sl::drawLayer(in, i);
}

// Both lists are painted on the first call; the callers make it before their clock starts, so no
// painting is counted in prep or raster.
const sl::DrawList& paintedList(int look) {
  static const sl::DrawList lists[2] = {[] {
                                          sl::DrawList l;
                                          paint(l, 0);
                                          return l;
                                        }(),
                                        [] {
                                          sl::DrawList l;
                                          paint(l, 1);
                                          return l;
                                        }()};
  return lists[look];
}

// Wall time of one iteration over the memset; the loops time themselves.
struct Ratio {
  benchmark::State& state;
  // The clock starts when the object is made, so it must be declared after the setup and right
  // before the loop.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  ~Ratio() {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Milliseconds an iteration over the memset's milliseconds: 100 iterations in 500 ms against a
    // memset of 0.001 s give 5 / 1 = 5. The floor of 1 avoids dividing by zero when no iteration
    // ran.
    state.counters["x_memset"] = ms / double(std::max<benchmark::IterationCount>(state.iterations(), 1)) / (bench::memsetSeconds() * 1000);
  }
};

void BM_PaintLayers(benchmark::State& state) {
  sl::DrawList list;
  // Called ahead of Ratio, with its result dropped, so the time it takes here stays out of the
  // measured span.
  bench::memsetSeconds();
  Ratio r{state};
  for (auto _ : state) {
    paint(list, int(state.range(0)));
    benchmark::DoNotOptimize(list.ops.data());
  }
  state.counters["ops"] = double(list.ops.size());
}

void BM_PaintedPrep(benchmark::State& state) {
  const sl::DrawList& list = paintedList(int(state.range(0)));
  const sl::Affine view;  // the list is in 1080p film units already
  bench::memsetSeconds();
  Ratio r{state};
  for (auto _ : state) {
    // A new frame each iteration, so building and freeing it count as part of the prep.
    sl::TileFrame frame;
    sl::prepDrawItems(list, view, bench::kWidth, bench::kHeight, frame);
    benchmark::DoNotOptimize(frame.cmdCount);
  }
}

// The frame is prepared once and rasterised over and over, which leaves the raster alone in the
// loop.
void BM_PaintedRaster(benchmark::State& state) {
  sl::TileFrame frame;
  sl::prepDrawItems(paintedList(int(state.range(0))), {}, bench::kWidth, bench::kHeight, frame);
  std::vector<float>& out = bench::frame();
  // Four floats a pixel, so a row is 1920 * 4 = 7680 floats.
  const sl::RasterWindow win{0, 0, bench::kWidth * 4, 0, 0, bench::kWidth, bench::kHeight};
  bench::memsetSeconds();
  Ratio r{state};
  for (auto _ : state) {
    frame.rasterize(out.data(), win);
    benchmark::ClobberMemory();
  }
  // The machine's hardware threads, not a count taken from the raster; hardware_concurrency may
  // return 0 when it can't tell, hence the floor of 1.
  state.counters["threads"] = double(std::max(1u, std::thread::hardware_concurrency()));
}

void BM_MemsetFrame(benchmark::State& state) { bench::memsetFrame(state); }

BENCHMARK(BM_PaintLayers)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintedPrep)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintedRaster)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
