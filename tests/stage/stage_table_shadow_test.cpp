// A table's top stops the lamp: a shadow falling on it ends at its edge,
// the floor below stays in the table's shadow whatever stands on the
// table, and the top never shades itself.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/pixel/stage_pixel.h"
#include "deduv/worker_pool.h"
#include "scene/scene.h"
#include "scene/stage_plan_build.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::StageF3;
using deduv::StagePlan;
using deduv::V3;

constexpr int kW = 240, kH = 135;

class TableShadow : public ::testing::Test {
protected:
  static void SetUpTestSuite() { deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }
};

// A floor, a table 0.75 high (x -0.6..0.6, z -0.4..0.4) and a tall post on
// the table whose shadow runs off its right edge, seen from the front right
// with a fixed camera.
std::shared_ptr<deduv::World> tableStage(const std::string& lamp, const std::string& table, bool boxShadow) {
  const std::string text = R"({"format": "velloraworld/0", "stage": {"contactShadows": 0, "handheld": 0,
      "fog": false, "lamp": )" + lamp + R"(,
      "surfaces": [{"kind": "floor", "size": [8, 8], "color": "#8a6e56"},
                   {"kind": "table", "name": "desk", "height": 0.75, "size": [1.2, 0.8], "color": "#c89a6a")" +
                           table + R"(}],
      "cards": [{"name": "post", "on": "desk", "at": [0.3, 0], "shadow": )" +
                           (boxShadow ? "true" : "false") + R"(,
                 "block": {"shape": "box", "size": [0.12, 0.12, 0.5]}}]}})";
  auto w = deduv::parseWorld(text, "/nowhere/world.json");
  EXPECT_TRUE(w);
  if (!w) return w;
  EXPECT_TRUE(w->errors.empty()) << w->errors.front();
  deduv::StageShot shot;
  shot.kind = deduv::ShotKeys;
  deduv::ShotKey key;
  key.pos = V3{1.5, 2.0, 2.0};
  key.look = V3{0.55, 0.5, -0.1};
  shot.keys = {key};
  w->stage->shots = {shot};
  return w;
}

struct Frame {
  StagePlan plan;
  std::vector<float> pixels;  // RGBA, row 0 at the bottom
};

// The frame without depth of field, so every pixel shows its own ray only.
Frame render(const deduv::World& world) {
  Frame f;
  f.plan = deduv::buildStagePlan(world, 0, 24, kW, kH);
  f.plan.aperture = 0;
  f.pixels.assign(std::size_t(kW) * kH * 4, 0.0f);
  deduv::ImageWindow out;
  out.pixels = f.pixels.data();
  out.x1 = kW, out.y1 = kH, out.stride = kW * 4;
  f.plan.draw(out, deduv::RenderRect{0, 0, kW, kH}, deduv::workerPool());
  return f;
}

// What the centre of pixel (x, y) sees first (the item's index, -1 none)
// and where.
int seenAt(const StagePlan& plan, int x, int y, StageF3& point) {
  const StageF3 dir = deduv::pixelRay(plan, float(x) + 0.5f, float(y) + 0.5f);
  int best = -1;
  float nearest = 1e30f;
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    deduv::StageHit h{};
    if (deduv::hitQuad(plan.items[i], plan.camPos, dir, h) && h.e > deduv::kStageNear && h.e < nearest)
      nearest = h.e, best = int(i);
  }
  if (best >= 0) point = plan.camPos + dir * nearest;
  return best;
}

// Whether the way from `point` to the lamp crosses item i at least
// `margin` (of its sides) inside its edges.
bool crosses(const StagePlan& plan, std::size_t i, StageF3 point, float margin) {
  const deduv::StageQuad& q = plan.items[i];
  float e = 0, u = 0, v = 0;
  if (!deduv::planeUv(q, point, plan.lightPos - point, e, u, v)) return false;
  return e > 1e-4f && e < 1 && u >= margin && u <= 1 - margin && v >= margin && v <= 1 - margin;
}

bool crossesAny(const StagePlan& plan, int card, StageF3 point) {
  for (std::size_t i = 0; i < plan.items.size(); ++i)
    if (plan.itemCards[i] == card && crosses(plan, i, point, 0)) return true;
  return false;
}

float brightness(const Frame& f, int x, int y) {
  const float* p = &f.pixels[(std::size_t(y) * kW + x) * 4];
  return p[0] + p[1] + p[2];
}

int surfaceItem(const StagePlan& plan, int surface) {
  for (std::size_t i = 0; i < plan.items.size(); ++i)
    if (plan.itemCards[i] == -1 - surface) return int(i);
  return -1;
}

constexpr const char* kLamp = R"({"kind": "lamp", "pos": [-1.6, 2.4, 0.3], "target": [0.4, 0.6, 0], "angle": 70})";

TEST_F(TableShadow, AShadowOnTheTableEndsAtItsEdge) {
  const auto cast = tableStage(kLamp, "", true), none = tableStage(kLamp, "", false);
  ASSERT_TRUE(cast && none);
  const Frame a = render(*cast), b = render(*none);
  const int floor = surfaceItem(a.plan, 0), desk = surfaceItem(a.plan, 1);
  ASSERT_GE(floor, 0);
  ASSERT_GE(desk, 0);

  int underTable = 0, underPost = 0, changed = 0, onTable = 0;
  double litOnTable = 0, shadedOnTable = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      StageF3 p{};
      const int seen = seenAt(a.plan, x, y, p);
      if (seen == floor && crosses(a.plan, std::size_t(desk), p, 0.05f)) {
        // Deep in the table's shadow: the post on the table changes nothing
        // here, even where the light would have passed it.
        ++underTable;
        if (crossesAny(a.plan, 0, p)) ++underPost;
        if (brightness(a, x, y) != brightness(b, x, y)) ++changed;
      } else if (seen == desk && crossesAny(a.plan, 0, p)) {
        ++onTable;
        litOnTable += brightness(b, x, y);
        shadedOnTable += brightness(a, x, y);
      }
    }
  // The frame shows the floor under the table's edge, where the post's
  // shadow would fall through the table, and the post's shadow on the table.
  EXPECT_GT(underTable, 200);
  EXPECT_GT(underPost, 20);
  EXPECT_EQ(changed, 0);
  ASSERT_GT(onTable, 20);
  EXPECT_LT(shadedOnTable, 0.6 * litOnTable);
}

// The same table once a caster and once not ("through" 0.6 lets the lamp
// by): wherever the camera sees its top, the two frames agree, under wide,
// soft, grazing and parallel light.
TEST_F(TableShadow, TheTopNeverShadesItself) {
  const char* lamps[] = {
      kLamp,
      R"({"kind": "lamp", "pos": [-1.6, 2.4, 0.3], "target": [0.4, 0.6, 0], "angle": 150, "shadowSoftness": 8})",
      R"({"kind": "lamp", "pos": [-3.5, 1.0, 0.2], "target": [0.4, 0.7, 0], "angle": 40, "shadowSoftness": 4})",
      R"({"kind": "sun", "pos": [-2, 2.5, 1], "target": [0.3, 0.75, 0], "area": 3, "shadowSoftness": 8})",
  };
  for (const char* lamp : lamps) {
    SCOPED_TRACE(lamp);
    const auto caster = tableStage(lamp, "", true), clear = tableStage(lamp, R"(, "through": 0.6)", true);
    ASSERT_TRUE(caster && clear);
    const Frame a = render(*caster), b = render(*clear);
    const int desk = surfaceItem(a.plan, 1);
    ASSERT_GE(desk, 0);
    int seen = 0, differ = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        StageF3 p{};
        if (seenAt(a.plan, x, y, p) != desk) continue;
        ++seen;
        if (brightness(a, x, y) != brightness(b, x, y)) ++differ;
      }
    EXPECT_GT(seen, 500);
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
