// The film's "actions": each entry into one Action in file order, with the
// checks of its verb, its target and what the verb needs; then an appear and
// a leave for each timed label item. No problem drops an entry.
#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <string_view>

#include "film/document/drawing_look.h"
#include "film/document/film_actions.h"
#include "film/document/film_small.h"
#include "film/document/kit_lookup.h"
#include "film/document/moods.h"
#include "film/document/reader_checks.h"
#include "film/document/whole_number.h"
#include "field_read.h"
#include "film_reader_steps.h"

namespace sl {

namespace {

using Words = std::set<std::string_view>;

// Looked up with the canonical verb, after readActionEntry has replaced the written one. A verb
// missing here is reported but its entry is still kept, so a new verb belongs here and in
// kVerbError, and in the smaller sets below if checkFigure is to test its needs.
const Words& knownVerbs() {
  static const Words verbs = {
      // layers
      "appear", "leave", "dim", "undim", "recolor", "move", "travel", "text", "flow", "set", "pulse", "turn",
      "scale", "light", "page", "open",
      // deforming a piece
      "stretch", "bend", "squash", "fold", "wobble", "squeeze", "flex", "swing", "hop",
      // carrying, the camera, a machine, a casing, a loop, a drawing look
      "carry", "drop", "shake", "punch", "speed", "cutaway", "orbit", "erase",
      // characters
      "face", "look", "blink", "wink", "strain", "yawn", "wave", "raise", "point", "reach", "pat", "hug", "talk",
      // people and animals (those not already above)
      "walk", "run", "chase", "lead", "hold", "give", "use", "sit", "kneel", "stand", "facing", "view", "pose"};
  return verbs;
}

// Used by checkFigure for a character layer whose drawing has no rig. Several of these words are
// also in personVerbs(), and there the target decides which rules apply.
const Words& characterVerbs() {
  static const Words verbs = {"face", "look", "blink", "wink",  "strain", "yawn", "wave",
                              "raise", "point", "reach", "pat", "hug",    "talk"};
  return verbs;
}

// Verbs checkFigure holds to the rigged-figure rules. "carry" is the exception: with "by" it means
// one piece carrying another, and checkCarry has already dealt with it.
const Words& personVerbs() {
  static const Words verbs = {"walk", "run",  "chase", "lead", "hold", "carry", "give",  "point",  "use",  "sit",
                              "kneel", "stand", "look", "raise", "wave", "face", "talk", "facing", "view", "pose"};
  return verbs;
}

// The empty word is listed because a missing "where" reads as "", which must pass without a
// warning.
const Words& whereValues() {
  static const Words values = {"", "below", "above", "around", "inside", "behind"};
  return values;
}

// There is no empty word here, so a light without a text "to" is an error. The message in
// checkTarget spells out the same words and has to change with this set.
const Words& lightValues() {
  static const Words values = {"night", "dawn", "morning", "day", "afternoon", "dusk", "evening", "lamp"};
  return values;
}

// On a layer that is both a character and rigged, these pass with no further checks.
const Words& faceOnlyVerbs() {
  static const Words verbs = {"blink", "wink", "strain", "yawn"};
  return verbs;
}

// None of these is in personVerbs(), so a target that is not a character ends in an error instead
// of going on to the rigged-figure rules.
const Words& plainCharacterVerbs() {
  static const Words verbs = {"blink", "wink", "strain", "yawn", "reach", "pat", "hug"};
  return verbs;
}

const Words& armVerbs() {
  static const Words verbs = {"wave", "raise", "point", "reach", "pat", "hug"};
  return verbs;
}

// "to" may be met by a text, a number or a point, and the point may equally come from "feet" or
// the end of "path".
const Words& verbsNeedingTo() {
  static const Words verbs = {"walk", "run",  "chase", "point",  "use", "sit", "kneel",
                              "stand", "look", "give", "face", "facing", "view"};
  return verbs;
}

// "give" gets this far without "with" only for a rigged target; for others readActionEntry has
// already turned it into "drop".
const Words& verbsNeedingWith() {
  static const Words verbs = {"lead", "hold", "carry", "give"};
  return verbs;
}

// The text in "to" of these verbs is no layer name, so the layer lookup is skipped for them.
const Words& toNotALayer() {
  static const Words verbs = {"face", "facing", "view", "pose"};
  return verbs;
}

// Accepted in place of a layer only for a character without a rig. For a rigged figure a text "to"
// of "look" has to name a layer.
const Words& lookDirections() {
  static const Words values = {"left", "right", "up", "down"};
  return values;
}

bool hasWord(const Words& set, std::string_view word) { return set.count(word) > 0; }

// Written out by hand beside knownVerbs(); nothing ties the two together, so a verb added to one
// must be added to the other.
const char* const kVerbError =
    "\"do\" must be one of appear, leave, dim, undim, recolor, move, travel, text, flow, set, pulse, turn, scale, "
    "light, page, open; to deform a piece: stretch, bend, squash, fold, wobble, squeeze, flex, swing, hop; to carry: "
    "carry (by), drop; the camera: shake, punch; a machine's turning: speed; a wall or casing opening to show the "
    "inside: cutaway (target \"layer/part\", to 1 open .. 0 closed); round a loop: orbit (along a loop layer, laps); "
    "a drawing look: erase (an eraser, cloth or hand sweeps it off, leaving a ghost; how eraser / cloth / hand); for "
    "a character (a drawing with a face): face, look, blink, wink, strain, yawn, wave, raise, point, reach, pat, hug, "
    "talk; for a person or animal: walk, run, chase, lead, hold, carry, give (hand over), point (at), use (on), sit "
    "(on), kneel (on), stand (on), look (at), raise (hand), wave, face (an expression), talk, facing, view, pose";

// The most times one action repeats ("count"); more would hang every frame.
constexpr int kMostRepeats = 100000;

// One entry's working state, passed through the steps below. It holds references, so it must not
// outlive the Action being filled. The prefix keeps the verb as written, as in "actions[3] (move
// box)", even when a.verb changes later.
struct ActionEntry {
  FilmRead& read;
  const Json& e;
  Action& a;
  std::string prefix;
  void error(const std::string& text) { read.error(prefix + ": " + text); }
  void warn(const std::string& text) { read.warn(prefix + ": " + text); }

  // Looks up the head of the reference, not the whole text. The position is used as it stands, so
  // layerIndex must match layers, and the pointer holds only while layers is not resized.
  const Layer* layerOf(const std::string& reference) const {
    const World& f = read.film;
    const auto found = f.layerIndex.find(refHead(reference));
    return found == f.layerIndex.end() ? nullptr : &f.layers[std::size_t(found->second)];
  }
  bool isLayer(const std::string& reference) const { return layerOf(reference) != nullptr; }
  // The rig belongs to the drawing, not the layer. No layer, or a layer whose drawing is not
  // registered, counts as not rigged.
  bool rigged(const Layer* layer) const {
    if (!layer) return false;
    const auto drawing = read.film.drawings.find(layer->draw);
    return drawing != read.film.drawings.end() && !drawing->second.rig.empty();
  }
  // A position outside flows gives the same null as an unknown name, so callers have one case to
  // report.
  const Flow* flowNamed(const std::string& id) const {
    const World& f = read.film;
    const auto found = f.flowIndex.find(id);
    if (found == f.flowIndex.end() || found->second < 0 || std::size_t(found->second) >= f.flows.size())
      return nullptr;
    return &f.flows[std::size_t(found->second)];
  }
  bool isLink(const std::string& id) const { return read.film.linkIndex.count(id) > 0; }
};

std::string quotedText(const std::string& text) { return "\"" + text + "\""; }

// Numbers of "bones", and of "pose" with pairs as name.0 and name.1, into
// one map; a later member wins.
void readPose(ActionEntry& in) {
  if (const Json* bones = in.e.find("bones"); bones && bones->isObject())
    for (const auto& [key, value] : bones->members)
      if (value.isNumber()) in.a.bones[key] = value.number;
  // Read after "bones", so for the same key the value in "pose" replaces the other. Members that
  // are neither numbers nor pairs are passed over without a message.
  const Json* pose = in.e.find("pose");
  if (!pose || !pose->isObject()) return;
  for (const auto& [key, value] : pose->members) {
    double x = 0, y = 0;
    if (value.isNumber()) {
      in.a.bones[key] = value.number;
    } else if (jsonXYAny(&value, x, y)) {
      // For example "hip": [3, 4] becomes "hip.0" = 3 and "hip.1" = 4.
      in.a.bones[key + ".0"] = x;
      in.a.bones[key + ".1"] = y;
    }
  }
}

// "carry" has two forms. With "by", a layer carries the target, and "by" must be a whole layer id
// since its head is not split off. Without it the target must be a rigged figure, whose "with"
// checkFigure tests later.
void checkCarry(ActionEntry& in) {
  Action& a = in.a;
  if (!a.by.empty()) {
    if (!in.read.film.layerIndex.count(a.by)) in.error("\"by\": no layer " + quotedText(a.by));
    if (a.by == a.target) in.error("a piece can't carry itself");
  } else if (!in.rigged(in.layerOf(a.target))) {
    in.error("\"carry\" needs \"by\": the piece that carries it (or, for a person: \"target\" the person and "
             "\"with\" the prop)");
  }
}

// What the target must name depends on the verb: nothing for light, page, open, shake and punch, a
// flow for "flow", and a layer or link for the rest. An unknown verb also takes the last branch,
// so one entry can earn both errors.
void checkTarget(ActionEntry& in) {
  const Action& a = in.a;
  const std::string& v = a.verb;
  if (v == "light") {
    if (!hasWord(lightValues(), a.toText))
      in.error("light \"to\" must be night, dawn, morning, day, afternoon, dusk, evening or lamp");
  } else if (v == "page" || v == "open") {
    if (!in.read.film.book) in.error(quotedText(v) + " needs a pop-up book (\"meta\": {\"book\": {...}})");
  } else if (v == "shake" || v == "punch") {
    // The camera's.
  } else if (v == "flow") {
    if (!in.flowNamed(a.target)) in.error("no flow " + quotedText(a.target));
  } else if (!in.isLayer(a.target) && !in.isLink(a.target)) {
    in.error("no layer or link " + quotedText(a.target));
  }
}

// The raw value is kept in toValue whatever its kind; at most one of number, text or point is
// filled beside it. A value of another kind raises no error here.
void readTo(ActionEntry& in) {
  Action& a = in.a;
  if (const Json* to = in.e.find("to")) {
    a.toValue = *to;
    double x = 0, y = 0;
    if (to->isNumber()) {
      a.toNumber = to->number;
      a.toIsNumber = true;
    } else if (to->isString()) {
      a.toText = to->text;
    } else if (jsonXY(to, x, y)) {
      a.pointX = x;
      a.pointY = y;
      a.hasPoint = true;
    }
  }
}

// Must run after readTo: "feet" replaces a point given by "to", while the end of "path" serves
// only when neither gave one. With just "path": [[0, 0], [40, 10]] the point becomes (40, 10).
void readFeetAndPath(ActionEntry& in) {
  Action& a = in.a;
  if (const Json* feet = in.e.find("feet")) {
    double x = 0, y = 0;
    if (jsonXY(feet, x, y)) {
      a.pointX = x;
      a.pointY = y;
      a.hasPoint = true;
      a.feet = true;
    } else {
      in.error("\"feet\" must be [x, y]");
    }
  }
  if (const Json* path = in.e.find("path"); path && path->isArray()) {
    // Elements that are not pairs are skipped quietly; the error comes only when no point is left.
    for (const Json& p : path->items) {
      double x = 0, y = 0;
      if (jsonXY(&p, x, y)) a.path.push_back({x, y});
    }
    if (a.path.empty()) in.error("\"path\" needs points [[x, y], ...]");
  }
  if (!a.hasPoint && !a.path.empty()) {
    a.pointX = a.path.back().x;
    a.pointY = a.path.back().y;
    a.hasPoint = true;
  }
}

// Sorts the target by two independent facts, whether its layer is a character and whether its
// drawing has a rig, and each branch returns once its rules are done. It reads toText, hasPoint
// and with, so those must be final before the call.
void checkFigure(ActionEntry& in) {
  const Action& a = in.a;
  const std::string& v = a.verb;
  const Layer* target = in.layerOf(a.target);
  const bool rigged = in.rigged(target);
  const bool character = target && target->character;
  const auto moodError = [&] {
    in.error("face " + quotedText(a.toText) + " (moods: " + moodListText() + ")");
  };
  // With both a face and a rig, only the face verbs are settled here; others, such as "walk", fall
  // through to the rigged-figure rules.
  if (character && rigged) {
    if (hasWord(faceOnlyVerbs(), v)) return;
    if (v == "face") {
      if (!isKnownMood(a.toText)) moodError();
      return;
    }
  }
  // A verb outside characterVerbs(), such as "walk", is not caught here and ends in the error
  // below that asks for a rig.
  if (hasWord(characterVerbs(), v) && character && !rigged) {
    if (v == "face" && !isKnownMood(a.toText)) moodError();
    if (hasWord(armVerbs(), v) && !target->arms) in.warn(quotedText(v) + " needs arms (\"character\": {\"arms\": true})");
    if ((v == "point" || v == "reach") && a.toText.empty() && !a.hasPoint) in.error(quotedText(v) + " needs \"to\"");
    if (!a.toText.empty() && !in.isLayer(a.toText) && v != "face" &&
        !(v == "look" && hasWord(lookDirections(), a.toText)))
      in.error("\"to\": no layer " + quotedText(a.toText) + " (or give [x, y]; look: left, right, up, down)");
    return;
  }
  if (hasWord(plainCharacterVerbs(), v)) {
    in.error(quotedText(v) + " needs a character (a layer with \"character\": {...})");
    return;
  }
  if (!hasWord(personVerbs(), v) || (v == "carry" && !a.by.empty())) return;
  // A head that names no layer was reported with the target.
  if (target && !rigged)
    in.error(quotedText(v) +
             " needs a person or an animal (a drawing with \"rig\"), or a character (a layer with \"character\": {...})");
  if (!a.with.empty() && !in.isLayer(a.with)) in.error("\"with\": no layer " + quotedText(a.with));
  if (!a.toText.empty() && !hasWord(toNotALayer(), v) && !in.isLayer(a.toText))
    in.error("\"to\": no layer " + quotedText(a.toText) + " (or give [x, y])");
  // A number counts as "to" here, unlike for "point" and "reach" in the character branch above.
  if (hasWord(verbsNeedingTo(), v) && a.toText.empty() && !a.hasPoint && !a.toIsNumber)
    in.error(quotedText(v) + " needs \"to\"");
  if (hasWord(verbsNeedingWith(), v) && a.with.empty())
    in.error(quotedText(v) + " needs \"with\" (the prop, animal or person)");
}

// For a recolor whose "along" was read as a pair of numbers, the member is a span and not a route,
// so hasSpan must be set before this runs.
void readAlong(ActionEntry& in) {
  Action& a = in.a;
  if (a.verb == "recolor" && a.hasSpan) return;
  const Json* along = in.e.find("along");
  if (!along) return;
  if (along->isString()) {
    a.route.push_back(along->text);
  } else if (along->isArray()) {
    for (const Json& element : along->items)
      if (element.isString()) a.route.push_back(element.text);
  }
}

// A traveller's links: its own, a flow's (named by "flow", or as the one
// element of "along"; "ride" then rides that flow).
void readTravel(ActionEntry& in) {
  Action& a = in.a;
  a.flow = jsonString(in.e, "flow", "");
  const Flow* named = a.flow.empty() ? nullptr : in.flowNamed(a.flow);
  if (!a.flow.empty() && !named) in.error("flow: no flow " + quotedText(a.flow));
  // Links listed in "along" win over those of the flow named by "flow".
  if (a.route.empty() && named) a.route = named->along;
  if (a.route.size() == 1) {
    // If "along" is "f1" and f1 is a flow along a and b, the route becomes a, b. A flow is tried
    // before a link of the same name. The flow's id has to be copied for "ride" before the route
    // is overwritten.
    if (const Flow* along = in.flowNamed(a.route.front())) {
      if (a.flow.empty() && jsonBool(in.e, "ride", false)) a.flow = a.route.front();
      a.route = along->along;
    }
  }
  if (a.route.empty()) {
    in.error("\"travel\" needs \"along\": a link id, a list of them, or a flow id");
    return;
  }
  for (const std::string& link : a.route)
    if (!in.isLink(link)) in.error("travel along " + quotedText(link) + ": no link by that name");
}

// The order of the steps matters, since later ones read fields set by earlier ones. The Action is
// returned whatever was reported.
Action readActionEntry(FilmRead& read, const Json& e, int i) {
  World& f = read.film;
  Action a;
  a.index = i;
  // Kept apart from a.verb, which changes below; messages and the pour test need the word from the
  // file.
  const std::string written = jsonString(e, "do", "");
  a.verb = written;
  a.target = jsonString(e, "target", "");
  a.how = jsonString(e, "how", "");
  a.forSeconds = jsonNumber(e, "for", -1);
  const std::string at = "actions[" + std::to_string(i) + "]";
  // The full prefix is not built yet, so the message uses the bare place. A failed parse may leave
  // something in until, which is cleared.
  if (const Json* until = e.find("until"); until && !parseTimeRef(*until, a.until)) {
    a.until = TimeRef();
    read.error(at + ": \"until\" must be a word or {\"s\": seconds}");
  }
  ActionEntry in{read, e, a, at + " (" + written + " " + a.target + ")"};
  warnUnknownKeys(e, actionKeys(), in.prefix, f.warnings);

  a.where = jsonString(e, "where", "");
  if (!hasWord(whereValues(), a.where))
    in.warn("where " + quotedText(a.where) + " (use below, above, around, inside or behind)");
  a.by = jsonString(e, "by", "");
  // The file counts slots from 1; kept off INT_MIN so the step down stays an int.
  a.slot = std::max(truncatedInt(jsonNumber(e, "slot", 0)), INT_MIN + 1) - 1;
  a.trail = jsonBool(e, "trail", false);
  a.amount = jsonNumber(e, "amount", -1);
  // A hop is worked out once for each of its hops at every frame: a count
  // past kMostRepeats would hang them; one below 1 is 1.
  if (const double count = jsonNumber(e, "count", 1); count < kMostRepeats + 1)
    a.count = std::max(truncatedInt(count), 1);
  else
    read.error(outOfRangeText(fieldPlace(in.prefix, "count"), count, 1, kMostRepeats));
  a.arc = jsonNumber(e, "arc", 0);

  // Read before "offset", which is added to whatever offset "on" already carries.
  readWordTime(e, "on", a.on, in.prefix, f.errors, true);
  if (const Json* offset = e.find("offset"); offset && offset->isNumber())
    a.on.offset = addSeconds(a.on.offset, offset->number);

  // Taken from the written word because "pour" is not among the known verbs and would be lost once
  // a.verb is canonical.
  a.pour = written == "pour" || written == "pour into";
  a.verb = canonicalVerb(written);
  a.with = jsonString(e, "with", "");
  a.side = jsonString(e, "side", "");
  readPose(in);

  if (!hasWord(knownVerbs(), a.verb)) in.error(kVerbError);
  // Has to come before checkFigure, which would otherwise ask this entry for "with".
  if (a.verb == "give" && !in.rigged(in.layerOf(a.target)) && !jsonHas(e, "with")) a.verb = "drop";
  if (a.verb == "carry") checkCarry(in);
  // "to" is read before the target checks, which look at a light's; reading it says nothing.
  readTo(in);
  checkTarget(in);
  readFeetAndPath(in);
  a.text = jsonString(e, "text", "");
  read.texts.admit(a.text, in.prefix, f.errors);
  // toText now holds the dial's name, replacing any text read from "to"; the value to set survives
  // in toValue. This is why the step follows readTo.
  if (a.verb == "set") {
    a.toText = jsonString(e, "dial", "");
    if (a.toText.empty()) in.error("\"set\" needs \"dial\": \"name\" and \"to\"");
    // The value becomes the dial's: its texts are lettered as the layer's own.
    if (!a.toIsNumber) read.texts.admitTexts(a.toValue, fieldPlace(in.prefix, "to"), f.errors);
  }
  // Here "along" may be two numbers, the stretch to recolor: [0.25, 0.75] sets spanStart to 0.25
  // and spanEnd to 0.75.
  if (a.verb == "recolor") {
    checkKitRole(f, f.warnings, a.toText, in.prefix);
    double from = 0, to = 1;
    if (jsonXY(e.find("along"), from, to)) {
      a.hasSpan = true;
      a.spanStart = from;
      a.spanEnd = to;
    }
  }
  // A flow's "how" stands in for a missing "to" text; a text in "to" wins.
  if (a.verb == "flow" && a.toText.empty() && !a.how.empty()) a.toText = a.how;
  // "feet" or "path" satisfies this too, as both have set the point by now.
  if (a.verb == "move" && !a.hasPoint) in.error("\"move\" needs \"to\": [x, y]");
  checkFigure(in);
  // Fills the route that readTravel goes on to expand, so the two can't be swapped.
  readAlong(in);
  if (a.verb == "travel") readTravel(in);
  return a;
}

// An appear ("on") and a leave ("off") for each label item with an id.
void readLabelTimes(FilmRead& read, const Json& doc) {
  const Json* labels = doc.find("labels");
  const Json* items = labels && labels->isObject() ? labels->find("items") : nullptr;
  if (!items || !items->isArray()) return;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const Json& item = items->at(i);
    const std::string id = jsonString(item, "id", "");
    if (id.empty()) continue;
    for (const char* key : {"on", "off"}) {
      const Json* value = item.find(key);
      if (!value) continue;
      // The second letter tells the keys apart: 'n' in "on", 'f' in "off".
      const bool on = key[1] == 'n';
      Action a;
      // Negative, so it can't meet the position of an entry in "actions": item 0 gives -1, item 2
      // gives -3. The appear and leave of one item share the number.
      a.index = -1 - int(i);
      a.verb = on ? "appear" : "leave";
      a.target = id;
      // The item's "how" shapes only its appearance; leaving is a fade.
      a.how = on ? jsonString(item, "how", "") : "fade";
      // Unlike an entry of "actions", a label time that can't be read adds no action, only the
      // error.
      if (parseTimeRef(*value, a.on))
        read.film.actions.push_back(std::move(a));
      else
        read.error("label " + quotedText(id) + ": " + quotedText(key) +
                   " must be a word index, {\"say\": ...} or {\"s\": seconds}");
    }
  }
}

}  // namespace

// Appends to the film's actions, the label ones last. Labels are read even when "actions" is
// missing or not an array.
void readActions(FilmRead& read, const Json& doc) {
  if (const Json* actions = doc.find("actions"); actions && actions->isArray()) {
    read.film.actions.reserve(read.film.actions.size() + actions->size());
    for (std::size_t i = 0; i < actions->size(); ++i)
      read.film.actions.push_back(readActionEntry(read, actions->at(i), int(i)));
  }
  readLabelTimes(read, doc);
}

// Starts from a fresh FilmRead, so only what is stored in the film carries over. Layers, drawings,
// flows and links must already be in the film, because the checks look names up there.
void readFilmActions(World& film, const Json& doc) {
  FilmRead read{film, {}, {}};
  readActions(read, doc);
}

}  // namespace sl
