#pragma once
// What `vellora-scene check` prints for a World: its problems, then a JSON
// summary of what was read.
#include <string>

#include "scene/world.h"

namespace deduv {

// {"format", "look", "frame": {...}, "print", "lamp", "data", "words", "duration", ...}
std::string worldSummaryJson(const World& world);

// "error: …" and "warning: …" lines, then the summary (none for an unread
// file: its defaults would read like a scene).
std::string checkReport(const World& world);

}  // namespace deduv
