// libFuzzer target for the scene reader: the JSON reader alone, then the
// whole top level (within its piece budget), and the same bytes as SVG path
// data; seeded with the scene fixtures and a text at the edge of the budget.
// The asset root is the figure tests' small kit, so figure and crowd pieces
// are built and posed rather than refused for a missing kit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "scene/json.h"
#include "scene/pieces.h"
#include "scene/scene.h"
#include "scene/summary.h"
#include "scene/svg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  deduv::setAssetRoot(std::string(VELLORA_FUZZ_RESOURCES) + "/tiles");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    deduv::JsonReader reader(text);
    deduv::JsonValue value;
    if (reader.readValue(value, 0) && value.textEnd > text.size()) __builtin_trap();
  }
  {
    // The same bytes as SVG path data: points must come out finite.
    std::vector<deduv::SvgPolyline> lines;
    std::string message;
    if (deduv::parseSvgPath(text, lines, message))
      for (const auto& line : lines)
        for (const auto& p : line)
          if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
  }
  // A folder that does not exist, so relative names in the input find nothing.
  const auto world = deduv::parseWorld(text, "/nonexistent-vellora-fuzz/world.json");
  // Whatever the items expand into stays within the scene's piece budget.
  if (world->pieces.size() > deduv::kMaxScenePieces) __builtin_trap();
  (void)deduv::checkReport(*world);
  // Every figure poses at a few times without reading past its records.
  std::vector<deduv::FigurePartPose> poses;
  for (const deduv::Figure& figure : world->figures)
    for (const double t : {0.0, 1.3, 4.0}) {
      figure.poseAt(t, false, poses);
      for (const auto& p : poses)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
    }
  return 0;
}
