#include "film/document/film_folder.h"

#include "film/document/world.h"
#include "film/sound/sound_file.h"
#include "platform/printable.h"

namespace sl {

void warnOfSoundFile(World& film, const std::string& name, const std::string& where, const std::string& what) {
  if (name.empty()) return;
  const std::string path = resolveSoundPath(film.folder, name);
  std::string why;
  const SoundFileState state = soundFileState(path, &why);
  if (state == SoundFileState::missing) return;
  const std::string shown = where + ": " + what + " \"" + platform::printable(name) + "\"";
  if (state == SoundFileState::unreadable) {
    film.warnings.push_back(shown + " " + why + " (the film is mixed without it)");
    return;
  }
  // There and readable: the length cache answers for a file the mix takes,
  // so a film of many cues of one file reads its header once.
  if (cueSoundLength(film.folder, "", name) > 0) return;
  const std::string refusal = soundFileRefusal(path);
  if (!refusal.empty()) film.warnings.push_back(shown + ": " + refusal + " (the film is mixed without it)");
}

}  // namespace sl
