#pragma once
// The other side's name of a left or right part, bone or joint.
#include <string>

namespace sl {

// "arm.L" <-> "arm.R": the last letter of a name longer than two characters
// that ends in ".L" or ".R" is swapped; any other name comes back unchanged.
std::string mirrorName(const std::string& name);

}  // namespace sl
