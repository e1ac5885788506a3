// A scene-sized JSON text read into a tree and freed: a plain value (its
// free walks the tree) against a frozen one (its free does not).
#include <benchmark/benchmark.h>

#include <string>

#include "scene/json.h"
#include "scene/json_tree.h"

namespace {

// Objects of a dozen members, nested ones among them, texts short and long.
std::string sceneText() {
  std::string s = "{\"format\": \"velloraworld/0\", \"pieces\": [\n";
  for (int i = 0; i < 12000; ++i) {
    const std::string n = std::to_string(i);
    if (i) s += ",\n";
    s += "{\"name\": \"photo " + n + "\", \"picture\": \"pictures/p" + n + ".png\", \"x\": 0.25, \"y\": -0.25, " +
         "\"appear\": 2.5, \"entrance\": {\"style\": \"unfold\", \"set\": 2}, \"exit\": \"slide-from-left\", " +
         "\"deduv\": {\"cut\": \"card\", \"lift\": 0.7, \"shadow\": 0.4}, \"note\": \"a photo of the harbour at dawn\"}";
  }
  return s + "\n]}\n";
}

void BM_JsonTreePlain(benchmark::State& state) {
  const std::string text = sceneText();
  for (auto _ : state) {
    deduv::JsonReader reader(text);
    deduv::JsonValue root;
    if (!reader.readValue(root, 0)) state.SkipWithError(reader.error().c_str());
    benchmark::DoNotOptimize(root.members.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonTreePlain)->Unit(benchmark::kMillisecond);

void BM_JsonTreeFrozen(benchmark::State& state) {
  const std::string text = sceneText();
  for (auto _ : state) {
    deduv::JsonReader reader(text);
    const deduv::FrozenJson tree(reader);
    if (!tree.ok()) state.SkipWithError(reader.error().c_str());
    benchmark::DoNotOptimize(tree.root().members.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonTreeFrozen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
