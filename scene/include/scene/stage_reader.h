#pragma once
// The stage reader: a scene's "stage" (or one chapter of "stages") read
// into a new StageDef. Every fault is a message of the World that collects
// them, at a path under "stage"; reading always goes on with the default.
#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// `messages` collects the problems; `target` receives the stage (the same
// World for "stage"; a chapter's own World for "stages"). A value that is
// not an object leaves `target` without a stage.
void readStage(World& messages, World& target, const JsonValue& value);
// The stage members themselves; readStage calls it.
void readStageDef(World& messages, World& target, const JsonValue& value);

// What a shot names under `key` ("subject", "from", "to", "focus"): a
// card, "card/part" of a card's part boxes, or a surface; at most one error,
// at shotPath + "." + key.
void checkShotTarget(const StageDef& stage, World& messages, const std::string& shotPath, const std::string& name,
                     const std::string& key);

}  // namespace deduv
