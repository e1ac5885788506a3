// Role colours: variant keys (also beside roles of the same name), kit
// colours, the neutral fallback, outline tones, the tint wash and explicit
// colours pulled toward the palette.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "film/document/world.h"
#include "film/frames/role_color.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Builds one small palette world, then lets a table of cases alter its kit and checks the colour
// that a role and a key resolve to. A case carries its own kit change, inputs and wanted colour,
// so adding a rule means adding a row. The loop rebuilds the world for each row and sends it
// through both resolveRoleColor and roleColor, which must agree. A second test repeats the line
// tone mix on a world holding a single role.
sl::RGBA rgba(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

// The order is base, darker, lighter, which the cases reach as "body" (or "base"), "shade" and
// "light". The three arguments share one type, so a swapped pair would still compile and only show
// up as wrong expectations.
sl::KitRole role(sl::RGBA base, sl::RGBA darker, sl::RGBA lighter) { return {base, darker, lighter}; }

// A kit with a blue "water", a near-white "cloud" and a grey "neutral".
sl::World paletteFilm() {
  sl::World w;
  w.kit.roles["water"] = role(rgba(0.2f, 0.4f, 0.8f), rgba(0.1f, 0.2f, 0.6f), rgba(0.6f, 0.7f, 0.9f));
  // Near-white on purpose: the tint cases expect this role to take the fill colour or the line
  // colour instead of washing in its own body, as water does.
  w.kit.roles["cloud"] = role(rgba(0.96f, 0.97f, 0.98f), rgba(0.8f, 0.8f, 0.85f), rgba(1, 1, 1));
  w.kit.roles["neutral"] = role(rgba(0.5f, 0.5f, 0.5f), rgba(0.3f, 0.3f, 0.3f), rgba(0.7f, 0.7f, 0.7f));
  w.kit.ink = rgba(0.05f, 0.05f, 0.1f);
  w.kit.accent = rgba(0.9f, 0.3f, 0.1f);
  w.kit.deduv = rgba(0.98f, 0.95f, 0.9f);
  // Black adds nothing to a mix, so the expected line colours below are simply the shade times its
  // factors.
  w.kit.lineColor = rgba(0, 0, 0);
  return w;
}

void expectColor(const sl::RGBA& got, const sl::RGBA& want, const std::string& what) {
  // The tolerance absorbs float rounding in products such as 0.12 x 1.8 x 0.55, yet is far finer
  // than one 8-bit colour step, about 0.0039.
  EXPECT_NEAR(got.r, want.r, 1e-5) << what;
  EXPECT_NEAR(got.g, want.g, 1e-5) << what;
  EXPECT_NEAR(got.b, want.b, 1e-5) << what;
  EXPECT_NEAR(got.a, want.a, 1e-5) << what;
}

TEST(RoleColor, KeysModesAndFallbacks) {
  struct Case {
    const char* what;
    std::function<void(sl::World&)> kit;  // changes to the palette film's kit
    // The role is the caller's own; the key is what gets resolved against it, and may itself name
    // another role, as in "water.light".
    std::string role, key;
    bool solid;
    sl::RGBA want;
  };
  const auto none = [](sl::World&) {};
  const auto tint = [](sl::World& w) { w.kit.fillMode = 1; };
  // Gives the kit roles whose names collide with variant words. Their colours differ from water's,
  // so a lookup that picks the wrong meaning of "body" or "light" fails.
  const auto namedLikeVariants = [](sl::World& w) {
    w.kit.roles["body"] = role(rgba(1, 0.8f, 0.7f), rgba(0.8f, 0.6f, 0.5f), rgba(1, 0.9f, 0.85f));
    w.kit.roles["light"] = role(rgba(0.9f, 0.9f, 0.8f), rgba(0.6f, 0.6f, 0.5f), rgba(1, 1, 0.95f));
  };
  // The wanted values are worked out by hand from the palette. For unify at 0.5, red (1, 0, 0) and
  // the neutral shade 0.3 meet at (0.65, 0.15, 0.15), and alpha 128/255 moves halfway to 1. The
  // kit accent lies nearer to red than that shade does, but the expected result shows that the
  // role colours are the candidates.
  const Case cases[] = {
      {"body of the caller's role", none, "water", "body", false, rgba(0.2f, 0.4f, 0.8f)},
      {"base is the body", none, "water", "base", false, rgba(0.2f, 0.4f, 0.8f)},
      {"shade", none, "water", "shade", false, rgba(0.1f, 0.2f, 0.6f)},
      {"light", none, "water", "light", false, rgba(0.6f, 0.7f, 0.9f)},
      {"accent whatever the role", none, "water", "accent", false, rgba(0.9f, 0.3f, 0.1f)},
      {"role.accent is the kit accent", none, "", "water.accent", false, rgba(0.9f, 0.3f, 0.1f)},
      {"unknown role.accent too", none, "", "nothing.accent", false, rgba(0.9f, 0.3f, 0.1f)},
      {"ink", none, "cloud", "ink", false, rgba(0.05f, 0.05f, 0.1f)},
      {"deduv", none, "", "deduv", false, rgba(0.98f, 0.95f, 0.9f)},
      {"a key naming a role gives its body", none, "cloud", "water", false, rgba(0.2f, 0.4f, 0.8f)},
      {"role.variant", none, "cloud", "water.light", false, rgba(0.6f, 0.7f, 0.9f)},
      // A kit with roles named "body" and "light" (soft-glow, the board kits):
      // the bare words stay the caller's colours, so a part filled "body"
      // keeps its own role; the roles themselves are reached by name.
      {"body stays the caller's body beside a body role", namedLikeVariants, "water", "body", false,
       rgba(0.2f, 0.4f, 0.8f)},
      {"light stays the caller's light beside a light role", namedLikeVariants, "water", "light", false,
       rgba(0.6f, 0.7f, 0.9f)},
      {"body.body is the body role", namedLikeVariants, "water", "body.body", false, rgba(1, 0.8f, 0.7f)},
      {"the body role as the caller's role", namedLikeVariants, "body", "body", false, rgba(1, 0.8f, 0.7f)},
      {"light.shade is the light role's shade", namedLikeVariants, "", "light.shade", false, rgba(0.6f, 0.6f, 0.5f)},
      {"empty role falls back to neutral", none, "", "shade", false, rgba(0.3f, 0.3f, 0.3f)},
      {"unknown role falls back to neutral", none, "lava", "body", false, rgba(0.5f, 0.5f, 0.5f)},
      {"no neutral: opaque black", [](sl::World& w) { w.kit.roles.erase("neutral"); }, "lava", "light", false,
       rgba(0, 0, 0, 1)},
      {"unknown variant gives the body", none, "water", "sparkle", false, rgba(0.2f, 0.4f, 0.8f)},
      {"a hexadecimal colour as written", none, "water", "#ff8000", false, rgba(1, 128 / 255.0f, 0)},
      {"a short hexadecimal colour", none, "water", "#0f0", false, rgba(0, 1, 0)},
      {"a broken hexadecimal colour gives the body", none, "water", "#12", false, rgba(0.2f, 0.4f, 0.8f)},
      // The closest palette colour to pure red is the neutral's shade (0.3, 0.3, 0.3).
      {"unify halfway, all four channels", [](sl::World& w) { w.kit.paletteUnify = 0.5; }, "water", "#ff000080",
       false, rgba(0.65f, 0.15f, 0.15f, (128 / 255.0f + 1) / 2)},
      {"unify above 1 lands on the palette", [](sl::World& w) { w.kit.paletteUnify = 3; }, "", "#ff0000", false,
       rgba(0.3f, 0.3f, 0.3f)},
      {"unify without roles keeps the colour", [](sl::World& w) {
         w.kit.paletteUnify = 1;
         // With no roles there is nothing to pull toward, so even full unify must return the red
         // as written.
         w.kit.roles.clear();
       }, "",
       "#ff0000", false, rgba(1, 0, 0)},
      {"line: the kit's line colour", none, "water", "line", false, rgba(0, 0, 0)},
      {"line tone halfway", [](sl::World& w) { w.kit.lineTone = 0.5; }, "", "line", false,
       rgba(0.0975f, 0.0975f, 0.0975f)},  // the neutral shade 0.3 x 0.65 x 0.5
      {"line from the shade, darkened",
       [](sl::World& w) {
         w.kit.lineFromShade = true;
         // A shade alpha below 1 shows that alpha is mixed too. Three quarters shade and one
         // quarter opaque black give 0.75 x 0.6 + 0.25 = 0.7, and blue becomes 0.75 x 0.6 = 0.45.
         w.kit.roles["water"].darker.a = 0.6f;
       },
       "water", "line", false, rgba(0.075f, 0.15f, 0.45f, 0.7f)},
      {"line tone 1 on a drawing look is the shade",
       [](sl::World& w) {
         w.kit.lineTone = 1;
         // The drawing look switches off the 0.65 darkening: blue stays 0.6 here, while the next
         // case, without it, expects 0.6 x 0.65 = 0.39.
         w.kit.drawing.on = true;
       },
       "water", "line", false, rgba(0.1f, 0.2f, 0.6f)},
      {"line tone 1 without a drawing look mixes", [](sl::World& w) { w.kit.lineTone = 1; }, "water", "line", false,
       rgba(0.065f, 0.13f, 0.39f)},
      {"tint: shade wash alpha 0.12 x 1.8 x 1.7", tint, "water", "shade", false, rgba(0.2f, 0.4f, 0.8f, 0.3672f)},
      {"tint: light wash", tint, "water", "light", false, rgba(0.2f, 0.4f, 0.8f, 0.12f * 1.8f * 0.55f)},
      {"tint: solid keeps the body", tint, "water", "shade", true, rgba(0.2f, 0.4f, 0.8f)},
      {"tint: near-white role washes in the fill colour",
       [](sl::World& w) {
         w.kit.fillMode = 1;
         // Differs from both cloud and the line colour, so the result shows where the wash came
         // from. Its alpha is the plain 0.12, without the 1.8 factor that water's washes carry.
         w.kit.fillColor = rgba(0.9f, 0.9f, 0.8f);
       },
       "cloud", "body", false, rgba(0.9f, 0.9f, 0.8f, 0.12f)},
      {"tint: near-white solid is the line colour", tint, "cloud", "body", true, rgba(0, 0, 0)},
      {"tint: a hexadecimal colour is ignored", tint, "water", "#ff0000", false, rgba(0.2f, 0.4f, 0.8f, 0.216f)},
      {"tint: accent stays the kit's", tint, "water", "accent", false, rgba(0.9f, 0.3f, 0.1f)},
      {"tint: line stays the line", tint, "water", "line", false, rgba(0, 0, 0)},
  };
  for (const Case& c : cases) {
    // A new world per case keeps one kit change, such as an erased neutral role, from leaking into
    // the next.
    sl::World w = paletteFilm();
    c.kit(w);
    expectColor(sl::resolveRoleColor(w, c.role, c.key, c.solid), c.want, c.what);
    // The suffix tells which of the two entry points failed, since both checks share the case's
    // text.
    expectColor(sl::roleColor(w, c.role, c.key, c.solid), c.want, std::string(c.what) + " (stage pass entry)");
  }
}

// The tone mix of a black line over a mid-grey shade.
TEST(RoleColor, LineToneOverGreyShade) {
  // Starts from a default world, so neutral is the sole role set here and the empty role name must
  // fall back to it.
  sl::World w;
  w.kit.roles["neutral"] = role(rgba(0.7f, 0.7f, 0.7f), rgba(0.5f, 0.5f, 0.5f), rgba(0.9f, 0.9f, 0.9f));
  w.kit.lineColor = rgba(0, 0, 0);
  w.kit.lineTone = 0.5;
  // The shade 0.5 x 0.65 x 0.5 gives 0.1625; the black line contributes nothing.
  expectColor(sl::resolveRoleColor(w, "", "line", false), rgba(0.1625f, 0.1625f, 0.1625f), "tone 0.5");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
