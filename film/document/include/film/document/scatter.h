#pragma once
// Layers that carry "scatter" are expanded into seeded copies before a film
// is read. Stand-in that expands nothing until the scatter reader arrives;
// the signature is its.
#include <string>
#include <vector>

#include "film/document/json.h"

namespace sl {

// True when at least one layer was expanded: out is then the rewritten film,
// origin maps each layer position of out's "layers" to its layer in film,
// and problems holds the messages for the film's errors. False: nothing to
// expand, outputs not to be read.
bool readScatter(const Json& film, Json& out, std::vector<int>& origin, std::vector<std::string>& problems);

}  // namespace sl
