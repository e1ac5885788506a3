#pragma once
// The reader's own warnings of a World, without the director's advice on
// its stages (tests of the reader compare those alone).
#include <algorithm>
#include <string>
#include <vector>

#include "scene/director_checks.h"
#include "scene/world.h"

namespace deduv_test {

inline std::vector<std::string> readerWarnings(const deduv::World& w) {
  std::vector<std::string> advice;
  const auto add = [&](const deduv::World& world) {
    if (!world.errors.empty() || !world.stage) return;
    for (const std::string& text : deduv::runDirectorChecks(world)) advice.push_back("stage: " + text);
  };
  add(w);
  for (const auto& sub : w.subWorlds)
    if (sub) add(*sub);
  std::vector<std::string> out;
  for (const std::string& warning : w.warnings) {
    const bool isAdvice = std::any_of(advice.begin(), advice.end(), [&](const std::string& a) {
      return warning.size() >= a.size() && warning.compare(warning.size() - a.size(), a.size(), a) == 0;
    });
    if (!isAdvice) out.push_back(warning);
  }
  return out;
}

}  // namespace deduv_test
