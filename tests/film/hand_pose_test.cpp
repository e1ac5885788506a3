// Where the drawing hand is between, on and around the draw steps of a film.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "film/document/draw_plans.h"
#include "film/document/film_reader.h"
#include "film/frames/hand_pose.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  auto w = sl::buildWorld(json, "/no/such/folder/film.json", "");
  EXPECT_TRUE(w->errors.empty()) << (w->errors.empty() ? "" : w->errors[0]);
  return w;
}

std::shared_ptr<sl::World> film(const std::string& actions = "") {
  return read(R"({"format": "storyloom/1", "meta": {"duration": 20}, "kit": "whiteboard",
    "layers": [{"id": "cup", "draw": "crate", "at": [400, 400], "size": 100},
               {"id": "cupboard", "draw": "crate", "at": [900, 400], "size": 100},
               {"id": "word", "text": "abc", "at": [900, 200], "size": 60}],
    "model": {"links": [{"id": "tube", "from": "@100,500", "to": "@900,500", "kind": "pipe", "width": 40}]},
    "actions": [)" + actions + "]}");
}

sl::DrawStep step(double start, double end, int layer, int kind, int link = -1, int index = -1) {
  sl::DrawStep s;
  s.start = start;
  s.end = end;
  s.layer = layer;
  s.kind = kind;
  s.link = link;
  s.index = index;
  return s;
}

void setSteps(sl::World& w, std::vector<sl::DrawStep> steps) {
  auto plans = w.drawPlans ? std::make_shared<sl::DrawPlans>(*w.drawPlans) : std::make_shared<sl::DrawPlans>();
  plans->steps = std::move(steps);
  w.drawPlans = plans;
}

TEST(HandPose, StepEndsAreInclusiveAndGapsGlideOrLift) {
  auto w = film();
  // 1.0 s between the first two, 1.2 s between the last two.
  setSteps(*w, {step(1, 2, 0, 9), step(3, 4, 1, 9), step(5.2, 6, 0, 9)});
  for (double t : {1.0, 2.0, 3.0, 4.0}) {
    const sl::HandPose p = sl::handPoseAt(*w, t, nullptr);
    EXPECT_TRUE(p.shown && p.drawing) << t;
    EXPECT_EQ(p.lift, 0.0) << t;
  }
  const sl::HandPose glide = sl::handPoseAt(*w, 2.5, nullptr);
  EXPECT_TRUE(glide.shown);
  EXPECT_FALSE(glide.drawing);
  EXPECT_EQ(glide.lift, 0.0);
  EXPECT_NEAR(glide.hover, 12.0, 1e-9);
  // Half-way the tip is half-way between the end of one and the start of the next.
  sl::V2 a, b;
  ASSERT_TRUE(sl::stepTipAt(*w, w->drawPlans->steps[0], 2, 2.5, nullptr, a));
  ASSERT_TRUE(sl::stepTipAt(*w, w->drawPlans->steps[1], 3, 2.5, nullptr, b));
  EXPECT_NEAR(glide.tip.x, (a.x + b.x) / 2, 1e-9);
  const sl::HandPose lifted = sl::handPoseAt(*w, 4.6, nullptr);
  EXPECT_TRUE(lifted.shown);
  EXPECT_NEAR(lifted.lift, 1.0, 1e-9);  // 0.6 s after, 0.6 s before: fully up
  EXPECT_GT(sl::handPoseAt(*w, 4.2, nullptr).lift, 0.0);
  EXPECT_LT(sl::handPoseAt(*w, 4.2, nullptr).lift, 1.0);
}

TEST(HandPose, ComesInAndLeavesInHalfASecond) {
  auto w = film();
  setSteps(*w, {step(1, 2, 0, 9)});
  struct Case {
    double t;
    bool shown;
  };
  for (const Case c : {Case{0.4, false}, Case{0.5, false}, Case{0.52, true}, Case{0.9, true}, Case{2.3, true},
                       Case{2.48, true}, Case{2.5, false}, Case{3.0, false}}) {
    const sl::HandPose p = sl::handPoseAt(*w, c.t, nullptr);
    EXPECT_EQ(p.shown, c.shown) << c.t;
    EXPECT_FALSE(p.drawing) << c.t;
    EXPECT_NEAR(p.hover, 60 * p.lift, 1e-9);
  }
  // Without a drawing look nothing is shown.
  w->kit.drawing.on = false;
  EXPECT_FALSE(sl::handPoseAt(*w, 1.5, nullptr).shown);
}

TEST(HandPose, PipeWallsCharactersAndInk) {
  auto w = film();
  // A pipe drawn over 2 s: one wall, then the other.
  const sl::DrawStep pipe = step(0, 2, -1, 6, 0);
  // The walls lie 40 apart about the route, whose first point is (100, 500).
  for (double h : {0.0, 0.25, 0.4}) {
    sl::V2 one, other;
    ASSERT_TRUE(sl::stepTipAt(*w, pipe, 2 * h, 2 * h, nullptr, one)) << h;
    ASSERT_TRUE(sl::stepTipAt(*w, pipe, 2 * h + 1, 2 * h + 1, nullptr, other)) << h;
    EXPECT_NEAR(std::hypot(one.x - other.x, one.y - other.y), 40, 1e-6) << h;
    if (h == 0.0) {
      EXPECT_NEAR((one.x + other.x) / 2, 100, 1e-6);
      EXPECT_NEAR((one.y + other.y) / 2, 500, 1e-6);
      EXPECT_LT(one.y, other.y);  // the first wall is the upper one going right
    }
  }
  // A character index past the end writes the last character.
  sl::V2 last, past;
  ASSERT_TRUE(sl::stepTipAt(*w, step(0, 1, 2, 5, -1, 2), 0.5, 0.5, nullptr, last));
  ASSERT_TRUE(sl::stepTipAt(*w, step(0, 1, 2, 5, -1, 7), 0.5, 0.5, nullptr, past));
  EXPECT_EQ(last.x, past.x);
  EXPECT_EQ(last.y, past.y);
  sl::V2 first;
  ASSERT_TRUE(sl::stepTipAt(*w, step(0, 1, 2, 5, -1, 0), 0.5, 0.5, nullptr, first));
  EXPECT_LT(first.x, last.x);
  // A link without a role draws in the kit's line colour.
  setSteps(*w, {pipe});
  const sl::HandPose p = sl::handPoseAt(*w, 1, nullptr);
  EXPECT_EQ(p.ink.r, w->kit.lineColor.r);
  EXPECT_EQ(p.layer, -1);
}

TEST(HandPose, EraseCountsForItsLayerOnly) {
  struct Case {
    const char* target;
    bool cup, cupboard;
  };
  for (const Case c : {Case{"cup", true, false}, Case{"cup/handle", true, false}, Case{"cupboard", false, true}}) {
    auto w = film(std::string(R"({"on": {"s": 2}, "do": "erase", "target": ")") + c.target + R"("})");
    EXPECT_EQ(sl::eraseAt(*w, 0, 3).active, c.cup) << c.target;
    EXPECT_EQ(sl::eraseAt(*w, 1, 3).active, c.cupboard) << c.target;
    EXPECT_FALSE(sl::eraseAt(*w, 0, 1.9).active) << c.target;
  }
  auto w = film(R"({"on": {"s": 2}, "do": "erase", "target": "cup"})");
  const sl::EraseState half = sl::eraseAt(*w, 0, 2.45);
  EXPECT_NEAR(half.progress, 0.5, 1e-9);  // 0.9 s by default
  EXPECT_EQ(half.tool, "cloth");          // the whiteboard's marker
  EXPECT_GT(half.x1, half.x0);
  // The box is the layer's at the erase's start grown by 8 % of its longer side.
  const sl::EraseState s = sl::eraseAt(*w, 0, 2.45);
  const double side = std::max(s.x1 - s.x0, s.y1 - s.y0) / 1.16;
  EXPECT_NEAR(s.x1 - s.x0 - (s.y1 - s.y0), 0, 1e-6);  // a square box stays square
  EXPECT_NEAR(s.x1 - s.x0, side * 1.16, 1e-9);
  // "for" sets the length.
  auto slow = film(R"({"on": {"s": 2}, "do": "erase", "target": "cup", "for": 2, "how": "hand"})");
  EXPECT_NEAR(sl::eraseAt(*slow, 0, 3).progress, 0.5, 1e-9);
  EXPECT_EQ(sl::eraseAt(*slow, 0, 3).tool, "hand");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
