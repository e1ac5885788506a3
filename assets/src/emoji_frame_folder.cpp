/*
 * Turns a folder of numbered PNG files into an ordered run of frames and hands out single decoded
 * pictures from it. listFrameFolder builds the sorted listing and reuses it while the folder's
 * write time stays the same. frameFolderFrame starts from that listing, then searches the folder's
 * recent pictures before it decodes a file. Both share one cache keyed by path, and both let go of
 * its mutex during disk work, so two threads may list or decode the same thing at the same time.
 */
#include "assets/emoji_frame_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include "assets/emoji_pixels.h"
#include "platform/picture_codec.h"

namespace deduv {

namespace {

// The clamped index and the maxSide as requested identify a picture together, so one frame wanted
// at two sizes takes two entries.
struct CachedFrame {
  int32_t index, maxSide;
  PicturePtr picture;
};

struct FolderRecord {
  // A new record holds the same -1 that a missing folder gives, so listFrameFolder also tests the
  // folder pointer before it accepts a match.
  int64_t stamp = -1;
  std::shared_ptr<const FrameFolder> folder;
  std::list<CachedFrame> pictures;  // most recently used first
};

struct FolderCache {
  std::mutex mutex;
  std::map<std::string, FolderRecord> folders;
};

FolderCache& cache() {
  static FolderCache c;
  return c;
}

// The folder's last-write time in nanoseconds, -1 when it cannot be read.
int64_t folderStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Frames share the first frame's size; larger pictures than this are refused.
constexpr int64_t kMaxFramePixels = int64_t(64) << 20;

}  // namespace

// Takes the last run of digits in the name, so "shot2_0010.png" gives 10. When it returns false,
// number is left as it was.
bool frameNumber(const std::string& fileName, int32_t& number) {
  std::string name = fileName;
  for (char& ch : name)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  // Five characters are the least that leave something in front of ".png".
  if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0 || name[0] == '.') return false;
  const std::string stem = name.substr(0, name.size() - 4);
  size_t last = stem.find_last_of("0123456789");
  if (last == std::string::npos) return false;
  size_t first = last;
  while (first > 0 && stem[first - 1] >= '0' && stem[first - 1] <= '9') --first;
  // Leading zeros do not count; a run too long for 32 bits saturates.
  int64_t v = 0;
  // Capping at each step keeps v within 32 bits, so the multiplication can't overflow:
  // "99999999999" ends as 2147483647.
  for (size_t i = first; i <= last; ++i) v = std::min<int64_t>(INT32_MAX, v * 10 + (stem[i] - '0'));
  number = int32_t(v);
  return true;
}

std::shared_ptr<const FrameFolder> listFrameFolder(const std::string& path) {
  // The stamp is read before the folder is scanned. If the folder changes during the scan, the
  // older stamp is stored and the next call lists again.
  const int64_t stamp = folderStamp(path);
  FolderCache& c = cache();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    const auto it = c.folders.find(path);
    if (it != c.folders.end() && it->second.stamp == stamp && it->second.folder) return it->second.folder;
  }
  auto folder = std::make_shared<FrameFolder>();
  std::vector<std::pair<int32_t, std::string>> kept;
  std::error_code ec;
  // The error_code forms don't throw on a failed read; an error ends the loop and what was
  // gathered so far is kept.
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;  // follows links
    const std::string name = it->path().filename().string();
    int32_t number = 0;
    if (frameNumber(name, number)) kept.emplace_back(number, it->path().string());
  }
  if (stamp == -1)
    folder->error = "the folder isn't there";
  else if (kept.empty())
    folder->error = "no numbered PNG frames in it (0001.png, 0002.png, ...)";
  // Sorts by number, then by path, so "01.png" and "1.png" both stay, in that order.
  std::sort(kept.begin(), kept.end());
  for (auto& [number, file] : kept) folder->frames.push_back(std::move(file));
  if (!folder->frames.empty()) {
    codec::PictureInfo info;
    std::string why;
    // A failed probe sets the error but keeps the frame list, so single frames can still be asked
    // for. A first frame of 8192x8192 is exactly at the limit and passes.
    if (codec::probeFile(folder->frames.front(), &info, &why) && info.width > 0 && info.height > 0 &&
        int64_t(info.width) * info.height <= kMaxFramePixels) {
      folder->width = info.width;
      folder->height = info.height;
    } else {
      folder->error = "can't read " + folder->frames.front();
    }
  }
  std::lock_guard<std::mutex> lock(c.mutex);
  FolderRecord& record = c.folders[path];
  // A new stamp means the indexes may now point at other files, so pictures from the old listing
  // are dropped.
  if (record.stamp != stamp) record.pictures.clear();
  record.stamp = stamp;
  record.folder = folder;
  return folder;
}

// An index outside the range gives the first or last frame. Null means that the folder has no
// frames or that the picture couldn't be made.
PicturePtr frameFolderFrame(const std::string& path, int32_t index, int32_t maxSide, int32_t keep) {
  const std::shared_ptr<const FrameFolder> folder = listFrameFolder(path);
  if (folder->frames.empty()) return nullptr;
  index = std::clamp<int32_t>(index, 0, int32_t(folder->frames.size()) - 1);
  FolderCache& c = cache();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    auto& pictures = c.folders[path].pictures;
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
      if (it->index == index && it->maxSide == maxSide) {
        pictures.splice(pictures.begin(), pictures, it);
        return pictures.front().picture;
      }
    }
  }
  const std::string& file = folder->frames[size_t(index)];
  codec::DecodeOptions opts;
  opts.channels = 4;
  opts.accept = codec::Accept::PngOnly;
  opts.maxPixels = kMaxFramePixels;
  codec::Decoded decoded;
  std::string why;
  if (!codec::decodeFile(file, opts, &decoded, &why)) return nullptr;
  PicturePtr picture;
  const int fw = folder->width, fh = folder->height;
  if (fw <= 0 || fh <= 0 || (decoded.width == fw && decoded.height == fh)) {
    // Without a readable first frame, each frame keeps its own size.
    picture = pictureFromPixels(decoded.pixels.data(), decoded.width, decoded.height, int64_t(decoded.width) * 4,
                                maxSide, file);
  } else {
    std::vector<uint8_t> sized(size_t(fw) * size_t(fh) * 4);
    for (int i = 0; i < fh; ++i) {
      // Picks the nearest earlier source row without blending: four decoded rows fitted into two
      // use rows 0 and 2. Columns work the same way.
      const int sy = int(int64_t(i) * decoded.height / fh);
      for (int j = 0; j < fw; ++j) {
        const int sx = int(int64_t(j) * decoded.width / fw);
        const uint8_t* s = decoded.pixels.data() + (size_t(sy) * size_t(decoded.width) + size_t(sx)) * 4;
        std::copy(s, s + 4, sized.data() + (size_t(i) * size_t(fw) + size_t(j)) * 4);
      }
    }
    picture = pictureFromPixels(sized.data(), fw, fh, int64_t(fw) * 4, maxSide, file);
  }
  if (!picture) return nullptr;
  std::lock_guard<std::mutex> lock(c.mutex);
  // The mutex was free during the decode, so another thread may have added the same frame. A
  // search then meets the newer copy first and the older one ages out.
  auto& pictures = c.folders[path].pictures;
  pictures.push_front({index, maxSide, picture});
  // A keep of zero or less counts as one, so the picture just added survives the trimming.
  const size_t limit = size_t(std::max(keep, 1));
  while (pictures.size() > limit) pictures.pop_back();
  return picture;
}

}  // namespace deduv
