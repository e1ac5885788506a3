// The shapes kit and the scene emoji catalogue over the fixture tree:
// file formats, the folders beside the asset root and the lookups.
#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "scene/kits.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

TEST(Kits, FoldersLieBesideTheAssetRoot) {
  EXPECT_EQ(emojiFolder(), kitfixture::resources() + "/emoji/");
  ASSERT_FALSE(sceneEmojiCatalog().empty());
  EXPECT_EQ(emojiPicturePath(sceneEmojiCatalog()[0]), kitfixture::resources() + "/emoji/1f600.png");
}

TEST(Kits, ShapesKitKeepsNamedOutlinesInFileOrder) {
  const auto& kit = shapesKit();
  std::vector<std::string> names;
  for (const KitShape& s : kit) names.push_back(s.name);
  // No outline, no name or not an object: passed over.
  EXPECT_EQ(names, (std::vector<std::string>{"light-bulb", "Light Bulb", "short-colour", "square", "line"}));
  EXPECT_EQ(kit[0].colour, (std::array<double, 3>{1, 0.8, 0}));
  EXPECT_EQ(kit[0].sits, "stands");
  EXPECT_EQ(kit[0].words, "idea");
  // "#abc" is not a colour the kit reads; a first "color" of the wrong kind
  // hides a later good one; "sits" of the wrong kind keeps the default.
  EXPECT_EQ(kit[2].colour, (std::array<double, 3>{1, 1, 1}));
  EXPECT_EQ(kit[3].colour, (std::array<double, 3>{1, 1, 1}));
  EXPECT_EQ(kit[3].sits, "floats");
}

TEST(Kits, ShapeLookupUsesTheSlug) {
  for (const char* name : {"Light Bulb", "light_bulb", "light-bulb", "LIGHT BULB"}) {
    const KitShape* s = findKitShape(name);
    ASSERT_TRUE(s) << name;
    EXPECT_EQ(s->name, "light-bulb") << name;  // never the entry written "Light Bulb"
  }
  EXPECT_FALSE(findKitShape("no-outline"));
  EXPECT_FALSE(findKitShape("lightbulb"));
  EXPECT_FALSE(findKitShape(""));
}

TEST(Kits, EmojiCatalogueLines) {
  const auto& list = sceneEmojiCatalog();
  // Comment, empty line and the stemless line skipped; the long line read in two.
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0].stem, "1f600");
  EXPECT_EQ(list[0].name, "grinning face");
  EXPECT_EQ(list[0].column3, "smileys");
  EXPECT_EQ(list[0].search, "smile happy grin");
  EXPECT_EQ(list[1].search, "love heart");  // no CR left from CR LF
  EXPECT_EQ(list[2].search, "yes good approve");  // a fifth column is dropped
  EXPECT_EQ(list[3].column3, "");
  EXPECT_EQ(list[4].stem, "2705");
  EXPECT_EQ(list[4].name, "");
  EXPECT_EQ(list[5].stem, "1f9ea");
  EXPECT_EQ(list[5].name, std::string(2047 - 6, 'x'));
  EXPECT_EQ(list[6].stem, std::string(2100 - 2041, 'x'));
}

TEST(Kits, EmojiLookupByNameOrCode) {
  struct Case {
    const char* text;
    const char* stem;  // null: not found
  };
  const Case cases[] = {
      {"Grinning Face", "1f600"},
      {"grinning_face", "1f600"},
      {"grinning-face", "1f600"},
      {"1F600", "1f600"},
      {"\xF0\x9F\x98\x80", "1f600"},        // the character itself
      {"\xE2\x9D\xA4\xEF\xB8\x8F", "2764_fe0f"},  // U+2764 U+FE0F
      {"\xE2\x9D\xA4", "2764_fe0f"},        // the bare heart, on the second pass
      {"2764", "2764_fe0f"},
      {"2764 FE0F", "2764_fe0f"},
      {"Red  Heart", nullptr},
      {"grinning", nullptr},
      {"", "2705"},  // an empty name matches the nameless entry
      {"\xF0\x9F", nullptr},  // cut short: what there is
  };
  for (const Case& c : cases) {
    const SceneEmoji* e = findSceneEmoji(c.text);
    if (!c.stem) {
      EXPECT_FALSE(e) << c.text;
      continue;
    }
    ASSERT_TRUE(e) << c.text;
    EXPECT_EQ(e->stem, c.stem) << c.text;
  }
  EXPECT_EQ(emojiSlug("Thumbs Up_Sign-x"), "thumbs-up-sign-x");
}

TEST(Kits, ReadKitFileWantsOneObject) {
  JsonValue v;
  std::string error;
  EXPECT_FALSE(readKitFile("[1, 2]", v, &error));
  EXPECT_EQ(error, "the file isn't one { ... } object");
  error.clear();
  EXPECT_FALSE(readKitFile("{\"shapes\": [}", v, &error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  EXPECT_NE(error.find("column"), std::string::npos) << error;
  EXPECT_FALSE(readKitFile("", v, nullptr));
  ASSERT_TRUE(readKitFile("  \n {\"a\": 1} [not read]", v, &error));
  EXPECT_EQ(v.textBegin, 4u);
  EXPECT_EQ(v.textEnd, 12u);
  ASSERT_TRUE(v.find("a"));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
