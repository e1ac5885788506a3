// Plain drawings, agora to clock.
#include <cmath>
#include <numbers>
#include <string>

#include "pieces.h"

namespace libgen {

namespace {

// The storeys rest on each other by matching numbers: paving top 250, step 228, floor 212,
// capitals 92, beam 72, roof apex 18. Moving one means moving those above it.
Drawing agora() {
  std::vector<Part> p;
  p.push_back(rect("paving", 0, 250, 480, 30, "stone", "body").mk("tiles"));
  p.push_back(rect("step", 40, 228, 400, 22, "marble", "shade"));
  p.push_back(rect("floor", 60, 212, 360, 16, "marble", "body"));
  for (int i = 0; i < 6; ++i) {
    // Left edges of the shafts run from 80 to 400 in steps of 64; the capital and base are set
    // from the same x and stick out on both sides.
    const double x = 80 + i * 64;
    p.push_back(group("column" + std::to_string(i + 1),
                      {rect("shaft", x, 100, 22, 112, "marble", "body"), rect("capital", x - 5, 92, 32, 10, "marble", "shade"),
                       rect("base", x - 4, 204, 30, 8, "marble", "shade")}));
  }
  p.push_back(rect("beam", 56, 72, 368, 20, "marble", "body"));
  p.push_back(path("roof", Pd::poly({{44, 72}, {240, 18}, {436, 72}}), "roof"));
  // Smaller than the roof and drawn over it, so a border of roof colour is left round the gable.
  p.push_back(path("gable", Pd::poly({{92, 64}, {240, 30}, {388, 64}}), "marble", "light"));
  // Stands on the paving's top edge at 250, with the head top at 160.
  p.push_back(person("buyer", 30, 250, 90, {.cloth = "athens"}));
  p.push_back(group("stall", {rect("awning", 380, 170, 90, 16, "warm", "body"), rect("table", 388, 214, 74, 10, "wood", "body"),
                              circ("fruit1", 402, 208, 7, "hot"), circ("fruit2", 418, 207, 7, "sun"), circ("fruit3", 434, 208, 7, "good")}));
  return make("agora", "a market square of ancient Athens: a colonnaded stoa, a stall and a shopper", 480, 280,
              {"greek", "building", "market", "athens"}, p);
}

// Three faces drawn in a slanted view. The corners (160, 60) and (190, 40) are shared by the
// outline, the top and the side, so a change to one must be made in all three or gaps show.
Drawing anodeBlock() {
  std::vector<Part> p;
  p.push_back(path("block", Pd::poly({{20, 60}, {160, 60}, {190, 40}, {190, 150}, {160, 170}, {20, 170}}), "zinc", "body").mk("stipple"));
  p.push_back(path("top", Pd::poly({{20, 60}, {50, 40}, {190, 40}, {160, 60}}), "zinc", "light"));
  p.push_back(path("side", Pd::poly({{160, 60}, {190, 40}, {190, 150}, {160, 170}}), "zinc", "shade"));
  p.push_back(rect("strap", 70, 20, 40, 44, "metal", "body", 4));
  p.push_back(circ("bolt1", 80, 30, 4, "metal", "shade"));
  p.push_back(circ("bolt2", 100, 30, 4, "metal", "shade"));
  // The pits climb from (50, 120) to (130, 96), staying on the front face, which spans x 20 to 160
  // and y 60 to 170.
  for (int i = 0; i < 3; ++i) p.push_back(ell("pit" + std::to_string(i + 1), 50 + i * 40, 120 - i * 12, 8, 5, "zinc", "shade"));
  // The strap port is the middle of the strap's top edge; the face port is halfway down the front
  // face's left edge, (60 + 170) / 2 = 115.
  return make("anode-block", "a sacrificial zinc anode block with a steel strap, pitted where it has worn", 200, 180,
              {"ship", "corrosion", "metal"}, p, {{"strap", {90, 20}}, {"face", {20, 115}}});
}

// The ports follow the outline by hand: the bar spans x 30 to 110 and y 46 to 226, so left and
// right sit at its middle height, 136. Resizing the bar means changing them too.
Drawing anode() {
  std::vector<Part> p;
  p.push_back(rect("rod", 60, 10, 20, 40, "metal", "body", 3));
  p.push_back(rect("body", 30, 46, 80, 180, "zinc", "body", 14).mk("stipple"));
  p.push_back(rect("shine", 42, 60, 12, 150, "zinc", "light", 6).st("none"));
  // Two crossing strokes in one path, with no fill; only the stroke set here makes the sign
  // visible.
  p.push_back(path("plus", Pd().M(62, 120).L(78, 120).M(70, 112).L(70, 128), "dark", "none").st("ink").w(3));
  p.push_back(ell("wear", 86, 190, 10, 16, "zinc", "shade"));
  return make("anode", "a zinc anode bar with its connecting rod, the metal that corrodes first", 140, 240,
              {"corrosion", "metal", "electric"}, p, {{"top", {70, 10}}, {"bottom", {70, 226}}, {"left", {30, 136}}, {"right", {110, 136}}});
}

// Twelve soldiers of one look. The second rank is added later and so stands in front of the first.
Drawing army() {
  std::vector<Part> p;
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 6; ++i) {
      // The front rank is 40 lower and shifted 30, about half of the 64 between soldiers, so the
      // rear rank shows through the gaps. The last soldier stands at x 390, base 210.
      const double x = 40 + i * 64 + row * 30, base = 170 + row * 40;
      PersonLook k;
      k.cloth = "sparta";
      k.helmet = true;
      k.shield = true;
      k.spear = true;
      p.push_back(person("soldier" + std::to_string(row * 6 + i + 1), x, base, 150, k));
    }
  return make("army", "an army on the march: two ranks of soldiers with helmets, round shields and spears", 440, 220,
              {"war", "people", "greek", "sparta"}, p);
}

// The outline mirrors about y = 60, where both ports lie: the shaft runs from 38 to 82 and the
// head from 8 to 112. The shine ends at 56, so it lights only the upper half.
Drawing arrow() {
  return make("arrow", "a fat arrow pointing right", 240, 120, {"sign", "diagram"},
              {path("arrow", Pd::poly({{10, 38}, {140, 38}, {140, 8}, {230, 60}, {140, 112}, {140, 82}, {10, 82}}), "warm", "body")
                   .st("shade")
                   .w(2),
               path("shine", Pd::poly({{18, 46}, {146, 46}, {146, 24}, {200, 56}, {18, 56}}), "warm", "light").st("none").op(0.6)},
              {{"tail", {10, 60}}, {"tip", {230, 60}}});
}

Drawing assembly() {
  std::vector<Part> p;
  p.push_back(path("hill", Pd().M(0, 220).Q(160, 150, 320, 190).Q(400, 200, 440, 220).Z(), "land"));
  p.push_back(rect("bema", 190, 120, 60, 60, "stone", "body").mk("stone"));
  p.push_back(rect("bema-step", 180, 176, 80, 14, "stone", "shade"));
  PersonLook speaker;
  speaker.cloth = "marble";
  speaker.armUp = true;
  // The feet go 2 below the platform's top edge at 120, so the speaker doesn't seem to float.
  p.push_back(person("speaker", 220, 122, 80, speaker));
  for (int i = 0; i < 9; ++i) {
    // From the fifth voter on, 60 is added to x to keep the platform clear: the fourth stands at
    // 168, the fifth at 274, and the platform's step takes 180 to 260.
    const double x = 30 + i * 46 + (i >= 4 ? 60 : 0);
    // The ninth voter would stand at 30 + 368 + 60 = 458, too near the box edge at 440, so eight
    // are drawn.
    if (x > 430) break;
    PersonLook k;
    k.cloth = i % 3 == 0 ? "athens" : i % 3 == 1 ? "cloth" : "earth";
    // Raises the arms of voters 2 and 6; the cloth repeats every three and the height every two,
    // so neighbours differ.
    k.armUp = i % 4 == 1;
    p.push_back(person("voter" + std::to_string(i + 1), x, 222, 70 + (i % 2) * 8, k));
  }
  return make("assembly", "the citizens' assembly on a hillside: a speaker on a stone platform, voters raising hands", 440, 230,
              {"greek", "people", "democracy", "athens"}, p);
}

// One recipe for two casks: two gives the squat one, 150 by 140, otherwise the tall one, 120 by
// 170.
Drawing barrel(bool two) {
  std::vector<Part> p;
  const double w = two ? 150 : 120, h = two ? 140 : 170;
  // Centres the cask on x = 80 in a box 160 wide, giving 5 for the squat cask and 20 for the tall
  // one. The lid, tap and ports rely on that centre.
  const double x0 = (160 - w) / 2;
  // The ends are inset by 8 and the control points stand out by 8, so the curved sides reach
  // exactly x0 and x0 + w at mid-height.
  p.push_back(path("staves", Pd().M(x0 + 8, 10).Q(x0 - 8, 10 + h / 2, x0 + 8, 10 + h).L(x0 + w - 8, 10 + h)
                              .Q(x0 + w + 8, 10 + h / 2, x0 + w - 8, 10).Z(),
                   "wood", "body").mk("grain"));
  // The bow runs from -7.5 to 7.5 across the four lines, so those left of the middle bend left and
  // the others right, as on a round cask.
  for (int i = 1; i < 5; ++i) p.push_back(stroke("stave" + std::to_string(i), Pd().M(x0 + w * i / 5, 12).Q(x0 + w * i / 5 + (i - 2.5) * 5, 10 + h / 2, x0 + w * i / 5, 8 + h), "wood", "shade", 1.5));
  for (int i = 0; i < 3; ++i) {
    const double y = 10 + h * (i == 0 ? 0.16 : i == 1 ? 0.5 : 0.84);
    // The middle hoop sticks out 4 past the widest staves on both sides; the end hoops are drawn 2
    // inside x0 and x0 + w, where the cask narrows.
    const double bulge = i == 1 ? 8 : 2;
    p.push_back(rect("hoop" + std::to_string(i + 1), x0 - bulge + 4, y - 5, w + 2 * bulge - 8, 10, two ? "rust" : "metal", "shade", 3));
  }
  p.push_back(ell("lid", 80, 12, w / 2 - 8, 7, "wood", "light"));
  if (two) p.push_back(rect("tap", 60, 10 + h * 0.62, 40, 12, "metal", "body", 3));
  return make(two ? "barrel-2" : "barrel",
              two ? "a squat wine cask with rusty hoops and a tap" : "a tall wooden barrel bound with three iron hoops", 160,
              h + 20, {"container", "wood"}, p, {{"top", {80, 12}}, {"bottom", {80, 10 + h}}});
}

Drawing battery() {
  std::vector<Part> p;
  p.push_back(rect("terminal", 70, 6, 40, 20, "metal", "body", 4));
  p.push_back(rect("case", 40, 22, 100, 200, "dark", "body", 12));
  p.push_back(rect("cap", 40, 22, 100, 56, "energy", "body", 12));
  // Square-cornered, it covers the rounded lower corners of the cap, so the colour meets the case
  // in a straight line at 78.
  p.push_back(rect("band", 40, 62, 100, 16, "energy", "body"));
  p.push_back(rect("shine", 52, 90, 12, 120, "dark", "light", 5).st("none").op(0.5));
  p.push_back(path("plus", Pd().M(78, 50).L(102, 50).M(90, 38).L(90, 62), "dark", "none").st("ink").w(4));
  p.push_back(path("minus", Pd().M(78, 190).L(102, 190), "energy", "none").st("light").w(4));
  p.push_back(path("bolt", Pd::poly({{96, 100}, {76, 142}, {90, 142}, {82, 172}, {106, 128}, {92, 128}}), "energy", "body"));
  // The ports are the two contacts: the terminal's top at 6 and the case's bottom at 222.
  return make("battery", "a dry cell battery standing upright, plus terminal at the top", 180, 230, {"electric", "energy"}, p,
              {{"plus", {90, 6}}, {"minus", {90, 222}}});
}

Drawing beaker() {
  std::vector<Part> p;
  // Comes before the glass, so the half-transparent glass tints it. The walls at 34 and 126 and
  // the rounded bottom corners repeat the glass path's numbers; change both together.
  p.push_back(path("liquid", Pd().M(34, 110).L(126, 110).L(126, 182).Q(126, 190, 118, 190).L(42, 190).Q(34, 190, 34, 182).Z(),
                   "water", "body").op(0.8));
  p.push_back(path("glass", Pd().M(24, 20).L(34, 28).L(34, 182).Q(34, 190, 42, 190).L(118, 190).Q(126, 190, 126, 182).L(126, 20).Z(),
                   "glass", "body").op(0.45).st("ink").w(2));
  // Marks at y 60, 90, 120 and 150, against the right wall.
  for (int i = 0; i < 4; ++i) p.push_back(stroke("mark" + std::to_string(i + 1), Pd().M(100, 60 + i * 30).L(120, 60 + i * 30), "glass", "ink", 1.5));
  p.push_back(circ("bubble1", 70, 150, 5, "water", "light"));
  p.push_back(circ("bubble2", 86, 130, 3.5, "water", "light"));
  return make("beaker", "a laboratory beaker with a pouring lip and measure marks, half full", 150, 200, {"science", "glass"}, p,
              {{"lip", {24, 20}}, {"bottom", {80, 190}}});
}

Drawing bean() {
  return make("bean", "a roasted coffee bean with its curved centre cut", 120, 150, {"coffee", "food", "plant"},
              {ell("bean", 60, 75, 48, 66, "earth", "shade").tn(0),
               ell("light", 44, 58, 18, 30, "earth", "body").st("none").op(0.6),
               stroke("cut", Pd().M(60, 14).C(36, 50, 84, 100, 60, 136), "dark", "ink", 4)});
}

// The parts overlap rather than meet: the mattress reaches 4 into the frame, and the pillow and
// blanket lie over the mattress. Legs and footboard end at 170, the box's lower edge.
Drawing bed() {
  std::vector<Part> p;
  p.push_back(rect("headboard", 10, 20, 26, 150, "wood", "body", 6));
  p.push_back(rect("footboard", 304, 70, 22, 100, "wood", "body", 6));
  p.push_back(rect("frame", 20, 120, 300, 24, "wood", "shade"));
  p.push_back(rect("mattress", 30, 90, 280, 34, "cloud", "body", 8));
  p.push_back(ell("pillow", 76, 86, 40, 16, "cloud", "light"));
  p.push_back(path("blanket", Pd().M(120, 82).L(310, 84).L(314, 130).Q(220, 140, 118, 132).Z(), "cloth", "body"));
  p.push_back(rect("leg.L", 20, 144, 12, 26, "wood", "shade"));
  p.push_back(rect("leg.R", 300, 144, 12, 26, "wood", "shade"));
  return make("bed", "a single bed seen from the side: headboard, pillow and blanket", 340, 170, {"furniture", "home"}, p);
}

// The flag picks between two separate part lists, not a change of one: true gives the gliding bird
// in a box 100 high, false the standing one in a box 120 high. Part names differ too, with one
// wing or a left and a right.
Drawing bird(bool two) {
  std::vector<Part> p;
  if (!two) {
    p.push_back(ell("body", 70, 70, 44, 28, "sky", "body"));
    p.push_back(circ("head", 112, 48, 20, "sky", "body"));
    p.push_back(path("beak", Pd::poly({{128, 42}, {152, 50}, {128, 56}}), "sun"));
    p.push_back(path("tail", Pd::poly({{30, 62}, {4, 44}, {10, 74}, {32, 80}}), "sky", "shade"));
    p.push_back(path("wing", Pd().M(50, 60).Q(80, 40, 100, 66).Q(74, 92, 50, 60).Z(), "sky", "shade"));
    p.push_back(ell("breast", 86, 82, 22, 12, "warm", "light"));
    p.push_back(circ("eye", 118, 44, 3.5, "dark", "ink"));
    // Both legs are one path; the second M lifts the pen between them.
    p.push_back(stroke("legs", Pd().M(64, 96).L(60, 114).M(78, 96).L(80, 114), "sun", "ink", 2));
  } else {
    p.push_back(path("wing.L", Pd().M(80, 60).Q(50, 14, 6, 24).Q(40, 36, 70, 70).Z(), "dark", "body"));
    p.push_back(path("wing.R", Pd().M(90, 60).Q(120, 14, 154, 24).Q(124, 36, 96, 70).Z(), "dark", "body"));
    // Comes after the wings to hide their inner ends.
    p.push_back(ell("body", 84, 66, 14, 22, "dark", "shade"));
    p.push_back(circ("head", 84, 44, 10, "dark", "body"));
    p.push_back(path("beak", Pd::poly({{80, 50}, {88, 50}, {84, 58}}), "sun"));
  }
  return make(two ? "bird-2" : "bird", two ? "a seabird gliding, wings spread, seen from the front" : "a small songbird standing, seen from the side",
              160, two ? 100 : 120, {"animal", "bird"}, p);
}

Drawing bolt() {
  std::vector<Part> p;
  p.push_back(path("head", Pd::poly({{20, 20}, {100, 20}, {110, 40}, {100, 60}, {20, 60}, {10, 40}}), "metal", "body"));
  p.push_back(rect("shank", 40, 60, 40, 150, "metal", "shade"));
  // Each thread rises 8 across the shank and lies 12 below the one before; the last starts at 196,
  // short of the shank's end at 210.
  for (int i = 0; i < 9; ++i) p.push_back(stroke("thread" + std::to_string(i + 1), Pd().M(40, 100 + i * 12).L(80, 92 + i * 12), "metal", "ink", 1.5));
  p.push_back(rect("shine", 24, 26, 70, 8, "metal", "light", 3).st("none"));
  return make("bolt", "a hexagon-headed steel bolt with a threaded shank", 120, 220, {"metal", "machine"}, p);
}

// The pages mirror about the spine at x = 110, so 18 on the left answers to 202 on the right. They
// are a little smaller than the cover, which shows round them as an edge.
Drawing book() {
  std::vector<Part> p;
  p.push_back(path("cover", Pd().M(10, 30).L(110, 20).L(210, 30).L(210, 150).L(110, 140).L(10, 150).Z(), "athens", "body"));
  p.push_back(path("page.L", Pd().M(18, 30).Q(60, 18, 110, 28).L(110, 136).Q(60, 126, 18, 140).Z(), "cloud", "body"));
  p.push_back(path("page.R", Pd().M(202, 30).Q(160, 18, 110, 28).L(110, 136).Q(160, 126, 202, 140).Z(), "cloud", "light"));
  for (int i = 0; i < 6; ++i) {
    p.push_back(stroke("line.L" + std::to_string(i + 1), Pd().M(30, 48 + i * 14).Q(66, 40 + i * 14, 98, 46 + i * 14), "dark", "shade", 1.5));
    p.push_back(stroke("line.R" + std::to_string(i + 1), Pd().M(122, 46 + i * 14).Q(156, 40 + i * 14, 190, 48 + i * 14), "dark", "shade", 1.5));
  }
  return make("book", "an open book with lines of text on both pages", 220, 160, {"school", "reading"}, p);
}

// Kinds 1 and 2 have their own branches and any other value gives the flowering hedge, named
// bush-3.
Drawing bush(int kind) {
  std::vector<Part> p;
  // Taken from the kind's own text, so the leaf outline depends on nothing but the kind.
  const std::uint32_t seed = seedOf("bush" + std::to_string(kind));
  if (kind == 1) {
    p.push_back(leafyCrown("left", 70, 110, 60, 44, seed));
    // A different seed for each clump, so the three outlines don't repeat.
    p.push_back(leafyCrown("right", 160, 104, 64, 50, seed + 1));
    p.push_back(leafyCrown("top", 116, 76, 62, 50, seed + 2));
  } else if (kind == 2) {
    p.push_back(leafyCrown("clump", 120, 90, 100, 60, seed, "plant"));
    for (int i = 0; i < 6; ++i)
      p.push_back(circ("berry" + std::to_string(i + 1), 60 + i * 24, 70 + (i % 2) * 36, 7, "hot"));
  } else {
    p.push_back(leafyCrown("back", 120, 76, 96, 62, seed, "plant"));
    // Drawn over the crown, whose centre is at y 76; the hedge's top edge is at 75 in the middle,
    // so mostly the crown's upper half shows behind it.
    p.push_back(path("hedge", Pd().M(16, 150).L(16, 90).Q(120, 60, 224, 90).L(224, 150).Z(), "plant", "shade"));
    for (int i = 0; i < 5; ++i) p.push_back(flowerHead("flower" + std::to_string(i + 1), 40 + i * 40, 96 + (i % 2) * 22, 12, 5, "persia", "sun"));
  }
  return make(kind == 1 ? "bush" : kind == 2 ? "bush-2" : "bush-3",
              kind == 1 ? "a round green bush of three leafy clumps" : kind == 2 ? "a wide berry bush with red berries" : "a flowering hedge with purple blossoms",
              240, 150, {"plant", "garden"}, p);
}

Drawing calendar() {
  std::vector<Part> p;
  p.push_back(rect("page", 10, 20, 200, 200, "cloud", "body", 8));
  p.push_back(rect("header", 10, 20, 200, 50, "hot", "body", 8));
  // Covers the header's rounded lower corners, so the red band ends in a straight line at 70.
  p.push_back(rect("header-foot", 10, 50, 200, 20, "hot", "body"));
  p.push_back(rect("ring.L", 50, 8, 10, 26, "metal", "body", 5));
  p.push_back(rect("ring.R", 160, 8, 10, 26, "metal", "body", 5));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) {
      // Third row, fourth column, which is day14. Its cell starts at (132, 148) and measures 28 by
      // 24.
      const bool marked = r == 2 && c == 3;
      p.push_back(rect("day" + std::to_string(r * 5 + c + 1), 24 + c * 36, 84 + r * 32, 28, 24, marked ? "warm" : "sky", marked ? "body" : "light", 3));
    }
  // Centred on the marked cell: 132 + 14 = 146 and 148 + 12 = 160. These are fixed numbers, so
  // marking another day means moving the circle as well.
  p.push_back(circ("mark", 146, 160, 18, "hot", "none").st("ink").w(3));
  return make("calendar", "a wall calendar page with a red header, rings and one day circled", 220, 230, {"time", "office"}, p);
}

// The rails run into the uprights at both ends; the post comes after them and covers their right
// ends. The legs begin at 146, right under the seat, and reach the box's lower edge.
Drawing chair() {
  std::vector<Part> p;
  p.push_back(rect("back", 30, 10, 18, 130, "wood", "body", 4).mk("grain"));
  p.push_back(rect("rail1", 40, 30, 80, 10, "wood", "shade"));
  p.push_back(rect("rail2", 40, 62, 80, 10, "wood", "shade"));
  p.push_back(rect("post", 112, 10, 14, 130, "wood", "body", 4));
  p.push_back(rect("seat", 20, 130, 130, 16, "wood", "light", 3));
  p.push_back(rect("leg.L", 28, 146, 14, 94, "wood", "body"));
  p.push_back(rect("leg.R", 128, 146, 14, 94, "wood", "body"));
  p.push_back(rect("stretcher", 36, 204, 100, 8, "wood", "shade"));
  return make("chair", "a plain wooden chair with a railed back, seen from the side", 170, 240, {"furniture", "home"}, p,
              {{"seat", {85, 130}}});
}

Drawing chalkboard() {
  std::vector<Part> p;
  p.push_back(rect("frame", 10, 10, 300, 190, "wood", "body", 6));
  p.push_back(rect("board", 24, 24, 272, 162, "dark", "body"));
  // One path with several pen lifts: a plus centred at (65, 70), then the two bars of an equals
  // sign.
  p.push_back(stroke("sum", Pd().M(50, 70).L(80, 70).M(65, 55).L(65, 85).M(96, 70).L(126, 70).M(96, 80).L(126, 80), "snow", "light", 3));
  p.push_back(stroke("scribble", Pd().M(150, 60).Q(170, 40, 190, 70).Q(210, 100, 240, 60).M(50, 130).L(250, 130).M(50, 150).L(200, 150), "snow", "light", 3));
  p.push_back(path("triangle", Pd::poly({{220, 110}, {260, 110}, {240, 80}}), "snow", "none").st("light").w(3));
  p.push_back(rect("ledge", 14, 196, 292, 10, "wood", "shade"));
  p.push_back(rect("chalk", 60, 190, 24, 6, "snow", "body", 2));
  p.push_back(rect("leg.L", 40, 206, 12, 64, "wood", "shade"));
  p.push_back(rect("leg.R", 268, 206, 12, 64, "wood", "shade"));
  // The port is the middle of the dark board: 24 + 272 / 2 = 160 and 24 + 162 / 2 = 105.
  return make("chalkboard", "a school chalkboard on legs with sums and shapes written in chalk", 320, 270, {"school", "teaching"}, p,
              {{"board", {160, 105}}});
}

Drawing chartFrame() {
  std::vector<Part> p;
  p.push_back(rect("panel", 10, 10, 300, 220, "cloud", "body", 10));
  p.push_back(stroke("axes", Pd().M(50, 30).L(50, 200).L(290, 200), "dark", "ink", 3));
  // Grid lines go up from 160 to 46 in steps of 38, and come before the bars so that the bars
  // cover them.
  for (int i = 0; i < 4; ++i) p.push_back(stroke("grid" + std::to_string(i + 1), Pd().M(50, 160 - i * 38).L(290, 160 - i * 38), "sky", "light", 1.5));
  const double hs[5] = {50, 90, 70, 130, 150};
  // A bar's top is 200 minus its height, so all five stand on the axis at 200. The last is 150
  // high, starts at y 50 and is the one in the warm role.
  for (int i = 0; i < 5; ++i)
    p.push_back(rect("bar" + std::to_string(i + 1), 70 + i * 44, 200 - hs[i], 28, hs[i], i == 4 ? "warm" : "sky", "body", 3));
  return make("chart-frame", "an empty bar chart panel: axes, grid lines and five bars", 320, 240, {"diagram", "chart"}, p,
              {{"origin", {50, 200}}});
}

// The left fruit is named cherry.L in the whole pair but plain cherry when the other is cut, so
// the part names depend on the flag.
Drawing cherry(bool cut) {
  std::vector<Part> p;
  // Both stems meet at (110, 14), where the leaf starts too. Their lower ends lie inside the
  // fruits, which are drawn later and hide them.
  p.push_back(stroke("stem", Pd().M(70, 110).Q(80, 40, 110, 14).M(130, 120).Q(120, 50, 110, 14), "plant", "plant", 4));
  p.push_back(path("leaf", Pd().M(110, 14).Q(140, 0, 160, 24).Q(130, 34, 110, 14).Z(), "plant"));
  if (!cut) {
    p.push_back(circ("cherry.L", 66, 136, 34, "hot"));
    p.push_back(circ("cherry.R", 134, 144, 34, "hot", "shade"));
    p.push_back(ell("shine.L", 54, 124, 8, 5, "hot", "light").st("none"));
    p.push_back(ell("shine.R", 122, 132, 8, 5, "hot", "light").st("none"));
  } else {
    p.push_back(circ("cherry", 66, 136, 34, "hot"));
    p.push_back(ell("shine", 54, 124, 8, 5, "hot", "light").st("none"));
    p.push_back(circ("skin", 134, 144, 34, "hot", "shade"));
    // Radius 28 inside a skin of 34 leaves a ring of 6; the two seeds sit evenly about the same
    // centre, 10 to either side.
    p.push_back(circ("flesh", 134, 144, 28, "warm", "light"));
    p.push_back(ell("seed.L", 124, 144, 9, 16, "earth", "body"));
    p.push_back(ell("seed.R", 144, 144, 9, 16, "earth", "body"));
    p.push_back(stroke("seed-cut", Pd().M(124, 132).L(124, 156).M(144, 132).L(144, 156), "dark", "shade", 1.5));
  }
  return make(cut ? "cherry-cut" : "cherry", cut ? "a coffee cherry with one fruit cut open to show the seed" : "two ripe red cherries on a stem with a leaf",
              180, 180, {"food", "plant", "coffee"}, p);
}

// The figure is 230 high on base 236, so its head top is at 6 and its head centre at 25.55, which
// the head port rounds to 26. A new height means a new port.
Drawing citizen() {
  PersonLook k;
  k.cloth = "marble";
  k.legs = "skin";
  std::vector<Part> p{person("citizen", 60, 236, 230, k)};
  // Added after the person group, so the cloak lies over the tunic.
  p.push_back(path("himation", Pd::poly({{50, 60}, {80, 58}, {84, 160}, {48, 150}}), "athens", "body"));
  return make("citizen", "a citizen of ancient Athens in a white chiton with a blue cloak over one shoulder", 120, 240,
              {"people", "greek", "athens"}, p, {{"head", {60, 26}}, {"feet", {60, 236}}});
}

Drawing cityWall() {
  std::vector<Part> p;
  p.push_back(rect("wall", 0, 60, 480, 140, "stone", "body").mk("brick"));
  // Each merlon is 24 wide with a gap of 16, and reaches 2 into the wall so no seam shows.
  for (int i = 0; i < 12; ++i) p.push_back(rect("merlon" + std::to_string(i + 1), 4 + i * 40, 40, 24, 22, "stone", "body"));
  // Comes after the merlons and hides those between x 180 and 300, so the loop needn't skip them.
  p.push_back(rect("tower", 180, 10, 120, 190, "stone", "light").mk("brick"));
  for (int i = 0; i < 4; ++i) p.push_back(rect("tower-merlon" + std::to_string(i + 1), 182 + i * 30, 0, 18, 14, "stone", "light"));
  // Up the left side, over a half circle of radius 26 about (240, 120), and down the right; the
  // sides at 214 and 266 are that centre minus and plus the radius.
  p.push_back(path("gate", Pd().M(214, 200).L(214, 120).arc(240, 120, 26, 180, 360, true).L(266, 200).Z(), "dark", "body"));
  p.push_back(rect("slit.L", 210, 50, 8, 30, "dark", "body"));
  p.push_back(rect("slit.R", 262, 50, 8, 30, "dark", "body"));
  return make("city-wall", "a stone city wall with battlements and a gate tower", 480, 200, {"building", "war", "greek"}, p,
              {{"gate", {240, 200}}});
}

Drawing clock() {
  std::vector<Part> p;
  p.push_back(circ("rim", 100, 100, 92, "metal", "body"));
  p.push_back(circ("face", 100, 100, 80, "cloud", "body"));
  for (int i = 0; i < 12; ++i) {
    // Thirty degrees a step, counted from the top: sine for x and minus cosine for y make the
    // ticks run clockwise, so i = 3 falls at three o'clock.
    const double a = i * std::numbers::pi / 6;
    // Every third tick starts further in, at 60 rather than 68, and is drawn twice as wide.
    const double r0 = i % 3 ? 68 : 60;
    p.push_back(stroke("tick" + std::to_string(i + 1), Pd().M(100 + r0 * std::sin(a), 100 - r0 * std::cos(a)).L(100 + 74 * std::sin(a), 100 - 74 * std::cos(a)), "dark", "ink", i % 3 ? 2 : 4));
  }
  // Drawn about the origin with 4 of its length below it, then placed, so it turns round the
  // clock's centre. The speeds 2.5 and 30 keep the ratio of 1 to 12 between hour and minute hand.
  p.push_back(rect("hour", -4, -46, 8, 50, "dark", "ink", 3).place(100, 100).tn(-60).spinning(2.5, 0, 0));
  p.push_back(rect("minute", -3, -66, 6, 70, "dark", "ink", 3).place(100, 100).tn(0).spinning(30, 0, 0));
  p.push_back(circ("pin", 100, 100, 6, "hot"));
  return make("clock", "a round wall clock with twelve ticks and two turning hands", 200, 200, {"time", "office"}, p,
              {{"centre", {100, 100}}});
}

}  // namespace

// A drawing reaches the table only by being pushed here, and main writes the rows in the order
// they were added. Names must differ from those added by the other groups too, or main stops
// before writing.
void addPlainA(Library& lib) {
  lib.push_back(agora());
  lib.push_back(anodeBlock());
  lib.push_back(anode());
  lib.push_back(army());
  lib.push_back(arrow());
  // Starts from a fresh arrow() and gives it its own name and description, so a change to the
  // plain arrow carries over to this one.
  lib.push_back(cutPaper(arrow(), "arrow-deduv", "a fat arrow pointing right, cut from deduv"));
  lib.push_back(assembly());
  lib.push_back(barrel(true));
  lib.push_back(barrel(false));
  lib.push_back(battery());
  lib.push_back(cutPaper(battery(), "battery-deduv", "a dry cell battery cut from deduv"));
  lib.push_back(beaker());
  lib.push_back(bean());
  lib.push_back(bed());
  lib.push_back(bird(true));
  lib.push_back(bird(false));
  lib.push_back(bolt());
  lib.push_back(book());
  lib.push_back(bush(2));
  lib.push_back(bush(3));
  lib.push_back(bush(1));
  lib.push_back(calendar());
  lib.push_back(chair());
  lib.push_back(chalkboard());
  lib.push_back(chartFrame());
  lib.push_back(cherry(true));
  lib.push_back(cherry(false));
  lib.push_back(citizen());
  lib.push_back(cityWall());
  lib.push_back(clock());
}

}  // namespace libgen
