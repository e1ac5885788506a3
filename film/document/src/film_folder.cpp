#include "film/document/film_folder.h"

#include "film/document/world.h"
#include "film/sound/sound_file.h"
#include "platform/printable.h"

namespace sl {

void warnOfSoundFile(World& film, const std::string& name, const std::string& where, const std::string& what) {
  if (name.empty()) return;
  std::string why;
  if (soundFileState(resolveSoundPath(film.folder, name), &why) != SoundFileState::unreadable) return;
  film.warnings.push_back(where + ": " + what + " \"" + platform::printable(name) + "\" " + why +
                          " (the film is mixed without it)");
}

}  // namespace sl
