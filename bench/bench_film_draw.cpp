// The film's vector engine against Cairo on the same paths at 1920x1080:
// filled polygons, dashed polylines, a text-like fill of many small contours
// and soft fills (Cairo has no soft edge: it fills them sharp). Prep and
// raster are timed apart; the raster at 1, 2 and all threads. The prep's own
// thread count is read once per process: run with SL_PREP_THREADS=1, 2 or
// unset for its three columns. Cairo draws on one thread, prep included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "film/vector/tile_frame.h"

#ifdef VELLORA_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

// The random scenes place their shapes from these sizes, and both engines draw to a frame of the
// same size, so the timings compare like with like.
constexpr int kW = 1920, kH = 1080;

// The values double as the benchmarks' first argument and as indexes into the array in scene(), so
// the order here, that array and the 0 to 3 ranges at the end must change together.
enum Scene { kPolygons = 0, kDashed = 1, kText = 2, kSoft = 3 };

// Builds one scene's ops from a generator seeded by the scene number, so a build draws the same
// paths on every run. Adding or reordering a random draw shifts every later shape in that scene,
// and its timings no longer compare with earlier ones.
sl::OpList makeScene(int scene) {
  std::mt19937 rng(1234 + scene);
  std::uniform_real_distribution<double> ux(0, kW), uy(0, kH), u01(0, 1);
  sl::OpList list;
  auto colour = [&] {
    // Braced values are evaluated left to right, so red, green and blue take their random numbers
    // in a fixed order.
    return sl::RGBA{static_cast<float>(u01(rng)), static_cast<float>(u01(rng)), static_cast<float>(u01(rng)), 1};
  };
  if (scene == kPolygons) {
    for (int i = 0; i < 2000; ++i) {
      auto p = std::make_shared<sl::Path>();
      const double cx = ux(rng), cy = uy(rng), r = 10 + 60 * u01(rng);
      // Five to ten corners in turn: i = 0 gives 5, i = 5 gives 10, i = 6 gives 5 again.
      const int n = 5 + i % 6;
      for (int k = 0; k < n; ++k) {
        // The angle only grows and each corner keeps 0.6 to 1 of r, so the outline is uneven but
        // never crosses itself.
        const double a = k * 2 * M_PI / n, rr = r * (0.6 + 0.4 * u01(rng));
        if (k == 0) {
          p->moveTo(cx + rr * std::cos(a), cy + rr * std::sin(a));
        } else {
          p->lineTo(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
      }
      p->close();
      sl::DrawOp op;
      op.path = p;
      op.color = colour();
      list.ops.push_back(op);
    }
  } else if (scene == kDashed) {
    for (int i = 0; i < 500; ++i) {
      auto p = std::make_shared<sl::Path>();
      double x = ux(rng), y = uy(rng);
      p->moveTo(x, y);
      for (int k = 0; k < 20; ++k) {
        // Each step moves up to 40 units either way on each axis and is not clamped, so a line may
        // run off the frame.
        x += (u01(rng) - 0.5) * 80;
        y += (u01(rng) - 0.5) * 80;
        p->lineTo(x, y);
      }
      sl::DrawOp op;
      op.path = p;
      op.stroke = true;
      op.width = 3;
      op.dashOn = 12;
      op.dashOff = 6;
      op.color = colour();
      list.ops.push_back(op);
    }
  } else if (scene == kText) {
    // Lines of "letters": two small contours each, in one fill per line.
    for (int line = 0; line < 40; ++line) {
      auto p = std::make_shared<sl::Path>();
      for (int ch = 0; ch < 120; ++ch) {
        // The last letter starts at 20 + 119 * 15.5 = 1864.5 and the last line at 20 + 39 * 26 =
        // 1034, so the text fills the frame without leaving it.
        const double x = 20 + ch * 15.5, y = 20 + line * 26;
        p->moveTo(x, y);
        p->lineTo(x + 9, y);
        p->lineTo(x + 9, y + 14);
        p->lineTo(x + 5, y + 14);
        p->lineTo(x + 5, y + 4);
        p->lineTo(x, y + 4);
        p->close();
        p->addEllipse(x + 4, y + 18, 4, 3);
      }
      sl::DrawOp op;
      op.path = p;
      op.color = {0.1f, 0.1f, 0.15f, 1};
      list.ops.push_back(op);
    }
  } else {
    for (int i = 0; i < 200; ++i) {
      auto p = std::make_shared<sl::Path>();
      p->addEllipse(ux(rng), uy(rng), 20 + 80 * u01(rng), 20 + 60 * u01(rng));
      sl::DrawOp op;
      op.path = p;
      op.feather = 6;
      op.color = colour();
      // Replaces the opaque alpha from colour(), so overlapping shapes blend here, unlike in the
      // other scenes.
      op.color.a = 0.7f;
      list.ops.push_back(op);
    }
  }
  return list;
}

// The first call builds all four scenes and later calls return the same lists. The callers fetch
// theirs before the timed loop, which keeps the building out of the figures. The index is not
// checked: s must be 0 to 3.
const sl::OpList& scene(int s) {
  static const sl::OpList scenes[4] = {makeScene(0), makeScene(1), makeScene(2), makeScene(3)};
  return scenes[s];
}

// Each iteration starts from an empty TileFrame, so making and destroying it is part of the time.
void BM_EnginePrep(benchmark::State& state) {
  const sl::OpList& list = scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    sl::TileFrame frame;
    sl::prepDrawItems(list, {}, kW, kH, frame);
    benchmark::DoNotOptimize(frame.cmdCount);
  }
  state.counters["prep_threads"] = sl::prepThreadCount();
}

void BM_EngineRaster(benchmark::State& state) {
  sl::TileFrame frame;
  // Prepared once before the loop, so the loop times only the raster, over the same prepared frame
  // each time.
  sl::prepDrawItems(scene(static_cast<int>(state.range(0))), {}, kW, kH, frame);
  // An argument of 0 asks for all hardware threads. hardware_concurrency() may return 0 when the
  // count is unknown, and the max then gives one thread.
  const int threads = state.range(1) > 0 ? static_cast<int>(state.range(1))
                                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<float>& out = bench::frame();
  const sl::RasterWindow win{0, 0, kW * 4, 0, 0, kW, kH};
  for (auto _ : state) {
    frame.rasterize(out.data(), win, {threads, {}});
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
}

#ifdef VELLORA_BENCH_CAIRO
void BM_Cairo(benchmark::State& state) {
  const sl::OpList& list = scene(static_cast<int>(state.range(0)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    // The surface is kept between iterations, so each one paints it white first and blends over
    // the same ground. The paint is in the time.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const sl::DrawOp& op : list.ops) {
      cairo_new_path(cr);
      // Index of the current verb's first point. Verbs take different numbers of points, so it
      // moves on only after the switch has read them.
      std::size_t pi = 0;
      for (sl::PathVerb v : op.path->verbs) {
        const auto& pt = op.path->points;
        switch (v) {
          case sl::PathVerb::Move: cairo_move_to(cr, pt[pi].x, pt[pi].y); break;
          case sl::PathVerb::Line: cairo_line_to(cr, pt[pi].x, pt[pi].y); break;
          case sl::PathVerb::Quad: {
            double x0, y0;
            cairo_get_current_point(cr, &x0, &y0);
            // Cairo has no quadratic curve, so this one is raised to a cubic whose controls lie
            // two thirds of the way from each end to c. With x0 = 0, c.x = 3 and e.x = 6 they fall
            // at 2 and 4.
            const sl::V2 c = pt[pi], e = pt[pi + 1];
            cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), e.x + 2.0 / 3 * (c.x - e.x),
                           e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
            break;
          }
          case sl::PathVerb::Cubic:
            cairo_curve_to(cr, pt[pi].x, pt[pi].y, pt[pi + 1].x, pt[pi + 1].y, pt[pi + 2].x, pt[pi + 2].y);
            break;
          case sl::PathVerb::Close: cairo_close_path(cr); break;
        }
        pi += static_cast<std::size_t>(sl::pathVerbPoints(v));
      }
      cairo_set_source_rgba(cr, op.color.r, op.color.g, op.color.b, op.color.a);
      if (op.stroke) {
        const double dash[2] = {op.dashOn, op.dashOff};
        // The context keeps its dash between strokes, so it is set for each one; a count of 0
        // makes the line solid.
        cairo_set_dash(cr, dash, op.dashOn > 0 && op.dashOff > 0 ? 2 : 0, 0);
        cairo_set_line_width(cr, op.width);
        // Round caps add half the width to both ends of a dash: at width 3, 12 on and 6 off shows
        // as 15 and 3.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
      } else {
        cairo_set_fill_rule(cr, op.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
      }
    }
    // Cairo wants pending drawing finished before the surface's pixels are reached directly.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_Cairo)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

void BM_MemsetFrame(benchmark::State& state) { bench::memsetFrame(state); }

BENCHMARK(BM_EnginePrep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time, because the default CPU time covers the main thread only and would miss the workers'
// share.
BENCHMARK(BM_EngineRaster)->ArgsProduct({{0, 1, 2, 3}, {1, 2, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
