// A figure on a stage card: its walks become the card's march, and the
// card carries it; the figure does not walk a second time inside its card.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "figure_fixture.h"
#include "scene/card_pose.h"
#include "scene/stage.h"
#include "scene/stage_plan_build.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::V3;

// Centres of the plan's items of card 0 at t seconds (24 fps).
std::vector<V3> cardItemCentres(const deduv::World& world, double t) {
  const deduv::StagePlan plan = deduv::buildStagePlan(world, t * 24, 24, 160, 90);
  std::vector<V3> out;
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    if (plan.itemCards[i] != 0) continue;
    const deduv::StageQuad& q = plan.items[i];
    out.push_back(deduv::toV3(q.origin) + (deduv::toV3(q.edgeU) + deduv::toV3(q.edgeV)) * 0.5);
  }
  return out;
}

TEST(FigureCard, AWalkingFigureMovesOnlyWithItsCardsMarch) {
  // The walk's "to" is a spot on the desk; the same numbers read as sheet
  // units would carry the figure 1.3 further inside its card.
  const auto world = figtest::readScene(
      R"({ "name": "walker", "figure": "adult", "x": -0.3, "size": 0.3,
           "actions": [ { "do": "walk", "at": 1, "to": [1, 0] } ] })",
      R"("stage": { "surfaces": [ { "kind": "table", "name": "desk", "size": [4, 2] } ],
                    "cards": [ { "piece": "walker", "on": "desk", "at": [-1, 0] } ] }, )");
  ASSERT_TRUE(world->errors.empty()) << figtest::messages(*world);
  ASSERT_TRUE(world->stage);
  const deduv::StageDef& stage = *world->stage;
  ASSERT_EQ(stage.cards.size(), 1u);
  const deduv::StageCard& card = stage.cards[0];
  ASSERT_GE(card.figure, 0);
  ASSERT_EQ(card.marchPath.size(), 3u);

  // Standing still before the walk, and again once its legs have settled.
  const double before = 0.5, after = card.marchEnd + 1;
  const V3 march = deduv::cardPoseAt(stage, card, after, nullptr, true).position -
                   deduv::cardPoseAt(stage, card, before, nullptr, true).position;
  EXPECT_NEAR(march.x, 2, 1e-9);  // from [-1, 0] to [1, 0] across the desk
  EXPECT_NEAR(march.y, 0, 1e-9);
  EXPECT_NEAR(march.z, 0, 1e-9);

  const std::vector<V3> from = cardItemCentres(*world, before), to = cardItemCentres(*world, after);
  ASSERT_FALSE(from.empty());
  ASSERT_EQ(from.size(), to.size());
  for (std::size_t i = 0; i < from.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const V3 moved = to[i] - from[i];
    EXPECT_NEAR(moved.x, march.x, 1e-4);
    EXPECT_NEAR(moved.y, march.y, 1e-4);
    EXPECT_NEAR(moved.z, march.z, 1e-4);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
