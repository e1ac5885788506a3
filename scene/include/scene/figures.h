#pragma once
// Figures and crowds: the figure kit (Resources/figures/figures.json, read
// once per process) and the helpers of the figure reader. The records are
// in scene/world.h; the pose is Figure::poseAt.
#include <cstdint>
#include <string>

#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// figures/figures.json beside the emoji folder; empty while that is.
std::string figureKitPath();

// The kit, read at the first call; the same value for the whole process
// (null when the file is missing or isn't one JSON object).
const JsonValue& figureKit();
// For tests and fuzzing: the kit figureKit() gives on the calling thread
// instead of the installed one, until called again with null. The kit must
// outlive its use.
void useFigureKitOnThisThread(const JsonValue* kit);

// True when name is empty, "none" or an entry of the kit's section;
// otherwise one error at piecePath + "." + key naming the section's entries.
bool checkFigureKitEntry(const JsonValue& kit, World& world, const std::string& piecePath, const std::string& section,
                         const std::string& name, const std::string& key);

// One of the 18 action names (walk, run, march, point, ..., turn).
bool isFigureAction(const std::string& name);

// One 32-bit xorshift step on state; a number in [0, 1).
double xorshiftRandom(uint32_t& state);

}  // namespace deduv
