#include "film/document/film_folder.h"

#include "film/sound/sound_file.h"
#include "platform/printable.h"

namespace sl {

std::string soundFileWarning(const std::string& path, const std::string& name, const std::string& what) {
  std::string why;
  if (soundFileState(path, &why) != SoundFileState::unreadable) return {};
  return what + " \"" + platform::printable(name) + "\" " + why + " (the film is mixed without it)";
}

}  // namespace sl
