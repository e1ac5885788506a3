// Path data and colour text: any text ends in a path (or the first fault)
// whose points match its verbs, and flattening it stays within the segment
// limits whatever numbers it holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "film/vector/path.h"
#include "film/vector/path_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sl::Path path;
  std::string error;
  const bool ok = sl::parsePathData(text, path, &error);
  if (!ok && error.empty()) std::abort();
  size_t wanted = 0;
  for (const sl::PathVerb v : path.verbs) wanted += size_t(sl::pathVerbPoints(v));
  if (wanted != path.points.size()) std::abort();
  // Each curve gives at most 512 segments; keep the work per input small.
  if (path.verbs.size() <= 256) {
    std::vector<std::vector<sl::V2>> lines;
    std::vector<bool> closed;
    path.flatten(sl::Affine::rotation(30) * sl::Affine::scaling(3, 3), 0.2, lines, &closed);
    size_t points = 0;
    for (const auto& l : lines) points += l.size();
    if (lines.size() != closed.size() || points > path.verbs.size() * 513) std::abort();
    (void)path.bounds();
  }
  bool colour = false;
  (void)sl::parseColor(text, &colour);
  if (colour && text.size() != 4 && text.size() != 7 && text.size() != 9) std::abort();
  return 0;
}
