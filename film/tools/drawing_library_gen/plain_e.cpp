// Plain drawings, radiator to wooden-crate.
#include <cmath>
#include <numbers>
#include <string>

#include "pieces.h"

namespace libgen {

namespace {

// Builds drawings for a library out of named flat parts, in local coordinates with y growing
// downwards. A typical function fills a vector of parts from back to front and hands it to make
// with a name, a description, a width and height, tags and, where other things must connect, named
// points. addPlainE calls the functions and appends the results in a fixed order, sending some of
// them through cutPaper under a name of their own. The functions share no state, and the seeds
// they pass come from fixed texts, so adding or moving one drawing leaves the seeds of the others
// alone.
Drawing radiator() {
  std::vector<Part> p;
  p.push_back(rect("pipe.in", 0, 150, 24, 16, "metal", "shade"));
  p.push_back(rect("pipe.out", 276, 150, 24, 16, "metal", "shade"));
  // With a step of 32 and a width of 28 the fins leave gaps of 4. The first starts at 24, where
  // pipe.in ends, and the last runs from 248 to 276, where pipe.out starts, so another count or
  // step means moving that pipe too.
  for (int i = 0; i < 8; ++i) p.push_back(rect(numbered("fin", i + 1), 24 + i * 32, 10, 28, 180, "cloud", i % 2 ? "shade" : "body", 10));
  p.push_back(rect("rail.T", 24, 24, 252, 10, "cloud", "shade"));
  p.push_back(rect("rail.B", 24, 150, 252, 10, "cloud", "shade"));
  p.push_back(circ("knob", 12, 146, 8, "hot"));
  p.push_back(stroke("heat", Pd().M(80, 6).Q(70, -10, 86, -24).M(150, 6).Q(140, -10, 156, -24).M(220, 6).Q(210, -10, 226, -24), "hot", "shade", 3));
  return make("radiator", "a white ribbed radiator, warmth rising off it", 300, 200, {"heating", "home", "water"}, p,
              {{"in", {0, 158}}, {"out", {300, 158}}});
}

Drawing rain() {
  std::vector<Part> p;
  // The cloud borrows the crown shape that the tree uses, with another role. Its seed comes from a
  // fixed text and so is the same on each run.
  p.push_back(leafyCrown("cloud", 120, 50, 110, 40, seedOf("rain"), "metal"));
  for (int i = 0; i < 9; ++i) {
    // Three heights repeat across the nine drops: y goes 110, 140, 170 and round again, while x
    // grows by 22 up to 206. The lowest drop ends at 170 + 18 = 188, inside the height of 200.
    const double x = 30 + i * 22, y = 110 + (i % 3) * 30;
    p.push_back(path(numbered("drop", i + 1), Pd().M(x, y).Q(x + 6, y + 14, x, y + 18).Q(x - 6, y + 14, x, y).Z(), "water", "body"));
  }
  return make("rain", "a grey rain cloud with falling drops", 240, 200, {"weather", "water", "sky"}, p);
}

Drawing river() {
  std::vector<Part> p;
  p.push_back(rect("land", 0, 0, 320, 200, "land", "body"));
  // The path follows one bank down, crosses the bottom edge and comes back up the other bank. It
  // is 60 wide at the top (120 to 180) and 100 at the bottom (140 to 240); the source and mouth
  // points are the middles of these, 150 and 190.
  p.push_back(path("water", Pd().M(120, 0).C(60, 60, 240, 110, 140, 200).L(240, 200).C(320, 110, 140, 60, 180, 0).Z(), "water", "body"));
  p.push_back(stroke("ripples", Pd().M(150, 40).L(170, 40).M(190, 110).L(214, 110).M(190, 170).L(210, 170), "water", "light", 3));
  return make("river", "a river winding through green land, seen from above", 320, 200, {"landscape", "water", "map"}, p,
              {{"source", {150, 0}}, {"mouth", {190, 200}}});
}

Drawing roaster() {
  std::vector<Part> p;
  p.push_back(rect("stand", 40, 150, 160, 50, "dark", "body", 4));
  p.push_back(circ("drum", 120, 96, 66, "bronze", "body").mk("rivets"));
  p.push_back(circ("door", 120, 96, 30, "metal", "shade"));
  p.push_back(rect("hopper", 100, 0, 40, 30, "metal", "light"));
  p.push_back(path("fire", Pd().M(70, 200).Q(80, 170, 100, 166).Q(110, 186, 120, 160).Q(140, 186, 150, 166).Q(170, 176, 170, 200).Z(), "hot", "hot"));
  p.push_back(path("tray", Pd().M(186, 120).L(240, 140).L(240, 150).L(186, 140).Z(), "metal", "shade"));
  return make("roaster", "a coffee roaster: a bronze drum over a fire", 240, 200, {"coffee", "machine", "heating"}, p,
              {{"beans", {120, 0}}, {"out", {240, 145}}});
}

Drawing room() {
  std::vector<Part> p;
  p.push_back(rect("wall", 0, 0, 320, 200, "house", "light"));
  p.push_back(path("floor", Pd::poly({{0, 200}, {320, 200}, {280, 160}, {40, 160}}), "wood", "body").mk("grain"));
  p.push_back(rect("window", 120, 30, 80, 70, "sky", "light"));
  p.push_back(stroke("bars", Pd().M(160, 30).L(160, 100).M(120, 65).L(200, 65), "wood", "ink", 3));
  p.push_back(rect("sofa", 40, 120, 110, 50, "cloth", "body", 8));
  p.push_back(rect("rug", 170, 166, 100, 20, "hot", "shade", 6));
  return make("room", "an empty living room with a window, a sofa and a rug", 320, 200, {"home", "room"}, p);
}

Drawing sack() {
  std::vector<Part> p;
  p.push_back(path("bag", Pd().M(50, 40).Q(0, 120, 20, 190).L(140, 190).Q(160, 120, 110, 40).Z(), "earth", "body").mk("grain"));
  p.push_back(path("neck", Pd::poly({{50, 40}, {60, 10}, {100, 10}, {110, 40}}), "earth", "shade"));
  p.push_back(rect("tie", 50, 34, 60, 8, "wood", "shade", 3));
  return make("sack", "a tied burlap sack", 160, 190, {"cargo", "farm"}, p);
}

Drawing sailingShip() {
  std::vector<Part> p;
  p.push_back(path("hull", Pd().M(20, 200).L(340, 190).L(300, 250).L(60, 250).Z(), "dark", "body"));
  for (int i = 0; i < 3; ++i) {
    const double x = 90 + i * 90;
    // Later masts start 10 lower and are 10 shorter, so they end at the same y on the hull: 20 +
    // 180 = 30 + 170 = 40 + 160 = 200.
    p.push_back(rect(numbered("mast", i + 1), x - 4, 20 + i * 10, 8, 180 - i * 10, "wood", "body"));
    // The upper corners drop by 10 with the mast while the lower ones stay at y 120, so the sails
    // get shorter from left to right.
    p.push_back(path(numbered("sail", i + 1), Pd().M(x - 40, 40 + i * 10).Q(x, 30 + i * 10, x + 40, 40 + i * 10).Q(x + 50, 90, x + 40, 120).Q(x, 110, x - 40, 120).Q(x - 30, 90, x - 40, 40 + i * 10).Z(), "cloud", "light"));
  }
  p.push_back(path("flag", Pd::poly({{94, 20}, {120, 26}, {94, 32}}), "hot", "body"));
  return make("sailing-ship", "a three-masted sailing ship with full white sails", 360, 260, {"ship", "sea"}, p);
}

Drawing schoolRoom() {
  std::vector<Part> p;
  p.push_back(rect("wall", 0, 0, 320, 220, "house", "light"));
  p.push_back(rect("board", 60, 20, 200, 90, "dark", "body", 3));
  p.push_back(stroke("chalk", Pd().M(80, 50).L(120, 50).M(80, 70).L(160, 70).M(180, 50).L(200, 80), "snow", "light", 3));
  for (int i = 0; i < 3; ++i) {
    p.push_back(rect(numbered("desk", i + 1), 20 + i * 100, 160, 80, 14, "wood", "body"));
    p.push_back(rect(numbered("legs", i + 1), 28 + i * 100, 174, 64, 40, "wood", "shade").op(0.8));
  }
  return make("school-room", "a classroom: a chalkboard and three desks", 320, 220, {"school", "room"}, p);
}

Drawing screen() {
  std::vector<Part> p;
  p.push_back(rect("frame", 10, 10, 280, 170, "dark", "body", 8));
  p.push_back(rect("display", 22, 22, 256, 146, "sky", "light", 3));
  p.push_back(path("chart", Pd::poly({{40, 150}, {100, 100}, {150, 120}, {240, 50}, {260, 150}}), "good", "body").op(0.8));
  p.push_back(rect("neck", 134, 180, 32, 30, "metal", "shade"));
  p.push_back(rect("foot", 90, 206, 120, 12, "metal", "body", 4));
  return make("screen", "a computer screen on a stand, a chart on it", 300, 220, {"device", "office"}, p);
}

Drawing seaChest() {
  std::vector<Part> p;
  p.push_back(path("lid", Pd().M(10, 80).L(10, 60).Q(10, 10, 130, 10).Q(250, 10, 250, 60).L(250, 80).Z(), "wood", "shade").mk("grain"));
  p.push_back(rect("body", 10, 80, 240, 110, "wood", "body").mk("grain"));
  // The step of 140 puts the bands at 50 and 190, both 40 in from the chest's sides at 10 and 250.
  // They run from y 14 to the bottom at 190, across lid and body, so they must come after both in
  // the list.
  for (int i = 0; i < 2; ++i) p.push_back(rect(numbered("band", i + 1), 50 + i * 140, 14, 20, 176, "bronze", "body"));
  p.push_back(rect("lock", 116, 70, 28, 34, "bronze", "light", 3));
  p.push_back(circ("keyhole", 130, 86, 4, "dark"));
  return make("sea-chest", "a sailor's wooden sea chest with brass bands and lock", 260, 190, {"ship", "cargo", "treasure"}, p);
}

Drawing sea() {
  std::vector<Part> p;
  p.push_back(rect("sky", 0, 0, 320, 90, "sky", "light"));
  p.push_back(rect("water", 0, 90, 320, 110, "sea", "body"));
  for (int r = 0; r < 3; ++r) {
    // One path holds a whole row: seven M and Q pairs give seven separate arcs in a single part.
    // Rows lie 30 apart and shift right by 14, so the arcs don't line up; the last one ends at 30
    // + 240 + 28 = 298, within the width of 320.
    Pd d;
    for (int i = 0; i < 7; ++i) d.M(10 + i * 40 + r * 14, 110 + r * 30).Q(20 + i * 40 + r * 14, 102 + r * 30, 30 + i * 40 + r * 14, 110 + r * 30);
    p.push_back(stroke(numbered("ripples", r + 1), d, "sea", "light", 3));
  }
  return make("sea", "calm open sea under a pale sky", 320, 200, {"sea", "landscape", "water"}, p);
}

Drawing ship() {
  std::vector<Part> p;
  p.push_back(path("hull", Pd::poly({{0, 130}, {320, 130}, {290, 190}, {20, 190}}), "hot", "body"));
  p.push_back(rect("deck", 20, 120, 290, 12, "dark", "body"));
  p.push_back(rect("bridge", 200, 70, 80, 50, "cloud", "body", 3));
  for (int i = 0; i < 3; ++i) p.push_back(rect(numbered("window", i + 1), 210 + i * 24, 80, 14, 12, "sky", "light"));
  p.push_back(rect("funnel", 230, 30, 30, 40, "sun", "body"));
  // The containers stand on the deck, as 90 + 30 = 120 is its top. With a step of 50 and a width
  // of 46 the third ends at 186, short of the bridge at 200, so a fourth doesn't fit.
  for (int i = 0; i < 3; ++i) p.push_back(rect(numbered("container", i + 1), 40 + i * 50, 90, 46, 30, i == 1 ? "cold" : "good", "body").mk("hatch"));
  return make("ship", "a cargo ship with a red hull, containers and a bridge", 320, 190, {"ship", "sea", "cargo"}, p, {{"deck", {100, 120}}});
}

// Gives one of two separate drawings, not one drawing with an option: the names passed to make
// differ, sign-board for false and sign-board-2 for true, and so do the named points.
Drawing signBoard(bool two) {
  std::vector<Part> p;
  if (!two) {
    p.push_back(rect("post", 92, 100, 16, 120, "wood", "body"));
    p.push_back(rect("board", 10, 20, 180, 90, "wood", "shade", 4).mk("grain"));
    p.push_back(rect("face", 22, 32, 156, 66, "cloud", "light", 2));
    return make("sign-board", "a wooden sign board on a post", 200, 220, {"sign", "street"}, p, {{"face", {100, 65}}});
  }
  p.push_back(rect("post", 80, 20, 14, 200, "wood", "body"));
  p.push_back(path("arrow.R", Pd::poly({{94, 40}, {190, 40}, {210, 60}, {190, 80}, {94, 80}}), "wood", "shade").mk("grain"));
  p.push_back(path("arrow.L", Pd::poly({{80, 100}, {20, 100}, {0, 120}, {20, 140}, {80, 140}}), "wood", "body").mk("grain"));
  return make("sign-board-2", "a signpost with two arrows pointing opposite ways", 210, 220, {"sign", "street", "way"}, p,
              {{"right", {210, 60}}, {"left", {0, 120}}});
}

Drawing snowflake() {
  std::vector<Part> p;
  for (int i = 0; i < 6; ++i) {
    // An arm is drawn pointing up from its own origin, so that it can be placed at 100, 100 and
    // turned there without working out its corners again. The later M steps go back to the stem,
    // at 60 or 34 from the centre, to start the next twig.
    Pd d = Pd().M(0, 0).L(0, -90).M(0, -60).L(-20, -78).M(0, -60).L(20, -78).M(0, -34).L(-16, -48).M(0, -34).L(16, -48);
    // Turns of 0, 60 and so on up to 300 spread the six arms evenly; another count needs a step of
    // 360 divided by that count.
    p.push_back(stroke(numbered("arm", i + 1), d, "snow", "shade", 6).place(100, 100).tn(i * 60));
  }
  p.push_back(circ("heart", 100, 100, 10, "snow", "light"));
  return make("snowflake", "a six-armed snowflake", 200, 200, {"weather", "winter", "cold"}, p);
}

Drawing soldier() {
  PersonLook look;
  look.cloth = "hot";
  look.helmet = true;
  look.shield = true;
  look.spear = true;
  // The figure is a single part made by person. The feet point repeats the 60, 198 given to it, so
  // the two have to be changed together.
  return make("soldier", "a soldier with helmet, round shield and spear", 120, 200, {"people", "army"},
              {person("soldier", 60, 198, 190, look)}, {{"head", {60, 24}}, {"feet", {60, 198}}});
}

Drawing spark() {
  std::vector<Part> p;
  std::vector<Pt> star;
  for (int i = 0; i < 16; ++i) {
    // Sixteen corners lie 22.5 degrees apart, clockwise from the top: odd ones dip in to 24,
    // multiples of 4 reach out to 80 and the other even ones to 60, giving four long and four
    // shorter points. For i = 2 the angle is 45 degrees and r is 60, so the corner is at about
    // 122, 38.
    const double a = i * std::numbers::pi / 8, r = i % 2 ? 24 : (i % 4 ? 60 : 80);
    star.push_back({80 + r * std::sin(a), 80 - r * std::cos(a)});
  }
  p.push_back(path("flash", Pd::poly(star), "energy", "hot"));
  p.push_back(circ("core", 80, 80, 16, "sun", "light"));
  return make("spark", "a bright electric spark", 160, 160, {"energy", "electric"}, p);
}

Drawing spartanVillage() {
  std::vector<Part> p;
  p.push_back(path("hills", Pd().M(0, 120).Q(80, 40, 160, 100).Q(240, 50, 320, 110).L(320, 200).L(0, 200).Z(), "land", "shade"));
  for (int i = 0; i < 4; ++i) {
    // Houses stand 76 apart and alternate between y 130 and y 150. Roof and door are measured from
    // x and y and so move with the house; the ridge at x + 30 is the middle of its width of 60.
    const double x = 20 + i * 76, y = 130 + (i % 2) * 20;
    p.push_back(rect(numbered("house", i + 1), x, y, 60, 44, "sparta", "body"));
    p.push_back(path(numbered("roof", i + 1), Pd::poly({{x - 6, y}, {x + 30, y - 24}, {x + 66, y}}), "roof", "body"));
    p.push_back(rect(numbered("door", i + 1), x + 24, y + 20, 12, 24, "dark", "body"));
  }
  // The road comes last because the lower houses end at 150 + 44 = 194, and it covers their bottom
  // 4 units.
  p.push_back(rect("road", 0, 190, 320, 10, "earth", "body"));
  return make("spartan-village", "a plain village of low houses below the hills of Sparta", 320, 200, {"greece", "sparta", "town"}, p);
}

Drawing steelPlate() {
  std::vector<Part> p;
  // The three faces are one solid seen at an angle and meet in shared corners, such as 240, 60 in
  // all three. Moving one of these points opens a gap unless the neighbours follow.
  p.push_back(path("plate", Pd::poly({{10, 60}, {60, 10}, {290, 10}, {240, 60}}), "metal", "light"));
  p.push_back(rect("face", 10, 60, 230, 30, "metal", "body").mk("rivets"));
  p.push_back(path("edge", Pd::poly({{240, 60}, {290, 10}, {290, 40}, {240, 90}}), "metal", "shade"));
  return make("steel-plate", "a thick rolled steel plate", 300, 100, {"metal", "ship", "industry"}, p);
}

Drawing steppingStones() {
  std::vector<Part> p;
  p.push_back(rect("water", 0, 0, 320, 160, "water", "body"));
  // The stones climb by 24 a step, with 10 taken back on odd ones, so the line looks uneven: the
  // centres are at y 130, 116, 82, 68 and 34.
  for (int i = 0; i < 5; ++i)
    p.push_back(ell(numbered("stone", i + 1), 40 + i * 60, 130 - i * 24 + (i % 2) * 10, 26, 14, "stone", i % 2 ? "shade" : "body"));
  return make("stepping-stones", "a path of stepping stones across water", 320, 160, {"landscape", "water", "way"}, p,
              {{"start", {40, 130}}, {"end", {280, 44}}});
}

Drawing stool() {
  std::vector<Part> p;
  p.push_back(ell("seat", 80, 30, 70, 16, "wood", "body"));
  p.push_back(stroke("legs", Pd().M(30, 40).L(14, 180).M(130, 40).L(146, 180).M(80, 46).L(80, 180), "wood", "body", 10));
  p.push_back(stroke("rung", Pd().M(24, 120).L(136, 120), "wood", "shade", 6));
  return make("stool", "a round wooden three-legged stool", 160, 180, {"furniture", "home"}, p);
}

Drawing stove() {
  std::vector<Part> p;
  p.push_back(rect("pipe", 110, 0, 30, 80, "dark", "shade"));
  p.push_back(rect("body", 40, 80, 170, 130, "dark", "body", 10));
  p.push_back(rect("door", 80, 120, 90, 60, "dark", "shade", 6));
  p.push_back(path("fire", Pd().M(90, 176).Q(100, 140, 114, 136).Q(120, 160, 126, 130).Q(140, 160, 150, 140).Q(162, 160, 160, 176).Z(), "hot", "hot"));
  p.push_back(rect("feet", 50, 210, 150, 10, "dark", "body"));
  return make("stove", "a black iron wood stove with a fire behind its door", 250, 220, {"heating", "home", "fire"}, p,
              {{"flue", {125, 0}}, {"door", {125, 120}}});
}

Drawing stump(bool two) {
  std::vector<Part> p;
  if (!two) {
    p.push_back(path("wood", Pd().M(20, 150).Q(40, 120, 40, 40).L(140, 40).Q(140, 120, 160, 150).Z(), "wood", "body").mk("bark"));
    p.push_back(ell("top", 90, 40, 50, 14, "warm", "body"));
    p.push_back(ell("ring", 90, 40, 26, 7, "wood", "none").st("shade"));
    return make("stump", "a sawn tree stump showing its rings", 180, 150, {"plant", "forest", "wood"}, p);
  }
  p.push_back(path("wood", Pd().M(30, 160).Q(50, 120, 50, 60).L(70, 20).L(90, 50).L(110, 10).L(130, 60).Q(130, 120, 150, 160).Z(), "wood", "body").mk("bark"));
  p.push_back(tuft("moss", 90, 160, 120, 20, 9, seedOf("stump-2")));
  return make("stump-2", "a broken tree stump with jagged top and moss at its foot", 180, 160, {"plant", "forest", "wood"}, p);
}

Drawing sun() {
  std::vector<Part> p;
  // A ray is a triangle with its point towards the centre: 16 wide at distance 92, closing at
  // distance 60. The disc has a radius of 54, so a ring of 6 stays free between them. Twelve turns
  // of 30 degrees fill the circle.
  for (int i = 0; i < 12; ++i) p.push_back(path(numbered("ray", i + 1), Pd::poly({{-8, -92}, {8, -92}, {0, -60}}), "sun", "warm").place(100, 100).tn(i * 30));
  p.push_back(circ("disc", 100, 100, 54, "sun", "body"));
  return make("sun", "a round yellow sun with twelve rays", 200, 200, {"sky", "weather", "energy"}, p);
}

Drawing table() {
  std::vector<Part> p;
  p.push_back(rect("top", 0, 40, 300, 20, "wood", "body", 3).mk("grain"));
  p.push_back(rect("leg.L", 20, 60, 16, 120, "wood", "shade"));
  p.push_back(rect("leg.R", 264, 60, 16, 120, "wood", "shade"));
  p.push_back(rect("apron", 30, 60, 240, 14, "wood", "shade"));
  return make("table", "a plain wooden table", 300, 180, {"furniture", "home"}, p);
}

Drawing tank() {
  std::vector<Part> p;
  p.push_back(rect("in", 0, 40, 30, 30, "metal", "shade"));
  p.push_back(rect("out", 170, 190, 30, 30, "metal", "shade"));
  p.push_back(rect("vent", 90, 0, 20, 20, "metal", "shade"));
  p.push_back(rect("shell", 30, 20, 140, 230, "metal", "body", 30).mk("rivets"));
  p.push_back(rect("gauge", 60, 60, 16, 150, "glass", "light", 4));
  // The water column ends at 130 + 78 = 208, just 2 above the end of the gauge at 210. To show
  // another level, change y and height together and keep that sum.
  p.push_back(rect("level", 62, 130, 12, 78, "water", "body", 3));
  p.push_back(rect("legs", 40, 250, 120, 20, "dark", "body"));
  return make("tank", "a riveted storage tank with a level glass: water in near the top, out near the bottom", 200, 270, {"tank", "water", "machine"}, p,
              {{"in", {0, 55}}, {"out", {200, 205}}, {"top", {100, 0}}});
}

Drawing tap() {
  std::vector<Part> p;
  p.push_back(rect("wall", 0, 20, 40, 40, "metal", "shade", 4));
  // The path goes along the outside of the bend and back along the inside, keeping the pipe 24
  // thick: y 30 to 54 on the level part, x 156 to 180 on the part going down. The out point at 168
  // is the middle of that mouth.
  p.push_back(path("spout", Pd().M(40, 30).L(150, 30).Q(180, 30, 180, 60).L(180, 100).L(156, 100).L(156, 64).Q(156, 54, 146, 54).L(40, 54).Z(), "metal", "body"));
  p.push_back(rect("stem", 96, 10, 12, 22, "metal", "shade"));
  p.push_back(rect("handle", 70, 0, 64, 12, "cold", "body", 6));
  p.push_back(path("drop", Pd().M(168, 112).Q(176, 126, 168, 132).Q(160, 126, 168, 112).Z(), "water", "body"));
  return make("tap", "a chrome water tap on a wall, a drop falling", 190, 140, {"water", "home", "pipe"}, p,
              {{"in", {0, 40}}, {"out", {168, 100}}});
}

Drawing temple() {
  std::vector<Part> p;
  p.push_back(path("pediment", Pd::poly({{0, 70}, {160, 10}, {320, 70}}), "marble", "shade"));
  p.push_back(rect("beam", 10, 70, 300, 24, "marble", "body"));
  // Columns fill the space between beam and steps: the beam ends at 70 + 24 = 94 and the upper
  // step starts at 94 + 130 = 224. Changing one of these heights means changing the others.
  for (int i = 0; i < 6; ++i) p.push_back(rect(numbered("column", i + 1), 26 + i * 52, 94, 24, 130, "marble", "body").mk("hatch"));
  p.push_back(rect("step.T", 10, 224, 300, 12, "marble", "light"));
  p.push_back(rect("step.B", 0, 236, 320, 14, "marble", "shade"));
  return make("temple", "a Greek temple: six marble columns under a pediment", 320, 250, {"greece", "building"}, p);
}

Drawing thermometer() {
  std::vector<Part> p;
  p.push_back(rect("tube", 40, 0, 40, 220, "glass", "light", 20));
  p.push_back(circ("bulb", 60, 230, 30, "hot", "body"));
  p.push_back(rect("mercury", 52, 80, 16, 150, "hot", "body", 6));
  for (int i = 0; i < 8; ++i) p.push_back(rect(numbered("mark", i + 1), 80, 24 + i * 22, i % 2 ? 10 : 18, 3, "dark", "ink"));
  return make("thermometer", "a glass thermometer, red liquid halfway up", 120, 260, {"heating", "measure", "temperature"}, p,
              {{"bulb", {60, 260}}, {"top", {60, 0}}});
}

Drawing townHall() {
  std::vector<Part> p;
  p.push_back(rect("tower", 130, 10, 60, 80, "stone", "body"));
  p.push_back(path("spire", Pd::poly({{124, 14}, {160, -30}, {196, 14}}), "roof", "body"));
  p.push_back(circ("clock", 160, 50, 18, "cloud", "light"));
  p.push_back(stroke("hands", Pd().M(160, 50).L(160, 38).M(160, 50).L(170, 54), "dark", "ink", 2));
  p.push_back(rect("hall", 10, 90, 300, 140, "stone", "body").mk("brick"));
  p.push_back(path("roof", Pd::poly({{0, 96}, {40, 70}, {280, 70}, {320, 96}}), "roof", "shade"));
  // The extra 20 for the last two windows makes room for the door: x is 30, 106, 202 and 278,
  // which leaves 136 to 202 free, and the door takes 140 to 180.
  for (int i = 0; i < 4; ++i) p.push_back(rect(numbered("window", i + 1), 30 + i * 76 + (i > 1 ? 20 : 0), 120, 30, 44, "glass", "light", 2));
  p.push_back(rect("door", 140, 170, 40, 60, "wood", "body", 3));
  return make("town-hall", "a stone town hall with a clock tower", 320, 230, {"town", "building"}, p, {{"door", {160, 230}}});
}

// Serves only as raw material: addPlainE passes the result to cutPaper and doesn't add it by
// itself, so the name and description given here are replaced there.
Drawing deduvTree() {
  std::vector<Part> p;
  p.push_back(path("trunk", Pd().M(86, 320).Q(96, 240, 92, 180).L(108, 180).Q(104, 240, 114, 320).Z(), "wood", "body"));
  p.push_back(leafyCrown("crown", 100, 116, 92, 100, seedOf("tree")));
  return make("tree", "a broad leafy tree", 200, 320, {"plant", "tree"}, p, {{"foot", {100, 320}}});
}

Drawing trireme() {
  std::vector<Part> p;
  p.push_back(path("hull", Pd().M(0, 130).L(40, 150).L(300, 150).Q(340, 140, 350, 100).L(330, 110).L(40, 120).Z(), "dark", "body"));
  p.push_back(path("ram", Pd::poly({{0, 130}, {-2, 142}, {40, 150}}), "bronze", "body"));
  p.push_back(circ("eye", 40, 132, 6, "cloud", "light"));
  Pd oars;
  // The twelve oars are one path and so share one name, role and weight. An oar starts at y 140 on
  // the hull and goes 20 to the left and 60 down; the last runs from x 290 to 270.
  for (int i = 0; i < 12; ++i) oars.M(70 + i * 20, 140).L(50 + i * 20, 200);
  p.push_back(stroke("oars", oars, "wood", "body", 3));
  p.push_back(rect("mast", 176, 20, 8, 100, "wood", "body"));
  p.push_back(rect("sail", 130, 26, 100, 70, "cloud", "light").mk("hatch"));
  return make("trireme", "a Greek trireme: a long warship with a bronze ram and rows of oars", 350, 200, {"greece", "ship", "sea", "army"}, p,
              {{"ram", {0, 136}}, {"deck", {180, 120}}});
}

Drawing truck() {
  std::vector<Part> p;
  p.push_back(rect("load", 10, 30, 200, 120, "cold", "body", 4));
  p.push_back(path("cab", Pd::poly({{214, 60}, {270, 60}, {300, 100}, {300, 150}, {214, 150}}), "hot", "body"));
  p.push_back(path("window", Pd::poly({{226, 70}, {264, 70}, {286, 100}, {226, 100}}), "glass", "light"));
  // The even step gives 50 and 110 for the wheels under the load. The third breaks it and sits at
  // 260, under the cab, where the step would have put it at 170.
  for (int i = 0; i < 3; ++i) p.push_back(circ(numbered("wheel", i + 1), i == 2 ? 260 : 50 + i * 60, 160, 22, "dark"));
  return make("truck", "a delivery truck with a blue box and a red cab", 310, 190, {"vehicle", "delivery", "street"}, p, {{"back", {10, 90}}});
}

// Accepts 1, 2 or 3. The number picks the parts and also indexes the four tables at the end, so a
// new kind needs an entry in each of them.
Drawing tuftDrawing(int kind) {
  std::vector<Part> p;
  if (kind == 1) p.push_back(tuft("grass", 60, 80, 100, 70, 7, seedOf("tuft")));
  if (kind == 2) {
    p.push_back(tuft("grass", 80, 100, 150, 90, 11, seedOf("tuft-2")));
    p.push_back(flowerHead("flower", 110, 20, 10, 5, "sun", "hot"));
    p.push_back(stroke("stem", Pd().M(110, 30).L(104, 100), "plant", "plant", 3));
  }
  if (kind == 3) {
    p.push_back(tuft("grass.L", 40, 60, 60, 40, 5, seedOf("tuft-3a")));
    p.push_back(tuft("grass.R", 110, 60, 70, 50, 6, seedOf("tuft-3b")));
  }
  // Entry 0 is a filler, so that kind can be the index without subtracting 1: kind 2 gives tuft-2
  // at 160 by 100.
  const char* names[] = {"", "tuft", "tuft-2", "tuft-3"};
  const char* abouts[] = {"", "a small tuft of grass", "a tall tuft of grass with one yellow flower", "two low tufts of grass side by side"};
  const double w[] = {0, 120, 160, 150}, h[] = {0, 80, 100, 60};
  return make(names[kind], abouts[kind], w[kind], h[kind], {"plant", "grass", "landscape"}, p);
}

Drawing valve() {
  std::vector<Part> p;
  p.push_back(rect("pipe.in", 0, 120, 60, 40, "metal", "shade"));
  p.push_back(rect("pipe.out", 180, 120, 60, 40, "metal", "shade"));
  p.push_back(rect("flange.L", 50, 106, 14, 68, "metal", "body", 2));
  p.push_back(rect("flange.R", 176, 106, 14, 68, "metal", "body", 2));
  // The body fills the space between the flanges, x 64 to 176. The middle of its curved upper side
  // lies at y 95, half way between 110 and the control point's 80, so the stem, ending at 100,
  // reaches into it.
  p.push_back(path("body", Pd().M(64, 110).Q(120, 80, 176, 110).L(176, 170).Q(120, 200, 64, 170).Z(), "bronze", "body"));
  p.push_back(rect("stem", 112, 40, 16, 60, "metal", "body"));
  p.push_back(ell("wheel", 120, 36, 60, 12, "hot", "body"));
  p.push_back(ell("wheel-hole", 120, 36, 40, 6, "hot", "shade"));
  return make("valve", "a gate valve with a red handwheel between two pipes", 240, 200, {"valve", "pipe", "water", "machine"}, p,
              {{"in", {0, 140}}, {"out", {240, 140}}, {"wheel", {120, 24}}});
}

Drawing wave() {
  std::vector<Part> p;
  p.push_back(path("water", Pd().M(0, 160).L(0, 120).C(40, 40, 140, 0, 200, 40).C(160, 30, 140, 70, 170, 80).C(200, 90, 250, 60, 280, 80).L(280, 160).Z(), "sea", "body"));
  // The foam's first curve repeats the curl in the water path, from 200, 40 to 170, 80 with the
  // same control points. Change both, or the foam comes away from the crest.
  p.push_back(path("foam", Pd().M(200, 40).C(160, 30, 140, 70, 170, 80).C(150, 60, 170, 40, 200, 40).Z(), "snow", "light"));
  return make("wave", "a single breaking wave curling over with white foam", 280, 160, {"sea", "water"}, p);
}

Drawing waves() {
  std::vector<Part> p;
  for (int r = 0; r < 3; ++r) {
    Pd d;
    for (int i = 0; i < 5; ++i) {
      const double x = i * 64, y = 40 + r * 40;
      // Only the first wave of a row moves the pen; the others go on from where the last one
      // ended, so a row is one unbroken line. Five waves of 64 fill the width of 320.
      if (i == 0) d.M(x, y);
      // A wave is a rise and a fall, 32 wide each. Control points 20 off the line give a swing of
      // 10, since such a curve gets half way to its control point.
      d.Q(x + 16, y - 20, x + 32, y).Q(x + 48, y + 20, x + 64, y);
    }
    p.push_back(stroke(numbered("line", r + 1), d, "sea", r == 1 ? "light" : "body", 8));
  }
  return make("waves", "three rows of wavy lines: water", 320, 160, {"sea", "water", "sign"}, p);
}

Drawing window() {
  std::vector<Part> p;
  p.push_back(rect("frame", 10, 10, 160, 200, "wood", "body", 3));
  p.push_back(rect("pane.TL", 24, 24, 60, 80, "sky", "light"));
  p.push_back(rect("pane.TR", 96, 24, 60, 80, "sky", "light"));
  p.push_back(rect("pane.BL", 24, 116, 60, 80, "sky", "light"));
  p.push_back(rect("pane.BR", 96, 116, 60, 80, "sky", "light"));
  p.push_back(rect("sill", 0, 206, 180, 14, "wood", "shade", 2));
  p.push_back(stroke("shine", Pd().M(36, 60).L(60, 36).M(108, 60).L(132, 36), "cloud", "light", 3));
  return make("window", "a wooden window of four panes", 180, 220, {"home", "building"}, p);
}

Drawing woodenCrate(bool two) {
  std::vector<Part> p;
  if (!two) {
    p.push_back(rect("box", 0, 20, 200, 140, "wood", "body").mk("grain"));
    // Three gaps divide the box height of 140 into four slats of 35, at y 55, 90 and 125. Counting
    // starts at 1 because a line at y 20 would lie on the top edge.
    for (int i = 1; i < 4; ++i) p.push_back(stroke(numbered("gap", i), Pd().M(0, 20 + i * 35).L(200, 20 + i * 35), "wood", "shade", 3));
    p.push_back(rect("post.L", 0, 20, 16, 140, "wood", "shade"));
    p.push_back(rect("post.R", 184, 20, 16, 140, "wood", "shade"));
    for (int i = 0; i < 4; ++i) p.push_back(circ(numbered("apple", i + 1), 40 + i * 40, 16, 16, i % 2 ? "good" : "hot"));
    return make("wooden-crate", "a slatted wooden fruit crate full of apples", 200, 160, {"container", "wood", "farm", "food"}, p, {{"top", {100, 0}}});
  }
  p.push_back(path("top", Pd::poly({{0, 50}, {50, 10}, {250, 10}, {200, 50}}), "wood", "light").mk("grain"));
  p.push_back(rect("front", 0, 50, 200, 140, "wood", "body").mk("grain"));
  p.push_back(path("side", Pd::poly({{200, 50}, {250, 10}, {250, 150}, {200, 190}}), "wood", "shade"));
  p.push_back(path("x", Pd::poly({{0, 50}, {24, 50}, {200, 166}, {200, 190}, {176, 190}, {0, 74}}), "wood", "shade"));
  p.push_back(rect("stencil", 60, 100, 80, 30, "dark", "none").st("ink").w(3));
  return make("wooden-crate-2", "a nailed wooden crate seen from the corner, cross-braced and stencilled", 250, 190, {"container", "wood", "cargo"}, p,
              {{"top", {125, 10}}});
}

}  // namespace

// Library order is the order of these calls. A second version, such as sign-board-2 or sea-deduv,
// comes ahead of its plain one; where both are wanted the function is simply run twice, since
// cutPaper returns a new drawing.
void addPlainE(Library& lib) {
  lib.push_back(radiator());
  lib.push_back(rain());
  lib.push_back(river());
  lib.push_back(roaster());
  lib.push_back(room());
  lib.push_back(sack());
  lib.push_back(sailingShip());
  lib.push_back(schoolRoom());
  lib.push_back(screen());
  // The name given here also seeds the cutting, so renaming an entry gives it different edges.
  lib.push_back(cutPaper(seaChest(), "sea-chest-deduv", "a sailor's sea chest cut from deduv"));
  lib.push_back(seaChest());
  lib.push_back(cutPaper(sea(), "sea-deduv", "calm open sea cut from deduv"));
  lib.push_back(sea());
  lib.push_back(cutPaper(ship(), "ship-deduv", "a cargo ship cut from deduv"));
  lib.push_back(ship());
  lib.push_back(signBoard(true));
  lib.push_back(signBoard(false));
  lib.push_back(snowflake());
  lib.push_back(soldier());
  lib.push_back(spark());
  lib.push_back(spartanVillage());
  lib.push_back(steelPlate());
  lib.push_back(steppingStones());
  lib.push_back(stool());
  lib.push_back(stove());
  lib.push_back(stump(true));
  lib.push_back(stump(false));
  lib.push_back(cutPaper(sun(), "sun-deduv", "a round sun with rays, cut from deduv"));
  lib.push_back(sun());
  lib.push_back(table());
  lib.push_back(cutPaper(tank(), "tank-deduv", "a storage tank cut from deduv"));
  lib.push_back(tank());
  lib.push_back(tap());
  lib.push_back(temple());
  lib.push_back(cutPaper(thermometer(), "thermometer-deduv", "a thermometer cut from deduv"));
  lib.push_back(thermometer());
  lib.push_back(townHall());
  lib.push_back(cutPaper(deduvTree(), "tree-deduv", "a broad leafy tree cut from deduv"));
  lib.push_back(trireme());
  lib.push_back(truck());
  lib.push_back(tuftDrawing(2));
  lib.push_back(tuftDrawing(3));
  lib.push_back(tuftDrawing(1));
  lib.push_back(cutPaper(valve(), "valve-deduv", "a gate valve cut from deduv"));
  lib.push_back(valve());
  lib.push_back(wave());
  lib.push_back(waves());
  lib.push_back(window());
  lib.push_back(woodenCrate(true));
  lib.push_back(woodenCrate(false));
}

}  // namespace libgen
