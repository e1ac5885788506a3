#pragma once
// The letters effect's cut-out atlas and the scene letters' strips: every
// character of "A..Z0..9?!" as twelve magazine scraps, each on its own paper
// with its own ink, typeface and slight tilt, cut to the width the letters
// layout spaces it by (assets/letters_widths.h).
//   vellora-letters-1.1.1/atlas/L00.png .. L37.png: 3456 x 288, twelve 288 x 288 cells
//   letters/A.png .. letters/exclaim.png: 1728 x 144, the same scraps at half size
#include <cstdint>
#include <string>
#include <vector>

#include "registry.h"

namespace resgen {

inline constexpr int kAtlasCell = 288;

// One cell: RGBA, straight alpha, top row first. Empty when the typeface is missing.
std::vector<uint8_t> letterScrap(int letter, int cutout, std::string* error = nullptr);
// Scrap width in atlas pixels as the table gives it.
int letterScrapWidth(int letter, int cutout);

void addLetterJobs(std::vector<Job>& jobs);

}  // namespace resgen
