#pragma once
// The World effect's animated emoji: sprite sheets in the bundle's emoji/anim
// folder, described by its index.txt, cut into pictures on request.
#include <cstdint>
#include <string>
#include <vector>

#include "deduv/picture.h"

namespace deduv::emojis {

// Bounds on what an index line may claim; lines past them are refused.
inline constexpr int kMaxAnimFrames = 10000;
inline constexpr int kMaxAnimColumns = 1024;
inline constexpr int kMaxAnimCell = 8192;

struct EmojiAnimInfo {
  int32_t frames = 1;
  int32_t columns = 1;
  int32_t cellWidth = 0, cellHeight = 0;
  double fps = 12;
  int32_t mode = 1;  // 1 loop, 2 play once and hold, 3 play once
  int32_t hold = 0;
};

// One index line; false (with a reason when the line is not a comment or
// blank and reason is given) when it does not describe an animation.
bool parseEmojiAnimLine(const std::string& line, std::string& name, EmojiAnimInfo& info,
                        std::string* reason = nullptr);

// The animation folder: assetPath("emoji") + "anim/".
std::string emojiAnimFolder();
bool emojiAnimInfo(const std::string& name, EmojiAnimInfo& info);
// Pictures of the requested frames (numbers clamped into the animation),
// no larger than maxSide; empty when any cannot be made.
std::vector<PicturePtr> emojiAnimFrames(const std::string& name, int32_t maxSide,
                                        const std::vector<int32_t>& frames);
// Index lines that were refused, with their reasons.
std::vector<std::string> emojiAnimProblems();
// How many sheets were decoded so far.
int64_t emojiAnimDecodes();

}  // namespace deduv::emojis
