#pragma once
// The director's advice on a loaded stage: plain-English notes about
// shots, framing and timing that become warnings of the scene. Each note
// has a rule name that a shot's "okay" list may name to silence it.
#include <string>
#include <vector>

#include "scene/world.h"

namespace deduv {

struct DirectorNote {
  std::string rule;     // "hold-before-cut", ..., "other"
  std::string message;  // the check's text
  int shot = -1;        // the shot it speaks of; -1 for none
};

// Every check's text, in the run's fixed order; none without a stage.
std::vector<std::string> directorChecks(const World& world);
// The texts with their rule and shot, less those their shot's "okay" list
// silences.
std::vector<DirectorNote> classifyDirectorNotes(const World& world);
// The messages of classifyDirectorNotes, in order.
std::vector<std::string> runDirectorChecks(const World& world);
// The rule a text falls under: the first phrase of the table it holds.
const char* directorRuleOf(const std::string& text);

}  // namespace deduv
