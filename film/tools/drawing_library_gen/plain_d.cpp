// Plain drawings, lamp-post to pump.
#include <cmath>
#include <string>

#include "pieces.h"

namespace libgen {

namespace {


// Two drawings share this function: false yields "lamp-post" on a 120 by 360 canvas, true
// "lamp-post-2" on 220 by 360. Coordinates grow rightwards and downwards, so a foot on the ground
// reaches y 360, the canvas height. The trailing pairs name points on the drawing, such as "light"
// and "foot", and are plain copies of the part coordinates: move a part and its point must be
// moved by hand.
Drawing lampPost(bool two) {
  std::vector<Part> p;
  if (!two) {
    // The post is centred on x 60 (54 plus half of 12) and runs from y 60 to 360, so it starts
    // inside the lantern, which spans 40 to 76, and leaves no gap below the glass.
    p.push_back(rect("post", 54, 60, 12, 300, "dark", "body"));
    p.push_back(rect("foot", 40, 340, 40, 20, "dark", "shade", 3));
    p.push_back(path("hood", Pd::poly({{30, 40}, {90, 40}, {76, 20}, {44, 20}}), "dark", "body"));
    p.push_back(path("lantern", Pd::poly({{40, 40}, {80, 40}, {74, 76}, {46, 76}}), "sun", "light"));
    // The glow's centre (60, 58) is repeated as the "light" point in the return below; keep the
    // two equal.
    p.push_back(circ("glow", 60, 58, 40, "sun", "light").op(0.3).st("none"));
    return make("lamp-post", "a black iron street lamp with a glowing lantern on top", 120, 360, {"street", "light", "town"}, p,
                {{"light", {60, 58}}, {"foot", {60, 360}}});
  }
  p.push_back(rect("post", 94, 40, 12, 320, "metal", "body"));
  p.push_back(rect("foot", 84, 344, 32, 16, "metal", "shade", 3));
  // The arm starts at (100, 44), on the post's centre line and 4 below its top at y 40, so the two
  // overlap. It ends at (170, 14), the middle of the shade's upper edge, which runs from 150 to
  // 190.
  p.push_back(stroke("arm", Pd().M(100, 44).Q(100, 14, 140, 14).L(170, 14), "metal", "body", 8));
  p.push_back(path("shade", Pd().M(150, 14).L(190, 14).L(200, 36).L(140, 36).Z(), "metal", "shade"));
  p.push_back(ell("bulb", 170, 40, 18, 7, "sun", "light"));
  // The beam leaves just below the bulb's centre at y 42 and widens from 40 to 100 units, ending
  // at x 220, exactly the canvas width. Widening it further to the right means widening the canvas
  // too.
  p.push_back(path("beam", Pd::poly({{150, 42}, {190, 42}, {220, 150}, {120, 150}}), "sun", "light").op(0.25).st("none"));
  return make("lamp-post-2", "a tall modern street light bending over the road", 220, 360, {"street", "light", "town"}, p,
              {{"light", {170, 40}}, {"foot", {100, 360}}});
}

// The parts are stacked by shared heights: the shade ends at y 90 where the stem begins, and the
// stem ends at 180, inside the base, whose ellipse covers 174 to 198. No named points are passed
// for this one.
Drawing lamp() {
  std::vector<Part> p;
  p.push_back(path("shade", Pd::poly({{40, 20}, {120, 20}, {150, 90}, {10, 90}}), "warm", "body"));
  p.push_back(rect("stem", 74, 90, 12, 90, "bronze", "body"));
  p.push_back(ell("base", 80, 186, 50, 12, "bronze", "shade"));
  p.push_back(path("light", Pd::poly({{14, 92}, {146, 92}, {160, 130}, {0, 130}}), "sun", "light").op(0.3).st("none"));
  return make("lamp", "a table lamp with a warm cloth shade on a brass stand", 160, 200, {"home", "light"}, p);
}

// True selects the red "leaf-2", false the green "leaf". The two outlines have nothing in common,
// and the canvases differ in height, 200 against 190.
Drawing leaf(bool two) {
  std::vector<Part> p;
  if (!two) {
    p.push_back(path("blade", Pd().M(20, 180).C(10, 100, 60, 20, 140, 10).C(150, 90, 100, 170, 20, 180).Z(), "plant", "body"));
    p.push_back(stroke("vein", Pd().M(20, 180).Q(70, 110, 138, 14), "plant", "shade", 3));
    // Side veins are numbered from 2 because the main one is already called "vein". Each step
    // climbs the blade, and the outer end moves faster than the inner one: i = 0 goes from (40,
    // 152) to (60, 160), i = 3 from (106, 62) to (132, 58), so the veins grow longer and tip
    // upwards.
    for (int i = 0; i < 4; ++i)
      p.push_back(stroke(numbered("vein", i + 2), Pd().M(40 + i * 22, 152 - i * 30).L(60 + i * 24, 160 - i * 34), "plant", "shade", 2));
    return make("leaf", "a single green leaf with its veins", 160, 190, {"plant", "nature"}, p);
  }
  p.push_back(path("blade", Pd().M(80, 190).L(60, 140).L(14, 140).L(40, 110).L(6, 70).L(54, 80).L(60, 20).L(80, 60).L(100, 20).L(106, 80).L(154, 70).L(120, 110).L(146, 140).L(100, 140).Z(), "hot", "body"));
  // The midrib and both side veins are one part: the path restarts twice at (80, 130), a point on
  // the midrib, so each branch joins it exactly.
  p.push_back(stroke("veins", Pd().M(80, 190).L(80, 60).M(80, 130).L(30, 90).M(80, 130).L(130, 90), "rust", "shade", 3));
  return make("leaf-2", "a red autumn maple leaf", 160, 200, {"plant", "nature", "autumn"}, p);
}

// Kinds 1 and 2 are tested and any other value falls through to the wide oak, "leafy-tree-3"; a
// wrong kind therefore gives a duplicate oak rather than an error. Each crown takes its seed from
// a string of its own, and changing that string changes the seed handed to leafyCrown.
Drawing leafyTree(int kind) {
  std::vector<Part> p;
  if (kind == 1) {
    p.push_back(path("trunk", Pd().M(88, 320).Q(96, 240, 92, 170).L(108, 170).Q(104, 240, 112, 320).Z(), "wood", "body").mk("bark"));
    p.push_back(leafyCrown("crown", 100, 110, 96, 96, seedOf("leafy-tree")));
    // The apples zigzag across the crown: x is 50, 75, 100, 125, 150 while i % 2 switches y
    // between 90 and 140.
    for (int i = 0; i < 5; ++i) p.push_back(circ(numbered("apple", i + 1), 50 + i * 25, 90 + (i % 2) * 50, 7, "hot"));
    return make("leafy-tree", "a round leafy apple tree with red apples", 200, 320, {"plant", "tree", "garden"}, p, {{"foot", {100, 320}}});
  }
  if (kind == 2) {
    p.push_back(path("trunk", Pd().M(90, 320).L(94, 120).L(106, 120).L(110, 320).Z(), "wood", "body").mk("bark"));
    // The three tiers are centred at y 70, 150 and 220 with half-heights 60, 60 and 50, so they
    // span 10 to 130, 90 to 210 and 170 to 270. Neighbours overlap by 40, which keeps the crown
    // whole.
    p.push_back(leafyCrown("crown.T", 100, 70, 50, 60, seedOf("lt2a")));
    p.push_back(leafyCrown("crown.M", 100, 150, 70, 60, seedOf("lt2b")));
    p.push_back(leafyCrown("crown.B", 100, 220, 84, 50, seedOf("lt2c"), "plant"));
    return make("leafy-tree-2", "a tall narrow poplar-like tree, its crown in three tiers", 200, 320, {"plant", "tree"}, p, {{"foot", {100, 320}}});
  }
  p.push_back(path("trunk", Pd().M(124, 320).Q(134, 240, 128, 160).L(152, 160).Q(146, 240, 156, 320).Z(), "wood", "body").mk("bark"));
  p.push_back(stroke("boughs", Pd().M(136, 200).Q(100, 170, 60, 150).M(144, 190).Q(180, 160, 220, 150), "wood", "body", 10));
  p.push_back(leafyCrown("crown.L", 70, 120, 66, 50, seedOf("lt3a"), "good"));
  p.push_back(leafyCrown("crown.R", 210, 120, 66, 50, seedOf("lt3b"), "good"));
  // The side crowns reach from x 4 to 136 and from 144 to 276. This middle one, 50 to 230, bridges
  // the gap of 8 between them.
  p.push_back(leafyCrown("crown", 140, 90, 90, 66, seedOf("leafy-tree-3"), "good"));
  return make("leafy-tree-3", "a wide spreading oak with a low flat crown", 280, 320, {"plant", "tree"}, p, {{"foot", {130, 320}}});
}

Drawing lectern() {
  std::vector<Part> p;
  p.push_back(path("top", Pd::poly({{20, 40}, {180, 20}, {180, 50}, {20, 70}}), "wood", "body"));
  // The top climbs 20 over a run of 160, and atan(20/160) is about 7.1 degrees, the same size as
  // the book's -7. If the slope of the top changes, revisit this number.
  p.push_back(rect("book", 50, 24, 100, 10, "cloud", "light").tn(-7));
  p.push_back(rect("stand", 86, 60, 28, 200, "wood", "shade"));
  p.push_back(rect("foot", 40, 250, 120, 20, "wood", "body", 4));
  return make("lectern", "a wooden lectern with an open book on its slanted top", 200, 270, {"school", "speech"}, p);
}

Drawing lightbulb() {
  std::vector<Part> p;
  p.push_back(circ("glow", 70, 70, 66, "sun", "light").op(0.3).st("none"));
  p.push_back(path("glass", Pd().M(44, 116).C(0, 80, 20, 10, 70, 10).C(120, 10, 140, 80, 96, 116).Z(), "glass", "light"));
  // Both legs of the filament end at y 116, where the glass closes and the screw begins, so the
  // wire seems to come out of the fitting.
  p.push_back(stroke("filament", Pd().M(58, 116).L(58, 80).L(64, 66).L(70, 80).L(76, 66).L(82, 80).L(82, 116), "hot", "ink", 3));
  p.push_back(rect("screw", 48, 116, 44, 30, "metal", "body", 3).mk("hatch"));
  p.push_back(rect("tip", 60, 146, 20, 10, "dark", "body", 4));
  return make("lightbulb", "a glowing light bulb: an idea", 140, 160, {"idea", "light", "energy"}, p);
}

Drawing loaf() {
  std::vector<Part> p;
  p.push_back(path("crust", Pd().M(10, 120).Q(0, 30, 110, 24).Q(220, 30, 210, 120).Z(), "warm", "body"));
  // Four cuts of one shape, each shifted 40 to the right: the first starts at (50, 40) and ends at
  // (56, 80), the last starts at (170, 40) and ends at (176, 80).
  for (int i = 0; i < 4; ++i) p.push_back(stroke(numbered("cut", i + 1), Pd().M(50 + i * 40, 40).Q(60 + i * 40, 60, 56 + i * 40, 80), "earth", "shade", 4));
  return make("loaf", "a crusty loaf of bread with slashes on top", 220, 130, {"food", "bakery"}, p);
}

Drawing mapPin() {
  std::vector<Part> p;
  // The outline starts and ends at its tip (60, 160), which is also the "point" position returned
  // below. Its coordinates mirror about x 60, as 8 and 112 show, and the hole is centred on the
  // same line.
  p.push_back(path("pin", Pd().M(60, 160).C(40, 120, 8, 90, 8, 56).C(8, 20, 34, 4, 60, 4).C(86, 4, 112, 20, 112, 56).C(112, 90, 80, 120, 60, 160).Z(), "hot", "body"));
  p.push_back(circ("hole", 60, 56, 20, "cloud", "light"));
  return make("map-pin", "a red map pin marking a place", 120, 160, {"map", "place"}, p, {{"point", {60, 160}}});
}

Drawing merchantShip() {
  std::vector<Part> p;
  p.push_back(path("hull", Pd().M(10, 150).L(310, 150).Q(300, 200, 260, 210).L(60, 210).Q(20, 200, 10, 150).Z(), "wood", "body").mk("grain"));
  p.push_back(rect("mast", 156, 20, 8, 132, "wood", "shade"));
  p.push_back(path("sail", Pd().M(90, 30).L(230, 30).Q(240, 90, 230, 130).L(90, 130).Q(80, 90, 90, 30).Z(), "cloud", "light"));
  // Jars stand on the deck: 118 + 32 = 150, the hull's top edge, and the bale's 124 + 26 gives the
  // same. They start at x 60, 84 and 108, each 18 wide, leaving gaps of 6.
  for (int i = 0; i < 3; ++i) p.push_back(rect(numbered("jar", i + 1), 60 + i * 24, 118, 18, 32, "rust", "body", 8));
  p.push_back(rect("bale", 220, 124, 50, 26, "cloth", "shade", 3));
  return make("merchant-ship", "a round-bellied merchant ship with one square sail, jars and bales on deck", 320, 220, {"ship", "sea", "trade"}, p);
}

Drawing moon() {
  std::vector<Part> p;
  // The outer edge runs from (100, 10) down the left to (190, 130), then the last curve returns to
  // the start inside it. That returning curve hollows out the crescent; flattening it fattens the
  // moon.
  p.push_back(path("crescent", Pd().M(100, 10).C(30, 20, 10, 130, 90, 170).C(150, 190, 190, 150, 190, 130).C(100, 150, 60, 60, 100, 10).Z(), "snow", "body"));
  p.push_back(circ("crater", 56, 110, 8, "snow", "shade"));
  return make("moon", "a pale crescent moon", 200, 180, {"sky", "night"}, p);
}

Drawing motor() {
  std::vector<Part> p;
  p.push_back(rect("housing", 40, 40, 160, 120, "metal", "body", 16));
  // Six fins start at x 56 to 166, the last ending at 176, well within the housing's 40 to 200.
  // They run from y 30 to 170 and so stick out 10 above and below the housing.
  for (int i = 0; i < 6; ++i) p.push_back(rect(numbered("fin", i + 1), 56 + i * 22, 30, 10, 140, "metal", "shade", 3));
  p.push_back(rect("shaft", 200, 92, 60, 16, "zinc", "body"));
  p.push_back(rect("feet", 30, 160, 180, 16, "dark", "body", 3));
  p.push_back(rect("box", 80, 6, 60, 26, "metal", "shade", 3));
  // The wire leaves the left side of the box at (80, 20) and ends at (0, 40), the "power" point.
  // The "shaft" point is likewise the middle of the shaft's right end: 200 + 60 across and 92 + 8
  // down.
  p.push_back(stroke("wire", Pd().M(80, 20).Q(20, 20, 0, 40), "dark", "ink", 4));
  return make("motor", "an electric motor with cooling fins and a shaft", 260, 176, {"machine", "energy"}, p,
              {{"power", {0, 40}}, {"shaft", {260, 100}}});
}

Drawing mountain() {
  std::vector<Part> p;
  p.push_back(path("rock", Pd::poly({{0, 220}, {120, 20}, {170, 90}, {200, 60}, {300, 220}}), "stone", "body"));
  // Shade and snow both reuse the rock's summit (120, 20), and the shade also its left corner (0,
  // 220). Moving the peak means editing three polygons together.
  p.push_back(path("shade", Pd::poly({{120, 20}, {150, 220}, {0, 220}}), "stone", "shade"));
  p.push_back(path("snow", Pd::poly({{120, 20}, {150, 70}, {132, 62}, {116, 78}, {100, 54}}), "snow", "light"));
  return make("mountain", "a rocky mountain with a snowy peak", 300, 220, {"landscape", "mountain"}, p);
}

Drawing mug() {
  std::vector<Part> p;
  // The handle's outline starts at x 140, 10 inside the body's right edge at 150, so the two join
  // without a gap. It runs out along the far edge and back along the nearer one, leaving the
  // finger hole open.
  p.push_back(path("handle", Pd().M(140, 50).Q(190, 50, 190, 100).Q(190, 150, 140, 150).L(140, 132).Q(172, 130, 172, 100).Q(172, 68, 140, 68).Z(), "cold", "shade"));
  p.push_back(rect("body", 20, 30, 130, 150, "cold", "body", 12));
  p.push_back(ell("drink", 85, 34, 60, 8, "earth", "shade"));
  p.push_back(stroke("steam", Pd().M(70, 20).Q(60, 4, 76, -6).M(100, 20).Q(90, 4, 106, -6), "cloud", "shade", 3));
  return make("mug", "a big blue mug of hot coffee", 200, 190, {"kitchen", "coffee"}, p);
}

// False draws one toadstool, true the cluster of three. The spots of the first zigzag like the
// apples of the leafy tree: y is 50 for even i and 74 for odd.
Drawing mushroom(bool two) {
  std::vector<Part> p;
  if (!two) {
    p.push_back(path("stalk", Pd().M(60, 180).Q(66, 120, 68, 90).L(92, 90).Q(94, 120, 100, 180).Z(), "cloud", "body"));
    p.push_back(path("cap", Pd().M(0, 100).Q(0, 10, 80, 10).Q(160, 10, 160, 100).Z(), "hot", "body"));
    for (int i = 0; i < 5; ++i) p.push_back(circ(numbered("spot", i + 1), 30 + i * 25, 50 + (i % 2) * 24, 8, "snow", "light"));
    return make("mushroom", "a red toadstool with white spots", 160, 180, {"plant", "forest"}, p);
  }
  for (int i = 0; i < 3; ++i) {
    // The middle mushroom is the tall one: h is 60, 100, 60 at x 40, 90, 140. Stalks end at y 180
    // whatever h is, because their top is 180 - h. For i = 1 the stalk spans 80 to 180 and the
    // cap's rim lies at 184 - 100 = 84, overlapping the stalk by 4.
    const double x = 40 + i * 50, h = 60 + (i % 2) * 40;
    p.push_back(rect(numbered("stalk", i + 1), x - 8, 180 - h, 16, h, "cloud", "body", 4));
    p.push_back(path(numbered("cap", i + 1), Pd().M(x - 30, 184 - h).Q(x, 150 - h, x + 30, 184 - h).Z(), "earth", "body"));
  }
  return make("mushroom-2", "a cluster of three brown mushrooms", 180, 180, {"plant", "forest"}, p);
}

Drawing needle() {
  std::vector<Part> p;
  p.push_back(path("needle", Pd::poly({{10, 46}, {250, 40}, {260, 44}, {250, 48}}), "metal", "body"));
  p.push_back(ell("eye", 30, 45, 8, 2, "cloud", "light"));
  // The thread begins at (30, 45), the very centre of the eye.
  p.push_back(stroke("thread", Pd().M(30, 45).Q(60, 90, 120, 70).Q(180, 50, 200, 90), "hot", "ink", 2));
  return make("needle", "a sewing needle with red thread through its eye", 270, 100, {"tool", "sewing"}, p);
}

Drawing net() {
  std::vector<Part> p;
  p.push_back(stroke("rope", Pd().M(10, 20).Q(140, 40, 270, 20), "earth", "body", 6));
  Pd mesh;
  // Nine lines hang from the rope and draw together, their tops spread over x 20 to 260 and their
  // ends over 60 to 220. The sine gives the top edge a sag: 0.4 * 8 = 3.2 is about pi, so y starts
  // at 24, reaches about 30 at i = 4 and is back near 24 at i = 8. Changing the count calls for a
  // new factor.
  for (int i = 0; i <= 8; ++i) mesh.M(20 + i * 30, 24 + std::sin(i * 0.4) * 6).L(60 + i * 20, 180);
  // The cross lines shrink by 10 at each end per step to follow the slanting sides: j = 1 runs
  // from x 30 to 250 at y 60, j = 4 from 60 to 220 at y 168. Both loops add to the same mesh,
  // which is pushed once as a single part.
  for (int j = 1; j <= 4; ++j) mesh.M(20 + j * 10, 24 + j * 36).L(260 - j * 10, 24 + j * 36);
  p.push_back(stroke("mesh", mesh, "earth", "shade", 2));
  for (int i = 0; i < 4; ++i) p.push_back(circ(numbered("float", i + 1), 40 + i * 66, 20, 9, "sun"));
  return make("net", "a fishing net hanging from a rope with cork floats", 280, 190, {"sea", "fishing"}, p);
}

Drawing oliveTree() {
  std::vector<Part> p;
  p.push_back(path("trunk", Pd().M(80, 300).C(70, 250, 120, 230, 96, 170).L(112, 170).C(140, 220, 110, 250, 130, 300).Z(), "wood", "body").mk("bark"));
  p.push_back(leafyCrown("crown", 110, 110, 100, 70, seedOf("olive"), "plant").op(0.9));
  // Nine olives move 18 to the right each time while i % 3 cycles y through 90, 114 and 138,
  // giving three slanting rows.
  for (int i = 0; i < 9; ++i) p.push_back(ell(numbered("olive", i + 1), 40 + i * 18, 90 + (i % 3) * 24, 4, 6, "dark"));
  return make("olive-tree", "a gnarled olive tree with grey-green leaves and dark olives", 220, 300, {"plant", "tree", "greece"}, p, {{"foot", {105, 300}}});
}

Drawing orator() {
  PersonLook look;
  look.cloth = "athens";
  look.armUp = true;
  // The figure's foot height 172 lies 2 below the step's top edge at 170, so the speaker stands on
  // the marble rather than above it. The same (60, 172) is returned as "feet".
  std::vector<Part> p = {rect("step", 10, 170, 100, 30, "marble", "body", 2), person("orator", 60, 172, 160, look)};
  return make("orator", "a speaker on a marble step, arm raised as he speaks", 120, 200, {"people", "greece", "speech"}, p,
              {{"head", {60, 26}}, {"feet", {60, 172}}});
}

Drawing outdoorUnit() {
  std::vector<Part> p;
  p.push_back(rect("case", 0, 0, 300, 200, "metal", "body", 8));
  p.push_back(circ("grille", 110, 100, 76, "dark", "shade").mk("hatch"));
  // The three blades meet at (110, 100), the grille's centre, and the last two arguments of
  // spinning repeat that point. Move the grille and the blades, the spin centre and the circle
  // must change together. The outline stays within about 64 of the centre, inside the grille's
  // radius of 76.
  p.push_back(path("blades", Pd().M(110, 100).L(100, 40).Q(130, 40, 110, 100).L(170, 110).Q(160, 136, 110, 100).L(70, 150).Q(50, 130, 110, 100).Z(), "metal", "light").spinning(180, 110, 100));
  p.push_back(rect("side", 210, 20, 76, 160, "metal", "shade", 4));
  // Each valve is 14 square and ends at the case's right edge, x 300. Their middles, 130 + 7 and
  // 160 + 7, give the "out" and "in" points at y 137 and 167.
  p.push_back(rect("valve.A", 286, 130, 14, 14, "bronze", "body"));
  p.push_back(rect("valve.B", 286, 160, 14, 14, "bronze", "body"));
  return make("outdoor-unit", "the outdoor unit of a heat pump: a box with a big fan", 300, 200, {"heating", "machine", "air"}, p,
              {{"out", {300, 137}}, {"in", {300, 167}}, {"air", {0, 100}}});
}

Drawing oven() {
  std::vector<Part> p;
  p.push_back(path("dome", Pd().M(10, 200).L(10, 120).Q(10, 20, 130, 20).Q(250, 20, 250, 120).L(250, 200).Z(), "stone", "body").mk("brick"));
  p.push_back(path("mouth", Pd().M(80, 200).L(80, 140).Q(80, 100, 130, 100).Q(180, 100, 180, 140).L(180, 200).Z(), "dark", "body"));
  // The fire's base, x 96 to 164, stays inside the mouth's 80 to 180 and shares its floor at y
  // 200.
  p.push_back(path("fire", Pd().M(96, 200).Q(100, 160, 116, 150).Q(120, 176, 130, 140).Q(142, 170, 150, 150).Q(166, 176, 164, 200).Z(), "hot", "hot"));
  p.push_back(rect("chimney", 170, 0, 30, 40, "stone", "shade"));
  return make("oven", "a domed brick bread oven with a fire inside", 260, 200, {"bakery", "heating", "fire"}, p, {{"smoke", {185, 0}}, {"mouth", {130, 200}}});
}

Drawing parcel() {
  std::vector<Part> p;
  p.push_back(rect("box", 10, 40, 200, 130, "earth", "body", 4));
  // Depth is faked with one offset, 40 right and 30 up, applied to the front's corners: (10, 40)
  // becomes (50, 10) and (210, 170) becomes (250, 140). Lid and side must use the same offset to
  // share the edge from (210, 40) to (250, 10).
  p.push_back(path("lid", Pd::poly({{10, 40}, {50, 10}, {250, 10}, {210, 40}}), "earth", "light"));
  p.push_back(path("side", Pd::poly({{210, 40}, {250, 10}, {250, 140}, {210, 170}}), "earth", "shade"));
  p.push_back(rect("tape", 100, 40, 20, 130, "warm", "body"));
  p.push_back(rect("label", 30, 120, 60, 36, "cloud", "light", 2));
  return make("parcel", "a cardboard parcel taped shut with a label", 260, 180, {"post", "delivery"}, p);
}

// As with the leafy trees, kinds 1 and 2 are tested and any other value yields the last form, here
// the heap "pebble-3".
Drawing pebble(int kind) {
  std::vector<Part> p;
  if (kind == 1) {
    p.push_back(path("stone", Pd::blob({{10, 60}, {50, 20}, {120, 24}, {150, 60}, {110, 90}, {40, 90}}), "stone", "body"));
    p.push_back(ell("shine", 60, 44, 20, 6, "stone", "light").st("none"));
    return make("pebble", "a smooth grey pebble", 160, 100, {"stone", "nature"}, p);
  }
  if (kind == 2) {
    p.push_back(path("stone", Pd::blob({{20, 80}, {40, 20}, {90, 10}, {120, 50}, {100, 90}}), "earth", "body"));
    p.push_back(stroke("band", Pd().M(34, 40).Q(70, 60, 116, 44), "cloud", "light", 4));
    return make("pebble-2", "a round brown pebble with a white band", 140, 100, {"stone", "nature"}, p);
  }
  p.push_back(path("stone.A", Pd::blob({{10, 80}, {30, 50}, {80, 50}, {90, 80}}), "stone", "shade"));
  p.push_back(path("stone.B", Pd::blob({{80, 80}, {100, 40}, {150, 40}, {160, 80}}), "stone", "body"));
  // The third stone's lower points, y 46 to 50, come down to the tops of the other two, at 50 and
  // 40, so it rests across them.
  p.push_back(path("stone.C", Pd::blob({{60, 50}, {80, 14}, {120, 16}, {120, 46}}), "earth", "body"));
  return make("pebble-3", "a little heap of three pebbles", 170, 90, {"stone", "nature"}, p);
}

Drawing peel() {
  std::vector<Part> p;
  p.push_back(path("blade", Pd().M(10, 30).Q(10, 10, 40, 10).L(120, 10).Q(140, 10, 140, 30).L(140, 70).Q(140, 90, 120, 90).L(40, 90).Q(10, 90, 10, 70).Z(), "wood", "body"));
  // The handle is centred on the blade: 42 + 8 = 50, halfway between the blade's edges at y 10 and
  // 90. It starts at x 140, the blade's right edge.
  p.push_back(rect("handle", 140, 42, 200, 16, "wood", "shade", 6));
  p.push_back(ell("loaf", 74, 40, 46, 20, "warm", "body"));
  return make("peel", "a baker's wooden peel carrying a loaf", 340, 100, {"bakery", "tool"}, p);
}

Drawing persianSoldier() {
  PersonLook look;
  look.cloth = "persia";
  look.cap = true;
  look.spear = true;
  look.shield = true;
  look.shieldRole = "wood";
  // The look is filled in before this call because person receives it as an argument. The parts
  // list holds the single figure, whose foot position (60, 198) is repeated as "feet".
  return make("persian-soldier", "a Persian soldier in a purple tunic and soft cap, with spear and wicker shield", 120, 200, {"people", "army", "persia"},
              {person("soldier", 60, 198, 190, look)}, {{"head", {60, 24}}, {"feet", {60, 198}}});
}

Drawing phone() {
  std::vector<Part> p;
  p.push_back(rect("case", 10, 10, 100, 190, "dark", "body", 16));
  p.push_back(rect("screen", 18, 30, 84, 146, "sky", "light", 4));
  p.push_back(circ("button", 60, 188, 6, "metal", "shade"));
  // Three icons of 18 with gaps of 8, from x 26 to 96, leave 8 on the left and 6 on the right of
  // the screen, which spans 18 to 102. Only the middle one, i == 1, is "good".
  for (int i = 0; i < 3; ++i) p.push_back(rect(numbered("app", i + 1), 26 + i * 26, 44, 18, 18, i == 1 ? "good" : "hot", "body", 4));
  return make("phone", "a smartphone with a lit screen", 120, 210, {"device", "home"}, p);
}

Drawing pineDrawing(bool two) {
  // Both trees stand at (80, 300), the returned "foot". The slim one passes five tiers and its own
  // colour, the broad one three and leaves the colour to pine's default.
  std::vector<Part> p = two ? pine(80, 300, 110, 290, 5, "good") : pine(80, 300, 150, 280, 3);
  // The snow is fitted to the slim tree by hand: its tip at y 12 sits just under the treetop at
  // 300 - 290 = 10. The broad tree, 280 high, gets none.
  if (two) p.push_back(path("snow", Pd::poly({{80, 12}, {96, 40}, {64, 40}}), "snow", "light"));
  return make(two ? "pine-2" : "pine", two ? "a slim dark fir with a dusting of snow at the top" : "a broad pine of three green tiers",
              160, 300, {"plant", "tree", "forest"}, p, {{"foot", {80, 300}}});
}

Drawing pipe() {
  std::vector<Part> p;
  p.push_back(rect("run", 0, 40, 300, 40, "metal", "body"));
  p.push_back(rect("shine", 0, 46, 300, 6, "metal", "light").st("none"));
  p.push_back(rect("flange.L", 90, 30, 16, 60, "metal", "shade", 2));
  p.push_back(rect("flange.R", 194, 30, 16, 60, "metal", "shade", 2));
  // "in" and "out" lie at both ends of the run at y 60, the middle of the pipe (40 plus half of
  // 40). The flanges, 30 to 90, are centred on that height as well.
  return make("pipe", "a straight steel pipe with two flanged joints", 300, 120, {"pipe", "water", "machine"}, p,
              {{"in", {0, 60}}, {"out", {300, 60}}});
}

Drawing plant() {
  std::vector<Part> p;
  for (int i = 0; i < 7; ++i) {
    // Seven angles fan out almost evenly about the upright: -70, -47, -24, -1, 22, 45, 68.
    const double a = -70 + i * 23;
    // Each leaf is built with its lower tip at its own origin, since the centre is at -50 and the
    // half-height is 50. Placing it at (100, 150) puts that tip on the middle of the pot's rim.
    // Odd leaves take the darker tone so that neighbours can be told apart.
    p.push_back(ell(numbered("leaf", i + 1), 0, -50, 14, 50, "plant", i % 2 ? "shade" : "body").place(100, 150).tn(a));
  }
  p.push_back(path("pot", Pd::poly({{60, 150}, {140, 150}, {130, 220}, {70, 220}}), "cloud", "body"));
  return make("plant", "a leafy house plant in a white pot", 200, 220, {"plant", "home"}, p);
}

Drawing pointer() {
  std::vector<Part> p;
  // Head and tail are one closed outline, starting at the tip (10, 10).
  p.push_back(path("arrow", Pd::poly({{10, 10}, {10, 150}, {46, 116}, {74, 180}, {96, 170}, {68, 108}, {116, 108}}), "dark", "body"));
  return make("pointer", "a mouse pointer arrow", 130, 190, {"screen", "sign"}, p);
}

Drawing pot() {
  std::vector<Part> p;
  p.push_back(rect("handle.L", 0, 70, 30, 16, "dark", "body", 6));
  p.push_back(rect("handle.R", 210, 70, 30, 16, "dark", "body", 6));
  // The body spans x 24 to 216, so it overlaps each handle by 6, and its top at y 60 lies 4 above
  // the lid's lower edge. Its base, 60 + 120, gives the "bottom" point at y 180.
  p.push_back(rect("body", 24, 60, 192, 120, "metal", "body", 10));
  p.push_back(rect("lid", 20, 48, 200, 16, "metal", "shade", 6));
  p.push_back(circ("knob", 120, 42, 10, "dark"));
  p.push_back(stroke("steam", Pd().M(90, 36).Q(80, 20, 96, 6).M(150, 36).Q(140, 20, 156, 6), "cloud", "shade", 3));
  return make("pot", "a cooking pot with a lid, steam rising", 240, 190, {"kitchen", "heating"}, p, {{"bottom", {120, 180}}});
}

Drawing pump() {
  std::vector<Part> p;
  // Both pipes run 10 into the casing, whose circle covers 50 to 210 each way, so the joints show
  // no gap. Their centre lines pass through 130, the casing's centre, and their outer ends give
  // the "in" and "out" points.
  p.push_back(rect("in", 0, 110, 60, 40, "metal", "shade"));
  p.push_back(rect("out", 110, 0, 40, 60, "metal", "shade"));
  p.push_back(circ("casing", 130, 130, 80, "cold", "body"));
  // The gear's centre and the spin centre must both stay at (130, 130), shared with casing and
  // hub, or the wheel would wobble off its axle.
  p.push_back(path("impeller", Pd::gear(130, 130, 40, 6), "metal", "light").spinning(240, 130, 130));
  p.push_back(circ("hub", 130, 130, 10, "dark"));
  p.push_back(rect("foot", 60, 200, 140, 20, "dark", "body", 3));
  return make("pump", "a round water pump: water in at the side, out at the top", 220, 220, {"pump", "water", "machine"}, p,
              {{"in", {0, 130}}, {"out", {130, 0}}});
}

}  // namespace

// Appends to lib without clearing it, and is the one way into the functions above, which the
// unnamed namespace hides from other files. Entries follow name order with a hyphenated longer
// name ahead of its stem: "lamp-post-2", "lamp-post", "lamp". That is why true comes before false
// and kinds 2 and 3 before 1. A new drawing needs its line here, or it never reaches the library.
void addPlainD(Library& lib) {
  lib.push_back(lampPost(true));
  lib.push_back(lampPost(false));
  lib.push_back(lamp());
  lib.push_back(leaf(true));
  lib.push_back(leaf(false));
  lib.push_back(leafyTree(2));
  lib.push_back(leafyTree(3));
  lib.push_back(leafyTree(1));
  lib.push_back(lectern());
  lib.push_back(lightbulb());
  lib.push_back(loaf());
  lib.push_back(mapPin());
  lib.push_back(merchantShip());
  lib.push_back(moon());
  lib.push_back(motor());
  // The paper version is made from a mountain of its own, built by a separate call, and goes in
  // under the name passed here, next to the plain one.
  lib.push_back(cutPaper(mountain(), "mountain-deduv", "a snowy mountain cut from deduv"));
  lib.push_back(mountain());
  lib.push_back(mug());
  lib.push_back(mushroom(true));
  lib.push_back(mushroom(false));
  lib.push_back(needle());
  lib.push_back(net());
  lib.push_back(oliveTree());
  lib.push_back(orator());
  lib.push_back(outdoorUnit());
  lib.push_back(oven());
  lib.push_back(parcel());
  lib.push_back(pebble(2));
  lib.push_back(pebble(3));
  lib.push_back(pebble(1));
  lib.push_back(peel());
  lib.push_back(persianSoldier());
  lib.push_back(phone());
  lib.push_back(pineDrawing(true));
  lib.push_back(pineDrawing(false));
  lib.push_back(pipe());
  lib.push_back(plant());
  lib.push_back(pointer());
  lib.push_back(pot());
  lib.push_back(pump());
}

}  // namespace libgen
