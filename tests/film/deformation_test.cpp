// Deformations of a layer at a time (eased stretches, bends and folds, the
// ringing squash and hop, squash and stretch along motion) and their warp of
// the layer's ops (transforms for linear parts, split and moved outlines for
// bends and folds, bounded however small the layer's box is).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "film/frames/deformation.h"
#include "film/frames/layer_paint_hooks.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::toNumber;
using filmtest::toPoint;
using Get = std::function<double(const sl::Deformation&)>;

// The first two getters read the diagonal of the linear part, which are the scales along x and y
// as long as that part has no rotation.
const Get kSx = [](const sl::Deformation& d) { return d.linear.a; };
const Get kSy = [](const sl::Deformation& d) { return d.linear.d; };
const Get kBend = [](const sl::Deformation& d) { return d.bend; };
const Get kFold = [](const sl::Deformation& d) { return d.fold; };
// Turns the flag into 1 or 0 so that it fits the same numeric table as the other fields.
const Get kActive = [](const sl::Deformation& d) { return d.active ? 1.0 : 0.0; };

struct Case {
  const char* name;
  std::function<void(sl::World&)> setup;  // layer "a" at (960, 540), size 100, marked to deform
  double t;
  Get field;
  double want;
  double tolerance = 1e-9;
};

// A move of 10000 units in a second: far beyond the speed that stretches most.
void fastMove(sl::World& w) { toPoint(addAction(w, "move", "a", 0, 1), 10960, 540); }

// Each row gets a world of its own and reads one field at one time. Where a row needs a curve, the
// expected value is written out as a formula, so changing a constant of the deformation means
// changing it here too.
TEST(Deformation, ActionTable) {
  // Three hops of 0.5 s fly from 0, 0.5 and 1.0, each followed by a landing that rings while the
  // next hop flies. At 1.05 the second landing is 0.05 s old and gives about 0.946, the third hop
  // is a tenth through its flight and gives about 1.068, and the two multiply to about 1.011.
  // After 1.5 only the third landing is left.
  const auto hop3 = [](sl::World& w) { addAction(w, "hop", "a", 0, 0.5).count = 3; };
  const std::vector<Case> cases = {
      {"no mark, no deformation", [](sl::World& w) { w.layerMarks[0] = 0; addAction(w, "squash", "a", 0); }, 0.12,
       kActive, 0},
      {"squash 0.28 narrows to 0.72", [](sl::World& w) { addAction(w, "squash", "a", 0).amount = 0.28; }, 0.12, kSy,
       0.72},
      {"squash 0.28 widens to 1.224", [](sl::World& w) { addAction(w, "squash", "a", 0).amount = 0.28; }, 0.12, kSx,
       1.224},
      {"squash gone after 1.6 x for", [](sl::World& w) { addAction(w, "squash", "a", 0).amount = 0.28; }, 0.641,
       kActive, 0},
      {"squash along the turn",
       [](sl::World& w) {
         // The squash follows the layer's own axes. Turned by 90, the narrowed direction lies
         // along x, so the 0.72 that shows up in y for an unturned layer is expected in x.
         w.layers[0].turn = 90;
         addAction(w, "squash", "a", 0).amount = 0.28;
       },
       0.12, kSx, 0.72},
      {"stretch half way", [](sl::World& w) { toPoint(addAction(w, "stretch", "a", 0, 0.4), 2, 1); }, 0.2, kSx, 1.5},
      {"second stretch starts from half way",
       [](sl::World& w) {
         // The second stretch takes over at 0.2 from where the first has got to, 1.5, not from its
         // target 2. Half way to 1 it stands at (1.5 + 1) / 2 = 1.25.
         toPoint(addAction(w, "stretch", "a", 0, 0.4), 2, 1);
         toPoint(addAction(w, "stretch", "a", 0.2, 0.4), 1, 3);
       },
       0.4, kSx, 1.25},
      {"second stretch reaches its own target",
       [](sl::World& w) {
         // The same pair at 0.6, when the second stretch has run its full 0.4 s, so y has arrived
         // at 3.
         toPoint(addAction(w, "stretch", "a", 0, 0.4), 2, 1);
         toPoint(addAction(w, "stretch", "a", 0.2, 0.4), 1, 3);
       },
       0.6, kSy, 3},
      {"bend without to bends 0.5", [](sl::World& w) { addAction(w, "bend", "a", 0); }, 1, kBend, 0.5},
      {"fold to 1.5 folds fully", [](sl::World& w) { toNumber(addAction(w, "fold", "a", 0), 1.5); }, 1, kFold, 1},
      {"fold without to takes 0.35 s", [](sl::World& w) { addAction(w, "fold", "a", 0); }, 0.175, kFold, 0.5},
      {"an action not yet started", [](sl::World& w) { addAction(w, "squash", "a", 0.1); }, 0.05, kActive, 0},
      {"hop 1 in the air", hop3, 0.05, kSy, 1 + std::cos(0.1 * M_PI) * 0.12 * 0.6},
      {"hop 3 flies after hop 2 lands", hop3, 1.05, kSy,
       (1 - std::cos(0.05 * 2 * M_PI * 2.8) * std::exp(-0.45) * 0.22 * 0.6) * (1 + std::cos(0.1 * M_PI) * 0.072)},
      {"no fourth hop, only the third landing", hop3, 1.55, kSy,
       1 - std::cos(0.05 * 2 * M_PI * 2.8) * std::exp(-0.45) * 0.22 * 0.6},
      {"the last landing is over after 0.5 s", hop3, 2.01, kActive, 0},
      {"motion stretch capped at 1.32",
       [](sl::World& w) {
         // The kit and the layer both ask for motion squash here. The move is fast enough to hit
         // the limit, so the exact speed doesn't matter to the result.
         w.kit.squash = 1;
         w.layers[0].squash = 1;
         fastMove(w);
       },
       0.5, kSx, 1.32, 1e-6},
      {"area kept under motion stretch",
       [](sl::World& w) {
         // The cross axis takes the inverse of the stretch: 1 / 1.32 is about 0.758, and the
         // product of the two stays 1.
         w.kit.squash = 1;
         w.layers[0].squash = 1;
         fastMove(w);
       },
       0.5, kSy, 1 / 1.32, 1e-6},
      {"a character stretches by default",
       [](sl::World& w) {
         w.kit.squash = 1;
         // The layer's own squash setting is left untouched, so the stretch comes from the
         // character flag alone.
         w.layers[0].character = true;
         fastMove(w);
       },
       0.5, kSx, 1.32, 1e-6},
      {"squash false: no motion stretch",
       [](sl::World& w) {
         w.kit.squash = 1;
         // An explicit 0 on the layer wins over the kit's squash, and nothing else is going on, so
         // the deformation isn't even active.
         w.layers[0].squash = 0;
         fastMove(w);
       },
       0.5, kActive, 0},
      {"squash false: no settle",
       [](sl::World& w) {
         // The move ends at 1 and the check is 0.05 s later, when a layer that may squash would
         // still be settling.
         w.layers[0].squash = 0;
         toPoint(addAction(w, "move", "a", 0, 1), 1060, 540);
       },
       1.05, kActive, 0},
      {"squash false: its squash action still squashes",
       [](sl::World& w) {
         // The layer's setting turns off only what follows from motion. A squash the film asks for
         // by an action still runs.
         w.layers[0].squash = 0;
         addAction(w, "squash", "a", 0).amount = 0.28;
       },
       0.12, kSy, 0.72},
      {"anticipation before a move",
       [](sl::World& w) {
         // The check lies 0.08 s before the move starts. The layer has drawn in by sin(pi / 4) x
         // 0.06, which is about 0.042, so x is about 0.958.
         w.layers[0].squash = 1;
         toPoint(addAction(w, "move", "a", 1, 1), 1060, 540);
       },
       1 - 0.08, kSx, 1 - std::sin(0.5 * M_PI / 2) * 0.1 * 0.6, 1e-9},
  };
  for (const Case& c : cases) {
    sl::World w;
    addLayer(w, "a");
    // The mark is set before the row's own set-up runs, so that the first row can take it away
    // again.
    w.layerMarks.assign(1, 1);
    c.setup(w);
    EXPECT_NEAR(c.field(sl::deformLayer(w, 0, c.t)), c.want, c.tolerance) << c.name;
  }
}

// A stretch of 2 along the direction at 90 degrees lands on y: a stays 1, d becomes 2 and no shear
// is left.
TEST(Deformation, ScaleAlongAngleTurnsTheAxis) {
  const sl::Affine m = sl::scaleAlongAngle(90, 2, 1);
  EXPECT_NEAR(m.a, 1, 1e-12);
  EXPECT_NEAR(m.d, 2, 1e-12);
  EXPECT_NEAR(m.b, 0, 1e-12);
}

// One op of a square of side 100 at (0, 0) under xf.
std::vector<sl::DrawOp> squareOp(const sl::Affine& xf = {}, bool stroke = false) {
  sl::DrawOp op;
  auto path = std::make_shared<sl::Path>();
  path->addRect(0, 0, 100, 100);
  op.path = path;
  op.xf = xf;
  op.stroke = stroke;
  op.width = 3;
  return {op};
}

// Builds the deformation by hand, without a film or actions, so it has to mark itself active. The
// linear part stays at its default.
sl::Deformation bendBy(double bend, double fold = 0) {
  sl::Deformation d;
  d.bend = bend;
  d.fold = fold;
  d.active = true;
  return d;
}

std::size_t pointCount(const sl::DrawOp& op) { return op.path ? op.path->points.size() : 0; }

TEST(DeformationWarp, Table) {
  const sl::V2 c{50, 50};
  {
    // A stretch changes transforms only.
    std::vector<sl::DrawOp> ops = squareOp();
    // Keeps the shared path to compare pointers later. An equal pointer proves that the outline
    // was neither copied nor split.
    const auto before = ops[0].path;
    sl::Deformation d;
    d.linear = sl::Affine::scaling(2, 1);
    d.active = true;
    sl::warpLayerOps(ops, 0, d, c, 50, 50, 0.3);
    EXPECT_EQ(ops[0].path, before);
    // The stretch is about the centre (50, 50), so the corner at x = 100 moves to 50 + 2 x 50 =
    // 150.
    EXPECT_NEAR(ops[0].xf.apply({100, 0}).x, 150, 1e-9);
  }
  // Amounts this small, and folds below zero, must leave the outline alone instead of paying for a
  // split that wouldn't show.
  for (const auto& [name, d] : std::vector<std::pair<const char*, sl::Deformation>>{
           {"bend 0.001 is none", bendBy(0.001)}, {"fold 0.001 is none", bendBy(0, 0.001)},
           {"a negative fold is none", bendBy(0, -0.5)}}) {
    std::vector<sl::DrawOp> ops = squareOp();
    const auto before = ops[0].path;
    sl::warpLayerOps(ops, 0, d, c, 50, 50, 0.3);
    EXPECT_EQ(ops[0].path, before) << name;
  }
  {
    // Under a bend the width on screen stays: carried into film units.
    std::vector<sl::DrawOp> ops = squareOp(sl::Affine::scaling(2, 2), true);
    // Under its scale of 2 the square covers 0 to 200, hence the centre and half extents of 100.
    // The scale moves from the transform into the points, so width 3 must become 6 and dash 4 must
    // become 8 to look the same.
    ops[0].dashOn = 4;
    sl::warpLayerOps(ops, 0, bendBy(0.5), {100, 100}, 100, 100, 0.3);
    // A plain square has 4 points; another count shows that the outline really was split.
    EXPECT_NE(pointCount(ops[0]), 4u);
    EXPECT_DOUBLE_EQ(ops[0].width, 6);
    EXPECT_DOUBLE_EQ(ops[0].dashOn, 8);
    EXPECT_DOUBLE_EQ(ops[0].xf.a, 1);
    EXPECT_DOUBLE_EQ(ops[0].xf.d, 1);
  }
  {
    // A folded closed square stays closed, corners plus split points, no
    // doubled start: each side of 100 splits into ceil(100 / (50 / 7)) = 14.
    std::vector<sl::DrawOp> ops = squareOp();
    sl::warpLayerOps(ops, 0, bendBy(0, 0.5), c, 50, 50, 0.3);
    const sl::Path& p = *ops[0].path;
    // One move, 55 lines and a close make 57 verbs, and the close adds no point, so 56 points
    // remain.
    ASSERT_EQ(p.verbs.size(), 4u * 14 + 1);
    EXPECT_EQ(p.verbs.front(), sl::PathVerb::Move);
    EXPECT_EQ(p.verbs.back(), sl::PathVerb::Close);
    EXPECT_EQ(p.points.size(), 4u * 14);
    // The last point has to lie one split step before the start. If the start were repeated, the
    // distance would be 0.
    const sl::V2 first = p.points.front(), last = p.points.back();
    EXPECT_GT(std::hypot(first.x - last.x, first.y - last.y), 1);
  }
}

TEST(DeformationWarp, TinyBoxesDoNotSplitWithoutEnd) {
  // A box far smaller than what the layer draws (or none) made the segment
  // length tiny: a square of side 100 split into hundreds of thousands of
  // points at a half extent of 0.01, and billions at none.
  for (const double half : {0.01, 0.0, 1e-9}) {
    std::vector<sl::DrawOp> ops = squareOp();
    sl::warpLayerOps(ops, 0, bendBy(0.5, 0.3), {50, 50}, half, half, 0.3);
    // The upper bound keeps the work finite for a vanishing box. The lower one, 64 pieces a side,
    // keeps the bend smooth.
    EXPECT_LE(pointCount(ops[0]), 8192u + 8) << half;
    EXPECT_GE(pointCount(ops[0]), 4u * 64) << half;
    // A half extent of 0 must not leak a division by zero into the points.
    for (const sl::V2 p : ops[0].path->points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << half;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
