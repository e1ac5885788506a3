// The stage's light changes and shots, the names a shot may look at, and
// the cards that shots lay down or stand up.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "scene/fields.h"
#include "scene/shot_kinds.h"
#include "scene/stage_light.h"
#include "scene/stage_reader.h"
#include "scene/times.h"
#include "stage_read_steps.h"

namespace deduv {
namespace {

// Cards and surfaces by name, made once for all the shots: a long list of
// shots never scans a long list of cards for each name.
struct StageNames {
  // Values are indexes into the stage's own lists, not pointers, so the maps hold good only while
  // no card or surface is moved or removed. Several cards may share a name, which is why a name
  // leads to a list.
  std::unordered_map<std::string, std::vector<std::size_t>> cards;  // in stage order
  std::unordered_map<std::string, std::size_t> surfaces;            // the first of a name
  explicit StageNames(const StageDef& s) {
    for (std::size_t k = 0; k < s.cards.size(); ++k) cards[s.cards[k].name].push_back(k);
    for (std::size_t k = 0; k < s.surfaces.size(); ++k) surfaces.try_emplace(s.surfaces[k].name, k);
  }
  // Null means no card has the name. A list that is returned holds at least one index, because it
  // is made by its first push_back, and checkTarget relies on that when it takes front().
  const std::vector<std::size_t>* cardsNamed(const std::string& name) const {
    const auto it = cards.find(name);
    return it == cards.end() ? nullptr : &it->second;
  }
};

// The match is exact and minds capitals, so "Evening" is refused while "evening" passes.
bool knownTimeOfDay(const std::string& to) {
  for (const char* name : {"dawn", "morning", "day", "noon", "evening", "dusk", "night"})
    if (to == name) return true;
  return false;
}

// The separator goes in front of a name once some text is there, so "a" and "b" give "a, b" with
// nothing trailing, and an empty list gives an empty string.
std::string joinedNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + printableText(n);
  return out;
}

// "ride": "card/flow" follows a flow of the card's drawing.
void readRide(World& w, const StageDef& s, const StageNames& names, const JsonValue& e, const std::string& path,
              std::size_t entry, StageShot& shot) {
  const JsonValue* v = e.find("ride");
  if (!v) return;
  // A value that isn't text is treated like text without a slash, so both end in the one error
  // below.
  const std::size_t slash = v->kind == JsonText ? v->text.find('/') : std::string::npos;
  if (slash == std::string::npos) {
    addError(w, path + ".ride", "should be \"card/flow\": a card and the name of a flow (a link) in its drawing");
    return;
  }
  // The split is at the first slash: "a/b/c" means the card "a" and the flow "b/c".
  const std::string card = v->text.substr(0, slash), flow = v->text.substr(slash + 1);
  std::vector<std::string> flows;
  bool found = false;
  // Every card of that name is searched, since the flow may be in the drawing of the second one.
  // The names passed on the way are kept for the error message.
  if (const auto* named = names.cardsNamed(card))
    for (const std::size_t k : *named)
      for (const CardPart& part : s.cards[k].drawingParts) {
        flows.push_back(part.name);
        found = found || part.name == flow;
      }
  if (!found) {
    addError(w, path + ".ride",
             "card " + stageQuoted(card) + " has no flow called " + stageQuoted(flow) +
                 (flows.empty() ? "" : " (its flows: " + joinedNames(flows) + ")"));
    return;
  }
  // Replaces whatever "subject" gave. The "@ride" ending tells readShot to skip its own check of
  // the subject, and makes subjectAt follow the flow instead of looking for a part.
  shot.subject = v->text + "@ride";
  if (shot.motive.empty()) shot.motive = "follow";
  // A ride moves, so a hold becomes a wide shot. The first shot and a cut keep their hold.
  if (shot.kind == ShotHold && !shot.cut && entry != 0) shot.kind = ShotWide;
}

// Having "keys" at all makes this a keys shot, whatever "kind" said and even when the list is
// malformed. Bad items are reported one by one and the good ones are still read.
void readKeys(World& w, const StageDef& s, const JsonValue& e, const std::string& path, StageShot& shot) {
  const JsonValue* keys = e.find("keys");
  if (keys) {
    if (keys->kind != JsonList || keys->items.empty()) {
      addError(w, path + ".keys",
               "should be a list of { \"t\", \"pos\", \"look\", \"lens\", \"focus\", \"aperture\" }");
    } else {
      for (std::size_t k = 0; k < keys->items.size(); ++k) {
        const JsonValue& item = keys->items[k];
        const std::string at = path + ".keys[" + std::to_string(k) + "]";
        if (item.kind != JsonObject) {
          addError(w, at, "should be an object");
          continue;
        }
        warnUnknownKeys(w, item, at, keys::kShotKey);
        ShotKey key;
        readTime(w, item, "t", key.t, at);
        // The same array serves "pos" and then "look", so it is copied into the key only after a
        // successful read. Otherwise a failed "look" could take over the position.
        std::array<double, 3> p{};
        if (readStagePoint(w, item, "pos", p, at))
          key.pos = {p[0], p[1], p[2]};
        else
          addError(w, at, "needs \"pos\"");
        if (readStagePoint(w, item, "look", p, at))
          key.look = {p[0], p[1], p[2]};
        else
          addError(w, at, "needs \"look\"");
        // A key without its own lens takes the stage's, so s.lens has to be settled before the
        // shots are read.
        key.lens = s.lens;
        readNumber(w, item, "lens", key.lens, at, 8, 100);
        // A number is a distance and a text is a name. Any other kind leaves both fields as they
        // were.
        if (const JsonValue* focus = item.find("focus")) {
          if (focus->kind == JsonNumber && std::isfinite(focus->number))
            key.focusDistance = focus->number;
          else if (focus->kind == JsonText)
            key.focusName = focus->text;
        }
        readNumber(w, item, "aperture", key.aperture, at, 0, 8);
        // The key is kept even when "pos" or "look" was missing. The error is already recorded,
        // and the list still counts as having keys in the check at the end.
        shot.keys.push_back(std::move(key));
      }
    }
    shot.kind = ShotKeys;
  }
  // Also catches a shot whose "kind" asks for keys but which has no "keys" entry.
  if ((keys || shot.kind == ShotKeys) && shot.keys.empty()) addError(w, path, "a \"keys\" shot needs \"keys\"");
}

// Accepts, in this order, an empty name, a card's full name, "card/part" and a surface. The full
// name is tried first, so a card with a slash in its own name is found before the name is split.
void checkTarget(const StageDef& s, const StageNames& names, World& w, const std::string& shotPath,
                 const std::string& name, const std::string& key) {
  if (name.empty() || names.cardsNamed(name)) return;
  const std::size_t slash = name.find('/');
  if (slash != std::string::npos) {
    const std::string card = name.substr(0, slash), part = name.substr(slash + 1);
    if (const auto* named = names.cardsNamed(card)) {
      std::vector<std::string> parts;
      for (const CardPartBox& box : s.cards[named->front()].partBoxes) {
        if (box.name == part) return;
        parts.push_back(box.name);
      }
      addError(w, shotPath + "." + key,
               "card " + stageQuoted(card) + " has no part called " + stageQuoted(part) +
                   (parts.empty() ? " (its drawing has no named parts)" : " (its parts: " + joinedNames(parts) + ")"));
      // The card is known, so the missing part is the whole message and the surfaces aren't asked.
      // With an unknown card the code goes on, since a surface's name may hold a slash too.
      return;
    }
  }
  if (names.surfaces.count(name)) return;
  addError(w, shotPath + "." + key, "there's no card or surface called " + stageQuoted(name));
}

// Reads one entry and appends it to s.shots even when errors were found, so one pass reports as
// much as it can. The order of the steps matters: the ride needs the kind, motive and cut, and the
// check on arrival needs the shot kept before this one. `entry` is the place in the file's list,
// not the number of shots kept.
void readShot(World& w, StageDef& s, const StageNames& names, const JsonValue& e, const std::string& path,
              std::size_t entry) {
  warnUnknownKeys(w, e, path, keys::kShot);
  StageShot shot;
  std::string kind = "wide";
  readStageChoice(w, e, "kind", kind, path);
  const int32_t k = shotKindFromName(kind);
  if (k < 0) addError(w, path + ".kind", stageQuoted(kind) + " isn't a shot; use one of: " + shotKindList());
  // An unknown kind is reported and then read on as a wide shot, so the rest of the entry is still
  // checked.
  shot.kind = k < 0 ? ShotWide : k;
  readText(w, e, "name", shot.name, path);
  // The number counts from one: the entry at index 2 gets a name ending in " 3".
  if (shot.name.empty()) shot.name = std::string(shotKindName(shot.kind)) + " " + std::to_string(entry + 1);
  readText(w, e, "subject", shot.subject, path);
  readText(w, e, "from", shot.from, path);
  readText(w, e, "to", shot.to, path);
  readText(w, e, "focus", shot.focus, path);
  // "subject" and "from" stand in for each other in a rack. With subject "a" and to "b", from
  // becomes "a" and no error is raised. When both are given, both stay as written.
  if (shot.kind == ShotRack) {
    if (shot.from.empty()) shot.from = shot.subject;
    if (shot.subject.empty()) shot.subject = shot.from;
    if (shot.from.empty() || shot.to.empty()) addError(w, path, "a rack needs \"from\" and \"to\" (two cards)");
  }
  // Read before the ride, which puts in "follow" only where the motive is still empty.
  if (readStageChoice(w, e, "motive", shot.motive, path) && shot.motive != "follow" && shot.motive != "reveal" &&
      shot.motive != "connect" && shot.motive != "focus" && shot.motive != "hold")
    addError(w, path + ".motive",
             "should be \"follow\" (the action or the flow), \"reveal\" (pull out to show context), \"connect\" "
             "(travel to the next subject), \"focus\" (in on the part named) or \"hold\"");
  // readRide looks at the cut to decide whether a hold stays a hold, so it must be known by now.
  readBool(w, e, "cut", shot.cut, path);
  readRide(w, s, names, e, path, entry, shot);
  // checkTarget doesn't know the "@ride" ending and would report a good ride as missing. readRide
  // has already looked up the card and the flow.
  const bool rides = shot.subject.size() >= 6 && shot.subject.compare(shot.subject.size() - 5, 5, "@ride") == 0;
  if (!rides) checkTarget(s, names, w, path, shot.subject, "subject");
  checkTarget(s, names, w, path, shot.from, "from");
  checkTarget(s, names, w, path, shot.to, "to");
  checkTarget(s, names, w, path, shot.focus, "focus");
  if (e.find("start")) readTime(w, e, "start", shot.start, path);
  // Without a readable arrival the start stands in for it, or 0 when there is no start either. A
  // negative start means none was given. The first shot may leave out both, and an "arrive" that
  // is there but can't be read doesn't get this second message.
  if (!readTime(w, e, "arrive", shot.arrive, path)) {
    shot.arrive = shot.start >= 0 ? shot.start : 0;
    // A shot with a "start" has said when it moves.
    if (entry > 0 && !e.find("arrive") && shot.start < 0)
      addError(w, path, "needs \"arrive\" (when it lands: seconds or a word) or \"start\" (when its move begins)");
  }
  // The flag keeps a blend written in the file apart from the default, which the number alone
  // couldn't show.
  shot.blendGiven = readNumber(w, e, "blend", shot.blend, path, 0, 30, " (seconds)");
  readBool(w, e, "cut", shot.cut, path);
  shot.secondsFixed = readNumber(w, e, "seconds", shot.seconds, path, 0.05, 120, " (seconds the move takes)");
  readNumber(w, e, "hold", shot.hold, path, 0, 60, " (seconds still after the move lands)");
  // Text is kept as it is and true becomes "yes". With false the field keeps its default, the same
  // as when the key is left out.
  if (const JsonValue* fast = e.find("fast")) {
    if (fast->kind == JsonText)
      shot.fast = fast->text;
    else if (fast->kind == JsonBool && fast->boolean)
      shot.fast = "yes";
  }
  readBool(w, e, "continuous", shot.continuous, path);
  readBool(w, e, "key", shot.key, path);
  readText(w, e, "why", shot.why, path);
  if (readStageChoice(w, e, "depth", shot.depth, path) && shot.depth != "auto" && shot.depth != "shallow" &&
      shot.depth != "deep")
    addError(w, path + ".depth", "should be \"auto\", \"shallow\" or \"deep\"");
  bool lie = false, stand = false;
  readBool(w, e, "lieDown", lie, path);
  readBool(w, e, "standUp", stand, path);
  // 1 lays cards down, -1 stands them up and 0 does neither; addShotLieEvents works from this
  // sign. When both keys are true, lying down wins.
  shot.lieOrStand = lie ? 1 : stand ? -1 : 0;
  readText(w, e, "mixed", shot.mixed, path);
  bool square = false;
  // Set only when the key was read, so the default can still mean that the file didn't say.
  if (readBool(w, e, "square", square, path)) shot.square = square ? 1 : 0;
  readNumber(w, e, "wait", shot.wait, path, 0, 30, " (seconds still after the cut, before the move)");
  readNumber(w, e, "round", shot.round, path, -180, 180, " (degrees round the subject)");
  if (e.find("aim"))
    shot.aimGiven =
        readNumberPair(w, e, "aim", shot.aim[0], shot.aim[1], path, "[across, up] (units from the subject's centre)");
  if (const JsonValue* open = e.find("open")) {
    const std::string at = path + ".open";
    if (open->kind == JsonObject) {
      warnUnknownKeys(w, *open, at, keys::kShotOpen);
      readNumber(w, *open, "distance", shot.openDistance, at, 0.01, 1000);
      readNumber(w, *open, "height", shot.openHeight, at, -1000, 1000);
      readNumber(w, *open, "round", shot.openRound, at, -180, 180, " (degrees)");
      if (open->find("aim"))
        shot.openAimGiven = readNumberPair(w, *open, "aim", shot.openAim[0], shot.openAim[1], at, "[across, up]");
    } else {
      addError(w, at, "should be { \"distance\", \"height\", \"round\", \"aim\" } (the shot's first framing)");
    }
  }
  if (const JsonValue* okay = e.find("okay")) {
    if (okay->kind == JsonList) {
      // Items that aren't text are passed over without a message.
      for (const JsonValue& rule : okay->items)
        if (rule.kind == JsonText) shot.okay.push_back(rule.text);
    } else {
      addError(w, path + ".okay", "should be a list of rule names (warnings said to be fine)");
    }
  }
  // Only the kind of the value is checked; nothing of it is stored in the shot.
  if (const JsonValue* byHand = e.find("byHand"); byHand && byHand->kind != JsonList)
    addError(w, path + ".byHand", "should be a list of key names (changed by hand)");
  readNumber(w, e, "lens", shot.lens, path, 8, 100, " (degrees)");
  readNumber(w, e, "distance", shot.distance, path, 0.01, 1000);
  readNumber(w, e, "height", shot.height, path, -1000, 1000);
  readNumber(w, e, "aperture", shot.aperture, path, 0, 8);
  readNumber(w, e, "turn", shot.turn, path, -720, 720, " (degrees)");
  readNumber(w, e, "rise", shot.rise, path, -89, 89, " (degrees)");
  readNumber(w, e, "move", shot.move, path, -1000, 1000, " (units)");
  readNumber(w, e, "rackSeconds", shot.rackSeconds, path, 0.05, 10);
  if (readStageChoice(w, e, "side", shot.side, path) && shot.side != "left" && shot.side != "right")
    addError(w, path + ".side", "should be \"left\" or \"right\"");
  // Comes after the rack and ride steps because it may change the kind to keys, and those steps go
  // by the kind the file asked for.
  readKeys(w, s, e, path, shot);
  // The first shot has nothing before it to blend from, so even a given blend is set to 0. Later
  // shots without a start must not arrive before the last shot kept: after an arrival at 5, 4 is
  // an error and 5 is fine. The list can still be empty here when earlier entries weren't objects.
  if (entry == 0)
    shot.blend = 0;
  else if (shot.start < 0 && !s.shots.empty() && shot.arrive < s.shots.back().arrive)
    addError(w, path + ".arrive", "comes before the shot before it (" + secondsText(s.shots.back().arrive) + ")");
  s.shots.push_back(std::move(shot));
}

}  // namespace

// Builds the name maps anew for this one check, so each call walks all the cards and surfaces. For
// a whole list of shots, readStageShots makes them once instead.
void checkShotTarget(const StageDef& s, World& w, const std::string& shotPath, const std::string& name,
                     const std::string& key) {
  checkTarget(s, StageNames(s), w, shotPath, name, key);
}

// Appends the changes, sorts them by time and then builds one light state for each. A change with
// an error in a field is still kept; only entries that aren't objects are dropped.
void readLightChanges(World& w, const JsonValue& stage, StageDef& s) {
  const JsonValue* list = stage.find("lightChanges");
  if (!list) return;
  const char* const shape = "should be { \"at\": time, \"to\": \"evening\", \"seconds\": 2 }";
  if (list->kind != JsonList) {
    addError(w, "stage.lightChanges", "should be a list of { \"at\": time, \"to\": \"evening\", \"seconds\": 2 }");
  } else {
    for (std::size_t i = 0; i < list->items.size(); ++i) {
      const JsonValue& e = list->items[i];
      const std::string path = "stage.lightChanges[" + std::to_string(i) + "]";
      if (e.kind != JsonObject) {
        addError(w, path, shape);
        continue;
      }
      warnUnknownKeys(w, e, path, keys::kLightChange);
      StageLightChange change;
      if (!readTime(w, e, "at", change.at, path)) addError(w, path, "needs \"at\" (seconds or a word)");
      readStageChoice(w, e, "to", change.to, path);
      // Filled in before the check, so leaving out "to" is no error and means morning.
      if (change.to.empty()) change.to = "morning";
      if (!knownTimeOfDay(change.to))
        addError(w, path + ".to",
                 stageQuoted(change.to) + " isn't a time of day; use dawn, morning, day, evening or night");
      readNumber(w, e, "seconds", change.seconds, path, 0.05, 60);
      if (readColour(w, e, "color", change.colour, path)) change.colourGiven = true;
      readNumber(w, e, "intensity", change.intensity, path, 0, 20, " (the light behind)");
      readNumber(w, e, "lamp", change.lamp, path, 0, 10, " (x the set's lamp)");
      s.lightChanges.push_back(std::move(change));
    }
  }
  // A stable sort keeps changes with the same time in the order the file gave them.
  std::stable_sort(s.lightChanges.begin(), s.lightChanges.end(),
                   [](const StageLightChange& a, const StageLightChange& b) { return a.at < b.at; });
  // Built after the sort, so lightStates[i] belongs to lightChanges[i]. Clearing first keeps the
  // two lists the same length if this runs again on the same stage.
  s.lightStates.clear();
  for (const StageLightChange& change : s.lightChanges) s.lightStates.push_back(buildLightChanges(s, change));
}

void readStageShots(World& w, const JsonValue& stage, StageDef& s) {
  const JsonValue* list = stage.find("shots");
  if (!list) return;
  if (list->kind != JsonList) {
    addError(w, "stage.shots", "should be a list");
    return;
  }
  const StageNames names(s);  // the cards and surfaces are read by now
  // Goes in the file's order, because readShot compares each arrival with the last shot kept.
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& e = list->items[i];
    const std::string path = "stage.shots[" + std::to_string(i) + "]";
    if (e.kind != JsonObject) {
      addError(w, path, "should be { \"kind\", \"subject\", \"arrive\" }");
      continue;
    }
    readShot(w, s, names, e, path, i);
  }
}

// Turns each shot's lie or stand wish into timed events on the cards. It needs moveStart and
// moveEnd, which the reading above doesn't set, so they must be worked out before this is called.
// It appends without looking for earlier results, so a second call would add the same events
// again.
void addShotLieEvents(StageDef& s) {
  for (const StageShot& shot : s.shots) {
    if (shot.lieOrStand == 0) continue;
    int32_t surface = -1;
    // Counts down, so the last surface of a shared name is the one used.
    for (std::size_t k = s.surfaces.size(); k-- > 0;)
      if (s.surfaces[k].name == shot.subject) {
        surface = int32_t(k);
        break;
      }
    // When the subject isn't a surface, the first card of that name that has one lends its
    // surface, so the neighbours on it are taken along. If that fails too, surface stays -1 and
    // standing cards on every flat surface are considered.
    if (surface < 0)
      for (const StageCard& c : s.cards)
        if (c.name == shot.subject && c.surface >= 0) {
          surface = c.surface;
          break;
        }
    std::vector<std::size_t> taking;
    for (std::size_t k = 0; k < s.cards.size(); ++k) {
      const StageCard& c = s.cards[k];
      if (c.screen || c.pose != "stand" || !c.marchPath.empty() || c.surface < 0) continue;
      if (StageSurface::isUpright(s.surfaces[std::size_t(c.surface)])) continue;
      if (surface >= 0 && c.surface != surface) continue;
      // Leaves out cards that appear after the move is under way: with a move starting at 4, one
      // appearing at 4.2 is skipped.
      if (c.appear > shot.moveStart + 0.05) continue;
      // Only a card that is at least half down when the move starts is stood up.
      if (shot.lieOrStand < 0 && c.lieAt(shot.moveStart) < 0.5) continue;
      taking.push_back(k);
    }
    // Orders the cards by at[0], smallest first, so the events run across the stage one after
    // another.
    std::stable_sort(taking.begin(), taking.end(),
                     [&](std::size_t a, std::size_t b) { return s.cards[a].at[0] < s.cards[b].at[0]; });
    // A very short move, or one of no length, still gets 0.6 seconds to spread the events over.
    const double D = std::max(shot.moveEnd - shot.moveStart, 0.6);
    const std::size_t n = taking.size();
    for (std::size_t k = 0; k < n; ++k) {
      StageCard& c = s.cards[taking[k]];
      CardLieEvent event;
      // The first card goes a tenth into the move and the last at 0.45 of it. For a move from 2 to
      // 4 with three cards, the times are 2.2, 2.55 and 2.9. A single card goes at 2.2, and the
      // test on n also avoids dividing by zero.
      event.time = shot.moveStart + 0.1 * D + (n > 1 ? 0.35 * D * double(k) / double(n - 1) : 0.0);
      event.seconds = 0.6;
      event.lies = shot.lieOrStand > 0;
      c.lieEvents.push_back(event);
      // Keeps the card's events in time order after each addition, whatever order the shots come
      // in.
      std::stable_sort(c.lieEvents.begin(), c.lieEvents.end(),
                       [](const CardLieEvent& a, const CardLieEvent& b) { return a.time < b.time; });
    }
  }
}

}  // namespace deduv
