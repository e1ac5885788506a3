#include "film/document/film_folder.h"

#include <cstdint>

#include "film/document/film_file.h"
#include "film/sound/sound_file.h"

namespace sl {

std::string soundFileFault(const std::string& path, const std::string& name, const std::string& what) {
  std::string kind;
  if (checkFile(path, UINT64_MAX, &kind) == FileCheck::notRegular)
    return what + " \"" + name + "\" is " + notRegularText(kind);
  return {};
}

std::string soundFileTooLarge(const std::string& path, const std::string& name, const std::string& what) {
  if (checkFile(path, kMaxSoundFileBytes) != FileCheck::tooLarge) return {};
  return what + " \"" + name + "\" is over the 1 GiB limit";
}

}  // namespace sl
