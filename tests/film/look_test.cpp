// The crease table and its old names, kit names and folder, colour shading
// and the small text helpers.
#include <gtest/gtest.h>

#include "environment.h"
#include "film/document/crease.h"
#include "film/document/json.h"
#include "film/document/kits.h"
#include "film/document/shade.h"
#include "film/document/words.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::Environment;

// An unlisted name comes back from canonicalCrease unchanged, is no choice and gets strength 0.5.
// "none" is a choice but has no table entry, so it gets 0.5 too.
TEST(FilmCrease, Names) {
  const struct {
    const char* name;
    const char* canonical;
    // Old names count as choices as well, although creaseChoices lists only the current ones.
    bool choice;
    double strength;
  } cases[] = {
      // The old names as films, kits and older projects mean them.
      {"crinkled-1", "crease-3", true, 0.3153},
      {"crinkled-2", "crease-8", true, 0.3153},
      {"crinkled-3", "crease-9", true, 0.3153},
      {"v3", "crease-1", true, 0.3153},
      {"crease-2", "crease-2", true, 0.3153},
      {"crease-9", "crease-9", true, 0.3153},
      {"crinkled-4", "crinkled-4", false, 0.5},
      {"crease-10", "crease-10", false, 0.5},
      {"none", "none", true, 0.5},
      {"white", "white", false, 0.5},
      {"", "", false, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sl::canonicalCrease(c.name), c.canonical) << c.name;
    EXPECT_EQ(sl::isCreaseChoice(c.name), c.choice) << c.name;
    // Compared exactly, so a strength changed in the table must be changed here to the same
    // literal.
    EXPECT_EQ(sl::creaseStrength(c.name), c.strength) << c.name;
  }
  // The lookup resolves old names itself, so callers need not call canonicalCrease first.
  const sl::CreaseInfo* old = sl::findCrease("crinkled-2");
  ASSERT_NE(old, nullptr);
  EXPECT_STREQ(old->texture, "crinkle8_old2.png");
  EXPECT_EQ(sl::findCrease("none"), nullptr);
  // The scale has its own fallback, used here although findCrease returns null for the same name.
  EXPECT_EQ(sl::creaseScale("none"), 1.8963);
  EXPECT_EQ(sl::creaseScale("crease-4"), 1.242);
  EXPECT_EQ(sl::creaseMode("deduv"), 0);
  EXPECT_EQ(sl::creaseMode("crease-4"), 1);
  // The World effect stores the choice's index: names and order are fixed.
  EXPECT_EQ(sl::creaseChoices(), (std::vector<std::string>{"none", "crease-1", "crease-2", "crease-3", "crease-4",
                                                             "crease-5", "crease-6", "crease-7", "crease-8", "crease-9"}));
}

// The limit is 60 bytes. A dot is refused in any position tried, an underscore only at the start,
// and bytes above 127 pass.
TEST(FilmKits, Names) {
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"toon", true},
      {"My Kit-2_b", true},
      {"caf\xC3\xA9", true},
      {std::string(60, 'k'), true},
      {std::string(61, 'k'), false},
      {"", false},
      {".hidden", false},
      {"_private", false},
      {"a/b", false},
      {"a\\b", false},
      {"c:kit", false},
      {"kit.json", false},
      {"..", false},
      {"tab\tkit", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sl::isValidKitName(c.name), c.ok) << c.name;
}

// Each case has its own scope, so one Environment is destroyed before the next is made.
TEST(FilmKits, Folder) {
  {
    Environment env;
    env.set("SL_KIT_LIBRARY", "/kits/here");
    env.set("LOCALAPPDATA", "/local");
    // The library variable wins over LOCALAPPDATA and is used as it stands, with no subfolder
    // added.
    EXPECT_EQ(sl::kitFolder(), "/kits/here");
  }
  {
    Environment env;
    env.set("SL_KIT_LIBRARY", "");
    env.set("LOCALAPPDATA", "/local");
    EXPECT_EQ(sl::kitFolder(), "/local/Vellora World/kits");
  }
  {
    Environment env;
    env.set("SL_KIT_LIBRARY", nullptr);
    env.set("LOCALAPPDATA", nullptr);
    // APPDATA is nulled as well, so that a value on the machine running the test cannot decide the
    // result.
    env.set("APPDATA", nullptr);
    env.set("XDG_CONFIG_HOME", "/config");
    EXPECT_EQ(sl::kitFolder(), "/config/Vellora World/kits");
  }
}

// Alpha is compared exactly because shading and tinting must pass it through untouched; the
// channels may round.
void expectColour(const sl::RGBA& c, float r, float g, float b, float a) {
  EXPECT_NEAR(c.r, r, 1e-5);
  EXPECT_NEAR(c.g, g, 1e-5);
  EXPECT_NEAR(c.b, b, 1e-5);
  EXPECT_EQ(c.a, a);
}

TEST(FilmShade, Colours) {
  const struct {
    const char* name;
    sl::RGBA in;
    // Positive amounts lighten and negative ones darken.
    double amount;
    sl::RGBA out;
  } cases[] = {
      {"too small an amount", {0.2f, 0.4f, 0.6f, 0.5f}, 0.0000005, {0.2f, 0.4f, 0.6f, 0.5f}},
      {"grey lightened", {0.5f, 0.5f, 0.5f, 1}, 1, {0.8f, 0.8f, 0.8f, 1}},
      {"red darkened keeps hue and saturation", {1, 0, 0, 0.25f}, -1, {0.78f, 0, 0, 0.25f}},
      {"saturation never passes 1", {0.75f, 0.25f, 0.25f, 1}, -1, {0.78f, 0, 0, 1}},
      {"white stays white when lightened", {1, 1, 1, 1}, 0.5, {1, 1, 1, 1}},
      {"blue lightened by half", {0, 0, 1, 1}, 0.5, {0.44875f, 0.44875f, 0.85125f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Blue by 0.5 goes from lightness 0.5 to 0.65 and from saturation 1 to 0.575, so its channels
    // are 0.65 plus and minus 0.575 x 0.35: 0.85125 and 0.44875.
    expectColour(sl::shadeColor(c.in, c.amount), c.out.r, c.out.g, c.out.b, c.out.a);
  }
  sl::RGBA c{0.4f, 0.4f, 0.4f, 0.7f};
  // The tint multiplies, weighted by its amount: green is 0.4 x (0.5 + 0.5 x 0.5) = 0.3 and blue
  // 0.4 x 0.5 = 0.2.
  sl::applyLookTint(c, 0, 0.5, {1, 0.5f, 0, 1});
  expectColour(c, 0.4f, 0.3f, 0.2f, 0.7f);
  sl::RGBA w{0.5f, 0.5f, 0.5f, 1};
  sl::applyLookTint(w, 1, 0, {0, 0, 0, 1});  // no tint amount: the wash alone
  expectColour(w, 0.8f, 0.8f, 0.8f, 1);
}

TEST(FilmWords, SplitAndKeys) {
  EXPECT_EQ(sl::splitWords("  two \t\n words  "), (std::vector<std::string>{"two", "words"}));
  EXPECT_TRUE(sl::splitWords(" \n ").empty());
  // Case, spaces and punctuation are dropped, so names differing only in these share a key.
  EXPECT_EQ(sl::nameKey("Hello, World 42!"), "helloworld42");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
