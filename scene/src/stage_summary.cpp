// The stage part of the check summary: the settings as read, the light
// the stage starts with, and one line per surface.
#include "scene/shot_kinds.h"
#include "scene/stage_light.h"
#include "summary_json.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

using summary::num;
using summary::num3;

// Writes a V3 as "[x, y, z]", the same layout num3 gives a three-number array; V3 has named
// members, so it cannot go through num3. Each coordinate passes through num, so one that is not
// finite becomes null and the array still has three entries.
std::string v3Text(const V3& p) {
  // The arguments are a count and a character. The round brackets matter: with braces the 1 would
  // be taken as a character and the text would begin with a control byte.
  std::string out(1, '[');
  return out.append(num(p.x)).append(", ").append(num(p.y)).append(", ").append(num(p.z)).append("]");
}

// Writes two numbers in the order given, as "[a, b]". The key that holds the pair has to tell the
// reader whether it means near and far, width and depth, or minimum and maximum.
std::string pairJson(double a, double b) {
  std::string out(1, '[');
  return out.append(num(a)).append(", ").append(num(b)).append("]");
}

// Fields of one object, one per line under `indent`.
struct Fields {
  // Indent of the line that the closing brace ends up on. Fields sit two spaces deeper, and a
  // nested value needs that deeper indent handed to it by the caller.
  std::string indent;
  std::string body;
  // The value must already be finished JSON text, since only the key is quoted and escaped here.
  // An empty body marks the first field, which gets a bare line break instead of a comma. Keys are
  // not compared, so adding one twice writes it twice.
  void add(const std::string& key, const std::string& value) {
    body += (body.empty() ? "\n" : ",\n") + indent + "  " + quoteJsonString(key) + ": " + value;
  }
  // The body already starts with a line break, so none is put after the opening brace. Nothing is
  // changed here, so the object can be closed and still be added to.
  std::string close() const { return "{" + body + "\n" + indent + "}"; }
};

// Each setting, or group of settings that belong together, becomes one line, with the groups
// written as inline objects. The indent is the one for the closing brace; the opening brace
// carries none because it follows a key on the caller's line.
std::string settingsJson(const StageDef& s, const std::string& indent) {
  Fields f{indent, ""};
  f.add("lamp", "{\"kind\": " + std::to_string(s.lampKind) + ", \"pos\": " + v3Text(s.lampPos) + ", \"target\": " +
                    v3Text(s.lampTarget) + ", \"angle\": " + num(s.lampAngle) + ", \"softness\": " +
                    num(s.lampSoftness) + ", \"intensity\": " + num(s.lampIntensity) + ", \"warmth\": " +
                    num(s.lampWarmth) + ", \"area\": " + num(s.lampArea) + ", \"shadowSoftness\": " +
                    num(s.lampShadowSoftness) + ", \"color\": " + num3(s.lampColour) + "}");
  f.add("fill", "{\"strength\": " + num(s.fillStrength) + ", \"sky\": " + num3(s.fillSky) + ", \"ground\": " +
                    num3(s.fillGround) + "}");
  f.add("background", num3(s.background));
  // The order is near, then far.
  f.add("fog", pairJson(s.fogNear, s.fogFar));
  f.add("exposure", num(s.exposure));
  f.add("vignette", num(s.vignette));
  f.add("grain", num(s.grain));
  f.add("handheld", num(s.handheld));
  f.add("boil", boolText(s.boil));
  // The flag is written as a word: "key" when holds fall on key words only, "every" otherwise.
  // rimEdges below treats its flag the same way, with "top" and "all".
  f.add("holds", quoteJsonString(s.holdsOnKeyWordsOnly ? "key" : "every"));
  f.add("spike", quoteJsonString(s.spike));
  f.add("lens", num(s.lens));
  f.add("isometric", boolText(s.isometric));
  f.add("contactShadows", num(s.contactShadows));
  f.add("timeOfDay", quoteJsonString(s.timeOfDay));
  f.add("backlight", "{\"on\": " + boolText(s.backlightOn) + ", \"color\": " + num3(s.backlightColour) +
                         ", \"intensity\": " + num(s.backlightIntensity) + ", \"rim\": " + num(s.backlightRim) +
                         ", \"background\": " + num(s.backlightBackground) + ", \"rimEdges\": " +
                         quoteJsonString(s.rimOnTopEdgesOnly ? "top" : "all") + "}");
  f.add("sky", "{\"on\": " + boolText(s.skyOn) + ", \"follow\": " + boolText(s.skyFollowsTimeOfDay) + ", \"top\": " +
                   num3(s.skyTop) + ", \"horizon\": " + num3(s.skyHorizon) + ", \"brightness\": " +
                   num(s.skyBrightness) + "}");
  f.add("readable", num(s.readable));
  f.add("bloom", "{\"amount\": " + num(s.bloomAmount) + ", \"threshold\": " + num(s.bloomThreshold) +
                     ", \"radius\": " + num(s.bloomRadius) + "}");
  return f.close();
}

// Writes a whole light state on one line. Both the starting light and the state beside each light
// change come through here, so their fields have the same names and order and can be compared
// directly.
std::string lightJson(const LightState& l) {
  return "{\"lampKind\": " + num(l.lampKind) + ", \"lampPos\": " + v3Text(l.lampPos) + ", \"lampIntensity\": " +
         num(l.lampIntensity) + ", \"lampColor\": " + num3(l.lampColor) + ", \"fillStrength\": " +
         num(l.fillStrength) + ", \"fillSky\": " + num3(l.fillSky) + ", \"fillGround\": " + num3(l.fillGround) +
         ", \"background\": " + num3(l.background) + ", \"backlightColor\": " + num3(l.backlightColor) +
         ", \"backlightIntensity\": " + num(l.backlightIntensity) + ", \"skyTop\": " + num3(l.skyTop) +
         ", \"skyHorizon\": " + num3(l.skyHorizon) + ", \"readable\": " + num(l.readable) + "}";
}

// One surface on one line, with width and depth paired under "size". "upright" is not read from a
// member: StageSurface::isUpright works it out from the surface as the line is written.
std::string surfaceLine(const StageSurface& f) {
  return "{\"name\": " + quoteJsonString(f.name) + ", \"kind\": " + quoteJsonString(f.kind) + ", \"x\": " + num(f.x) +
         ", \"z\": " + num(f.z) + ", \"height\": " + num(f.height) + ", \"size\": " + pairJson(f.width, f.depth) + ", \"turn\": " + num(f.turn) + ", \"look\": " + quoteJsonString(f.look) + ", \"color\": " +
         num3(f.colour) + ", \"crinkle\": " + num(f.crinkle) + ", \"shown\": " + boolText(f.shown) + ", \"through\": " +
         num(f.through) + ", \"glow\": " + num(f.glow) + ", \"upright\": " + boolText(StageSurface::isUpright(f)) + "}";
}

// Joins items that are already JSON text, on one line; an empty vector gives "[]". Plain text must
// go through texts instead, or it would land in the output without quotes.
std::string list(const std::vector<std::string>& items) {
  std::string out(1, '[');
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out + "]";
}

// Quotes and escapes each string before joining, so names holding quote marks or line breaks still
// give valid JSON.
std::string texts(const std::vector<std::string>& items) {
  std::vector<std::string> quoted;
  for (const std::string& t : items) quoted.push_back(quoteJsonString(t));
  return list(quoted);
}

// The position in this table is the card's entrance number, so the order must not change. cardJson
// checks against a written-out upper bound of 5, which has to grow together with the table.
const char* const kEntrances[] = {"none", "popup", "drop", "pop", "fly", "thump"};

// A card's content takes one of two shapes: a block with its own fields, or a piece, drawing or
// figure. A reader can tell them apart by whether the first key is "block" or "piece".
std::string contentJson(const StageCard& c) {
  // "color" is written for each block, while "colors" holds the top, left and right colours only
  // when they were given and is null otherwise. "outline" is the number of entries in the outline,
  // not the entries themselves.
  if (c.block)
    return "{\"block\": " + quoteJsonString(c.blockShape) + ", \"size\": " + num3(c.blockSize) + ", \"roof\": " +
           num(c.roof) + ", \"color\": " + num3(c.blockColour) + ", \"colors\": " +
           (c.blockColoursGiven ? "[" + num3(c.topColour) + ", " + num3(c.leftColour) + ", " + num3(c.rightColour) + "]"
                                : std::string("null")) +
           ", \"shade\": " + quoteJsonString(c.lit ? "lit" : "flat") + ", \"tones\": " + std::to_string(c.tones) +
           ", \"sides\": " + std::to_string(c.sides) + ", \"outline\": " + std::to_string(c.outline.size()) + "}";
  // The piece numbers are listed in full, but the drawing parts further down are only counted.
  std::vector<std::string> pieces;
  for (const int32_t k : c.pieces) pieces.push_back(std::to_string(k));
  return "{\"piece\": " + quoteJsonString(c.piece) + ", \"pieces\": " + list(pieces) + ", \"drawing\": " +
         std::to_string(c.drawing) + ", \"figure\": " + std::to_string(c.figure) + ", \"drawingParts\": " +
         std::to_string(c.drawingParts.size()) + "}";
}

// Writes the same fields whatever the motion's kind, so two motions can be compared key by key.
// The part and the disc each appear twice, as a name and as an index, which shows whether a name
// was matched to the expected number.
std::string motionJson(const CardMotion& m) {
  return "{\"kind\": " + quoteJsonString(m.kind) + ", \"part\": " + quoteJsonString(m.part) + ", \"partIndex\": " +
         std::to_string(m.partIndex) + ", \"speed\": " + num(m.speed) + ", \"amount\": " + num(m.amount) +
         ", \"squash\": " + num(m.squash) + ", \"phase\": " + num(m.phase) + ", \"pivot\": " + quoteJsonString(m.pivot) +
         ", \"at\": " + num(m.at) + ", \"until\": " + num(m.until) + ", \"seconds\": " + num(m.seconds) +
         ", \"hinge\": " + quoteJsonString(m.hinge) + ", \"disc\": " + quoteJsonString(m.disc) + ", \"discIndex\": " +
         std::to_string(m.discIndex) + ", \"waves\": " + num(m.waves) + "}";
}

// Writes points as a list of pairs on one line, for example "[[0, 0], [2, 1.5]]".
std::string pairs(const std::vector<StagePair>& points) {
  std::vector<std::string> out;
  for (const StagePair& p : points) out.push_back(pairJson(p[0], p[1]));
  return list(out);
}

// Writes one card over several lines. The caller has already placed the opening brace, so the
// indent passed in is for the closing brace and must match the caller's own. The reveal, march and
// sink fields appear only on cards that use them; the other fields are written for each card, even
// when empty.
std::string cardJson(const StageCard& c, const std::string& indent) {
  Fields f{indent, ""};
  f.add("name", quoteJsonString(c.name));
  f.add("content", contentJson(c));
  f.add("madeByBook", boolText(c.madeByBook));
  f.add("on", "{\"on\": " + quoteJsonString(c.on) + ", \"surface\": " + std::to_string(c.surface) + ", \"screen\": " +
                  boolText(c.screen) + ", \"at\": " + pairJson(c.at[0], c.at[1]) + ", \"pos\": " + v3Text(c.pos) + "}");
  f.add("pose", "{\"pose\": " + quoteJsonString(c.pose) + ", \"scale\": " + num(c.scale) + ", \"lift\": " + num(c.lift) +
                    ", \"turn\": " + num(c.turn) + ", \"roll\": " + num(c.roll) + ", \"tilt\": " + num(c.tilt) +
                    ", \"face\": " + boolText(c.facesCamera) + "}");
  f.add("look", "{\"deduv\": " + quoteJsonString(c.deduv) + ", \"layerGap\": " + num(c.layerGap) + ", \"unlit\": " +
                    boolText(c.unlit) + ", \"shadow\": " + boolText(c.shadow) + ", \"opacity\": " + num(c.opacity) +
                    ", \"bright\": " + num(c.bright) + ", \"material\": " + quoteJsonString(c.material) + ", \"through\": " +
                    num(c.through) + ", \"glow\": " + num(c.glow) + ", \"rim\": " + num(c.rim) + "}");
  // The order is centre x, centre y, half width, half height. A card 2 wide and 4 high, centred on
  // (0, 1), reads [0, 1, 1, 2].
  f.add("bounds", "[" + num(c.boundsCentreX) + ", " + num(c.boundsCentreY) + ", " + num(c.boundsHalfWidth) + ", " +
                      num(c.boundsHalfHeight) + "]");
  f.add("foot", pairJson(c.footOffset, c.footHalfWidth));
  // Part boxes use minimum and maximum along each axis, unlike the bounds above, which use a
  // centre and half sizes. Take care when comparing the two.
  std::vector<std::string> boxes;
  for (const CardPartBox& box : c.partBoxes)
    boxes.push_back("{\"name\": " + quoteJsonString(box.name) + ", \"x\": " + pairJson(box.minX, box.maxX) + ", \"y\": " +
                    pairJson(box.minY, box.maxY) + "}");
  f.add("partBoxes", list(boxes));
  // An entrance number outside 0 to 5 is written as "none", which also keeps the lookup inside the
  // table. An entrance of 7 therefore looks the same in the summary as an entrance of 0.
  f.add("times", "{\"appear\": " + num(c.appear) + ", \"disappear\": " + num(c.disappear) + ", \"entrance\": " +
                     quoteJsonString(kEntrances[c.entrance >= 0 && c.entrance <= 5 ? c.entrance : 0]) +
                     ", \"entranceSeconds\": " + num(c.entranceSeconds) + "}");
  // The order is sway, bob, spin, phase.
  f.add("sway", "[" + num(c.sway) + ", " + num(c.bob) + ", " + num(c.spin) + ", " + num(c.phase) + "]");
  // Each motion gets its own line, four spaces deeper than the card's brace, and the closing
  // bracket sits two deeper, level with the field names. Without motions the text is just "[]".
  std::string motions = "[";
  for (std::size_t i = 0; i < c.motions.size(); ++i)
    motions += (i ? ",\n" : "\n") + indent + "    " + motionJson(c.motions[i]);
  f.add("motions", motions + (c.motions.empty() ? "]" : "\n" + indent + "  ]"));
  // lieAt stops at the first event later than the time it is asked about, so these events must be
  // in time order. They are written in stored order, which makes a wrong order visible here.
  std::vector<std::string> events;
  for (const CardLieEvent& e : c.lieEvents)
    events.push_back("{\"at\": " + num(e.time) + ", \"seconds\": " + num(e.seconds) + ", \"lies\": " + boolText(e.lies) + "}");
  f.add("events", list(events));
  std::vector<std::string> glows;
  for (const PartGlow& g : c.partGlows)
    glows.push_back("{\"part\": " + quoteJsonString(g.part) + ", \"glow\": " + num(g.glow) + "}");
  std::vector<std::string> perPiece;
  for (const double g : c.glowPerPiece) perPiece.push_back(num(g));
  // Two separate lists: "parts" pairs a part name with its glow, while "perPiece" holds bare
  // numbers that are told apart only by their position.
  f.add("partGlows", "{\"parts\": " + list(glows) + ", \"perPiece\": " + list(perPiece) + "}");
  // The first two numbers are the range the reveal covers, the last two its start and end times.
  if (c.revealOn)
    f.add("reveal", "[" + num(c.revealFrom) + ", " + num(c.revealTo) + ", " + num(c.revealStart) + ", " +
                        num(c.revealEnd) + "]");
  // An empty path means the card does not march, and the field is left out. The path points and
  // the times are separate lists, and their lengths are not compared here.
  if (!c.marchPath.empty()) {
    std::vector<std::string> times;
    for (const double t : c.marchTimes) times.push_back(num(t));
    f.add("march", "{\"path\": " + pairs(c.marchPath) + ", \"start\": " + num(c.marchStart) + ", \"end\": " +
                       num(c.marchEnd) + ", \"times\": " + list(times) + "}");
  }
  // The order is start, end, then how far the card sinks.
  if (c.sinkOn)
    f.add("sink", "[" + num(c.sinkStart) + ", " + num(c.sinkEnd) + ", " + num(c.sinkBy) + "]");
  return f.close();
}

// One camera key on one line. "focus" changes type: it is a string when the key focuses on a named
// thing and a number when it gives a distance. The name wins when both are set, and the distance
// is then not shown.
std::string keyJson(const ShotKey& k) {
  return "{\"t\": " + num(k.t) + ", \"pos\": " + v3Text(k.pos) + ", \"look\": " + v3Text(k.look) + ", \"lens\": " +
         num(k.lens) + ", \"focus\": " + (k.focusName.empty() ? num(k.focusDistance) : quoteJsonString(k.focusName)) +
         ", \"aperture\": " + num(k.aperture) + "}";
}

// One shot on one line, with its kind turned from a number into a word by shotKindName. The "okay"
// strings go through texts, because they are plain text that still needs quoting.
std::string shotLine(const StageShot& s) {
  std::vector<std::string> keys;
  for (const ShotKey& k : s.keys) keys.push_back(keyJson(k));
  std::string out = "{\"name\": " + quoteJsonString(s.name) + ", \"kind\": " + quoteJsonString(shotKindName(s.kind)) +
                    ", \"blend\": " + num(s.blend);
  out += ", \"subject\": " + quoteJsonString(s.subject) + ", \"from\": " + quoteJsonString(s.from) + ", \"to\": " + quoteJsonString(s.to) +
         ", \"focus\": " + quoteJsonString(s.focus) + ", \"arrive\": " + num(s.arrive) + ", \"start\": " + num(s.start) +
         ", \"cut\": " + boolText(s.cut) + ", \"seconds\": " + num(s.seconds) + ", \"hold\": " + num(s.hold) +
         ", \"motive\": " + quoteJsonString(s.motive) + ", \"depth\": " + quoteJsonString(s.depth) + ", \"side\": " +
         quoteJsonString(s.side) + ", \"lieOrStand\": " + std::to_string(s.lieOrStand) + ", \"rackSeconds\": " +
         num(s.rackSeconds) + ", \"okay\": " + texts(s.okay);
  // Only shots that have camera keys carry the field, so its absence means there are none.
  if (!keys.empty()) out += ", \"keys\": " + list(keys);
  return out + "}";
}

// Writes the change as asked for and, under "light", the full state that goes with it, so request
// and result can be read side by side. A colour that was not given is null rather than the default
// number the member holds.
std::string lightChangeLine(const StageLightChange& c, const LightState& state) {
  return "{\"at\": " + num(c.at) + ", \"seconds\": " + num(c.seconds) + ", \"to\": " + quoteJsonString(c.to) +
         ", \"color\": " + (c.colourGiven ? num3(c.colour) : std::string("null")) + ", \"intensity\": " +
         num(c.intensity) + ", \"lamp\": " + num(c.lamp) + ", \"light\": " + lightJson(state) + "}";
}

}  // namespace

// Writes the whole stage as one object. The indent belongs to its closing brace: worldSummaryJson
// passes two spaces for the main stage, and namedStagesJson passes four for a stage in its list.
// The lists of surfaces, cards, shots and light changes are written even when empty; only the book
// spreads are left out.
std::string stageSummaryJson(const StageDef& s, const std::string& indent) {
  const std::string inner = indent + "  ";
  Fields f{indent, ""};
  f.add("settings", settingsJson(s, inner));
  // The starting light is worked out from the settings by baseLight at this point, so it shows
  // what the settings above lead to and not a stored copy.
  f.add("light", lightJson(baseLight(s)));
  // With an indent of two spaces, inner is four: each surface starts at six and the closing
  // bracket at four, level with the field names. The cards, shots and light changes below repeat
  // this layout.
  std::string surfaces = "[";
  for (std::size_t i = 0; i < s.surfaces.size(); ++i)
    surfaces += (i ? ",\n" : "\n") + inner + "  " + surfaceLine(s.surfaces[i]);
  f.add("surfaces", surfaces + (s.surfaces.empty() ? "]" : "\n" + inner + "]"));
  std::string cards = "[";
  // The deeper indent is used twice: once to place the card's opening brace, and once inside
  // cardJson so that its closing brace lines up with it.
  for (std::size_t i = 0; i < s.cards.size(); ++i)
    cards += (i ? ",\n" : "\n") + inner + "  " + cardJson(s.cards[i], inner + "  ");
  f.add("cards", cards + (s.cards.empty() ? "]" : "\n" + inner + "]"));
  std::string shots = "[";
  for (std::size_t i = 0; i < s.shots.size(); ++i)
    shots += (i ? ",\n" : "\n") + inner + "  " + shotLine(s.shots[i]);
  f.add("shots", shots + (s.shots.empty() ? "]" : "\n" + inner + "]"));
  std::string changes = "[";
  // Changes and states are matched by position. When there are fewer states than changes, the
  // changes left over show a default LightState, so default values here can mean that no state was
  // worked out.
  for (std::size_t i = 0; i < s.lightChanges.size(); ++i)
    changes += (i ? ",\n" : "\n") + inner + "  " +
               lightChangeLine(s.lightChanges[i], i < s.lightStates.size() ? s.lightStates[i] : LightState{});
  f.add("lightChanges", changes + (s.lightChanges.empty() ? "]" : "\n" + inner + "]"));
  if (!s.bookSpreads.empty()) f.add("bookSpreads", texts(s.bookSpreads));
  return f.close();
}

// Writes one entry per sub world and skips none, so an entry's position in the list equals its
// index in subWorlds. The indents are fixed, because the list hangs directly under a top-level key
// of the world summary.
std::string namedStagesJson(const World& w) {
  std::string out = "[";
  for (std::size_t k = 0; k < w.subWorlds.size(); ++k) {
    const World* sub = w.subWorlds[k].get();
    out += k ? ",\n    " : "\n    ";
    // The names are a separate list matched by position; an index past its end gets an empty name.
    out += "{\"name\": " + quoteJsonString(k < w.stageNames.size() ? w.stageNames[k] : std::string()) + ", \"stage\": ";
    // A null sub world and one without a stage both give null, and the entry keeps its name and
    // place.
    out += sub && sub->stage ? stageSummaryJson(*sub->stage, "    ") : "null";
    out += "}";
  }
  return out + (w.subWorlds.empty() ? "]" : "\n  ]");
}

}  // namespace deduv
