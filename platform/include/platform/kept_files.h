#pragma once
// The files a command reads, kept from what it writes: an output that would
// replace one of them, or take the place of one that isn't there yet, is
// refused before anything is written. A file is known by what stands at its
// path (device and inode, through links, hard links and ".." alike), not by
// its spelling; one not there yet by its folder, known the same way, and its
// name.
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace platform {

// A file a command reads: its path as the reader resolves it, and what it is
// to the reader ("the film itself", "its voice" ...) for messages, with any
// name in it written out already.
struct ReadFile {
  std::string path;
  std::string what;
};

class KeptFiles {
 public:
  KeptFiles() = default;
  explicit KeptFiles(const std::vector<ReadFile>& files);

  // Looks at what stands at the file's path now.
  void add(const ReadFile& file);

  // The file a write at path would replace or become (there: whether it is
  // there now); null when the write keeps them all.
  const ReadFile* kept(const std::string& path, bool* there = nullptr) const;

  // "" when a write at path keeps them all; else "NAME would replace WHAT
  // (PATH)", or "NAME would become WHAT (PATH)" for one not there yet, NAME
  // being name (path when empty), the names written out.
  std::string refusal(const std::string& path, const std::string& name = {}) const;

 private:
  using Key = std::tuple<unsigned long long, unsigned long long, std::string>;  // device, inode, name
  std::vector<ReadFile> files_;
  std::map<Key, std::size_t> there_, notThere_;  // a file there has no name in its key
};

}  // namespace platform
