#include "platform/kept_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/printable.h"

namespace platform {
namespace {

// The folder of path and the name in it; no name for a path that ends in a
// folder ("x/", ".", "..").
void splitPath(const std::string& path, std::string& folder, std::string& name) {
  const auto slash = path.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") name.clear();
}

}  // namespace

KeptFiles::KeptFiles(const std::vector<ReadFile>& files) {
  for (const ReadFile& f : files) add(f);
}

void KeptFiles::add(const ReadFile& file) {
  if (file.path.empty()) return;
  const std::size_t index = files_.size();
  struct stat st {};
  if (::stat(file.path.c_str(), &st) == 0) {
    files_.push_back(file);
    there_.emplace(Key{st.st_dev, st.st_ino, {}}, index);
    return;
  }
  // Not there yet (a voice recorded later): a write that makes it is kept out too.
  std::string folder, name;
  splitPath(file.path, folder, name);
  if (name.empty() || ::stat(folder.c_str(), &st) != 0) return;
  files_.push_back(file);
  notThere_.emplace(Key{st.st_dev, st.st_ino, name}, index);
}

const ReadFile* KeptFiles::kept(const std::string& path, bool* there) const {
  if (files_.empty() || path.empty()) return nullptr;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (there) *there = true;
    const auto it = there_.find(Key{st.st_dev, st.st_ino, {}});
    return it == there_.end() ? nullptr : &files_[it->second];
  }
  if (errno != ENOENT || notThere_.empty()) return nullptr;
  // A link to nothing yet makes the file where it leads.
  std::string folder, name;
  splitPath(outputPlace(path).path, folder, name);
  if (name.empty() || ::stat(folder.c_str(), &st) != 0) return nullptr;
  if (there) *there = false;
  const auto it = notThere_.find(Key{st.st_dev, st.st_ino, name});
  return it == notThere_.end() ? nullptr : &files_[it->second];
}

std::string KeptFiles::refusal(const std::string& path, const std::string& name) const {
  bool there = false;
  const ReadFile* file = kept(path, &there);
  if (!file) return {};
  return printable(name.empty() ? path : name) + (there ? " would replace " : " would become ") + file->what + " (" +
         printable(file->path) + ")";
}

}  // namespace platform
