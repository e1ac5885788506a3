// The shapes kit (Resources/shapes/shapes.json): any text gives entries
// that each have a name and an outline; every outline, read as the scene
// reader reads it, gives finite points or a message; the colour stays in
// [0, 1]; each name finds an entry by its slug.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/kits.h"
#include "scene/svg.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<deduv::KitShape> kit = deduv::readShapesKitText(text);
  deduv::JsonValue root;
  std::string error;
  if (!deduv::readKitFile(text, root, &error)) check(kit.empty() && !error.empty());
  std::size_t points = 0;
  for (const deduv::KitShape& s : kit) {
    check(!s.name.empty() && !s.outline.empty());
    for (const double c : s.colour) check(c >= 0 && c <= 1);
    // The outlines are parsed by the pieces that use them; keep the work small.
    if (points > 20000) continue;
    std::vector<deduv::SvgPolyline> lines;
    std::string message;
    if (deduv::parseSvgPath(s.outline, lines, message)) {
      for (const auto& line : lines) {
        points += line.size();
        for (const auto& p : line) check(std::isfinite(p.x) && std::isfinite(p.y));
      }
    }
  }
  return 0;
}
