// The light of the day: the seven times of day with their colours, "light"
// actions blending the running light, the key colour's warmth, lit colours
// and the shading of a surface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "deduv/maths.h"
#include "film/document/world.h"
#include "film/frames/stage_light.h"
#include "film/vector/path_data.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;

constexpr double kRad = M_PI / 180;

// Turns two angles in degrees into the way the light travels, with y pointing down. Elevation 50
// and azimuth -30 give about (0.32, 0.77, 0.56), so a negative azimuth sends the light towards
// positive x. The formula already has unit length; normalizing only removes rounding.
deduv::V3 direction(double elevation, double azimuth) {
  const double e = elevation * kRad, a = azimuth * kRad;
  return deduv::normalize({-std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)});
}

// Straight blend: k = 0 gives a and k = 1 gives b, alpha included. The sum runs in double and is
// narrowed to float at the end.
sl::RGBA mix(const sl::RGBA& a, const sl::RGBA& b, double k) {
  return {float(a.r + (b.r - a.r) * k), float(a.g + (b.g - a.g) * k), float(a.b + (b.b - a.b) * k),
          float(a.a + (b.a - a.a) * k)};
}

// The tolerance is wider than the one for directions because colour channels are floats.
void expectColor(const sl::RGBA& got, const sl::RGBA& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-6) << what;
  EXPECT_NEAR(got.g, want.g, 1e-6) << what;
  EXPECT_NEAR(got.b, want.b, 1e-6) << what;
  EXPECT_NEAR(got.a, want.a, 1e-6) << what;
}

void expectDirection(const deduv::V3& got, const deduv::V3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

void expectLight(const sl::StageLight& got, const sl::StageLight& want, const std::string& what) {
  expectDirection(got.direction, want.direction, what);
  expectColor(got.tint, want.tint, what + " tint");
  EXPECT_NEAR(got.intensity, want.intensity, 1e-9) << what;
  expectColor(got.skyTop, want.skyTop, what + " sky top");
  expectColor(got.skyBottom, want.skyBottom, what + " sky bottom");
}

// The two background colours differ in every channel, so a preset that swapped top and bottom
// would fail.
sl::World litFilm() {
  sl::World film;
  film.lens = 1;
  film.kit.backgroundTop = {0.8f, 0.85f, 0.9f, 1};
  film.kit.backgroundBottom = {0.95f, 0.9f, 0.8f, 1};
  return film;
}

// Dawn and night bring fixed skies. The other times start from the kit's background: lamp mixes
// its top 0.4 towards black, so red 0.8 becomes 0.48.
TEST(StageLight, TimesOfDay) {
  const sl::World film = litFilm();
  const sl::RGBA top = film.kit.backgroundTop, bottom = film.kit.backgroundBottom, black{0, 0, 0, 1};
  const auto hex = [](const char* h) { return sl::parseColor(h); };
  struct Case {
    const char* name;
    sl::RGBA tint, skyTop, skyBottom;
    double intensity, elevation, azimuth;
  };
  // Dusk and evening must stay equal. A name that matches no preset, such as "Night" or the empty
  // one, gives plain day.
  const std::vector<Case> cases = {
      {"morning", {1, 0.97f, 0.9f, 1}, mix(top, hex("#ffe9c8"), 0.3), mix(bottom, hex("#fff2dc"), 0.35), 0.98, 28, -50},
      {"afternoon", {1, 0.95f, 0.86f, 1}, mix(top, hex("#ffe1b0"), 0.25), mix(bottom, hex("#ffe9c8"), 0.3), 0.98, 35,
       40},
      {"dawn", {1, 0.82f, 0.68f, 1}, hex("#a9b7dc"), hex("#f9c9a2"), 0.88, 8, -70},
      {"dusk", {1, 0.86f, 0.76f, 1}, mix(top, hex("#8a86b8"), 0.6), mix(bottom, hex("#f4b08a"), 0.6), 0.92, 9, 70},
      {"evening", {1, 0.86f, 0.76f, 1}, mix(top, hex("#8a86b8"), 0.6), mix(bottom, hex("#f4b08a"), 0.6), 0.92, 9, 70},
      {"night", {0.62f, 0.7f, 1, 1}, hex("#0f1a33"), hex("#2a3a62"), 0.55, 30, 20},
      {"lamp", {1, 0.9f, 0.76f, 1}, mix(top, black, 0.4), mix(bottom, black, 0.3), 0.85, 45, -20},
      {"day", {1, 1, 1, 1}, top, bottom, 1, 50, -30},
      {"Night", {1, 1, 1, 1}, top, bottom, 1, 50, -30},  // names are exact
      {"", {1, 1, 1, 1}, top, bottom, 1, 50, -30},
  };
  for (const Case& c : cases) {
    sl::StageLight want;
    want.direction = direction(c.elevation, c.azimuth);
    want.tint = c.tint;
    want.intensity = c.intensity;
    want.skyTop = c.skyTop;
    want.skyBottom = c.skyBottom;
    expectLight(sl::lightPreset(film, c.name), want, c.name);
  }
  // The night sky's own colours, as bytes.
  const sl::RGBA night = sl::lightPreset(film, "night").skyTop;
  // The table above reads its hex colours with the same parser, so these bytes (0f, 1a, 33) are
  // written out to check the result independently of it.
  EXPECT_NEAR(night.r, 15 / 255.0, 1e-6);
  EXPECT_NEAR(night.g, 26 / 255.0, 1e-6);
  EXPECT_NEAR(night.b, 51 / 255.0, 1e-6);
}

TEST(StageLight, PlainDayIsTheKitsBackground) {
  sl::World film = litFilm();
  const sl::StageLight L = sl::stageLightAt(film, 3);
  expectDirection(L.direction, direction(50, -30), "day");
  EXPECT_GT(L.direction.y, 0);  // falling downwards
  expectColor(L.tint, {1, 1, 1, 1}, "tint");
  EXPECT_EQ(L.intensity, 1);
  expectColor(L.skyTop, film.kit.backgroundTop, "top");
  expectColor(L.skyBottom, film.kit.backgroundBottom, "bottom");
  // With no "light" action in the film, the kit's time of day alone sets the light, whatever t is.
  film.kit.lightTime = "dawn";
  expectLight(sl::stageLightAt(film, 3), sl::lightPreset(film, "dawn"), "kit time");
}

TEST(StageLight, LightActionsBlendOverTheirLength) {
  sl::World film = litFilm();
  // Runs from 3 s to 5 s, so t = 4 is halfway, where the easing gives 0.5 and each value is a
  // plain average.
  addAction(film, "light", "", 3, 2).toText = "night";
  const sl::StageLight day = sl::lightPreset(film, "day"), night = sl::lightPreset(film, "night");
  expectLight(sl::stageLightAt(film, 2), day, "before");
  expectLight(sl::stageLightAt(film, 3), day, "at its start");
  const sl::StageLight half = sl::stageLightAt(film, 4);
  EXPECT_NEAR(half.intensity, (1 + 0.55) / 2, 1e-9);
  expectColor(half.tint, mix(day.tint, night.tint, 0.5), "halfway tint");
  expectColor(half.skyTop, mix(day.skyTop, night.skyTop, 0.5), "halfway sky");
  // The mean of two different unit vectors is shorter than 1, so the blended direction has to be
  // normalized again.
  expectDirection(half.direction, deduv::normalize(day.direction * 0.5 + night.direction * 0.5), "halfway");
  const sl::StageLight eased = sl::stageLightAt(film, 3.5);
  // A quarter of the way in, the usual cubic easing gives 4 x 0.25^3 = 0.0625, so the intensity is
  // about 0.972; a linear blend would already be at 0.8875.
  EXPECT_NEAR(eased.intensity, 1 + (0.55 - 1) * deduv::easeInOutCubic(0.25), 1e-9);
  expectLight(sl::stageLightAt(film, 5), night, "at its end");
  expectLight(sl::stageLightAt(film, 50), night, "long after");

  // Without "for" it takes 1.5 s; without "to" it blends to plain day.
  sl::World plain = litFilm();
  // Starting at night makes the blend to day visible; from the default light it would change
  // nothing.
  plain.kit.lightTime = "night";
  addAction(plain, "light", "", 1);
  // Half of 1.5 s after the start at 1 s, hence 1.75.
  EXPECT_NEAR(sl::stageLightAt(plain, 1.75).intensity, (0.55 + 1) / 2, 1e-9);
  expectLight(sl::stageLightAt(plain, 2.5), day, "to nothing");
}

TEST(StageLight, LaterActionsStartFromTheRunningLight) {
  sl::World film = litFilm();
  addAction(film, "light", "", 0, 2).toText = "night";
  addAction(film, "light", "", 1, 2).toText = "dawn";
  // At t = 1.5 the first action is 0.75 through and the second 0.25. The first brings the
  // intensity to about 0.578, and the second blends from there, not from day or finished night, to
  // about 0.597.
  const double m1 = deduv::easeInOutCubic(1.5 / 2), m2 = deduv::easeInOutCubic(0.5 / 2);
  const double partly = 1 + (0.55 - 1) * m1;
  EXPECT_NEAR(sl::stageLightAt(film, 1.5).intensity, partly + (0.88 - partly) * m2, 1e-9);
  expectLight(sl::stageLightAt(film, 3), sl::lightPreset(film, "dawn"), "both done");

  // The walk stops at the first "light" action that starts after t, even
  // when a later-stored one started earlier; other verbs are passed over.
  sl::World odd = litFilm();
  // Storage order decides, not start time. At t = 3 the night action at 5 s ends the walk before
  // dawn is reached. At t = 7 both are complete, and dawn wins because it is stored last, though
  // it started first.
  addAction(odd, "walk", "a", 10);
  addAction(odd, "light", "", 5, 1).toText = "night";
  addAction(odd, "light", "", 1, 1).toText = "dawn";
  expectLight(sl::stageLightAt(odd, 3), sl::lightPreset(odd, "day"), "stopped");
  expectLight(sl::stageLightAt(odd, 7), sl::lightPreset(odd, "dawn"), "both started");

  // If the walk action at 10 s ended the search too, night would never be reached at t = 2.
  sl::World walk = litFilm();
  addAction(walk, "walk", "a", 10);
  addAction(walk, "light", "", 0, 1).toText = "night";
  expectLight(sl::stageLightAt(walk, 2), sl::lightPreset(walk, "night"), "past a later walk");
}

// Warmth moves a multiplier from white towards the key light. At 0.5 the key (1, 0.8, 0.6) becomes
// (1, 0.9, 0.8), which then multiplies the night tint.
TEST(StageLight, WarmthTurnsTheTintTowardsTheKey) {
  sl::World film = litFilm();
  film.kit.warmth = 1;
  film.kit.keyLight = {1, 0.8f, 0.6f, 1};
  expectColor(sl::stageLightAt(film, 0).tint, {1, 0.8f, 0.6f, 1}, "full warmth");
  film.kit.warmth = 0.5;
  film.kit.lightTime = "night";
  expectColor(sl::stageLightAt(film, 0).tint, {0.62f, 0.7f * 0.9f, 0.8f, 1}, "half warmth at night");
  // Below zero counts as zero; carried on past white, the multiplier would raise green and blue
  // above 1.
  film.kit.warmth = -1;  // no cooling
  expectColor(sl::stageLightAt(film, 0).tint, {0.62f, 0.7f, 1, 1}, "no warmth");
}

// Colour channels are multiplied by brightness and tint and capped at 1: 0.9 x 1.2 = 1.08 becomes
// 1. Alpha comes from the surface colour alone, so the tint's 0.1 is ignored, and a negative
// brightness passes through.
TEST(StageLight, LitColours) {
  const sl::RGBA white{1, 1, 1, 1};
  expectColor(sl::litColor({0.9f, 0.9f, 0.9f, 0.5f}, 1.2, white), {1, 1, 1, 0.5f}, "clamped at 1");
  expectColor(sl::litColor({0.5f, 0.4f, 0.2f, 0.7f}, 1, {0.5f, 1, 2, 0.1f}), {0.25f, 0.4f, 0.4f, 0.7f}, "tinted");
  expectColor(sl::litColor({0.5f, 0.4f, 0.2f, 1}, -1, white), {-0.5f, -0.4f, -0.2f, 1}, "no lower clamp");
}

TEST(StageLight, ShadingOfASurface) {
  sl::StageLight L;
  L.direction = direction(50, -30);
  L.intensity = 0.8;
  // The reverse of the light's travel: a surface with this normal takes the light head on.
  const deduv::V3 facing = L.direction * -1.0;
  const deduv::V3 forward{0, 0, 1};
  // Facing the camera (normal against forward) and straight into the light.
  ASSERT_LT(deduv::dot(facing, forward), 0);
  // The last argument sets the contrast. Head on, 0.25 gives 1.225 and edge-on 0.725, each times
  // the intensity; at 0 the angle drops out and only the intensity is left.
  EXPECT_NEAR(sl::shadeFactor(facing, forward, L, 0.25), 1.225 * 0.8, 1e-12);
  // A cross product with the light's direction is perpendicular to it, so the light just grazes
  // this surface.
  const deduv::V3 edgeOn = deduv::normalize(deduv::cross(L.direction, {1, 0, 0}));
  EXPECT_NEAR(sl::shadeFactor(edgeOn, forward, L, 0.25), 0.725 * 0.8, 1e-12);
  EXPECT_NEAR(sl::shadeFactor(facing, forward, L, 0), 0.8, 1e-12);
  // A surface turned away from the camera is shaded as its front.
  for (const deduv::V3 n : {deduv::V3{0, 0, -1}, deduv::V3{0.6, 0, -0.8}, facing, edgeOn}) {
    // All four normals have a negative z and so face the camera; their negatives must be turned
    // round before shading, or the two sides of one sheet would differ.
    const double front = sl::shadeFactor(n, forward, L, 0.25);
    EXPECT_NEAR(sl::shadeFactor(n * -1.0, forward, L, 0.25), front, 1e-12);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
