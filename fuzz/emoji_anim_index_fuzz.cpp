// The World effect's emoji index (emoji/anim/index.txt) and the emoji
// library's index line: any line parses without a crash, and a line that is
// taken describes an animation within the readers' bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/emoji_anim.h"
#include "assets/emoji_library.h"

using namespace deduv::emojis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    std::string name, reason;
    EmojiAnimInfo info;
    if (parseEmojiAnimLine(line, name, info, &reason)) {
      if (name.empty()) std::abort();
      if (info.frames < 1 || info.frames > kMaxAnimFrames) std::abort();
      if (info.columns < 1 || info.columns > kMaxAnimColumns) std::abort();
      // A cell size of 0 or below leaves the size to the sheet.
      if (std::abs(info.cellWidth) > kMaxAnimCell || std::abs(info.cellHeight) > kMaxAnimCell) std::abort();
      if (info.hold < 0 || info.hold >= info.frames) std::abort();
      if (!(info.fps > 0) || info.mode < 1 || info.mode > 3) std::abort();
    }
    (void)libraryIndexLineValid(line);
    start = end + 1;
  }
  return 0;
}
