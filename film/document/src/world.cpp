/*
 * Turns a film's moments into seconds, picks its lens and lettering font, finds its caption script
 * and lists the keys of its parts. resolveStartTimes runs timeOf over sounds, shots and actions
 * and then sorts the latter two, so the word list must be filled before it is called. The key sets
 * are built on first use and shared by reference.
 */
#include "film/document/world.h"

#include <algorithm>
#include <cmath>

#include "film/document/film_file.h"
#include "film/document/words.h"
#include "film/document/kit_lookup.h"
#include "platform/file_read.h"

namespace sl {

double World::timeOf(const TimeRef& moment) const {
  switch (moment.kind) {
    case TimeRef::Seconds: return addSeconds(moment.seconds, moment.offset);
    case TimeRef::WordIndex: {
      if (words.empty()) return moment.offset;
      const int last = static_cast<int>(words.size()) - 1;
      // Indexes count from 0 and are held to the list: with 5 words, -3 gives the first word and 9
      // the last.
      const int i = moment.wordIndex < 1 ? 0 : std::min(moment.wordIndex, last);
      return addSeconds(words[i].start, moment.offset);
    }
    case TimeRef::SaidWord: {
      const std::string key = nameKey(moment.word);
      int left = std::max(moment.nth, 1);
      // The count drops on matching words only, so nth 2 passes the first match and returns at the
      // second. Words match by key, whatever the case or punctuation of the moment's text.
      for (const Word& w : words)
        if (w.key == key && --left == 0) return addSeconds(w.start, moment.offset);
      // Too few matches give 0, and the offset is not applied.
      return 0;
    }
    default: return 0;
  }
}

// A negative lens leaves the choice to the kit; 1 forces perspective and other values from 0 up
// force the flat view.
bool World::usesPerspective() const { return lens == 1 || (lens < 0 && kit.perspectiveLens); }

int World::layerFont(const Layer& layer) const {
  if ((!layer.signStyle.empty() || layer.style == "title") && kit.titleFont >= 0) return kit.titleFont;
  return kit.bodyFont;
}

// Takes the script from the film's own path, else from script.txt in its folder, else from the
// text already held in scriptText. Only a path the film already names can raise a warning; a
// missing script.txt is passed over silently.
std::string readCaptionScript(World& film, std::vector<std::string>* warnings) {
  std::string text;
  if (!film.scriptPath.empty()) {
    const platform::FileRead read = platform::readRegularFile(film.scriptPath, kWholeFileMaxBytes, text);
    if (text.empty() && warnings) {
      // An empty file counts as unreadable; so does a /proc or /sys file,
      // whose size reads as 0.
      std::string why = read ? "it is empty" : platform::readFaultText(read, kWholeFileMaxBytes);
      // For a missing file the reason is dropped, and the message goes straight from the path to
      // the bracketed fallback.
      if (read.fault == platform::ReadFault::missing) why.clear();
      warnings->push_back("meta.script: can't read " + film.scriptPath + (why.empty() ? "" : ": " + why) +
                          (film.scriptText.empty() ? " (captions show the aligner's words)"
                                                   : " (captions use the script kept in the word list)"));
    }
  } else {
    const std::string beside = joinPath(film.folder, "script.txt");
    text = readWholeFile(beside);
    // The path found is remembered in the film, so a later call reads it as a named script and
    // warns if it has become unreadable.
    if (!text.empty()) film.scriptPath = beside;
  }
  return text.empty() ? film.scriptText : text;
}

// Start times come first because the sorts at the end compare them. The sorts also move actions
// and shots, so an index into either list taken before this call may name another item afterwards.
// Sounds keep their order.
void resolveStartTimes(World& film) {
  for (Sound& s : film.sounds) {
    s.start = film.timeOf(s.on);
    if (s.until.kind != TimeRef::None) s.untilTime = film.timeOf(s.until);
  }
  for (Shot& s : film.shots) s.start = film.timeOf(s.on);
  for (Action& a : film.actions) {
    a.start = film.timeOf(a.on);
    if (a.until.kind == TimeRef::None) continue;
    double u = film.timeOf(a.until);
    // The small tolerance lets an action end on the very word it starts on. With a word from 2.0
    // to 2.4 as both start and end, u is 2.0, becomes 2.4 below, and the action lasts 0.4 seconds.
    if (a.until.kind != TimeRef::Seconds && u >= a.start - 1e-6) {
      // Until a word means to the end of that word.
      for (const Word& w : film.words)
        if (std::fabs(w.start - u) <= 1e-9) {
          u = w.end;
          break;
        }
      // Replaces any length set before, and lasts at least 0.1 seconds: a word from 2.0 to 2.05
      // still gives 0.1.
      a.forSeconds = std::max(addSeconds(u, -a.start), 0.1);
    } else if (a.start < u) {
      // Only an end given in seconds gets here, since a word after the start took the branch
      // above. An end at or before the start leaves forSeconds as it was.
      a.forSeconds = std::max(addSeconds(u, -a.start), 0.1);
    }
  }
  const auto byStart = [](const auto& a, const auto& b) { return a.start < b.start; };
  // Stable, so actions that start together keep the order they had in the list.
  std::stable_sort(film.actions.begin(), film.actions.end(), byStart);
  std::stable_sort(film.shots.begin(), film.shots.end(), byStart);
}

const std::set<std::string>& filmKeys() {
  static const std::set<std::string> keys = {"format", "meta",  "kit",       "model",  "drawings",
                                             "layers", "shots", "actions",   "notes",  "treatment",
                                             "labels", "sounds", "music",    "setups", "drawing"};
  return keys;
}

const std::set<std::string>& metaKeys() {
  // "labels" stands both here and in filmKeys; the sets are independent, so a key added to one is
  // not known to the other.
  static const std::set<std::string> keys = {
      "size",   "fps",    "duration", "voice",  "words", "stage",  "title", "labels",     "lens",
      "ground", "book",   "floor",    "place",  "era",   "captions", "script", "look",    "kind",
      "paths",  "autoSounds", "finish", "motionBlur", "focus", "horizon"};
  return keys;
}

const std::set<std::string>& metaFinishKeys() {
  static const std::set<std::string> keys = {"bloom", "vignette", "grain", "blurFar", "blurNear"};
  return keys;
}

const std::set<std::string>& labelsKeys() {
  static const std::set<std::string> keys = {"style", "show", "size", "opacity", "items", "about"};
  return keys;
}

const std::set<std::string>& modelKeys() {
  static const std::set<std::string> keys = {"shape", "parts", "links", "flows", "data", "about"};
  return keys;
}

const std::set<std::string>& soundKeys() {
  static const std::set<std::string> keys = {"on",    "play", "file",  "gain",   "offset", "track",
                                             "about", "loop", "until", "follow", "teeth"};
  return keys;
}

const std::set<std::string>& musicKeys() {
  static const std::set<std::string> keys = {"bed", "file", "gain", "duck", "about"};
  return keys;
}

const std::set<std::string>& setupKeys() {
  // Keys compare by exact text, so case matters; the order written here doesn't, as a std::set
  // sorts its entries.
  static const std::set<std::string> keys = {"only", "show", "hide", "layers", "about"};
  return keys;
}

const std::set<std::string>& setupLayerKeys() {
  static const std::set<std::string> keys = {"at", "feet", "depth", "size", "turn", "flip", "facing"};
  return keys;
}

}  // namespace sl
