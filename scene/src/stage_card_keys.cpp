// A stage card's motions, entrance, glow, reveal, march, sink and lie
// events. Every fault is reported and the card keeps its other keys.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "scene/card_pose.h"
#include "scene/fields.h"
#include "scene/times.h"
#include "stage_card_steps.h"
#include "stage_read_steps.h"

namespace deduv {
namespace {

bool knownMotion(const std::string& kind) {
  static const char* const kKinds[] = {"spin", "sway", "curl",   "bob",  "pulse", "tip",
                                       "fall", "rise", "wiggle", "open", "globe"};
  for (const char* k : kKinds)
    if (kind == k) return true;
  return false;
}

// The card looks on which a single part can move as a layer of its own.
bool movesPartsOnLayers(const std::string& deduv) {
  return deduv == "collage" || deduv == "sticker" || deduv == "printed";
}

// The positions in the card's pieces of each part name, made once per
// card: many motions or glows never scan many pieces each.
using PartPlaces = std::unordered_map<std::string, std::vector<std::size_t>>;

// Positions are gathered in rising order, which is why the last entry of each list is the last
// piece with that name.
PartPlaces partPlaces(const World& target, const StageCard& c) {
  PartPlaces places;
  for (std::size_t k = 0; k < c.pieces.size(); ++k) {
    const int32_t p = c.pieces[k];
    // Pieces outside the list or without a part name are left out, so an empty name is never a
    // key.
    if (p >= 0 && std::size_t(p) < target.pieces.size() && !target.pieces[std::size_t(p)].objectPart().partName.empty())
      places[target.pieces[std::size_t(p)].objectPart().partName].push_back(k);
  }
  return places;
}

// The position in the card's pieces of the last piece whose part is `name`.
int32_t lastPartIndex(const PartPlaces& places, const std::string& name) {
  const auto it = places.find(name);
  return it == places.end() ? -1 : int32_t(it->second.back());
}

std::string noPart(const StageCard& c, const std::string& part) {
  return stageQuoted(c.name) + " has no part called " + stageQuoted(part);
}

// Reads one motion and reports its faults. Only an entry that is no object is dropped; one with an
// unknown kind, hinge or part is still added, so the list keeps its length.
void readMotion(World& w, const World& target, const PartPlaces& places, const JsonValue& m, const std::string& path,
                StageCard& c) {
  if (m.kind != JsonObject) {
    addError(w, path, "should be { \"part\": \"record\", \"kind\": \"spin\" }");
    return;
  }
  warnUnknownKeys(w, m, path, keys::kCardMotion);
  CardMotion motion;
  readText(w, m, "pivot", motion.pivot, path);
  readText(w, m, "part", motion.part, path);
  // The kind is read before the numbers because the range of "amount" depends on it.
  readStageChoice(w, m, "kind", motion.kind, path);
  if (!knownMotion(motion.kind))
    addError(w, path + ".kind",
             stageQuoted(motion.kind) +
                 " isn't a motion; use spin, sway, curl, bob, pulse, tip, fall, rise, wiggle, open or globe");
  if (m.find("at")) readTime(w, m, "at", motion.at, path);
  if (m.find("until")) readTime(w, m, "until", motion.until, path);
  readNumber(w, m, "seconds", motion.seconds, path, 0.05, 30);
  if (readStageChoice(w, m, "hinge", motion.hinge, path) && motion.hinge != "left" && motion.hinge != "right" &&
      motion.hinge != "top" && motion.hinge != "bottom")
    addError(w, path + ".hinge", "should be left, right, top or bottom (the edge it turns about)");
  readText(w, m, "disc", motion.disc, path);
  // "with" is a second key for the same field, read after "disc".
  readText(w, m, "with", motion.disc, path);
  readNumber(w, m, "waves", motion.waves, path, 0.1, 20);
  // These three need the part on a layer of its own. On another kind of card the motion is
  // reported but kept; without a part the test doesn't apply.
  const bool layered = motion.kind == "open" || motion.kind == "globe" || motion.kind == "wiggle";
  if (layered && !motion.part.empty() && !movesPartsOnLayers(c.deduv))
    addError(w, path,
             "a " + stageQuoted(motion.kind) +
                 " on a part needs \"deduv\": \"collage\", \"sticker\" or \"printed\" (each moving part its own "
                 "layer)");
  if (motion.kind == "globe" && motion.part.empty())
    addError(w, path,
             "a globe turns one part (\"part\": the land) inside its disc (\"disc\": the sea, or the whole "
             "drawing)");
  readNumber(w, m, "speed", motion.speed, path, 0, 20);
  // Only a tip may go backwards: -90 is accepted for it, while the other motions start at 0.
  readNumber(w, m, "amount", motion.amount, path, motion.kind == "tip" ? -360 : 0, 360);
  readNumber(w, m, "squash", motion.squash, path, 0.05, 20);
  readNumber(w, m, "phase", motion.phase, path, -1000, 1000);
  if (!motion.disc.empty()) {
    // An index into the card's own pieces, not into the world's, with -1 for no such part.
    motion.discIndex = lastPartIndex(places, motion.disc);
    if (motion.discIndex < 0) addError(w, path + ".disc", noPart(c, motion.disc));
  }
  if (!motion.part.empty()) {
    motion.partIndex = lastPartIndex(places, motion.part);
    if (motion.partIndex < 0) {
      // The message lists the parts the card does have, so that a misspelt name is easy to put
      // right.
      const std::vector<std::string> parts = cardPartNames(target, c);
      std::string list;
      for (const std::string& p : parts) list += (list.empty() ? "" : ", ") + printableText(p);
      addError(
          w, path + ".part",
          noPart(c, motion.part) + (parts.empty() ? " (it isn't a drawing with parts)" : " (its parts: " + list + ")"));
    }
  }
  c.motions.push_back(std::move(motion));
}

}  // namespace

// One name for each named piece, in the card's order; a name shared by two pieces appears twice.
std::vector<std::string> cardPartNames(const World& target, const StageCard& c) {
  std::vector<std::string> names;
  for (const int32_t p : c.pieces)
    if (p >= 0 && std::size_t(p) < target.pieces.size() && !target.pieces[std::size_t(p)].objectPart().partName.empty())
      names.push_back(target.pieces[std::size_t(p)].objectPart().partName);
  return names;
}

// Takes one motion or a list of them. The card's pieces and its "deduv" must be set before this,
// since parts are looked up in the one and layers checked against the other.
void readCardMotions(World& w, const World& target, const JsonValue& card, const std::string& path, StageCard& c) {
  const JsonValue* v = card.find("motion");
  if (!v) return;
  const std::string base = path + ".motion";
  // Built once here and shared by the whole list.
  const PartPlaces places = partPlaces(target, c);
  if (v->kind != JsonList) {
    readMotion(w, target, places, *v, base, c);
    return;
  }
  for (std::size_t i = 0; i < v->items.size(); ++i)
    readMotion(w, target, places, v->items[i], base + "[" + std::to_string(i) + "]", c);
}

// The entrance is either a bare style or an object with a style and a duration.
void readCardEntrance(World& w, const JsonValue& card, const std::string& path, StageCard& c) {
  const JsonValue* v = card.find("entrance");
  if (!v) return;
  const std::string at = path + ".entrance";
  std::string style;
  // Remembers whether a duration was read, so that the style's usual length doesn't replace it
  // further down.
  bool timed = false;
  if (v->kind == JsonText) {
    style = v->text;
  } else if (v->kind == JsonObject) {
    warnUnknownKeys(w, *v, at, keys::kCardEntrance);
    readText(w, *v, "style", style, at);
    timed = readNumber(w, *v, "duration", c.entranceSeconds, at, 0.01, 10);
  }
  const std::string low = lowerCase(style);
  // The codes are 1 popup, 2 drop, 3 pop, 4 fly and 5 thump or stamp; 0 means that the card simply
  // appears. Case doesn't matter, as the style was lowered first.
  c.entrance = low == "popup" || low == "pop-up"  ? 1
               : low == "drop"                    ? 2
               : low == "pop"                     ? 3
               : low == "fly" || low == "fly-in"  ? 4
               : low == "thump" || low == "stamp" ? 5
                                                  : 0;
  // Popup, fly and thump have lengths of their own; the other styles keep the value the card
  // already holds. A plain "popup" thus takes 0.55 seconds.
  if (!timed) {
    if (c.entrance == 1)
      c.entranceSeconds = 0.55;
    else if (c.entrance == 4)
      c.entranceSeconds = 0.8;
    else if (c.entrance == 5)
      c.entranceSeconds = 0.35;
  }
  // "none" and "cut" give 0 on purpose; any other style that ends up at 0 is reported, an empty
  // one included.
  if (c.entrance == 0 && low != "none" && low != "cut")
    addError(w, at, stageQuoted(style) + " isn't a stage entrance; use popup, drop, pop, fly or none");
}

// A number lights the whole card, an object lights parts by name. The card's pieces have to be in
// place first, because the list of glows is made to their length.
void readCardGlow(World& w, const World& target, const JsonValue& card, const std::string& path, StageCard& c) {
  const JsonValue* v = card.find("glow");
  if (!v) return;
  if (v->kind != JsonObject) {
    readNumber(w, card, "glow", c.glow, path, 0, 20, " (its own light, x its colour)");
    return;
  }
  const std::string at = path + ".glow";
  // -1 marks a piece that no key names, which keeps it apart from a part written with a glow of 0.
  c.glowPerPiece.assign(c.pieces.size(), -1.0);
  const PartPlaces places = partPlaces(target, c);
  for (const auto& [key, value] : v->members) {
    // A "note" is the writer's remark, not a part.
    if (key == "note") continue;
    // Written as !(x >= 0) so that a value that is not a number fails as well as a negative one.
    if (value.kind != JsonNumber || !(value.number >= 0) || !std::isfinite(value.number)) {
      addError(w, at + "." + printableText(key), "should be a number (its own light, x its colour)");
      continue;
    }
    // Every piece with this part name gets the glow, whereas a motion takes only the last of them.
    const auto it = places.find(key);
    if (it == places.end())
      addError(w, at, noPart(c, key));
    else
      for (const std::size_t k : it->second) c.glowPerPiece[k] = value.number;
    // Kept by name too, even when no piece has that part.
    c.partGlows.push_back({key, value.number});
  }
  // Only a warning: the values read above stay on the card.
  if (c.deduv != "collage")
    addWarning(w, at, "parts glow on their own only on a collage card (\"deduv\": \"collage\")");
}

// Three separate keys, each read only if present; a fault in one doesn't stop the others.
void readCardRevealMarchSink(World& w, const JsonValue& card, const std::string& path, StageCard& c) {
  if (const JsonValue* v = card.find("reveal")) {
    const std::string at = path + ".reveal";
    if (v->kind == JsonObject) {
      // The object being there is enough to switch the reveal on, whatever its keys hold; the sink
      // below works the same way.
      c.revealOn = true;
      warnUnknownKeys(w, *v, at, keys::kCardReveal);
      readNumber(w, *v, "from", c.revealFrom, at, 0, 1);
      readNumber(w, *v, "to", c.revealTo, at, 0, 1);
      readTime(w, *v, "start", c.revealStart, at);
      readTime(w, *v, "end", c.revealEnd, at);
    } else {
      addError(w, at, "should be { \"from\": 0, \"to\": 1, \"start\": time, \"end\": time }");
    }
  }
  if (const JsonValue* v = card.find("march")) {
    const std::string at = path + ".march";
    if (v->kind == JsonObject) {
      warnUnknownKeys(w, *v, at, keys::kCardMarch);
      // Spots are gathered aside and reach the card only if at least two are usable. One that
      // isn't a pair of finite numbers is left out, so [[0, 0], [1]] counts as a single spot and
      // is reported.
      std::vector<StagePair> points;
      if (const JsonValue* list = v->find("path"); list && list->kind == JsonList)
        for (const JsonValue& p : list->items)
          if (p.kind == JsonList && p.items.size() == 2 && p.items[0].kind == JsonNumber &&
              p.items[1].kind == JsonNumber && std::isfinite(p.items[0].number) && std::isfinite(p.items[1].number))
            points.push_back({p.items[0].number, p.items[1].number});
      // A single spot is no path: the card keeps none, so a figure's walks
      // may still make one.
      if (points.size() < 2) {
        addError(w, at + ".path", "needs at least two spots [across, back]");
      } else {
        // Spots as written stay; each is drawn and framed within the stage's reach.
        for (const StagePair& p : points)
          if (heldCardSpot(p) != p) {
            addWarning(w, at + ".path",
                       "a spot lies farther than the stage reaches: the card marches within " +
                           numberText(kStageReach) + " units each way of its surface's centre");
            break;
          }
        // A path set here takes precedence: marchFromWalks returns at once when it finds one.
        c.marchPath = std::move(points);
      }
      // The times are read even if the path was refused.
      readTime(w, *v, "start", c.marchStart, at);
      readTime(w, *v, "end", c.marchEnd, at);
    } else {
      addError(w, at, "should be { \"path\": [[across, back], ...], \"start\": time, \"end\": time }");
    }
  }
  if (const JsonValue* v = card.find("sink")) {
    const std::string at = path + ".sink";
    if (v->kind == JsonObject) {
      c.sinkOn = true;
      warnUnknownKeys(w, *v, at, keys::kCardSink);
      readTime(w, *v, "start", c.sinkStart, at);
      readTime(w, *v, "end", c.sinkEnd, at);
      readNumber(w, *v, "by", c.sinkBy, at, 0, 1000);
    } else {
      addError(w, at, "should be { \"start\": time, \"end\": time, \"by\": units }");
    }
  }
}

// Reads the two events and puts them in order of time. The card's pose must be read before, as it
// decides whether they make sense.
void readCardLieEvents(World& w, const JsonValue& card, const std::string& path, StageCard& c) {
  for (const char* key : {"lieDown", "standUp"}) {
    const JsonValue* v = card.find(key);
    if (!v) continue;
    const std::string at = keyPath(path, key);
    CardLieEvent event;
    event.lies = std::string(key) == "lieDown";
    // Either an object with "at" and "seconds", the form the book writes for its cards, or a bare
    // time.
    if (v->kind == JsonObject) {
      warnUnknownKeys(w, *v, at, keys::kCardLie);
      // An object without a readable time is reported, but its event stays with the default time.
      if (!readTime(w, *v, "at", event.time, at)) addError(w, at, "needs \"at\" (seconds or a word)");
      readNumber(w, *v, "seconds", event.seconds, at, 0.05, 10);
    } else if (!readTime(w, card, key, event.time, path)) {
      // A bare time that can't be read gives no event at all.
      continue;
    }
    // Reported only: the event is still added for a card in another pose.
    if (c.pose != "stand")
      addError(w, at, "only a standing card can lie down or stand up (this one's pose is " + stageQuoted(c.pose) + ")");
    c.lieEvents.push_back(event);
  }
  // The keys are read in a fixed order, not by time, so they are sorted here. Being stable, the
  // sort leaves lieDown before standUp when both fall at the same moment.
  std::stable_sort(c.lieEvents.begin(), c.lieEvents.end(),
                   [](const CardLieEvent& a, const CardLieEvent& b) { return a.time < b.time; });
}

}  // namespace deduv
