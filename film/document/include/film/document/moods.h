#pragma once
// The moods a character's face can show, as the film reader checks them.
// Stand-in list until the face builder of the figures arrives; the
// signatures are its.
#include <string>

namespace sl {

// The empty name counts as known.
bool isKnownMood(const std::string& face);

// The known moods joined by ", ", for the readers' face warnings.
const std::string& moodListText();

}  // namespace sl
