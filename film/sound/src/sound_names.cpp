#include "film/sound/sound_names.h"

namespace sl {
namespace {

struct Row {
  const char* name;
  const char* description;
  double seconds;
};

constexpr Row kSounds[] = {
    {"pop", "a round pop (something appears)", 0.16},
    {"pop-soft", "a small soft pop", 0.13},
    {"plop", "a drop into water", 0.22},
    {"bloop", "a rising bloop", 0.2},
    {"blip", "a short high blip", 0.09},
    {"blip-up", "two quick notes going up (picked up)", 0.2},
    {"blip-down", "two quick notes going down (dropped off)", 0.2},
    {"bubble", "a bubble", 0.14},
    {"bubbles", "a few bubbles", 0.6},
    {"boing", "a springy boing (a jump, a bounce)", 0.6},
    {"squeak", "a rubbery squeak (squeezing through)", 0.26},
    {"squish", "a soft squish", 0.28},
    {"splash", "a splash", 0.6},
    {"drip", "one drip", 0.1},
    {"whoosh", "a whoosh (a fast move, a push)", 0.6},
    {"swoosh", "a quick swoosh", 0.36},
    {"swish", "a tiny swish", 0.2},
    {"whip", "a whip past (a whip transition)", 0.24},
    {"chime", "a bright chime (something good happens)", 1.3},
    {"bell", "a soft bell", 1.5},
    {"ding", "one clear ding", 0.9},
    {"sparkle", "sparkles", 0.7},
    {"twinkle", "four notes climbing, sparkling", 0.8},
    {"tick", "a tick", 0.06},
    {"tock", "a tock", 0.07},
    {"click", "a click", 0.03},
    {"thump", "a low thump (a landing, a beat)", 0.26},
    {"lub", "a heartbeat's first beat", 0.2},
    {"dub", "a heartbeat's second, bigger beat", 0.28},
    {"heartbeat", "lub-dub", 0.6},
    {"rumble", "a low rumble (hungry, heavy)", 0.9},
    {"page-turn", "a page turning", 0.45},
    {"deduv-rustle", "deduv rustling", 0.55},
    {"zip", "a zip upward", 0.22},
    {"slide-up", "a slide whistle going up", 0.36},
    {"slide-down", "a slide whistle going down", 0.4},
    {"success", "three notes up: done!", 0.75},
    {"ta-da", "a little fanfare chord (the payoff)", 1.2},
    {"yawn", "a sleepy sliding yawn", 0.9},
    {"gulp", "a gulp (eaten, swallowed)", 0.24},
    {"wind", "soft moving air (breath, a breeze)", 1.6},
};

struct Bed {
  const char* name;
  const char* description;
  double tempo;
};

constexpr Bed kBeds[] = {
    {"playful", "bouncy and light: plucked notes, a little shaker", 112},
    {"curious", "a gentle question: sparse notes over a soft pad", 96},
    {"calm", "slow and warm: a pad and a few soft notes", 72},
    {"upbeat", "bright and moving: steady notes, bass and shaker", 124},
};

const SoundInfo* find(const std::vector<SoundInfo>& list, const std::string& name) {
  for (const SoundInfo& s : list)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace

const std::vector<SoundInfo>& builtinSounds() {
  static const std::vector<SoundInfo> list = [] {
    std::vector<SoundInfo> out;
    for (const Row& r : kSounds) out.push_back({r.name, r.description, r.seconds});
    return out;
  }();
  return list;
}

const std::vector<SoundInfo>& musicBeds() {
  static const std::vector<SoundInfo> list = [] {
    std::vector<SoundInfo> out;
    for (const Bed& b : kBeds) out.push_back({b.name, b.description, 960.0 / b.tempo});
    return out;
  }();
  return list;
}

const SoundInfo* findBuiltinSound(const std::string& name) { return find(builtinSounds(), name); }
const SoundInfo* findMusicBed(const std::string& name) { return find(musicBeds(), name); }

std::string joinedSoundNames(const std::vector<SoundInfo>& list) {
  std::string out;
  for (const SoundInfo& s : list) {
    if (!out.empty()) out += ", ";
    out += s.name;
  }
  return out;
}

}  // namespace sl
