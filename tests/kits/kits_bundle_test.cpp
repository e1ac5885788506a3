// The kits the bundle ships: they load, and every kit shape is drawable.
#include <gtest/gtest.h>

#include <algorithm>

#include "deduv/asset_root.h"
#include "scene/kits.h"
#include "scene/pieces.h"
#include "scene/scene.h"
#include "scene/svg.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

class ShippedKits : public testing::Test {
 protected:
  static void SetUpTestSuite() { setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }
};

TEST_F(ShippedKits, EveryShapeParsesWithAnArea) {
  const auto& kit = shapesKit();
  ASSERT_GE(kit.size(), 20u);
  for (const KitShape& s : kit) {
    EXPECT_EQ(s.name, emojiSlug(s.name)) << s.name;  // findable by its own name
    EXPECT_EQ(findKitShape(s.name), &s) << s.name;
    std::vector<SvgPolyline> lines;
    std::string message;
    ASSERT_TRUE(parseSvgPath(s.outline, lines, message)) << s.name << ": " << message;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const auto& line : lines)
      for (const SvgPoint& p : line) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
    EXPECT_GT(maxX - minX, 0) << s.name;
    EXPECT_GT(maxY - minY, 0) << s.name;
    EXPECT_TRUE(s.sits == "ground" || s.sits == "stands" || s.sits == "floats") << s.name;
  }
  for (const char* name : {"star", "heart", "arrow", "light-bulb", "cloud", "hill-1", "tree-1", "house-1", "road-1"})
    EXPECT_TRUE(findKitShape(name)) << name;
}

TEST_F(ShippedKits, EveryEmojiHasItsPictureAndAnimation) {
  const auto& list = sceneEmojiCatalog();
  ASSERT_FALSE(list.empty());
  for (const SceneEmoji& e : list) {
    EXPECT_FALSE(e.name.empty()) << e.stem;
    EXPECT_TRUE(sniffPictureType(emojiPicturePath(e))) << emojiPicturePath(e);
  }
  // Emoji pieces then read without a message, and the heart animates.
  const auto w = parseWorld(
      R"({"format": "velloraworld/0", "pieces": [{"emoji": "red heart"}, {"emoji": "grinning face"}]})",
      "/nowhere/scene.json");
  EXPECT_TRUE(w->errors.empty() && w->warnings.empty()) << (w->errors.empty() ? w->warnings[0] : w->errors[0]);
  ASSERT_EQ(w->pieces.size(), 2u);
  EXPECT_EQ(w->pieces[0].animation, 1);
  EXPECT_GT(w->pieces[0].clip().frameCount, 1);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
