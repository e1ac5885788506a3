// The built-in drawing library: the one-time build (every text parsed, read
// and numbered, as the library's build does it) in bytes of drawing text a
// second; the first call of the process, which builds the library, against
// a later lookup by name.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "film/document/drawing_library.h"
#include "film/document/drawing_read.h"
#include "film/document/part_numbers.h"

namespace {

std::int64_t tableBytes() {
  std::int64_t bytes = 0;
  const sl::BuiltinDrawingTable table = sl::builtinDrawingTexts();
  for (std::size_t i = 0; i < table.count; ++i) bytes += std::int64_t(std::strlen(table.rows[i].text));
  return bytes;
}

// Registered first, so it runs before anything else in the process builds
// the library: one timed call, the build included.
void BM_DrawingLibraryFirstUse(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto& library = sl::drawingLibrary();
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(&library);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["drawings"] = double(sl::drawingLibrary().size());
}
BENCHMARK(BM_DrawingLibraryFirstUse)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DrawingLibraryLookup(benchmark::State& state) {
  const std::string name = "heat-pump";
  for (auto _ : state) {
    const auto& library = sl::drawingLibrary();
    benchmark::DoNotOptimize(library.find(name));
  }
}
BENCHMARK(BM_DrawingLibraryLookup);

// The build's work again each time: parse, read, number.
void BM_DrawingLibraryBuildWork(benchmark::State& state) {
  const sl::BuiltinDrawingTable table = sl::builtinDrawingTexts();
  for (auto _ : state) {
    std::size_t parts = 0;
    for (std::size_t i = 0; i < table.count; ++i) {
      sl::Json value;
      std::string error;
      if (!sl::parseJson(table.rows[i].text, value, error)) continue;
      sl::Drawing drawing;
      std::vector<std::string> dropped;
      sl::readDrawing(table.rows[i].name, value, drawing, dropped);
      int counter = 0;
      sl::numberParts(drawing.parts, counter);
      parts += std::size_t(counter);
    }
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * tableBytes());
}
BENCHMARK(BM_DrawingLibraryBuildWork)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
