#pragma once
// Times in a scene: seconds, or a spoken word of the voiceover
// ({"word": "coffee", "nth": 2, "offset": -0.5, "edge": "end"}), resolved
// against the World's word timings.
#include <string>

#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// ASCII letters and digits of text, lower-cased; everything else dropped.
std::string normaliseWord(const std::string& text);

// Appends the timings in value (a list, or {"words": list}) to world.words;
// every fault is an error under path.
void readWordTimes(World& world, const JsonValue& value, const std::string& path);

// Reads the time member key of object into out (seconds, 0..kMaxSceneSeconds
// plus a word's offset). False, with one message, when refused.
bool readTime(World& world, const JsonValue& object, std::string_view key, double& out, std::string_view objectPath);

}  // namespace deduv
