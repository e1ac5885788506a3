#include "film/sound/sound_cues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "film/sound/builtin_sounds.h"
#include "film/sound/sound_file.h"
#include "platform/printable.h"

namespace sl {
namespace {

// What an action or a shot entrance sounds like, and when.
struct AutoCue {
  const char* sound = nullptr;
  double time = 0;
  double gain = 0;
};

AutoCue actionCue(const FilmSound& film, const FilmSoundAction& a) {
  const double s = a.start;
  const std::string& verb = a.verb;
  if (verb == "appear") {
    const std::string& style = a.how.empty() ? film.appearStyle : a.how;
    if (a.signTarget || style != "pop") return {};
    return {"pop", s, 0.7};
  }
  // A carried thing lands at the end of the carry; so does a dropped one.
  if (verb == "carry") {
    if (a.by.empty()) return {};
    return {"blip-up", s + (a.forSeconds > 0 ? a.forSeconds : 0.6) - 0.05, 0.6};
  }
  if (verb == "drop") return {"blip-down", s + (a.forSeconds > 0 ? a.forSeconds : 0.7) - 0.05, 0.6};
  if (verb == "hop") return {"boing", s, 0.7};
  if (verb == "squeeze") return {"thump", s, 0.9};
  // Folding flat ("to": 0) makes no squeak.
  if (verb == "fold") return a.toIsNumber && !(a.toNumber > 0) ? AutoCue{} : AutoCue{"squeak", s, 0.6};
  if (verb == "punch") return {"thump", s, 1.0};
  return {};
}

AutoCue shotCue(const FilmSoundShot& shot) {
  const double s = shot.start;
  // The whoosh leads the push a little, so the move lands on it.
  if (shot.enter == "push" || shot.enter == "zoom-through") return {"whoosh", s - 0.1, 0.7};
  if (shot.enter == "whip") return {"whip", s - 0.05, 0.7};
  if (shot.enter == "page-turn") return {"page-turn", s, 0.7};
  return {};
}

void addCandidate(const AutoCue& a, std::vector<SoundCue>& out) {
  if (!a.sound) return;
  SoundCue c;
  c.time = std::max(a.time, 0.0);
  if (!std::isfinite(c.time)) return;  // a "for" beyond any film
  const BuiltinSoundRow* row = findBuiltinSound(a.sound);
  c.length = row ? row->duration : 0.0;
  c.gain = a.gain;
  c.sound = a.sound;
  c.automatic = true;
  out.push_back(std::move(c));
}

bool byTime(const SoundCue& a, const SoundCue& b) { return a.time < b.time; }

// "%f" cut to five characters: 1.500, 12.34, 123.4.
std::string fiveChars(double x) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%f", x);
  return std::string(buf).substr(0, 5);
}

std::string quoted(const std::string& s) { return "\"" + platform::printable(s) + "\""; }

// Whether t lies closer than the crowding distance to a time of sorted.
bool crowds(const std::vector<double>& sorted, double t) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), t);
  if (it != sorted.end() && std::fabs(*it - t) < kCueCrowding) return true;
  return it != sorted.begin() && std::fabs(*std::prev(it) - t) < kCueCrowding;
}

}  // namespace

std::vector<SoundCue> placeSoundCues(const FilmSound& film, std::vector<std::string>* notes) {
  std::vector<SoundCue> cues;
  for (std::size_t i = 0; i < film.sounds.size(); ++i) {
    const FilmSoundEntry& e = film.sounds[i];
    if (!e.loop.empty()) continue;  // ambience, not a cue
    SoundCue c;
    c.source = int(i);
    c.time = std::max(e.start, 0.0);
    c.gain = e.gain;
    c.track = e.track;
    c.sound = e.file.empty() ? e.play : e.file;
    c.length = cueSoundLength(film.folder, e.play, e.file);
    if (!(c.length > 0)) {
      // Whatever the reason: check says what is wrong with a file that is there.
      if (notes) notes->push_back("sound " + std::to_string(i) + " (" + quoted(c.sound) + "): not found, left out");
      continue;
    }
    cues.push_back(std::move(c));
  }

  if (film.autoSounds) {
    std::vector<SoundCue> candidates;
    for (const FilmSoundAction& a : film.actions) addCandidate(actionCue(film, a), candidates);
    for (const FilmSoundShot& s : film.shots) addCandidate(shotCue(s), candidates);
    std::stable_sort(candidates.begin(), candidates.end(), byTime);
    // Listed sounds always play; an automatic one gives way to anything near it.
    std::vector<double> listed;
    for (const SoundCue& c : cues) listed.push_back(c.time);
    std::sort(listed.begin(), listed.end());
    double last = -10;
    for (SoundCue& c : candidates) {
      // Candidates come in time order, so the last one kept is the nearest kept.
      if (c.time - last < kCueCrowding || crowds(listed, c.time)) continue;
      last = c.time;
      cues.push_back(std::move(c));
    }
  }
  std::stable_sort(cues.begin(), cues.end(), byTime);

  // The word each cue follows: the last one started by 50 ms after it. Cues
  // come in time order, so the walk goes on from where the last one stopped.
  std::size_t w = 0;
  for (SoundCue& c : cues) {
    while (w < film.words.size() && film.words[w].start <= c.time + 0.05) ++w;
    c.word = w > 0 ? film.words[w - 1].text : std::string();
  }

  // Two tracks; a third sound cuts short the one that would end first.
  int last[3] = {-1, -1, -1};  // the cue last placed on tracks 1 and 2
  const auto end = [&](int track) {
    return last[track] < 0 ? -1e9 : cues[std::size_t(last[track])].time + cues[std::size_t(last[track])].length;
  };
  for (std::size_t i = 0; i < cues.size(); ++i) {
    SoundCue& c = cues[i];
    const int p = c.track == 2 ? 2 : 1, q = 3 - p;
    int track;
    if (c.time >= end(p) - 0.0001) {
      track = p;
    } else if (c.time >= end(q) - 0.0001) {
      track = q;
    } else {
      track = end(2) < end(1) ? 2 : 1;
      SoundCue& cut = cues[std::size_t(last[track])];
      const std::string at = fiveChars(c.time);
      cut.length = std::max(c.time - cut.time, 0.02);
      cut.note = "cut short at " + at + " s by " + quoted(c.sound) + " (three sounds overlapped)";
      if (notes)
        notes->push_back("three sounds overlap at " + at + " s: " + quoted(cut.sound) + " on effects " +
                         std::to_string(track) + " is faded out under " + quoted(c.sound));
    }
    c.track = track;
    last[track] = int(i);
  }
  return cues;
}

}  // namespace sl
