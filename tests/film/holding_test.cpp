// Holding, giving, carrying into slots, dropping and leading, and the guards
// that stop layers carrying each other without end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "film/frames/frame_hooks.h"
#include "film/frames/holding.h"
#include "film/frames/leader_hook.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::rectPart;
using filmtest::toPoint;

// "kid" and "mum" (rigged), "ball" and "cart" (a 200 x 100 box at size 200).
sl::World film() {
  sl::World w;
  sl::Drawing person;
  person.rig = "person";
  w.drawings["person"] = person;
  sl::Drawing cart;
  cart.boxWidth = 200;
  cart.boxHeight = 100;
  cart.parts.push_back(rectPart("body", 0, 0, 200, 100));
  w.drawings["cart"] = cart;
  addLayer(w, "kid", 200, 500).draw = "person";
  addLayer(w, "mum", 400, 500).draw = "person";
  addLayer(w, "ball", 100, 100, 20);
  addLayer(w, "cart", 960, 540, 200).draw = "cart";
  return w;
}

void markCarried(sl::World& w) {
  w.layerMarks.assign(w.layers.size(), 0);
  for (const sl::Action& a : w.actions) {
    const auto at = w.layerIndex.find(a.target);
    if (at != w.layerIndex.end() && ((a.verb == "carry" && !a.by.empty()) || a.verb == "drop"))
      w.layerMarks[std::size_t(at->second)] |= 2;
  }
}

TEST(Holding, HoldGiveAndLead) {
  struct Case {
    const char* name;
    const char* verb;
    double forSeconds;
    double t;
    int holder;
    const char* side;
  };
  const Case cases[] = {
      {"hold for 2 still held", "hold", 2, 2.9, 0, "R"},
      {"hold for 2 lets go after", "hold", 2, 3.01, -1, "R"},
      {"use keeps it after its for", "use", 2, 3.01, 0, "R"},
      {"give: the giver's right hand first", "give", -1, 1 + 0.65, 0, "R"},
      {"give: the receiver's left hand at 0.66 s", "give", -1, 1 + 0.66, 1, "L"},
      {"before the action", "hold", -1, 0.5, -1, "R"},
  };
  for (const Case& c : cases) {
    sl::World w = film();
    sl::Action& a = addAction(w, c.verb, "kid", 1, c.forSeconds);
    a.with = "ball";
    a.toText = "mum";
    std::string side;
    EXPECT_EQ(sl::holdingAt(w, 2, c.t, &side), c.holder) << c.name;
    EXPECT_EQ(side, c.side) << c.name;
  }
  sl::World w = film();
  addAction(w, "hold", "kid.hand", 0).with = "kid";
  EXPECT_EQ(sl::holdingAt(w, 0, 1, nullptr), 0);
  EXPECT_EQ(sl::holderOf(w, 0, 1), -1);  // holding itself is not being held
  addAction(w, "lead", "mum", 1).with = "kid/hand";
  EXPECT_EQ(sl::leaderOf(w, 0, 0.5), -1);
  EXPECT_EQ(sl::leaderOf(w, 0, 1), 1);
  // Without a hand to put it in, a held prop keeps its own place.
  sl::Affine grip;
  EXPECT_FALSE(sl::gripTransformAt(w, 0, 1, grip));
}

TEST(Holding, SlotsAndCarries) {
  sl::World w = film();
  for (int k = 0; k < 3; ++k) addAction(w, "carry", "ball", k).by = "cart";
  // The third carry by the same carrier to the same place: slot 2, which of
  // five below the cart sits straight under its centre on the bottom edge.
  EXPECT_EQ(sl::carrySlotIndex(w, w.actions[2]), 2);
  const sl::V2 bottom = sl::slotPointAt(w, 3, 2, 0, "");
  EXPECT_NEAR(bottom.x, 960, 1e-9);
  EXPECT_NEAR(bottom.y, 590, 1e-9);
  w.actions[2].where = "above";
  EXPECT_EQ(sl::carrySlotIndex(w, w.actions[2]), 0);
  w.actions[2].slot = 4;
  EXPECT_EQ(sl::carrySlotIndex(w, w.actions[2]), 4);
  const sl::V2 above = sl::slotPointAt(w, 3, 2, 0, "above");
  EXPECT_NEAR(above.y, 490, 1e-9);
  // Ports for slots 1 and 2 take the first two; the third goes by "slotsAt".
  w.drawings["cart"].ports["slot1"] = {10, 20};
  w.drawings["cart"].ports["slot2"] = {30, 40};
  const sl::V2 p0 = sl::slotPointAt(w, 3, 0, 0, ""), p1 = sl::slotPointAt(w, 3, 1, 0, "");
  EXPECT_NEAR(p0.x, 860 + 10, 1e-9);
  EXPECT_NEAR(p0.y, 490 + 20, 1e-9);
  EXPECT_NEAR(p1.x, 860 + 30, 1e-9);
  EXPECT_NEAR(p1.y, 490 + 40, 1e-9);
  EXPECT_NEAR(sl::slotPointAt(w, 3, 2, 0, "").y, 590, 1e-9);
}

TEST(Holding, CarryAndDropGlides) {
  struct Case {
    const char* name;
    double t;
    double x, y;
    int carrier;
  };
  // The ball at (100, 100) is carried into the cart's first slot below at 1
  // (0.6 s), then dropped to (500, 100) at 3 (0.7 s).
  const sl::V2 slot0{960 - 100 * std::cos(25 * M_PI / 180), 540 + 50 * std::sin(25 * M_PI / 180)};
  const double carryLength = std::hypot(slot0.x - 100, slot0.y - 100);
  const double dropLength = std::hypot(500 - slot0.x, 100 - slot0.y);
  const Case cases[] = {
      {"before the carry", 0.5, 100, 100, -1},
      {"carry half way rises 12 %", 1.3, (100 + slot0.x) / 2, (100 + slot0.y) / 2 - 0.12 * carryLength, -1},
      {"landed in its slot", 1.6, slot0.x, slot0.y, 3},
      {"drop half way", 3.35, (slot0.x + 500) / 2, (slot0.y + 100) / 2 - 0.12 * dropLength, -1},
      {"dropped", 3.7, 500, 100, -1},
  };
  sl::World w = film();
  addAction(w, "carry", "ball", 1).by = "cart";
  toPoint(addAction(w, "drop", "ball", 3), 500, 100);
  markCarried(w);
  for (const Case& c : cases) {
    sl::V2 p;
    int carrier = -2;
    const bool placed = sl::carryPositionAt(w, 2, c.t, p, &carrier);
    EXPECT_EQ(placed, c.t >= 1) << c.name;
    if (!placed) continue;
    EXPECT_NEAR(p.x, c.x, 1e-6) << c.name;
    EXPECT_NEAR(p.y, c.y, 1e-6) << c.name;
    EXPECT_EQ(carrier, c.carrier) << c.name;
  }
  // A drop without "to" leaves it where it was.
  sl::World still = film();
  addAction(still, "drop", "ball", 1);
  markCarried(still);
  sl::V2 p;
  ASSERT_TRUE(sl::carryPositionAt(still, 2, 1.35, p, nullptr));
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 100, 1e-9);
}

TEST(Holding, ALaterMoveDoesNotBendTheGlideStart) {
  sl::World plain = film();
  addAction(plain, "carry", "ball", 1).by = "cart";
  markCarried(plain);
  sl::World moved = plain;
  toPoint(addAction(moved, "move", "ball", 1.2, 0.1), 1500, 900);
  sl::V2 p, q;
  ASSERT_TRUE(sl::carryPositionAt(plain, 2, 1.3, p, nullptr));
  ASSERT_TRUE(sl::carryPositionAt(moved, 2, 1.3, q, nullptr));
  EXPECT_NEAR(p.x, q.x, 1e-9);
  EXPECT_NEAR(p.y, q.y, 1e-9);
}

TEST(Holding, CarryGuardsStop) {
  // Two things carrying each other: every evaluation still ends.
  sl::World w = film();
  addAction(w, "carry", "ball", 1).by = "cart";
  addAction(w, "carry", "cart", 1).by = "ball";
  markCarried(w);
  sl::V2 p;
  EXPECT_TRUE(sl::carryPositionAt(w, 2, 2, p, nullptr));
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
