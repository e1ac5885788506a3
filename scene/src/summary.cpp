/*
 * Turns a loaded World into the text of a check: error lines, then warning lines, then a JSON
 * summary of the scene. checkReport is the entry point; it marks warnings that match the
 * director's advice and then appends what worldSummaryJson returns, unless the world is unread.
 * worldSummaryJson gathers settings into small objects and hands each list to a function that
 * writes one element, mostly on a single line. Numbers with a fraction go through num, which the
 * stage part of the summary shares, so they look the same throughout. Nothing here changes the
 * World.
 */
#include "scene/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/printable.h"
#include "scene/director_checks.h"
#include "summary_json.h"
#include "shared_helpers.h"

namespace deduv {
namespace summary {

// Writes a number with at most six significant digits and no trailing zeros: 0.1234567 becomes
// 0.123457 and 1234567 becomes 1.23457e+06. Two values that differ only beyond the sixth digit
// therefore read the same. JSON has no way to write infinity or NaN, so those become null.
std::string num(double x) {
  if (!std::isfinite(x)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

// Always writes three entries, because a component that is not finite turns into null instead of
// being dropped.
std::string num3(const std::array<double, 3>& c) {
  std::string out = "[";
  for (int i = 0; i < 3; ++i) out.append(i ? ", " : "").append(num(c[i]));
  return out.append("]");
}

}  // namespace summary

using summary::num;
using summary::num3;

namespace {

// A small writer of one object per line group, fields separated by commas.
struct Obj {
  // Indent of the closing brace; the fields are placed two spaces deeper.
  std::string indent;
  std::string body;
  // The value must be finished JSON text; only the key is quoted here. The comma goes in front of
  // each field after the first, so no comma is left hanging at the end.
  void field(const std::string& key, const std::string& value) {
    if (!body.empty()) body += ",\n";
    body += indent + "  " + quoteJsonString(key) + ": " + value;
  }
  // The line break after the opening brace is added here and not by the first field. An object
  // without fields would thus hold a blank line, and worldSummaryJson writes "{}" itself when
  // there is no data.
  std::string close() const { return "{\n" + body + "\n" + indent + "}"; }
};

// One line per piece, so a scene of many pieces stays readable.
std::string motion(int32_t style, double seconds, int32_t set, double hold) {
  // Used for both entrance and exit. pieceLine fills "set" and "hold" from the fold-in members for
  // the entrance and from the fold-out members for the exit.
  return "{\"style\": " + std::to_string(style) + ", \"seconds\": " + num(seconds) + ", \"set\": " +
         std::to_string(set) + ", \"hold\": " + num(hold) + "}";
}

// Writes one piece on one line. The fields at the start and end are common to all pieces, and
// those between depend on what the piece holds. These blocks test the piece's own members rather
// than the kind word, so a piece can carry fields from more than one of them.
std::string pieceLine(const Piece& p) {
  const FlatItem& f = p.flat;
  const PieceClip& clip = p.clip();
  // Text is recognised by not being empty, so a piece with an empty string is described as one of
  // the other kinds.
  const bool text = !p.text.empty();
  // The first match wins, so the order of the tests decides. A piece with both an outline and an
  // emoji reads "shape", and one with animation 2 reads "frames" even if it is also a part.
  // "picture" is what remains when nothing else fits.
  const char* kind = text                    ? "text"
                     : p.animation == 2        ? "frames"
                     : p.part >= 0             ? "part"
                     : p.hasOutline            ? "shape"
                     : p.madePicture           ? "stamp"
                     : !clip.emojiStem.empty() ? "emoji"
                                               : "picture";
  // Marks the pieces that get a "color" field further down. It is separate from the kind: a piece
  // called "frames" still counts as made if it has an outline, for instance.
  const bool made = p.part >= 0 || p.hasOutline || p.madePicture || !clip.emojiStem.empty();
  std::string s = "{\"name\": " + quoteJsonString(p.name) + ", \"index\": " + std::to_string(p.index) + ", \"kind\": \"" +
                  kind + "\"";
  if (text) {
    s += ", \"text\": " + quoteJsonString(p.text) + ", \"line\": " + std::to_string(p.line) + ", \"lines\": " +
         std::to_string(p.lineCount) + ", \"font\": " + std::to_string(p.font) +
         ", \"letters\": " + boolText(p.letters) + ", \"captionStyle\": [" + std::to_string(p.captionStyle) + ", " +
         std::to_string(p.tape) + ", " + std::to_string(p.tapeAt) + "], \"freeText\": " + boolText(p.freeText) +
         ", \"captionOf\": " + std::to_string(p.captionOf) + ", \"linked\": " + boolText(p.linked);
  } else {
    s += ", \"picture\": " + quoteJsonString(p.picture) + ", \"pictureSize\": [" + std::to_string(p.pictureWidth) + ", " +
         std::to_string(p.pictureHeight) + "], \"missing\": " + boolText(p.missing);
  }
  // The animation name is left blank when the piece's animation is 0, even if the clip still holds
  // a name.
  if (!clip.emojiStem.empty())
    s += ", \"emoji\": " + quoteJsonString(clip.emojiStem) + ", \"animation\": " +
         quoteJsonString(p.animation ? clip.animationName : "") + ", \"play\": " + std::to_string(clip.play) +
         ", \"holdFrame\": " + std::to_string(clip.holdFrame) + ", \"tone\": " + std::to_string(clip.tone) +
         ", \"frameCount\": " + std::to_string(clip.frameCount);
  // objectPart is asked only when the part number is 0 or more. Keep the call inside this test,
  // since other pieces have no part to describe.
  if (p.part >= 0)
    s += ", \"part\": [" + std::to_string(p.part) + ", " + std::to_string(p.partCount) + "], \"partName\": " +
         quoteJsonString(p.objectPart().partName) + ", \"rasterSize\": " + std::to_string(p.objectPart().rasterSize);
  if (p.figure >= 0)
    s += ", \"figure\": [" + std::to_string(p.figure) + ", " + std::to_string(p.figurePart) + "]";
  if (made)
    s += ", \"color\": [" + num(p.color[0]) + ", " + num(p.color[1]) + ", " + num(p.color[2]) + "]";
  if (p.animation == 2)
    s += ", \"video\": " + boolText(p.video) + ", \"loop\": " + boolText(p.loop) + ", \"in\": " + num(clip.clipIn) +
         ", \"out\": " + num(clip.clipOut) + ", \"rate\": " + num(clip.framesRate) +
         ", \"frameCount\": " + std::to_string(clip.frameCount);
  s += ", \"at\": [" + num(p.x) + ", " + num(p.y) + "], \"size\": " + num(p.size) + ", \"appear\": " +
       num(p.appear) + ", \"disappear\": " + num(p.disappear) +
       ", \"entrance\": " + motion(f.enter, f.enterFrames, f.foldIn, f.foldInPace) +
       ", \"exit\": " + motion(f.exit, f.exitFrames, f.foldOut, f.foldOutPace) + ", \"cut\": " +
       std::to_string(f.kind) + ", \"lift\": " + num(f.lift) + ", \"seed\": " + std::to_string(f.seed);
  // Pieces that do not travel leave the whole field out. The clamp keeps the lookup inside the
  // four names, so a style of 7 reads "hop-walk" and a negative one reads "none".
  if (p.travelStyle != 0) {
    static const char* const kTravel[] = {"none", "hop", "walk", "hop-walk"};
    s += ", \"travel\": {\"style\": \"" + std::string(kTravel[std::clamp(p.travelStyle, 0, 3)]) +
         "\", \"stops\": [" + std::to_string(p.travelFrom) + ", " + std::to_string(p.travelTo) +
         "], \"path\": " + std::to_string(p.travelPath) + ", \"land\": [" + num(p.landX) + ", " + num(p.landY) +
         "], \"start\": " + num(p.travelStart) + ", \"end\": " + num(p.travelEnd) + "}";
  }
  return s + "}";
}

// One route: its ends, look and timing, then each mark as [kind, x, y, time].
std::string pathLine(const PathPiece& p) {
  // The points of the drawn route are only counted, while its marks are written out in full below.
  // "from" and "to" are positions, and "stops" holds the stop numbers at either end.
  std::string s = "{\"name\": " + quoteJsonString(p.name) + ", \"index\": " + std::to_string(p.pieceIndex) +
                  ", \"stops\": [" + std::to_string(p.fromStop) + ", " + std::to_string(p.toStop) + "], \"from\": [" +
                  num(p.fromX) + ", " + num(p.fromY) + "], \"to\": [" + num(p.toX) + ", " + num(p.toY) +
                  "], \"shape\": " + quoteJsonString(p.shape) + ", \"amount\": " + num(p.amount) + ", \"style\": " +
                  quoteJsonString(p.style) + ", \"size\": " + num(p.size) + ", \"arrow\": " + boolText(p.arrow) +
                  ", \"color\": " + num3(p.colour) + ", \"points\": " + std::to_string(p.pointsX.size()) +
                  ", \"length\": " + num(p.length) + ", \"appear\": " + num(p.appear) + ", \"finish\": " +
                  num(p.finish) + ", \"disappear\": " + num(p.disappear) + ", \"marks\": [";
  for (std::size_t i = 0; i < p.marks.size(); ++i) {
    const PathMark& m = p.marks[i];
    // One operand has to be a std::string here, because two plain character pointers cannot be
    // added. The same wrapper appears in the other loops where a literal follows the separator.
    s += std::string(i ? ", " : "") + "[" + std::to_string(m.kind) + ", " + num(m.x) + ", " + num(m.y) + ", " +
         num(m.t) + "]";
  }
  return s + "]}";
}

// One line per figure: where its part pieces are, its people and its
// actions with the times the reader settled.
std::string figureLine(const Figure& f) {
  // "partPieces" holds the first piece and a count, not a first and last: [10, 4] means pieces 10
  // to 13. People and bones are given only as counts.
  std::string s = "{\"name\": " + quoteJsonString(f.name) + ", \"body\": " + quoteJsonString(f.body) + ", \"index\": " +
                  std::to_string(f.pieceIndex) + ", \"partPieces\": [" + std::to_string(f.firstPartPiece) + ", " +
                  std::to_string(f.partCount) + "], \"people\": " + std::to_string(f.members.size()) +
                  ", \"bones\": " + std::to_string(f.bones.size()) + ", \"at\": [" + num(f.x) + ", " + num(f.y) +
                  "], \"scale\": " + num(f.scale) + ", \"startsWithProps\": " + boolText(f.startsWithProps) +
                  ", \"actions\": [";
  for (std::size_t i = 0; i < f.actions.size(); ++i) {
    const FigureAction& a = f.actions[i];
    // "until" is the stored value, while "end" is what endTime works out for the action, so the
    // two may differ.
    s += std::string(i ? ", " : "") + "{\"do\": " + quoteJsonString(a.verb) + ", \"at\": " + num(a.at) +
         ", \"until\": " + num(a.until) + ", \"end\": " + num(a.endTime());
    // The target, turn and side are written only when they say something: a target only if the
    // action has one, a direction only for the verb "turn", and a side only when it is not "near".
    // A missing "side" therefore means "near".
    if (a.hasTo) s += ", \"to\": [" + num(a.toX) + ", " + num(a.toY) + "]";
    if (a.verb == "turn") s += ", \"turn\": " + std::to_string(a.turnDirection);
    if (a.side != "near") s += ", \"side\": " + quoteJsonString(a.side);
    s += "}";
  }
  return s + "]}";
}

// The position in this table is the transition number, so new names belong at the end, and the
// bound of 8 in transitionName must grow with them.
const char* const kTransitionNames[] = {"move", "curtain", "edge-wipe", "cut", "wipe", "center-punch", "edge-roll",
                                       "fly-through"};

// A number without a name comes back as its digits, for example "9", so an unexpected value stays
// visible. Callers put the result between quotes without escaping it, which means names in the
// table must not contain quote marks.
std::string transitionName(int32_t t) {
  return t >= 0 && t < 8 ? kTransitionNames[t] : std::to_string(t);
}

// One line per stop. Travel is the flight into the stop as timed: from the
// previous stop's leaving to this arrival.
std::string stopLine(const std::vector<CameraStop>& stops, std::size_t i) {
  // Takes the whole list and an index instead of one stop, because the travel time needs the stop
  // before.
  const CameraStop& s = stops[i];
  // If the previous stop is left at 4 and this one is reached at 5.5, travel is 1.5. The first
  // stop has nothing before it and gets 0. The result is not clamped, so times that overlap show
  // as a negative travel.
  const double travel = i == 0 ? 0 : s.arrive - stops[i - 1].leave;
  std::string out = "{\"name\": " + quoteJsonString(s.name) + ", \"at\": [" + num(s.x) + ", " + num(s.y) + "], \"zoom\": " +
                    num(s.zoom) + ", \"arrive\": " + num(s.arrive) + ", \"leave\": " + num(s.leave) +
                    ", \"travel\": " + num(travel) + ", \"ease\": \"" + (s.smooth ? "smooth" : "linear") +
                    "\", \"chapter\": " + std::to_string(s.chapter) + ", \"transition\": \"" +
                    transitionName(s.transition) + "\"";
  // Rotation, push and drift are left out at zero, where they have no effect. Drift is written as
  // a pair as soon as either direction is not zero.
  if (s.rotation != 0) out += ", \"rotation\": " + num(s.rotation);
  if (s.push != 0) out += ", \"push\": " + num(s.push);
  if (s.driftX != 0 || s.driftY != 0) out += ", \"drift\": [" + num(s.driftX) + ", " + num(s.driftY) + "]";
  // Focus and rack use "not finite" as the mark for unset. Zero is a value in its own right here
  // and is written, unlike the fields above.
  if (std::isfinite(s.focus)) out += ", \"focus\": " + num(s.focus);
  if (std::isfinite(s.rackTo))
    out += ", \"rack\": {\"to\": " + num(s.rackTo) + ", \"at\": " + num(s.rackAt) + ", \"seconds\": " +
           num(s.rackSeconds) + "}";
  if (s.stageIndex >= 0) out += ", \"stage\": " + std::to_string(s.stageIndex);
  if (s.overview) out += ", \"overviewBox\": [" + num(s.boxWidth) + ", " + num(s.boxHeight) + "]";
  return out + "}";
}

std::string drawingLine(const Drawing& d) {
  // Strokes, parts, labels, moments and timed segments appear as counts only. A change inside one
  // of them shows up here only if it alters the count, the length or the timing.
  return "{\"name\": " + quoteJsonString(d.name) + ", \"index\": " + std::to_string(d.pieceIndex) + ", \"at\": [" +
         num(d.x) + ", " + num(d.y) + "], \"strokes\": " + std::to_string(d.strokes.size()) +
         ", \"parts\": " + std::to_string(d.parts.size()) + ", \"labels\": " + std::to_string(d.labels.size()) +
         ", \"length\": " + num(d.totalLength) + ", \"appear\": " + num(d.appear) + ", \"drawSeconds\": " +
         num(d.drawSeconds) + ", \"disappear\": " + num(d.disappear) + ", \"moments\": " +
         std::to_string(d.moments.size()) + ", \"timedSegments\": " + std::to_string(d.drawPlan.size()) + "}";
}

std::string chapterLine(const ChapterInfo& c) {
  // "firstStop" and "overviewStop" are stop numbers, to be looked up by position in the "stops"
  // list.
  return "{\"name\": " + quoteJsonString(c.name) + ", \"title\": " + quoteJsonString(c.title) +
         ", \"firstStop\": " + std::to_string(c.firstStop) + ", \"overviewStop\": " +
         std::to_string(c.overviewStop) + ", \"transition\": \"" + transitionName(c.transition) +
         "\", \"seconds\": " + num(c.transitionSeconds) + "}";
}

std::string titleLine(const ChapterTitle& t) {
  return "{\"text\": " + quoteJsonString(t.text) + ", \"at\": [" + num(t.x) + ", " + num(t.y) + "], \"size\": " +
         num(t.size) + ", \"chapter\": " + std::to_string(t.chapter) + "}";
}

// One depth scene: its motion, its subject and each layer with its shapes.
std::string depthSceneLine(const DepthScene& d) {
  // Any negative direction reads "left"; zero and above read "right". The sky is null when the
  // scene has none, so the colour member's default is not mistaken for a chosen one.
  std::string out = "{\"stop\": " + std::to_string(d.stop) + ", \"kind\": " + quoteJsonString(d.kind) + ", \"speed\": " +
                    num(d.speed) + ", \"direction\": \"" + (d.direction < 0 ? "left" : "right") + "\", \"start\": " +
                    num(d.startTime) + ", \"twos\": " + boolText(d.twos) + ", \"sky\": " + (d.hasSky ? num3(d.sky) : "null") +
                    ", \"bob\": {\"height\": " + num(d.bobHeight) + ", \"seconds\": " + num(d.bobSeconds) +
                    ", \"tilt\": " + num(d.bobTilt) + "}, \"subject\": [" + num(d.subjectX) + ", " + num(d.subjectY) +
                    "], \"layers\": [";
  for (std::size_t i = 0; i < d.layers.size(); ++i) {
    const DepthLayer& l = d.layers[i];
    std::string shapes;
    for (std::size_t k = 0; k < l.shapeNames.size(); ++k) shapes += (k ? ", " : "") + quoteJsonString(l.shapeNames[k]);
    // Each layer starts on its own line at a fixed depth of six spaces, which fits only because
    // depthScenes is a top-level list. For "sits", 1 is "ground", 2 is "stands" and any other
    // number reads "floats".
    out += std::string(i ? ",\n      " : "\n      ") + "{\"shapes\": [" + shapes + "], \"depth\": " + num(l.depth) +
           ", \"y\": " + num(l.y) + ", \"size\": " + num(l.size) + ", \"sits\": \"" +
           (l.sits == 1 ? "ground" : l.sits == 2 ? "stands" : "floats") + "\", \"spacing\": " + num(l.spacing) +
           ", \"seed\": " + std::to_string(l.seed) + ", \"on\": " + std::to_string(l.on) + ", \"items\": [";
    // The items are walked as number and edit pairs without a counter, so this flag decides where
    // a comma goes.
    bool first = true;
    for (const auto& [k, e] : l.items) {
      out += std::string(first ? "" : ", ") + "{\"item\": " + std::to_string(k) + ", \"removed\": " + boolText(e.removed) +
             ", \"dx\": " + num(e.dx) + ", \"dy\": " + num(e.dy) + "}";
      first = false;
    }
    out += "]";
    // A negative speed means the layer sets none of its own, and the field is then left out. Zero
    // is written.
    if (l.speed >= 0) out += ", \"speed\": " + num(l.speed);
    if (!l.note.empty()) out += ", \"note\": " + quoteJsonString(l.note);
    out += "}";
  }
  return out + (d.layers.empty() ? "]}" : "\n    ]}");
}

// Writes a list with one element per line, or "[]" when it is empty. The callback gets an index
// and not the element, which is what lets stopLine look at the previous stop. The indents are
// fixed for lists directly under the top object.
template <typename T, typename F>
std::string lines(const std::vector<T>& list, F line) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) out += std::string(i ? ",\n    " : "\n    ") + line(i);
  return out + (list.empty() ? "]" : "\n  ]");
}

}  // namespace

// Builds the nested objects and longer lists as text first, then adds them to the top object. The
// order of the calls on the top object is the order of the output, so moving one changes the
// summary even when no value has changed.
std::string worldSummaryJson(const World& w) {
  const FlatFrame& f = w.frame;
  const SceneStyle& s = f.style;
  Obj frame{"  ", ""};
  frame.field("sheetColor", num3(s.deduvColor));
  frame.field("sheetTexture", num(s.textureAmount));
  frame.field("mottle", num(s.mottle));
  // The style's grain is written as "canvasAmount", because "grain" in this object is the frame's
  // own grain further down. Several keys here differ from their members, so search for both names
  // before renaming either.
  frame.field("canvasAmount", num(s.grain));
  frame.field("deduvType", num(s.deduvType));
  frame.field("lines", num(s.lineKind));
  frame.field("lineSpacing", num(s.lineSpacing));
  frame.field("lineColor", num3(s.lineColor));
  frame.field("lineOpacity", num(s.lineOpacity));
  frame.field("margin", boolText(s.margin));
  frame.field("marginColor", num3(s.marginColor));
  frame.field("stains", num(s.stains));
  frame.field("stainStyle", num(s.stainStyle));
  frame.field("scratches", num(s.scratches));
  frame.field("dust", num(s.dust));
  frame.field("deduvTexture", num(s.deduvTexture));
  // From here on the values come from the frame itself instead of its style.
  frame.field("edge", num(f.edgeThickness));
  frame.field("roughness", num(f.edgeRoughness));
  frame.field("waviness", num(f.edgeWaviness));
  frame.field("pieceTexture", num(f.textureAmount));
  frame.field("grain", num(f.grain));
  frame.field("textureSize", num(f.textureSize));
  frame.field("crinkle", num(f.deduvTexture));
  frame.field("shadow", num(f.shadowStrength));
  frame.field("shadowAngle", num(f.shadowAngle));
  frame.field("shadowDistance", num(f.shadowDistance));
  frame.field("shadowBlur", num(f.shadowBlur));
  frame.field("textureFlicker", num(f.textureFlicker));
  frame.field("stopMotion", num(f.stopMotion));
  // This key's value is held in the frame's spareHold member.
  frame.field("clipStopMotion", num(f.spareHold));
  frame.field("wiggle", num(f.wiggle));
  frame.field("wander", num(f.wander));
  frame.field("boil", boolText(f.cameraBoil));
  frame.field("vignette", num(f.vignette));
  frame.field("vignetteSoftness", num(f.vignetteSoftness));
  frame.field("sheetDepth", num(f.deduvParallax));
  frame.field("aperture", num(f.depthBlur));

  const PrintSettings& p = w.print;
  Obj print{"  ", ""};
  print.field("on", boolText(p.on));
  std::string inks = "[";
  // Writes as many inks as are in use, but at most three even if the count is higher, so the read
  // stays within the first three.
  for (int i = 0; i < p.inkCount && i < 3; ++i) inks += (i ? ", " : "") + num3(p.inks[i]);
  print.field("inks", inks + "]");
  print.field("deduv", num3(p.deduv));
  print.field("dots", num(p.dots));
  print.field("offset", num(p.offset));
  print.field("grain", num(p.grain));
  print.field("deduvGrain", num(p.deduvGrain));
  print.field("amount", num(p.amount));
  print.field("angles", num3(p.angles));
  print.field("levels", num(p.levels));
  print.field("solid", num(p.solid));

  // The lamp comes from two places: its position from the world, its radius, strength and warmth
  // from the frame.
  Obj lamp{"  ", ""};
  lamp.field("x", num(w.lampX));
  lamp.field("y", num(w.lampY));
  lamp.field("radius", num(f.lightRadius));
  lamp.field("strength", num(f.lightStrength));
  lamp.field("warmth", num(f.lightWarmth));

  Obj data{"  ", ""};
  // The keys come from the scene's data, so they can be any text; field escapes them.
  for (const auto& [key, value] : w.data) data.field(key, num(value));

  std::string words = "[";
  // Each word is an array of the word, its start and its end, in stored order.
  for (std::size_t i = 0; i < w.words.size(); ++i) {
    const WordTime& t = w.words[i];
    words += std::string(i ? ",\n    " : "\n    ") + "[" + quoteJsonString(t.word) + ", " + num(t.start) + ", " + num(t.end) + "]";
  }
  words += w.words.empty() ? "]" : "\n  ]";

  std::string styles = "{";
  // The pairs keep the order they are stored in, all on one line. A name that is stored twice is
  // also written twice.
  for (std::size_t i = 0; i < w.styleValues.size(); ++i)
    styles += (i ? ", " : "") + quoteJsonString(w.styleValues[i].first) + ": " + num(w.styleValues[i].second);
  styles += "}";

  Obj top{"", ""};
  top.field("format", quoteJsonString(w.format));
  top.field("look", quoteJsonString(w.look));
  top.field("lettering", quoteJsonString(w.lettering));
  top.field("titleStyle", quoteJsonString(w.letterTitles ? "letters" : "plain"));
  top.field("fps", num(w.fps));
  top.field("draft", boolText(w.draft));
  top.field("multiplane", boolText(w.multiplane));
  top.field("fold", num(w.fold));
  top.field("wiggleOn", boolText(w.wiggleOn));
  top.field("textureFlickerOn", boolText(w.textureFlickerOn));
  // The hand, drawing speed and marker settings are written only for the look "whiteboard". With
  // another look they are absent, even if the world holds values for them.
  if (w.look == "whiteboard") {
    top.field("hand", quoteJsonString(w.hand));
    top.field("drawSpeed", num(w.drawSpeed));
    top.field("markerWidth", num(w.markerWidth));
    top.field("markerColor", num3(w.markerColor));
  }
  top.field("frame", frame.close());
  top.field("print", print.close());
  top.field("lamp", lamp.close());
  top.field("data", w.data.empty() ? "{}" : data.close());
  top.field("words", words);
  top.field("stylePreset", quoteJsonString(w.stylePreset));
  top.field("style", styles);
  std::string pieces = "[";
  for (std::size_t i = 0; i < w.pieces.size(); ++i)
    pieces += std::string(i ? ",\n    " : "\n    ") + pieceLine(w.pieces[i]);
  pieces += w.pieces.empty() ? "]" : "\n  ]";
  top.field("pieces", pieces);
  // Only scenes with drawings list them, so the summaries of other scenes
  // read as they always have.
  if (!w.drawings.empty())
    top.field("drawings", lines(w.drawings, [&](std::size_t i) { return drawingLine(w.drawings[i]); }));
  // Paths, figures and depth scenes are likewise left out when there are none. Pieces, stops,
  // chapters and chapter titles are always written, as "[]" if need be.
  if (!w.paths.empty()) top.field("paths", lines(w.paths, [&](std::size_t i) { return pathLine(w.paths[i]); }));
  if (!w.figures.empty())
    top.field("figures", lines(w.figures, [&](std::size_t i) { return figureLine(w.figures[i]); }));
  top.field("stops", lines(w.stops, [&](std::size_t i) { return stopLine(w.stops, i); }));
  if (!w.depthScenes.empty())
    top.field("depthScenes", lines(w.depthScenes, [&](std::size_t i) { return depthSceneLine(w.depthScenes[i]); }));
  top.field("chapters", lines(w.chapters, [&](std::size_t i) { return chapterLine(w.chapters[i]); }));
  top.field("chapterTitles", lines(w.chapterTitles, [&](std::size_t i) { return titleLine(w.chapterTitles[i]); }));
  top.field("endsOnWholeWorld", boolText(w.endsOnWholeWorld));
  top.field("wholeWorldShare", num(w.wholeWorldShare));
  top.field("duration", num(w.duration));
  // The indent of two spaces puts the stage's closing brace level with the top-level keys. A world
  // can have its own stage, named sub stages, both or neither, so the two fields are tested
  // separately.
  if (w.stage) top.field("stage", stageSummaryJson(*w.stage, "  "));
  if (!w.subWorlds.empty()) top.field("stages", namedStagesJson(w));
  return top.close() + "\n";
}

namespace {

// The director's advice of a World and its stage chapters: each text as its
// warning ends, with the rule and shot to show before it.
struct Advice {
  // Holds "stage: " followed by the note's message. labelled compares it with the end of a
  // warning, so a warning may have other text in front of it.
  std::string ending;
  // The rule in square brackets with the shot's name when there is one, closed by a space so it
  // can be put straight in front of the message.
  std::string label;
  // Set once the label has been given to a warning. Two notes with the same message thus label two
  // warnings, one each, in order.
  bool used = false;
};

// Adds one entry per director's note, and nothing for a world without a stage. The notes are
// worked out again from the world instead of being read from its warnings, so a label appears only
// where both texts agree exactly.
void addAdvice(const World& world, std::vector<Advice>& advice) {
  if (!world.stage) return;
  for (const DirectorNote& note : classifyDirectorNotes(world)) {
    std::string label = "[" + note.rule;
    // A shot number that is negative or past the end leaves the label with the rule alone. The
    // sign is tested first, because the cast would turn a negative number into a huge one.
    if (note.shot >= 0 && std::size_t(note.shot) < world.stage->shots.size())
      label += ", shot \"" + world.stage->shots[std::size_t(note.shot)].name + "\"";
    advice.push_back({"stage: " + note.message, label + "] "});
  }
}

// A warning with its advice label after its "stage: ", when it is advice.
std::string labelled(const std::string& warning, std::vector<Advice>& advice) {
  // The first unused entry that matches the end of the warning is taken and marked. With the rule
  // "light" and the shot "wide", the warning "a: stage: too dark" becomes "a: stage: [light, shot
  // "wide"] too dark". A warning that matches nothing comes back unchanged.
  for (Advice& a : advice) {
    const std::string& e = a.ending;
    if (a.used || warning.size() < e.size() || warning.compare(warning.size() - e.size(), e.size(), e) != 0) continue;
    a.used = true;
    // The 7 is the length of "stage: ", so it must change if the prefix built in addAdvice does.
    // In "a: stage: too dark" the ending is 15 of 18 characters, which gives 3 + 7 = 10, the place
    // where the message starts.
    const std::size_t at = warning.size() - e.size() + 7;  // after "stage: "
    return warning.substr(0, at) + a.label + warning.substr(at);
  }
  return warning;
}

}  // namespace

// Builds the full report. Errors and warnings keep the order they have in the world, one per line.
// All advice is gathered before the first warning is written, because labelled uses entries up as
// it goes.
std::string checkReport(const World& world) {
  std::string out;
  // The reader writes out the names it quotes; a message that still holds a
  // control letter is written out whole, so it stays one line.
  for (const std::string& e : world.errors) out += "error: " + platform::printableMessage(e) + "\n";
  std::vector<Advice> advice;
  addAdvice(world, advice);
  // Only the direct sub worlds are asked for advice, and null entries are skipped. The main
  // world's notes come first in the list, so they are matched first when a sub world has the same
  // message.
  for (const auto& sub : world.subWorlds)
    if (sub) addAdvice(*sub, advice);
  // The label is added before printableMessage runs, because the comparison needs the warning's
  // text as stored. Run the other way round, a message with a control letter would no longer match
  // its note.
  for (const std::string& wn : world.warnings)
    out += "warning: " + platform::printableMessage(labelled(wn, advice)) + "\n";
  // An unread file has no scene to sum up: the defaults would pass for one.
  return world.unread ? out : out + worldSummaryJson(world);
}

}  // namespace deduv
