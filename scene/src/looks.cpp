/*
 * Turns the scene's words for captions, folds, cuts, entrances and piece settings into the numbers
 * the rest of the program works with. Each reader looks up its key, checks the shape of the value,
 * and matches names without regard to case. Problems are added to the world as errors or warnings
 * and reading goes on, so one bad value doesn't stop the scene. Outputs belong to the caller and
 * hold its defaults beforehand: a missing key leaves them alone, and so, in most cases, does a
 * name that isn't known.
 */
#include "scene/looks.h"

#include "scene/fields.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <string_view>

#include "deduv/piece_motion.h"

namespace deduv {

namespace {

// readText without the copy: a view of the value's text, which lives as
// long as the tree. The same error when the value is not text.
bool readTextView(World& world, const JsonValue& object, std::string_view key, std::string_view& out,
                  const ObjectPath& path) {
  const JsonValue* t = object.find(key);
  if (!t) return false;
  if (t->kind == JsonText) {
    out = t->text;
    return true;
  }
  std::string unused;
  return readTextValue(world, *t, key, unused, path);
}

std::string lowered(std::string_view text) { return lowerCase(std::string(text)); }

}  // namespace

// True when a style was settled: 0 for plain, 1 to 6 for the cards, 7 and 8 for bubbles. A wrong
// detail, such as an unknown tape, is reported and replaced by a default, and the result is still
// true; only a missing key, a wrong kind of value or an unknown style name gives false.
bool readCaptionStyle(World& world, const JsonValue& object, const std::string& path, int32_t& style, int32_t& tape,
                      int32_t& tapeAt, std::array<double, 3>& colour) {
  const JsonValue* v = object.find("captionStyle");
  if (!v) return false;
  using namespace std::string_view_literals;
  // The path is put together only for a message. The names are views of
  // the file's texts, compared lower-cased in place; a message shows them
  // lower-cased.
  const ObjectPath kp(path, "captionStyle");
  // These defaults also serve the short form: "captionStyle": "card" alone gives card 1 with clear
  // tape at the top.
  std::string_view name, deduvName = "plain"sv, tapeName = "clear"sv, placeName = "top"sv;
  bool isObject = false;
  if (v->kind == JsonText) {
    name = v->text;
  } else if (v->kind == JsonObject) {
    isObject = true;
    static const KeyNames kKeys{keys::kCaptionStyle};
    warnUnknownKeys(world, *v, kp, kKeys);
    readTextView(world, *v, "style", name, kp);
    // An object that gives only a tape or a colour, say, is still a card.
    if (name.empty()) name = "card"sv;
    readTextView(world, *v, "deduv", deduvName, kp);
    readTextView(world, *v, "tape", tapeName, kp);
    readTextView(world, *v, "tapeAt", placeName, kp);
    // Read before the style is known, so a given colour reaches the caller whichever style
    // follows.
    readColour(world, *v, "color", colour, kp);
  } else {
    addError(world, kp.text(),
             "should be \"plain\", \"card\" or { \"style\": \"card\", \"deduv\", \"tape\", \"tapeAt\", \"color\" }");
    return false;
  }

  const std::string_view n = name;
  if (lowerCaseIs(n, "plain"sv) || lowerCaseIs(n, "text"sv)) {
    // Plain leaves tape and tapeAt at the caller's values; nothing is reported about them.
    style = 0;
    return true;
  }
  if (lowerCaseIs(n, "bubble"sv) || lowerCaseIs(n, "speech"sv)) {
    std::string_view tail = "left"sv;
    // Only the object form can name a tail; the short form always gets the left one.
    if (isObject) readTextView(world, *v, "tail", tail, kp);
    if (!lowerCaseIs(tail, "left"sv) && !lowerCaseIs(tail, "right"sv)) {
      addError(world, kp.text() + ".tail",
               "should be \"left\" or \"right\" (the tail at the bubble's bottom left or right)");
      tail = "left"sv;
    }
    style = lowerCaseIs(tail, "right"sv) ? 8 : 7;
    tape = 0;
    // A bubble is white unless the object has a "color" key, whatever colour the caller passed in.
    // The test is for the key's presence, so a colour read above isn't overwritten.
    if (!(isObject && v->find("color"))) colour = {1, 1, 1};
    return true;
  }
  if (lowerCaseIs(n, "card"sv)) {
    static constexpr std::string_view kDeduvs[] = {"plain", "ruled", "grid", "fibre", "blue-lined", "notepad"};
    int number = 0;
    // The number is the place in the list counted from 1: "grid" is at index 2, so it gives 3.
    // Reordering the list would change the style numbers.
    for (int i = 0; i < 6; ++i)
      if (lowerCaseIs(deduvName, kDeduvs[i])) number = i + 1;
    // The other spelling of "fibre", which is at index 3 and so also gives 4.
    if (lowerCaseIs(deduvName, "fiber"sv)) number = 4;
    if (number == 0) {
      addError(world, kp.text() + ".deduv",
               joinText({"\"", lowered(deduvName),
                         "\" isn't a card deduv; use \"plain\", \"fibre\", \"ruled\", \"blue-lined\", \"grid\" or "
                         "\"notepad\""}));
      // Falls back to the first card, so the caption still gets a card after the error.
      number = 1;
    }
    style = number;
    const std::string_view t = tapeName;
    if (lowerCaseIs(t, "none"sv)) tape = 0;
    else if (lowerCaseIs(t, "clear"sv)) tape = 1;
    else if (lowerCaseIs(t, "masking"sv)) tape = 2;
    else {
      addError(world, kp.text() + ".tape", "should be \"clear\", \"masking\" or \"none\"");
      tape = 1;
    }
    const std::string_view at = placeName;
    if (lowerCaseIs(at, "top"sv)) tapeAt = 0;
    else if (lowerCaseIs(at, "corners"sv)) tapeAt = 1;
    else if (lowerCaseIs(at, "ends"sv)) tapeAt = 2;
    else {
      addError(world, kp.text() + ".tapeAt", "should be \"top\", \"corners\" or \"ends\"");
      tapeAt = 0;
    }
    return true;
  }
  addError(world, kp.text(),
           joinText({"\"", lowered(name), "\" isn't a caption style; use \"plain\", \"card\" or \"bubble\""}));
  return false;
}

// out is written only for a known name, 1 for clean and 0 for crinkle; otherwise it keeps the
// caller's value and the result is false.
bool readFold(World& world, const JsonValue& object, const ObjectPath& path, int32_t& out) {
  std::string name;
  if (!readText(world, object, "fold", name, path)) return false;
  const std::string low = lowerCase(name);
  if (low == "crinkle" || low == "clean") {
    out = low == "clean" ? 1 : 0;
    return true;
  }
  addError(world, path.keyPathTo("fold"), "\"" + name + "\" isn't a fold style; use \"crinkle\" or \"clean\"");
  return false;
}

}  // namespace deduv

namespace deduv {
namespace {

// Whether the name is the key once lower-cased with ' ' and '_' read as
// '-': compared in place, as every entrance and exit asks.
bool isStyleKey(std::string_view name, std::string_view key) {
  // Each character is replaced by exactly one other, so names of different lengths can't match.
  // The key must already be lower case with dashes: "Slide From_Left" matches "slide-from-left".
  if (name.size() != key.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    else if (c == ' ' || c == '_') c = '-';
    if (c != key[i]) return false;
  }
  return true;
}

// Kept well clear of the table's ordinary ids, 0 to 8. readEntrance turns them into style 7 plus a
// set number, so they never reach its outputs.
constexpr int32_t kFoldStyle = 1000, kCrumpleStyle = 1001, kPlaneStyle = 1002;

}  // namespace

// Gives -1 for a name not in the table. The result can also be one of the fold, crumple or plane
// ids above, which a caller has to translate as readEntrance does.
int32_t entranceStyleId(const std::string& name, const std::string& look) {
  // One id for each look: "thump" is 8 in general but 5 on a whiteboard. The whiteboard column
  // holds no fold, crumple or plane ids, so those animations don't arise there.
  struct Row {
    std::string_view name;
    int32_t deduv, whiteboard;
  };
  static constexpr Row kRows[] = {
      {"none", 0, 0},
      {"cut", 0, 0},
      {"pop", 5, 5},
      {"fade", 7, 7},
      {"thump", 8, 5},
      {"stamp", 8, 5},
      {"drop", 6, 7},
      {"slide-from-left", 1, 7},
      {"slide-to-left", 1, 7},
      {"slide-left", 1, 7},
      {"left", 1, 7},
      {"slide-from-right", 2, 7},
      {"slide-to-right", 2, 7},
      {"slide-right", 2, 7},
      {"right", 2, 7},
      {"slide-from-top", 3, 7},
      {"slide-to-top", 3, 7},
      {"slide-top", 3, 7},
      {"top", 3, 7},
      {"slide-from-bottom", 4, 7},
      {"slide-to-bottom", 4, 7},
      {"slide-bottom", 4, 7},
      {"bottom", 4, 7},
      {"draw", 5, 7},
      {"draw-on", 5, 7},
      {"wipe", 1, 7},
      {"unfold", kFoldStyle, 7},
      {"fold", kFoldStyle, 7},
      {"uncrumple", kCrumpleStyle, 7},
      {"crumple", kCrumpleStyle, 7},
      {"fly-in", kPlaneStyle, 7},
      {"fly-out", kPlaneStyle, 7},
      {"airplane", kPlaneStyle, 7},
      {"deduv-airplane", kPlaneStyle, 7},
  };
  // The rows grouped by their names' lengths (no name repeats, so the
  // order within a group doesn't matter): a name is compared only with
  // the few of its own length.
  constexpr std::size_t kLongest = [] {
    std::size_t longest = 0;
    for (const Row& r : kRows) longest = std::max(longest, r.name.size());
    return longest;
  }();
  struct Groups {
    // Row numbers and offsets are kept in single bytes, so the table must stay below 256 rows.
    std::array<uint8_t, std::size(kRows)> rows{};
    std::array<uint8_t, kLongest + 2> at{};  // length n's rows: rows[at[n], at[n + 1])
  };
  // Built once, on the first call; the language makes that safe when several threads arrive
  // together.
  static const Groups kByLength = [] {
    Groups g;
    std::size_t k = 0;
    for (std::size_t n = 0; n <= kLongest; ++n) {
      // Nothing is shorter than three letters, so at[3] is 0; "cut", "pop" and "top" fill rows[0]
      // to rows[2], and at[4] is 3. A length that no name has gets an empty range.
      g.at[n] = uint8_t(k);
      for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (kRows[i].name.size() == n) g.rows[k++] = uint8_t(i);
    }
    // The end of the longest group, so that the lookup can read at[n + 1] for every length it
    // accepts.
    g.at[kLongest + 1] = uint8_t(k);
    return g;
  }();
  // Must come before the lookup: a longer name would index past the end of at.
  if (name.size() > kLongest) return -1;
  const bool whiteboard = look == "whiteboard";
  for (std::size_t k = kByLength.at[name.size()]; k < kByLength.at[name.size() + 1]; ++k) {
    const Row& r = kRows[kByLength.rows[k]];
    if (isStyleKey(name, r.name)) return whiteboard ? r.whiteboard : r.deduv;
  }
  return -1;
}

// Reads one entrance or exit, given as a style name or as an object. Every output keeps the
// caller's value if the key is missing, the value has the wrong shape or the style isn't known,
// since nothing is written until the name has been resolved.
void readEntrance(World& world, const JsonValue& object, std::string_view key, int32_t& style, double& seconds,
                  const std::string& path, int32_t& set, double& setHold) {
  const JsonValue* v = object.find(key);
  if (!v) return;
  // The path is put together only for a message.
  const ObjectPath kp(path, key);
  std::string name;
  // A duration of -1 means none was given, which is told apart from a given 0 further down.
  double duration = -1, setNumber = 1;
  if (v->kind == JsonText) {
    name = v->text;
  } else if (v->kind == JsonObject) {
    static const KeyNames kKeys{keys::kEntrance};
    warnUnknownKeys(world, *v, kp, kKeys);
    if (!v->find("style")) {
      addError(world, kp.text(), "needs \"style\"");
      return;
    }
    if (!readText(world, *v, "style", name, kp)) return;
    readNumber(world, *v, "duration", duration, kp, 0, 60, " (seconds)");
    readNumber(world, *v, "set", setNumber, kp, 1, 3, "");
  } else {
    addError(world, kp.text(), std::string("should be a style name like \"pop\", not ") + v->kindName());
    return;
  }

  int32_t id = entranceStyleId(name, world.look);
  if (id < 0) {
    addError(world, kp.text(),
             "\"" + name +
                 "\" isn't a style; use one of: cut, pop, fade, drop, slide-from-left, slide-from-right, "
                 "slide-from-top, slide-from-bottom, draw, wipe, unfold, fold, uncrumple, crumple, fly-in, fly-out");
    return;
  }
  // Swapped before the fold and crumple branch, so a plane takes the same path as a crumple. It
  // gets the first set, whatever "set" said.
  if (id == kPlaneStyle) {
    addWarning(world, kp.text(), "the deduv plane (\"" + name + "\") is off for now; it uses the crumple instead");
    id = kCrumpleStyle;
    setNumber = 1;
  }
  // -1 stands for no fold or crumple set, and clears whatever the caller had; the branch below
  // puts in a real one.
  set = -1;
  if (id == kFoldStyle || id == kCrumpleStyle) {
    const int m = int(std::round(setNumber));  // halves away from zero
    // Folds use sets 0 to 2 and crumples 3 to 5: "set": 2 gives 1 for an unfold and 4 for an
    // uncrumple.
    const int k = id == kFoldStyle ? m - 1 : m + 2;
    const double natural = foldAnimSeconds(k);
    set = k;
    // Unlike the ordinary styles below, a duration of 0 counts as not given here and the set's
    // natural length is used.
    seconds = duration > 0 ? duration : natural;
    // The hold stretches with the duration: 5 at the natural length, 10 when the animation is
    // given twice that. The tiny lower bound avoids dividing by zero.
    setHold = seconds * 5 / std::max(natural, 0.000001);
    // The same id as "fade"; it is the set number that marks a fold or crumple.
    style = 7;
    return;
  }
  if (v->kind == JsonObject && v->find("set"))
    addWarning(world, kp.text(), "\"set\" is only for unfold / uncrumple / fly-in (and their exits)");
  // Without a duration the caller's seconds stand; a given 0 is taken as it is.
  if (duration >= 0) seconds = duration;
  style = id;
}

// Gives -1 for an unknown name and leaves the message to the caller.
int32_t readCut(const std::string& text) {
  if (lowerCaseIs(text, "torn")) return 0;
  if (lowerCaseIs(text, "clean")) return 1;
  if (lowerCaseIs(text, "card")) return 2;
  return -1;
}

// Scene names of the flat item's fields: edge edgeThickness, roughness
// edgeRoughness, waviness edgeWaviness, pieceTexture textureAmount, crinkle
// deduvTexture, shadow shadowStrength, clipStopMotion spareHold, cut kind,
// fold foldMode.
void readPieceDeduv(World& world, const JsonValue& item, const std::string& path, FlatItem& flat) {
  const JsonValue* v = item.find("deduv");
  if (!v) return;
  const ObjectPath kp(path, "deduv");
  if (v->kind != JsonObject) {
    addError(world, kp.text(), "should be an object { ... }");
    return;
  }
  static const KeyNames kKeys{keys::kPieceDeduv};
  warnUnknownKeys(world, *v, kp, kKeys);
  // In this order; each key a literal, so its mask bit is worked out at
  // compile time (most pieces give few of them).
  double crinkle = -1;
  readNumber(world, *v, "edge", flat.edgeThickness, kp, 0, 0.1, " (screen widths)");
  readNumber(world, *v, "roughness", flat.edgeRoughness, kp, 0, 2);
  readNumber(world, *v, "waviness", flat.edgeWaviness, kp, 0, 2);
  readNumber(world, *v, "pieceTexture", flat.textureAmount, kp, 0, 3);
  readNumber(world, *v, "grain", flat.grain, kp, 0, 2);
  readNumber(world, *v, "textureSize", flat.textureSize, kp, 0.5, 4);
  readNumber(world, *v, "crinkle", crinkle, kp, 1, 9);
  readNumber(world, *v, "textureFlicker", flat.textureFlicker, kp, 0, 24, " (frames at 24 fps)");
  readNumber(world, *v, "stopMotion", flat.stopMotion, kp, 1, 24, " (frames at 24 fps)");
  readNumber(world, *v, "clipStopMotion", flat.spareHold, kp, 1, 24, " (frames at 24 fps)");
  readNumber(world, *v, "wiggle", flat.wiggle, kp, 0, 10, " (degrees)");
  readNumber(world, *v, "wander", flat.wander, kp, 0, 1);
  readNumber(world, *v, "shadow", flat.shadowStrength, kp, 0, 1);
  readNumber(world, *v, "shadowAngle", flat.shadowAngle, kp, -180, 180, " (degrees)");
  readNumber(world, *v, "shadowDistance", flat.shadowDistance, kp, 0, 0.2);
  readNumber(world, *v, "shadowBlur", flat.shadowBlur, kp, 0, 1);
  // Read through a double because the field is a whole number; the fraction is dropped, so 3.7
  // gives 3. Without the key crinkle is still -1 and the field keeps its value.
  if (crinkle >= 1) flat.deduvTexture = int32_t(crinkle);
  readFold(world, *v, kp, flat.foldMode);

  // On a whiteboard the cut and the lift are still read, so mistakes in them are reported, but
  // they don't change the piece.
  const bool deduvLook = world.look != "whiteboard";
  std::string cutName;
  if (readText(world, *v, "cut", cutName, kp)) {
    const int32_t cut = readCut(cutName);
    if (cut < 0)
      addError(world, kp.text() + ".cut", "\"" + cutName + "\" isn't a cut; use \"torn\", \"clean\" or \"card\"");
    else if (deduvLook)
      flat.kind = cut;
  }
  // Read into a copy, so that flat.lift can stay as it was on a whiteboard.
  double lift = flat.lift;
  if (readNumber(world, *v, "lift", lift, kp, 0, 1) && deduvLook) flat.lift = lift;
  readNumber(world, *v, "overshoot", flat.overshoot, kp, 0, 2);
}

}  // namespace deduv
