// Depth scene scenery: where the layers' items are at a time, and the frame
// items they become.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "deduv/asset_root.h"
#include "scene/depth_scenery.h"
#include "scene/scene.h"
#include "scene/world_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

constexpr double kPi = 3.14159265358979323846;

// Tests write a depth scene as JSON, world() parses it into a World with a single stop, and
// layout() turns that into placements for find() and shift() to pick from. Placement positions
// count in frame widths from the frame's centre with y upwards, so at 16:9 the bottom edge lies at
// -0.5 / (16 / 9) = -0.28125.
class Scenery : public testing::Test {
 protected:
  // Runs once before the first test of the suite, so the asset root is set before any world is
  // parsed.
  static void SetUpTestSuite() { setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }

  // One stop at the centre, zoom 1, carrying the depth scene given; its
  // scene starts at 0.
  static std::shared_ptr<World> world(const std::string& depthScene, const std::string& pieces = "[]",
                                      const std::string& look = "deduv") {
    // The arguments are pasted in unquoted apart from the look, so depthScene must be a complete
    // JSON object and pieces a complete JSON array.
    const std::string text = R"({"format": "velloraworld/0", "look": ")" + look + R"(", "pieces": )" + pieces +
                             R"(, "camera": {"stops": [{"name": "a", "hold": 20, "depthScene": )" + depthScene +
                             "}]}}";
    auto w = parseWorld(text, "/tmp/scenery.json");
    // The ASSERT macros need a void function, so a parse problem is only recorded here and the
    // test runs on. If no scene came out, the at(0) in layout() throws.
    EXPECT_TRUE(w->errors.empty()) << w->problemText;
    EXPECT_EQ(w->depthScenes.size(), 1u);
    return w;
  }

  static std::vector<DepthPlacement> layout(const World& w, double t, double aspect = 16.0 / 9.0) {
    return depthSceneLayout(w, w.depthScenes.at(0), t, aspect);
  }

  // The result points into the list passed in, so callers keep the layout in a named variable
  // while they use it. Strips and shapes are told apart by the flag, and null means that the item
  // does not show or was removed.
  static const DepthPlacement* find(const std::vector<DepthPlacement>& list, int32_t layer, int32_t item,
                                    bool strip = false) {
    for (const DepthPlacement& p : list)
      if (p.layer == layer && p.item == item && p.strip == strip) return &p;
    return nullptr;
  }

  // How far on screen each item of layer 0 moves from t0 to t1 (the same
  // for every item that shows at both times).
  static double shift(const World& w, double t0, double t1, int32_t layer = 0) {
    // The first shape of the layer found in both layouts decides the result, since items may leave
    // or enter the frame between the two times. Fill strips are skipped.
    const auto a = layout(w, t0), b = layout(w, t1);
    for (const DepthPlacement& p : a)
      if (const DepthPlacement* q = p.layer == layer && !p.strip ? find(b, layer, p.item) : nullptr)
        return q->x - p.x;
    ADD_FAILURE() << "no item shows at both times";
    return 0;
  }
};

TEST_F(Scenery, DepthSetsTheSpeedNotTheSizeAtZoomOne) {
  // The factors agree with 10 / (10 - depth): 10 / 20 = 0.5, 10 / 10 = 1 and 10 / 5 = 2.
  const struct {
    double depth, speed;
  } cases[] = {{-10, 0.5}, {0, 1}, {5, 2}};
  // The same seed as in the cases below, so that a difference in item 0's size could come only
  // from the depth.
  const auto flat = world(R"({"speed": 0.2, "layers": [{"shapes": "cloud-1", "seed": 4}]})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const auto w = world(R"({"speed": 0.2, "layers": [{"shapes": "cloud-1", "seed": 4, "depth": )" +
                         std::to_string(c.depth) + "}]}");
    // In a quarter second at speed 0.2 the sheet's depth moves 0.05 frame widths; depth -10 moves
    // 0.025 and depth 5 moves 0.1.
    EXPECT_NEAR(shift(*w, 1, 1.25), -0.2 * 0.25 * c.speed, 1e-12);  // the scenery slides left
    // Item 0 is as big as at the sheet's depth.
    const auto here = layout(*w, 0), there = layout(*flat, 0);
    ASSERT_TRUE(find(here, 0, 0) && find(there, 0, 0));
    EXPECT_NEAR(find(here, 0, 0)->size, find(there, 0, 0)->size, 1e-12);
  }
  // Going left, the scenery slides right.
  const auto left = world(R"({"speed": 0.2, "direction": "left", "layers": [{"shapes": "cloud-1", "depth": -10}]})");
  EXPECT_NEAR(shift(*left, 1, 1.25), 0.2 * 0.25 * 0.5, 1e-12);
}

TEST_F(Scenery, AnOwnSpeedHoldsOnScreenAndCarriesWhatStandsOnIt) {
  // The trees name neither a ground nor a speed. The hills' own 0.5 moves both layers 0.05 in 0.1
  // s, whereas the scene's speed at depth -10 would give only 0.2 * 0.1 * 0.5 = 0.01.
  const auto w = world(R"({"speed": 0.2, "layers": [{"shapes": "hill-1", "depth": -10, "speed": 0.5},
      {"shapes": "tree-1", "size": 0.05, "spacing": 0.1}]})");
  ASSERT_EQ(w->depthScenes[0].layers[1].on, 0);
  EXPECT_NEAR(shift(*w, 1, 1.1, 0), -0.05, 1e-12);
  EXPECT_NEAR(shift(*w, 1, 1.1, 1), -0.05, 1e-12);
}

TEST_F(Scenery, NothingMovesBeforeTheStartAndATimeAlwaysGivesTheSameItems) {
  auto w = world(R"({"sky": "#a0c8e0", "layers": [{"shapes": ["hill-1", "hill-2"], "depth": -3},
      {"shapes": ["tree-1", "tree-2"], "size": 0.06, "rotation": 12}, {"shapes": "cloud-2", "y": 0.2}]})");
  // Set after parsing, which makes 0 and 1.9 times before the start; both must give the layout of
  // time 2 itself.
  w->depthScenes[0].startTime = 2;
  // Compares without a tolerance and in list order, because the same time must give the very same
  // numbers, not merely close ones.
  auto same = [](const std::vector<DepthPlacement>& a, const std::vector<DepthPlacement>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].item != b[i].item || a[i].size != b[i].size) return false;
    return true;
  };
  EXPECT_TRUE(same(layout(*w, 0), layout(*w, 2)));
  EXPECT_TRUE(same(layout(*w, 1.9), layout(*w, 2)));
  EXPECT_FALSE(same(layout(*w, 2.5), layout(*w, 2)));

  const auto want = layout(*w, 7.3);
  // One counter for each thread, so no two threads write the same element; the counts are read
  // only after every thread has been joined.
  std::vector<int> good(8, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (int r = 0; r < 20; ++r) good[std::size_t(k)] += same(layout(*w, 7.3), want);
    });
  for (auto& t : threads) t.join();
  for (int g : good) EXPECT_EQ(g, 20);
}

TEST_F(Scenery, ItemEditsRemoveShiftAndLift) {
  // Clouds and trees with no ground under them.
  const std::string clouds = R"({"shapes": "cloud-1", "spacing": 0.3, "yJitter": 0.05)";
  // Both layer texts stop before their closing brace, so the plain world can close them at once
  // and the edited one can add an items list first. Everything else stays equal, and any
  // difference comes from the edits.
  const std::string trees = R"({"shapes": "tree-1", "y": -0.1, "size": 0.1, "seed": 5)";
  const auto plain = world(R"({"layers": [)" + clouds + "}, " + trees + "}]}");
  const auto edited = world(R"({"layers": [)" + clouds + R"(, "items": [{"item": 0, "removed": true},
      {"item": 1, "dx": 0.05}, {"item": -1, "dy": 0.1}]}, )" + trees + R"(, "items": [{"item": 0, "dy": 1}]}]})");
  const auto a = layout(*plain, 0), b = layout(*edited, 0);
  // Item numbers also run below zero. These checks must stop the test on failure, because the
  // lines below dereference what find() returns.
  ASSERT_TRUE(find(a, 0, 0) && find(a, 0, 1) && find(a, 0, -1) && find(a, 1, 0));
  EXPECT_FALSE(find(b, 0, 0));  // a gap in the repeat
  ASSERT_TRUE(find(b, 0, 1) && find(b, 0, -1) && find(b, 1, 0));
  EXPECT_NEAR(find(b, 0, 1)->x, find(a, 0, 1)->x + 0.05, 1e-12);
  // Exact, since a dx edit must leave the height untouched.
  EXPECT_EQ(find(b, 0, 1)->y, find(a, 0, 1)->y);
  EXPECT_NEAR(find(b, 0, -1)->y, find(a, 0, -1)->y + 0.1, 1e-12);
  EXPECT_EQ(find(b, 1, 0)->y, find(a, 1, 0)->y);  // a standing item stays on its ground
  // A filled ground item is never lifted above y + yJitter.
  const auto hills = world(R"({"layers": [{"shapes": "hill-1", "y": -0.2, "yJitter": 0.05, "items": [
      {"item": 0, "dy": 1}]}]})");
  const auto h = layout(*hills, 0);
  ASSERT_TRUE(find(h, 0, 0));
  // The asked lift of 1 is cut off at the top of the jitter range, -0.2 + 0.05 = -0.15, whatever
  // height the item drew for itself.
  EXPECT_NEAR(find(h, 0, 0)->y, -0.2 + 0.05, 1e-12);
}

// The highest and lowest corner of a standing item's turned foot.
std::pair<double, double> footCorners(const DepthPlacement& p, const OutlineFit& F) {
  // P is frame widths per outline unit: size spans the whole raster side, and scale is raster
  // pixels per unit. A unit square has scale 634 and side 640, so at size 0.08 one unit is 0.08 *
  // 634 / 640 = 0.07925 wide.
  const double P = p.size * F.scale / F.side, r = p.rotation * kPi / 180;
  double hi = -1e9, lo = 1e9;
  for (const double fx : {F.footMinX, F.footMaxX}) {
    const double ex = (fx - F.centreX) * P, ey = (F.minY - F.centreY) * P;
    // The corner is turned about the middle of the picture, which is where p.y lies; a positive
    // rotation raises the right-hand corner.
    const double y = ex * std::sin(r) + ey * std::cos(r) + p.y;
    hi = std::max(hi, y);
    lo = std::min(lo, y);
  }
  return {hi, lo};
}

TEST_F(Scenery, TurnedTreesStandOnTheirFootAndAloneGetTheirOwnStrip) {
  const auto w = world(R"({"layers": [{"shapes": ["tree-1", "tree-2", "house-1"], "y": -0.15, "size": 0.08,
      "spacing": 0.09, "rotation": 20, "color": "#406080"}]})");
  const DepthLayer& L = w->depthScenes[0].layers[0];
  // -1 means that the layer stands on no other layer, so it rests on the flat line at its own y
  // and gets a strip of its own.
  ASSERT_EQ(L.on, -1);
  const auto items = layout(*w, 3);
  int trees = 0, strips = 0, turned = 0;
  for (const DepthPlacement& p : items) {
    if (p.strip) {
      ++strips;
      EXPECT_EQ(p.id, 1);
      // The strip takes three quarters of the layer's colour: 64 / 255 * 0.75 is about 0.188.
      EXPECT_NEAR(p.colour[0], 0x40 / 255.0 * 0.75, 1e-12);  // darkened
      continue;
    }
    ++trees;
    EXPECT_EQ(p.id, 2);
    // The higher corner of the foot rests on the flat line, the other sinks
    // by the turn.
    const auto [hi, lo] = footCorners(p, L.fits[std::size_t(p.shape)]);
    // The resting corner lies 0.002 under the line, here at -0.152.
    EXPECT_NEAR(hi, -0.15 - 0.002, 1e-9);
    // Half the foot's width on screen. Both corners share the same height in the outline, so only
    // their sideways distance, twice this value, separates them once turned.
    const double f = (L.fits[std::size_t(p.shape)].footMaxX - L.fits[std::size_t(p.shape)].footMinX) / 2 * p.size *
                     L.fits[std::size_t(p.shape)].scale / L.fits[std::size_t(p.shape)].side;
    EXPECT_NEAR(hi - lo, 2 * f * std::fabs(std::sin(p.rotation * kPi / 180)), 1e-9);
    // Counts the clearly turned items, so the foot checks cannot pass on nearly upright ones
    // alone.
    turned += std::fabs(p.rotation) > 5;
  }
  EXPECT_GT(trees, 5);
  EXPECT_GT(turned, 0);
  EXPECT_GT(strips, 0);
}

TEST_F(Scenery, TreesOnHillsStandOnTheHillsTopEdge) {
  // Without rotation or size jitter in the trees, their feet are level and equally large, so
  // differences in foot height come from the ground below them.
  const auto w = world(R"({"layers": [{"shapes": "hill-2", "y": -0.2, "size": 0.6, "spacing": 0.45, "rotation": 0},
      {"shapes": "tree-3", "size": 0.05, "spacing": 0.07, "rotation": 0, "sizeJitter": 0}]})");
  const DepthLayer& trees = w->depthScenes[0].layers[1];
  ASSERT_EQ(trees.on, 0);
  double lowest = 1e9, highest = -1e9;
  int count = 0;
  for (const DepthPlacement& p : layout(*w, 1)) {
    if (p.layer != 1) continue;
    ++count;
    const double foot = footCorners(p, trees.fits[std::size_t(p.shape)]).first;
    lowest = std::min(lowest, foot);
    highest = std::max(highest, foot);
  }
  // With no trees, lowest would still be 1e9 and the first check below would pass for nothing.
  ASSERT_GT(count, 5);
  // None sinks below the hills' own line; up the slopes some stand much
  // higher than others.
  EXPECT_GT(lowest, -0.2 - 0.1);
  EXPECT_GT(highest - lowest, 0.05);
}

TEST_F(Scenery, FillStripsOverlapByAQuarterAndCanBeLeftOut) {
  // High enough that the strips need no stretching to reach the bottom.
  const auto filled = world(R"({"layers": [{"shapes": "hill-1", "y": 0.3, "yJitter": 0.03}]})");
  std::vector<DepthPlacement> strips;
  for (const DepthPlacement& p : layout(*filled, 2))
    if (p.strip) strips.push_back(p);
  ASSERT_GE(strips.size(), 2u);
  // Sorted by item number so that neighbours in the list are neighbours on screen, whatever order
  // the layout returned them in.
  std::sort(strips.begin(), strips.end(), [](auto& a, auto& b) { return a.item < b.item; });
  const OutlineFit S = measureOutline(wavyStrip());
  const double m = strips[0].size * S.scale / S.side;  // screen widths per strip unit
  for (std::size_t i = 1; i < strips.size(); ++i) {
    EXPECT_EQ(strips[i].item, strips[i - 1].item + 1);
    // Each strip starts 300 of its 400 units after the one before, which leaves 100 units, a
    // quarter, shared by the two.
    EXPECT_NEAR(strips[i].x - strips[i - 1].x, 0.75 * 400 * m, 1e-12);
    EXPECT_EQ(strips[i].id, 1);
  }
  // The strips reach 0.06 below the frame's bottom.
  EXPECT_NEAR(strips[0].y - (S.centreY - S.minY) * m, -0.5 / (16.0 / 9.0) - 0.06, 1e-9);

  const auto bare = world(R"({"layers": [{"shapes": "hill-1", "y": -0.2, "yJitter": 0.03, "fill": false,
      "items": [{"item": 0, "dy": 1}]}]})");
  const auto items = layout(*bare, 0);
  EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const DepthPlacement& p) { return p.strip; }));
  ASSERT_TRUE(find(items, 0, 0));
  // Without a fill the lift of 1 counts in full: -0.2 + 1 = 0.8, and a jitter of 0.03 either way
  // still leaves it above 0.7.
  EXPECT_GT(find(items, 0, 0)->y, 0.7);  // not held down
}

TEST_F(Scenery, TheLookSetsTheCutAndTheLift) {
  const std::string scene = R"({"sky": "#a0c8e0", "layers": [{"shapes": "hill-1", "depth": -3, "y": -0.2},
      {"shapes": "cloud-1", "depth": 2, "y": 0.2}, {"shapes": "cloud-2", "y": 0.1, "lift": 0.6}]})";
  const auto w = world(scene);
  const DepthScene& d = w->depthScenes[0];
  for (const bool deduvLook : {true, false}) {
    SCOPED_TRACE(deduvLook);
    std::vector<DepthEntry> list;
    addDepthSceneItems(*w, d, 1, 16.0 / 9.0, deduvLook, list);
    ASSERT_GT(list.size(), 4u);
    EXPECT_EQ(list[0].key, -1e9);  // the sky first, under everything
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[0].item.deduvColor, (std::array<double, 3>{0xa0 / 255.0, 0xc8 / 255.0, 0xe0 / 255.0}));
    EXPECT_NEAR(list[0].item.size, 1.25 * 16 / 9, 1e-12);
    EXPECT_EQ(list[0].item.lift, 0);
    for (std::size_t i = 1; i < list.size(); ++i) {
      const DepthEntry& e = list[i];
      // The occluder flag is also what pieceItems() and the drawing order test use to tell scenery
      // from pieces.
      EXPECT_TRUE(e.item.occluder && e.item.shapeOnly);
      EXPECT_EQ(e.item.edgeScale, 0);
      const bool strip = e.id == 1;
      // Only shapes in the deduv look have kind 0; strips in that look, and everything in the
      // other look, have kind 1.
      EXPECT_EQ(e.item.kind, deduvLook && !strip ? 0 : 1);
      // The key is the item's depth. Lift starts at 0.35 and changes by 0.04 per unit of depth, so
      // -3 gives 0.23. In front of the sheet 0.4 per unit is added as well: depth 2 gives 0.43 +
      // 0.8 = 1.23.
      const double want = e.key == -3 ? 0.35 - 0.12 : e.key == 2 ? std::max(0.35 + 0.08, 0.08) + 0.8 : 0.6;
      // Id 8 belongs to the third layer, the one that gives its own lift. Without a given lift,
      // items lie flat at 0 outside the deduv look.
      if (e.id == 8) EXPECT_DOUBLE_EQ(e.item.lift, 0.6);  // given: in either look
      else EXPECT_DOUBLE_EQ(e.item.lift, deduvLook ? want : 0);
      EXPECT_GE(e.item.seed, 0);
      EXPECT_LT(e.item.seed, 100000);
    }
  }
}

TEST_F(Scenery, AStopOutOfRangeDrawsNothing) {
  const auto w = world(R"({"sky": "#a0c8e0", "layers": [{"shapes": "hill-1"}]})");
  // The world has one stop, so 1 is just past the end; the others are below the range and far
  // beyond it.
  for (const int32_t stop : {1, -1, 1 << 30}) {
    // A copy takes the bad stop, so the world's own scene stays valid for the next round.
    DepthScene d = w->depthScenes[0];
    d.stop = stop;
    EXPECT_TRUE(depthSceneLayout(*w, d, 1, 16.0 / 9.0).empty());
    std::vector<DepthEntry> list;
    addDepthSceneItems(*w, d, 1, 16.0 / 9.0, true, list);
    EXPECT_TRUE(list.empty());
  }
}

TEST_F(Scenery, ExtremeTimesAndZoomsStayFiniteAndBounded) {
  // Tiny items packed closely at high speeds make the item count and the travelled distance as
  // demanding as the times and zooms below.
  auto w = world(R"({"speed": 5, "layers": [{"shapes": "hill-1", "depth": -50, "speed": 10, "spacing": 0.01,
      "size": 0.005}, {"shapes": "tree-1", "spacing": 0.01, "size": 0.005}, {"shapes": "cloud-1", "depth": 5}]})");
  // Huge times push the distance past any integer item number, NaN fails every comparison, and a
  // tiny zoom brings an enormous stretch of scenery into view.
  const struct {
    double t, zoom;
  } cases[] = {{1e300, 1}, {std::nan(""), 1}, {-1e300, 1}, {1e6, 100}, {5, 1e-300}, {5, 1e300}, {1e12, 1e-9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " at zoom " << c.zoom);
    w->stops[0].zoom = c.zoom;
    const auto items = layout(*w, c.t);
    // An empty layout is accepted too; the bound only keeps the number of items from growing with
    // the stretch in view.
    EXPECT_LT(items.size(), 200000u);
    for (const DepthPlacement& p : items) {
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.size)) << p.layer << " " << p.item;
    }
  }
}

// The items of the frame that are no scenery, in drawing order.
std::vector<FlatItem> pieceItems(const FlatFrame& frame) {
  std::vector<FlatItem> out;
  for (const FlatItem& item : frame.items)
    if (!item.occluder) out.push_back(item);
  return out;
}

TEST_F(Scenery, TheSubjectBobsOnTwosAndTiltsAboutItsPlace) {
  // Two pieces share the name van, so both follow the subject's bob, and the first of them is the
  // point they tilt about.
  const std::string pieces = R"([{"name": "van", "text": "van", "x": 0.1, "y": -0.1},
      {"name": "van", "text": "roof", "x": 0.1, "y": 0.0}, {"name": "sign", "text": "sign", "depth": 2}])";
  const std::string scene = R"({"subject": "van", "pieces": "sign", "bob": {"height": 0.05, "seconds": 2, "tilt": 10},
      "layers": [{"shapes": "hill-1", "y": -0.3}]})";
  const auto w = world(scene, pieces);
  auto items = [&](double frames) { return pieceItems(buildWorldFrame(*w, frames, 24, 320, 180, true)); };
  const double aspect = 320.0 / 180.0;
  // Frame 0: phase 0, tilted by the whole 10 degrees about the first van.
  auto f0 = items(0);
  ASSERT_EQ(f0.size(), 3u);
  EXPECT_NEAR(f0[0].rotation, 10, 1e-9);
  // Frame positions are fractions of width and height from a corner: x gets 0.5 added, and y is
  // first multiplied by the aspect, so -0.1 becomes -0.1 * 1.778 + 0.5 = 0.322.
  EXPECT_NEAR(f0[0].x, 0.1 + 0.5, 1e-12);
  EXPECT_NEAR(f0[0].y, -0.1 * aspect + 0.5, 1e-12);
  const double a = 10 * kPi / 180;
  // The roof starts 0.1 straight above the van; turned by 10 degrees that offset becomes (-0.0174,
  // 0.0985), which puts it at x = 0.5826.
  EXPECT_NEAR(f0[1].x, 0.1 - std::sin(a) * 0.1 + 0.5, 1e-12);  // the roof swings about the subject
  EXPECT_NEAR(f0[1].y, (-0.1 + std::cos(a) * 0.1) * aspect + 0.5, 1e-12);
  // Frame 12, a quarter of the way (0.5 s of 2): up by the height, level.
  auto f12 = items(12);
  // The height follows a sine and the tilt a cosine of the same phase, so the tilt passes through
  // zero just when the van is highest.
  EXPECT_NEAR(f12[0].rotation, 0, 1e-9);
  EXPECT_NEAR(f12[0].y, (-0.1 + 0.05) * aspect + 0.5, 1e-12);
  // Half way it tilts the other way.
  EXPECT_NEAR(items(24)[0].rotation, -10, 1e-9);
  // On twos: frames 12 and 13 are one drawing; 14 moves on.
  auto f13 = items(13), f14 = items(14);
  EXPECT_EQ(f13[0].y, f12[0].y);
  EXPECT_EQ(f13[0].rotation, f12[0].rotation);
  // Frame 14 is 105 degrees into the cycle, where the tilt is about 10 * cos(105) = -2.6 degrees.
  EXPECT_NE(f14[0].rotation, f12[0].rotation);
  // The scene's other piece does not bob; its depth becomes lift.
  EXPECT_EQ(f0[2].rotation, 0);
  EXPECT_EQ(f0[2].depth, 0);
  // Depth 2 adds 2 * 0.4 = 0.8 to the piece's own lift, which counts as 0 if it is negative.
  EXPECT_NEAR(f0[2].lift, std::max(w->pieces[2].flat.lift, 0.0) + 0.8, 1e-12);
  // Without twos every frame moves.
  const auto ones = world(R"({"subject": "van", "pieces": "sign", "twos": false, "bob": {"height": 0.05, "seconds": 2, "tilt": 10},
      "layers": [{"shapes": "hill-1", "y": -0.3}]})", pieces);
  const auto g12 = pieceItems(buildWorldFrame(*ones, 12, 24, 320, 180, true));
  const auto g13 = pieceItems(buildWorldFrame(*ones, 13, 24, 320, 180, true));
  EXPECT_NE(g13[0].rotation, g12[0].rotation);
}

TEST_F(Scenery, WithinOneDepthGroundThenItsFillThenWhatStandsThenPieces) {
  // No layer or piece gives a depth, so the drawing order must come from the kind of item; the
  // clouds are listed first to show that they stay under the hills.
  const auto w = world(R"({"subject": "van", "bob": false, "sky": "#a0c8e0", "layers": [
      {"shapes": "cloud-1", "y": 0.2}, {"shapes": "hill-1", "y": -0.2}, {"shapes": "tree-1", "size": 0.06}]})",
                       R"([{"name": "van", "text": "van", "x": 0, "y": -0.1}])");
  const FlatFrame frame = buildWorldFrame(*w, 12, 24, 320, 180, true);
  // Items are recognised by comparing pictures, which works only if makeShapePicture gives the
  // same picture again for the same outline, size and flag as the frame used.
  const PicturePtr strip = makeShapePicture(wavyStrip(), 640, false);
  const PicturePtr hill = makeShapePicture(w->depthScenes[0].layers[1].outlines[0], 640, false);
  const PicturePtr tree = makeShapePicture(w->depthScenes[0].layers[2].outlines[0], 640, false);
  // Group every item: 0 sky, 1 cloud, 2 hill, 3 strip, 4 tree, 5 piece.
  std::vector<int> groups;
  for (std::size_t i = 0; i < frame.items.size(); ++i) {
    const FlatItem& item = frame.items[i];
    // The clouds are what is left once the known pictures and the first item, the sky, have been
    // taken out, so a new kind of scenery would be counted as cloud.
    const int g = !item.occluder ? 5 : item.picture == strip ? 3 : item.picture == tree ? 4
                 : item.picture == hill ? 2 : i == 0 ? 0 : 1;
    groups.push_back(g);
  }
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front(), 0);
  EXPECT_EQ(groups.back(), 5);
  // Being sorted means that each group is drawn as one unbroken run. A missing group would not
  // disturb that, so the loop below asks for every one of the six.
  EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
  for (int g = 0; g <= 5; ++g) EXPECT_NE(std::find(groups.begin(), groups.end(), g), groups.end()) << g;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
