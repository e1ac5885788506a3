/*
 * Lists the built-in sounds, music beds and ambience loops by name, and looks names up or joins
 * them for display. Each list is a local static, built once on the first call, so references and
 * pointers into it stay valid afterwards.
 */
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
    // The length is derived from the tempo, not stored with the bed: a tempo of 120 gives 960 /
    // 120 = 8.
    for (const MusicBedRow& b : musicBedRows()) out.push_back({b.name, b.description, 960.0 / b.tempo});
    return out;
  }();
  return list;
}

const std::vector<SoundInfo>& ambienceLoops() {
  static const std::vector<SoundInfo> list = {
      {"water", "bubbling low noise with random drops", 0},
      {"stream", "as water, drops twice as dense", 0},
      {"wind", "slowly swelling low noise", 0},
      {"forest", "wind with bird chirps", 0},
      {"creak", "creaks whose pace follows the speed of the layer the cue follows", 0},
      {"grind", "rough noise whose grain follows the speed of the layer the cue follows", 0},
      {"clack", "clicks, a quarter of the cue's teeth (8 unless given) a second at normal speed", 0},
  };
  return list;
}

// Matches the exact name; the result points into the shared list, so callers don't own it, and is
// null for an unknown name.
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
