// A stage's light over time, the times of day, card materials, how far a
// card lies, the stage-picture mark and the shot kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "scene/shot_kinds.h"
#include "scene/stage.h"
#include "scene/stage_light.h"
#include "scene/stage_switches.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// Maps 0 to 255 channels onto 0 to 1, so 255 becomes 1.0. Expected colours built here are often
// compared with EXPECT_EQ, so they must come out as exactly the same doubles as the scene code's.
constexpr StageColour rgb(double r, double g, double b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Compares bytes, not values: 0.0 and -0.0 count as different, and no field can be left out by
// accident. A light that has settled must therefore match its target to the last bit, not just
// closely.
bool sameLight(const LightState& a, const LightState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A stage with its light changes and their targets, as the reader leaves it.
StageDef withChanges(StageDef s, std::vector<StageLightChange> changes) {
  // The changes go in before any target is built, and the loop keeps lightStates[i] paired with
  // lightChanges[i]. The stage passed in should hold no lightStates yet, or the pairs would shift.
  s.lightChanges = std::move(changes);
  for (const StageLightChange& c : s.lightChanges) s.lightStates.push_back(buildLightChanges(s, c));
  return s;
}

// Sets only the timing and the target word. The optional colour, intensity and lamp factor keep
// their defaults, and ChangeTargets fills them in where it needs them.
StageLightChange change(double at, double seconds, const std::string& to) {
  StageLightChange c;
  c.at = at;
  c.seconds = seconds;
  c.to = to;
  return c;
}

TEST(LightState, DefaultsAndOrder) {
  const LightState l;
  // Reads the struct as a flat run of 37 doubles. Moving a member, or adding one of another type,
  // shifts the indices below and fails the test even when each default is still right.
  const double* d = reinterpret_cast<const double*>(&l);
  // Kind first, then position and target: (-0.85, 1.55, 0.75) less (-0.05, 0.05, -0.15) gives the
  // offset (-0.8, 1.5, 0.9) that TimesOfDay starts from.
  const double lamp[16] = {1, -0.85, 1.55, 0.75, -0.05, 0.05, -0.15, 80, 0.7, 1.0, 0.6, 8.0, 1.0, 1.0, 0.85, 0.63};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], lamp[i]) << i;
  EXPECT_EQ(d[16], 0.75);  // fillStrength
  for (int i = 17; i < 37; ++i) EXPECT_EQ(d[i], 0) << i;
  // The zero defaults cannot show their own order, so two addresses pin it: one inside the run of
  // zeros and one at its end.
  EXPECT_EQ(&d[29], &l.backlightIntensity);
  EXPECT_EQ(&d[36], &l.readable);
}

TEST(StageLight, BaseLightCopiesTheStage) {
  StageDef s;
  s.lampKind = 2;
  s.lampPos = {1, 2, 3};
  s.backlightIntensity = 3;
  LightState l = baseLight(s);
  EXPECT_EQ(l.lampKind, 2);
  EXPECT_EQ(l.lampPos.z, 3);
  EXPECT_EQ(l.fillSky, s.fillSky);
  EXPECT_EQ(l.background, s.background);
  // The stage asks for 3, but backlightOn is still false, so the switch wins over the number.
  EXPECT_EQ(l.backlightIntensity, 0);  // no backlight
  EXPECT_EQ(l.readable, 0);
  s.backlightOn = true;
  EXPECT_EQ(baseLight(s).backlightIntensity, 3);
  // A night lit from behind gets readable cards unless the stage says.
  s.timeOfDay = "night";
  // 0.16 is the floor used when the stage gives no readable value of its own. It needs both the
  // night and a light from behind.
  EXPECT_EQ(baseLight(s).readable, 0.16);
  s.readable = 0.05;
  EXPECT_EQ(baseLight(s).readable, 0.05);
  // A negative value means not given, so the automatic floor applies again. With the backlight
  // then switched off the floor falls to 0, and the sky alone is enough to bring it back.
  s.readable = -1;
  s.backlightOn = false;
  EXPECT_EQ(baseLight(s).readable, 0);
  s.skyOn = true;
  EXPECT_EQ(baseLight(s).readable, 0.16);
}

TEST(StageLight, TimesOfDay) {
  const StageDef plain;
  struct Case {
    const char* name;
    bool known;
    V3 pos;
    double intensity;
    StageColour lamp;
    double fill;
  };
  // The default lamp sits (-0.8, 1.5, 0.9) from its target.
  const double d = std::sqrt(0.8 * 0.8 + 1.5 * 1.5 + 0.9 * 0.9);
  // Noon keeps the lamp's distance d, about 1.92, and points it along (0, 0.96, 0.28), which has
  // length 1. Evening scales the offset by -1.5, 0.65 and 0.85, giving (1.2, 0.975, 0.765). Words
  // that are not known, wrong case included, return false and leave the stage as it was.
  const Case cases[] = {
      {"", true, plain.lampPos, 1.0, plain.lampColour, 0.75},
      {"morning", true, plain.lampPos, 1.0, plain.lampColour, 0.75},
      {"noon", true, {-0.05, 0.05 + 0.96 * d, -0.15 + 0.28 * d}, 1.15, rgb(255, 244, 230), 0.9},
      {"evening", true, {-0.05 + 1.2, 0.05 + 0.975, -0.15 + 0.765}, 0.95, rgb(255, 174, 107), 0.6},
      {"night", true, plain.lampPos, 0.75, rgb(255, 176, 96), 0.75 * 0.53},
      {"Night", false, plain.lampPos, 1.0, plain.lampColour, 0.75},
      {"dusk", false, plain.lampPos, 1.0, plain.lampColour, 0.75},
      {"day", false, plain.lampPos, 1.0, plain.lampColour, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // applyTimeOfDay changes the stage in place and works from its current lamp, so each word
    // needs a fresh one.
    StageDef s;
    EXPECT_EQ(s.applyTimeOfDay(c.name), c.known);
    EXPECT_NEAR(s.lampPos.x, c.pos.x, 1e-12);
    EXPECT_NEAR(s.lampPos.y, c.pos.y, 1e-12);
    EXPECT_NEAR(s.lampPos.z, c.pos.z, 1e-12);
    EXPECT_DOUBLE_EQ(s.lampIntensity, c.intensity);
    EXPECT_EQ(s.lampColour, c.lamp);
    EXPECT_DOUBLE_EQ(s.fillStrength, c.fill);
  }
  StageDef evening;
  evening.applyTimeOfDay("evening");
  EXPECT_EQ(evening.fillSky, rgb(154, 138, 168));
  EXPECT_EQ(evening.fillGround, rgb(59, 36, 24));
  StageDef noon;
  noon.applyTimeOfDay("noon");
  EXPECT_EQ(noon.fillSky, rgb(201, 214, 230));
  // Noon recolours only the sky half of the fill, while evening above replaces both halves.
  EXPECT_EQ(noon.fillGround, plain.fillGround);
}

// This lookup takes more words than applyTimeOfDay: dawn, day and dusk have colours here. It has
// no failure result, so an unknown word such as "Night" gets the morning pair.
TEST(StageLight, SkyColours) {
  const struct {
    const char* name;
    StageColour top, horizon;
  } cases[] = {
      {"dawn", rgb(90, 90, 146), rgb(255, 180, 138)},    {"day", rgb(255, 207, 140), rgb(255, 243, 220)},
      {"noon", rgb(255, 207, 140), rgb(255, 243, 220)},  {"evening", rgb(106, 53, 96), rgb(255, 150, 64)},
      {"dusk", rgb(106, 53, 96), rgb(255, 150, 64)},     {"night", rgb(10, 16, 48), rgb(44, 60, 128)},
      {"morning", rgb(232, 181, 140), rgb(255, 240, 216)}, {"Night", rgb(232, 181, 140), rgb(255, 240, 216)},
  };
  for (const auto& c : cases) {
    V3 top, horizon;
    skyColours(c.name, top, horizon);
    EXPECT_EQ((StageColour{top.x, top.y, top.z}), c.top) << c.name;
    EXPECT_EQ((StageColour{horizon.x, horizon.y, horizon.z}), c.horizon) << c.name;
  }
}

TEST(StageLight, NoChangesIsTheBaseLightAtEveryTime) {
  StageDef s;
  s.backlightOn = true;
  s.timeOfDay = "night";
  // Times before zero and very late ones are included because nothing may be eased or extrapolated
  // when the list is empty.
  for (double t : {-5.0, 0.0, 3.0, 1e6}) EXPECT_TRUE(sameLight(stageLightAt(s, t), baseLight(s))) << t;
}

TEST(StageLight, AChangeOfNoSecondsIsAStep) {
  // With zero seconds there is no span to divide the elapsed time by, so the light must jump. The
  // checks sit 0.001 to either side of 5 and leave the exact moment open.
  const StageDef s = withChanges(StageDef{}, {change(5, 0, "night")});
  EXPECT_TRUE(sameLight(stageLightAt(s, 4.999), baseLight(s)));
  EXPECT_TRUE(sameLight(stageLightAt(s, 5.001), s.lightStates[0]));
  EXPECT_TRUE(sameLight(stageLightAt(s, 50), s.lightStates[0]));
}

TEST(StageLight, ChangesEaseInTurnAndNeverBlendTheLampsShape) {
  StageDef base;
  base.lampAngle = 40;
  // The first change runs from 2 to 4 and the second from 10 to 11, so 3 and 10.5 are midpoints
  // and 9.5 falls in the rest between them.
  const StageDef s = withChanges(base, {change(2, 2, "noon"), change(10, 1, "night")});
  const LightState at0 = stageLightAt(s, 0), half = stageLightAt(s, 3), done = stageLightAt(s, 9.5);
  // Halfway through a smoothstep is halfway.
  EXPECT_NEAR(half.lampIntensity, (at0.lampIntensity + s.lightStates[0].lampIntensity) / 2, 1e-12);
  // The second change has not started: the first alone decides, and holds.
  EXPECT_TRUE(sameLight(done, s.lightStates[0]));
  const LightState later = stageLightAt(s, 10.5);
  // The second change starts from the first one's target, not from the base light, so the midpoint
  // is the average of the two targets.
  EXPECT_NEAR(later.lampIntensity, (s.lightStates[0].lampIntensity + s.lightStates[1].lampIntensity) / 2, 1e-12);
  for (const LightState& l : {half, later}) {
    // Angle, target and kind come from the base stage even in the middle of a change; only values
    // such as intensity are eased.
    EXPECT_EQ(l.lampAngle, 40);
    EXPECT_EQ(l.lampTarget.y, base.lampTarget.y);
    EXPECT_EQ(l.lampKind, 1);
  }
  // Targets past the list of changes do not count.
  StageDef extra = s;
  // Removes the second change but leaves its target in lightStates. At time 20 the first target
  // must still hold, so the length of lightChanges decides how many count.
  extra.lightChanges.pop_back();
  EXPECT_TRUE(sameLight(stageLightAt(extra, 20), s.lightStates[0]));
}

TEST(StageLight, DuskIsEveningAndDayIsNoon) {
  StageDef s;
  // Backlight and sky are both on so that their colours take part in the byte comparison as well.
  // applyTimeOfDay refuses these two words, but a light change accepts them.
  s.backlightOn = true;
  s.skyOn = true;
  EXPECT_TRUE(sameLight(buildLightChanges(s, change(0, 1, "dusk")), buildLightChanges(s, change(0, 1, "evening"))));
  EXPECT_TRUE(sameLight(buildLightChanges(s, change(0, 1, "day")), buildLightChanges(s, change(0, 1, "noon"))));
}

TEST(StageLight, ChangeTargets) {
  StageDef s;
  s.background = {0.5, 0.5, 0.5};
  // Night on a stage with neither backlight nor sky: no readable floor, no
  // backlight, and the background only dimmed.
  const LightState night = buildLightChanges(s, change(0, 1, "night"));
  EXPECT_EQ(night.readable, 0);
  EXPECT_EQ(night.backlightIntensity, 0);
  EXPECT_EQ(night.background, (StageColour{0.5 * 0.45, 0.5 * 0.45, 0.5 * 0.45}));
  // A change to night scales the lamp by 0.75 * 0.6 = 0.45, which is darker than the 0.75 a stage
  // gets when it starts at night.
  EXPECT_DOUBLE_EQ(night.lampIntensity, 0.75 * 0.6);
  // The backlight colour is set even though its intensity is 0, whereas the sky colours stay the
  // stage's own while the sky is off.
  EXPECT_EQ(night.backlightColor, rgb(106, 128, 232));
  EXPECT_EQ(night.skyTop, s.skyTop);

  s.backlightOn = true;
  s.skyOn = true;
  const LightState litNight = buildLightChanges(s, change(0, 1, "night"));
  EXPECT_EQ(litNight.readable, 0.16);
  EXPECT_DOUBLE_EQ(litNight.backlightIntensity, 1.6 * 0.55);
  // Once lit from behind, the background is tinted per channel as well as dimmed: red 0.45 * 0.5 *
  // 0.8 = 0.18, blue 0.45 * 0.5 * 1.35 = 0.30375.
  EXPECT_DOUBLE_EQ(litNight.background[0], 0.45 * 0.5 * 0.8);
  EXPECT_DOUBLE_EQ(litNight.background[2], 0.45 * 0.5 * 1.35);
  EXPECT_EQ(litNight.skyTop, rgb(10, 16, 48));
  EXPECT_EQ(buildLightChanges(s, change(0, 1, "evening")).readable, 0.08);
  EXPECT_EQ(buildLightChanges(s, change(0, 1, "noon")).readable, 0);
  // A bright tint stops at 1.
  s.background = {0.9, 0.9, 0.9};
  EXPECT_EQ(buildLightChanges(s, change(0, 1, "noon")).background[0], 1.0);

  const LightState dawn = buildLightChanges(s, change(0, 1, "dawn"));
  EXPECT_DOUBLE_EQ(dawn.lampIntensity, 0.7);
  EXPECT_EQ(dawn.lampColor, rgb(255, 196, 168));
  EXPECT_EQ(dawn.fillSky, rgb(184, 166, 200));
  EXPECT_EQ(dawn.backlightColor, rgb(255, 184, 160));

  // A word that is no time of day lights like morning; the change's own
  // colour, intensity and lamp factor win.
  StageLightChange own = change(0, 1, "teatime");
  // The colour has a flag of its own, so a given colour is told apart from the default one.
  own.colourGiven = true;
  own.colour = {0.1, 0.2, 0.3};
  own.intensity = 7;
  own.lamp = 2;
  s.lampIntensity = 1.5;
  const LightState mine = buildLightChanges(s, own);
  EXPECT_EQ(mine.backlightColor, (StageColour{0.1, 0.2, 0.3}));
  EXPECT_EQ(mine.backlightIntensity, 7);
  // The lamp factor multiplies the stage's lamp, 1.5 * 2 = 3, while the intensity of 7 is taken as
  // it stands.
  EXPECT_EQ(mine.lampIntensity, 3);
  EXPECT_EQ(mine.skyTop, rgb(232, 181, 140));
  s.readable = 0.4;
  // A readable value set on the stage replaces the 0.16 floor in a change's target too.
  EXPECT_EQ(buildLightChanges(s, change(0, 1, "night")).readable, 0.4);
}

TEST(StageLight, MaterialTransmission) {
  // Opaque is a real material with transmission 0, so unknown names need -1 to be told apart from
  // it. Matching is case-sensitive.
  const std::pair<const char*, double> cases[] = {{"opaque", 0},    {"card", 0.15},     {"deduv", 0.4},
                                                  {"thin", 0.65},   {"tissue", 0.85},   {"tracing", 0.95},
                                                  {"Card", -1},     {"", -1},           {"glass", -1}};
  for (const auto& [material, value] : cases) EXPECT_EQ(materialTransmission(material), value) << material;
}

TEST(CardLie, ProgressOverEvents) {
  auto event = [](double at, double seconds, bool lies) { return CardLieEvent{at, seconds, lies}; };
  StageCard none;
  EXPECT_EQ(none.lieAt(5), 0);

  StageCard one;
  one.lieEvents = {event(2, 0.5, true)};
  EXPECT_EQ(one.lieAt(0), 0);
  EXPECT_EQ(one.lieAt(1.9), 0);
  // A quarter second into a half-second event is 0.25 / 0.5 = 0.5. Once the event is over its
  // result holds, with no end time.
  EXPECT_DOUBLE_EQ(one.lieAt(2.25), 0.5);
  EXPECT_EQ(one.lieAt(2.5), 1);
  EXPECT_EQ(one.lieAt(10), 1);

  StageCard up;
  // The second event runs the progress backwards: 1 until 3, then 1 - 0.5 / 1 = 0.5 at 3.5, and 0
  // at 4.
  up.lieEvents = {event(2, 0.5, true), event(3, 1, false)};
  EXPECT_EQ(up.lieAt(2.9), 1);
  EXPECT_DOUBLE_EQ(up.lieAt(3.5), 0.5);
  EXPECT_EQ(up.lieAt(4), 0);

  StageCard snap;
  snap.lieEvents = {event(1, 0, true)};
  EXPECT_EQ(snap.lieAt(0.999), 0);
  EXPECT_EQ(snap.lieAt(1.001), 1);
}

TEST(StageFrameGuard, NestsAndRestoresPerThread) {
  EXPECT_FALSE(insideStageFrame());
  // Starts as true so the next check proves that entering wrote the earlier mark, false, into it.
  // The caller keeps that value and hands it back on leaving.
  bool outer = true;
  enterStageFrameGuard(outer);
  EXPECT_FALSE(outer);
  {
    StageFrameGuard inner;  // a picture inside a picture sees the mark set
    EXPECT_TRUE(insideStageFrame());
    bool otherThread = true;
    // The mark belongs to the thread, so a new thread starts without it. The join comes first, so
    // the result is written before it is read.
    std::thread([&] { otherThread = insideStageFrame(); }).join();
    EXPECT_FALSE(otherThread);
  }
  // The inner guard restores what it found, which was a set mark, rather than clearing it.
  // Otherwise the outer picture would lose its mark halfway.
  EXPECT_TRUE(insideStageFrame());
  leaveStageFrameGuard(outer);
  EXPECT_FALSE(insideStageFrame());
  try {
    StageFrameGuard g;
    // Unwinding destroys the guard, so a picture that fails with an exception does not leave the
    // mark set for the next one on this thread.
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(insideStageFrame());
}

TEST(ShotKinds, NamesAliasesAndMoves) {
  // The position in this table is the kind's number, so inserting a name in the middle renumbers
  // the kinds after it.
  const char* const names[] = {"wide",      "push-in", "pull-out", "crane-down", "crane-up", "low-across", "orbit",
                               "truck",     "rack",    "top-down", "fly-in",     "fly-past", "keys",       "hold"};
  for (int32_t k = 0; k < 14; ++k) {
    EXPECT_STREQ(shotKindName(k), names[k]);
    EXPECT_EQ(shotKindFromName(names[k]), k);
  }
  const std::pair<const char*, int32_t> aliases[] = {
      {"push", ShotPushIn}, {"pushin", ShotPushIn}, {"pull", ShotPullOut}, {"pullout", ShotPullOut},
      {"top", ShotTopDown}, {"topdown", ShotTopDown}, {"PUSH", -1}, {"Wide", -1}, {"zoom", -1}, {"", -1}};
  for (const auto& [name, kind] : aliases) EXPECT_EQ(shotKindFromName(name), kind) << name;
  // A number out of range gives a printable "?" rather than null, so the result can go straight
  // into a message.
  for (int32_t k : {-1, 14, 1000}) EXPECT_STREQ(shotKindName(k), "?");
  // The list leaves out "keys", although shotKindFromName accepts it.
  EXPECT_STREQ(shotKindList(),
               "wide, push-in, pull-out, crane-down, crane-up, low-across, orbit, truck, rack, top-down, fly-in, "
               "fly-past, hold");
  for (int32_t k = 0; k < 14; ++k)
    EXPECT_EQ(shotMoveLands(k), k != ShotOrbit && k != ShotTruck && k != ShotFlyPast && k != ShotKeys) << k;
  EXPECT_EQ(shotKindMoveSeconds(ShotOrbit), 6.0);
  EXPECT_EQ(shotKindMoveSeconds(ShotHold), 0);
  EXPECT_EQ(shotKindMoveSeconds(ShotCraneUp), 3.5);
  // Keys gives -1, which keeps it apart from hold, whose 0 is a real length.
  EXPECT_EQ(shotKindMoveSeconds(ShotKeys), -1);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
