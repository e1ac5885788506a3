// Rigged figures: the people (stock_people.cpp), and a dog, a horse and an
// ox seen from the side, limbs as straight pieces on their bones.
#include <cmath>
#include <string>

#include "pieces.h"
#include "stock_people.h"

namespace libgen {

namespace {

// A straight limb from a to b, widths wa and wb, as a quadrilateral with
// round caps.
Part limb(const std::string& name, Pt a, Pt b, double wa, double wb, const std::string& role, const std::string& fill,
          const std::string& bone) {
  // The floor keeps the divisions below finite when a and b coincide; direction and normal then
  // both come out as zero.
  const double len = std::max(std::hypot(b.x - a.x, b.y - a.y), 1e-6);
  // The unit normal is the direction from a to b given a quarter turn. For a leg straight down it
  // is (-1, 0), so with wa 16 the outline starts 8 units to the left of a.
  const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
  Pd d;
  d.M(a.x + nx * wa / 2, a.y + ny * wa / 2).L(b.x + nx * wb / 2, b.y + ny * wb / 2);
  // The cap's outer point lies 0.6 of the end's width past b along the limb, 7.2 units for a wb of
  // 12; the other end does the same with wa.
  d.Q(b.x + (b.x - a.x) / len * wb * 0.6, b.y + (b.y - a.y) / len * wb * 0.6, b.x - nx * wb / 2, b.y - ny * wb / 2);
  d.L(a.x - nx * wa / 2, a.y - ny * wa / 2);
  d.Q(a.x - (b.x - a.x) / len * wa * 0.6, a.y - (b.y - a.y) / len * wa * 0.6, a.x + nx * wa / 2, a.y + ny * wa / 2).Z();
  return path(name, d, role, fill).bn(bone);
}

// An animal seen from the side, facing right. kind: 0 dog, 1 horse, 2 ox.
Drawing animal(int kind) {
  // kind indexes the name tables directly, so it must be 0, 1 or 2. The body measures come first,
  // and joints, legs, body and ports are derived from them, with y growing downwards; much of the
  // head is placed in fixed box coordinates instead.
  Drawing d;
  static const char* names[] = {"dog-rig", "horse-rig", "ox-rig"};
  static const char* abouts[] = {"a brown dog standing, tail up, seen from the side", "a chestnut horse standing, seen from the side, with a dark mane and tail",
                                 "a heavy ox with curved horns, seen from the side"};
  const double w = kind == 0 ? 300 : 420, h = kind == 0 ? 200 : kind == 1 ? 360 : 300;
  d.name = names[kind];
  d.about = abouts[kind];
  d.rig = "animal";
  d.box[2] = w;
  d.box[3] = h;
  d.tags = {"animal", "rig", kind == 0 ? "pet" : "farm"};
  const std::string coat = kind == 0 ? "earth" : kind == 1 ? "rust" : "stone";
  const std::string dark = kind == 2 ? "earth" : "dark";
  // Body measures.
  const double bodyTop = kind == 0 ? 70 : kind == 1 ? 120 : 110, bodyBottom = kind == 0 ? 130 : kind == 1 ? 230 : 220;
  const double bx0 = kind == 0 ? 60 : 70, bx1 = kind == 0 ? 220 : 320;
  const double legW = kind == 0 ? 16 : kind == 1 ? 22 : 30;
  // The ground line, 4 units above the box's lower edge. Legs end 6 units above it and hooves are
  // centred 5 above it.
  const double feet = h - 4;
  View v;
  v.name = "side";
  const Pt shoulder{bx1 - 30, bodyTop + 20}, hip{bx0 + 24, bodyTop + 18};
  const Pt neck{bx1 - 10, bodyTop + 4};
  // These are fixed points that do not follow the body measures, so they have to be moved together
  // with the head shapes below.
  const Pt head = kind == 0 ? Pt{258, 52} : kind == 1 ? Pt{370, 70} : Pt{360, 150};
  v.joints = {{"hip", hip}, {"shoulder", shoulder}, {"neck", neck}, {"head", head}, {"tail", {bx0 - 4, bodyTop + 10}}};
  auto& p = v.parts;
  // Far legs, then the body, then near legs.
  for (int near = 0; near < 2; ++near) {
    const std::string fill = near ? "body" : "shade";
    // Far legs shift 14 units towards the middle of the body so that they show beside the near
    // ones: the dog's front pair starts at x 176 and 190, its back pair at 98 and 84.
    const double off = near ? 0 : 14;
    // Legs start 20 units above the body's lower edge, so their tops overlap the body and no gap
    // opens between them.
    p.push_back(limb(near ? "leg-front.R" : "leg-front.L", {shoulder.x - off, bodyBottom - 20}, {shoulder.x - off + 4, feet - 6}, legW, legW * 0.75, coat, fill, near ? "leg-front.R" : "leg-front.L"));
    p.push_back(limb(near ? "leg-back.R" : "leg-back.L", {hip.x + off, bodyBottom - 20}, {hip.x + off - 6, feet - 6}, legW * 1.1, legW * 0.75, coat, fill, near ? "leg-back.R" : "leg-back.L"));
    p.push_back(ell(near ? "hoof-front.R" : "hoof-front.L", shoulder.x - off + 6, feet - 5, legW * 0.6, 6, dark, fill).bn(near ? "leg-front.R" : "leg-front.L"));
    p.push_back(ell(near ? "hoof-back.R" : "hoof-back.L", hip.x + off - 4, feet - 5, legW * 0.6, 6, dark, fill).bn(near ? "leg-back.R" : "leg-back.L"));
    // Tail, body and belly go in once, at the end of the far pass, which puts them after the far
    // legs and before the near ones in the list.
    if (near == 0) {
      if (kind == 0)
        p.push_back(stroke("tail", Pd().M(bx0 + 4, bodyTop + 14).Q(bx0 - 26, bodyTop - 6, bx0 - 20, bodyTop - 40), coat, "body", 10).bn("tail"));
      else if (kind == 1)
        p.push_back(path("tail", Pd().M(bx0 + 4, bodyTop + 10).Q(bx0 - 40, bodyTop + 40, bx0 - 26, bodyTop + 150).Q(bx0 - 10, bodyTop + 80, bx0 + 10, bodyTop + 30).Z(), "dark").bn("tail"));
      else
        p.push_back(stroke("tail", Pd().M(bx0 + 2, bodyTop + 10).Q(bx0 - 14, bodyTop + 60, bx0 - 10, bodyTop + 120), coat, "shade", 6).bn("tail"));
      // For the ox the back line climbs 14 units towards the shoulder, from 110 to 96; for the dog
      // and the horse it stays level.
      p.push_back(path("body", Pd().M(bx0, bodyTop + 30).Q(bx0, bodyTop, bx0 + 40, bodyTop).L(bx1 - 30, bodyTop - (kind == 2 ? 14 : 0)).Q(bx1 + 10, bodyTop, bx1, bodyTop + 50)
                                   .Q(bx1, bodyBottom, bx1 - 40, bodyBottom).L(bx0 + 40, bodyBottom).Q(bx0, bodyBottom, bx0, bodyTop + 30).Z(), coat, "body").bn("torso"));
      p.push_back(path("belly", Pd().M(bx0 + 40, bodyBottom).Q((bx0 + bx1) / 2, bodyBottom + 10, bx1 - 40, bodyBottom).Q((bx0 + bx1) / 2, bodyBottom - 20, bx0 + 40, bodyBottom).Z(), coat, "light").bn("torso").st("none"));
    }
  }
  // Neck and head.
  if (kind == 0) {
    // The foot of the neck follows the body measures while its top and the head are fixed numbers,
    // so a change to bx1 or bodyTop stretches the neck and leaves the head where it is.
    p.push_back(limb("neck", {bx1 - 10, bodyTop + 20}, {250, 60}, 40, 30, coat, "body", "neck"));
    p.push_back(ell("head", 256, 52, 28, 24, coat).bn("head"));
    p.push_back(path("snout", Pd().M(270, 42).L(296, 52).Q(300, 66, 288, 68).L(262, 66).Z(), coat, "light").bn("head"));
    p.push_back(circ("nose", 294, 54, 6, "dark").bn("head"));
    p.push_back(path("ear", Pd().M(240, 32).Q(226, 44, 230, 74).Q(244, 64, 252, 36).Z(), coat, "shade").bn("head"));
    p.push_back(circ("eye", 266, 46, 3.5, "dark", "ink").bn("head"));
    p.push_back(rect("collar", 226, 60, 12, 34, "hot", "body", 4).bn("neck").tn(0));
  } else if (kind == 1) {
    p.push_back(path("neck", Pd().M(bx1 - 40, bodyTop + 10).L(340, 40).L(376, 60).L(bx1 + 4, bodyTop + 70).Z(), coat, "body").bn("neck"));
    p.push_back(path("mane", Pd().M(bx1 - 44, bodyTop + 4).L(334, 36).L(346, 38).L(bx1 - 20, bodyTop + 20).Z(), "dark").bn("neck"));
    p.push_back(path("head", Pd().M(340, 40).Q(356, 26, 374, 36).L(414, 92).Q(418, 108, 402, 110).L(384, 106).L(356, 74).Z(), coat, "body").bn("head"));
    p.push_back(path("ear", Pd::poly({{346, 32}, {350, 8}, {360, 30}}), coat, "shade").bn("head"));
    p.push_back(circ("eye", 366, 54, 4, "dark", "ink").bn("head"));
    p.push_back(circ("nostril", 404, 98, 3, "dark", "ink").bn("head"));
    p.push_back(path("blaze", Pd().M(372, 42).L(404, 90).L(398, 92).L(368, 46).Z(), "cloud").bn("head"));
  } else {
    p.push_back(limb("neck", {bx1 - 10, bodyTop + 40}, {350, 150}, 70, 56, coat, "body", "neck"));
    p.push_back(path("dewlap", Pd().M(320, 190).Q(330, 230, 350, 190).Z(), coat, "shade").bn("neck"));
    p.push_back(path("head", Pd().M(336, 124).Q(360, 110, 380, 124).L(404, 180).Q(406, 200, 386, 200).L(366, 200).Q(344, 190, 336, 124).Z(), coat, "body").bn("head"));
    p.push_back(ell("muzzle", 388, 190, 18, 14, "house", "shade").bn("head"));
    p.push_back(path("horn", Pd().M(346, 122).Q(326, 90, 356, 78).Q(342, 96, 356, 118).Z(), "marble", "body").bn("head"));
    p.push_back(ell("ear", 334, 136, 14, 7, coat, "shade").bn("head"));
    p.push_back(circ("eye", 366, 146, 4, "dark", "ink").bn("head"));
    // Spans y 86 to 102 around x 290, where the ox's raised back line is at 96, so it lies across
    // the back.
    p.push_back(path("yoke", Pd::poly({{bx1 - 50, bodyTop - 24}, {bx1 - 10, bodyTop - 24}, {bx1 - 10, bodyTop - 8}, {bx1 - 50, bodyTop - 8}}), "wood", "body").bn("torso"));
  }
  // The eye shut, for blinking.
  const Pt eye = kind == 0 ? Pt{266, 46} : kind == 1 ? Pt{366, 54} : Pt{366, 146};
  // The centre repeats the open eye's numbers for the same kind, so the two must be moved
  // together. The arc is 10 units wide and is kept in faces, apart from the parts.
  v.faces.push_back({"blink", {stroke("eye", Pd().M(eye.x - 5, eye.y).Q(eye.x, eye.y + 3, eye.x + 5, eye.y), "dark", "ink", 2.5).bn("head")}});
  // The view is copied here, so parts or faces added to v after this line would not reach the
  // drawing.
  d.views.push_back(v);
  d.ports = {{"back", {(bx0 + bx1) / 2, bodyTop}}, {"head", head}, {"neck", neck}};
  return d;
}


}  // namespace

// Appends the people first, then dog, horse and ox. The loop's bound has to match the length of
// the name tables in animal.
void addFigures(Library& lib) {
  addStockPeople(lib);
  for (int kind = 0; kind < 3; ++kind) lib.push_back(animal(kind));
}

}  // namespace libgen
