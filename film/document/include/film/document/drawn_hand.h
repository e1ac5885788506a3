#pragma once
// Hand pose outlines of drawn figures: a hand of three or four fingers and a
// thumb in one of five poses, in the hand's own frame (wrist at x = 0, the
// fingers along +x, the thumb on the -y side).
#include <cstdint>
#include <string>
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

// Clears both lists and fills them with the closed outline of the pose for
// a hand of the given size: 2 + 5n + 6 points for n fingers (4 when
// fingers >= 4, else 3), each with its corner flag. Poses: "open", "point",
// "grip", "wave", "thumbs-up"; any other word is drawn like a relaxed hand.
void stockHandPose(const std::string& pose, double size, int fingers, std::vector<V2>& points,
                   std::vector<std::uint8_t>& corners);

// The poses in the order the arm builder makes them; "open" first.
const std::vector<std::string>& handPoseNames();

}  // namespace sl
