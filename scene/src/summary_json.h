#pragma once
// Pieces of the `vellora-scene check` summary that more than one file
// writes.
#include <array>
#include <string>

#include "scene/json_text.h"
#include "scene/stage.h"
#include "scene/world.h"

namespace deduv {
namespace summary {

std::string num(double x);                      // "%.6g"; null when not finite
std::string num3(const std::array<double, 3>& c);

}  // namespace summary

// A stage's settings, base light, surfaces and shots; nested objects
// indented below `indent`. (stage_summary.cpp)
std::string stageSummaryJson(const StageDef& stage, const std::string& indent);
// The named stages in order: [{"name": ..., "stage": {...}}, ...].
std::string namedStagesJson(const World& world);

}  // namespace deduv
