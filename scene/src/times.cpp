/*
 * Turns moments written in a scene file into seconds. A moment is either a plain number or a
 * reference to a spoken word, which is looked up in the voiceover's word timings. readWordTimes
 * has to fill world.words before readTime meets such a reference, because the lookup searches that
 * list in order. Both sides of the match go through normaliseWord, so case and punctuation don't
 * matter. Problems are reported to the world with the path of the value, and a time that can't be
 * settled leaves the caller's value as it was.
 */
#include "scene/times.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "scene/fields.h"

namespace deduv {

// Keeps ASCII letters and digits only, in lower case: "Don't," becomes "dont". Text with none of
// them gives an empty key, which callers must handle.
std::string normaliseWord(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    else if (c >= 'A' && c <= 'Z') out += char(c - 'A' + 'a');
  }
  return out;
}

// Appends to world.words in file order, which is the order "nth" counts in. A faulty entry is
// reported and skipped, and the rest are still read.
void readWordTimes(World& world, const JsonValue& value, const std::string& path) {
  const JsonValue* v = &value;
  // {"words": [...]}, also nested; the nesting is bounded by the reader's depth.
  while (v->kind == JsonObject) {
    const JsonValue* inner = v->find("words");
    if (!inner) break;
    v = inner;
    if (inner->kind != JsonObject) break;
  }
  if (v->kind != JsonList) {
    addError(world, path,
             std::string("should be a list of {\"word\", \"start\", \"end\"} or a file name, not ") + v->kindName());
    return;
  }
  for (std::size_t i = 0; i < v->items.size(); ++i) {
    const JsonValue& item = v->items[i];
    const std::string itemPath = path + "[" + std::to_string(i) + "]";
    if (item.kind != JsonObject) {
      addError(world, itemPath, "should be {\"word\": ..., \"start\": ..., \"end\": ...}");
      continue;
    }
    WordTime w;
    if (!item.find("word")) {
      addError(world, itemPath, "needs \"word\"");
      continue;
    }
    if (!readText(world, item, "word", w.word, itemPath)) continue;
    if (!item.find("start")) {
      addError(world, itemPath, "needs \"start\"");
      continue;
    }
    if (!readNumber(world, item, "start", w.start, itemPath, 0, kMaxSceneSeconds, " (seconds)")) continue;
    // A word without an "end" ends where it starts.
    w.end = w.start;
    readNumber(world, item, "end", w.end, itemPath, 0, kMaxSceneSeconds, " (seconds)");
    w.key = normaliseWord(w.word);
    // An entry with only punctuation is dropped without an error, since no reference could match
    // it.
    if (w.key.empty()) continue;
    world.words.push_back(std::move(w));
  }
}

namespace {

std::string closestWords(const World& world, const std::string& q) {
  struct Candidate {
    int distance;
    std::size_t order;
    const WordTime* word;
  };
  std::vector<Candidate> candidates;
  // Each key once, at its first occurrence; a set, so that a long
  // voiceover costs one pass and not one pass per word.
  std::unordered_set<std::string_view> seen;
  seen.reserve(world.words.size());
  // The number of edits allowed grows with the word: 2 for up to eight characters, 3 for nine.
  const int limit = std::max<int>(2, int(q.size() / 3));
  for (const WordTime& w : world.words) {
    if (!seen.insert(w.key).second) continue;
    int d = editDistance(q, w.key);
    // When one key begins with the other, the distance counts as at most 1. So "cof" still
    // suggests "coffee", which is three edits away and would miss the limit of 2.
    if (w.key.compare(0, q.size(), q) == 0 || q.compare(0, w.key.size(), w.key) == 0) d = std::min(d, 1);
    if (d <= limit) candidates.push_back({d, candidates.size(), &w});
  }
  // Stable, so equally close words stay in the order they are first spoken.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  std::string out;
  for (std::size_t i = 0; i < candidates.size() && i < 3; ++i) {
    out += i == 0 ? "; closest: \"" : ", \"";
    out += candidates[i].word->word + "\" (" + secondsText(candidates[i].word->start) + ")";
  }
  return out;
}

// Writes out only on success; each failure adds an error and returns false.
bool readWordTime(World& world, const JsonValue& ref, double& out, const std::string& P) {
  warnUnknownKeys(world, ref, P, keys::kWordTime);
  std::string word;
  if (!ref.find("word")) {
    addError(world, P, "a word time needs \"word\"");
    return false;
  }
  if (!readText(world, ref, "word", word, P)) return false;
  double nth = 1, offset = 0;
  readNumber(world, ref, "nth", nth, P, 1, 100000);
  readNumber(world, ref, "offset", offset, P, -600, 600, " (seconds)");
  std::string edge = "start";
  readText(world, ref, "edge", edge, P);
  if (edge != "start" && edge != "end") {
    addError(world, P + ".edge", "should be \"start\" or \"end\"");
    return false;
  }
  if (world.words.empty()) {
    addError(world, P, "uses the word \"" + word + "\" but the file has no \"words\" (word timings)");
    return false;
  }
  const std::string q = normaliseWord(word);
  if (q.empty()) {
    addError(world, P + ".word", "has no letters or digits");
    return false;
  }
  const long n = std::lround(nth);  // halves away from zero
  long count = 0;
  for (const WordTime& w : world.words) {
    if (w.key != q) continue;
    // Counts occurrences from 1, so nth 2 passes over the first match and takes the second.
    if (++count == n) {
      // A negative offset can't reach before the scene: a word at 0.4 with offset -1 gives 0.
      out = std::max(0.0, (edge == "end" ? w.end : w.start) + offset);
      return true;
    }
  }
  if (count > 0) {
    addError(world, P,
             "\"" + word + "\" is said " + std::to_string(count) + (count == 1 ? " time" : " times") + ", so nth " +
                 std::to_string(n) + " doesn't exist");
    return false;
  }
  addError(world, P, "the word \"" + word + "\" isn't in the voiceover" + closestWords(world, q));
  return false;
}

}  // namespace

// False means either that the key is absent, without an error, or that its value was refused, with
// one. In both cases out is untouched, so a caller can put its default there first.
bool readTime(World& world, const JsonValue& object, std::string_view key, double& out, std::string_view objectPath) {
  const JsonValue* v = object.find(key);
  if (!v) return false;
  if (v->kind == JsonNumber) {
    if (v->number < 0) {
      addError(world, keyPath(objectPath, key), "times can't be negative");
      return false;
    }
    // Bounded (and nan refused) so that no later step loops over an endless time.
    if (!(v->number <= kMaxSceneSeconds)) {
      addError(world, keyPath(objectPath, key),
               numberText(v->number) + " is out of range (0 to " + numberText(kMaxSceneSeconds) + ")");
      return false;
    }
    out = v->number;
    return true;
  }
  const std::string P = keyPath(objectPath, key);
  if (v->kind == JsonObject) return readWordTime(world, *v, out, P);
  addError(world, P,
           std::string("should be seconds (a number) or a word like {\"word\": \"coffee\"}, not ") + v->kindName());
  return false;
}

}  // namespace deduv
