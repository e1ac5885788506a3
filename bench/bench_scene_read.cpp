// Reading a large scene file: parseWorld over a generated scene of several
// MB (thousands of pictures and texts), reported in bytes a second, beside a
// memset of the same number of bytes; and scenes built to be costly (a
// million-line text, a missing word in a long voiceover, drawings at their
// point budget).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/json.h"
#include "scene/scene.h"

namespace {

std::string bigScene() {
  std::string s = "{\"format\": \"velloraworld/0\", \"captionStyle\": \"card\", \"pieces\": [\n";
  for (int i = 0; i < 12000; ++i) {
    const std::string n = std::to_string(i);
    if (i) s += ",\n";
    if (i % 3 == 0)
      s += "{\"name\": \"photo " + n + "\", \"picture\": \"pictures/p" + n + ".png\", \"x\": " +
           std::to_string(i % 97 * 0.01) + ", \"y\": -0.25, \"size\": 0.4, \"rotation\": 3.5, \"appear\": " +
           std::to_string(i % 50) + ", \"entrance\": {\"style\": \"unfold\", \"set\": 2}, \"disappear\": 90, " +
           "\"exit\": \"slide-from-left\", \"deduv\": {\"cut\": \"card\", \"lift\": 0.7, \"shadow\": 0.4, " +
           "\"roughness\": 1.2, \"crinkle\": 5}, \"note\": \"a photo of the harbour at dawn, taken from the pier\"}";
    else
      s += "{\"name\": \"caption " + n + "\", \"text\": \"The harbour at dawn\\nseen from the pier, line " + n +
           "\\nand a third line\", \"caption\": \"photo " + n + "\", \"appear\": 2.5, \"entrance\": \"pop\", " +
           "\"font\": \"sans\", \"letters\": {\"shuffle\": 3, \"lineUp\": \"jumble\"}, \"textSize\": 0.05, " +
           "\"color\": \"#203040\", \"captionStyle\": {\"style\": \"card\", \"deduv\": \"ruled\", \"tape\": \"masking\"}}";
  }
  return s + "\n]}\n";
}

// Page faults (minor ones: fresh memory touched) so far in this process.
double pageFaults() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return double(use.ru_minflt + use.ru_majflt);
}

void BM_ParseWorld(benchmark::State& state) {
  const std::string text = bigScene();
  const double faultsBefore = pageFaults();
  for (auto _ : state) {
    auto world = deduv::parseWorld(text, "/nonexistent-vellora-bench/scene.json");
    benchmark::DoNotOptimize(world->pieces.data());
    state.counters["pieces"] = double(world->pieces.size());  // all 28,000: within the piece budget
    state.counters["warnings"] = double(world->warnings.size());
    state.counters["stops"] = double(world->stops.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["MB"] = double(text.size()) / 1e6;
  // Fresh memory costs a fault a page: a large share of a parse's time.
  state.counters["faults"] = (pageFaults() - faultsBefore) / double(state.iterations());
}
BENCHMARK(BM_ParseWorld)->Unit(benchmark::kMillisecond);

// The same scene's JSON alone: the value tree made and freed, without the
// document built from it.
void BM_ReadSceneJson(benchmark::State& state) {
  const std::string text = bigScene();
  const double faultsBefore = pageFaults();
  for (auto _ : state) {
    deduv::JsonReader reader(text);
    deduv::JsonValue root;
    if (!reader.readValue(root, 0)) state.SkipWithError(reader.error().c_str());
    benchmark::DoNotOptimize(root.members.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["faults"] = (pageFaults() - faultsBefore) / double(state.iterations());
}
BENCHMARK(BM_ReadSceneJson)->Unit(benchmark::kMillisecond);

// A long film: 2,000 stops fitted to their subjects, a chapter with an
// overview at every other stop, and 6,000 captions paired with the nearest
// picture at their stop.
std::string cameraScene() {
  std::string pieces, stops, chapters;
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i), x = std::to_string(i * 0.45);
    if (i) pieces += ",\n", stops += ",\n";
    pieces += "{\"name\": \"p" + n + "\", \"picture\": \"p.png\", \"x\": " + x + ", \"appear\": " + n + "}";
    for (int k = 0; k < 3; ++k)
      pieces += ",\n{\"text\": \"caption " + n + "\", \"x\": " + x + ", \"y\": " + std::to_string(-0.2 - 0.1 * k) + "}";
    stops += "{\"name\": \"s" + n + "\", \"subject\": \"p" + n + "\", \"hold\": 2}";
    if (i % 2 == 0)
      chapters += std::string(i ? ",\n" : "") + "{\"title\": \"Part " + n + "\", \"start\": \"s" + n +
                  "\", \"overview\": true}";
  }
  return "{\"format\": \"velloraworld/0\", \"pieces\": [" + pieces + "],\n\"camera\": {\"stops\": [" + stops +
         "], \"overview\": {\"chapters\": true}},\n\"chapters\": [" + chapters + "]}\n";
}

void BM_ParseWorldCamera(benchmark::State& state) {
  const std::string text = cameraScene();
  for (auto _ : state) {
    auto world = deduv::parseWorld(text, "/nonexistent-vellora-bench/scene.json");
    benchmark::DoNotOptimize(world->stops.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_ParseWorldCamera)->Unit(benchmark::kMillisecond);

// A text of a million lines (3 MB): counted and refused by the piece
// budget before any line is copied.
void BM_ParseMillionLines(benchmark::State& state) {
  std::string text = "{\"format\": \"velloraworld/0\", \"pieces\": [{\"text\": \"a";
  for (int i = 1; i < 1000000; ++i) text += "\\na";
  text += "\"}]}";
  for (auto _ : state) {
    auto world = deduv::parseWorld(text, "/nonexistent-vellora-bench/scene.json");
    benchmark::DoNotOptimize(world->errors.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseMillionLines)->Unit(benchmark::kMillisecond);

// A voiceover of 200,000 distinct words and one word reference that isn't
// among them: the "closest" suggestions look at each distinct word once.
void BM_MissingWordInLongVoiceover(benchmark::State& state) {
  std::string text = "{\"format\": \"velloraworld/0\", \"duration\": {\"word\": \"zzzzzz\"}, \"words\": [";
  for (int i = 0; i < 200000; ++i)
    text += std::string(i ? "," : "") + "{\"word\": \"w" + std::to_string(i) + "\", \"start\": " +
            std::to_string(i % 1000) + "}";
  text += "]}";
  for (auto _ : state) {
    auto world = deduv::parseWorld(text, "/nonexistent-vellora-bench/scene.json");
    benchmark::DoNotOptimize(world->errors.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MissingWordInLongVoiceover)->Unit(benchmark::kMillisecond);

// Drawings at the edge of their point budget: the finest hatching a
// drawing may make (900,000 rows, 1.8 million points), one of 2,000,000
// rows (refused once its crossings pass the budget, before any line is
// made), and a line cut into the most dashes one line may have.
std::string drawingScene(const std::string& piece) {
  return "{\"format\": \"velloraworld/0\", \"pieces\": [" + piece + "]}";
}

void parseDrawing(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto world = deduv::parseWorld(text, "/nonexistent-vellora-bench/scene.json");
    benchmark::DoNotOptimize(world->drawings.data());
    state.counters["strokes"] = world->drawings.empty() ? 0.0 : double(world->drawings[0].strokes.size());
  }
}

void BM_DrawingHatchAtBudget(benchmark::State& state) {
  parseDrawing(state, drawingScene("{\"hatch\": {\"outline\": [[0, 0], [0.9, 0], [0.9, 900], [0, 900]], "
                                   "\"spacing\": 0.001, \"angle\": 0}}"));
}
BENCHMARK(BM_DrawingHatchAtBudget)->Unit(benchmark::kMillisecond);

void BM_DrawingHatchRefused(benchmark::State& state) {
  parseDrawing(state, drawingScene("{\"hatch\": {\"outline\": [[0, -1000], [0.9, -1000], [0.9, 1000], [0, 1000]], "
                                   "\"spacing\": 0.001, \"angle\": 0}}"));
}
BENCHMARK(BM_DrawingHatchRefused)->Unit(benchmark::kMillisecond);

void BM_DrawingDashCap(benchmark::State& state) {
  parseDrawing(state, drawingScene("{\"strokes\": [{\"points\": [[-1000, 0], [1000, 0]], "
                                   "\"dash\": [0.0005, 0.0005]}]}"));
}
BENCHMARK(BM_DrawingDashCap)->Unit(benchmark::kMillisecond);

void BM_MemsetSameBytes(benchmark::State& state) {
  const std::size_t bytes = bigScene().size();
  std::vector<char> buffer(bytes);
  for (auto _ : state) {
    std::memset(buffer.data(), int(state.iterations() & 0xff), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemsetSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
