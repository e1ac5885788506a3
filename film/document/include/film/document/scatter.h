#pragma once
// Layers that carry "scatter" stand for many seeded copies of drawings strewn
// over an area or along a path; they are expanded into plain layers before a
// film is read, and the actions and set-ups that name them are rewritten.
#include <cstdint>
#include <string>
#include <vector>

#include "film/document/json.h"

namespace sl {

// One placed copy.
struct ScatterItem {
  double x = 0, y = 0, size = 0;
  std::string drawing;
  std::string role;
  bool flipped = false;
};

// The placement generator: xorshift32 on state, giving a number in [0, 1].
double scatterRandom(std::uint32_t& state);

// At most this many copies per scattering layer, and in all: a small film
// file must not ask for millions of layers.
constexpr int kScatterMaxCopies = 3000;
constexpr int kScatterMaxFilmCopies = 30000;
// JSON values the rewritten actions and set-up lists may add in all.
constexpr std::uint64_t kScatterMaxRewriteValues = 1000000;

// True when at least one layer was expanded: out is then the rewritten film,
// origin maps each layer position of out's "layers" to its layer in film,
// and problems holds the messages for the film's errors. False: nothing to
// expand, outputs not to be read.
bool readScatter(const Json& film, Json& out, std::vector<int>& origin, std::vector<std::string>& problems);

}  // namespace sl
