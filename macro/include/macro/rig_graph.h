#pragma once
// Native evaluation of the text macro's tool graph for one frame: from a
// root tool back through the image inputs, each known tool type run as one
// rig operation. Never fails: unknown tools, missing inputs, cycles (cut at
// a depth of 200) all give blank images. Built per frame, then dropped.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "deduv/rig.h"
#include "macro/lua_bridge.h"
#include "macro/scanner.h"

namespace macro {

class RigGraph {
 public:
  RigGraph(const ToolLiterals& tools, LuaBridge& bridge, int32_t frameWidth, int32_t frameHeight, int32_t boxX0,
           int32_t boxY0, int32_t boxWidth, int32_t boxHeight, deduv::RigBackend& backend);

  const ToolLiterals& tools;
  LuaBridge& bridge;
  int32_t frameWidth, frameHeight;
  int32_t boxX0, boxY0, boxWidth, boxHeight;
  deduv::RigBackend& backend;
  std::map<std::string, deduv::RImgPtr> results;
  std::map<std::string, deduv::RImgPtr> presets;  // stand in for tools of these names
  std::map<std::string, int32_t> consumers;
  int32_t depth = 0;
  double childMs = 0.0;
  int64_t dispatches = 0;  // tool evaluations run (for tests and timing)

  std::optional<std::string> inputSource(const std::string& tool, const std::string& input) const;
  deduv::RImgPtr evalInput(const std::string& tool, const std::string& input);
  double number(const std::string& tool, const std::string& input, double fallback);
  void point(const std::string& tool, const std::string& input, double& x, double& y);
  std::string literalText(const std::string& tool, const std::string& input, const std::string& fallback) const;
  deduv::RImgPtr blank() const;

  // The tool operations, one per known tool type.
  deduv::RImgPtr background(const std::string& tool);
  deduv::RImgPtr rectangleMask(const std::string& tool);
  deduv::RImgPtr bitmapMask(const std::string& tool);
  deduv::RImgPtr merge(const std::string& tool);
  deduv::RImgPtr colorGain(const std::string& tool);
  deduv::RImgPtr crop(const std::string& tool);
  deduv::RImgPtr scale(const std::string& tool);
  deduv::RImgPtr cornerPositioner(const std::string& tool);
  deduv::RImgPtr blur(const std::string& tool);
};

inline constexpr int32_t kRigDepthLimit = 200;

// The image of the named tool (never null).
deduv::RImgPtr evalRigNode(RigGraph& graph, const std::string& tool);

// The corner pin's inverse map (the block's nine entries) for corners in
// pixels BL, BR, TR, TL; false when the quad is degenerate.
bool cornerInverse(const double corners[4][2], float h[9]);

}  // namespace macro
