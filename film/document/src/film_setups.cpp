// "setups": named variants of the whole stage that a shot can switch to.
// Each is a copy of the finished film with some layers hidden, shown or
// moved; the shots then say which copy shows from when.
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "film/document/film_small.h"
#include "film/document/reader_checks.h"
#include "film_reader_steps.h"

namespace sl {

namespace {

using SetupWorlds = std::map<std::string, std::shared_ptr<World>>;

// The text elements of a list that name layers; other elements are skipped.
std::vector<int> namedLayers(FilmRead& read, const Json* list, const std::string& where) {
  std::vector<int> found;
  if (!list || !list->isArray()) return found;
  for (const Json& ref : list->items) {
    if (!ref.isString()) continue;
    if (checkLayerName(read.film, read.film.errors, where, ref.text))
      found.push_back(read.film.layerIndex.at(ref.text));
  }
  return found;
}

void applyOnly(World& copy, const std::vector<int>& kept) {
  const std::set<int> keep(kept.begin(), kept.end());
  for (std::size_t i = 0; i < copy.layers.size(); ++i) {
    Layer& l = copy.layers[i];
    if (isTextLayer(l) || !l.text.empty()) continue;
    bool shown = keep.count(int(i)) > 0;
    // parentIndex chains end: the layer reader breaks every loop.
    for (int up = l.parentIndex; up >= 0 && !shown; up = copy.layers[std::size_t(up)].parentIndex)
      shown = keep.count(up) > 0;
    if (!shown) l.hidden = true;
  }
}

void placeLayers(FilmRead& read, World& copy, const Json& layers, const std::string& where) {
  for (const auto& [name, entry] : layers.members) {
    if (!checkLayerName(read.film, read.film.errors, where, name)) continue;
    warnUnknownKeys(entry, setupLayerKeys(), where + "." + name, read.film.warnings);
    Layer& l = copy.layers[std::size_t(copy.layerIndex.at(name))];
    l.size = jsonNumber(entry, "size", l.size);
    if (jsonXY(entry.find("at"), l.x, l.y)) copy.setupLayerNames.insert(name);
    if (jsonXY(entry.find("feet"), l.x, l.y)) {
      const auto drawing = copy.drawings.find(l.draw);
      if (!l.draw.empty() && drawing != copy.drawings.end() && drawing->second.boxWidth > 0)
        l.y -= drawing->second.boxHeight * 0.5 * l.size / drawing->second.boxWidth;
      copy.setupLayerNames.insert(name);
    }
    l.depth = jsonNumber(entry, "depth", l.depth);
    l.turn = jsonNumber(entry, "turn", l.turn);
    l.facing = jsonNumber(entry, "facing", l.facing);
    l.flip = jsonBool(entry, "flip", l.flip);
    l.hidden = false;
  }
}

std::uint64_t partBytes(const std::vector<DPart>& parts) {
  std::uint64_t n = 0;
  for (const DPart& p : parts) n += sizeof(DPart) + p.name.size() + partBytes(p.children);
  return n;
}

// About what one set-up's copy of the film takes: its records (a part's
// outline is shared, not copied) and the texts of its layers.
std::uint64_t copyBytes(const World& f) {
  std::uint64_t n = sizeof(World) + f.actions.size() * sizeof(Action) + f.shots.size() * sizeof(Shot) +
                    f.words.size() * sizeof(Word) + f.captions.size() * sizeof(Caption);
  for (const Layer& l : f.layers) n += sizeof(Layer) + 96 + l.id.size() * 2 + l.text.size();
  for (const auto& [name, d] : f.drawings) {
    n += sizeof(Drawing) + 96 + partBytes(d.parts);
    for (const auto& [view, v] : d.views) {
      n += partBytes(v.parts);
      for (const auto& [face, parts] : v.faces) n += partBytes(parts);
    }
  }
  return n;
}

// The film as a set-up starts from. What a copy never reads is kept out of
// it rather than copied and dropped: the source document (whose members the
// caller may hold: moving keeps them where they are) and the messages.
std::shared_ptr<World> copyOfFilm(World& film) {
  Json source = std::move(film.source);
  std::vector<std::string> errors = std::move(film.errors), warnings = std::move(film.warnings);
  film.source = Json();
  film.errors.clear();
  film.warnings.clear();
  auto copy = std::make_shared<World>(film);
  film.source = std::move(source);
  film.errors = std::move(errors);
  film.warnings = std::move(warnings);
  return copy;
}

std::shared_ptr<World> readSetup(FilmRead& read, const std::string& name, const Json& setup) {
  const std::string where = "setups." + name;
  warnUnknownKeys(setup, setupKeys(), where, read.film.warnings);
  auto copy = copyOfFilm(read.film);
  copy->setupChanges.clear();
  if (const Json* only = setup.find("only"); only && only->isArray())
    applyOnly(*copy, namedLayers(read, only, where));
  for (const int i : namedLayers(read, setup.find("hide"), where)) copy->layers[std::size_t(i)].hidden = true;
  for (const int i : namedLayers(read, setup.find("show"), where)) copy->layers[std::size_t(i)].hidden = false;
  if (const Json* layers = setup.find("layers"); layers && layers->isObject()) placeLayers(read, *copy, *layers, where);
  return copy;
}

// The runs of shots that show the same set-up; a shot that changes the
// set-up cuts to it.
void buildTimeline(FilmRead& read, const SetupWorlds& worlds) {
  World& f = read.film;
  f.setupChanges.clear();
  std::string prev;
  for (Shot& s : f.shots) {
    std::string cur = s.setup.empty() ? prev : s.setup == "stage" ? std::string() : s.setup;
    if (!cur.empty() && !worlds.count(cur)) {
      read.error("shots[" + std::to_string(s.index) + "]: no set-up \"" + s.setup + "\" (setups: ...)");
      continue;
    }
    const bool first = f.setupChanges.empty();
    if (first || cur != prev) {
      SetupChange change;
      change.time = first ? -1e9 : s.start;
      change.setup = cur;
      if (!cur.empty()) change.world = worlds.at(cur);
      if (!first) s.cut = true;
      f.setupChanges.push_back(std::move(change));
    }
    prev = std::move(cur);
  }
}

bool isTravelVerb(const std::string& verb) {
  static const char* const kVerbs[] = {"walk", "run", "move", "travel", "chase", "sit", "kneel", "stand", "orbit"};
  return std::find(std::begin(kVerbs), std::end(kVerbs), verb) != std::end(kVerbs);
}

// A set-up that places a layer shows it there from its first shot on: the
// layer's earlier walks would carry it elsewhere first.
void dropEarlyTravel(World& copy, double firstShown) {
  auto& actions = copy.actions;
  actions.erase(std::remove_if(actions.begin(), actions.end(),
                               [&](const Action& a) {
                                 return isTravelVerb(a.verb) && copy.setupLayerNames.count(refHead(a.target)) &&
                                        a.start < firstShown - 1e-6;
                               }),
                actions.end());
}

}  // namespace

void readSetups(FilmRead& read, const Json& setups) {
  SetupWorlds worlds;
  const std::uint64_t each = copyBytes(read.film);
  const std::uint64_t most = std::max<std::uint64_t>(kMaxSetupBytes / std::max<std::uint64_t>(each, 1), 1);
  for (std::size_t i = 0; i < setups.members.size(); ++i) {
    const auto& [name, setup] = setups.members[i];
    if (i >= most) {
      const auto mb = [](std::uint64_t bytes) { return std::to_string((bytes + 999999) / 1000000); };
      read.error("setups." + name + ": each set-up is a copy of the film, some " + mb(each) + " MB here; " +
                 std::to_string(i + 1) + " of them come to more than the " + mb(kMaxSetupBytes) +
                 " MB the set-ups of a film may take, so it and the " + std::to_string(setups.members.size() - i - 1) +
                 " set-ups after it are left out");
      break;
    }
    worlds[name] = readSetup(read, name, setup);
  }
  buildTimeline(read, worlds);
  World& f = read.film;
  for (auto& [name, copy] : worlds) {
    copy->shots = f.shots;
    double firstShown = 1e18;
    for (const SetupChange& change : f.setupChanges)
      if (change.setup == name) firstShown = std::min(firstShown, change.time);
    dropEarlyTravel(*copy, firstShown);
  }
  if (f.setupChanges.size() <= 1 && (f.setupChanges.empty() || !f.setupChanges[0].world)) f.setupChanges.clear();
}

}  // namespace sl
