#include "film/sound/sound_names.h"

#include "film/sound/builtin_sounds.h"
#include "film/sound/music_beds.h"

namespace sl {

const std::vector<SoundInfo>& builtinSounds() {
  static const std::vector<SoundInfo> list = [] {
    std::vector<SoundInfo> out;
    for (const BuiltinSoundRow& r : builtinSoundRows()) out.push_back({r.name, r.description, r.duration});
    return out;
  }();
  return list;
}

const std::vector<SoundInfo>& musicBeds() {
  static const std::vector<SoundInfo> list = [] {
    std::vector<SoundInfo> out;
    for (const MusicBedRow& b : musicBedRows()) out.push_back({b.name, b.description, 960.0 / b.tempo});
    return out;
  }();
  return list;
}

const SoundInfo* findMusicBed(const std::string& name) {
  for (const SoundInfo& s : musicBeds())
    if (s.name == name) return &s;
  return nullptr;
}

std::string joinedSoundNames(const std::vector<SoundInfo>& list) {
  std::string out;
  for (const SoundInfo& s : list) {
    if (!out.empty()) out += ", ";
    out += s.name;
  }
  return out;
}

}  // namespace sl
