#pragma once
// Caption and speech-bubble cards for scene frames: lines of bitmap-font text
// on a small card face (plain, ruled, grid, fibre, blue-lined, notepad or a
// bubble with its tail). The scene frame supplies the deduv, edge and shadow
// around it; this picture is the card's face. Cached process-wide.
#include <string>
#include <vector>

#include "deduv/picture.h"

namespace deduv {

enum TextCardKind : int {
  kCardPlain = 1,
  kCardRuled = 2,
  kCardGrid = 3,
  kCardFibre = 4,
  kCardBlueLined = 5,
  kCardNotepad = 6,
  kCardBubbleLeft = 7,   // tail at the bottom left
  kCardBubbleRight = 8,  // tail at the bottom right
};

inline constexpr int kTextCardMaxWidth = 16384;
inline constexpr int kTextCardMaxHeight = 8192;
inline constexpr size_t kTextCardCacheLimit = 64;  // emptied whole at the next store past this

struct TextCardColour {
  double r = 1, g = 1, b = 1;
};

// textSize: capital height in pixels (as makeTextPicture takes it); ink and
// card colours in 0..1; textScale: drawn text size relative to the layout
// (the card's size follows the layout). Lines whose text picture cannot be
// made are left out. Empty when no line is left or the card would pass
// kTextCardMaxWidth x kTextCardMaxHeight. 8-bit premultiplied RGBA, rows
// bottom-up; bubbles carry an outline. Same inputs give the same object while
// cached. Safe to call from several threads.
PicturePtr makeTextCardPicture(const std::vector<std::string>& lines, double textSize, double inkR, double inkG,
                               double inkB, int cardKind, TextCardColour cardColour, int fontKind,
                               double textScale);

// The cache key (also the picture's source after "card:").
std::string textCardKey(const std::vector<std::string>& lines, double textSize, double inkR, double inkG,
                        double inkB, int cardKind, TextCardColour cardColour, int fontKind, double textScale);

}  // namespace deduv
