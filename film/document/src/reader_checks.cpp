/*
 * Checks references inside a film and collects plain-text messages in the caller's list, so one
 * pass can report many problems instead of stopping at the first. A time is parsed by
 * readWordTime, and the resulting TimeRef can then be tested by checkVoiceWords against the spoken
 * words. Layer references are split at '.' for ports and at '/' for parts, then looked up through
 * film.layerIndex and film.drawings. The index, layers, drawings and words must therefore be
 * filled before the checks run. The film itself is only read.
 */
#include "film/document/reader_checks.h"

#include <algorithm>

#include "film/document/part_names.h"
#include "film/document/world.h"
#include "film/document/words.h"
#include "film/document/film_small.h"

namespace sl {

// False has two meanings: the key is absent, which adds a message only if required, or its value
// doesn't parse, which adds one even for an optional key. A caller that must tell them apart has
// to look at the list.
bool readWordTime(const Json& object, std::string_view key, TimeRef& out, const std::string& where,
                  std::vector<std::string>& list, bool required) {
  const std::string k(key);
  const Json* value = object.find(key);
  if (!value) {
    if (required)
      list.push_back(where + ": needs \"" + k + "\" (a word index, {\"say\": \"word\"} or {\"s\": seconds})");
    return false;
  }
  if (parseTimeRef(*value, out)) return true;
  list.push_back(where + ": \"" + k + "\" must be a word index, {\"say\": \"word\", \"nth\": 1} or {\"s\": seconds}");
  return false;
}

void checkVoiceWords(int wordCount, const World& film, std::vector<std::string>& errors, const TimeRef& moment,
                     const std::string& where) {
  if (wordCount == 0 && !film.wordsPath.empty()) return;
  if (moment.kind == TimeRef::WordIndex) {
    // The limit is at least 1, so index 0 passes even for a voice without words. With 5 words, 4
    // passes while 5 and -1 are reported.
    if (moment.wordIndex < 0 || moment.wordIndex >= std::max(wordCount, 1))
      errors.push_back(where + ": word " + std::to_string(moment.wordIndex) + " doesn't exist (the voice has " +
                       std::to_string(wordCount) + " words: 0.." + std::to_string(wordCount - 1) + ")");
  } else if (moment.kind == TimeRef::SaidWord) {
    // The reference goes through nameKey because the words are compared by their key, not by their
    // written text.
    const std::string key = nameKey(moment.word);
    const auto said = std::count_if(film.words.begin(), film.words.end(), [&](const Word& w) { return w.key == key; });
    // An nth below 1 asks for one occurrence. With nth 3 and a word said twice, 2 < 3 adds a
    // message.
    if (said < std::max(moment.nth, 1))
      errors.push_back(where + ": the voice says \"" + moment.word + "\" " + std::to_string(said) + " time(s), not " +
                       std::to_string(moment.nth));
  }
}

bool checkLayerName(const World& film, std::vector<std::string>& errors, const std::string& where,
                    const std::string& name) {
  if (film.layerIndex.count(name)) return true;
  errors.push_back(where + ": no layer \"" + name + "\"");
  return false;
}

void resolvePort(const World& film, std::vector<std::string>& errors, const std::string& reference,
                 const std::string& where) {
  // A leading '@' marks a bare point, the form endpointText builds from coordinates, so there is
  // no layer to look up.
  if (!reference.empty() && reference[0] == '@') return;
  const std::string head = refHead(reference);
  const auto at = film.layerIndex.find(head);
  if (at == film.layerIndex.end()) {
    errors.push_back(where + ": no layer \"" + head + "\"");
    return;
  }
  const std::size_t dot = reference.find('.');
  if (dot == std::string::npos) return;
  // The port is everything after the first dot: "lamp.top" asks for "top".
  const std::string port = reference.substr(dot + 1);
  const Layer& layer = film.layers[std::size_t(at->second)];
  if (layer.draw.empty()) return;
  const auto drawing = film.drawings.find(layer.draw);
  // An unknown drawing passes silently here; only a known drawing can be said to lack a port.
  if (drawing == film.drawings.end() || drawing->second.ports.count(port)) return;
  std::string message = where + ": drawing \"" + layer.draw + "\" (layer \"" + head + "\") has no port \"" + port + "\"";
  if (drawing->second.ports.empty()) {
    message += " (it has no ports)";
  } else {
    std::string names;
    for (const auto& [name, point] : drawing->second.ports) names.append(names.empty() ? "" : ", ").append(name);
    message += " (ports: " + names + ")";
  }
  errors.push_back(message);
}

void resolvePart(const World& film, std::vector<std::string>& errors, const std::string& reference,
                 const std::string& where) {
  const std::size_t slash = reference.find('/');
  if (slash == std::string::npos) return;
  const std::string head = reference.substr(0, slash), part = reference.substr(slash + 1);
  const auto at = film.layerIndex.find(head);
  // Unlike resolvePort, an unknown layer adds no message, so a caller that wants one must check
  // the head separately.
  if (at == film.layerIndex.end()) return;
  const Layer& layer = film.layers[std::size_t(at->second)];
  const auto drawing = film.drawings.find(layer.draw);
  if (layer.draw.empty() || drawing == film.drawings.end() || hasPartNamed(drawing->second, part)) return;
  std::string message = where + ": drawing \"" + layer.draw + "\" (layer \"" + head + "\") has no part \"" + part + "\"";
  const std::vector<std::string> names = partNames(drawing->second);
  if (names.empty()) {
    message += " (it has no named parts)";
  } else {
    std::string list;
    for (const std::string& name : names) list.append(list.empty() ? "" : ", ").append(name);
    message += " (parts: " + list + ")";
  }
  errors.push_back(message);
}

std::string endpointText(const Json& object, std::string_view key) {
  const Json* value = object.find(key);
  if (!value) return {};
  double x = 0, y = 0;
  // Coordinates become "@x,y" text, so a point and a layer reference can travel as the same string
  // type. A missing or unusable value gives empty text.
  if (jsonXY(value, x, y)) return std::string("@").append(formatJsonNumber(x)).append(",").append(formatJsonNumber(y));
  return value->isString() ? value->text : std::string();
}

// An explicit kind decides at once. Without one the leader decides: a port or part reference, a
// model part outside a story, a character layer or a rigged drawing gives false. An empty leader,
// or one matching none of these, counts as a place.
bool namesPlace(const Layer& label, const World& film) {
  if (label.kind == "place" || label.kind == "thing") return true;
  if (!label.kind.empty()) return false;
  const std::string& leader = label.leader;
  if (leader.empty()) return true;
  if (leader.find_first_of("./") != std::string::npos) return false;
  if (film.filmKind != "story" &&
      std::find(film.modelParts.begin(), film.modelParts.end(), leader) != film.modelParts.end())
    return false;
  if (const auto at = film.layerIndex.find(leader); at != film.layerIndex.end()) {
    const Layer& target = film.layers[std::size_t(at->second)];
    if (target.character) return false;
    const auto drawing = film.drawings.find(target.draw);
    if (!target.draw.empty() && drawing != film.drawings.end() && !drawing->second.rig.empty()) return false;
  }
  return true;
}

}  // namespace sl
