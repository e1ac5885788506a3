#include "assets/emoji_anim.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

#include "assets/emoji_pixels.h"
#include "deduv/asset_root.h"
#include "platform/file_read.h"
#include "platform/picture_codec.h"

namespace deduv::emojis {

namespace {

using Request = std::tuple<std::string, int32_t, std::vector<int32_t>>;

struct AnimState {
  std::mutex mutex;
  bool loaded = false;
  std::map<std::string, EmojiAnimInfo> index;
  std::vector<std::string> problems;
  std::map<Request, std::vector<PicturePtr>> frames;
  int64_t decodes = 0;
};

AnimState& state() {
  static AnimState s;
  return s;
}

constexpr size_t kMaxIndexLine = 4096;
// A regular file no larger than this; no more of it than its size.
constexpr uint64_t kMaxIndexBytes = uint64_t(16) << 20;

void loadIndex(AnimState& s) {
  if (s.loaded) return;
  s.loaded = true;
  std::string text;
  if (!platform::readRegularFile(emojiAnimFolder() + "index.txt", kMaxIndexBytes, text)) return;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.size() > kMaxIndexLine) {
      s.problems.push_back("index.txt line " + std::to_string(lineNo) + " is too long");
      continue;
    }
    std::string name, reason;
    EmojiAnimInfo info;
    if (parseEmojiAnimLine(line, name, info, &reason))
      s.index[name] = info;
    else if (!reason.empty())
      s.problems.push_back("index.txt line " + std::to_string(lineNo) + ": " + reason);
  }
}

}  // namespace

bool parseEmojiAnimLine(const std::string& line, std::string& name, EmojiAnimInfo& info, std::string* reason) {
  if (line.empty() || line[0] == '#') return false;
  std::istringstream in(line);
  long long frames = 0, columns = 0, cw = 0, ch = 0;
  double fps = 0;
  std::string n;
  if (!(in >> n)) return false;  // blank
  auto fail = [&](const std::string& why) {
    if (reason) *reason = n + ": " + why;
    return false;
  };
  if (!(in >> frames >> columns >> cw >> ch >> fps)) return fail("needs frames, columns, cell size and frame rate");
  if (frames < 1 || columns < 1) return fail("frames and columns must be at least 1");
  if (frames > kMaxAnimFrames || columns > kMaxAnimColumns) return fail("too many frames or columns");
  if (cw > kMaxAnimCell || ch > kMaxAnimCell || cw < -kMaxAnimCell || ch < -kMaxAnimCell)
    return fail("cell larger than " + std::to_string(kMaxAnimCell) + " pixels");
  // A rate of 0 would divide the clock by zero in every player of the sheet.
  if (!(fps > 0) || !std::isfinite(fps) || fps > 1000) return fail("frame rate must be above 0");
  EmojiAnimInfo out;
  out.frames = int32_t(frames);
  out.columns = int32_t(columns);
  out.cellWidth = int32_t(cw);
  out.cellHeight = int32_t(ch);
  out.fps = fps;
  std::string word;
  long long hold = 0;
  if (in >> word >> hold) {
    out.mode = word == "hold" ? 2 : word == "once" ? 3 : 1;
    out.hold = int32_t(std::clamp<long long>(hold, 0, frames - 1));
  }
  name = n;
  info = out;
  return true;
}

std::string emojiAnimFolder() {
  const std::string folder = assetPath("emoji");
  const char sep = !folder.empty() && folder.back() == '\\' ? '\\' : '/';
  return folder + "anim" + sep;
}

bool emojiAnimInfo(const std::string& name, EmojiAnimInfo& info) {
  AnimState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  loadIndex(s);
  const auto it = s.index.find(name);
  if (it == s.index.end()) return false;
  info = it->second;
  return true;
}

std::vector<std::string> emojiAnimProblems() {
  AnimState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  loadIndex(s);
  return s.problems;
}

int64_t emojiAnimDecodes() {
  AnimState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.decodes;
}

std::vector<PicturePtr> emojiAnimFrames(const std::string& name, int32_t maxSide,
                                        const std::vector<int32_t>& wanted) {
  AnimState& s = state();
  EmojiAnimInfo info;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    loadIndex(s);
    const auto it = s.index.find(name);
    if (it == s.index.end()) return {};
    info = it->second;
  }
  if (wanted.empty()) return {};
  Request request{name, maxSide, wanted};
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.frames.find(request);
    if (it != s.frames.end()) return it->second;
    ++s.decodes;
  }
  codec::DecodeOptions opts;
  opts.channels = 4;
  opts.accept = codec::Accept::PngOnly;
  codec::Decoded sheet;
  std::string why;
  if (!codec::decodeFile(emojiAnimFolder() + name + ".png", opts, &sheet, &why)) return {};

  std::vector<PicturePtr> answer;
  std::map<int32_t, PicturePtr> made;
  for (int32_t f : wanted) {
    f = std::clamp(f, 0, info.frames - 1);
    auto found = made.find(f);
    if (found == made.end()) {
      PicturePtr pic;
      const int64_t x = int64_t(info.cellWidth) * (f % info.columns);
      const int64_t y = int64_t(info.cellHeight) * (f / info.columns);
      // A cell that is not positive or not wholly inside the sheet has no picture.
      if (info.cellWidth > 0 && info.cellHeight > 0 && x + info.cellWidth <= sheet.width &&
          y + info.cellHeight <= sheet.height) {
        const int64_t stride = int64_t(sheet.width) * 4;
        pic = pictureFromPixels(sheet.pixels.data() + y * stride + x * 4, info.cellWidth, info.cellHeight, stride,
                                maxSide, "emoji:" + name + "#" + std::to_string(f));
      }
      found = made.emplace(f, pic).first;
    }
    answer.push_back(found->second);
  }
  for (const PicturePtr& p : answer)
    if (!p) return {};
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.frames.size() > 64) s.frames.clear();
  s.frames[request] = answer;
  return answer;
}

}  // namespace deduv::emojis
