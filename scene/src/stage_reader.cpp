// The stage's settings and surfaces, read in a fixed order: the order of
// the messages, and the time of day that the sky's colours follow, depend
// on it.
#include "scene/stage_reader.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "scene/director_checks.h"
#include "scene/fields.h"
#include "scene/shot_kinds.h"
#include "scene/shot_timing.h"
#include "scene/stage.h"
#include "scene/stage_book.h"
#include "scene/stage_light.h"
#include "stage_read_steps.h"

namespace deduv {
namespace {

// Turns a parsed "stage" value into a StageDef and hangs it on the target World. Both entry points
// lead to readMembers, but readStage first lets a book expand the value into a longer one.
// readMembers fills one shared StageDef step by step, then has the shots planned and the
// director's advice collected. Messages go to one World and the result to another, so errors are
// counted in the first and pieces looked up in the second. A bad member is reported at its path
// and reading goes on, so one pass can report several faults.
const char* const kStage = "stage";

// Fog distances and surface sizes are kept as written, however odd; only
// numbers the stage's 32-bit drawing would carry as infinity are refused.
constexpr double kLargestDrawn = 1e30;

// Gives false both for an absent key and for one that isn't text, so callers simply return and the
// field keeps its default. The word arrives lower-cased, which is why the comparisons below use
// lower-case words only.
bool readChoice(World& w, const JsonValue& o, const std::string& key, std::string& out, const std::string& path) {
  return readStageChoice(w, o, key, out, path);
}

void readFog(World& w, const JsonValue& o, StageDef& s) {
  const JsonValue* v = o.find("fog");
  if (!v) return;
  // Only false is taken here, and 0, 0 is the stored form of no fog. The value true falls through
  // to the pair reader like any other value.
  if (v->kind == JsonBool && !v->boolean) {
    s.fogNear = s.fogFar = 0;
    return;
  }
  if (!readNumberPair(w, o, "fog", s.fogNear, s.fogFar, kStage, "[near, far] (units from the camera), or false",
                      -kLargestDrawn, kLargestDrawn))
    return;
  // The pair 0, 0 is the off state and stays silent. For example [5, 5] or [9, 2] gets the
  // warning, but the numbers are still stored.
  if (s.fogNear >= s.fogFar && !(s.fogNear == 0 && s.fogFar == 0))
    addWarning(w, "stage.fog",
               "the near distance " + numberText(s.fogNear) + " isn't nearer than the far one " +
                   numberText(s.fogFar) + ": there is no fog");
}

void readHolds(World& w, const JsonValue& o, StageDef& s) {
  std::string holds;
  if (!readChoice(w, o, "holds", holds, kStage)) return;
  // Any other word is an error and leaves the flag as it was.
  if (holds == "key" || holds == "every") s.holdsOnKeyWordsOnly = holds == "key";
  else
    addError(w, "stage.holds",
             "should be \"key\" (the camera holds only where a key word must land: it may move on) or \"every\" "
             "(a hold after every move: before POC-36)");
}

void readLens(World& w, const JsonValue& o, StageDef& s) {
  const JsonValue* v = o.find("lens");
  if (!v) return;
  if (v->kind == JsonText) {
    // The text form is matched in any letter case; a number goes on to the range check below.
    const std::string word = lowerCase(v->text);
    if (word == "isometric" || word == "iso") {
      s.isometric = true;
      // Sits outside the 8 to 100 asked of a written lens, so the isometric flag has to be set
      // along with it.
      s.lens = 1.0;
    } else {
      addError(w, "stage.lens", "should be degrees of view (8 to 100) or \"isometric\"");
    }
    return;
  }
  readNumber(w, o, "lens", s.lens, kStage, 8, 100, " (degrees of view, top to bottom; or \"isometric\")");
}

void readSpike(World& w, const JsonValue& o, StageDef& s) {
  if (!readChoice(w, o, "spike", s.spike, kStage)) return;
  // A refused word stays: the error keeps the scene from rendering anyway.
  if (s.spike != "a" && s.spike != "b") addError(w, "stage.spike", "should be \"a\" or \"b\"");
}

// Takes either a bare number, which sets the strength alone, or an object, which can set the two
// colours as well.
void readFill(World& w, const JsonValue& o, StageDef& s) {
  const JsonValue* v = o.find("fill");
  if (!v) return;
  if (v->kind == JsonNumber) {
    // An infinity or NaN is refused before it is stored, so the earlier strength stays.
    if (std::isfinite(v->number)) s.fillStrength = v->number;
    else addError(w, "stage.fill", "should be a finite number, not " + numberText(v->number));
    return;
  }
  if (v->kind != JsonObject) {
    addError(w, "stage.fill", "should be a number or { \"strength\", \"sky\", \"ground\" }");
    return;
  }
  const std::string path = "stage.fill";
  warnUnknownKeys(w, *v, path, keys::kStageFill);
  readNumber(w, *v, "strength", s.fillStrength, path, 0, 4);
  readColour(w, *v, "sky", s.fillSky, path);
  readColour(w, *v, "ground", s.fillGround, path);
}

// Reads into a local array first: `out` changes only when the whole point was read, so a lamp
// keeps its default place otherwise.
void readV3(World& w, const JsonValue& o, const std::string& key, V3& out, const std::string& path) {
  std::array<double, 3> p{};
  if (readStagePoint(w, o, key, p, path)) out = {p[0], p[1], p[2]};
}

// The kind is settled first because it picks the defaults, and the explicit fields then overwrite
// them. For example { "kind": "sun", "pos": [0, 5, 5] } moves the sun but keeps its target at the
// origin and its own colour.
void readStageLamp(World& w, const JsonValue& o, StageDef& s) {
  const JsonValue* v = o.find("lamp");
  if (!v) return;
  const std::string path = "stage.lamp";
  if (v->kind != JsonObject) {
    addError(w, path, "should be { \"kind\": \"lamp\" | \"sun\" | \"none\", \"pos\", \"target\", ... }");
    return;
  }
  warnUnknownKeys(w, *v, path, keys::kStageLamp);
  // Preset so that an absent or unreadable kind means a plain lamp, with the values StageDef
  // starts with.
  std::string kind = "lamp";
  readChoice(w, *v, "kind", kind, path);
  if (kind == "sun") {
    s.lampKind = 2;
    s.lampPos = {-5, 9, 7};
    s.lampTarget = {0, 0, 0};
    s.lampColour = {1.0, 0.94, 0.85};
  } else if (kind == "none") {
    s.lampKind = 0;
  } else if (kind != "lamp") {
    addError(w, "stage.lamp.kind", stageQuoted(kind) + " isn't a lamp; use \"lamp\", \"sun\" or \"none\"");
  }
  // These must stay below the choice of kind, or the sun's values would wipe out what the file
  // gives. They are read for "none" and for a refused kind too, so their faults are still
  // reported.
  readV3(w, *v, "pos", s.lampPos, path);
  readV3(w, *v, "target", s.lampTarget, path);
  readNumber(w, *v, "angle", s.lampAngle, path, 5, 150, " (degrees: the lamp's cone)");
  readNumber(w, *v, "softness", s.lampSoftness, path, 0, 1);
  readNumber(w, *v, "intensity", s.lampIntensity, path, 0, 10);
  readNumber(w, *v, "warmth", s.lampWarmth, path, 0, 1);
  readColour(w, *v, "color", s.lampColour, path);
  readNumber(w, *v, "area", s.lampArea, path, 0.1, 1000, " (units: the half size the sun's shadows cover)");
  readNumber(w, *v, "shadowSoftness", s.lampShadowSoftness, path, 0, 8);
}

void readTimeOfDay(World& w, const JsonValue& o, StageDef& s) {
  if (!readChoice(w, o, "timeOfDay", s.timeOfDay, kStage)) return;
  // The word is stored before it is checked; applyTimeOfDay returns false for one it doesn't know.
  if (!s.applyTimeOfDay(s.timeOfDay))
    addError(w, "stage.timeOfDay", "should be \"morning\", \"noon\", \"evening\" or \"night\"");
}

void readBacklight(World& w, const JsonValue& o, StageDef& s) {
  const JsonValue* v = o.find("backlight");
  if (!v) return;
  const std::string path = "stage.backlight";
  if (v->kind == JsonBool) {
    s.backlightOn = v->boolean;
    return;
  }
  if (v->kind != JsonObject) {
    addError(w, path, "should be true, or { \"color\", \"intensity\", \"rim\", \"background\" }");
    return;
  }
  // Writing the object is enough to turn the light on; an "on" inside it is read afterwards and
  // can still turn it off.
  s.backlightOn = true;
  warnUnknownKeys(w, *v, path, keys::kBacklight);
  readBool(w, *v, "on", s.backlightOn, path);
  readColour(w, *v, "color", s.backlightColour, path);
  readNumber(w, *v, "intensity", s.backlightIntensity, path, 0, 20);
  readNumber(w, *v, "rim", s.backlightRim, path, 0, 4, " (the light on the layers' edges)");
  readNumber(w, *v, "background", s.backlightBackground, path, 0, 4,
             " (how much of the light shows where nothing is in the way)");
  std::string edges;
  if (!readChoice(w, *v, "rimEdges", edges, path)) return;
  // "top" passes without a change, since it is the default, and only "all" clears the flag.
  if (edges == "all") s.rimOnTopEdgesOnly = false;
  else if (edges != "top")
    addError(w, "stage.backlight.rimEdges",
             "should be \"top\" (the light over the top edges, the default) or \"all\"");
}

// Settles whether there is a sky and its own colours first, then decides whether the time of day
// replaces them. readTimeOfDay must have run by then, because s.timeOfDay is read here.
void readSky(World& w, const JsonValue& o, StageDef& s) {
  const JsonValue* v = o.find("sky");
  if (!v) return;
  const std::string path = "stage.sky";
  if (v->kind == JsonBool) {
    s.skyOn = v->boolean;
  } else if (v->kind == JsonObject) {
    s.skyOn = true;
    warnUnknownKeys(w, *v, path, keys::kSky);
    readBool(w, *v, "on", s.skyOn, path);
    readBool(w, *v, "follow", s.skyFollowsTimeOfDay, path);
    readColour(w, *v, "top", s.skyTop, path);
    readColour(w, *v, "horizon", s.skyHorizon, path);
    readNumber(w, *v, "brightness", s.skyBrightness, path, 0, 8);
  } else {
    addError(w, path,
             "should be true (a sky that follows the time of day), or { \"top\", \"horizon\", \"follow\", "
             "\"brightness\" }");
  }
  // Colours the file gives win over the time of day's.
  const bool coloursGiven = v->kind == JsonObject && (v->find("top") || v->find("horizon"));
  // One given colour is enough to stop both replacements: with "evening" and only "top" written,
  // the horizon keeps its default instead of taking the evening's. An empty time of day and
  // "morning" also leave the colours already in place.
  if (s.skyOn && s.skyFollowsTimeOfDay && !s.timeOfDay.empty() && s.timeOfDay != "morning" && !coloursGiven) {
    V3 top, horizon;
    skyColours(s.timeOfDay, top, horizon);
    s.skyTop = {top.x, top.y, top.z};
    s.skyHorizon = {horizon.x, horizon.y, horizon.z};
  }
}

void readReadable(World& w, const JsonValue& o, StageDef& s) {
  const JsonValue* v = o.find("readable");
  if (!v) return;
  if (v->kind == JsonBool) {
    // The switch form: true stands for 0.16 and false for 0, and a number sets the level directly.
    s.readable = v->boolean ? 0.16 : 0;
    return;
  }
  readNumber(w, o, "readable", s.readable, kStage, 0, 1, " (the least light a lit card gets: 0 off; true = 0.16)");
}

void readBloom(World& w, const JsonValue& o, StageDef& s) {
  const JsonValue* v = o.find("bloom");
  if (!v) return;
  const std::string path = "stage.bloom";
  if (v->kind == JsonNumber) {
    // Kept although out of range: the error stops the render anyway. A
    // number that is not finite is never stored.
    if (std::isfinite(v->number)) s.bloomAmount = v->number;
    // Written as a negated range so that NaN, which fails both comparisons, is reported too.
    if (!(v->number >= 0 && v->number <= 4)) addError(w, path, "should be 0 to 4");
    return;
  }
  if (v->kind == JsonBool) {
    s.bloomAmount = v->boolean ? 0.6 : 0;
    return;
  }
  if (v->kind != JsonObject) {
    addError(w, path, "should be a number (0..4) or { \"amount\", \"threshold\", \"radius\" }");
    return;
  }
  // The same amount as plain true, set before "amount" is read: { "threshold": 1 } alone therefore
  // blooms at 0.6.
  s.bloomAmount = 0.6;
  warnUnknownKeys(w, *v, path, keys::kBloom);
  readNumber(w, *v, "amount", s.bloomAmount, path, 0, 4);
  readNumber(w, *v, "threshold", s.bloomThreshold, path, 0, 4, " (how bright before it blooms, after the exposure)");
  readNumber(w, *v, "radius", s.bloomRadius, path, 0.002, 0.3, " (frame heights)");
}

// Fills only the simple members of the stage. A new setting that depends on another must be read
// after it, as readSky is after readTimeOfDay.
void readSettings(World& w, const JsonValue& o, StageDef& s) {
  readNumber(w, o, "contactShadows", s.contactShadows, kStage, 0, 1,
             " (0 = none; how dark the shadow is where a standing card meets its surface)");
  readColour(w, o, "background", s.background, kStage);
  readFog(w, o, s);
  readNumber(w, o, "exposure", s.exposure, kStage, 0.1, 4);
  readNumber(w, o, "vignette", s.vignette, kStage, 0, 1);
  readNumber(w, o, "grain", s.grain, kStage, 0, 0.2);
  readNumber(w, o, "handheld", s.handheld, kStage, 0, 0.1, " (units of breathing drift)");
  readBool(w, o, "boil", s.boil, kStage);
  readHolds(w, o, s);
  readLens(w, o, s);
  readSpike(w, o, s);
  readFill(w, o, s);
  readStageLamp(w, o, s);
  readTimeOfDay(w, o, s);
  readBacklight(w, o, s);
  readSky(w, o, s);
  readReadable(w, o, s);
  readBloom(w, o, s);
}

// Expects a lower-cased word. A new kind also needs adding to the error text in readSurfaces and,
// if its size or place differs, to the defaults there.
bool knownSurfaceKind(const std::string& kind) {
  return kind == "floor" || kind == "table" || kind == "wall" || kind == "board" || kind == "map";
}

// An entry that isn't an object is skipped, but one with faulty fields is still added, so the list
// can be shorter than the file's. Paths use the file's index, not the position in s.surfaces.
void readSurfaces(World& w, const World& target, const JsonValue& o, StageDef& s) {
  const JsonValue* list = o.find("surfaces");
  if (!list) return;
  if (list->kind != JsonList) {
    addError(w, "stage.surfaces", "should be a list");
    return;
  }
  // Gathered once, so that checking each "look" is a set lookup and not a walk over all the
  // pieces.
  std::unordered_set<std::string> pieceNames;
  for (const Piece& p : target.pieces) pieceNames.insert(p.name);
  // How many surfaces so far have each name: a name used again is one
  // error on each later surface (not one per earlier one, which would grow
  // with the square of a long list).
  std::unordered_map<std::string, int> names;
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& e = list->items[i];
    const std::string path = "stage.surfaces[" + std::to_string(i) + "]";
    if (e.kind != JsonObject) {
      addError(w, path, "should be { \"name\", \"kind\", ... }");
      continue;
    }
    warnUnknownKeys(w, e, path, keys::kSurface);
    StageSurface f;
    readChoice(w, e, "kind", f.kind, path);
    if (f.kind.empty()) f.kind = "floor";
    if (!knownSurfaceKind(f.kind))
      addError(w, path + ".kind", stageQuoted(f.kind) + " isn't a surface; use floor, table, wall, board or map");
    // An unnamed surface is called after its kind, so two unnamed walls clash and the second gets
    // the duplicate name error.
    f.name = f.kind;
    readText(w, e, "name", f.name, path);
    // Defaults by kind, set before the fields below so that written values win. A table or map
    // keeps what StageSurface starts with. For a wall or board, `depth` holds the height of the
    // upright face.
    if (f.kind == "wall") {
      f.width = 8, f.depth = 4, f.z = -0.66;
    } else if (f.kind == "board") {
      f.width = 1.6, f.depth = 1.0, f.height = 0.3, f.z = -0.6;
    } else if (f.kind == "floor") {
      f.width = 40, f.depth = 40;
    }
    readNumber(w, e, "x", f.x, path, -1000, 1000);
    readNumber(w, e, "z", f.z, path, -1000, 1000);
    readNumber(w, e, "height", f.height, path, -1000, 1000);
    const bool sized = readNumberPair(w, e, "size", f.width, f.depth, path,
                                      "[width, depth] (or [width, height] for a wall or board), units",
                                      -kLargestDrawn, kLargestDrawn);
    // Warns only about a size that was read from the file; the surface is kept all the same.
    if (sized && (f.width == 0 || f.depth == 0))
      addWarning(w, path + ".size",
                 "a surface " + numberText(f.width) + " by " + numberText(f.depth) +
                     " units has no area: nothing of it shows");
    readNumber(w, e, "turn", f.turn, path, -360, 360);
    readText(w, e, "look", f.look, path);
    readColour(w, e, "color", f.colour, path);
    readNumber(w, e, "crinkle", f.crinkle, path, 0, 1);
    readBool(w, e, "shown", f.shown, path);
    readNumber(w, e, "through", f.through, path, 0, 1, " (the light from behind it lets through)");
    readNumber(w, e, "glow", f.glow, path, 0, 20);
    // An empty look means none was asked for. Otherwise it must match a piece's name exactly,
    // letter case included.
    if (!f.look.empty() && !pieceNames.count(f.look))
      addError(w, path + ".look", "there's no piece called " + stageQuoted(f.look));
    // The count is tested before it goes up: the first "desk" sees 0 and passes, the second sees 1
    // and the third 2, which makes two errors.
    if (names[f.name]++ > 0) addError(w, path + ".name", "two surfaces are called " + stageQuoted(f.name));
    s.surfaces.push_back(std::move(f));
  }
}

// The members of a stage object; cards from entry firstBookEntry on were
// made by the book.
void readMembers(World& w, World& target, const JsonValue& value, std::size_t firstBookEntry) {
  if (value.kind != JsonObject) {
    addError(w, kStage,
             "should be { \"surfaces\": [ ... ], \"cards\": [ ... ], \"lamp\": { ... }, \"shots\": [ ... ] }");
    return;
  }
  // Built apart from the target and attached near the end, so target.stage is untouched while the
  // members are read. The cards step still gets `target` itself and may rewrite its figures' walks
  // and turns.
  auto stage = std::make_shared<StageDef>();
  StageDef& s = *stage;
  warnUnknownKeys(w, value, kStage, keys::kStage);
  readSettings(w, value, s);
  readLightChanges(w, value, s);
  readSurfaces(w, target, value, s);
  readStageCards(w, target, value, s, firstBookEntry);
  readStageShots(w, value, s);
  // Guarantees at least one shot before planning, whether "shots" was absent, empty or yielded
  // nothing. The zero blend goes with it being the first shot, with none before it to blend from.
  if (s.shots.empty()) {
    StageShot wide;
    wide.name = "wide";
    wide.kind = ShotWide;
    wide.blend = 0;
    s.shots.push_back(std::move(wide));
  }
  // Must come before addShotLieEvents, which takes its event times from the planned moves.
  planShots(s, target.duration);
  addShotLieEvents(s);
  // Attached before the director checks, which are given only the target. The reference `s` stays
  // valid, as moving the pointer doesn't move the StageDef.
  target.stage = std::move(stage);
  // A stage with faults gets no advice: the faults come first. Its own
  // faults went to `w`, so that is the World whose errors count.
  if (w.errors.empty())
    for (const std::string& note : runDirectorChecks(target)) addWarning(w, kStage, note);
}

}  // namespace

void readStage(World& messages, World& target, const JsonValue& value) {
  // Without a book the value is read as it stands, and none of its cards are marked as made by
  // one.
  if (!value.find("book")) {
    readStageDef(messages, target, value);
    return;
  }
  std::vector<std::string> spreads;
  const JsonValue expanded = readBook(messages, target, value, spreads);
  // The book's cards follow the file's own. Counting entries (not the cards
  // read) keeps a dropped card of the file's from passing a book card off
  // as the file's own.
  const JsonValue* own = value.find("cards");
  // With three entries in the file's own "cards", entries 0 to 2 are the file's and those from 3
  // on are the book's. When "cards" is absent or isn't a list the count is 0, so every card counts
  // as the book's.
  readMembers(messages, target, expanded, own && own->kind == JsonList ? own->items.size() : 0);
  // Done last because readMembers creates the StageDef; the pointer can still be null if the
  // expanded value wasn't an object.
  if (target.stage) target.stage->bookSpreads = std::move(spreads);
}

// The cast gives the largest size_t, an index no list entry reaches, so no card is marked as made
// by the book.
void readStageDef(World& w, World& target, const JsonValue& value) { readMembers(w, target, value, std::size_t(-1)); }

}  // namespace deduv
