// The figure step of the pieces loop: a piece with "figure" is looked up in
// the figure kit and its looks, colours, facing, actions and crowd are read
// before the figure is built (figure_build.cpp).
#include <algorithm>
#include <cmath>

#include "figure_steps.h"
#include "scene/fields.h"
#include "scene/figures.h"
#include "scene/times.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

const char* const kActions[] = {"walk", "run",  "march", "point", "raise", "wave", "cheer", "give", "take",
                                "hold", "carry", "talk", "thrust", "sit",  "kneel", "bow",  "nod",  "turn"};

// A number within [-limit, limit]: places and spacings far beyond the sheet
// would only overflow the pose's arithmetic.
bool isNumberWithin(const JsonValue& v, double limit) { return isFiniteNumber(v) && std::abs(v.number) <= limit; }

// Expects lower case, so the caller lowers the verb first. The result still has to pass
// `isFigureAction`.
std::string resolveAlias(const std::string& verb) {
  if (verb == "hand over" || verb == "handover") return "give";
  if (verb == "face" || verb == "turn to" || verb == "turn round" || verb == "turn around") return "turn";
  return verb;
}

// Colours that can't be parsed are skipped without a message, and the slot is left as it was.
void readBodyColours(const JsonValue& body, std::map<std::string, Colour>& out) {
  const JsonValue* colours = body.find("colors");
  if (!colours || colours->kind != JsonObject) return;
  for (const auto& [slot, value] : colours->members) {
    Colour c;
    if (value.kind == JsonText && parseHexColour(value.text, c)) out[slot] = c;
  }
}

// One item of "actions"; false when it is left out.
bool readAction(World& w, const JsonValue& object, const std::string& Q, FigureAction& a) {
  if (object.kind != JsonObject) {
    addError(w, Q, "should be { \"do\": \"point\", \"at\": {\"word\": ...} }");
    return false;
  }
  warnUnknownKeys(w, object, Q, keys::kFigureAction);
  readText(w, object, "do", a.verb, Q);
  a.verb = resolveAlias(lowerCase(a.verb));
  if (!isFigureAction(a.verb)) {
    addError(w, Q + ".do",
             quoted(a.verb) +
                 " isn't an action; use walk, run, march, point, raise, wave, cheer, give, take, hold, carry, talk, "
                 "thrust, sit, kneel, bow, nod or turn");
    return false;
  }
  if (!object.find("at") || !readTime(w, object, "at", a.at, Q)) {
    addError(w, Q, "needs \"at\" (seconds or a word)");
    return false;
  }
  if (object.find("until")) a.hasUntil = readTime(w, object, "until", a.until, Q);
  readNumber(w, object, "seconds", a.seconds, Q, 0.05, 30);
  readNumber(w, object, "speed", a.speed, Q, 0.05, 10, " (figure heights a second)");
  if (readText(w, object, "side", a.side, Q)) {
    a.side = lowerCase(a.side);
    if (a.side != "near" && a.side != "far" && a.side != "both")
      addError(w, Q + ".side", "should be near, far or both");
  }
  // For a turn, "to" is a direction or a name to face; for the other verbs it is a point. That is
  // why the two kinds are checked separately.
  const JsonValue* to = object.find("to");
  if (a.verb == "turn") {
    // A turn without "to" faces the camera, and that case leaves the direction as it is.
    std::string target = "camera";
    if (to && to->kind != JsonText)
      addError(w, Q + ".to", "should be \"left\", \"right\", \"camera\" or the name of who to face");
    else if (to)
      target = to->text;
    const std::string low = lowerCase(target);
    if (low == "left") a.turnDirection = -1;
    else if (low == "right") a.turnDirection = 1;
    else if (low != "camera" && low != "front" && low != "us") a.toName = target;
  } else if (to) {
    if (to->kind == JsonList && to->items.size() == 2 && isNumberWithin(to->items[0], 1000) &&
        isNumberWithin(to->items[1], 1000)) {
      a.toX = to->items[0].number;
      a.toY = to->items[1].number;
      a.hasTo = true;
    } else {
      addError(w, Q + ".to", "should be [x, y] (flat: file units; on a stage: [across, back] on the card's surface)");
    }
  }
  if (isTravel(a.verb) && a.until >= 0 && a.at >= a.until) addError(w, Q + ".until", "comes before its \"at\"");
  return true;
}

void readActions(World& w, const JsonValue& item, const std::string& P, Figure& figure) {
  const JsonValue* actions = item.find("actions");
  if (!actions) return;
  if (actions->kind != JsonList) {
    addError(w, P + ".actions", "should be a list of { \"do\": \"walk\", \"at\": time, ... }");
    return;
  }
  for (std::size_t i = 0; i < actions->items.size(); ++i) {
    FigureAction a;
    if (readAction(w, actions->items[i], P + ".actions[" + std::to_string(i) + "]", a))
      figure.actions.push_back(std::move(a));
  }
  // `poseAt` goes through the actions in order and stops at an unfinished walk or turn, so they
  // must be sorted by start. The stable sort keeps actions with equal times in the order of the
  // file, where the later one wins on a shared limb.
  std::stable_sort(figure.actions.begin(), figure.actions.end(),
                   [](const FigureAction& l, const FigureAction& r) { return l.at < r.at; });
  // A single take anywhere means the figure starts with empty hands, and `poseAt` hides its props
  // until then.
  for (const FigureAction& a : figure.actions)
    if (a.verb == "take") figure.startsWithProps = false;
}

// Without "crowd" the settings are left untouched. An empty object still asks for one, with the
// defaults of 8 figures in 1 row.
void readCrowd(World& w, const JsonValue& item, const std::string& P, FigureSettings& s) {
  const JsonValue* crowd = item.find("crowd");
  if (!crowd) return;
  const std::string C = P + ".crowd";
  if (crowd->kind != JsonObject) {
    addError(w, C, "should be { \"count\": 20, \"rows\": 3, ... }");
    return;
  }
  warnUnknownKeys(w, *crowd, C, keys::kCrowd);
  double count = 8, rows = 1, seed = 7;
  readNumber(w, *crowd, "count", count, C, 1, 200);
  readNumber(w, *crowd, "rows", rows, C, 1, 20);
  readNumber(w, *crowd, "seed", seed, C, 0, 1000000);
  // Fractions are cut off, not rounded: a count of 20.7 gives 20.
  s.count = int32_t(count);
  s.rows = int32_t(rows);
  s.seed = uint32_t(seed);
  // Used only as a pair of numbers within 100 either way; anything else leaves both spacings as
  // they were, without a message.
  if (const JsonValue* spacing = crowd->find("spacing"); spacing && spacing->kind == JsonList &&
                                                         spacing->items.size() == 2 &&
                                                         isNumberWithin(spacing->items[0], 100) &&
                                                         isNumberWithin(spacing->items[1], 100)) {
    s.across = spacing->items[0].number;
    s.depthSpacing = spacing->items[1].number;
  }
  readNumber(w, *crowd, "height", s.heightSpread, C, 0, 0.5, " (share of a figure's height)");
  readNumber(w, *crowd, "timing", s.timing, C, 0, 5, " (seconds)");
  textList(crowd, "heads", s.crowdHeads);
  textList(crowd, "hats", s.crowdHats);
  if (const JsonValue* colours = crowd->find("colors"); colours && colours->kind == JsonObject)
    for (const auto& [slot, list] : colours->members) {
      if (list.kind != JsonList) continue;
      std::vector<Colour> choices;
      for (const JsonValue& v : list.items) {
        Colour c;
        if (v.kind == JsonText && parseHexColour(v.text, c)) choices.push_back(c);
      }
      // Entries that aren't readable colours are dropped, so a slot can end up with an empty list.
      // Whoever picks from it has to allow for that.
      s.crowdColours[slot] = std::move(choices);
    }
}

}  // namespace

bool isFigureAction(const std::string& name) {
  return std::any_of(std::begin(kActions), std::end(kActions), [&](const char* a) { return name == a; });
}

// Returns false, with an error added, when the kit is missing or the body or one of the figure's
// own looks is unknown. Otherwise the answer is that of `buildFigure`.
bool readFigurePiece(World& w, const JsonValue& item, const std::string& P, bool hasStage, Piece& piece,
                     DrawnObject& object, Figure& figure) {
  // 1-2. The body.
  const JsonValue& kit = figureKit();
  std::string bodyName;
  readText(w, item, "figure", bodyName, P);
  bodyName = lowerCase(bodyName);
  const JsonValue* bodies = kit.find("bodies");
  // A kit that couldn't be read is an empty value, so the missing section is how its absence
  // shows.
  if (!bodies) {
    addError(w, P + ".figure", "the figure kit isn't installed (Resources/figures/figures.json)");
    return false;
  }
  const JsonValue* body = bodies->find(bodyName);
  if (!body) {
    std::string names;
    for (const auto& member : bodies->members) {
      if (!names.empty()) names += ", ";
      names += member.first;
    }
    addError(w, P + ".figure", quoted(bodyName) + " isn't a figure; use " + printableText(names));
    return false;
  }

  // 3. Record, sizes and colours.
  FigureSettings s;
  // Points into the kit instead of copying, so the kit must outlive these settings.
  s.body = body;
  figure.name = piece.name;
  figure.body = bodyName;
  figure.pieceIndex = piece.index;
  // The second number is used when the kit gives no size for the body.
  figure.height = numberOr(body, "height", 200);
  const JsonValue* lengths = body->find("lengths");
  figure.thigh = numberOr(lengths && lengths->kind == JsonObject ? lengths : nullptr, "thigh", 47);
  // The body's colours go in first and the piece's own are laid over them slot by slot. A piece
  // that names only "shirt" keeps the rest of the body's palette.
  readBodyColours(*body, s.colours);
  if (const JsonValue* colours = item.find("colors")) {
    if (colours->kind != JsonObject) {
      addError(w, P + ".colors", "should be { \"skin\": \"#c68b59\", \"shirt\": \"#3d6fa8\", ... }");
    } else {
      for (const auto& member : colours->members) {
        Colour c;
        // A colour that fails to read leaves the body's colour in that slot.
        if (readColour(w, *colours, member.first, c, P + ".colors")) s.colours[member.first] = c;
      }
    }
  }

  // 4-6. Silhouette, simple, facing.
  if (const JsonValue* sil = item.find("silhouette")) {
    if (sil->kind == JsonBool) {
      s.silhouette = sil->boolean;
    } else if (sil->kind == JsonText) {
      // Text turns the silhouette on and gives its colour. The flag is set before the colour is
      // read, so it holds even when the colour is wrong.
      s.silhouette = true;
      readColour(w, item, "silhouette", s.silhouetteColour, P);
    }
  }
  readBool(w, item, "simple", s.simple, P);
  if (readText(w, item, "facing", s.facing, P)) {
    s.facing = lowerCase(s.facing);
    if (s.facing != "right" && s.facing != "left") addError(w, P + ".facing", "should be \"right\" or \"left\"");
  }

  // 7-8. Actions and the crowd.
  readActions(w, item, P, figure);
  readCrowd(w, item, P, s);

  // 9. The looks, each checked against the kit.
  s.face = s.silhouette ? "" : "smile";
  readText(w, item, "head", s.head, P);
  if (item.find("face")) readText(w, item, "face", s.face, P);
  readText(w, item, "hat", s.hat, P);
  readText(w, item, "prop", s.prop, P);
  readText(w, item, "propFar", s.propFar, P);
  readText(w, item, "beard", s.beard, P);
  // The tests stop at the first unknown look, so one error is reported at a time and the piece is
  // refused.
  if (!checkFigureKitEntry(kit, w, P, "heads", s.head, "head") ||
      !checkFigureKitEntry(kit, w, P, "faces", s.face, "face") ||
      !checkFigureKitEntry(kit, w, P, "hats", s.hat, "hat") ||
      !checkFigureKitEntry(kit, w, P, "props", s.prop, "prop") ||
      !checkFigureKitEntry(kit, w, P, "props", s.propFar, "propFar") ||
      !checkFigureKitEntry(kit, w, P, "beards", s.beard, "beard"))
    return false;
  // Unknown crowd looks are reported one by one, but they don't stop the figure from being built.
  for (const std::string& name : s.crowdHeads) checkFigureKitEntry(kit, w, P, "heads", name, "crowd.heads");
  for (const std::string& name : s.crowdHats) checkFigureKitEntry(kit, w, P, "hats", name, "crowd.hats");

  // 10.
  return buildFigure(w, kit, s, P, hasStage, piece, object, figure);
}

// Must run after the figures and pieces have been read and placed, because a turn may name one
// that comes later in the file. It compares their base places, not where a walk has taken them.
void resolveTurnTargets(World& w, bool hasStage) {
  for (Figure& figure : w.figures)
    for (FigureAction& a : figure.actions) {
      if (a.verb != "turn" || a.toName.empty()) continue;
      const std::string target = lowerCase(a.toName);
      bool found = false;
      double targetX = 0;
      // Figures are searched before plain pieces, so a figure wins when both share a name. Case is
      // ignored, and a figure can't face itself.
      for (const Figure& other : w.figures)
        if (&other != &figure && lowerCase(other.name) == target) {
          found = true;
          targetX = other.x;
          break;
        }
      if (!found)
        for (const Piece& piece : w.pieces)
          if (piece.figure < 0 && lowerCase(piece.name) == target) {
            found = true;
            targetX = piece.x;
            break;
          }
      if (found)
        a.turnDirection = figure.x > targetX ? -1 : 1;
      else if (!hasStage)
        addError(w, "figure " + quoted(figure.name) + ": turn",
                 "there's no figure or piece called " + quoted(a.toName) + " to face");
    }
}

}  // namespace deduv
