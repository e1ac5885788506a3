// libFuzzer target for the scene reader: the JSON reader alone, then the
// whole top level (within its piece and drawing point budgets), and the same
// bytes as SVG path data, and its depth scenes laid out; seeded with the scene
// fixtures (stages among them), a text at the edge of the budget and drawings
// of every kind read.
// The asset root is the figure tests' small kit, so figure and crowd pieces
// are built and posed rather than refused for a missing kit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "scene/depth_scenery.h"
#include "scene/drawing_strokes.h"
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
  if (world->pieces.size() > deduv::kMaxWorldPieces) __builtin_trap();
  // A stop shows a named stage that exists, or none.
  for (const deduv::CameraStop& stop : world->stops)
    if (stop.stageIndex < -1 || (stop.stageIndex >= 0 && size_t(stop.stageIndex) >= world->subWorlds.size()))
      __builtin_trap();
  // Drawings stay within their point budget, every point finite, and the
  // per-stroke lists one per stroke.
  if (world->drawingPoints > deduv::kMaxSceneDrawingPoints) __builtin_trap();
  for (const deduv::Drawing& d : world->drawings) {
    if (d.strokeAt.size() != d.strokes.size() || d.strokeSeconds.size() != d.strokes.size()) __builtin_trap();
    for (const auto& stroke : d.strokes)
      for (const auto& p : stroke)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) __builtin_trap();
  }
  (void)deduv::checkReport(*world);
  // Every depth scene lays out within the frame's reach, with finite places.
  for (const deduv::DepthScene& scene : world->depthScenes)
    for (const double t : {0.0, 3.7, 1e6})
      for (const auto& p : deduv::depthSceneLayout(*world, scene, t, 16.0 / 9.0))
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.size)) __builtin_trap();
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
