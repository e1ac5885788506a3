// The kit: every field's default, the reader's edge cases as one table, the
// colour and look-range readers, sections of the wrong kind and their fixed
// fallbacks, and the order in which later keys win.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "field_table.h"
#include "film/document/kit.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::expectFields;
using filmtest::FieldValue;
using filmtest::rgba;

// Parses a JSON literal for the other helpers and tests. The check is an EXPECT, not an ASSERT,
// because an ASSERT cannot be used in a function that returns a value. After a syntax error the
// test therefore carries on with whatever the parser left in the value, so read the first reported
// failure first: later mismatches may only follow from it.
sl::Json parsed(const std::string& text) {
  sl::Json v;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, v, error)) << error << " in " << text;
  return v;
}

// A kit as the loader reads it: defaults, then the object.
sl::Kit read(const std::string& text, std::vector<std::string>* problems = nullptr) {
  // Starts from a fresh default kit on each call, so nothing carries over from one call to the
  // next. A test that needs to read over an already filled kit has to call sl::readKit itself, as
  // SectionsOfTheWrongKind does.
  sl::Kit kit;
  // Takes the messages when the caller passes no list. They are then dropped unseen, so a test
  // that cares about messages, or about their absence, must pass its own vector.
  std::vector<std::string> own;
  // The reader must report success for every text sent through here, including bad colours and
  // even a kit that is the array [1]. Bad content shows up in the messages or in fallback values,
  // not in the return value.
  EXPECT_TRUE(sl::readKit(parsed(text), kit, problems ? *problems : own));
  return kit;
}

// Checks the record's own initial values, with the reader not involved. The two can differ: the
// texture starts as "crinkled-3", but once a kit has a "look" key the reader rewrites that name to
// "crease-9".
TEST(FilmKit, Defaults) {
  const sl::Kit k;
  // Some defaults lie outside the range a kit can set, and so mark a value as not given. Camera
  // focus starts at -1, which is also what "focus": false reads as, while a focus of 2 is held at
  // 1. The text colour starts with alpha -1, which no hex colour can produce. Changing such a
  // default to an ordinary value would make unset look the same as set.
  expectFields({{"name", k.name, ""},
                {"about", k.about, ""},
                {"background gradient", k.backgroundGradient, 0},
                {"background top", k.backgroundTop, rgba(1, 1, 1, 1)},
                {"background bottom", k.backgroundBottom, rgba(1, 1, 1, 1)},
                {"roles", k.roles.size(), 0},
                {"ink", k.ink, rgba(0.1, 0.12, 0.16, 1)},
                {"text", k.text, rgba(0, 0, 0, -1)},
                {"accent", k.accent, rgba(1, 0.4, 0.2, 1)},
                {"deduv", k.deduv, rgba(1, 1, 1, 1)},
                {"line colour", k.lineColor, rgba(0.1, 0.12, 0.16, 1)},
                {"line width", k.lineWidth, 0.0},
                {"line from shade", k.lineFromShade, false},
                {"fill mode", k.fillMode, 0},
                {"fill tint", k.fillTint, 0.12},
                {"fill colour", k.fillColor, rgba(1, 1, 1, 1)},
                {"body font", k.bodyFont, 0},
                {"upper case", k.upperCase, false},
                {"label size", k.labelSize, 34.0},
                {"label backing", k.labelBacking, true},
                {"grid step", k.gridStep, 0.0},
                {"grid colour", k.gridColor, rgba(1, 1, 1, 0.08)},
                {"border", k.border, 0.0},
                {"appear", k.appear, "pop"},
                {"appear seconds", k.appearSeconds, 0.5},
                {"overshoot", k.overshoot, 0.12},
                {"steps", k.steps, 0.0},
                {"camera move", k.cameraMove, 1.2},
                {"camera drift", k.cameraDrift, 0.03},
                {"camera ease", k.cameraEase, 1},
                {"parallax", k.parallax, 0.0},
                {"motion marks", k.motionMarks, "dots"},
                {"perspective lens", k.perspectiveLens, false},
                {"field of view", k.fieldOfView, 30.0},
                {"people pitch", k.peoplePitch, 1e9},
                {"minimum distance", k.minDistance, 0.0},
                {"minimum field of view", k.minFieldOfView, 14.0},
                {"maximum fill", k.maxFill, 1.0},
                {"arrive on word", k.arriveOnWord, false},
                {"wash default", k.washDefault, 0.5},
                {"wash lowest", k.washLowest, 0.0},
                {"wash highest", k.washHighest, 1.0},
                {"tint", k.tint, "none"},
                {"tint amount", k.tintAmount, 0.0},
                {"look deduv", k.lookDeduv, "white"},
                {"deduv amount default", k.deduvAmount, 0.0},
                {"deduv amount lowest", k.deduvAmountLowest, 0.0},
                {"deduv amount highest", k.deduvAmountHighest, 2.0},
                {"texture", k.texture, "crinkled-3"},
                {"texture amount default", k.textureAmount, 0.0},
                {"texture amount lowest", k.textureAmountLowest, 0.0},
                {"texture amount highest", k.textureAmountHighest, 2.0},
                {"papers", k.papers, false},
                {"camera pitch", k.cameraPitch, 5.0},
                {"camera yaw", k.cameraYaw, 0.0},
                {"maximum pitch", k.maxPitch, 12.0},
                {"depth unit", k.depthUnit, 90.0},
                {"material kind", k.materialKind, "flat"},
                {"deduv thickness", k.deduvThickness, 6.0},
                {"deduv curl", k.deduvCurl, 0.0},
                {"material texture", k.materialTexture, 0.4},
                {"deduv grain", k.deduvGrain, 0.045},
                {"construction deduv", k.constructionDeduv, true},
                {"deduv edge", k.deduvEdge, rgba(0.86, 0.82, 0.74, 1)},
                {"sticker edge", k.stickerEdge, 14.0},
                {"sticker white", k.stickerWhite, rgba(1, 1, 1, 1)},
                {"material ink width", k.materialInkWidth, 0.0},
                {"material ink colour", k.materialInkColor, rgba(0.17, 0.15, 0.2, 1)},
                {"block depth", k.blockDepth, 60.0},
                {"block bevel", k.blockBevel, 4.0},
                {"light time", k.lightTime, "day"},
                {"light shade", k.lightShade, 0.25},
                {"shadows", k.shadows, 0},
                {"shadow softness", k.shadowSoftness, 14.0},
                {"shadow opacity", k.shadowOpacity, 0.22},
                {"shadow offset", k.shadowOffset, 10.0},
                {"depth of field", k.depthOfField, 0.0},
                {"floor", k.floor, ""},
                {"book page", k.bookPage, rgba(0.99, 0.96, 0.9, 1)},
                {"book cover", k.bookCover, rgba(0.55, 0.27, 0.22, 1)},
                {"palette unify", k.paletteUnify, 0.0},
                {"set kind", k.setKind, ""},
                {"table", k.table, rgba(0.62, 0.45, 0.32, 1)},
                {"table grain", k.tableGrain, rgba(0.5, 0.35, 0.24, 1)},
                {"plank", k.plank, 0.16},
                {"room top", k.roomTop, rgba(0.3, 0.26, 0.25, 1)},
                {"room bottom", k.roomBottom, rgba(0.55, 0.47, 0.42, 1)},
                {"room glow", k.roomGlow, rgba(1, 0.9, 0.74, 1)},
                {"room glow amount", k.roomGlowAmount, 0.3},
                {"room blur", k.roomBlur, 1.0},
                {"props", k.props.size(), 0},
                {"vignette", k.vignette, 0.0},
                {"beyond", k.beyond, 0.0},
                {"minimum pitch", k.minPitch, -10.0},
                {"maximum yaw", k.maxYaw, 40.0},
                {"motives", k.motives.size(), 0},
                {"key light", k.keyLight, rgba(1, 1, 1, 1)},
                {"warmth", k.warmth, 0.0},
                {"labels look", k.labelsLook, "leader"},
                {"title look", k.titleLook, "plain"},
                {"board", k.board, "deduv"},
                {"post", k.post, "wood"},
                {"labels ink", k.labelsInk, "ink"},
                {"labels scale", k.labelsScale, 1.5},
                {"label shape", k.labelShape, "board"},
                {"figure head", k.figureHead, 1.0},
                {"figure view", k.figureView, ""},
                {"figure boil", k.figureBoil, 0.0},
                {"captions size", k.captionsSize, 0.034},
                {"captions position", k.captionsPosition, 0.0},
                {"finish grain", k.finishGrain, 0.0},
                {"captions backing", k.captionsBacking, rgba(0.08, 0.07, 0.1, 0.62)},
                {"captions ink", k.captionsInk, rgba(1, 1, 1, 1)},
                {"captions margin", k.captionsMargin, 0.055},
                {"captions font", k.captionsFont, -1},
                {"squash", k.squash, 0.6},
                {"fill soft", k.fillSoft, 0.0},
                {"bloom", k.bloom, 0.0},
                {"glow roles", k.glowRoles.size(), 0},
                {"grain frames per second", k.grainFps, 0.0},
                {"blur far", k.blurFar, 0.0},
                {"blur near", k.blurNear, 0.0},
                {"character line", k.characterLine, 1.0},
                {"line tone", k.lineTone, 0.0},
                {"pencil wobble", k.pencilWobble, 0.0},
                {"pencil vary", k.pencilVary, 0.0},
                {"pencil grain", k.pencilGrain, 0.0},
                {"line gaps", k.lineGaps, 0.0},
                {"wash amount", k.washAmount, 0.0},
                {"wash pool", k.washPool, 0.0},
                {"wash granulation", k.washGranulation, 0.0},
                {"wash edge", k.washEdge, 5.0},
                {"wash wobble", k.washWobble, 1.0},
                {"media", k.media, ""},
                {"reference", k.reference, ""},
                {"title font", k.titleFont, -1},
                {"tag scale", k.tagScale, 1.0},
                {"label letters", k.labelLetters, ""},
                {"character shine", k.characterShine, 0.0},
                {"marks amount", k.marksAmount, 0.0},
                {"marks size", k.marksSize, 1.0},
                {"marks colour", k.marksColor, "tone"},
                {"marks roles", k.marksRoles.size(), 0},
                {"hatch", k.hatch, 0.0},
                {"shading angle", k.shadingAngle, 45.0},
                {"shading light", k.shadingLight, 225.0},
                {"ground", k.ground, ""},
                {"ground amount", k.groundAmount, 0.5},
                {"shade figures", k.shadeFigures, false},
                {"line boil", k.lineBoil, -1.0},
                {"boil every", k.boilEvery, 3.0},
                {"restate", k.restate, -1.0},
                {"boil scenery", k.boilScenery, false},
                {"fill boil", k.fillBoil, -1.0},
                {"warm", k.warm, 0.0},
                {"warm colour", k.warmColor, rgba(1, 230.0 / 255, 189.0 / 255, 1)},
                {"haze", k.haze, 0.0},
                {"halo", k.halo, 0.0},
                {"form", k.form, 0.0},
                {"camera focus", k.cameraFocus, -1.0},
                {"drawing look on", k.drawing.on, false},
                {"drawing look tool", k.drawing.tool, "none"}});
  // All three shades start as opaque black, and lighter is not derived from base here. The same
  // black turns up in EdgeCases for a role given as 5 or as an empty array, so these defaults are
  // also the visible result of an unusable role.
  const sl::KitRole role;
  expectFields({{"role base", role.base, rgba(0, 0, 0, 1)},
                {"role darker", role.darker, rgba(0, 0, 0, 1)},
                {"role lighter", role.lighter, rgba(0, 0, 0, 1)}});
  // The empty "where" holds only for a prop built in code. A prop read from a kit without that key
  // gets "back-right" instead, as LaterKeysUseEarlierOnes checks, so the two defaults have to be
  // changed separately.
  const sl::KitProp prop;
  expectFields({{"prop kind", prop.kind, ""},
                {"prop where", prop.where, ""},
                {"prop color", prop.color, rgba(1, 1, 1, 1)},
                {"prop color2", prop.color2, rgba(0.8, 0.8, 0.8, 1)},
                {"prop size", prop.size, 1.0}});
  // Zero angles belong to the bare record. The reader fills a motive's missing angles from the
  // camera: with {"motives": {"a": 1}} and no camera pitch given, motive "a" gets the default
  // camera pitch of 5, not 0.
  const sl::KitMotive motive;
  expectFields({{"motive pitch", motive.pitch, 0.0}, {"motive yaw", motive.yaw, 0.0}});
}

// One kit text, what one field (or a few, joined) becomes, and the messages.
struct Case {
  // The whole kit as JSON text. It also serves as the trace message of a failing row, so it should
  // be enough on its own to find that row.
  const char* kit;
  const char* field;
  // Picks out what the row compares. The lambdas return different types (int, double, string,
  // colour), and each result is converted to FieldValue, which is why one table can hold them all.
  // When several fields matter, they are joined into one string with colours() and numbers().
  std::function<FieldValue(const sl::Kit&)> get;
  // Must be built the same way as the result of get: if get joins fields with numbers() or
  // colours(), the expected value has to use the same helper in the same order, since the two are
  // compared as one string.
  FieldValue want;
  // Compared in full, including order. The empty default is itself a check: a row that leaves this
  // out states that the reader says nothing about that kit.
  std::vector<std::string> messages = {};
};

// Joins colours into one string so that a single row can compare several of them. The trailing
// space after each entry keeps neighbours apart and is harmless because both sides of the
// comparison carry it.
std::string colours(std::initializer_list<sl::RGBA> list) {
  std::string out;
  // Relies on FieldValue holding a colour as a string. If its representation changed to another
  // alternative, std::get would throw std::bad_variant_access here and the test would stop.
  for (const sl::RGBA& c : list) out += std::get<std::string>(FieldValue(c).v) + " ";
  return out;
}

// Joins numbers as formatted text, so two values count as equal when they print the same. The
// parameter is a list of double, and a braced list does not allow an int, a size or a bool
// variable to be narrowed into it. That is why callers write double(k.fillMode) or
// double(k.papers).
std::string numbers(std::initializer_list<double> list) {
  std::string out;
  for (double x : list) out += sl::formatJsonNumber(x) + " ";
  return out;
}

// The tool's fixtures in tests/film/kits/ follow these rows one for one.
TEST(FilmKit, EdgeCases) {
  using K = const sl::Kit&;
  // The channels of "#103a6c" worked out in float: 16/255, 58/255 and 108/255, about 0.063, 0.227
  // and 0.424. A plain colour string fills both ends of the background and leaves the gradient
  // flag at 0. An object sets the flag to 1 even when both ends come out white.
  const float c10 = 0x10 / 255.0f, c3a = 0x3a / 255.0f, c6c = 0x6c / 255.0f;
  // 128/255 is about 0.502. The "sun" row uses it to pin how missing shades are made: darker is a
  // mix of 25% opaque black and lighter a mix of 35% opaque white, with alpha mixed as well. For
  // "#00ff0080", green falls to 0.75 in the darker shade and its alpha rises to about 0.626; the
  // lighter shade has red and blue at 0.35 and alpha about 0.676.
  const double a80 = 0x80 / 255.0f;  // the alpha as the record holds it
  // Each row is read into its own default kit, so rows do not depend on their order. Several pin
  // that a bare number and an object start from different presets: "wash": 1 gives amount 1 and
  // pool 0.7, while {"edge": 2} gives amount 0.8 and pool 0.6. Likewise "pencil": 1 gives wobble
  // 1.5, but an object that only sets vary gives 1.2. Old texture names are mapped too:
  // "crinkled-1" to "crease-3", "crinkled-2" to "crease-8", "crinkled-3" to "crease-9".
  const Case cases[] = {
      {R"({"background": "#103a6c"})", "background",
       [](K k) { return std::to_string(k.backgroundGradient) + colours({k.backgroundTop, k.backgroundBottom}); },
       "0" + colours({{c10, c3a, c6c, 1}, {c10, c3a, c6c, 1}})},
      {R"({"background": {"top": "#ffffff"}})", "background",
       [](K k) { return std::to_string(k.backgroundGradient) + colours({k.backgroundTop, k.backgroundBottom}); },
       "1" + colours({{1, 1, 1, 1}, {1, 1, 1, 1}})},
      {R"({"background": {"top": "#000", "bottom": "#fff"}})", "background",
       [](K k) { return std::to_string(k.backgroundGradient) + colours({k.backgroundTop, k.backgroundBottom}); },
       "1" + colours({{0, 0, 0, 1}, {1, 1, 1, 1}})},
      {R"({"roles": {"sea": ["#ffffff"]}})", "role sea",
       [](K k) { return colours({k.roles.at("sea").base, k.roles.at("sea").darker, k.roles.at("sea").lighter}); },
       colours({{1, 1, 1, 1}, {0.75f, 0.75f, 0.75f, 1}, {1, 1, 1, 1}})},
      {R"({"roles": {"sun": "#00ff0080"}})", "role sun",
       [](K k) { return colours({k.roles.at("sun").base, k.roles.at("sun").darker, k.roles.at("sun").lighter}); },
       colours({rgba(0, 1, 0, a80), rgba(0, 0.75, 0, a80 + 0.25 * (1 - a80)),
                rgba(0.35, 1, 0.35, a80 + 0.35 * (1 - a80))})},
      {R"({"roles": {"sky": ["#102030", "#000000", "#ffffff"]}})", "role sky",
       [](K k) { return colours({k.roles.at("sky").darker, k.roles.at("sky").lighter}); },
       colours({{0, 0, 0, 1}, {1, 1, 1, 1}})},
      {R"({"roles": {"odd": 5, "none": [], "sea": "#fff"}})", "roles",
       [](K k) {
         // The count of 3 shows that unusable roles are kept as entries rather than dropped. Both
         // 5 and [] leave the role all black, without a message. A list holding bad colours is
         // different: the "lava" row gets one message per bad entry, with "?" standing for an
         // entry that is not a string.
         return std::to_string(k.roles.size()) +
                colours({k.roles.at("odd").base, k.roles.at("odd").lighter, k.roles.at("none").darker});
       },
       "3" + colours({{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}})},
      {R"({"roles": {"lava": ["red", 3]}})", "role lava", [](K k) { return k.roles.at("lava").darker; },
       rgba(0, 0, 0, 1), {"kit role lava: \"red\" is not a colour (use \"#rrggbb\")",
                          "kit role lava: \"?\" is not a colour (use \"#rrggbb\")"}},
      {R"({"ink": "blue"})", "ink", [](K k) { return k.ink; }, rgba(0.1, 0.12, 0.16, 1),
       {"kit ink: \"blue\" is not a colour (use \"#rrggbb\")"}},
      {R"({"ink": 5})", "ink", [](K k) { return k.ink; }, rgba(0.1, 0.12, 0.16, 1),
       {"kit ink: \"?\" is not a colour (use \"#rrggbb\")"}},
      {R"({"ink": "#ff0000", "text": "nope"})", "text", [](K k) { return k.text; }, rgba(1, 0, 0, 1),
       {"kit text: \"nope\" is not a colour (use \"#rrggbb\")"}},
      {R"({"fill": "soft"})", "fill", [](K k) { return numbers({double(k.fillMode), k.fillSoft}); }, numbers({2, 0.6})},
      {R"({"fill": {"soft": 0.7}})", "fill", [](K k) { return numbers({double(k.fillMode), k.fillSoft}); },
       numbers({2, 0.7})},
      {R"({"fill": {"tint": 0.075, "color": "#ffffff"}})", "fill",
       [](K k) { return numbers({double(k.fillMode), k.fillTint}); }, numbers({1, 0.075})},
      {R"({"fill": "tint"})", "fill", [](K k) { return k.fillMode; }, 1},
      {R"({"fill": {"wash": 1}})", "fill wash",
       [](K k) { return numbers({double(k.fillMode), k.washAmount, k.washPool, k.washGranulation}); },
       numbers({0, 1, 0.7, 0.5})},
      {R"({"fill": {"wash": {"edge": 2}}})", "fill wash",
       [](K k) { return numbers({k.washAmount, k.washPool, k.washGranulation, k.washEdge, k.washWobble}); },
       numbers({0.8, 0.6, 0.5, 2, 1})},
      {R"({"line": {"pencil": 1}})", "pencil",
       [](K k) { return numbers({k.pencilWobble, k.pencilVary, k.pencilGrain}); }, numbers({1.5, 0.5, 0.5})},
      {R"({"line": {"pencil": {"vary": 0.1}}})", "pencil",
       [](K k) { return numbers({k.pencilWobble, k.pencilVary, k.pencilGrain}); }, numbers({1.2, 0.1, 0.4})},
      {R"({"line": {"boilEvery": 0.5}})", "boil every", [](K k) { return k.boilEvery; }, 1.0},
      {R"({"marks": {}})", "marks", [](K k) { return numbers({k.marksAmount, k.marksSize}); }, numbers({1, 1})},
      {R"({})", "marks", [](K k) { return numbers({k.marksAmount, k.marksSize}); }, numbers({0, 1})},
      {R"({"marks": {"amount": 5, "size": 0.1, "roles": {"sea": "drops", "sun": 3}}})", "marks",
       [](K k) { return numbers({k.marksAmount, k.marksSize, double(k.marksRoles.size())}) + k.marksRoles.at("sea"); },
       numbers({2, 0.3, 1}) + "drops"},
      {R"({"shading": {"light": "upper-left"}})", "shading light", [](K k) { return k.shadingLight; }, 225.0},
      {R"({"shading": {"light": 90}})", "shading light", [](K k) { return k.shadingLight; }, 90.0},
      {R"({"shading": {"light": "upper-right", "hatch": 4, "groundAmount": -1, "form": 2}})", "shading",
       [](K k) { return numbers({k.shadingLight, k.hatch, k.groundAmount, k.form}); }, numbers({315, 1.5, 0, 1})},
      {R"({"camera": {"focus": true}})", "camera focus", [](K k) { return k.cameraFocus; }, 0.35},
      {R"({"camera": {"focus": false}})", "camera focus", [](K k) { return k.cameraFocus; }, -1.0},
      {R"({"camera": {"focus": 2}})", "camera focus", [](K k) { return k.cameraFocus; }, 1.0},
      {R"({"camera": {"ease": "bouncy"}})", "camera ease", [](K k) { return k.cameraEase; }, 1},
      {R"({"camera": {"ease": "snappy"}})", "camera ease", [](K k) { return k.cameraEase; }, 2},
      {R"({"labels": {"tagScale": 10}})", "tag scale", [](K k) { return k.tagScale; }, 3.0},
      {R"({"look": {"deduv": "none"}})", "look",
       [](K k) { return k.texture + " " + k.lookDeduv; }, "none white"},
      {R"({"look": {"deduv": "crinkled-1"}})", "look",
       [](K k) { return k.texture + " " + k.lookDeduv; }, "crease-3 white"},
      {R"({"look": {"texture": "crinkled-3"}})", "texture", [](K k) { return k.texture; }, "crease-9"},
      {R"({"look": {"crinkle": "crinkled-2", "texture": "crease-4"}})", "texture", [](K k) { return k.texture; },
       "crease-8"},
      {R"({"look": {"wash": [0.4, 0.2, 0.6]}})", "wash",
       [](K k) { return numbers({k.washDefault, k.washLowest, k.washHighest}); }, numbers({0.4, 0.2, 0.6})},
      {R"({"look": {"wash": 0.3}})", "wash",
       [](K k) { return numbers({k.washDefault, k.washLowest, k.washHighest}); }, numbers({0.3, 0, 1})},
      {R"({"look": {"wash": [0.3, 0.1]}})", "wash",
       [](K k) { return numbers({k.washDefault, k.washLowest, k.washHighest}); }, numbers({0.5, 0, 1})},
      {R"({"look": {"deduvAmount": [0.1, 0, 1], "deduvTexture": 0.7, "textureAmount": 0.2, "crinkleAmount": [0.4, 0.3, 0.9]}})",
       "amounts",
       [](K k) {
         // Two keys compete for each amount. "deduvTexture": 0.7 replaces the 0.1 from
         // "deduvAmount" but keeps its range of 0 to 1, because a bare number sets only the value.
         // "crinkleAmount" is a full triple, so it replaces the 0.2 from "textureAmount" and the
         // range with it, giving 0.4, 0.3 and 0.9.
         return numbers({k.deduvAmount, k.deduvAmountLowest, k.deduvAmountHighest, k.textureAmount,
                         k.textureAmountLowest, k.textureAmountHighest});
       },
       numbers({0.7, 0, 1, 0.4, 0.3, 0.9})},
      {R"({"look": {"textureAmount": 0.25, "texture": [0.5, 0.1, 1.5]}})", "texture as a range",
       [](K k) {
         // An array under "texture" is taken as a range, not a name, and it feeds both amounts.
         // "textureAmount" then replaces only the value of the second one: 0.25 within 0.1 to 1.5.
         // It wins although it stands first in the text, so precedence does not follow the order
         // of the keys. The texture name was never given, so it is the default in its canonical
         // form, "crease-9".
         return numbers({k.deduvAmount, k.deduvAmountLowest, k.deduvAmountHighest, k.textureAmount,
                         k.textureAmountLowest, k.textureAmountHighest}) +
                k.texture;
       },
       numbers({0.5, 0.1, 1.5, 0.25, 0.1, 1.5}) + "crease-9"},
      {R"({"look": {"tintAmount": [0.5, 0.2, 0.9], "tint": "warm", "papers": true}})", "tint",
       [](K k) { return numbers({k.tintAmount, double(k.papers)}) + k.tint; }, numbers({0.5, 1}) + "warm"},
      {R"({"set": {"vignette": 0.3}, "finish": {"vignette": 0.6}})", "vignette", [](K k) { return k.vignette; }, 0.6},
      {R"({"finish": {"vignette": 0.6}, "set": {"vignette": 0.3}})", "vignette", [](K k) { return k.vignette; }, 0.6},
      {R"({"drawing": {"tool": "crayon", "colour": 1}})", "drawing tool",
       [](K k) { return k.drawing.tool + (k.drawing.on ? " on" : " off"); }, "none on"},
      // Only a colour that does not parse is a problem: keys of the wrong
      // kind are passed over without a word, numbers held where the format
      // holds them.
      {R"({"drawing": {"pace": 99, "tool": "crayon", "grain": "x"}})", "drawing look",
       [](K k) { return numbers({k.drawing.pace, k.drawing.grain}) + k.drawing.tool; }, numbers({10, 0}) + "none"},
      {R"({"line": {"width": "thin", "boilEvery": null, "pencil": "soft"}})", "line",
       [](K k) { return numbers({k.lineWidth, k.boilEvery, k.pencilWobble}); }, numbers({0, 3, 0})},
      {R"({"camera": {"fov": "wide", "focus": "near", "motives": {"a": 1}}})", "camera",
       [](K k) { return numbers({k.fieldOfView, k.cameraFocus, k.motives.at("a").pitch}); }, numbers({30, -1, 5})},
      {R"({"set": {"props": [3, {"size": "big"}]}})", "props",
       [](K k) { return numbers({double(k.props.size()), k.props.at(1).size}); }, numbers({2, 1})},
      {R"([1])", "a kit that is no object", [](K k) { return k.tagScale; }, 1.0},
  };
  // One loop handles all rows, and its checks are EXPECTs, so a mismatch in one row does not keep
  // the following rows from running.
  for (const Case& c : cases) {
    // Adds the kit text to every failure in this pass. The message comparison below needs it,
    // since unlike the value check it does not name the field.
    SCOPED_TRACE(c.kit);
    std::vector<std::string> problems;
    // Out-of-range numbers are held at a limit during this read, without a message: marks amount 5
    // becomes 2 and size 0.1 becomes 0.3, hatch 4 becomes 1.5, ground amount -1 becomes 0, tag
    // scale 10 becomes 3 and pace 99 becomes 10. Changing a limit in the reader means changing the
    // matching row.
    const sl::Kit kit = read(c.kit, &problems);
    // Many getters use at(), which throws if the role, motive or prop is not there. Such an
    // exception ends the whole test, so the rows after it go unchecked until it is resolved.
    EXPECT_EQ(c.get(kit), c.want) << c.field;
    EXPECT_EQ(problems, c.messages);
  }
}

// Reads a second kit over one that is already filled, which a fresh kit could not show: starting
// from defaults, a field that was kept and a field that was reset could look the same.
TEST(FilmKit, SectionsOfTheWrongKind) {
  // Every field keeps its value but those with a fixed fallback.
  std::vector<std::string> problems;
  // Gives the fields under test values that differ from their defaults, for example ease "linear",
  // grid step 48 and fill mode 1 through "tint". Only then does a later 1, 0 or 1 say whether the
  // reader reset the field or left it alone.
  const sl::Kit before = read(R"({"type": {"font": "hand", "display": "round"}, "camera": {"ease": "linear",
      "lens": "perspective", "arrive": "on-word", "focus": 0.5}, "grid": {"step": 48}, "set": {"kind": "book"},
      "look": {"texture": "crease-2"}, "fill": "tint", "material": "sticker", "light": {"shadows": "cast"}})");
  sl::Kit kit = before;
  // Calls the reader directly, because read() would start again from defaults. Each section named
  // here is present but of the wrong type, which is not the same as leaving it out: an absent
  // section would not trigger the fixed fallbacks.
  sl::readKit(parsed(R"({"type": 1, "camera": [], "grid": "x", "set": 2, "look": 3, "line": 4, "fill": 5,
      "marks": 6, "shading": 7, "figure": 8, "captions": 9, "labels": 10, "motion": 11, "material": 12,
      "light": 13, "book": 14, "palette": 15, "finish": 16, "character": 17, "drawing": 18, "roles": 19,
      "background": 20, "kit": 21, "floor": 22, "border": "x"})"),
              kit, problems);
  // A section of the wrong kind is passed over silently, even where a colour would be accepted:
  // "background": 20 gives no message, whereas "ink": 5 does in EdgeCases.
  EXPECT_TRUE(problems.empty());
  // The fixed fallbacks apply field by field, not to a whole section. "type": 1 puts the body font
  // back to 0 but leaves the title font at 2, and "camera": [] resets the ease but keeps lens,
  // arrive and focus. For "drawing" the presence of the key is enough: 18 is no usable look, yet
  // it turns the look on.
  expectFields({{"body font resets to sans", kit.bodyFont, 0},
                {"title font kept", kit.titleFont, 2},
                {"ease resets to smooth", kit.cameraEase, 1},
                {"lens kept", kit.perspectiveLens, true},
                {"arrive kept", kit.arriveOnWord, true},
                {"focus kept", kit.cameraFocus, 0.5},
                {"grid step resets", kit.gridStep, 0.0},
                {"set kind resets", kit.setKind, ""},
                {"texture kept", kit.texture, "crease-2"},
                {"fill mode kept", kit.fillMode, 1},
                {"material kept", kit.materialKind, "sticker"},
                {"shadows kept", kit.shadows, 2},
                {"name kept", kit.name, ""},
                {"drawing look turned on", kit.drawing.on, true},
                {"background kept", kit.backgroundGradient, 0}});
  // A non-object look still makes the texture canonical.
  sl::Kit old;
  // Sets an old name by hand so that the rewrite can be seen without any look text supplying it.
  // What triggers the rewrite is the presence of the key, so null is enough to turn "crinkled-1"
  // into "crease-3".
  old.texture = "crinkled-1";
  std::vector<std::string> none;
  sl::readKit(parsed(R"({"look": null})"), old, none);
  EXPECT_EQ(old.texture, "crease-3");
  // Without a look the default texture stays as it was written.
  EXPECT_EQ(read("{}").texture, "crinkled-3");
}

// Covers values that depend on others in the same kit, so the reader has to settle the source
// first: the ink before the text colour, and the camera's pitch and yaw before its motives.
TEST(FilmKit, LaterKeysUseEarlierOnes) {
  // Lists treat odd entries differently. The 5 among the props stays as a prop with default
  // values, so the count is 3 and the "front" prop keeps index 2. The 4 in "glow" is dropped, so
  // two roles remain and "fire" moves to index 1. A motive given as 3 is kept and takes both
  // angles from the camera. The messages this kit causes are ignored here and checked at the end
  // with a smaller one.
  const sl::Kit k = read(R"({"kit": "mine", "ink": "#336699", "text": 7,
      "camera": {"lens": "flat", "pitch": 20, "yaw": -5, "motives": {"establish": {"pitch": 24}, "reveal": {"yaw": 10},
                 "payoff": 3}},
      "set": {"props": [{"kind": "jar", "color": "#ff0000"}, 5, {"where": "front", "size": 2, "color2": "bad"}],
              "room": {"glow": "#000000", "blur": 3}},
      "material": {"deduv": {"kind": "smooth", "thickness": 9}, "ink": {"width": 1.6}},
      "finish": {"glow": ["sun", 4, "fire"], "warm": 3, "halo": 50, "haze": -1, "warmColor": "#ffffff"},
      "type": {"display": 5}, "captions": {"font": "hand"}})");
  // Text is compared with k.ink rather than a written colour, which shows that it follows the ink
  // this kit sets, "#336699", and not the default ink. The finish amounts show their limits: warm
  // 3 is held at 1, halo 50 at 20 and haze -1 at 0. A display font of 5 gives 3, unlike the
  // wrong-kind "type" section above, which leaves the title font as it was.
  expectFields({{"name", k.name, "mine"},
                {"text falls back to the ink", k.text, k.ink},
                {"motive count", k.motives.size(), 3},
                {"establish pitch", k.motives.at("establish").pitch, 24.0},
                {"establish yaw from the camera", k.motives.at("establish").yaw, -5.0},
                {"reveal pitch from the camera", k.motives.at("reveal").pitch, 20.0},
                {"payoff: a number gives the camera's", k.motives.at("payoff").yaw, -5.0},
                {"props", k.props.size(), 3},
                {"prop 0 kind", k.props[0].kind, "jar"},
                {"prop 0 where", k.props[0].where, "back-right"},
                {"prop 0 colour", k.props[0].color, rgba(1, 0, 0, 1)},
                {"prop 1 where", k.props[1].where, "back-right"},
                {"prop 2 where", k.props[2].where, "front"},
                {"prop 2 size", k.props[2].size, 2.0},
                {"prop 2 colour 2", k.props[2].color2, rgba(0.8, 0.8, 0.8, 1)},
                {"room glow", k.roomGlow, rgba(0, 0, 0, 1)},
                {"room blur", k.roomBlur, 3.0},
                {"construction deduv", k.constructionDeduv, false},
                {"deduv thickness", k.deduvThickness, 9.0},
                {"material ink width", k.materialInkWidth, 1.6},
                {"glow roles", k.glowRoles.size(), 2},
                {"glow role 1", k.glowRoles[1], "fire"},
                {"warm", k.warm, 1.0},
                {"halo", k.halo, 20.0},
                {"haze", k.haze, 0.0},
                {"warm colour", k.warmColor, rgba(1, 1, 1, 1)},
                {"title font: display when not a text", k.titleFont, 3},
                {"captions font", k.captionsFont, 1}});
  // A fresh list for one kit with three bad colours in different sections. It pins both the order
  // of the messages and their wording: the prop message gives the path without an index, and the
  // finish message has no "kit" in front, unlike the other two.
  std::vector<std::string> problems;
  read(R"({"text": 7, "set": {"props": [{"color2": "bad"}]}, "finish": {"warmColor": "warm"}})", &problems);
  EXPECT_EQ(problems, (std::vector<std::string>{"kit text: \"?\" is not a colour (use \"#rrggbb\")",
                                                "kit set.props.color2: \"bad\" is not a colour (use \"#rrggbb\")",
                                                "finish.warmColor: \"warm\" is not a colour (use \"#rrggbb\")"}));
}

// Tests the single-colour reader on its own, since the kit rows reach it only through particular
// fields. Hex strings of 3, 6 and 8 digits are accepted, with the last two of 8 giving alpha,
// while the 5 digits of "#12345" are refused.
TEST(FilmKit, ColourReader) {
  // Half grey with half alpha matches none of the colours that parse in this table, so a result
  // equal to it can only mean that the fallback was used.
  const sl::RGBA fallback = rgba(0.5, 0.5, 0.5, 0.5);
  const struct {
    // Absent and JSON null are separate cases: a null pointer yields the fallback silently, while
    // a null value yields the same fallback with a message.
    const char* value;  // null: absent
    FieldValue want;
    const char* message;  // null: none
  } cases[] = {
      {nullptr, fallback, nullptr},
      {R"("#f00")", rgba(1, 0, 0, 1), nullptr},
      {R"("#00ff00")", rgba(0, 1, 0, 1), nullptr},
      {R"("#0000ff00")", rgba(0, 0, 1, 0), nullptr},
      {R"("blue")", fallback, "x: \"blue\" is not a colour (use \"#rrggbb\")"},
      {R"("#12345")", fallback, "x: \"#12345\" is not a colour (use \"#rrggbb\")"},
      {R"(5)", fallback, "x: \"?\" is not a colour (use \"#rrggbb\")"},
      {R"(null)", fallback, "x: \"?\" is not a colour (use \"#rrggbb\")"},
      {R"(["#fff"])", fallback, "x: \"?\" is not a colour (use \"#rrggbb\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "absent");
    // For the absent row this value is only a placeholder; the calls below pass a null pointer
    // instead of its address.
    const sl::Json v = c.value ? parsed(c.value) : sl::Json();
    std::vector<std::string> problems;
    // Both sides are compared as FieldValue, the same form the tables above use for colours. The
    // "x" is the label that must appear at the start of the message.
    EXPECT_EQ(FieldValue(sl::readKitColor(c.value ? &v : nullptr, fallback, &problems, "x")), c.want);
    EXPECT_EQ(problems, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    // Without a list nothing is said.
    EXPECT_EQ(FieldValue(sl::readKitColor(c.value ? &v : nullptr, fallback, nullptr, "x")), c.want);
  }
}

// Tests the reader for a value with its lowest and highest limits. A bare number changes the value
// alone, and an array counts only when it has exactly three entries.
TEST(FilmKit, LookRange) {
  // "two" and "four" are ignored as a whole, so not even their first number is used. In "mixed"
  // the length is right and each entry is judged by itself: 0.9 and 1.5 are taken, while "x"
  // leaves the lowest at its earlier 0.
  const sl::Json look = parsed(R"({"n": 0.3, "three": [0.4, 0.2, 0.6], "two": [0.3, 0.1], "four": [1, 2, 3, 4],
                                   "text": "0.3", "mixed": [0.9, "x", 1.5]})");
  const struct {
    const char* key;
    double value, lowest, highest;
  } cases[] = {
      {"n", 0.3, 0, 1},     {"three", 0.4, 0.2, 0.6}, {"two", 0.5, 0, 1},    {"four", 0.5, 0, 1},
      {"text", 0.5, 0, 1},  {"mixed", 0.9, 0, 1.5},   {"absent", 0.5, 0, 1},
  };
  for (const auto& c : cases) {
    // Set again for every row because the reader changes these in place. They double as the
    // expected result wherever nothing usable is found, as with "text" and "absent", which stay at
    // 0.5, 0 and 1.
    double value = 0.5, lowest = 0, highest = 1;
    sl::readLookRange(look, c.key, value, lowest, highest);
    // Compares all three numbers as one string, so a failure shows the value and its limits
    // together, with the key to identify the row.
    EXPECT_EQ(numbers({value, lowest, highest}), numbers({c.value, c.lowest, c.highest})) << c.key;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
