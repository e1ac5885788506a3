#pragma once
// The caption lines of a film, built from its voice words and caption script.
// Stand-in that only reads the script (so a missing one is still reported)
// until the caption builder arrives; the signature is its.
#include <string>
#include <vector>

namespace sl {

struct World;

// Problems go to warnings.
void buildCaptions(World& film, std::vector<std::string>& warnings);

}  // namespace sl
