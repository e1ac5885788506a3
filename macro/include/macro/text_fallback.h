#pragma once
// Faces for the characters the card's chosen face lacks (Japanese on a
// handwriting face, say): fontconfig's lookup by character.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/fonts.h"

namespace macro {

// The installed face fontconfig prefers among those whose character map
// holds the code point; none when no installed face has it. Answers are kept for
// the process (fonts installed later are seen after a restart).
std::optional<assets::FontEntry> fallbackFaceFor(uint32_t codePoint);

// "U+65E5, U+1F600": the code points, each once, in order, at most 12 then "…".
std::string codePointNames(const std::vector<uint32_t>& codePoints);

}  // namespace macro
