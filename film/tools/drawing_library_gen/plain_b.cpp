// Plain drawings, cloud to flask.
#include <cmath>
#include <numbers>
#include <string>

#include "pieces.h"

namespace libgen {

namespace {

// Builds a set of small flat pictures out of named shapes and hands them to the library. Each
// builder writes its geometry as fixed coordinates in a box whose width and height it passes to
// make, with the origin at the top left and y growing downward. Parts are listed from back to
// front, so the order of the push_back calls decides what covers what. A builder may also give
// named points such as "top", which repeat part coordinates by hand and must be moved along with
// them. The builders share no state; addPlainB at the end runs them and fixes the order of the
// entries.
Drawing cloud() {
  return make("cloud", "a fluffy white cloud with a flat, shaded underside", 260, 140, {"weather", "sky"},
              {path("cloud", Pd().M(30, 120).Q(4, 118, 10, 92).Q(14, 66, 48, 70).Q(54, 30, 96, 34).Q(120, 6, 156, 24)
                                 .Q(196, 16, 204, 56).Q(250, 58, 250, 94).Q(250, 122, 220, 120).Z(), "cloud", "body"),
               path("underside", Pd().M(30, 120).Q(20, 112, 24, 104).Q(130, 116, 240, 100).Q(240, 118, 220, 120).Z(), "cloud", "shade")
                   .st("none")});
}

Drawing coffeePlant() {
  std::vector<Part> p;
  p.push_back(rect("stem", 96, 40, 10, 200, "wood", "body", 4));
  // Five tiers are laid from the top down, and the reach grows with depth to give the shrub its
  // shape: tier 0 sits at y 60 with a reach of 40, tier 4 at y 204 with a reach of 88. With the
  // stem at about x 100, the widest branches end at 12 and 190, inside the width of 200.
  for (int i = 0; i < 5; ++i) {
    const double y = 60 + i * 36;
    const double span = 40 + i * 12;
    p.push_back(stroke("branch.L" + std::to_string(i + 1), Pd().M(100, y + 10).Q(100 - span / 2, y - 4, 100 - span, y + 6), "wood", "body", 3));
    // The right branch starts 4 lower than the left one, so the two sides of a tier do not mirror
    // each other exactly.
    p.push_back(stroke("branch.R" + std::to_string(i + 1), Pd().M(102, y + 14).Q(102 + span / 2, y, 102 + span, y + 10), "wood", "body", 3));
    // Leaves sit at 80% of the reach, near the branch tip: in the first tier that is x 68 on the
    // left and 134 on the right.
    p.push_back(ell("leaf.L" + std::to_string(i + 1), 100 - span * 0.8, y - 6, 18, 8, "plant").tn(0));
    p.push_back(ell("leaf.R" + std::to_string(i + 1), 102 + span * 0.8, y - 2, 18, 8, "plant", "shade"));
    for (int k = 0; k < 3; ++k) {
      // The number i * 3 + k + 1 runs from 1 to 15 without repeats, so the ids stay distinct on
      // each side. Cherries start at 40% of the reach and step 7 outward, for the first tier at x
      // 84, 77 and 70, with the middle one 4 lower. Only the middle cherry on the left takes the
      // second colour.
      p.push_back(circ("cherry.L" + std::to_string(i * 3 + k + 1), 100 - span * 0.4 - k * 7, y + 8 + (k % 2) * 4, 4.5, k == 1 ? "sun" : "hot"));
      p.push_back(circ("cherry.R" + std::to_string(i * 3 + k + 1), 104 + span * 0.4 + k * 7, y + 12 + (k % 2) * 4, 4.5, "hot"));
    }
  }
  p.push_back(ell("leaf-top", 101, 36, 10, 18, "plant"));
  p.push_back(ell("soil", 100, 240, 60, 8, "earth"));
  return make("coffee-plant", "a coffee shrub with paired leaves and clusters of red and yellow cherries along its branches", 200, 250,
              {"coffee", "plant", "farm"}, p);
}

Drawing coil() {
  std::vector<Part> p;
  // The core goes in before the turns, so that the wire appears to pass in front of it. The turns
  // reach from y 56 to 124 and so stick out past the core, which spans 70 to 110.
  p.push_back(rect("core", 30, 70, 220, 40, "metal", "shade", 6));
  for (int i = 0; i < 9; ++i) {
    // The centres run from x 52 to 228. With a half width of 9 the winding covers 43 to 237, and
    // that is why the leads below start at 44 and 236; a change of count or spacing means moving
    // them too.
    const double x = 52 + i * 22;
    p.push_back(ell("turn" + std::to_string(i + 1), x, 90, 9, 34, "rust", "body").st("shade").w(1.5));
    p.push_back(ell("glint" + std::to_string(i + 1), x - 3, 78, 2.5, 10, "rust", "light").st("none"));
  }
  p.push_back(stroke("lead.L", Pd().M(44, 70).Q(24, 40, 10, 30), "rust", "body", 4));
  p.push_back(stroke("lead.R", Pd().M(236, 110).Q(256, 140, 270, 150), "rust", "body", 4));
  // The two named points are the free ends of the leads, copied from the last coordinates of the
  // strokes above.
  return make("coil", "a copper wire coil wound round an iron core, leads at both ends", 280, 180, {"electric", "magnet"}, p,
              {{"in", {10, 30}}, {"out", {270, 150}}});
}

Drawing coin() {
  std::vector<Part> p;
  p.push_back(circ("rim", 80, 80, 70, "sun", "shade"));
  p.push_back(circ("face", 80, 80, 58, "sun", "body"));
  // This circle has no fill and only an outline. A filled one would hide most of the face pushed
  // just before it.
  p.push_back(circ("ring", 80, 80, 50, "sun", "none").st("shade").w(2));
  p.push_back(path("owl", Pd().M(66, 60).Q(80, 40, 94, 60).L(98, 100).Q(80, 114, 62, 100).Z(), "sun", "shade"));
  p.push_back(circ("eye.L", 73, 66, 5, "sun", "light"));
  p.push_back(circ("eye.R", 87, 66, 5, "sun", "light"));
  // The highlight is drawn around 0, 0 and moved afterwards, so that the tilt of -45 turns it
  // about its own middle instead of swinging it across the coin.
  p.push_back(ell("shine", 0, 0, 14, 7, "sun", "light").place(50, 48).tn(-45).st("none"));
  return make("coin", "a gold coin stamped with an owl", 160, 160, {"money", "greek"}, p);
}

Drawing column() {
  std::vector<Part> p;
  // Neighbouring blocks overlap by 2 units, so no gap shows at the joints: the base ends at 342
  // over a plinth starting at 340, and the neck ends at 62 over a shaft starting at 60.
  p.push_back(rect("plinth", 10, 340, 120, 20, "marble", "shade"));
  p.push_back(rect("base", 20, 324, 100, 18, "marble", "body", 4));
  p.push_back(path("shaft", Pd::poly({{34, 324}, {106, 324}, {100, 60}, {40, 60}}), "marble", "body"));
  // The flutes lean inward to follow the taper of the shaft. They are 13 apart at the foot and
  // 11.5 at the head, so they run from 44 to 96 below and from 47 to 93 above, leaving margins of
  // 10 and 7 on both sides.
  for (int i = 0; i < 5; ++i)
    p.push_back(stroke("flute" + std::to_string(i + 1), Pd().M(44 + i * 13, 318).L(47 + i * 11.5, 66), "marble", "shade", 2));
  p.push_back(rect("neck", 36, 48, 68, 14, "marble", "shade"));
  p.push_back(path("capital", Pd().M(12, 30).L(128, 30).L(128, 36).Q(116, 52, 104, 48).L(36, 48).Q(24, 52, 12, 36).Z(), "marble", "body"));
  p.push_back(circ("volute.L", 20, 40, 9, "marble", "shade"));
  p.push_back(circ("volute.R", 120, 40, 9, "marble", "shade"));
  p.push_back(rect("abacus", 6, 14, 128, 16, "marble", "light"));
  return make("column", "a fluted Greek column with a scrolled capital", 140, 360, {"greek", "building", "stone"}, p,
              {{"top", {70, 14}}, {"bottom", {70, 360}}});
}

Drawing compressor() {
  std::vector<Part> p;
  p.push_back(rect("skid", 10, 190, 260, 14, "dark", "body"));
  // The corner radius of 40 is half the height of 80, which turns the short sides into full half
  // circles and makes the rectangle read as a tank.
  p.push_back(rect("tank", 20, 110, 200, 80, "hot", "body", 40));
  p.push_back(rect("tank-shine", 50, 122, 140, 10, "hot", "light", 5).st("none"));
  p.push_back(rect("motor", 30, 62, 90, 46, "metal", "body", 14));
  for (int i = 0; i < 7; ++i)
    p.push_back(stroke("fin" + std::to_string(i + 1), Pd().M(44 + i * 11, 66).L(44 + i * 11, 104), "metal", "shade", 2));
  p.push_back(rect("belt-guard", 120, 54, 30, 60, "warm", "body", 8));
  p.push_back(rect("pump", 150, 54, 66, 56, "metal", "shade", 6));
  p.push_back(rect("pump-head", 144, 38, 78, 18, "metal", "body", 4));
  for (int i = 0; i < 4; ++i)
    p.push_back(stroke("pump-fin" + std::to_string(i + 1), Pd().M(160 + i * 14, 62).L(160 + i * 14, 104), "metal", "line", 2));
  p.push_back(circ("gauge", 246, 140, 16, "cloud"));
  p.push_back(stroke("needle", Pd().M(246, 140).L(254, 130), "dark", "ink", 2));
  // The pipe is one stroke in two pieces. It stops at the lower edge of the gauge (140 + 16 = 156)
  // and resumes at its right edge (246 + 16 = 262), so it seems to pass behind the dial without
  // crossing its face.
  p.push_back(stroke("outlet", Pd().M(220, 150).L(246, 150).L(246, 156).M(262, 140).L(278, 140), "metal", "shade", 6));
  p.push_back(circ("wheel.L", 44, 200, 12, "dark"));
  p.push_back(circ("wheel.R", 196, 200, 12, "dark"));
  // Each point lies on the edge of a part: "in" is the middle of the pump head's top (144 + 78 / 2
  // = 183), "out" is the end of the outlet stroke, and "power" is halfway down the motor's left
  // side.
  return make("compressor", "an air compressor: a red tank on a skid, an electric motor and a belt guard, a pressure gauge and outlet", 280, 212,
              {"machine", "air", "energy"}, p, {{"in", {183, 38}}, {"out", {278, 140}}, {"power", {30, 85}}});
}

// The three variants share only the ground strip, the 320 by 244 box and the closing make call;
// walls, roof and openings come from the branch. The kind must be 1, 2 or 3, because it also
// indexes the name tables below without a check.
Drawing cottage(int kind) {
  std::vector<Part> p;
  const std::string wall = kind == 1 ? "house" : kind == 2 ? "stone" : "wood";
  const std::string roof = kind == 3 ? "plant" : "roof";
  if (kind == 1) {
    p.push_back(rect("walls", 40, 110, 240, 130, wall, "body"));
    p.push_back(path("roof", Pd().M(20, 120).L(160, 30).L(300, 120).Z(), roof, "body").mk("tiles"));
    p.push_back(rect("chimney", 220, 40, 24, 50, "stone", "body").mk("brick"));
    p.push_back(rect("door", 140, 160, 40, 80, "wood", "shade", 4));
    p.push_back(rect("window.L", 66, 140, 44, 40, "glass", "body").st("ink"));
    p.push_back(rect("window.R", 210, 140, 44, 40, "glass", "body"));
    // One stroke holds the bars of both windows: each pair of lines crosses at the middle of its
    // 44 by 40 pane, at (88, 160) and (232, 160). Moving a window means moving its half of this
    // path.
    p.push_back(stroke("panes", Pd().M(88, 140).L(88, 180).M(66, 160).L(110, 160).M(232, 140).L(232, 180).M(210, 160).L(254, 160), "wood", "body", 2));
  } else if (kind == 2) {
    p.push_back(rect("walls", 60, 100, 200, 140, wall, "body").mk("stone"));
    p.push_back(path("roof", Pd().M(40, 110).Q(70, 50, 160, 40).Q(250, 50, 280, 110).Z(), "earth", "light").mk("grass"));
    // The arch runs from 180 to 360 degrees around (160, 180), which passes over the top because y
    // grows downward. With radius 20 it begins at x 140, where the left jamb ends, and finishes at
    // x 180, where the right one starts.
    p.push_back(path("door", Pd().M(140, 240).L(140, 180).arc(160, 180, 20, 180, 360, true).L(180, 240).Z(), "wood", "shade"));
    p.push_back(rect("window", 84, 150, 36, 32, "glass", "body"));
    p.push_back(rect("shutter", 76, 150, 8, 32, "good", "body"));
    p.push_back(rect("window2", 206, 150, 36, 32, "glass", "body"));
  } else {
    p.push_back(rect("walls", 70, 120, 180, 120, wall, "body").mk("grain"));
    p.push_back(path("roof", Pd().M(50, 130).L(160, 20).L(270, 130).Z(), "roof", "shade"));
    p.push_back(path("ivy", Pd().M(70, 240).Q(60, 180, 90, 150).Q(110, 170, 100, 240).Z(), "plant", "body"));
    p.push_back(rect("door", 190, 170, 36, 70, "wood", "shade", 3));
    p.push_back(circ("attic", 160, 84, 16, "glass"));
    p.push_back(rect("window", 120, 160, 40, 36, "glass", "body"));
  }
  // The ground comes last and begins at 236, so it covers the lowest 4 units of walls and door,
  // which end at 240.
  p.push_back(rect("ground", 10, 236, 300, 8, "land", "body"));
  // Slot 0 is an empty filler that lets kind index both tables directly; the two must stay in
  // step.
  const char* names[] = {"", "cottage", "cottage-2", "cottage-3"};
  const char* abouts[] = {"", "a small country cottage with a tiled red roof, a chimney and two windows",
                          "a low stone cottage with a turf roof and an arched door",
                          "a narrow wooden cottage with a steep roof, an attic window and ivy"};
  // The door point is the middle of the doorstep: 140 + 40 / 2 = 160 for the first two kinds, and
  // 190 + 36 / 2 = 208 for the third, whose door stands to the right.
  return make(names[kind], abouts[kind], 320, 244, {"building", "home"}, p, {{"door", {kind == 3 ? 208.0 : 160.0, 240}}});
}

Drawing cradle() {
  std::vector<Part> p;
  p.push_back(path("rocker", Pd().M(20, 150).Q(120, 190, 220, 150).L(220, 160).Q(120, 200, 20, 160).Z(), "wood", "shade"));
  p.push_back(path("basket", Pd().M(30, 70).L(210, 70).L(196, 150).Q(120, 166, 44, 150).Z(), "wood", "body").mk("grain"));
  p.push_back(path("hood", Pd().M(30, 70).Q(30, 16, 90, 16).L(90, 70).Z(), "cloth", "body"));
  p.push_back(ell("blanket", 130, 76, 70, 12, "warm", "light"));
  // The head follows the hood and the blanket in the list, so neither of them covers it.
  p.push_back(circ("baby-head", 100, 64, 14, "skin"));
  return make("cradle", "a wooden rocking cradle with a hood and a baby tucked in", 240, 180, {"home", "baby", "furniture"}, p);
}

Drawing crate() {
  std::vector<Part> p;
  p.push_back(rect("box", 0, 0, 100, 100, "wood", "body").mk("grain"));
  p.push_back(rect("rim.T", 0, 0, 100, 13, "wood", "shade"));
  p.push_back(rect("rim.B", 0, 87, 100, 13, "wood", "shade"));
  p.push_back(rect("rim.L", 0, 0, 13, 100, "wood", "shade"));
  p.push_back(rect("rim.R", 87, 0, 13, 100, "wood", "shade"));
  // The brace is a 45 degree band with its two ends cut to fit the inner corners. Every corner
  // keeps to the range 13 to 87, the inside of the 13 wide rim, so a new rim width has to be
  // carried into these points.
  p.push_back(path("brace", Pd::poly({{13, 13}, {26, 13}, {87, 74}, {87, 87}, {74, 87}, {13, 26}}), "wood", "shade"));
  return make("crate", "a square wooden shipping crate with a diagonal brace", 100, 100, {"container", "wood", "cargo"}, p,
              {{"top", {50, 0}}});
}

Drawing crowd() {
  std::vector<Part> p;
  const char* cloth[] = {"cloth", "warm", "good", "athens", "hot", "earth", "persia", "sky"};
  const char* hair[] = {"dark", "earth", "dark", "sun", "dark", "rust", "dark", "earth"};
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 7 - (row == 0); ++i) {
      // Steps of 3 modulo 8 visit different slots for up to 8 people, so no clothing colour
      // repeats within a row. Row 0 picks 0, 3, 6, 1, 4 and 7. Both tables need 8 entries for this
      // index to stay in range.
      const int k = (row * 7 + i * 3) % 8;
      PersonLook look;
      look.cloth = cloth[k];
      look.hair = hair[(k + row) % 8];
      look.dress = (row + i) % 3 == 0;
      // The running number row * 7 + i selects who waves: 2, 7, 12 and 17 match, giving one figure
      // in the back row, two in the middle and one in front.
      look.armUp = (row * 7 + i) % 5 == 2;
      // The rows are shifted against each other so that heads do not line up in columns. They
      // start at x 70, 68 and 40, and the rightmost figure stands at 428 in a width of 440.
      const double x = 40 + i * 60 + (row % 2) * 28 + (row == 0 ? 30 : 0);
      // Later rows stand lower and slightly taller, and being pushed later they overlap those
      // behind, which gives depth. The ids count 7 per row, so the shorter back row leaves number
      // 7 unused and the ids stay unique.
      p.push_back(person("person" + std::to_string(row * 7 + i + 1), x, 150 + row * 30, 120 + row * 4 + (i % 3) * 4, look));
    }
  return make("crowd", "a crowd of people in three loose rows, in many colours, some waving", 440, 210, {"people", "crowd"}, p);
}

Drawing cup() {
  std::vector<Part> p;
  // The handle precedes the cup so that the cup wall hides its inner ends.
  p.push_back(path("handle", Pd().M(60, 36).Q(84, 30, 80, 54).Q(76, 72, 56, 70).L(56, 62).Q(70, 62, 72, 52).Q(74, 40, 60, 44).Z(), "warm", "shade"));
  p.push_back(path("cup", Pd().M(8, 30).L(66, 30).L(60, 80).Q(58, 90, 48, 90).L(26, 90).Q(16, 90, 14, 80).Z(), "warm", "body"));
  p.push_back(ell("coffee", 37, 32, 28, 5, "earth", "shade"));
  p.push_back(ell("saucer", 38, 92, 36, 6, "warm", "light"));
  p.push_back(stroke("steam", Pd().M(28, 22).Q(20, 12, 30, 4).M(46, 22).Q(38, 12, 48, 2), "cloud", "shade", 2));
  return make("cup", "a cup of coffee on a saucer, steam rising", 80, 100, {"coffee", "kitchen"}, p);
}

Drawing cypress() {
  std::vector<Part> p;
  p.push_back(rect("trunk", 54, 300, 12, 40, "wood", "shade"));
  // The outline goes down the right side and back up the left, mirrored about x 60. It reaches
  // 308, below the trunk's top at 300, so the two join without a gap.
  p.push_back(path("crown", Pd().M(60, 6).Q(100, 90, 92, 200).Q(88, 290, 60, 308).Q(32, 290, 28, 200).Q(20, 90, 60, 6).Z(), "plant", "shade")
                  .mk("leaves"));
  p.push_back(path("light", Pd().M(56, 40).Q(40, 140, 50, 280).Q(38, 200, 44, 120).Z(), "plant", "body").st("none"));
  return make("cypress", "a tall, narrow Mediterranean cypress tree", 120, 340, {"plant", "tree", "greek"}, p);
}

Drawing desk() {
  std::vector<Part> p;
  p.push_back(rect("top", 10, 80, 300, 18, "wood", "light", 3));
  p.push_back(rect("drawers", 200, 98, 100, 132, "wood", "body"));
  // Drawers are 34 high and 42 apart, leaving gaps of 8. The knob offset of 14 is (34 - 6) / 2,
  // which centres a 6 high knob on its drawer.
  for (int i = 0; i < 3; ++i) {
    p.push_back(rect("drawer" + std::to_string(i + 1), 208, 106 + i * 42, 84, 34, "wood", "shade", 3));
    p.push_back(rect("knob" + std::to_string(i + 1), 240, 120 + i * 42, 20, 6, "metal", "body", 3));
  }
  p.push_back(rect("leg", 20, 98, 16, 132, "wood", "body"));
  p.push_back(rect("lamp-base", 40, 72, 40, 8, "dark"));
  p.push_back(stroke("lamp-arm", Pd().M(60, 72).L(70, 30).L(100, 40), "dark", "body", 4));
  p.push_back(path("lamp-shade", Pd::poly({{92, 30}, {122, 44}, {110, 60}, {86, 44}}), "sun"));
  p.push_back(rect("papers", 140, 72, 50, 8, "cloud", "body"));
  return make("desk", "a wooden writing desk with three drawers, a lamp and papers", 320, 230, {"furniture", "office", "school"}, p,
              {{"top", {160, 80}}});
}

Drawing dock() {
  std::vector<Part> p;
  p.push_back(rect("water", 0, 170, 480, 70, "sea", "body"));
  for (int i = 0; i < 4; ++i) p.push_back(stroke("wave" + std::to_string(i + 1), Pd().M(20 + i * 120, 200).Q(50 + i * 120, 190, 80 + i * 120, 200), "sea", "light", 3));
  p.push_back(rect("deck", 0, 130, 400, 24, "wood", "body").mk("grain"));
  // The piles begin at 150, inside the deck that ends at 154, so wood and piles stay joined. Their
  // 90 units take them down to the picture's lower edge at 240.
  for (int i = 0; i < 5; ++i) p.push_back(rect("pile" + std::to_string(i + 1), 20 + i * 90, 150, 18, 90, "wood", "shade"));
  p.push_back(rect("bollard", 360, 110, 20, 22, "dark", "body", 4));
  p.push_back(rect("crate1", 60, 90, 40, 40, "wood", "light"));
  p.push_back(rect("crate2", 104, 100, 30, 30, "wood", "body"));
  // The crane parts are grouped under one name and can be handled as one piece. The load is
  // centred on the rope: 278 + 24 / 2 = 290. The mast's foot is at 130, the deck's top.
  p.push_back(group("crane", {rect("mast", 220, 20, 12, 110, "metal", "body"), rect("jib", 180, 20, 120, 10, "metal", "body"),
                              stroke("rope", Pd().M(290, 30).L(290, 80), "dark", "ink", 2), rect("hook-load", 278, 80, 24, 20, "sun", "body")}));
  return make("dock", "a wooden harbour dock on piles with crates, a bollard and a small crane over the water", 480, 240, {"harbour", "sea", "ship"}, p,
              {{"berth", {400, 150}}});
}

Drawing door() {
  std::vector<Part> p;
  // Frame and door both end at 300, so the frame shows at the top and the sides but not
  // underneath.
  p.push_back(rect("frame", 10, 10, 140, 290, "stone", "body"));
  p.push_back(rect("door", 24, 24, 112, 276, "wood", "body").mk("grain"));
  p.push_back(rect("panel1", 38, 40, 84, 100, "wood", "shade", 4));
  p.push_back(rect("panel2", 38, 160, 84, 120, "wood", "shade", 4));
  p.push_back(circ("knob", 118, 160, 7, "bronze"));
  return make("door", "a tall panelled wooden door in a stone frame", 160, 300, {"building", "home"}, p, {{"handle", {118, 160}}, {"sill", {80, 300}}});
}

Drawing dripper() {
  std::vector<Part> p;
  // The parts follow the coffee downward, all centred on x 90: cone, filter, collar, drip, carafe.
  p.push_back(path("cone", Pd::poly({{20, 20}, {160, 20}, {104, 100}, {76, 100}}), "cloud", "body"));
  p.push_back(path("filter", Pd::poly({{30, 24}, {150, 24}, {100, 92}, {80, 92}}), "warm", "light"));
  p.push_back(ell("grounds", 90, 30, 56, 8, "earth", "shade"));
  p.push_back(rect("collar", 70, 100, 40, 10, "cloud", "shade"));
  p.push_back(path("drip", Pd().M(90, 114).Q(96, 124, 90, 128).Q(84, 124, 90, 114).Z(), "earth", "body"));
  p.push_back(path("carafe", Pd().M(54, 132).L(126, 132).L(140, 220).Q(140, 236, 124, 236).L(56, 236).Q(40, 236, 40, 220).Z(), "glass", "body").op(0.6));
  // The coffee outline stays 2 to 4 units inside the carafe near the bottom, so a rim of glass
  // remains visible around it. It is painted over the half transparent glass and keeps its full
  // colour.
  p.push_back(path("coffee", Pd().M(46, 190).L(134, 190).L(138, 220).Q(138, 232, 124, 232).L(56, 232).Q(42, 232, 42, 220).Z(), "earth", "shade"));
  // "spout" marks the lowest point of the falling drop, not the collar above it.
  return make("dripper", "a pour-over coffee dripper with a paper filter over a glass carafe, coffee dripping", 180, 240, {"coffee", "kitchen"}, p,
              {{"top", {90, 20}}, {"spout", {90, 128}}});
}

Drawing drop() {
  // Four curves run from the tip down the right side to the bottom and back up the left. The
  // halves mirror each other about x 50, so a control point changed on one side needs its partner
  // changed too: 60 pairs with 40, and 90 with 10.
  return make("drop", "a single drop of water", 100, 140, {"water", "weather"},
              {path("drop", Pd().M(50, 6).C(60, 40, 90, 64, 90, 94).C(90, 118, 72, 134, 50, 134).C(28, 134, 10, 118, 10, 94)
                                .C(10, 64, 40, 40, 50, 6).Z(), "water", "body"),
               ell("shine", 0, 0, 8, 16, "water", "light").place(32, 96).tn(20).st("none")});
}

Drawing dryHills() {
  std::vector<Part> p;
  // Both ridges are closed along the bottom edge at 200, so the nearer one can cover the farther
  // one without leaving empty space below.
  p.push_back(path("far", Pd().M(0, 120).Q(100, 40, 220, 90).Q(320, 30, 480, 80).L(480, 200).L(0, 200).Z(), "earth", "light"));
  p.push_back(path("near", Pd().M(0, 160).Q(140, 90, 260, 150).Q(380, 110, 480, 140).L(480, 200).L(0, 200).Z(), "earth", "body").mk("stipple"));
  for (int i = 0; i < 5; ++i) p.push_back(ell("scrub" + std::to_string(i + 1), 50 + i * 100, 160 - (i % 2) * 12, 16, 8, "plant", "shade"));
  return make("dry-hills", "rolling dry, sunburnt hills with sparse scrub", 480, 200, {"landscape", "ground"}, p);
}

Drawing examTable() {
  std::vector<Part> p;
  p.push_back(rect("cushion", 20, 90, 260, 30, "good", "light", 8));
  p.push_back(path("head-rest", Pd::poly({{20, 90}, {90, 90}, {80, 60}, {30, 56}}), "good", "body"));
  // The sheet spans 86 to 94 while the cushion starts at 90, so it lies across the upper edge and
  // has to come after the cushion.
  p.push_back(rect("paper", 70, 86, 200, 8, "cloud", "body"));
  p.push_back(rect("base", 40, 120, 220, 60, "metal", "body", 4));
  p.push_back(rect("drawer", 60, 132, 80, 20, "metal", "light", 3));
  p.push_back(rect("step", 180, 150, 100, 24, "metal", "shade", 3));
  p.push_back(rect("feet", 30, 178, 240, 10, "dark", "body"));
  return make("exam-table", "a doctor's examination table with a raised head rest, a paper sheet and a step", 300, 190, {"medical", "furniture"}, p,
              {{"top", {150, 90}}});
}

Drawing fan() {
  std::vector<Part> p;
  p.push_back(ell("base", 100, 272, 60, 12, "dark"));
  p.push_back(rect("stand", 94, 170, 12, 100, "metal", "shade"));
  p.push_back(circ("guard", 100, 100, 88, "glass", "light").op(0.5));
  // The blades are drawn around 0, 0 and turned by 0, 120 and 240 degrees about that point.
  // Grouping them lets a single placement and a single spin carry all three.
  std::vector<Part> blades;
  for (int i = 0; i < 3; ++i)
    blades.push_back(path("blade" + std::to_string(i + 1), Pd().M(0, 0).Q(-32, -40, 0, -76).Q(34, -50, 0, 0).Z(), "cold", "body").tn(i * 120));
  // The pivot 0, 0 is in the group's own coordinates, so after placement the rotor spins about
  // (100, 100), the centre of guard and hub.
  p.push_back(group("rotor", blades).place(100, 100).spinning(540, 0, 0));
  p.push_back(circ("hub", 100, 100, 14, "metal", "body"));
  // Spokes run from the hub's radius of 14 to the guard's 88, one every 45 degrees. They stay
  // outside the rotor group and so stand still, and they come after it so that they lie in front
  // of the blades.
  for (int i = 0; i < 8; ++i) {
    const double a = i * std::numbers::pi / 4;
    p.push_back(stroke("spoke" + std::to_string(i + 1), Pd().M(100 + 14 * std::cos(a), 100 + 14 * std::sin(a)).L(100 + 88 * std::cos(a), 100 + 88 * std::sin(a)), "metal", "shade", 1.5));
  }
  return make("fan", "an electric desk fan on a stand, three blades behind a round guard", 200, 286, {"machine", "air", "electric"}, p,
              {{"front", {100, 100}}, {"power", {100, 272}}});
}

Drawing farPine() {
  return make("far-pine", "a distant pine tree, a dark simple silhouette", 60, 160, {"plant", "tree", "landscape", "far"},
              {rect("trunk", 27, 140, 6, 20, "wood", "shade"),
               path("tree", Pd::poly({{30, 4}, {46, 50}, {40, 50}, {54, 96}, {46, 96}, {58, 144}, {2, 144}, {14, 96}, {6, 96}, {20, 50}, {14, 50}}), "plant", "shade")});
}

Drawing farTree(bool two) {
  // The tall variant returns early; below it, the round tree needs no else branch. Both crowns
  // reach past the top of their trunk, 132 against 120 here and 90 against 80 there.
  if (two)
    return make("far-tree-2", "a distant tall poplar, a soft oval on a thin trunk", 60, 160, {"plant", "tree", "landscape", "far"},
                {rect("trunk", 27, 120, 6, 40, "wood", "shade"), ell("crown", 30, 70, 22, 62, "plant", "light")});
  return make("far-tree", "a distant round tree, a soft green ball on a short trunk", 100, 120, {"plant", "tree", "landscape", "far"},
              {rect("trunk", 46, 80, 8, 40, "wood", "shade"), path("crown", Pd::blob({{50, 6}, {86, 26}, {92, 62}, {62, 90}, {30, 88}, {8, 58}, {16, 24}}), "plant", "body")});
}

Drawing fence(bool two) {
  std::vector<Part> p;
  // The two fences layer in opposite ways: pickets are pushed after their rails and hide them in
  // places, while the split rails are pushed after the posts and cross in front.
  if (!two) {
    p.push_back(rect("rail.T", 0, 50, 320, 12, "wood", "shade"));
    p.push_back(rect("rail.B", 0, 110, 320, 12, "wood", "shade"));
    for (int i = 0; i < 8; ++i) {
      // Pickets are 28 wide at a spacing of 40, so 12 units of rail show between them, and the
      // last one ends at 288 + 28 = 316. The .0 makes x a double, since a run-time int in a braced
      // point would be a narrowing conversion.
      const double x = 8 + i * 40.0;
      p.push_back(path("picket" + std::to_string(i + 1), Pd::poly({{x, 40}, {x + 14, 20}, {x + 28, 40}, {x + 28, 160}, {x, 160}}), "cloud", "body"));
    }
  } else {
    for (int i = 0; i < 4; ++i) p.push_back(rect("post" + std::to_string(i + 1), 10 + i * 100, 40, 16, 120, "wood", "body").mk("grain"));
    // Each rail is 12 thick and rises by 6 from left to right, which gives the rough look. The
    // next one starts 34 lower, so the left tops are at 56, 90 and 124.
    for (int r = 0; r < 3; ++r) p.push_back(path("rail" + std::to_string(r + 1), Pd::poly({{0, 56.0 + r * 34}, {320, 50.0 + r * 34}, {320, 62.0 + r * 34}, {0, 68.0 + r * 34}}), "wood", "shade"));
  }
  return make(two ? "fence-2" : "fence", two ? "a rough split-rail farm fence of posts and three rails" : "a white picket fence", 320, 160, {"garden", "farm", "fence"}, p);
}

Drawing flask() {
  std::vector<Part> p;
  // The liquid repeats the glass outline below y 170. The glass wall slopes from (100, 90) to
  // (150, 200) and reaches x 136.4 at that height, which is why the surface ends at 136. Changing
  // the slope means recomputing both ends of the surface.
  p.push_back(path("liquid", Pd().M(24, 170).L(136, 170).L(150, 200).Q(154, 214, 140, 214).L(20, 214).Q(6, 214, 10, 200).Z(), "good", "body").op(0.85));
  p.push_back(path("glass", Pd().M(60, 20).L(100, 20).L(100, 90).L(150, 200).Q(154, 214, 140, 214).L(20, 214).Q(6, 214, 10, 200).L(60, 90).Z(), "glass", "body").op(0.45));
  p.push_back(rect("stopper", 56, 6, 48, 20, "wood", "body", 4));
  p.push_back(circ("bubble1", 60, 190, 6, "good", "light"));
  p.push_back(circ("bubble2", 90, 178, 4, "good", "light"));
  p.push_back(circ("bubble3", 80, 150, 3, "good", "light"));
  return make("flask", "a conical laboratory flask with a cork, green liquid bubbling", 160, 220, {"science", "glass"}, p,
              {{"neck", {80, 6}}, {"bottom", {80, 214}}});
}

}  // namespace

// Appends the drawings in name order, with suffixed names ahead of the bare one, as in
// "cottage-2", "cottage-3", "cottage". A new entry belongs at its sorted place. Where a cut paper
// version exists, the builder runs twice, so the restyled drawing and the plain one start from
// separate objects.
void addPlainB(Library& lib) {
  lib.push_back(cutPaper(cloud(), "cloud-deduv", "a fluffy cloud cut from deduv"));
  lib.push_back(cloud());
  lib.push_back(coffeePlant());
  lib.push_back(cutPaper(coil(), "coil-deduv", "a wire coil on its core, cut from deduv"));
  lib.push_back(coil());
  lib.push_back(coin());
  lib.push_back(column());
  lib.push_back(cutPaper(compressor(), "compressor-deduv", "an air compressor cut from deduv"));
  lib.push_back(compressor());
  lib.push_back(cottage(2));
  lib.push_back(cottage(3));
  lib.push_back(cottage(1));
  lib.push_back(cradle());
  lib.push_back(crate());
  lib.push_back(crowd());
  lib.push_back(cup());
  lib.push_back(cypress());
  lib.push_back(desk());
  lib.push_back(dock());
  lib.push_back(door());
  lib.push_back(dripper());
  lib.push_back(drop());
  lib.push_back(dryHills());
  lib.push_back(examTable());
  lib.push_back(fan());
  lib.push_back(farPine());
  lib.push_back(farTree(true));
  lib.push_back(farTree(false));
  lib.push_back(fence(true));
  lib.push_back(fence(false));
  lib.push_back(flask());
}

}  // namespace libgen
