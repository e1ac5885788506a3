// The film JSON reader and pretty writer over a generated film of about
// 5 MB (layers, actions, words and comments), in bytes a second, beside a
// memcpy of the same bytes; and the in-place writer after one edit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "film/document/json.h"

namespace {

// The size is tested before each layer, so the text stops at the first whole layer that takes it
// to 5u << 20 = 5,242,880 bytes or past; the number of layers follows from that and is not set
// anywhere.
std::string bigFilm() {
  std::string s =
      "// generated film\n{\n  \"format\": \"storyloom/1\",\n  \"meta\": { \"fps\": 24, \"size\": [1920, 1080], "
      "\"title\": \"The harbour at dawn\" },\n  \"layers\": [\n";
  int i = 0;
  while (s.size() < 5u << 20) {
    const std::string n = std::to_string(i);
    if (i) s += ",\n";
    // Positions wrap at the frame's size: layer 2000 gets 2000 % 1920 = 80 and 2000 % 1080 = 920,
    // written 80.25 and 920.5. Escapes, a negative number, an exponent, a bool and a null stand in
    // every layer, so the reader meets them all through the text.
    s += "    // layer " + n + "\n    { \"id\": \"layer-" + n + "\", \"draw\": \"cloud\", \"at\": [" +
         std::to_string(i % 1920) + ".25, " + std::to_string(i % 1080) + ".5], \"size\": 0.35, \"turn\": -12.5, " +
         "\"text\": \"A caption for layer " + n + " with caf\\u00e9 and \\\"quotes\\\"\", \"roles\": [\"ink\", " +
         "\"accent\"], \"drawOn\": { \"start\": {\"say\": \"harbour\", \"nth\": 2}, \"length\": 1.5, \"pace\": 1e-3 }, " +
         "\"show\": true, \"blur\": null }";
    ++i;
  }
  return s + "\n  ]\n}\n";
}

// Built on the first call and kept, so a caller that fetches it before its loop leaves the
// generation out of the timing.
const std::string& film() {
  static const std::string text = bigFilm();
  return text;
}

void BM_FilmParseJson(benchmark::State& state) {
  const std::string& text = film();
  for (auto _ : state) {
    // Declared inside the loop, so freeing the tree is timed along with the parse.
    sl::Json v;
    std::string error;
    if (!sl::parseJson(text, v, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(v.members.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_FilmParseJson)->Unit(benchmark::kMillisecond);

void BM_FilmJsonText(benchmark::State& state) {
  sl::Json v;
  std::string error;
  sl::parseJson(film(), v, error);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = sl::jsonText(v);
    // The rate counts the text written, whose length need not equal that of the text parsed.
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_FilmJsonText)->Unit(benchmark::kMillisecond);

// One layer moved, written back in place (the parse that checks it included).
void BM_FilmJsonEditedText(benchmark::State& state) {
  sl::Json v;
  std::string error;
  sl::parseJson(film(), v, error);
  sl::Json at = sl::Json::array();
  at.items = {sl::Json(10), sl::Json(20)};
  // The edit is made once, ahead of the loop, so each iteration writes the same changed tree.
  v.find("layers")->at(7).set("at", at);
  for (auto _ : state) {
    const std::string out = sl::jsonEditedText(v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(film().size()));
}
BENCHMARK(BM_FilmJsonEditedText)->Unit(benchmark::kMillisecond);

void BM_FilmMemcpy(benchmark::State& state) {
  const std::string& text = film();
  std::vector<char> out(text.size());
  for (auto _ : state) {
    std::memcpy(out.data(), text.data(), text.size());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copy as read, so it can't drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_FilmMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
