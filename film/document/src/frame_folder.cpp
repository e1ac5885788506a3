// Frame folders listed up front and decoded a frame at a time; see
// frame_folder.h.
#include "film/document/frame_folder.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/stamped_cache.h"

namespace sl {

namespace {

using Picture = std::shared_ptr<const ImageRGBA>;

// Never destroyed: a render thread may still ask for a frame while the
// process exits. Keyed by the frame's path; every frame is at kFrameLongSide.
platform::StampedCache<Picture>& frameCache() {
  static auto* c = new platform::StampedCache<Picture>(kFrameCacheBytes);
  return *c;
}

// Who decodes what: one thread per file at a time (the others wait and then
// find it in the cache), and at most kFrameDecodeBytes of decoded pixels over
// all threads, so eight render threads on huge frames don't decode eight at
// once.
struct DecodeGate {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> busy;  // under mutex
  std::size_t bytes = 0;       // under mutex
};

DecodeGate& decodeGate() {
  static auto* g = new DecodeGate;
  return *g;
}

class DecodeTurn {
 public:
  DecodeTurn(const std::string& path, std::size_t bytes) : path_(path), bytes_(bytes) {
    DecodeGate& g = decodeGate();
    std::unique_lock<std::mutex> lock(g.mutex);
    // A picture over the whole budget still goes, alone.
    g.changed.wait(lock, [&] {
      return g.busy.count(path_) == 0 && (g.bytes == 0 || g.bytes + bytes_ <= kFrameDecodeBytes);
    });
    g.busy.insert(path_);
    g.bytes += bytes_;
  }
  ~DecodeTurn() {
    DecodeGate& g = decodeGate();
    {
      std::lock_guard<std::mutex> lock(g.mutex);
      g.busy.erase(path_);
      g.bytes -= bytes_;
    }
    g.changed.notify_all();
  }
  DecodeTurn(const DecodeTurn&) = delete;
  DecodeTurn& operator=(const DecodeTurn&) = delete;

 private:
  const std::string& path_;
  std::size_t bytes_;
};

Picture loadFrame(const std::string& path) {
  const platform::FileStamp stamp = platform::fileStamp(path);
  if (!stamp.regular) {
    frameCache().erase(path);  // the file went
    return nullptr;
  }
  Picture picture;
  if (frameCache().find(path, stamp, picture)) return picture;
  int width = 0, height = 0;
  if (!probePicture(path, width, height)) return nullptr;
  const DecodeTurn turn(path, std::size_t(width) * std::size_t(height) * 4);
  // Another thread may have decoded it while this one waited.
  if (frameCache().find(path, stamp, picture)) return picture;
  picture = decodePicture(path, kFrameLongSide);
  if (picture) frameCache().insert(path, stamp, picture, picture->pixels.size());
  return picture;
}

bool isFrameName(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// The folder's frame files in byte order of their paths, at most kMaxFolderFrames.
std::vector<std::string> listFrameFiles(const std::string& folder, bool& opened) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  opened = !ec;
  if (ec) return paths;
  // Only stat is asked of each entry (links followed): a pipe or a device
  // is never opened, so the listing can't block on one.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc) || !isFrameName(it->path())) continue;
    paths.push_back(it->path().string());
  }
  if (ec) throw fs::filesystem_error("can't list the folder", fs::path(folder), ec);
  std::sort(paths.begin(), paths.end());
  if (paths.size() > kMaxFolderFrames) paths.resize(kMaxFolderFrames);
  return paths;
}

}  // namespace

FrameFolder::FrameFolder(std::vector<std::string> paths) : paths_(std::move(paths)) {}
FrameFolder::FrameFolder(ImageFrames pictures) : held_(std::move(pictures)) {}

std::size_t FrameFolder::size() const { return held_.empty() ? paths_.size() : held_.size(); }

const std::string& FrameFolder::path(std::size_t i) const {
  static const std::string kNone;
  return held_.empty() && i < paths_.size() ? paths_[i] : kNone;
}

std::shared_ptr<const ImageRGBA> FrameFolder::frame(std::size_t i) const {
  if (!held_.empty()) return i < held_.size() ? held_[i] : nullptr;
  return i < paths_.size() ? loadFrame(paths_[i]) : nullptr;
}

std::shared_ptr<const FrameFolder> scanImageFolder(const std::string& folder) {
  bool opened = false;
  const std::vector<std::string> paths = listFrameFiles(folder, opened);
  if (!opened) return nullptr;
  // Headers only: reading a film costs no frame's pixels but the first's.
  std::vector<std::string> frames;
  for (const std::string& path : paths) {
    int width = 0, height = 0;
    if (probePicture(path, width, height)) frames.push_back(path);
  }
  std::size_t first = 0;
  while (first < frames.size() && !loadFrame(frames[first])) ++first;
  frames.erase(frames.begin(), frames.begin() + std::ptrdiff_t(first));
  if (frames.empty()) return nullptr;
  return std::make_shared<const FrameFolder>(std::move(frames));
}

std::size_t setFrameCacheBudget(std::size_t bytes) { return frameCache().setLimit(bytes); }
std::size_t frameCacheBytes() { return frameCache().bytes(); }

}  // namespace sl
