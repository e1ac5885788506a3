#pragma once
// Emoji animation frames: a font bitmap scaled up to the frame, posed and
// lit frame by frame as its motion says, and strips of such frames.
#include <cstdint>
#include <vector>

#include "emoji_font.h"
#include "emoji_set.h"

namespace resgen {

// Frame `frame` of `frames` as straight-alpha RGBA, side x side, rows top first.
std::vector<uint8_t> renderEmojiFrame(const EmojiBitmap& src, EmojiMotion motion, int frame, int frames, int side);

// Frames [first, first + count) side by side in one picture of `columns` x
// rows cells (cells past the last frame stay clear), as PNG bytes; empty
// when the font has no picture for the sheet. pngLevel is zlib's (1 fastest).
std::vector<unsigned char> emojiSheetPng(const EmojiSheetSpec& sheet, int first, int count, int columns, int rows,
                                         int side, int pngLevel = 1);

}  // namespace resgen
