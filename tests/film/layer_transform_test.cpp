// Layer transforms at a time: box fit, flip, hinge, the horizon's scale for
// figures, lying on the ground, parents and parent chains; film-space boxes,
// centres and heights; the bounds of named drawing parts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "film/document/world.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/render_state.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::rectPart;
using filmtest::addLayer;
using filmtest::toNumber;
using filmtest::toPoint;

// The box starts at (0, 0) and is w by h in the drawing's own units. A drawing without a rig is
// not a figure, and one without parts is measured by this box.
sl::Drawing drawing(const std::string& name, double w, double h, const std::string& rig = {}) {
  sl::Drawing d;
  d.name = name;
  d.boxWidth = w;
  d.boxHeight = h;
  d.rig = rig;
  return d;
}

// Passing no table makes the transform work out the layer states it needs for time t, so a test
// can ask for any time without preparing anything.
sl::V2 at(const sl::World& w, int layer, double t, sl::V2 local) {
  return sl::layerTransformAt(w, layer, t, true, nullptr).apply(local);
}

void expectNear(sl::V2 p, double x, double y, const std::string& what) {
  EXPECT_NEAR(p.x, x, 1e-6) << what;
  EXPECT_NEAR(p.y, y, 1e-6) << what;
}

TEST(LayerTransform, BoxFitFlipAndText) {
  sl::World w;
  w.drawings["tall"] = drawing("tall", 200, 360);
  // The size is the width on film: 400 over a box 200 wide is a scale of 2, so the drawing is 720
  // high and its corner lies at 960 - 200 = 760 and 540 - 360 = 180.
  addLayer(w, "tall", 960, 540, 400).draw = "tall";
  sl::Layer& flipped = addLayer(w, "flipped", 500, 500, 100);
  flipped.draw = "tall";
  // At scale 0.5 the drawing is 100 wide and 180 high. Flipping swaps left and right only, so
  // local x 0 lands at 550 instead of 450 while y stays 500 - 90 = 410.
  flipped.flip = true;
  addLayer(w, "missing", 300, 300, 50).draw = "nowhere";  // (0, 0, 100, 100)
  addLayer(w, "words", 700, 100, 30).text = "Hello";
  struct Case {
    int layer;
    sl::V2 local;
    double x, y;
  };
  const Case cases[] = {
      {0, {0, 0}, 760, 180},      // 400 wide, 720 high, centred on "at"
      {0, {200, 360}, 1160, 900},
      {1, {0, 0}, 550, 410},      // mirrored about the vertical through "at"
      {1, {200, 0}, 450, 410},
      {2, {0, 0}, 275, 275},
      {2, {100, 100}, 325, 325},
  };
  for (const Case& c : cases) expectNear(at(w, c.layer, 0, c.local), c.x, c.y, w.layers[std::size_t(c.layer)].id);

  const sl::LocalBox text = sl::layerBounds(w, w.layers[3], nullptr);
  EXPECT_EQ(text.x0, 0);
  EXPECT_EQ(text.y0, 0);
  // A text gets no fit from box to size, unlike a drawing, so its scale is 1 although its size is
  // 30.
  EXPECT_EQ(sl::layerSizeScale(w, w.layers[3], nullptr), 1);
  expectNear(sl::layerCenterAt(w, 3, 0), 700, 100, "a text's centre sits on its at");

  // The drawing has no parts, so the film box is the whole drawing box: 760 to 1160 across and 180
  // to 900 down.
  const sl::FilmBox box = sl::layerWorldBoxAt(w, 0, 0);
  EXPECT_TRUE(box.valid);
  EXPECT_NEAR(box.minX, 760, 1e-6);
  EXPECT_NEAR(box.maxY, 900, 1e-6);
  // Only layers 0 to 3 exist. An index past the end gives a box marked invalid with its sides at
  // zero, so callers must look at "valid" before using them.
  const sl::FilmBox none = sl::layerWorldBoxAt(w, 9, 0);
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(none.minX, 0);
  EXPECT_EQ(none.maxY, 0);
}

TEST(LayerTransform, HingeSwingsAboutItsPoint) {
  sl::World w;
  w.drawings["door"] = drawing("door", 100, 100);
  sl::Layer& hinged = addLayer(w, "hinged", 500, 500, 100);
  hinged.draw = "door";
  hinged.hingeGiven = true;
  // The hinge is given in fractions of the box, so (0.5, 0) is the middle of the top edge, local
  // (50, 0). At scale 1 that is (500, 450) on film.
  hinged.hingeX = 0.5;
  hinged.hingeY = 0;
  addLayer(w, "plain", 500, 500, 100).draw = "door";
  // The turn ends at second 1, so at the time 5 used below the layer stands at the full 30
  // degrees.
  toNumber(addAction(w, "turn", "hinged", 0, 1), 30);
  toNumber(addAction(w, "turn", "plain", 0, 1), 30);
  // The middle of the top edge stays put; the centre swings below it.
  expectNear(at(w, 0, 5, {50, 0}), 500, 450, "hinge point");
  const double r = 30 * M_PI / 180;
  // The centre hangs 50 below the hinge. At 30 degrees it moves 25 to the left, to 475, and rises
  // to about 493.3. Film y grows downwards, so a positive turn carries a point below the hinge to
  // the left.
  expectNear(at(w, 0, 5, {50, 50}), 500 - 50 * std::sin(r), 450 + 50 * std::cos(r), "centre swung");
  expectNear(at(w, 1, 5, {50, 50}), 500, 500, "without a hinge the centre stays");
  // No turn yet: the hinge changes nothing.
  expectNear(at(w, 0, 0, {50, 0}), 500, 450, "before the turn");
}

TEST(LayerTransform, HorizonScalesFiguresAboutTheirFeet) {
  // The scale is the feet's distance below the horizon over that distance at rest. Moved to 1000
  // the feet are at 1100, so k is (1100 - 500) / (900 - 500) = 1.5, and moved to 700 it is 300 /
  // 400 = 0.75. The result is held between 0.12 and 1.6, which also covers feet above the horizon,
  // where the quotient would be negative.
  struct Case {
    const char* what;
    double toY;  // where the figure's centre is moved to
    bool rigged, depthScale, stage;
    double k;
  };
  // At rest the feet stand at 900, the horizon at 500.
  const Case cases[] = {
      {"down by 200", 1000, true, true, false, 1.5},
      {"at rest", 800, true, true, false, 1.0},
      {"far up", -5000, true, true, false, 0.12},
      {"far down", 100000, true, true, false, 1.6},
      {"up by 100", 700, true, true, false, 0.75},
      {"not a figure", 1000, false, true, false, 1.0},
      {"depthScale off", 1000, true, false, false, 1.0},
      {"stage mode", 1000, true, true, true, 1.0},
  };
  for (const Case& c : cases) {
    sl::World w;
    w.horizon = 500;
    w.drawings["man"] = drawing("man", 100, 200, c.rigged ? "person" : "");
    sl::Layer& man = addLayer(w, "man", 960, 800, 100);
    man.draw = "man";
    man.depthScale = c.depthScale;
    toPoint(addAction(w, "move", "man", 0, 1), 960, c.toY);
    // The render state is shared beyond this test, so the flag is put back right after the
    // transform is taken. Left set, it would switch off the scaling in the cases that follow.
    sl::renderState().stageMode = c.stage;
    const sl::Affine m = sl::layerTransformAt(w, 0, 5, true, nullptr);
    sl::renderState().stageMode = false;
    // The man is 200 high at scale 1, so his feet are 100 below his centre. Scaling about the feet
    // keeps them on this line whatever k is, and it is the centre that shifts.
    const double feet = c.toY + 100;
    EXPECT_NEAR(m.scaleFactor(), c.k, 1e-9) << c.what;
    expectNear(m.apply({50, 200}), 960, feet, std::string(c.what) + ": feet stay");
  }
}

TEST(LayerTransform, LyingLayersRestOnTheGround) {
  // Lying down, each unit counts 0.22 of a unit down the film. The depth gives 2 x 90 = 180, so
  // the bottom edge is at 800 + 39.6 = 839.6, and the box's 100 units add 22 for the top edge, at
  // 861.6. A given z of -100 takes the place of the depth: 800 + 22 = 822. The top edge lands
  // lower on film than the bottom one, the reverse of standing.
  struct Case {
    const char* what;
    bool lie, zGiven, stage;
    double z, bottom, top;
  };
  // Box 100 x 100 at (500, 300); "depth" 2, "depthUnit" 90, "ground" 800.
  const Case cases[] = {
      {"lying", true, false, false, 0, 839.6, 861.6},
      {"lying at z -100", true, true, false, -100, 822, 844},
      {"standing", false, false, false, 0, 350, 250},
      {"stage mode stands", true, false, true, 0, 350, 250},
  };
  for (const Case& c : cases) {
    sl::World w;
    w.ground = 800;
    w.drawings["rug"] = drawing("rug", 100, 100);
    sl::Layer& rug = addLayer(w, "rug", 500, 300, 100);
    rug.draw = "rug";
    rug.depth = 2;
    rug.lie = c.lie;
    // A z counts only together with this flag. In the plain lying case z is 0 and the depth
    // decides.
    rug.zGiven = c.zGiven;
    rug.z = c.z;
    sl::renderState().stageMode = c.stage;
    const sl::V2 bottom = at(w, 0, 0, {50, 100});
    const sl::V2 top = at(w, 0, 0, {50, 0});
    // Both points are taken before this reset, since each call to "at" reads the stage mode again.
    sl::renderState().stageMode = false;
    EXPECT_NEAR(bottom.y, c.bottom, 1e-9) << c.what;
    EXPECT_NEAR(top.y, c.top, 1e-9) << c.what;
    EXPECT_NEAR(bottom.x, 500, 1e-9) << c.what;
  }
}

TEST(LayerTransform, ChildrenFollowTheirParent) {
  // What a child takes over is the parent's position, its own "turn" field and its scale action. A
  // turn action moves the parent alone, and so does the fit of its drawing to its size. With
  // "turn" 90 the offset (100, 0) becomes (0, 100), which puts the child at (500, 600); with scale
  // 2 it becomes (200, 0) and the child doubles too.
  struct Case {
    const char* what;
    double parentTurn, parentStateTurn, parentScale, parentFit;
    double x, y, k;  // the child's centre and scale
  };
  // Parent at (500, 500), child at (100, 0) from it.
  const Case cases[] = {
      {"plain", 0, 0, 1, 1, 600, 500, 1},
      {"parent turned 90", 90, 0, 1, 1, 500, 600, 1},
      {"parent's turn action", 0, 45, 1, 1, 600, 500, 1},
      {"parent scaled 2", 0, 0, 2, 1, 700, 500, 2},
      {"parent's size fit", 0, 0, 1, 4, 600, 500, 1},
  };
  for (const Case& c : cases) {
    sl::World w;
    // The smaller the box, the larger the fit: with parentFit 4 the box is 25 wide and the size
    // 100 needs a scale of 4. The child must not inherit that.
    w.drawings["plate"] = drawing("plate", 100 / c.parentFit, 100 / c.parentFit);
    sl::Layer& parent = addLayer(w, "parent", 500, 500, 100);
    parent.draw = "plate";
    parent.turn = c.parentTurn;
    sl::Layer& child = addLayer(w, "child", 100, 0, 100);
    child.parent = "parent";
    // No reader has resolved the name here, so the index is set by hand and has to match "parent".
    child.parentIndex = 0;
    if (c.parentStateTurn != 0) toNumber(addAction(w, "turn", "parent", 0, 1), c.parentStateTurn);
    if (c.parentScale != 1) toNumber(addAction(w, "scale", "parent", 0, 1), c.parentScale);
    const sl::Affine m = sl::layerTransformAt(w, 1, 5, true, nullptr);
    expectNear(m.apply({50, 50}), c.x, c.y, c.what);
    EXPECT_NEAR(m.scaleFactor(), c.k, 1e-9) << c.what;

    // The frame builder's table gives the same answer.
    std::vector<sl::LayerState> table;
    // The table holds one state per layer, in the order of the layers, all for the same time as
    // the call below.
    for (const sl::Layer& l : w.layers) table.push_back(sl::layerStateAt(w, l, 5));
    expectNear(sl::layerTransformAt(w, 1, 5, false, &table).apply({50, 50}), c.x, c.y,
               std::string(c.what) + " (table)");
  }
}

TEST(LayerTransform, ParentChainsAddUpAndLoopsStop) {
  sl::World w;
  addLayer(w, "a", 100, 100, 100);
  for (const char* id : {"b", "c", "d"}) {
    sl::Layer& l = addLayer(w, id, 100, 0, 100);
    // The new layer is already the last one, so its parent, the layer added just before it, is at
    // size - 2.
    l.parent = w.layers[w.layers.size() - 2].id;
    l.parentIndex = int(w.layers.size()) - 2;
  }
  w.layers[1].turn = 90;  // turns c's offset about b, not d's (each child takes its own parent's turn)
  expectNear(at(w, 1, 0, {50, 50}), 200, 100, "b");
  // The turn of "b" swings c's offset from (100, 0) to (0, 100), so c lies below b. "c" has no
  // turn of its own, so d's offset stays level and leads to (300, 200).
  expectNear(at(w, 2, 0, {50, 50}), 200, 200, "c");
  expectNear(at(w, 3, 0, {50, 50}), 300, 200, "d");

  // A loop the reader would have refused still ends.
  w.layers[0].parent = "d";
  w.layers[0].parentIndex = 3;
  // With "a" hung on "d" the chain runs c, b, a, d and back to c. Where the walk breaks off is
  // left open; it only has to end with finite numbers.
  const sl::Affine m = sl::layerTransformAt(w, 2, 0, true, nullptr);
  EXPECT_TRUE(std::isfinite(m.e) && std::isfinite(m.f));
  w.layers[0].parentIndex = 0;  // its own parent
  const sl::Affine self = sl::layerTransformAt(w, 0, 0, false, nullptr);
  EXPECT_TRUE(std::isfinite(self.e) && std::isfinite(self.f));
}

TEST(LayerTransform, AnchorsMatchWholeNamesAndEverythingBelow) {
  std::vector<sl::DPart> parts;
  sl::DPart arm = rectPart("arm", 0, 0, 10, 10);
  sl::DPart hand = rectPart("arm/hand", 0, 0, 10, 10);
  hand.xform = sl::Affine::translation(20, 20);
  sl::DPart nail = rectPart("nail", 0, 0, 5, 5);  // below a matched part: counts whatever its name
  // Child transforms add up: 20 - 10 puts the nail at x 10 to 15 and y 20 to 25, which is why
  // "arm/hand" begins at x 10 although the hand itself begins at 20.
  nail.xform = sl::Affine::translation(-10, 0);
  hand.children.push_back(nail);
  arm.children.push_back(hand);
  parts.push_back(arm);
  // The name begins with "arm" but has no slash after it, so asking for "arm" must leave it out.
  parts.push_back(rectPart("armour", 100, 100, 10, 10));
  sl::DPart leg;  // no path of its own
  leg.name = "leg";
  leg.children.push_back(rectPart("leg/foot", 50, 50, 10, 5));
  parts.push_back(leg);
  parts.push_back(rectPart("arm/elbow", 200, 0, 1, 1));  // a separate part whose name begins with "arm/"

  struct Case {
    const char* name;
    bool found;
    double minX, minY, maxX, maxY;
  };
  // "arm" joins the arm, everything below it and the separate "arm/elbow", which stretches the box
  // to x 201. "leg" has no outline and gets its box from the foot. "ar" is only a piece of a name
  // and finds nothing, while the empty name takes in every part.
  const Case cases[] = {
      {"arm", true, 0, 0, 201, 30},
      {"arm/hand", true, 10, 20, 30, 30},
      {"armour", true, 100, 100, 110, 110},
      {"ar", false, 0, 0, 0, 0},
      {"leg", true, 50, 50, 60, 55},
      {"", true, 0, 0, 201, 110},
      {"tail", false, 0, 0, 0, 0},
  };
  // Any scale but 1 shows that the given transform is applied on top of the parts' own, so every
  // expected side is doubled.
  const sl::Affine m = sl::Affine::scaling(2, 2);
  for (const Case& c : cases) {
    sl::FilmBox box;
    bool found = false;
    sl::resolveAnchor(parts, m, c.name, box, found);
    EXPECT_EQ(found, c.found) << c.name;
    if (found && c.found) {
      EXPECT_NEAR(box.minX, 2 * c.minX, 1e-9) << c.name;
      EXPECT_NEAR(box.minY, 2 * c.minY, 1e-9) << c.name;
      EXPECT_NEAR(box.maxX, 2 * c.maxX, 1e-9) << c.name;
      EXPECT_NEAR(box.maxY, 2 * c.maxY, 1e-9) << c.name;
    }
  }
}

TEST(LayerTransform, WorldBoxesFollowPartsAndHeightsTakeTheScaleTarget) {
  sl::World w;
  sl::Drawing d = drawing("tall", 200, 360);
  d.parts.push_back(rectPart("body", 50, 0, 100, 100));
  w.drawings["tall"] = d;
  addLayer(w, "tall", 960, 540, 400).draw = "tall";
  // Once a drawing has parts, they set the box and not the 200 x 360 frame. At scale 2 from the
  // corner (760, 180) the body's 50 to 150 across becomes 860 to 1060, and its 0 to 100 down
  // becomes 180 to 380.
  const sl::FilmBox box = sl::layerWorldBoxAt(w, 0, 0);
  EXPECT_NEAR(box.minX, 860, 1e-9);
  EXPECT_NEAR(box.minY, 180, 1e-9);
  EXPECT_NEAR(box.maxX, 1060, 1e-9);
  EXPECT_NEAR(box.maxY, 380, 1e-9);

  toNumber(addAction(w, "scale", "tall/body", 0.5, 1), 5);  // a part's scale is not the layer's
  toNumber(addAction(w, "scale", "tall", 1, 10), 2);
  EXPECT_NEAR(sl::layerHeightAt(w, 0, 0.9), 720, 1e-9);
  // The scale action starts at 1, and at 1.5 it is still under way, yet the height is already 720
  // x 2. Before the start it is 720, even though the part's own scale began at 0.5.
  EXPECT_NEAR(sl::layerHeightAt(w, 0, 1.5), 1440, 1e-9);  // not eased
  EXPECT_EQ(sl::layerHeightAt(w, 4, 1.5), 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
