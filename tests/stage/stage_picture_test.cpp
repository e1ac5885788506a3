// Stage pictures for flat scenes: the four-entry cache, the picture's
// bytes, and a stage chapter's picture under the flat frame while the
// camera travels away from it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "scene/scene.h"
#include "scene/stage_picture.h"
#include "scene/world.h"
#include "scene/world_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::shared_ptr<deduv::World> stageWorld() {
  auto w = deduv::parseWorld(R"({"format": "velloraworld/0", "print": {"inks": ["blue"]},
      "stage": {"sky": true, "surfaces": [{"kind": "table", "height": 0.75}],
                "cards": [{"name": "hut", "on": "table", "block": {"shape": "house"}}]}})",
                             "/nowhere/stage.json");
  EXPECT_TRUE(w && w->errors.empty());
  return w;
}

TEST(StagePicture, TheSameRequestGivesTheSamePictureWhileAmongTheLastFour) {
  auto w = stageWorld();
  w->generation = 7001;
  const std::size_t drawn = deduv::stagePicturesDrawn();
  const deduv::PicturePtr first = deduv::renderStagePicture(*w, 12, 24, 48, 27);
  ASSERT_TRUE(first);
  EXPECT_EQ(deduv::renderStagePicture(*w, 12, 24, 48, 27), first);
  EXPECT_EQ(deduv::stagePicturesDrawn(), drawn + 1);
  EXPECT_EQ(first->width, 48);
  EXPECT_EQ(first->height, 27);
  EXPECT_EQ(first->isFloat, 0);
  EXPECT_EQ(first->stride, 48 * 4);
  EXPECT_EQ(first->source, "stage frame");
  EXPECT_GT(first->id, 0);
  ASSERT_TRUE(first->outline);

  // Four other requests (time, rate, size) push the first one out.
  for (const auto& other : {std::make_tuple(13.0, 24.0, 48, 27), std::make_tuple(12.0, 25.0, 48, 27),
                            std::make_tuple(12.0, 24.0, 40, 27), std::make_tuple(12.0, 24.0, 48, 20)})
    ASSERT_TRUE(deduv::renderStagePicture(*w, std::get<0>(other), std::get<1>(other), std::get<2>(other),
                                          std::get<3>(other)));
  EXPECT_EQ(deduv::stagePicturesDrawn(), drawn + 5);
  const deduv::PicturePtr redrawn = deduv::renderStagePicture(*w, 12, 24, 48, 27);
  EXPECT_NE(redrawn, first);
  EXPECT_EQ(deduv::stagePicturesDrawn(), drawn + 6);
  // Drawn again, the same bytes.
  EXPECT_EQ(redrawn->pixels, first->pixels);

  // A reload of the scene is a new generation: drawn afresh.
  w->generation = 7002;
  EXPECT_NE(deduv::renderStagePicture(*w, 12, 24, 48, 27), redrawn);
  EXPECT_EQ(deduv::stagePicturesDrawn(), drawn + 7);
}

TEST(StagePicture, NoStageOrNoSizeGivesNoPicture) {
  deduv::World flat;
  EXPECT_FALSE(deduv::renderStagePicture(flat, 0, 24, 48, 27));
  auto w = stageWorld();
  EXPECT_FALSE(deduv::renderStagePicture(*w, 0, 24, 0, 27));
  EXPECT_FALSE(deduv::renderStagePicture(*w, 0, 24, 48, -1));
}

// The picture is opaque and shows the set: bytes, not all one colour.
TEST(StagePicture, ThePictureIsOpaqueBytesOfTheSet) {
  auto w = stageWorld();
  w->generation = 7100;
  const deduv::PicturePtr p = deduv::renderStagePicture(*w, 0, 24, 64, 36);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->pixels.size(), 64u * 36u * 4u);
  int distinct = 0;
  for (std::size_t i = 0; i < p->pixels.size(); i += 4) {
    EXPECT_EQ(p->pixels[i + 3], 255) << i;
    distinct += p->pixels[i] != p->pixels[0];
  }
  EXPECT_GT(distinct, 100);
}

// Travelling from the kitchen's stop to a flat stop, the kitchen is a
// picture under every other item of the flat frame; held at the flat stop
// there is none.
TEST(StagePicture, AStageChapterLiesUnderTheFlatFrameWhileTheCameraLeavesIt) {
  auto w = deduv::parseWorld(R"({"format": "velloraworld/0",
      "pieces": [{"name": "sketch", "x": 1, "strokes": [[[-0.1, 0], [0.1, 0], [0.1, 0.1]]]},
                 {"name": "scribble", "x": 1.1, "strokes": [[[0, 0], [0, 0.1]]]}],
      "camera": {"stops": [{"name": "kitchen", "x": 0, "stage": "kitchen", "hold": 2, "travel": 2},
                           {"name": "sheet", "x": 1, "hold": 3}]},
      "stages": {"kitchen": {"surfaces": [{"kind": "table"}]}}})",
                             "/nowhere/chapters.json");
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->errors.empty()) << w->errors.front();
  ASSERT_EQ(w->subWorlds.size(), 1u);
  const double fps = 24;
  double travelling = -1, held = -1;
  for (double t = 0; t < 10; t += 0.25) {
    const deduv::StopsAround s = w->stopsAround(t);
    if (s.a == 0 && s.b == 1 && s.p > 0.2 && travelling < 0) travelling = t;
    if (s.a == 1 && s.b == 1 && held < 0) held = t;
  }
  ASSERT_GE(travelling, 0);
  ASSERT_GE(held, 0);
  const deduv::FlatFrame moving = deduv::buildWorldFrame(*w, travelling * fps, fps, 96, 54, true);
  ASSERT_GE(moving.items.size(), 2u);
  ASSERT_TRUE(moving.items.front().picture);
  EXPECT_EQ(moving.items.front().picture->source, "stage frame");
  EXPECT_NEAR(moving.items.front().size, 96.0 / 54.0, 1e-9);
  EXPECT_EQ(moving.items.front().kind, 1);
  for (std::size_t i = 1; i < moving.items.size(); ++i)
    EXPECT_FALSE(moving.items[i].picture && moving.items[i].picture->source == "stage frame") << i;

  const deduv::FlatFrame still = deduv::buildWorldFrame(*w, held * fps, fps, 96, 54, true);
  for (const deduv::FlatItem& item : still.items)
    EXPECT_FALSE(item.picture && item.picture->source == "stage frame");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
