// Plain drawings, flower to kettle, the plain person and the tree.
#include <cmath>
#include <numbers>
#include <string>

#include "pieces.h"

namespace libgen {

namespace {

// Composes pictures of plants, household things, machines, buildings and figures from fixed
// coordinates, and appends them to the library. Simple shapes are written out directly, while
// people, hands, flower heads, crowns and tufts come from shared helpers that return finished
// parts for a builder to add to. Parts go from back to front, so their order is part of the
// picture. Details laid over a helper's result use coordinates matched by hand to the arguments of
// that call, and both must change together. Builders with a kind or a flag return one of several
// variants, and addPlainC decides which are emitted and in what order.
std::vector<Part> stemWithLeaves(double x, double top, double base) {
  // Leaf heights are fractions of the stem measured from the base, 35% on the left and 55% on the
  // right, so they scale with its length. For x 60, top 70 and base 220 the leaves land at (44,
  // 167.5) and (76, 137.5). The stem's control point lies 6 to the left, giving it a slight bend.
  return {stroke("stem", Pd().M(x, base).Q(x - 6, (top + base) / 2, x, top), "plant", "plant", 5),
          ell("leaf.L", 0, 0, 18, 7, "plant").place(x - 16, base - (base - top) * 0.35).tn(-30),
          ell("leaf.R", 0, 0, 18, 7, "plant", "shade").place(x + 16, base - (base - top) * 0.55).tn(30)};
}

Drawing flower(int kind) {
  // The stem is the start of the list for every kind, so the bloom is painted over its upper end
  // at y 70. The kind must be 1 to 3, as it indexes the tables below unchecked.
  std::vector<Part> p = stemWithLeaves(60, 70, 220);
  if (kind == 1) {
    p.push_back(flowerHead("head", 60, 60, 46, 8, "cloud", "sun"));
  } else if (kind == 2) {
    p.push_back(path("tulip", Pd().M(32, 40).L(44, 60).L(60, 30).L(76, 60).L(88, 40).Q(96, 96, 60, 100).Q(24, 96, 32, 40).Z(), "hot", "body"));
    p.push_back(path("petal-fold", Pd().M(60, 30).L(50, 70).Q(60, 96, 70, 70).Z(), "hot", "shade"));
  } else {
    std::vector<Part> petals;
    // Each petal is drawn 40 above the local origin and then turned about it, which spreads the
    // fourteen into a ring around (60, 62), 25.7 degrees apart. Writing 360.0 keeps the division
    // from dropping the fraction: in integers the first step would be 25.
    for (int i = 0; i < 14; ++i)
      p.push_back(ell("petal" + std::to_string(i + 1), 0, -40, 9, 18, "sun").place(60, 62).tn(i * 360.0 / 14));
    // Petals reach from 22 to 58 units out, so the seed disc of radius 28 covers their inner ends.
    // It has to follow them.
    p.push_back(circ("seeds", 60, 62, 28, "earth", "shade").mk("stipple"));
  }
  const char* names[] = {"", "flower", "flower-2", "flower-3"};
  const char* abouts[] = {"", "a white daisy on a green stem with two leaves", "a red tulip on a green stem", "a sunflower: a ring of yellow petals round a brown seed head"};
  return make(names[kind], abouts[kind], 120, 220, {"plant", "flower", "garden"}, p);
}

// The kind picks only the plant. The pot, rim and soil are common and come afterwards, so they
// hide the lower ends of whatever was planted.
Drawing flowerPot(int kind) {
  std::vector<Part> p;
  if (kind == 1) {
    p.push_back(leafyCrown("plant", 80, 70, 60, 50, seedOf("pot1")));
  } else if (kind == 2) {
    for (int i = 0; i < 3; ++i) {
      const double x = 50 + i * 30;
      // All three stems leave the pot at (80, 130) and fan out to x 50, 80 and 110. The middle one
      // stops 16 lower, and each head is centred 4 above its stem's end, so both lines have to use
      // the same (i % 2) * 16 term.
      p.push_back(stroke("stem" + std::to_string(i + 1), Pd().M(80, 130).Q(x, 90, x, 50 + (i % 2) * 16), "plant", "plant", 4));
      p.push_back(flowerHead("flower" + std::to_string(i + 1), x, 46 + (i % 2) * 16, 20, 6, i == 1 ? "persia" : "hot", "sun"));
    }
    p.push_back(ell("leaf.L", 58, 112, 18, 7, "plant"));
    p.push_back(ell("leaf.R", 102, 110, 18, 7, "plant", "shade"));
  } else {
    // The cactus body runs down to y 130, past the rim's top at 126, so that its flat base does
    // not show.
    p.push_back(path("cactus", Pd().M(66, 130).L(66, 50).Q(66, 30, 80, 30).Q(94, 30, 94, 50).L(94, 130).Z(), "plant", "body"));
    p.push_back(path("arm.L", Pd().M(66, 96).L(46, 96).Q(36, 96, 36, 84).L(36, 64).Q(36, 56, 44, 56).Q(52, 56, 52, 64).L(52, 82).L(66, 82).Z(), "plant", "shade"));
    p.push_back(path("arm.R", Pd().M(94, 86).L(110, 86).L(110, 70).Q(110, 62, 118, 62).Q(126, 62, 126, 70).L(126, 90).Q(126, 100, 116, 100).L(94, 100).Z(), "plant", "shade"));
    p.push_back(circ("bloom", 80, 30, 8, "hot"));
  }
  p.push_back(path("pot", Pd::poly({{40, 140}, {120, 140}, {108, 220}, {52, 220}}), "rust", "body"));
  p.push_back(rect("rim", 32, 126, 96, 20, "rust", "shade", 3));
  // The soil comes after the rim, or the rim would cover most of it and the pot would look closed.
  p.push_back(ell("soil", 80, 128, 42, 5, "earth", "shade"));
  const char* names[] = {"", "flower-pot", "flower-pot-2", "flower-pot-3"};
  const char* abouts[] = {"", "a terracotta pot with a round leafy plant", "a terracotta pot of red and purple flowers", "a terracotta pot with a flowering cactus"};
  return make(names[kind], abouts[kind], 160, 220, {"plant", "home", "garden"}, p);
}

Drawing gate() {
  std::vector<Part> p;
  p.push_back(rect("post.L", 10, 30, 24, 190, "stone", "body", 3));
  p.push_back(rect("post.R", 246, 30, 24, 190, "stone", "body", 3));
  p.push_back(circ("cap.L", 22, 26, 14, "stone", "shade"));
  p.push_back(circ("cap.R", 258, 26, 14, "stone", "shade"));
  // The sine raises the bar tops into an arch and adds the same amount to the height, so each bar
  // still ends at 220. The middle bar (i = 3) starts at 50 and is 170 high; the first starts at
  // about 65.5. The half step in i + 0.5 makes the arch symmetrical over seven bars.
  for (int i = 0; i < 7; ++i) p.push_back(rect("bar" + std::to_string(i + 1), 46 + i * 30, 70 - 20 * std::sin(std::numbers::pi * (i + 0.5) / 7), 14, 150 + 20 * std::sin(std::numbers::pi * (i + 0.5) / 7), "wood", "body"));
  p.push_back(rect("rail.T", 34, 90, 212, 12, "wood", "shade"));
  p.push_back(rect("rail.B", 34, 180, 212, 12, "wood", "shade"));
  // The brace fits exactly between the rails, from y 180, the top of the lower one, to y 102, the
  // bottom edge of the upper one (90 + 12).
  p.push_back(path("brace", Pd::poly({{40, 180}, {52, 180}, {240, 102}, {228, 102}}), "wood", "shade"));
  p.push_back(rect("latch", 236, 130, 20, 8, "metal", "body", 2));
  return make("gate", "a wooden farm gate with an arched top between two stone posts", 280, 220, {"garden", "farm", "fence"}, p,
              {{"way", {140, 220}}});
}

Drawing gear() {
  std::vector<Part> p;
  // Each wheel spins about its own centre, given in drawing coordinates because the path was not
  // placed afterwards. Those two numbers must repeat the centre passed to Pd::gear, or the wheel
  // would wobble around another point.
  p.push_back(path("big", Pd::gear(100, 110, 80, 16), "metal", "body").spinning(30, 100, 110));
  p.push_back(circ("big-hub", 100, 110, 22, "metal", "shade"));
  p.push_back(circ("big-axle", 100, 110, 8, "dark"));
  // The rate follows from the last gear arguments, 16 and 9: 30 * 16 / 9 = 53.3, with the sign
  // reversed because meshing wheels turn opposite ways. Changing either number without this rate
  // would make the teeth slide through each other.
  p.push_back(path("small", Pd::gear(221, 78, 44, 9), "sun", "body").spinning(-53.3, 221, 78));
  p.push_back(circ("small-hub", 221, 78, 12, "sun", "shade"));
  p.push_back(circ("small-axle", 221, 78, 5, "dark"));
  return make("gear", "two meshing cog wheels, a large steel one and a small brass one", 280, 200, {"machine", "gear"}, p,
              {{"axle", {100, 110}}});
}

Drawing glass() {
  std::vector<Part> p;
  // The water is pushed before the glass, so the nearly clear glass lies over it and tints it.
  p.push_back(path("water", Pd::poly({{28, 70}, {112, 70}, {104, 196}, {36, 196}}), "water", "body").op(0.7));
  p.push_back(path("glass", Pd::poly({{20, 10}, {120, 10}, {106, 200}, {34, 200}}), "glass", "body").op(0.4));
  p.push_back(ell("surface", 70, 70, 42, 5, "water", "light"));
  p.push_back(rect("shine", 34, 24, 8, 160, "glass", "light", 4).st("none").op(0.8));
  return make("glass", "a drinking glass of water", 140, 210, {"kitchen", "water", "glass"}, p, {{"top", {70, 10}}});
}

Drawing globe() {
  std::vector<Part> p;
  p.push_back(ell("foot", 100, 250, 50, 10, "wood"));
  p.push_back(rect("stem", 94, 214, 12, 36, "wood", "shade"));
  // The bracket is an open arc with an outline and no fill. It runs from 60 to 300 degrees by way
  // of the left side, leaving the right side open. It shares the sea's centre, and its radius of
  // 98 against 84 keeps it clear of the ball.
  p.push_back(path("meridian", Pd().arc(100, 110, 98, 60, 300, false), "bronze", "none").st("body").w(6));
  p.push_back(circ("sea", 100, 110, 84, "sea"));
  // The land shapes must follow the sea disc, which would otherwise cover them.
  p.push_back(path("americas", Pd::blob({{54, 50}, {84, 58}, {76, 96}, {92, 118}, {84, 170}, {66, 150}, {60, 110}, {40, 86}}), "land"));
  p.push_back(path("old-world", Pd::blob({{118, 42}, {160, 56}, {170, 92}, {148, 104}, {150, 150}, {130, 168}, {122, 120}, {112, 90}}), "land"));
  p.push_back(ell("shine", 0, 0, 20, 10, "sea", "light").place(70, 66).tn(-40).st("none").op(0.6));
  return make("globe", "a world globe of blue sea and green land on a wooden stand", 200, 260, {"school", "earth", "map"}, p);
}

Drawing goldBar() {
  std::vector<Part> p;
  // The faces share corners, such as (40, 60) and (160, 60) between side and top, so the bar stays
  // closed. Move a shared corner in each polygon that uses it.
  p.push_back(path("side", Pd::poly({{10, 110}, {190, 110}, {160, 60}, {40, 60}}), "sun", "shade"));
  p.push_back(path("top", Pd::poly({{40, 60}, {160, 60}, {150, 36}, {50, 36}}), "sun", "light"));
  p.push_back(path("end", Pd::poly({{160, 60}, {190, 110}, {178, 80}, {150, 36}}), "bronze", "body"));
  p.push_back(rect("stamp", 80, 42, 40, 12, "sun", "body", 2));
  p.push_back(stroke("glint", Pd().M(56, 46).L(70, 46), "sun", "light", 3));
  return make("gold-bar", "a stamped gold ingot", 200, 120, {"money", "metal"}, p);
}

Drawing grainSack(bool two) {
  std::vector<Part> p;
  // The two sacks are separate shapes with the same base points. Only the full one is tied and
  // labelled; the open one shows a dark mouth with a smaller ellipse of grain inside it, pushed
  // after the mouth so that it fills it.
  if (!two) {
    p.push_back(path("sack", Pd().M(50, 50).Q(10, 120, 30, 200).Q(90, 216, 150, 200).Q(170, 120, 130, 50).Z(), "earth", "light").mk("grain"));
    p.push_back(path("neck", Pd().M(60, 50).L(70, 20).Q(90, 10, 110, 20).L(120, 50).Z(), "earth", "light"));
    p.push_back(rect("tie", 60, 42, 60, 10, "rust", "body", 4));
    p.push_back(stroke("fold", Pd().M(60, 110).Q(76, 130, 70, 170).M(120, 100).Q(110, 140, 124, 180), "earth", "shade", 2));
    p.push_back(rect("label", 70, 120, 40, 30, "cloud", "body", 3));
  } else {
    p.push_back(path("sack", Pd().M(40, 70).Q(10, 140, 30, 200).Q(90, 216, 150, 200).Q(170, 140, 140, 70).Z(), "earth", "light").mk("grain"));
    p.push_back(ell("mouth", 90, 70, 52, 16, "earth", "shade"));
    p.push_back(ell("grain", 90, 66, 44, 12, "sun", "body").mk("stipple"));
    p.push_back(path("heap", Pd().M(150, 206).Q(170, 180, 190, 206).Z(), "sun", "body"));
    // The rolled edge comes last so that it overlaps the front of the mouth and the grain, which
    // makes them look sunk into the sack.
    p.push_back(path("roll", Pd().M(38, 74).Q(90, 56, 142, 74).L(140, 84).Q(90, 70, 40, 84).Z(), "earth", "body"));
  }
  return make(two ? "grain-sack-2" : "grain-sack", two ? "an open sack of grain rolled down at the top, grain spilling beside it" : "a full burlap sack of grain tied at the neck, with a label",
              200, 210, {"farm", "food", "cargo"}, p);
}

Drawing greekHouse() {
  std::vector<Part> p;
  p.push_back(rect("walls", 30, 90, 300, 140, "marble", "body"));
  p.push_back(path("roof", Pd::poly({{14, 96}, {60, 54}, {300, 54}, {346, 96}}), "roof", "body").mk("tiles"));
  // The upper storey comes after the main roof and reaches down to y 90, so it covers part of the
  // tiles and seems to stand in front.
  p.push_back(rect("upper", 200, 30, 110, 60, "marble", "light"));
  p.push_back(path("upper-roof", Pd::poly({{190, 36}, {210, 14}, {300, 14}, {320, 36}}), "roof", "shade"));
  p.push_back(rect("door", 140, 150, 44, 80, "wood", "shade", 2));
  p.push_back(rect("window1", 60, 130, 24, 30, "dark", "body"));
  p.push_back(rect("window2", 240, 130, 24, 30, "dark", "body"));
  p.push_back(rect("window3", 240, 48, 20, 24, "dark", "body"));
  p.push_back(ell("amphora", 290, 212, 12, 18, "rust"));
  p.push_back(rect("ground", 0, 228, 360, 10, "earth", "light"));
  // The door point is the middle of the threshold: 140 + 44 / 2 = 162 across and 150 + 80 = 230
  // down.
  return make("greek-house", "an ancient Greek house of whitewashed walls, a tiled roof, small dark windows and an amphora by the wall", 360, 238,
              {"greek", "building", "home"}, p, {{"door", {162, 230}}});
}

Drawing greekWoman() {
  PersonLook k;
  k.cloth = "sea";
  k.dress = true;
  k.hair = "dark";
  // The figure is placed by its feet at (60, 236), the same numbers as the "feet" point. The shawl
  // and the jar are laid on top with fixed coordinates, so they do not follow if the position or
  // the height of 230 changes.
  std::vector<Part> p{person("woman", 60, 236, 230, k)};
  p.push_back(path("himation", Pd().M(42, 60).Q(60, 70, 80, 56).L(86, 120).Q(60, 130, 40, 118).Z(), "cloud", "body"));
  p.push_back(ell("water-jar", 90, 150, 10, 16, "rust"));
  return make("greek-woman", "a woman of ancient Greece in a long blue peplos and a white shawl, carrying a water jar", 120, 240,
              {"people", "greek"}, p, {{"head", {60, 26}}, {"feet", {60, 236}}});
}

Drawing grinder() {
  std::vector<Part> p;
  p.push_back(rect("box", 40, 120, 120, 110, "wood", "body", 4).mk("grain"));
  p.push_back(rect("drawer", 60, 180, 80, 34, "wood", "shade", 3));
  p.push_back(circ("drawer-knob", 100, 197, 6, "bronze"));
  p.push_back(path("hopper", Pd().M(50, 120).L(150, 120).L(130, 80).L(70, 80).Z(), "bronze", "body"));
  p.push_back(ell("beans", 100, 82, 30, 6, "earth", "shade"));
  p.push_back(rect("shaft", 96, 40, 8, 42, "metal", "body"));
  // Crank and knob are two parts that have to move as one, so both carry the same rate and the
  // same pivot (100, 40), the top of the shaft. The knob sits at the crank's far end, 70 from the
  // pivot, and stays there only while these values agree.
  p.push_back(rect("crank", 100, 36, 70, 8, "metal", "body", 4).spinning(120, 100, 40));
  p.push_back(circ("knob", 170, 40, 10, "wood", "shade").spinning(120, 100, 40));
  return make("grinder", "a hand coffee grinder: wooden box, brass hopper full of beans, a crank on top and a drawer", 200, 240,
              {"coffee", "kitchen", "machine"}, p, {{"top", {100, 80}}, {"drawer", {100, 197}}});
}

Drawing ground() {
  std::vector<Part> p;
  p.push_back(rect("soil", 0, 30, 480, 70, "earth", "body").mk("stipple"));
  p.push_back(path("grass", Pd().M(0, 40).Q(120, 20, 240, 34).Q(360, 46, 480, 30).L(480, 50).L(0, 54).Z(), "land", "body"));
  // Adding i gives each of the six tufts a different seed, while the shared text ties them all to
  // this drawing.
  for (int i = 0; i < 6; ++i) p.push_back(tuft("tuft" + std::to_string(i + 1), 40 + i * 80, 40, 30, 26, 5, seedOf("ground") + i));
  for (int i = 0; i < 4; ++i) p.push_back(ell("stone" + std::to_string(i + 1), 70 + i * 110, 74 + (i % 2) * 10, 10, 6, "stone"));
  return make("ground", "a strip of ground: grass on top of brown earth with a few stones", 480, 100, {"landscape", "ground"}, p,
              {{"top", {240, 34}}});
}

// Every kind starts from handShape with the same position and size, which is why the two named
// points can be shared. The last argument is false for the open hand and true for the two that
// hold something. The kind must be 1, 2 or 3, since it indexes the tables below.
Drawing hand(int kind) {
  std::vector<Part> p;
  if (kind == 1) {
    p = handShape(100, 230, 200, false);
  } else if (kind == 2) {
    p = handShape(100, 230, 200, true);
    // Inserting at index 2 puts the cup between the first two hand parts and the rest, so the
    // later parts close over it. This needs handShape to return at least two parts.
    p.insert(p.begin() + 2, rect("handle", 150, 50, 24, 60, "warm", "shade", 10));
    // This goes to the same index after the handle, so it ends up in front of the handle in the
    // list and is painted before it. The position is computed again because the earlier insert may
    // have invalidated iterators.
    p.insert(p.begin() + 2, path("cup", Pd().M(40, 30).L(160, 30).L(150, 130).Q(148, 140, 136, 140).L(64, 140).Q(52, 140, 50, 130).Z(), "warm", "body"));
    // The coffee is appended at the end so that it lies on top of the cup.
    p.push_back(ell("coffee", 100, 32, 58, 7, "earth", "shade"));
  } else {
    p = handShape(100, 230, 200, true);
    p.push_back(stroke("twig", Pd().M(30, 10).Q(80, 40, 130, 30), "wood", "body", 5));
    p.push_back(ell("leaf", 40, 30, 22, 8, "plant"));
    p.push_back(circ("cherry", 100, 48, 18, "hot"));
    p.push_back(circ("cherry2", 132, 42, 14, "hot", "shade"));
  }
  const char* names[] = {"", "hand", "hand-holding", "hand-picking"};
  const char* abouts[] = {"", "an open hand, palm out, fingers up", "a hand holding a cup of coffee", "a hand picking a ripe red coffee cherry from a twig"};
  return make(names[kind], abouts[kind], 200, 240, {"hand", "people"}, p, {{"grip", {100, 60}}, {"wrist", {100, 230}}});
}

Drawing heatPump() {
  std::vector<Part> p;
  p.push_back(rect("case", 20, 30, 260, 180, "cloud", "body", 10));
  p.push_back(circ("grille", 120, 120, 70, "metal", "shade"));
  // The rings shrink by 13 each time, to radii 57, 44, 31 and 18, and all lie within the grille of
  // 70. They have no fill, so they do not hide one another.
  for (int i = 1; i < 5; ++i) p.push_back(circ("ring" + std::to_string(i), 120, 120, 70 - i * 13, "metal", "none").st("line").w(1.5));
  std::vector<Part> blades;
  // Each blade is drawn above the local origin and turned about it. It reaches from 2 to 62 units
  // out, so the tips stay within the grille of radius 70 and the hub of radius 10 hides the inner
  // ends.
  for (int i = 0; i < 3; ++i) blades.push_back(ell("blade" + std::to_string(i + 1), 0, -32, 14, 30, "metal", "light").tn(i * 120));
  // Placing the group moves its origin to the grille's centre, and the spin about 0, 0 then turns
  // the blades there.
  p.push_back(group("fan", blades).place(120, 120).spinning(240, 0, 0));
  p.push_back(circ("hub", 120, 120, 10, "dark"));
  p.push_back(rect("panel", 210, 60, 50, 120, "cloud", "shade", 4));
  p.push_back(rect("pipe.in", 280, 70, 20, 12, "cold", "body"));
  p.push_back(rect("pipe.out", 280, 110, 20, 12, "hot", "body"));
  p.push_back(rect("feet", 40, 210, 220, 10, "dark", "body"));
  p.push_back(path("snow", Pd().M(234, 186).L(236, 196).M(230, 191).L(240, 191), "cold", "none").st("ink").w(2));
  // "cold" and "hot" are the outer ends of the two pipes at half their height: 280 + 20 = 300,
  // with 70 + 6 and 110 + 6.
  return make("heat-pump", "a heat pump's outdoor unit: a white case with a big fan grille and a cold pipe and a hot pipe leaving it", 300, 220,
              {"energy", "heating", "machine"}, p, {{"cold", {300, 76}}, {"hot", {300, 116}}, {"power", {235, 30}}});
}

Drawing heater() {
  std::vector<Part> p;
  p.push_back(rect("body", 20, 30, 200, 150, "metal", "light", 14));
  p.push_back(rect("window", 40, 56, 160, 90, "dark", "body", 6));
  // The bars sit at y 70, 96 and 122. The last ends at 132, still inside the window, which closes
  // at 146.
  for (int i = 0; i < 3; ++i) p.push_back(rect("element" + std::to_string(i + 1), 52, 70 + i * 26, 136, 10, "hot", "body", 5));
  for (int i = 0; i < 3; ++i) p.push_back(stroke("glow" + std::to_string(i + 1), Pd().M(60 + i * 60, 26).Q(50 + i * 60, 14, 60 + i * 60, 2), "warm", "body", 3));
  p.push_back(circ("dial", 200, 164, 8, "dark"));
  p.push_back(rect("foot.L", 34, 180, 30, 10, "dark", "body", 3));
  p.push_back(rect("foot.R", 176, 180, 30, 10, "dark", "body", 3));
  p.push_back(stroke("cable", Pd().M(20, 160).Q(0, 170, 6, 190), "dark", "ink", 3));
  // "power" is the free end of the cable and "heat" is the tip of the middle wisp, so both move
  // with those strokes.
  return make("heater", "an electric heater with three glowing red elements and warmth rising", 240, 192, {"heating", "energy", "electric"}, p,
              {{"power", {6, 190}}, {"heat", {120, 2}}});
}

Drawing hill() {
  std::vector<Part> p;
  p.push_back(path("hill", Pd().M(0, 200).Q(40, 120, 160, 50).Q(240, 20, 320, 60).Q(420, 110, 480, 200).Z(), "land", "body").mk("grass"));
  p.push_back(path("light", Pd().M(120, 80).Q(200, 30, 300, 60).Q(220, 60, 150, 100).Z(), "land", "light").st("none"));
  // The control point at y 20 is not on the outline. Halfway along that curve y is 0.25 * 50 + 0.5
  // * 20 + 0.25 * 60 = 37.5 at x 240, and the "top" point lies just above it.
  return make("hill", "a rounded green hill", 480, 200, {"landscape", "ground"}, p, {{"top", {240, 36}}});
}

Drawing hoplite() {
  PersonLook k;
  k.cloth = "sparta";
  k.helmet = true;
  k.shield = true;
  k.spear = true;
  k.legs = "skin";
  std::vector<Part> p{person("hoplite", 70, 266, 240, k)};
  // The letter on the shield and the two greaves are matched by eye to a figure standing at (70,
  // 266) with height 240. They come after the person so that they show, and they need moving if
  // those arguments change.
  p.push_back(path("lambda", Pd().M(31, 138).L(39, 118).L(47, 138), "sparta", "none").st("ink").w(3));
  p.push_back(rect("greave.L", 58, 206, 12, 44, "bronze", "body", 3));
  p.push_back(rect("greave.R", 72, 206, 12, 44, "bronze", "body", 3));
  return make("hoplite", "a Greek hoplite in a crested bronze helmet and red cloak, with a round shield and a spear", 140, 270,
              {"people", "greek", "war", "sparta"}, p, {{"head", {70, 40}}, {"feet", {70, 266}}, {"hand.R", {88, 160}}});
}

Drawing house() {
  std::vector<Part> p;
  p.push_back(rect("walls", 40, 110, 220, 140, "house", "body"));
  p.push_back(path("roof", Pd::poly({{20, 120}, {150, 20}, {280, 120}}), "roof", "body"));
  p.push_back(rect("door", 124, 170, 52, 80, "wood", "shade", 4));
  p.push_back(rect("window.L", 60, 140, 44, 44, "glass", "body"));
  p.push_back(rect("window.R", 196, 140, 44, 44, "glass", "body"));
  p.push_back(circ("knob", 166, 212, 4, "bronze"));
  // Both points come from the shapes: the middle of the doorstep at 124 + 52 / 2 = 150, and the
  // ridge of the roof.
  return make("house", "a simple house: square walls, a red pitched roof, a door between two windows", 300, 250, {"building", "home"}, p,
              {{"door", {150, 250}}, {"roof", {150, 20}}});
}

Drawing hullPlate() {
  std::vector<Part> p;
  p.push_back(path("plate", Pd::poly({{10, 20}, {290, 10}, {300, 170}, {20, 190}}), "metal", "body"));
  p.push_back(path("waterline", Pd::poly({{14, 110}, {296, 96}, {300, 170}, {20, 190}}), "rust", "body").op(0.9));
  // The rivet rows follow the sloping plate edges. The upper edge rises 10 over 280 units, about
  // 1.14 per step of 32, close to the 1.2 used; the lower one rises about 2.2 per step of 31 and
  // the row uses 2.
  for (int i = 0; i < 9; ++i) {
    p.push_back(circ("rivet.T" + std::to_string(i + 1), 24 + i * 32, 26 - i * 1.2, 4, "metal", "shade"));
    p.push_back(circ("rivet.B" + std::to_string(i + 1), 32 + i * 31, 178 - i * 2, 4, "rust", "shade"));
  }
  // The remainders vary the pits without random numbers: widths go 10, 8, 6, 10, 8 and heights
  // alternate between 140 and 124.
  for (int i = 0; i < 5; ++i) p.push_back(ell("pit" + std::to_string(i + 1), 60 + i * 50, 140 - (i % 2) * 16, 10 - (i % 3) * 2, 6, "rust", "shade"));
  // The point is the exact middle of the waterline's upper edge, which runs from (14, 110) to
  // (296, 96).
  return make("hull-plate", "a riveted steel hull plate, rusting and pitted below the waterline", 310, 200, {"ship", "metal", "corrosion"}, p,
              {{"waterline", {155, 103}}});
}

Drawing indoorUnit() {
  std::vector<Part> p;
  p.push_back(rect("case", 10, 20, 300, 90, "cloud", "body", 16));
  p.push_back(rect("front", 10, 20, 300, 24, "cloud", "light", 12));
  p.push_back(rect("louvre", 30, 84, 260, 12, "cloud", "shade", 5));
  p.push_back(circ("light", 282, 60, 4, "good"));
  for (int i = 0; i < 4; ++i) p.push_back(stroke("air" + std::to_string(i + 1), Pd().M(60 + i * 60, 104).Q(50 + i * 60, 124, 64 + i * 60, 144), "cold", "body", 3));
  p.push_back(rect("pipes", 310, 70, 10, 20, "metal", "body"));
  // "pipes" is the outer end of the stub at half its height, and "air" is the middle of the lower
  // edge of the case (20 + 90 = 110).
  return make("indoor-unit", "a wall-mounted indoor air unit, cool air flowing down from its louvre", 320, 150, {"heating", "air", "machine"}, p,
              {{"pipes", {320, 80}}, {"air", {160, 110}}});
}

Drawing kettle() {
  std::vector<Part> p;
  p.push_back(path("handle", Pd().M(50, 60).Q(50, 10, 110, 10).Q(170, 10, 170, 60).L(158, 60).Q(158, 24, 110, 24).Q(62, 24, 62, 60).Z(), "dark", "body"));
  // The spout starts inside the body's outline and is pushed before it, so the body covers the
  // root and only the free part shows.
  p.push_back(path("spout", Pd().M(180, 120).L(226, 76).L(236, 84).L(196, 150).Z(), "metal", "shade"));
  p.push_back(path("body", Pd().M(40, 70).L(180, 70).Q(210, 190, 190, 200).L(30, 200).Q(10, 190, 40, 70).Z(), "metal", "body"));
  p.push_back(ell("lid", 110, 70, 66, 10, "metal", "light"));
  p.push_back(circ("lid-knob", 110, 58, 8, "dark"));
  p.push_back(rect("shine", 50, 100, 14, 80, "metal", "light", 7).st("none"));
  p.push_back(stroke("steam", Pd().M(236, 72).Q(226, 56, 240, 44).Q(252, 32, 242, 16), "cloud", "shade", 3));
  return make("kettle", "a steel kettle with a black handle, steam rising from its spout", 260, 210, {"kitchen", "heating", "water"}, p,
              {{"spout", {234, 78}}, {"bottom", {110, 200}}});
}

Drawing plainPerson() {
  return make("person", "a person standing, seen from the front: a small plain figure for dots, crowds and counts", 60, 160, {"people"},
              {person("person", 30, 158, 156, {})}, {{"head", {30, 16}}, {"feet", {30, 158}}});
}

Drawing tree() {
  std::vector<Part> p;
  p.push_back(path("trunk", Pd().M(86, 320).Q(96, 240, 92, 180).L(108, 180).Q(104, 240, 114, 320).Z(), "wood", "body").mk("bark"));
  // Two side branches share one stroke, the second begun with its own M so that no line joins
  // them.
  p.push_back(stroke("branch", Pd().M(98, 210).Q(80, 190, 64, 170).M(104, 200).Q(124, 184, 138, 166), "wood", "body", 8));
  // The crown comes last and hides the upper ends of trunk and branches. Its centre (100, 116) is
  // repeated as the "crown" point below.
  p.push_back(leafyCrown("crown", 100, 116, 92, 100, seedOf("tree")));
  return make("tree", "a broad leafy tree with a brown trunk", 200, 320, {"plant", "tree"}, p, {{"crown", {100, 116}}, {"foot", {100, 320}}});
}

}  // namespace

// Entries are added in name order with suffixed names ahead of the bare one, so "flower-2" and the
// flower pots come before "flower". The kind arguments therefore look shuffled, as in 2, 3, 1.
// Only the house also gets a cut paper version, made from its own fresh copy.
void addPlainC(Library& lib) {
  lib.push_back(flower(2));
  lib.push_back(flower(3));
  lib.push_back(flowerPot(2));
  lib.push_back(flowerPot(3));
  lib.push_back(flowerPot(1));
  lib.push_back(flower(1));
  lib.push_back(gate());
  lib.push_back(gear());
  lib.push_back(glass());
  lib.push_back(globe());
  lib.push_back(goldBar());
  lib.push_back(grainSack(true));
  lib.push_back(grainSack(false));
  lib.push_back(greekHouse());
  lib.push_back(greekWoman());
  lib.push_back(grinder());
  lib.push_back(ground());
  lib.push_back(hand(2));
  lib.push_back(hand(3));
  lib.push_back(hand(1));
  lib.push_back(heatPump());
  lib.push_back(heater());
  lib.push_back(hill());
  lib.push_back(hoplite());
  lib.push_back(cutPaper(house(), "house-deduv", "a simple house cut from deduv"));
  lib.push_back(house());
  lib.push_back(hullPlate());
  lib.push_back(indoorUnit());
  lib.push_back(kettle());
  lib.push_back(plainPerson());
  lib.push_back(tree());
}

}  // namespace libgen
