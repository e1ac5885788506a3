// The stage records' defaults, the stage reader's settings and surfaces,
// and the end steps that read "stage" and "stages" into the World.
#include <gtest/gtest.h>

#include <functional>

#include "scene/pieces.h"
#include "director_advice.h"
#include "scene/scene.h"
#include "scene/shot_kinds.h"
#include "scene/stage.h"
#include "stage_steps.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// Wraps the body in a minimal world document and parses it. The body is a run of JSON members
// without outer braces, such as "stage": {}, and the comma after "format" is added only when there
// is a body, since a trailing comma would break the JSON. Problems in the scene don't come back as
// a failure here: the tests read them from the World's errors and warnings.
std::shared_ptr<World> scene(const std::string& body) {
  return parseWorld("{\"format\": \"velloraworld/0\"" + (body.empty() ? "" : ", " + body) + "}", "/nowhere/world.json");
}

// Ends each message with a newline, so two messages can't run together and an empty list gives "".
// That is why the expected texts below end in \n, and why a row expecting "" demands no message at
// all.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Compares with a small tolerance because some colours come from hex digits divided by 255. It
// takes whatever shares the three-number type, so the block size is checked with it too. A failure
// is reported at the line in here, so look at the trace or the values to find the caller.
void expectColour(const StageColour& c, double r, double g, double b) {
  EXPECT_NEAR(c[0], r, 1e-12);
  EXPECT_NEAR(c[1], g, 1e-12);
  EXPECT_NEAR(c[2], b, 1e-12);
}

// EXPECT_DOUBLE_EQ allows only a few units in the last place, far tighter than the colour check:
// points are expected to come through as written, with no conversion.
void expectPoint(const V3& p, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(p.x, x);
  EXPECT_DOUBLE_EQ(p.y, y);
  EXPECT_DOUBLE_EQ(p.z, z);
}

// Builds the records directly, without the reader, so these are the values a setting falls back on
// when it is absent or refused. Changing one here also changes what many rows of the reader tables
// expect.
TEST(StageRecords, StageAndSurfaceDefaults) {
  const StageDef s;
  EXPECT_TRUE(s.surfaces.empty() && s.cards.empty() && s.shots.empty());
  // The kind is stored as a number: the settings table shows "none" read as 0, "lamp" as 1 and
  // "sun" as 2.
  EXPECT_EQ(s.lampKind, 1);
  expectPoint(s.lampPos, -0.85, 1.55, 0.75);
  expectPoint(s.lampTarget, -0.05, 0.05, -0.15);
  EXPECT_EQ(s.lampAngle, 80);
  EXPECT_EQ(s.lampSoftness, 0.7);
  EXPECT_EQ(s.lampIntensity, 1.0);
  EXPECT_EQ(s.lampWarmth, 0.6);
  EXPECT_EQ(s.lampArea, 8.0);
  EXPECT_EQ(s.lampShadowSoftness, 1.0);
  expectColour(s.lampColour, 1.0, 0.85, 0.63);
  EXPECT_EQ(s.fillStrength, 0.75);
  expectColour(s.fillSky, 0.66, 0.74, 0.84);
  expectColour(s.fillGround, 0.23, 0.16, 0.13);
  expectColour(s.background, 0.114, 0.078, 0.059);
  EXPECT_EQ(s.fogNear, 3.2);
  EXPECT_EQ(s.fogFar, 7.5);
  EXPECT_EQ(s.exposure, 1.05);
  EXPECT_EQ(s.vignette, 0.4);
  EXPECT_EQ(s.grain, 0.02);
  EXPECT_EQ(s.handheld, 0.004);
  EXPECT_FALSE(s.boil);
  EXPECT_FALSE(s.holdsOnKeyWordsOnly);
  EXPECT_EQ(s.spike, "");
  EXPECT_EQ(s.lens, 32);
  EXPECT_FALSE(s.isometric);
  EXPECT_EQ(s.contactShadows, 0.5);
  EXPECT_EQ(s.timeOfDay, "");
  EXPECT_FALSE(s.backlightOn);
  expectColour(s.backlightColour, 1.0, 0.8, 0.52);
  EXPECT_EQ(s.backlightIntensity, 1.6);
  EXPECT_EQ(s.backlightRim, 0.5);
  EXPECT_EQ(s.backlightBackground, 1.0);
  EXPECT_TRUE(s.rimOnTopEdgesOnly);
  EXPECT_EQ(s.bloomAmount, 0);
  EXPECT_EQ(s.bloomThreshold, 0.85);
  EXPECT_EQ(s.bloomRadius, 0.03);
  EXPECT_TRUE(s.lightChanges.empty() && s.lightStates.empty() && s.bookSpreads.empty());
  EXPECT_FALSE(s.skyOn);
  EXPECT_TRUE(s.skyFollowsTimeOfDay);
  expectColour(s.skyTop, 0.91, 0.71, 0.55);
  expectColour(s.skyHorizon, 1.0, 0.94, 0.85);
  EXPECT_EQ(s.skyBrightness, 1.0);
  // -1 stands for not given, which must stay distinct from 0: the reader stores 0 for "readable":
  // false, and 0.16 for true.
  EXPECT_EQ(s.readable, -1);

  const StageSurface f;
  EXPECT_EQ(f.name, "floor");
  EXPECT_EQ(f.kind, "floor");
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.z, 0);
  EXPECT_EQ(f.height, 0);
  // The record's own size is 4 by 2, but the reader picks a size by kind: a floor read without
  // "size" comes out 40 by 40, and a wall 8 by 4. Only a table or map ends up with these same
  // numbers.
  EXPECT_EQ(f.width, 4.0);
  EXPECT_EQ(f.depth, 2.0);
  EXPECT_EQ(f.turn, 0);
  EXPECT_EQ(f.look, "");
  expectColour(f.colour, 0.55, 0.42, 0.3);
  EXPECT_EQ(f.crinkle, 0.25);
  EXPECT_TRUE(f.shown);
  EXPECT_EQ(f.through, 0);
  EXPECT_EQ(f.glow, 0);
  // Upright by the stored (lower-cased) kind only.
  for (const auto& [kind, upright] : std::vector<std::pair<std::string, bool>>{
           {"wall", true}, {"board", true}, {"Wall", false}, {"table", false}, {"map", false}, {"floor", false}}) {
    // A fresh surface for each kind, so nothing carries over between rounds. "Wall" must give
    // false: the comparison is exact, and it relies on the reader having lower-cased the word
    // first.
    StageSurface s2;
    s2.kind = kind;
    EXPECT_EQ(StageSurface::isUpright(s2), upright) << kind;
  }
}

// Many fields here use a value outside the normal range to mean not set, -1 for indexes among
// them. Code that reads a card has to test for that before using the field, as 0 is a real index.
TEST(StageRecords, CardDefaults) {
  const StageCard c;
  EXPECT_FALSE(c.madeByBook);
  EXPECT_FALSE(c.showsDrawingWithParts);
  EXPECT_EQ(c.name, "");
  EXPECT_EQ(c.piece, "");
  EXPECT_TRUE(c.pieces.empty());
  EXPECT_EQ(c.on, "");
  EXPECT_EQ(c.surface, -1);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
  // without them the line doesn't compile.
  EXPECT_EQ(c.at, (StagePair{0, 0}));
  expectPoint(c.pos, 0, 0, 0);
  EXPECT_EQ(c.pose, "stand");
  EXPECT_EQ(c.scale, 1.0);
  EXPECT_EQ(c.lift, 0);
  EXPECT_EQ(c.turn, 0);
  EXPECT_EQ(c.roll, 0);
  EXPECT_EQ(c.tilt, 0);
  EXPECT_EQ(c.deduv, "collage");
  EXPECT_EQ(c.layerGap, 0.003);
  EXPECT_EQ(c.appear, -1);
  EXPECT_EQ(c.disappear, -1);
  EXPECT_FALSE(c.screen);
  EXPECT_EQ(c.entrance, 0);
  EXPECT_EQ(c.entranceSeconds, 0.45);
  EXPECT_EQ(c.sway, 0);
  EXPECT_EQ(c.bob, 0);
  EXPECT_EQ(c.spin, 0);
  EXPECT_EQ(c.phase, 0);
  EXPECT_TRUE(c.motions.empty() && c.lieEvents.empty());
  EXPECT_FALSE(c.facesCamera);
  EXPECT_FALSE(c.unlit);
  EXPECT_TRUE(c.shadow);
  EXPECT_EQ(c.opacity, 1.0);
  EXPECT_EQ(c.bright, 1.0);
  EXPECT_FALSE(c.revealOn);
  EXPECT_EQ(c.revealFrom, 0);
  EXPECT_EQ(c.revealTo, 1.0);
  EXPECT_EQ(c.revealStart, 0);
  EXPECT_EQ(c.revealEnd, 1.0);
  EXPECT_TRUE(c.marchPath.empty() && c.marchTimes.empty());
  EXPECT_EQ(c.marchStart, 0);
  EXPECT_EQ(c.marchEnd, 1.0);
  EXPECT_FALSE(c.sinkOn);
  EXPECT_EQ(c.sinkStart, 0);
  EXPECT_EQ(c.sinkEnd, 1.0);
  EXPECT_EQ(c.sinkBy, 1.0);
  EXPECT_EQ(c.boundsCentreX, 0);
  EXPECT_EQ(c.boundsCentreY, 0);
  EXPECT_EQ(c.boundsHalfWidth, 0.1);
  EXPECT_EQ(c.boundsHalfHeight, 0.1);
  EXPECT_EQ(c.footOffset, 0);
  EXPECT_EQ(c.footHalfWidth, -1);
  EXPECT_TRUE(c.partBoxes.empty() && c.drawingParts.empty() && c.partGlows.empty() && c.glowPerPiece.empty());
  EXPECT_EQ(c.through, 0);
  EXPECT_EQ(c.glow, 0);
  EXPECT_EQ(c.rim, 1.0);
  EXPECT_EQ(c.material, "");
  EXPECT_EQ(c.figure, -1);
  EXPECT_EQ(c.drawing, -1);
  EXPECT_FALSE(c.block);
  EXPECT_EQ(c.blockShape, "box");
  expectColour(c.blockSize, 0.3, 0.3, 0.3);
  EXPECT_EQ(c.roof, 0.12);
  expectColour(c.blockColour, 0.86, 0.55, 0.36);
  // The three face colours below default to plain black, which is also a colour a scene may ask
  // for, so the colours alone can't tell given from not given. This flag can.
  EXPECT_FALSE(c.blockColoursGiven);
  expectColour(c.topColour, 0, 0, 0);
  expectColour(c.leftColour, 0, 0, 0);
  expectColour(c.rightColour, 0, 0, 0);
  EXPECT_FALSE(c.lit);
  EXPECT_EQ(c.tones, 3);
  EXPECT_EQ(c.sides, 24);
  EXPECT_TRUE(c.outline.empty());

  const CardMotion m;
  EXPECT_EQ(m.part, "");
  EXPECT_EQ(m.kind, "sway");
  EXPECT_EQ(m.speed, -1);
  EXPECT_EQ(m.amount, -1);
  EXPECT_EQ(m.squash, 1.0);
  EXPECT_EQ(m.phase, 0);
  EXPECT_EQ(m.pivot, "");
  EXPECT_EQ(m.partIndex, -1);
  EXPECT_EQ(m.at, -1);
  EXPECT_EQ(m.until, -1);
  EXPECT_EQ(m.seconds, -1);
  EXPECT_EQ(m.hinge, "left");
  EXPECT_EQ(m.disc, "");
  EXPECT_EQ(m.discIndex, -1);
  EXPECT_EQ(m.waves, 1.3);

  const CardLieEvent e;
  EXPECT_EQ(e.time, 0);
  EXPECT_EQ(e.seconds, 0.6);
  EXPECT_TRUE(e.lies);
  const CardPartBox box;
  // The box starts inside out, with its minimum above its maximum. Widening it by min and max with
  // a first point, say (0.2, 0.5), makes both corners exactly that point; starting from zeros
  // would wrongly keep the origin in the box. It also means an untouched box can be told by minX >
  // maxX.
  EXPECT_EQ(box.minX, 1e30);
  EXPECT_EQ(box.minY, 1e30);
  EXPECT_EQ(box.maxX, -1e30);
  EXPECT_EQ(box.maxY, -1e30);
  const PartGlow glow;
  EXPECT_EQ(glow.part, "");
  EXPECT_EQ(glow.glow, 0);
  const CardPart part;
  EXPECT_TRUE(part.name.empty() && part.outline.empty());
}

// The shot record has more than one mark for not set: -1 for some fields, and 1e9 or -1e9 for
// others. A check has to match the field it is for.
TEST(StageRecords, ShotKeyAndLightChangeDefaults) {
  const StageShot s;
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.kind, ShotWide);
  EXPECT_EQ(s.subject, "");
  EXPECT_EQ(s.from, "");
  EXPECT_EQ(s.to, "");
  EXPECT_EQ(s.arrive, 0);
  EXPECT_EQ(s.blend, 0.8);
  EXPECT_FALSE(s.cut);
  EXPECT_EQ(s.lens, -1);
  EXPECT_EQ(s.distance, -1);
  EXPECT_EQ(s.height, -1);
  EXPECT_EQ(s.aperture, -1);
  // Turn, rise and move use 1e9 as the unset mark, not -1, so a test such as "less than 0" doesn't
  // catch them, and using one unchecked would give an enormous value.
  EXPECT_EQ(s.turn, 1e9);
  EXPECT_EQ(s.rise, 1e9);
  EXPECT_EQ(s.move, 1e9);
  EXPECT_EQ(s.rackSeconds, 0.7);
  EXPECT_EQ(s.side, "right");
  EXPECT_EQ(s.focus, "");
  EXPECT_TRUE(s.keys.empty());
  EXPECT_EQ(s.end, 0);
  EXPECT_EQ(s.start, -1);
  EXPECT_EQ(s.seconds, -1);
  EXPECT_EQ(s.hold, -1);
  EXPECT_EQ(s.fast, "");
  EXPECT_FALSE(s.continuous);
  EXPECT_FALSE(s.key);
  EXPECT_EQ(s.why, "");
  EXPECT_EQ(s.motive, "");
  EXPECT_FALSE(s.secondsFixed);
  EXPECT_FALSE(s.blendGiven);
  EXPECT_EQ(s.moveStart, 0);
  EXPECT_EQ(s.moveEnd, 0);
  EXPECT_EQ(s.depth, "auto");
  EXPECT_EQ(s.depthOfField, -1);
  EXPECT_EQ(s.lieOrStand, 0);
  EXPECT_EQ(s.square, -1);
  EXPECT_EQ(s.mixed, "");
  expectPoint(s.carriedDirection, 0, 0, 0);
  EXPECT_FALSE(s.carriedDirectionSet);
  EXPECT_EQ(s.wait, 0);
  EXPECT_EQ(s.round, 0);
  EXPECT_EQ(s.aim, (StagePair{0, 0}));
  EXPECT_EQ(s.openDistance, -1);
  // The opening height is unset at -1e9 while the opening round just below is unset at +1e9. The
  // signs differ, so one shared comparison can't serve both.
  EXPECT_EQ(s.openHeight, -1e9);
  EXPECT_EQ(s.openRound, 1e9);
  EXPECT_EQ(s.openAim, (StagePair{0, 0}));
  // An aim of (0, 0) is a valid pair as well as the default, so a separate flag records whether
  // one was written. The same goes for the main aim below.
  EXPECT_FALSE(s.openAimGiven);
  EXPECT_FALSE(s.aimGiven);
  EXPECT_TRUE(s.okay.empty());
  EXPECT_EQ(s.cutTime, 0);

  const ShotKey k;
  EXPECT_EQ(k.t, 0);
  expectPoint(k.pos, 0, 0, 0);
  expectPoint(k.look, 0, 0, 0);
  EXPECT_EQ(k.lens, 32.0);
  EXPECT_EQ(k.focusDistance, -1);
  EXPECT_EQ(k.focusName, "");
  EXPECT_EQ(k.aperture, -1);

  const StageLightChange c;
  EXPECT_EQ(c.at, 0);
  EXPECT_EQ(c.seconds, 1.5);
  EXPECT_EQ(c.to, "morning");
  expectColour(c.colour, 1, 1, 1);
  // White is both the default and a colour one may write, so this flag is what separates the two.
  // Intensity and lamp below can use -1 for that instead.
  EXPECT_FALSE(c.colourGiven);
  EXPECT_EQ(c.intensity, -1);
  EXPECT_EQ(c.lamp, -1);
}

// One stage snippet: its messages (errors, then warnings) and what it stored.
struct StageCase {
  // The JSON value alone; the loops put the "stage" key before it. It is also the trace text that
  // names the row when a check fails.
  const char* stage;
  // The complete text expected, not a part of it: one more, one fewer or a reordered message fails
  // the row. All errors come before all warnings, whatever the order of the keys in the snippet.
  const char* messages;
  // May be nullptr when only the messages matter; the loops test for that before calling.
  std::function<void(const StageDef&)> check;
};

// Each row is parsed into a World of its own, so rows can be added or moved freely. A message
// doesn't tell what was stored: a refused number mostly leaves the default, while the refused
// words "c" for spike and "dusk" for timeOfDay are kept, and so is a bare bloom of 5. Rows that
// pin this need a check as well as a message.
TEST(StageReader, SettingsTable) {
  const StageCase cases[] = {
      {R"({})", "", [](const StageDef& s) {
         EXPECT_EQ(s.lens, 32);
         // ASSERT rather than EXPECT because the lines below index the list. Inside a lambda it
         // returns from the lambda only, so the table goes on with its next row.
         ASSERT_EQ(s.shots.size(), 1u);
         EXPECT_EQ(s.shots[0].name, "wide");
         EXPECT_EQ(s.shots[0].kind, ShotWide);
         // A stage without shots is given one wide shot, and its blend is 0, not the 0.8 a plain
         // StageShot starts with.
         EXPECT_EQ(s.shots[0].blend, 0);
       }},
      {R"({"contactShadows": 2, "exposure": 0.05, "vignette": -1, "grain": 0.3, "handheld": "a lot"})",
       "stage.contactShadows: 2 is out of range (0 to 1)\n"
       "stage.exposure: 0.05 is out of range (0.1 to 4)\n"
       "stage.vignette: -1 is out of range (0 to 1)\n"
       "stage.grain: 0.3 is out of range (0 to 0.2)\n"
       "stage.handheld: should be a number (units of breathing drift), not text\n",
       [](const StageDef& s) {
         // Each of the five settings is refused on its own and keeps its default: one bad value
         // neither stops the reader nor hides the messages for the others.
         EXPECT_EQ(s.contactShadows, 0.5);
         EXPECT_EQ(s.exposure, 1.05);
         EXPECT_EQ(s.vignette, 0.4);
         EXPECT_EQ(s.grain, 0.02);
         EXPECT_EQ(s.handheld, 0.004);
       }},
      {R"({"contactShadows": "dark"})",
       "stage.contactShadows: should be a number (0 = none; how dark the shadow is where a standing card meets its "
       "surface), not text\n",
       nullptr},
      {R"({"lens": "ISO"})", "", [](const StageDef& s) {
         EXPECT_TRUE(s.isometric);
         // An isometric stage stores a lens of 1, a number that can't be written as degrees since
         // those run from 8 to 100. Code that uses the lens as an angle has to look at the
         // isometric flag first.
         EXPECT_EQ(s.lens, 1);
       }},
      {R"({"lens": "Isometric", "holds": "KEY"})", "", [](const StageDef& s) {
         EXPECT_TRUE(s.isometric);
         EXPECT_TRUE(s.holdsOnKeyWordsOnly);
       }},
      {R"({"lens": 7})", "stage.lens: 7 is out of range (8 to 100)\n", [](const StageDef& s) {
         EXPECT_EQ(s.lens, 32);
         EXPECT_FALSE(s.isometric);
       }},
      {R"({"lens": 50})", "", [](const StageDef& s) { EXPECT_EQ(s.lens, 50); }},
      {R"({"lens": "fisheye"})", "stage.lens: should be degrees of view (8 to 100) or \"isometric\"\n", nullptr},
      {R"({"lens": true})",
       "stage.lens: should be a number (degrees of view, top to bottom; or \"isometric\"), not true/false\n",
       nullptr},
      {R"({"fog": false})", "", [](const StageDef& s) {
         // No fog is stored as 0 and 0. This is why the row with [0, 0] gives no message although
         // its near distance isn't nearer than the far one, while [8, 3] does.
         EXPECT_EQ(s.fogNear, 0);
         EXPECT_EQ(s.fogFar, 0);
       }},
      {R"({"fog": [1, 12]})", "", [](const StageDef& s) {
         EXPECT_EQ(s.fogNear, 1);
         EXPECT_EQ(s.fogFar, 12);
       }},
      // Fog distances are kept as written, however odd; only a number the
      // drawing would carry as infinity is refused (both keep their defaults).
      {R"({"fog": [-1, 12]})", "", [](const StageDef& s) {
         EXPECT_EQ(s.fogNear, -1);
         EXPECT_EQ(s.fogFar, 12);
       }},
      {R"({"fog": [5000, 90000]})", "", [](const StageDef& s) {
         EXPECT_EQ(s.fogNear, 5000);
         EXPECT_EQ(s.fogFar, 90000);
       }},
      {R"({"fog": [8, 3]})", "stage.fog: the near distance 8 isn't nearer than the far one 3: there is no fog\n",
       [](const StageDef& s) {
         // The message here is only advice: the pair is stored as written, not swapped or put back
         // to the defaults.
         EXPECT_EQ(s.fogNear, 8);
         EXPECT_EQ(s.fogFar, 3);
       }},
      {R"({"fog": [0, 0]})", "", [](const StageDef& s) { EXPECT_EQ(s.fogFar, 0); }},
      {R"({"fog": [1, 1e308]})", "stage.fog: 1e+308 is out of range (-1e+30 to 1e+30)\n",
       [](const StageDef& s) {
         EXPECT_EQ(s.fogNear, 3.2);
         EXPECT_EQ(s.fogFar, 7.5);
       }},
      {R"({"fog": true})", "stage.fog: should be [near, far] (units from the camera), or false\n",
       [](const StageDef& s) { EXPECT_EQ(s.fogNear, 3.2); }},
      {R"({"holds": "every"})", "", [](const StageDef& s) { EXPECT_FALSE(s.holdsOnKeyWordsOnly); }},
      {R"({"holds": "often"})",
       "stage.holds: should be \"key\" (the camera holds only where a key word must land: it may move on) or "
       "\"every\" (a hold after every move: before POC-36)\n",
       nullptr},
      {R"({"spike": "A"})", "", [](const StageDef& s) { EXPECT_EQ(s.spike, "a"); }},
      {R"({"spike": "c"})", "stage.spike: should be \"a\" or \"b\"\n",
       [](const StageDef& s) { EXPECT_EQ(s.spike, "c"); }},  // a refused word stays
      {R"({"fill": 9})", "", [](const StageDef& s) { EXPECT_EQ(s.fillStrength, 9); }},
      {R"({"fill": {"strength": 9}})", "stage.fill.strength: 9 is out of range (0 to 4)\n",
       [](const StageDef& s) { EXPECT_EQ(s.fillStrength, 0.75); }},
      {R"({"fill": {"strength": 2, "sky": "#ff0000", "ground": [0, 0.5, 1], "sun": 1}})",
       "stage.fill: unknown key \"sun\" (ignored) - did you mean \"sky\"?\n", [](const StageDef& s) {
         EXPECT_EQ(s.fillStrength, 2);
         // Hex colours are scaled from 0..255 to 0..1, so ff becomes 1; a list is taken as 0..1
         // already. The unknown key in this row costs a warning but doesn't keep the known ones
         // from being read.
         expectColour(s.fillSky, 1, 0, 0);
         expectColour(s.fillGround, 0, 0.5, 1);
       }},
      {R"({"fill": "bright"})", "stage.fill: should be a number or { \"strength\", \"sky\", \"ground\" }\n", nullptr},
      {R"({"fill": 1e999})", "stage.fill: should be a finite number, not inf\n",
       [](const StageDef& s) { EXPECT_EQ(s.fillStrength, 0.75); }},
      {R"({"lamp": {"kind": "sun", "pos": [1, 2, 3]}})", "", [](const StageDef& s) {
         EXPECT_EQ(s.lampKind, 2);
         expectPoint(s.lampPos, 1, 2, 3);
         // Choosing the sun changes the defaults of what isn't written: its target is the origin
         // rather than the lamp's (-0.05, 0.05, -0.15), and its colour is paler. The written
         // position still wins.
         expectPoint(s.lampTarget, 0, 0, 0);
         expectColour(s.lampColour, 1.0, 0.94, 0.85);
       }},
      {R"({"lamp": {"kind": "SUN", "color": "#808080", "target": [0, 1, 0]}})", "", [](const StageDef& s) {
         // The counterpart of the row above: no position is written, so the sun's own place is
         // used, while the target and colour given are kept.
         expectPoint(s.lampPos, -5, 9, 7);
         expectPoint(s.lampTarget, 0, 1, 0);
         // Hex 80 is 128, so each channel is 128 / 255, about 0.502. Only the division is applied;
         // a gamma conversion in the reader would fail here.
         expectColour(s.lampColour, 128 / 255.0, 128 / 255.0, 128 / 255.0);
       }},
      {R"({"lamp": {"kind": "none"}})", "", [](const StageDef& s) { EXPECT_EQ(s.lampKind, 0); }},
      {R"({"lamp": {"kind": "lamp", "angle": 20, "softness": 0.2, "intensity": 3, "warmth": 0.1, "area": 50,
                     "shadowSoftness": 4}})",
       "", [](const StageDef& s) {
         // All the lamp's numbers in one row, each different from its default, so a key that is
         // read into the wrong field or not at all shows up.
         EXPECT_EQ(s.lampKind, 1);
         EXPECT_EQ(s.lampAngle, 20);
         EXPECT_EQ(s.lampSoftness, 0.2);
         EXPECT_EQ(s.lampIntensity, 3);
         EXPECT_EQ(s.lampWarmth, 0.1);
         EXPECT_EQ(s.lampArea, 50);
         EXPECT_EQ(s.lampShadowSoftness, 4);
       }},
      {R"({"lamp": {"kind": "torch", "angle": 2, "area": 0}})",
       "stage.lamp.kind: \"torch\" isn't a lamp; use \"lamp\", \"sun\" or \"none\"\n"
       "stage.lamp.angle: 2 is out of range (5 to 150)\n"
       "stage.lamp.area: 0 is out of range (0.1 to 1000)\n",
       [](const StageDef& s) { EXPECT_EQ(s.lampKind, 1); }},
      {R"({"lamp": "sun"})",
       "stage.lamp: should be { \"kind\": \"lamp\" | \"sun\" | \"none\", \"pos\", \"target\", ... }\n", nullptr},
      {R"({"lamp": {"kind": "lamp", "spot": 1, "pos": [1, 2]}})",
       "stage.lamp.pos: should be [x, y, z] (stage units: x right, y up, z towards the audience)\n"
       "stage.lamp: unknown key \"spot\" (ignored) - did you mean \"pos\"?\n",
       nullptr},
      {R"({"timeOfDay": "Night"})", "", [](const StageDef& s) {
         // The word is stored in lower case, however it was written.
         EXPECT_EQ(s.timeOfDay, "night");
         EXPECT_DOUBLE_EQ(s.lampIntensity, 0.75);
         // Night dims both lights: the lamp goes from its default 1.0 to 0.75, and the fill from
         // its default 0.75 to 0.3975. The product is rounded, which is why these two are compared
         // with DOUBLE_EQ.
         EXPECT_DOUBLE_EQ(s.fillStrength, 0.75 * 0.53);
         expectColour(s.skyTop, 0.91, 0.71, 0.55);  // no sky: its colours stay
       }},
      {R"({"timeOfDay": "dusk"})", "stage.timeOfDay: should be \"morning\", \"noon\", \"evening\" or \"night\"\n",
       [](const StageDef& s) { EXPECT_EQ(s.timeOfDay, "dusk"); }},
      {R"({"timeOfDay": ""})", "", [](const StageDef& s) { EXPECT_EQ(s.lampIntensity, 1); }},
      {R"({"backlight": true})", "", [](const StageDef& s) { EXPECT_TRUE(s.backlightOn); }},
      {R"({"backlight": {"color": "#ffffff", "intensity": 4, "rim": 2, "background": 0.5, "rimEdges": "ALL"}})", "",
       [](const StageDef& s) {
         // Writing a backlight object is enough to switch it on; "on" is needed only to say false,
         // as the next row does.
         EXPECT_TRUE(s.backlightOn);
         expectColour(s.backlightColour, 1, 1, 1);
         EXPECT_EQ(s.backlightIntensity, 4);
         EXPECT_EQ(s.backlightRim, 2);
         EXPECT_EQ(s.backlightBackground, 0.5);
         EXPECT_FALSE(s.rimOnTopEdgesOnly);
       }},
      {R"({"backlight": {"on": false, "rimEdges": "top"}})", "", [](const StageDef& s) {
         // The other settings in the object are still read when the light is off.
         EXPECT_FALSE(s.backlightOn);
         EXPECT_TRUE(s.rimOnTopEdgesOnly);
       }},
      {R"({"backlight": {"rimEdges": "sides", "rim": 5, "glow": 1}})",
       "stage.backlight.rim: 5 is out of range (0 to 4)\n"
       "stage.backlight.rimEdges: should be \"top\" (the light over the top edges, the default) or \"all\"\n"
       "stage.backlight: unknown key \"glow\" (ignored) - did you mean \"color\"?\n",
       nullptr},
      {R"({"backlight": 2})",
       "stage.backlight: should be true, or { \"color\", \"intensity\", \"rim\", \"background\" }\n", nullptr},
      {R"({"sky": true, "timeOfDay": "night"})", "", [](const StageDef& s) {
         EXPECT_TRUE(s.skyOn);
         // With a sky that follows the time of day, night replaces both colours. Without "sky",
         // the earlier night row leaves them at their defaults.
         expectColour(s.skyTop, 10 / 255.0, 16 / 255.0, 48 / 255.0);
         expectColour(s.skyHorizon, 44 / 255.0, 60 / 255.0, 128 / 255.0);
       }},
      {R"({"sky": true, "timeOfDay": "morning"})", "", [](const StageDef& s) {
         // Morning leaves the top colour equal to the default, so this row alone can't show that
         // the sky follows; the night row does.
         expectColour(s.skyTop, 0.91, 0.71, 0.55);
       }},
      {R"({"sky": {"top": "#000000"}, "timeOfDay": "evening"})", "", [](const StageDef& s) {
         // Writing one colour stops the sky from following the time of day for both: evening would
         // otherwise be free to change the horizon, which stays at its default here.
         expectColour(s.skyTop, 0, 0, 0);
         expectColour(s.skyHorizon, 1.0, 0.94, 0.85);  // the default horizon stays
       }},
      {R"({"sky": {"follow": false}, "timeOfDay": "noon"})", "", [](const StageDef& s) {
         // An object without "on" switches the sky on, and "follow": false keeps noon from
         // touching its colours.
         EXPECT_TRUE(s.skyOn);
         expectColour(s.skyTop, 0.91, 0.71, 0.55);
       }},
      {R"({"sky": {"on": false, "brightness": 9}})", "stage.sky.brightness: 9 is out of range (0 to 8)\n",
       [](const StageDef& s) { EXPECT_FALSE(s.skyOn); }},
      {R"({"sky": "blue"})",
       "stage.sky: should be true (a sky that follows the time of day), or { \"top\", \"horizon\", \"follow\", "
       "\"brightness\" }\n",
       nullptr},
      {R"({"readable": true})", "", [](const StageDef& s) { EXPECT_EQ(s.readable, 0.16); }},
      {R"({"readable": false})", "", [](const StageDef& s) { EXPECT_EQ(s.readable, 0); }},
      {R"({"readable": 0.3})", "", [](const StageDef& s) { EXPECT_EQ(s.readable, 0.3); }},
      {R"({"readable": 2})", "stage.readable: 2 is out of range (0 to 1)\n",
       [](const StageDef& s) { EXPECT_EQ(s.readable, -1); }},
      {R"({"readable": "yes"})",
       "stage.readable: should be a number (the least light a lit card gets: 0 off; true = 0.16), not text\n",
       nullptr},
      {R"({"bloom": 5})", "stage.bloom: should be 0 to 4\n", [](const StageDef& s) { EXPECT_EQ(s.bloomAmount, 5); }},
      {R"({"bloom": true})", "", [](const StageDef& s) { EXPECT_EQ(s.bloomAmount, 0.6); }},
      {R"({"bloom": false})", "", [](const StageDef& s) { EXPECT_EQ(s.bloomAmount, 0); }},
      {R"({"bloom": {}})", "", [](const StageDef& s) { EXPECT_EQ(s.bloomAmount, 0.6); }},
      {R"({"bloom": {"amount": 1, "threshold": 2, "radius": 0.1}})", "", [](const StageDef& s) {
         EXPECT_EQ(s.bloomAmount, 1);
         // The threshold may lie above 1: 2 is taken without a message.
         EXPECT_EQ(s.bloomThreshold, 2);
         EXPECT_EQ(s.bloomRadius, 0.1);
       }},
      {R"({"bloom": {"radius": 0.001, "glow": 1}})",
       "stage.bloom.radius: 0.001 is out of range (0.002 to 0.3)\n"
       "stage.bloom: unknown key \"glow\" (ignored)\n",
       nullptr},
      {R"({"bloom": 1e999})", "stage.bloom: should be 0 to 4\n", [](const StageDef& s) { EXPECT_EQ(s.bloomAmount, 0); }},
      {R"({"bloom": "soft"})", "stage.bloom: should be a number (0..4) or { \"amount\", \"threshold\", \"radius\" }\n",
       nullptr},
      {R"({"boil": true, "background": [1, 0, 0.5]})", "", [](const StageDef& s) {
         EXPECT_TRUE(s.boil);
         expectColour(s.background, 1, 0, 0.5);
       }},
      {R"({"lamps": {}, "cards": [], "shots": [], "lightChanges": [], "book": {}, "note": "x"})",
       // "book" is a known key; an empty one is read, and names no surface.
       "stage.book.on: \"\" isn't one of the stage's surfaces (the desk or table the book lies on)\n"
       "stage: unknown key \"lamps\" (ignored) - did you mean \"lamp\"?\n",
       nullptr},
  };
  // The trace adds the row's JSON to any failure below, including those inside the helpers and
  // lambdas, whose own line numbers don't tell which row they were run for.
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.stage);
    const auto w = scene(std::string("\"stage\": ") + c.stage);
    EXPECT_EQ(joined(w->errors) + joined(deduv_test::readerWarnings(*w)), c.messages);
    // Guards the dereference on the next line. Out here, unlike in a lambda, a failed ASSERT
    // leaves the whole test, so the rows after it aren't run.
    ASSERT_TRUE(w->stage);
    if (c.check) c.check(*w->stage);
  }
}

// Surfaces are read one by one, and messages use the position in the written list, not in the
// stored one. In the row that starts with the bare word "table", that entry is dropped, yet the
// one surface kept is still reported as surfaces[1].
TEST(StageReader, SurfacesTable) {
  const StageCase cases[] = {
      {R"({"surfaces": [{"kind": "WALL"}]})", "", [](const StageDef& s) {
         ASSERT_EQ(s.surfaces.size(), 1u);
         const StageSurface& f = s.surfaces[0];
         EXPECT_EQ(f.kind, "wall");
         // A surface without a name takes its kind as its name. That is also why two unnamed
         // surfaces of one kind are reported as sharing a name.
         EXPECT_EQ(f.name, "wall");
         EXPECT_EQ(f.width, 8);
         EXPECT_EQ(f.depth, 4);
         // Position depends on the kind too: a wall starts behind the middle at -0.66 and a board
         // at -0.6, where the plain record has 0.
         EXPECT_EQ(f.z, -0.66);
       }},
      {R"({"surfaces": [{"kind": "board"}, {"kind": "floor"}, {"kind": "table"}, {"kind": "map"}, {}]})",
       "stage.surfaces[4].name: two surfaces are called \"floor\"\n",
       [](const StageDef& s) {
         ASSERT_EQ(s.surfaces.size(), 5u);
         // Bound by reference for short names, after the size check above has made sure these
         // entries exist.
         const StageSurface &board = s.surfaces[0], &floor = s.surfaces[1], &table = s.surfaces[2];
         EXPECT_EQ(board.width, 1.6);
         EXPECT_EQ(board.depth, 1.0);
         EXPECT_EQ(board.height, 0.3);
         EXPECT_EQ(board.z, -0.6);
         EXPECT_EQ(floor.width, 40);
         EXPECT_EQ(floor.depth, 40);
         EXPECT_EQ(table.width, 4);
         EXPECT_EQ(table.depth, 2);
         EXPECT_EQ(s.surfaces[3].width, 4);
         EXPECT_EQ(s.surfaces[4].kind, "floor");  // no kind: a floor
         EXPECT_EQ(s.surfaces[4].width, 40);
       }},
      {R"({"surfaces": [{"kind": "wall", "name": "back", "x": 1, "z": -2, "height": 0.5, "size": [3, 2],
                         "turn": 90, "color": "#ff0000", "crinkle": 0.5, "shown": false, "through": 0.3,
                         "glow": 4}]})",
       "", [](const StageDef& s) {
         // at() throws on an empty list, which the test framework reports as a failure, so no
         // separate size check is needed before it.
         const StageSurface& f = s.surfaces.at(0);
         EXPECT_EQ(f.name, "back");
         EXPECT_EQ(f.x, 1);
         EXPECT_EQ(f.z, -2);
         EXPECT_EQ(f.height, 0.5);
         EXPECT_EQ(f.width, 3);
         // For an upright kind the second number of "size" is its height, but it is stored in the
         // same depth field; "height" is a separate key and keeps its own 0.5 here.
         EXPECT_EQ(f.depth, 2);
         EXPECT_EQ(f.turn, 90);
         expectColour(f.colour, 1, 0, 0);
         EXPECT_EQ(f.crinkle, 0.5);
         EXPECT_FALSE(f.shown);
         EXPECT_EQ(f.through, 0.3);
         EXPECT_EQ(f.glow, 4);
       }},
      {R"({"surfaces": [{"kind": "table"}, {"kind": "table"}]})",
       "stage.surfaces[1].name: two surfaces are called \"table\"\n", [](const StageDef& s) {
         EXPECT_EQ(s.surfaces.size(), 2u);  // both kept
       }},
      // A third of a name is one more error, not one per earlier surface.
      {R"({"surfaces": [{"name": "a"}, {"name": "a"}, {"name": "a"}]})",
       "stage.surfaces[1].name: two surfaces are called \"a\"\n"
       "stage.surfaces[2].name: two surfaces are called \"a\"\n",
       nullptr},
      {R"({"surfaces": [{"kind": "table", "look": "oak"}, {"kind": "map", "look": "Oak"}]})",
       "stage.surfaces[1].look: there's no piece called \"Oak\"\n", nullptr},
      {R"({"surfaces": [{"kind": "shelf", "through": 2, "size": [1]}]})",
       "stage.surfaces[0].kind: \"shelf\" isn't a surface; use floor, table, wall, board or map\n"
       "stage.surfaces[0].size: should be [width, depth] (or [width, height] for a wall or board), units\n"
       "stage.surfaces[0].through: 2 is out of range (0 to 1)\n",
       [](const StageDef& s) {
         EXPECT_EQ(s.surfaces.at(0).kind, "shelf");  // still kept, with its kind
         EXPECT_EQ(s.surfaces.at(0).through, 0);
       }},
      {R"({"surfaces": ["table", {"kind": "table", "hight": 1}]})",
       "stage.surfaces[0]: should be { \"name\", \"kind\", ... }\n"
       "stage.surfaces[1]: unknown key \"hight\" (ignored) - did you mean \"height\"?\n",
       [](const StageDef& s) { EXPECT_EQ(s.surfaces.size(), 1u); }},
      // Sizes are kept as written; a side of 0 is warned about, and only a
      // number the drawing would carry as infinity is refused.
      {R"({"surfaces": [{"kind": "floor", "size": [1e308, 40]}, {"kind": "wall", "size": [-1, 2]},
                        {"kind": "table", "size": [5000, 3000]}, {"kind": "map", "size": [0, 1]}]})",
       "stage.surfaces[0].size: 1e+308 is out of range (-1e+30 to 1e+30)\n"
       "stage.surfaces[3].size: a surface 0 by 1 units has no area: nothing of it shows\n",
       [](const StageDef& s) {
         // The two sides of a size are taken or refused together: 40 was a valid depth, but with
         // 1e308 beside it the pair falls back to the floor's size.
         EXPECT_EQ(s.surfaces.at(0).width, 40);  // a floor's own size
         EXPECT_EQ(s.surfaces.at(0).depth, 40);
         EXPECT_EQ(s.surfaces.at(1).width, -1);
         EXPECT_EQ(s.surfaces.at(1).depth, 2);
         EXPECT_EQ(s.surfaces.at(2).width, 5000);
         EXPECT_EQ(s.surfaces.at(3).width, 0);
         EXPECT_EQ(s.surfaces.at(3).depth, 1);
       }},
      {R"({"surfaces": {"kind": "table"}})", "stage.surfaces: should be a list\n",
       [](const StageDef& s) { EXPECT_TRUE(s.surfaces.empty()); }},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.stage);
    // Every row shares one piece called "oak", so a look can be found. The lookup is
    // case-sensitive, unlike the kinds: "oak" is accepted and "Oak" isn't.
    const auto w = scene(std::string(R"("pieces": [{"name": "oak", "text": "oak"}], "stage": )") + c.stage);
    EXPECT_EQ(joined(w->errors) + joined(deduv_test::readerWarnings(*w)), c.messages);
    ASSERT_TRUE(w->stage);
    if (c.check) c.check(*w->stage);
  }
}

// A "stage" key with a null value counts as written wrongly, not as left out, so it gives the same
// error as a list, a word or true.
TEST(StageReader, AStageThatIsNoObjectIsOneErrorAndNoStage) {
  for (const char* value : {"[{\"kind\": \"table\"}]", "true", "\"table\"", "null"}) {
    const auto w = scene(std::string("\"stage\": ") + value);
    EXPECT_EQ(joined(w->errors),
              "stage: should be { \"surfaces\": [ ... ], \"cards\": [ ... ], \"lamp\": { ... }, \"shots\": [ ... ] }\n")
        << value;
    // No default stage is put in its place, so code that reads the World has to allow for a null
    // stage even when the key was there.
    EXPECT_FALSE(w->stage) << value;
  }
}

// The stage wins and the chapters are dropped whole, with a single error: no sub-worlds and no
// names are left behind to disagree with it.
TEST(StageEndSteps, AStageAndStageChaptersAtOnceReadOnlyTheStage) {
  const auto w = scene(R"("stage": {"exposure": 2}, "stages": {"kitchen": {}, "garden": {}})");
  EXPECT_EQ(joined(w->errors),
            "stages: a world is either all stage (\"stage\") or has stage chapters (\"stages\"), not both\n");
  ASSERT_TRUE(w->stage);
  EXPECT_EQ(w->stage->exposure, 2);
  EXPECT_TRUE(w->subWorlds.empty());
  EXPECT_TRUE(w->stageNames.empty());
  // A World with a stage of its own is its own answer, so stageAt gives back the same object and
  // not a copy.
  EXPECT_EQ(w->stageAt(0), w.get());
}

// Covers the whole path from chapters to stops: each stage object becomes a sub-world, its name is
// kept at the same index in stageNames, and each stop's stage word is turned into that index. The
// key "kitchen" is written twice on purpose.
TEST(StageEndSteps, NamedStagesBecomeSubWorldsThatStopsShow) {
  const auto w = scene(R"("pieces": [{"name": "cat", "text": "cat"}],
      "camera": {"stops": [{"name": "a", "x": 0}, {"name": "b", "x": 1, "stage": "kitchen"},
                           {"name": "c", "x": 2, "stage": "attic"}, {"name": "d", "x": 3, "stage": "garden"}]},
      "stages": {"kitchen": {"exposure": 9, "surfaces": [{"look": "dog"}]}, "garden": {"exposure": 2},
                 "shed": 4, "kitchen": {"exposure": 3}})");
  // Errors found inside a chapter are passed up to the main World with the chapter's name in
  // front. Those for the stops come last, as a stop's stage can be looked up only once the
  // chapters are known.
  EXPECT_EQ(joined(w->errors),
            "stages.kitchen: stage.exposure: 9 is out of range (0.1 to 4)\n"
            "stages.kitchen: stage.surfaces[0].look: there's no piece called \"dog\"\n"
            "stages.shed: should be a stage { surfaces, cards, lamp, shots }\n"
            "camera.stops[2] (\"c\").stage: there's no stage called \"attic\" in \"stages\"\n");
  EXPECT_FALSE(w->stage);
  // Four keys are written, but "shed" is a number and makes no sub-world. Both kitchens count,
  // which gives three and shifts nothing: index 0 kitchen, 1 garden, 2 kitchen.
  ASSERT_EQ(w->subWorlds.size(), 3u);
  EXPECT_EQ(w->stageNames, (std::vector<std::string>{"kitchen", "garden", "kitchen"}));
  for (const auto& sub : w->subWorlds) {
    ASSERT_TRUE(sub->stage);
    // The copies hold no chapters of their own, so sub-worlds go one level deep.
    EXPECT_TRUE(sub->subWorlds.empty());
    EXPECT_EQ(sub->pieces.size(), 1u);  // a copy of the World as read so far
  }
  EXPECT_EQ(w->subWorlds[1]->stage->exposure, 2);
  // The last stage of a name counts.
  ASSERT_EQ(w->stops.size(), 4u);
  // -1 means no stage, both for a stop that names none and, two lines down, for one whose name
  // isn't found.
  EXPECT_EQ(w->stops[0].stageIndex, -1);
  // Both index 0 and index 2 are called kitchen; the stop gets 2, the later one, whose exposure is
  // 3.
  EXPECT_EQ(w->stops[1].stageIndex, 2);
  EXPECT_EQ(w->stops[2].stageIndex, -1);
  EXPECT_EQ(w->stops[3].stageIndex, 1);
  // Half a second after arrival the camera is at the stop, clear of the boundary with the move
  // before it. The pointers are compared, so it must be that very sub-world.
  EXPECT_EQ(w->stageAt(w->stops[1].arrive + 0.5), w->subWorlds[2].get());
  // Null means that no stage is shown at that time, so callers have to check the result before
  // using it.
  EXPECT_EQ(w->stageAt(w->stops[0].arrive + 0.5), nullptr);
}

// The main World's own warnings come first and the chapters' follow, although "stages" is written
// before "stage2" here.
TEST(StageEndSteps, ChapterWarningsNameTheirChapter) {
  const auto w = scene(R"("stages": {"kitchen": {"lamps": {}}}, "stage2": 1)");
  EXPECT_EQ(joined(deduv_test::readerWarnings(*w)),
            "unknown key \"stage2\" (ignored) - did you mean \"stage\"?\n"
            "stages.kitchen: stage: unknown key \"lamps\" (ignored) - did you mean \"lamp\"?\n");
}

TEST(StageEndSteps, StagesThatAreNoObject) {
  // The temporary World lives until the end of the full expression, so it is fine to read its
  // errors in the same statement.
  EXPECT_EQ(joined(scene(R"("stages": [{}])")->errors),
            "stages: should be { \"name\": { a stage: surfaces, cards, lamp, shots }, ... }\n");
}

// Each named stage holds a copy of the World read so far: the copies are
// bounded like the pieces, or a short file of many empty stages would hold
// gigabytes.
TEST(StageEndSteps, CopiesOfTheWorldForNamedStagesAreBounded) {
  std::string text;
  // The doubled backslash puts a JSON newline escape into the text, not a real line break, which a
  // JSON string may not hold.
  for (int i = 0; i < 4000; ++i) text += "line\\n";
  std::string stages;
  // Names run from s0 to s299, with a comma before each but the first. The inner parentheses make
  // a std::string first, since two string literals can't be added.
  for (int i = 0; i < 300; ++i) stages += (i ? ", " : "") + ("\"s" + std::to_string(i) + "\": {}");
  const auto w = scene(R"("pieces": [{"name": "t", "text": ")" + text + R"("}], "stages": {)" + stages + "}");
  // A text becomes one piece per line, and the newline at its end doesn't start a 4001st. This
  // also makes sure that the byte sum used as a divisor below isn't zero.
  ASSERT_EQ(w->pieces.size(), 4000u);
  std::uint64_t bytes = 0;
  for (const Piece& p : w->pieces) bytes += pieceBytes(p);
  // Whole copies only, as the division rounds down. If the pieces took 50 units and the limit were
  // 120, room would be 2: s0 and s1 are kept, and s2 is the first left out. Working it out from
  // pieceBytes keeps the test right when the size of a Piece changes.
  const std::size_t room = std::size_t(kMaxScenePieceBytes / bytes);
  // Checks the test itself: if 300 copies all fitted, the limit would never be reached. Should
  // pieces become smaller, write more lines or more stages.
  ASSERT_LT(room, 300u);
  // The main World's own pieces aren't counted against the limit; only the copies are.
  EXPECT_EQ(w->subWorlds.size(), room);
  // Reading stops at the first stage without room, so there is one error in all and not one for
  // each stage left out.
  ASSERT_EQ(w->errors.size(), 1u);
  EXPECT_EQ(w->errors[0], "stages.s" + std::to_string(room) +
                              ": is one more copy of the scene's 4000 pieces: more than the named stages have room "
                              "for (128 MB of pieces in all); it and the stages after it are left out");
}

// The switches act on the finished values, not just on the "deduv" settings: they reach the frame,
// the pieces and the stages, in the main World and in each copy.
TEST(StageEndSteps, DraftSwitchesReachTheNamedStages) {
  const auto w = scene(R"("deduv": {"wiggleOn": false, "textureFlickerOn": false},
      "pieces": [{"name": "t", "text": "t"}], "stages": {"a": {"boil": true}})");
  EXPECT_EQ(w->frame.wiggle, 0);
  EXPECT_EQ(w->frame.wander, 0);
  EXPECT_EQ(w->frame.textureFlicker, 0);
  EXPECT_EQ(w->pieces.at(0).jitter, 0);
  ASSERT_EQ(w->subWorlds.size(), 1u);
  const World& sub = *w->subWorlds[0];
  // The copy has a frame and pieces of its own, so zeros in the main World alone wouldn't be
  // enough.
  EXPECT_EQ(sub.frame.wiggle, 0);
  EXPECT_EQ(sub.pieces.at(0).flat.textureFlicker, 0);
  EXPECT_FALSE(sub.stage->boil);  // both switches off: no boil either

  // Wiggle on, flicker off: the flicker goes, the boil stays.
  const auto v = scene(R"("deduv": {"textureFlickerOn": false}, "stage": {"boil": true})");
  // The wiggle is at its default of 2, which shows that the 0 in the first part came from the
  // switch. The flicker's default of 8 is checked below for the same reason.
  EXPECT_EQ(v->frame.wiggle, 2);
  EXPECT_EQ(v->frame.textureFlicker, 0);
  EXPECT_TRUE(v->stage->boil);
  // Both on: nothing changes.
  const auto u = scene(R"("stage": {"boil": true})");
  EXPECT_EQ(u->frame.textureFlicker, 8);
  EXPECT_TRUE(u->stage->boil);
}

// Sets up the cards by hand and calls markCardContents itself, so the marking is tested without
// the card reader. One card names its piece and the other, in a sub-world, gives indexes.
TEST(StageEndSteps, CardsTakeTheirPiecesOffTheSheet) {
  const auto w = scene(R"("pieces": [{"name": "cat", "text": "cat"}, {"name": "dog", "text": "dog"},
                                     {"name": "cat", "text": "two\nlines"}, {"name": "sun", "text": "sun"}])");
  // Four entries give five pieces, as the two-line text is split: 0 cat, 1 dog, 2 and 3 the lines
  // of the second cat, 4 sun.
  ASSERT_EQ(w->pieces.size(), 5u);
  auto own = std::make_shared<StageDef>();
  StageCard byName;
  byName.piece = "cat";
  own->cards.push_back(byName);
  w->stage = own;
  // This sub-world has no pieces at all, so the index 1 on its card can only mark the dog in the
  // main World's list.
  auto sub = std::make_shared<World>();
  sub->stage = std::make_shared<StageDef>();
  StageCard byIndex;
  byIndex.pieces = {1, 99, -1};  // out of range ones are skipped
  sub->stage->cards.push_back(byIndex);
  w->subWorlds.push_back(sub);
  // Has to come after both cards are in place, since it goes by the cards it finds at the time of
  // the call.
  markCardContents(*w);
  std::vector<bool> onCard;
  for (const Piece& p : w->pieces) onCard.push_back(p.onCard);
  // The name "cat" marks 0, 2 and 3, every piece of that name and not just the first; the index
  // marks 1. The sun is on no card and stays on the sheet.
  EXPECT_EQ(onCard, (std::vector<bool>{true, true, true, true, false}));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
