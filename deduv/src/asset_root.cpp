/*
 * Keeps one asset folder for the whole process and builds paths beside it; readers take no lock,
 * since the acquire load pairs with setAssetRoot's release store.
 */
#include "deduv/asset_root.h"

#include <atomic>
#include <mutex>

namespace deduv {
namespace {
std::mutex gRootLock;
std::string gRootStore;                          // written once, then published
std::atomic<const std::string*> gRoot{nullptr};  // null until set
}  // namespace

void setAssetRoot(const std::string& folder) {
  if (folder.empty()) return;
  std::lock_guard<std::mutex> lock(gRootLock);
  // The first non-empty folder wins, because assetRoot hands out references to this string.
  if (gRoot.load(std::memory_order_relaxed)) return;
  gRootStore = folder;
  gRoot.store(&gRootStore, std::memory_order_release);
}

const std::string& assetRoot() {
  static const std::string empty;
  const std::string* root = gRoot.load(std::memory_order_acquire);
  return root ? *root : empty;
}

// Swaps the root's last component for the name: "/a/b" with "fonts" gives "/a/fonts/", and an
// empty root "./fonts/".
std::string assetPathIn(const std::string& root, const std::string& name) {
  const char sep = root.find('\\') != std::string::npos ? '\\' : '/';
  const std::size_t last = root.find_last_of("/\\");
  std::string path = last != std::string::npos ? root.substr(0, last + 1) : std::string{'.', sep};
  path += name;
  path += sep;
  return path;
}

std::string assetPath(const std::string& name) { return assetPathIn(assetRoot(), name); }

std::string assetPathFor(const std::string& name) { return assetPath(name); }

}  // namespace deduv
