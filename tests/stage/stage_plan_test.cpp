// The stage plan of a frame: an empty plan without a stage, the camera's
// axes, the lamp, fog, the item limit, texture levels, repeatability and
// the print pass left to the scene around a stage picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/diag_hook.h"
#include "deduv/worker_pool.h"
#include "scene/shot_kinds.h"
#include "scene/scene.h"
#include "scene/stage_plan_build.h"
#include "scene/stage_switches.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::StagePlan;
using deduv::StageParams;
using deduv::V3;

// Builds a world around the given stage JSON, with one piece, "cat", that cards can name. The text
// in `more` is pasted in as it stands before "pieces", so it must be empty or end with its own
// comma. A failed parse or a parse error fails the test but still returns the pointer. The first
// error is read only when the list isn't empty, because gtest evaluates the streamed part only on
// failure.
std::shared_ptr<deduv::World> world(const std::string& stage, const std::string& more = "") {
  auto w = deduv::parseWorld(R"({"format": "velloraworld/0", )" + more + R"( "pieces": [{"name": "cat", "text": "cat"}],
      "stage": )" + stage + "}",
                             "/nowhere/world.json");
  EXPECT_TRUE(w);
  if (w) {
    EXPECT_TRUE(w->errors.empty()) << w->errors.front();
  }
  return w;
}

const char* kTable = R"({"surfaces": [{"kind": "table", "height": 0.75}], "cards": [{"piece": "cat", "on": "table"}]})";

// Looks at raw bytes, so padding inside the struct counts too, and a float of -0.0 would not pass
// as zero.
bool allZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(StagePlan, AWorldWithoutAStageGivesAnEmptyPlanThatLeavesTheOutputAlone) {
  deduv::World none;
  StagePlan plan = deduv::buildStagePlan(none, 12, 24, 64, 36);
  // The cast narrows the plan to its StageParams base, so the vectors in the rest of the plan stay
  // out of the byte check; they are tested for emptiness on their own below.
  EXPECT_TRUE(allZero(static_cast<const StageParams*>(&plan), sizeof(StageParams)));
  EXPECT_TRUE(allZero(&plan.print, sizeof plan.print));
  EXPECT_TRUE(plan.items.empty());
  EXPECT_TRUE(plan.textureSlots.empty());

  std::vector<float> pixels(64 * 36 * 4);
  // The values run through 0, 1/7 ... 6/7 and 7 shares no factor with the 4 channels, so a cleared
  // or evenly filled picture would differ from the copy taken next.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = float(i % 7) / 7;
  const std::vector<float> before = pixels;
  deduv::ImageWindow out;
  out.pixels = pixels.data();
  // The stride counts floats, not bytes or pixels: 64 pixels of 4 channels make 256 per row, and
  // 36 such rows fill the vector exactly.
  out.x1 = 64, out.y1 = 36, out.stride = 64 * 4;
  plan.draw(out, deduv::RenderRect{0, 0, 64, 36}, deduv::workerPool());
  EXPECT_EQ(pixels, before);
}

TEST(StagePlan, ACameraLookingStraightDownTakesItsRightAxisFromTheDepthAxis) {
  auto w = world(kTable);
  deduv::StageShot shot;
  shot.kind = deduv::ShotKeys;
  deduv::ShotKey key;
  // Three units straight above the point looked at, so forward is (0, -1, 0). That is parallel to
  // the vertical, and a cross product with the vertical would be zero and give no right axis.
  key.pos = V3{0, 3, 0};
  key.look = V3{0, 0, 0};
  shot.keys = {key};
  w->stage->shots = {shot};
  const StagePlan plan = deduv::buildStagePlan(*w, 0, 24, 160, 90);
  const V3 forward = deduv::toV3(plan.camForward), right = deduv::toV3(plan.camRight), up = deduv::toV3(plan.camUp);
  EXPECT_NEAR(forward.y, -1, 1e-6);
  // right = forward x (0, 0, -1) = +x; up = right x forward = -z.
  EXPECT_GT(right.x, 0);
  EXPECT_NEAR(right.y, 0, 1e-6);
  EXPECT_NEAR(right.z, 0, 1e-6);
  EXPECT_LT(up.z, 0);
  EXPECT_NEAR(up.x, 0, 1e-6);
  // The axes aren't unit vectors: their lengths carry the picture's aspect, 160 / 90 or about
  // 1.778. That is why the checks above ask only for the sign of right.x and up.z.
  EXPECT_NEAR(length(right) / length(up), 160.0 / 90.0, 1e-4);
}

TEST(StagePlan, TheLampKindSetsTheShadowMap) {
  const struct {
    const char* lamp;
    int kind, shadows, size, perspective;
  } cases[] = {
      {R"({"kind": "none"})", 0, 0, 0, 0},
      {R"({"kind": "lamp"})", 1, 1, 2048, 1},
      {R"({"kind": "sun"})", 2, 1, 4096, 0},
  };
  // Each lamp kind gets the same table and card, so differences between the plans come from the
  // lamp alone. Only the lamp has a perspective shadow map; the sun has a larger one without
  // perspective.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lamp);
    auto w = world(std::string(R"({"lamp": )") + c.lamp + R"(, "surfaces": [{"kind": "table"}],
        "cards": [{"piece": "cat", "on": "table"}]})");
    const StagePlan plan = deduv::buildStagePlan(*w, 0, 24, 160, 90);
    EXPECT_EQ(plan.lampKind, c.kind);
    EXPECT_EQ(plan.shadows, c.shadows);
    EXPECT_EQ(plan.shadowSize, c.size);
    EXPECT_EQ(plan.perspective, c.perspective);
    EXPECT_GT(plan.lampColor.x, 0);  // set whether or not anything reads it
    if (c.kind == 0) {
      // With no shadow map the lists still aren't empty. Read as start offsets, {0, 0} is a single
      // tile whose range holds nothing, so the one entry in the item list belongs to no tile.
      EXPECT_EQ(plan.shadowTileStarts, (std::vector<int>{0, 0}));
      EXPECT_EQ(plan.shadowTileItems, (std::vector<int>{0}));
    } else {
      // One start for each of the 32 x 32 tiles and one more that closes the last range, 1025 in
      // all.
      EXPECT_EQ(plan.shadowTileStarts.size(), 32u * 32u + 1u);
    }
  }
}

TEST(StagePlan, AnIsometricStageHasNoFog) {
  // Both worlds ask for the same fog from 2 to 6 and differ only in the lens, so the zeros in the
  // second plan come from the isometric lens and not from absent fog.
  auto fogged = world(R"({"fog": [2, 6], "surfaces": [{"kind": "table"}]})");
  auto iso = world(R"({"fog": [2, 6], "lens": "isometric", "surfaces": [{"kind": "table"}]})");
  const StagePlan a = deduv::buildStagePlan(*fogged, 0, 24, 160, 90);
  const StagePlan b = deduv::buildStagePlan(*iso, 0, 24, 160, 90);
  EXPECT_EQ(a.fogNear, 2);
  EXPECT_EQ(a.fogFar, 6);
  EXPECT_EQ(b.fogNear, 0);
  EXPECT_EQ(b.fogFar, 0);
}

// Guards gLines while lines are being added. The test itself reads the list without the lock,
// after it has taken the sink away.
std::mutex gLinesMutex;
std::vector<std::string> gLines;
// The sink is handed the line and nothing else, so the list it fills has to live outside it. The
// text is copied, so the pointer need not stay valid after the call.
void collect(const char* line) {
  std::lock_guard<std::mutex> lock(gLinesMutex);
  gLines.emplace_back(line);
}

// 220 boxes of five faces each are 1100 items: the renderer takes 1024,
// and the scene is told once, not on every frame.
TEST(StagePlan, ItemsPastTheLimitAreLeftOutAndReportedOncePerScene) {
  // The hidden floor and the disabled contact shadows add no items, which leaves the boxes' faces
  // as the only ones to count.
  auto w = world(R"({"contactShadows": 0, "surfaces": [{"kind": "floor", "shown": false}],
      "cards": [{"name": "box", "on": "floor", "block": {"shape": "box"}}]})");
  ASSERT_EQ(w->stage->cards.size(), 1u);
  const deduv::StageCard box = w->stage->cards.front();
  // One parsed card is copied 220 times in place of a long JSON text; all copies stand in the same
  // spot, which doesn't matter for counting.
  w->stage->cards.assign(220, box);
  // The list is global and would keep lines from an earlier run of this test in the same process.
  gLines.clear();
  deduv::setDiagSink(collect);
  const StagePlan plan = deduv::buildStagePlan(*w, 0, 24, 160, 90);
  // A second frame of the same world must leave out the same items but add no line.
  const StagePlan again = deduv::buildStagePlan(*w, 1, 24, 160, 90);
  auto reloaded = std::make_shared<deduv::World>(*w);
  // A copy with the next generation number stands for a reloaded scene, which has to be warned
  // about again.
  reloaded->generation = w->generation + 1;
  deduv::buildStagePlan(*reloaded, 0, 24, 160, 90);
  // The sink goes before the checks, so an ASSERT that leaves the test early can't leave it
  // installed for later tests.
  deduv::setDiagSink(nullptr);

  EXPECT_EQ(plan.items.size(), 1024u);
  EXPECT_EQ(plan.itemCount, 1024);
  EXPECT_EQ(plan.itemCards.size(), 1024u);
  EXPECT_EQ(plan.itemLayers.size(), 1024u);
  // 1100 - 1024 = 76.
  EXPECT_EQ(plan.itemsLeftOut, 76);
  // The last item has index 1023. 204 boxes fill items 0 to 1019, so items 1020 to 1023 belong to
  // the card with index 204.
  EXPECT_EQ(plan.itemCards.back(), 204);  // the first 204 boxes and four faces of the next
  EXPECT_EQ(again.itemsLeftOut, 76);
  ASSERT_EQ(gLines.size(), 2u);  // once for the scene, once again after its reload
  EXPECT_NE(gLines[0].find("stage: warning: 1100 draw items, only the first 1024 are drawn"), std::string::npos)
      << gLines[0];
}

TEST(StagePlan, ASlotOfFiveByThreePixelsGivesFourTextureLevels) {
  StagePlan plan;
  deduv::StageTextureSlot slot;
  // The far edges are exclusive: 15 - 10 = 5 wide and 23 - 20 = 3 high.
  slot.x0 = 10, slot.y0 = 20, slot.x1 = 15, slot.y1 = 23;
  plan.textureSlots.push_back(slot);
  plan.items.resize(2);
  plan.items[0].slot = 0;
  // The 9 is a stale value that the call has to overwrite. An item without a slot ends with width
  // 0 but one level, not zero levels.
  plan.items[1].texWidth = 9;  // no slot: cleared
  deduv::setItemTextureSizes(plan);
  EXPECT_EQ(plan.items[0].texWidth, 5);
  EXPECT_EQ(plan.items[0].texHeight, 3);
  EXPECT_EQ(plan.items[0].texLevels, 4);  // 5x3, 3x2, 2x1, 1x1
  EXPECT_EQ(plan.items[1].texWidth, 0);
  EXPECT_EQ(plan.items[1].texLevels, 1);
}

TEST(StagePlan, TheSameTimeTwiceGivesTheSamePlan) {
  auto w = world(R"({"surfaces": [{"kind": "table", "height": 0.75}, {"kind": "wall"}],
      "cards": [{"piece": "cat", "on": "table", "appear": 0.5, "entrance": "popup"},
                {"name": "hut", "on": "table", "at": [0.5, 0], "block": {"shape": "house"}}],
      "shots": [{"kind": "wide", "subject": "table"}, {"kind": "push-in", "subject": "hut", "arrive": 3}]})");
  // The last time lies between two whole frames, so fractional times are covered as well.
  for (const double frame : {0.0, 31.0, 70.5}) {
    SCOPED_TRACE(frame);
    const StagePlan a = deduv::buildStagePlan(*w, frame, 24, 160, 90);
    const StagePlan b = deduv::buildStagePlan(*w, frame, 24, 160, 90);
    // A byte comparison also sees padding, so the same input has to leave the same bytes there
    // too, not just equal fields.
    EXPECT_EQ(std::memcmp(static_cast<const StageParams*>(&a), static_cast<const StageParams*>(&b), sizeof(StageParams)),
              0);
    // Stops here on unequal sizes, because the memcmp below reads a.items.size() quads from both
    // plans.
    ASSERT_EQ(a.items.size(), b.items.size());
    // Keeps the test from passing on two plans that are equal only because they hold next to
    // nothing.
    EXPECT_GT(a.items.size(), 5u);
    EXPECT_EQ(std::memcmp(a.items.data(), b.items.data(), a.items.size() * sizeof(deduv::StageQuad)), 0);
    EXPECT_EQ(a.itemCards, b.itemCards);
    EXPECT_EQ(a.tileStarts, b.tileStarts);
    EXPECT_EQ(a.tileItems, b.tileItems);
    EXPECT_EQ(a.shadowTileItems, b.shadowTileItems);
  }
}

TEST(StagePlan, AStagePictureGetsNoPrintPassOfItsOwn) {
  auto w = world(kTable, R"("print": {"inks": ["blue", "yellow"]},)");
  // The control case: the same world does get a print pass without the guard, so the zeros further
  // down are the guard's doing.
  const StagePlan outside = deduv::buildStagePlan(*w, 0, 24, 160, 90);
  EXPECT_EQ(outside.print.on, 1);
  StagePlan inside;
  {
    // The guard works only while it is alive, so the plan is built inside this block; `inside` is
    // declared before it to outlast it.
    deduv::StageFrameGuard guard;
    inside = deduv::buildStagePlan(*w, 0, 24, 160, 90);
  }
  EXPECT_TRUE(allZero(&inside.print, sizeof inside.print));
}

// Surfaces and contact shadows in their places: a plain table with its
// tile and its top, a wall standing up, a spot under a standing card.
TEST(StagePlan, SurfacesAndContactShadowsAreItemsOfTheirOwnKind) {
  auto w = world(R"({"contactShadows": 0.6, "surfaces": [{"kind": "table", "height": 0.75, "size": [2, 1]},
      {"kind": "wall"}], "cards": [{"piece": "cat", "on": "table"}]})");
  const StagePlan plan = deduv::buildStagePlan(*w, 0, 24, 160, 90);
  // The checks below read items 0, 1 and the last one, which must be three different items.
  ASSERT_GE(plan.items.size(), 3u);
  const deduv::StageQuad& table = plan.items[0];
  // Surfaces are numbered -1 minus their index, here -1 for the table and -2 for the wall, which
  // keeps them apart from the card indices starting at 0. The contact shadow of card 0 has
  // -100000.
  EXPECT_EQ(plan.itemCards[0], -1);
  EXPECT_EQ(table.flags, deduv::kStagePlain | deduv::kStageTop);  // shades what lies below it
  EXPECT_EQ(table.tileIndex, 2);
  EXPECT_FLOAT_EQ(table.sizeU, 2);
  EXPECT_FLOAT_EQ(table.sizeV, 1);
  EXPECT_NEAR(table.normal.y, 1, 1e-6);
  EXPECT_NEAR(table.origin.y, 0.75, 1e-6);
  EXPECT_EQ(plan.itemCards[1], -2);
  EXPECT_EQ(plan.items[1].flags, deduv::kStagePlain);  // a wall casts shadows
  EXPECT_NEAR(plan.items[1].normal.z, 1, 1e-6);
  const deduv::StageQuad& spot = plan.items.back();
  EXPECT_EQ(plan.itemCards.back(), -100000);
  EXPECT_EQ(spot.flags, deduv::kStageUnlit | deduv::kStageNoShadow | deduv::kStageSpot);
  // The spot lies 0.0015 above the table top at 0.75, so the two don't share a plane.
  EXPECT_NEAR(spot.origin.y, 0.7515, 1e-5);
  EXPECT_NEAR(spot.strength, 0.6, 1e-6);
}

// A look piece with no extent on the sheet can't be spread over the
// surface (the scale would divide by zero): the surface is drawn plain.
TEST(StagePlan, ALookPieceWithoutExtentLeavesTheSurfacePlain) {
  deduv::Piece flat;
  flat.size = 0;
  // Neither value could be a real half extent, so the results checked after the second call must
  // have been written by it.
  double hw = -1, hh = -1;
  EXPECT_FALSE(deduv::lookHalfExtents(flat, hw, hh));
  deduv::Piece stored;
  // Half extents stored with the object are handed back unchanged.
  stored.editObjectPart().objectHalfWidth = 0.2, stored.editObjectPart().objectHalfHeight = 0.1;
  EXPECT_TRUE(deduv::lookHalfExtents(stored, hw, hh));
  EXPECT_DOUBLE_EQ(hw, 0.2);
  EXPECT_DOUBLE_EQ(hh, 0.1);

  auto w = world(R"({"surfaces": [{"kind": "table"}]})");
  deduv::Piece dot;
  dot.name = "dot";
  dot.size = 0;
  // The piece is added after parsing, and the surface then refers to it by name.
  w->pieces.push_back(dot);
  w->stage->surfaces[0].look = "dot";
  const StagePlan plan = deduv::buildStagePlan(*w, 0, 24, 160, 90);
  ASSERT_EQ(plan.items.size(), 1u);
  // Tests the one bit, since a table carries other flags beside it.
  EXPECT_TRUE(plan.items[0].flags & deduv::kStagePlain);
  // A division by a zero extent would show up here as infinity or NaN in the quad's geometry.
  for (const float f : {plan.items[0].origin.x, plan.items[0].edgeU.x, plan.items[0].dualU.x, plan.items[0].sizeU})
    EXPECT_TRUE(std::isfinite(f));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
