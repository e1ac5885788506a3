#pragma once
// Words of magazine cut-out letters as pictures, for text pieces of a scene:
// each letter a scrap picked from its character's strip of variants, popping
// in one after another, held in stop-motion steps and jittering afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "deduv/picture.h"

namespace deduv {

// One character's strip: variants of height x height side by side.
struct LetterStrip {
  int32_t width = 0, height = 0;
  int32_t frames = 0;           // width / height
  std::vector<uint8_t> pixels;  // RGBA8, straight alpha, top row first; empty when unusable
};

struct CutoutLettersStyle {
  double sizeVariation = 0.3;
  double spacing = 0;
  double wordSpacing = 0.6;
  int32_t lineUp = 0;  // 0 baseline, 1 centre, 2 jumble
  double mess = 0.5;
  double jitter = 0.5;
  double stagger = 3;         // frames at 24 fps between letters
  double bounce = 0.6;
  double popStopMotion = 2;   // frames at 24 fps
  int32_t shuffle = 0;
  bool roulette = false;
  double rouletteSpeed = 7;
};

// The strip of an alphabet character ("A..Z0..9?!", any case is not folded
// here), loaded once from "<letters folder>/<name>.png"; none when the
// character has no strip or its file is missing or unusable. A strip
// narrower than it is tall holds no whole variant and is unusable.
const LetterStrip* loadLetterStrip(char c);

// The word at time (seconds) with letters about size pixels tall; none when
// it would pass 16384 x 8192 pixels. Cached by every value it depends on.
PicturePtr makeCutoutLettersPicture(const std::string& text, double size, int32_t seed, double time, double fps,
                                    const CutoutLettersStyle& style);

// Strips from another folder (tests); forgets every strip and word so far.
void setLetterStripFolderForTesting(const std::string& folder);

}  // namespace deduv
