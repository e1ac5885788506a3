#include "film/document/film_folder.h"

#include "film/document/film_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace sl {

namespace {

namespace fs = std::filesystem;

bool isAbsoluteName(const std::string& name) {
  return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'));
}

// Whether ".." steps climb above where the name starts.
bool climbsOut(const std::string& name) {
  int depth = 0;
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t end = name.find_first_of("/\\", at);
    const std::string step = name.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (step == "..") {
      if (--depth < 0) return true;
    } else if (!step.empty() && step != ".") {
      ++depth;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

bool startsWithFolder(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    // A trailing separator gives an empty last element: nothing to match.
    if (f->empty() && std::next(f) == folder.end()) return true;
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

FolderPlace placeInFilmFolder(const std::string& folder, const std::string& name, std::string& path) {
  path = folder.empty() ? name : folder + "/" + name;
  if (isAbsoluteName(name)) return FolderPlace::absolute;
  if (climbsOut(name)) return FolderPlace::leaves;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec), ec);
  if (ec) return FolderPlace::inside;
  const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  // A path that can't be resolved (a loop of links, a folder we may not
  // enter) is refused: the links on the way were not seen to stay inside.
  if (ec) return FolderPlace::linksOut;
  return startsWithFolder(real, base) ? FolderPlace::inside : FolderPlace::linksOut;
}

std::string refusedFileText(FolderPlace place, const std::string& what, const std::string& name, bool fromRoot) {
  std::string text = what + " \"" + name + "\" ";
  if (fromRoot) {
    const std::string rule = "it must lie in the film's folder or be a full path that starts with \"/\"";
    switch (place) {
      case FolderPlace::absolute: return text + "is a drive or backslash path (" + rule + ")";
      case FolderPlace::leaves: return text + "leaves the film's folder (\"..\" climbs above it; " + rule + ")";
      case FolderPlace::linksOut: return text + "is a link that leads out of the film's folder (" + rule + ")";
      case FolderPlace::inside: break;
    }
    return text + "is in the film's folder";
  }
  switch (place) {
    case FolderPlace::absolute: return text + "is an absolute path (name a file in the film's folder)";
    case FolderPlace::leaves: return text + "leaves the film's folder (\"..\" climbs above it)";
    case FolderPlace::linksOut: return text + "is a link that leads out of the film's folder";
    case FolderPlace::inside: break;
  }
  return text + "is in the film's folder";
}

std::string filmFileFault(const std::string& folder, const std::string& name, const std::string& what) {
  std::string path;
  if (const FolderPlace place = placeInFilmFolder(folder, name, path); place != FolderPlace::inside)
    return refusedFileText(place, what, name);
  // One not there yet may come later (a voice recorded after the film is
  // written); the sound reader says so when it is needed.
  std::string kind;
  if (checkFile(path, UINT64_MAX, &kind) == FileCheck::notRegular)
    return what + " \"" + name + "\" is " + notRegularText(kind);
  return {};
}

}  // namespace sl
