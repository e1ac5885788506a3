/*
 * Serves single emoji pictures cut from PNG strips that hold frames side by side, and tells
 * whether the emoji library is installed. emojiFrame finds the catalog entry, splits the frame
 * number into a strip and a column, then tries the finished pictures, the decoded strips and at
 * last the disk. Both caches and their counters share one mutex, held through decoding as well, so
 * callers wait for each other instead of decoding a strip twice. The installed state has a
 * separate lock and is kept for about three seconds between checks.
 */
#include "assets/emoji_library.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "assets/emoji_catalog.h"
#include "assets/emoji_pixels.h"
#include "deduv/asset_root.h"
#include "deduv/text_picture.h"
#include "platform/clock.h"
#include "platform/file_read.h"
#include "platform/picture_codec.h"

namespace deduv::emojis {

namespace {

struct Strip {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Budgets in bytes: 96 MiB of decoded strips and 160 MiB of finished pictures. Eviction stops at
// one entry, so a single item above its budget is still kept.
constexpr size_t kStripBudget = 100663296;
constexpr size_t kPictureBudget = 167772160;
// Compared with <=, so an answer is reused up to 2999999999 ns and checked again once three full
// seconds have passed.
constexpr int64_t kRecheckNs = 2999999999;
// Only the first line of index.txt is read, and no more of it than this.
constexpr std::size_t kMaxIndexHead = 4096;

// Both lists run from most to least recently used. The byte totals must change with every
// insertion and removal, because eviction relies on them alone. The decodes count goes up before
// the attempt, so failed decodes are included.
struct Caches {
  std::mutex mutex;
  std::list<std::pair<std::string, std::shared_ptr<const Strip>>> strips;
  size_t stripBytes = 0;
  std::list<std::pair<std::string, PicturePtr>> pictures;
  size_t pictureBytes = 0;
  int64_t decodes = 0, made = 0;
};

Caches& caches() {
  static Caches c;
  return c;
}

struct LibraryState {
  std::mutex mutex;
  bool checked = false;
  int64_t at = 0;
  bool installed = false;
};

LibraryState& libraryState() {
  static LibraryState s;
  return s;
}

// Added on insertion and subtracted on eviction, so it has to give the same result both times for
// a cached picture.
size_t pictureSize(const Picture& p) {
  return p.pixels.size() + (p.outline ? p.outline->field.size() * sizeof(float) : 0);
}

// Returns the position and not the value, so that the caller can splice a hit to the front of the
// list.
template <class List>
typename List::iterator findName(List& list, const std::string& name) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->first == name) return it;
  return list.end();
}

// The caller must hold s.mutex.
void checkEmojiLibrary(LibraryState& s) {
  const int64_t now = platform::steadyNowNs();
  if (s.checked && now - s.at <= kRecheckNs) return;
  s.checked = true;
  s.at = now;
  // Set to false before reading, so that the early return below means not installed. That answer
  // also stands until the next check is due.
  s.installed = false;
  // The first line is all that is asked: a bounded head of a regular file.
  std::string line;
  if (!platform::readFileHead(emojiLibraryFolder() + "index.txt", kMaxIndexHead, line) || line.empty()) return;
  // Without a newline, find gives npos, the largest value, and min then keeps the whole text.
  line.resize(std::min(line.find('\n'), line.size()));
  s.installed = libraryIndexLineValid(line);
}

}  // namespace

std::string emojiLibraryFolder() {
  // A variable that is set but empty still replaces the default and gives an empty folder.
  // Otherwise the result ends in a separator, which emojiStripPath counts on.
  if (const char* env = std::getenv("VELLORA_EMOJIS_LIBRARY")) {
    std::string folder = env;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
  }
  return "/usr/share/vellora/emojis/";
}

bool libraryIndexLineValid(std::string line) {
  // A file with Windows line endings leaves a carriage return here after the cut at the newline.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string sig = kLibrarySignature;
  // Only the start of the line has to match, so more text may follow the signature. A line shorter
  // than the signature compares unequal.
  return line.compare(0, sig.size(), sig) == 0;
}

bool emojiLibraryInstalled() {
  LibraryState& s = libraryState();
  std::lock_guard<std::mutex> lock(s.mutex);
  checkEmojiLibrary(s);
  return s.installed;
}

// The inner separator follows the folder's last character: "C:\lib\" and "a_r0" give
// "C:\lib\strips\a_r0.png".
std::string emojiStripPath(const std::string& folder, const std::string& stripName) {
  const char sep = !folder.empty() && folder.back() == '\\' ? '\\' : '/';
  return folder + "strips" + sep + stripName + ".png";
}

PicturePtr emojiFrame(const std::string& sheet, int32_t frame, std::string* error) {
  const EmojiEntry* entry = findEmoji(sheet);
  if (!entry) {
    if (error) *error = "unknown emoji " + sheet;
    return nullptr;
  }
  // std::clamp needs a low bound no higher than the high one, so a catalog entry must have n of at
  // least 1.
  frame = std::clamp(frame, 0, entry->n - 1);
  const int32_t C = std::clamp(entry->C, 1, kMaxFramesPerStrip);
  const std::string pictureName = sheet + "#" + std::to_string(frame);
  // With C at 10 after clamping, frame 23 is column 3 of strip "_r2".
  const int32_t k = frame / C, column = frame % C;
  const std::string stripName = sheet + "_r" + std::to_string(k);
  // A library emoji is cached under its folder too: another library (or
  // none) must not be answered with the last one's pictures.
  const std::string folder = entry->starter ? assetPath("vellora-emojis-1.1.1") : emojiLibraryFolder();
  const std::string pictureKey = folder + '\n' + pictureName, stripKey = folder + '\n' + stripName;

  Caches& c = caches();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (auto it = findName(c.pictures, pictureKey); it != c.pictures.end()) {
    c.pictures.splice(c.pictures.begin(), c.pictures, it);
    return c.pictures.front().second;
  }
  std::shared_ptr<const Strip> strip;
  if (auto it = findName(c.strips, stripKey); it != c.strips.end()) {
    c.strips.splice(c.strips.begin(), c.strips, it);
    strip = c.strips.front().second;
  } else {
    const std::string path = emojiStripPath(folder, stripName);
    const int64_t wantWidth = int64_t(C) * kEmojiFrameSide;
    // The header is checked before any pixel is decoded.
    codec::PictureInfo info;
    std::string why;
    if (!codec::probeFile(path, &info, &why)) {
      if (error) *error = "can't read " + path;
      return nullptr;
    }
    // Built ahead of both size tests because the header check and the check after decoding report
    // the same text.
    const std::string sizeText =
        "strip " + path + " is not " + std::to_string(wantWidth) + "x" + std::to_string(kEmojiFrameSide);
    // The height must match exactly, but a strip may be wider than its frames need. That is why
    // the stride below comes from the strip's real width.
    if (info.height != kEmojiFrameSide || info.width < wantWidth) {
      if (error) *error = sizeText;
      return nullptr;
    }
    codec::DecodeOptions opts;
    opts.channels = 4;
    opts.accept = codec::Accept::PngOnly;
    codec::Decoded decoded;
    ++c.decodes;
    if (!codec::decodeFile(path, opts, &decoded, &why)) {
      if (error) *error = "can't read " + path;
      return nullptr;
    }
    // Decoding opens the file again after the probe, so the real size is tested too. The pointer
    // arithmetic below depends on it.
    if (decoded.height != kEmojiFrameSide || decoded.width < wantWidth) {
      if (error) *error = sizeText;
      return nullptr;
    }
    auto s = std::make_shared<Strip>();
    s->width = decoded.width;
    s->height = decoded.height;
    s->pixels = std::move(decoded.pixels);
    strip = s;
    c.strips.emplace_front(stripKey, strip);
    c.stripBytes += s->pixels.size();
    while (c.stripBytes > kStripBudget && c.strips.size() > 1) {
      c.stripBytes -= c.strips.back().second->pixels.size();
      c.strips.pop_back();
    }
  }
  const int64_t stride = int64_t(strip->width) * 4;
  // Points at the frame's left edge in the top row, and the strip's stride then steps from row to
  // row. A maxSide of 0 keeps the full size.
  PicturePtr picture = pictureFromPixels(strip->pixels.data() + int64_t(column) * kEmojiFrameSide * 4,
                                         kEmojiFrameSide, kEmojiFrameSide, stride, 0, "emoji:" + pictureName);
  if (!picture) {
    if (error) *error = "frame " + pictureName;
    return nullptr;
  }
  ++c.made;
  c.pictures.emplace_front(pictureKey, picture);
  c.pictureBytes += pictureSize(*picture);
  while (c.pictureBytes > kPictureBudget && c.pictures.size() > 1) {
    // The size has to be subtracted while the entry still exists to be measured.
    c.pictureBytes -= pictureSize(*c.pictures.back().second);
    c.pictures.pop_back();
  }
  return picture;
}

PicturePtr emojiNotInstalledPicture() {
  return makeTextPicture("Vellora Emojis Library not installed", 96, 0.08, 0.08, 0.08, 0);
}

EmojiCacheStats emojiCacheStats() {
  Caches& c = caches();
  // One lock around all four values makes them belong to the same moment; the call waits while a
  // frame is being made.
  std::lock_guard<std::mutex> lock(c.mutex);
  return {c.decodes, c.made, c.strips.size(), c.pictures.size()};
}

}  // namespace deduv::emojis
