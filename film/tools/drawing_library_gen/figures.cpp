// Rigged figures: people in four views (a baby in two), and a dog, a horse
// and an ox seen from the side. Plain bodies: limbs as straight pieces on
// their bones, a round head, clothes and headwear by figure.
#include <cmath>
#include <string>

#include "pieces.h"

namespace libgen {

namespace {

struct Look {
  std::string name, about, age = "adult";
  std::string shirt = "cloth", trousers = "dark", hair = "dark", shoes = "dark", skin = "skin";
  std::string hat;        // "", toque, helmet, tophat, cap, straw, scarf, hardhat, tiara
  bool dress = false;     // a long dress or robe over the legs
  bool apron = false, coat = false, beard = false, sash = false, shield = false, bald = false;
  std::string extra;      // an accent role for a collar or belt
  bool tall = false;      // box [0, -40, 200, 444]
};

// A straight limb from a to b, widths wa and wb, as a quadrilateral with
// round caps.
Part limb(const std::string& name, Pt a, Pt b, double wa, double wb, const std::string& role, const std::string& fill,
          const std::string& bone) {
  const double len = std::max(std::hypot(b.x - a.x, b.y - a.y), 1e-6);
  const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
  Pd d;
  d.M(a.x + nx * wa / 2, a.y + ny * wa / 2).L(b.x + nx * wb / 2, b.y + ny * wb / 2);
  d.Q(b.x + (b.x - a.x) / len * wb * 0.6, b.y + (b.y - a.y) / len * wb * 0.6, b.x - nx * wb / 2, b.y - ny * wb / 2);
  d.L(a.x - nx * wa / 2, a.y - ny * wa / 2);
  d.Q(a.x - (b.x - a.x) / len * wa * 0.6, a.y - (b.y - a.y) / len * wa * 0.6, a.x + nx * wa / 2, a.y + ny * wa / 2).Z();
  return path(name, d, role, fill).bn(bone);
}

// The body's measures for a figure of height h (feet at h - 4).
struct Frame {
  double h, feet, headCy, headRx, headRy, shoulder, hip, knee, ankle, armW, legW, torsoW;
};

Frame frameOf(const Look& k, double h) {
  Frame f;
  f.h = h;
  f.feet = h - 4;
  const bool child = k.age == "child";
  f.headRy = child ? 0.125 * h : 0.105 * h;
  f.headRx = f.headRy * 0.88;
  f.headCy = 6 + f.headRy + (k.age == "old" ? 4 : 0);
  f.shoulder = f.headCy + f.headRy + (child ? 8 : 14);
  f.hip = f.shoulder + (f.feet - f.shoulder) * (child ? 0.42 : 0.4);
  f.ankle = f.feet - 12;
  f.knee = (f.hip + f.ankle) / 2;
  f.armW = child ? 20 : 24;
  f.legW = child ? 24 : 28;
  f.torsoW = child ? 64 : 76;
  return f;
}

struct Side {
  std::string s;  // ".L" or ".R"
  double sx;      // shoulder x
  double hx;      // hip x
};

std::vector<std::pair<std::string, Pt>> jointsOf(const Frame& f, bool side, bool swap) {
  std::vector<std::pair<std::string, Pt>> j;
  const double armDrop = (f.hip - f.shoulder);
  auto arm = [&](const std::string& s, double sx, double dir) {
    j.push_back({"shoulder" + s, {sx, f.shoulder + 8}});
    j.push_back({"elbow" + s, {sx + dir * 10, f.shoulder + 8 + armDrop * 0.5}});
    j.push_back({"wrist" + s, {sx + dir * 14, f.shoulder + 8 + armDrop * 0.95}});
    j.push_back({"hand" + s, {sx + dir * 15, f.shoulder + 8 + armDrop * 1.1}});
  };
  auto leg = [&](const std::string& s, double hx, double dir) {
    j.push_back({"hip" + s, {hx, f.hip}});
    j.push_back({"knee" + s, {hx + dir * 2, f.knee}});
    j.push_back({"ankle" + s, {hx + dir * 3, f.ankle}});
  };
  j.push_back({"neck", {side ? 104.0 : 100.0, f.shoulder - 8}});
  j.push_back({"waist", {100, f.hip - 16}});
  const double half = f.torsoW / 2;
  if (side) {
    arm(".L", 98, 0.2);
    arm(".R", 104, 0.4);
    leg(".L", 94, 0.5);
    leg(".R", 106, 0.5);
  } else if (swap) {
    arm(".R", 100 - half, -1);
    arm(".L", 100 + half, 1);
    leg(".R", 82, -1);
    leg(".L", 118, 1);
  } else {
    arm(".L", 100 - half, -1);
    arm(".R", 100 + half, 1);
    leg(".L", 82, -1);
    leg(".R", 118, 1);
  }
  return j;
}

Pt jointAt(const std::vector<std::pair<std::string, Pt>>& j, const std::string& name) {
  for (const auto& [n, p] : j)
    if (n == name) return p;
  return {};
}

void headwear(const Look& k, const Frame& f, double cx, bool side, std::vector<Part>& p) {
  const double top = f.headCy - f.headRy, rx = f.headRx;
  if (k.hat == "toque") {
    p.push_back(rect("hat-band", cx - rx, top - 4, 2 * rx, 22, "cloud", "shade", 4).bn("head"));
    p.push_back(path("hat", Pd::blob({{cx - rx, top}, {cx - rx - 10, top - 30}, {cx - rx * 0.4, top - 40}, {cx + rx * 0.4, top - 44}, {cx + rx + 10, top - 30}, {cx + rx, top}}), "cloud", "body").bn("head"));
  } else if (k.hat == "helmet") {
    p.push_back(path("helmet", Pd().M(cx - rx - 4, f.headCy + 10).arc(cx, f.headCy, rx + 4, 180, 360, true).L(cx + rx + 4, f.headCy + 10)
                                   .L(cx + (side ? rx : 12), f.headCy + 10).L(cx + (side ? rx : 12), f.headCy - 6).L(cx - (side ? -rx * 0.2 : 12), f.headCy - 6)
                                   .L(cx - (side ? -rx * 0.2 : 12), f.headCy + 10).Z(), "bronze", "body").bn("head"));
    p.push_back(path("crest", Pd().M(cx - (side ? 40 : 10), top + 2).Q(cx, top - 58, cx + (side ? 44 : 10), top + 4).L(cx + (side ? 30 : 4), top - 4)
                                  .Q(cx, top - 36, cx - (side ? 30 : 4), top - 4).Z(), "sparta", "body").bn("head"));
  } else if (k.hat == "tophat") {
    p.push_back(rect("hat-brim", cx - rx - 10, top + 4, 2 * rx + 20, 10, "dark", "body", 4).bn("head"));
    p.push_back(rect("hat", cx - rx + 4, top - 44, 2 * rx - 8, 50, "dark", "body", 3).bn("head"));
    p.push_back(rect("hat-band", cx - rx + 4, top - 6, 2 * rx - 8, 8, "hot", "body").bn("head"));
  } else if (k.hat == "cap" || k.hat == "hardhat") {
    const std::string role = k.hat == "cap" ? "sea" : "sun";
    p.push_back(path("cap", Pd().M(cx - rx - 2, f.headCy - 8).arc(cx, f.headCy - 8, rx + 2, 180, 360, true).Z(), role, "body").bn("head"));
    p.push_back(rect("cap-peak", side ? cx : cx - rx - 6, f.headCy - 12, side ? rx + 16 : 2 * rx + 12, 7, role, "shade", 3).bn("head"));
  } else if (k.hat == "straw") {
    p.push_back(ell("hat-brim", cx, top + 12, rx + 30, 9, "sun", "shade").bn("head"));
    p.push_back(path("hat", Pd().M(cx - rx + 2, top + 12).Q(cx - rx, top - 22, cx, top - 22).Q(cx + rx, top - 22, cx + rx - 2, top + 12).Z(), "sun", "body").bn("head"));
  } else if (k.hat == "scarf") {
    const std::string role = k.extra.empty() ? "warm" : k.extra;
    p.push_back(path("scarf", Pd().M(cx - rx - 6, f.headCy + f.headRy + 8).L(cx - rx - 6, f.headCy).arc(cx, f.headCy, rx + 6, 180, 360, true)
                                  .L(cx + rx + 6, f.headCy + f.headRy + 8).Z(), role, "shade").bn("head").zz(-1));
    p.push_back(path("scarf-top", Pd().M(cx - rx - 3, f.headCy + 2).arc(cx, f.headCy, rx + 3, 180, 360, true)
                                      .Q(cx, f.headCy - f.headRy * 0.7, cx - rx - 3, f.headCy + 2).Z(), role, "body").bn("head"));
  } else if (k.hat == "persian") {
    p.push_back(path("hat", Pd().M(cx - rx - 2, f.headCy - 4).Q(cx - rx, top - 26, cx + 6, top - 30).Q(cx + rx + 2, top - 20, cx + rx + 2, f.headCy - 4).Z(), "persia", "light").bn("head"));
  }
}

// One view of a person. kind: 0 front, 1 three-quarter, 2 side, 3 back.
View personView(const Look& k, const Frame& f, int kind) {
  static const char* names[] = {"front", "three-quarter", "side", "back"};
  View v;
  v.name = names[kind];
  v.joints = jointsOf(f, kind == 2, kind == 1);
  const auto& j = v.joints;
  std::vector<Part>& p = v.parts;
  const bool side = kind == 2, back = kind == 3;
  const double cx = kind == 1 ? 106 : side ? 104 : 100;
  const double torsoW = side ? f.torsoW * 0.55 : kind == 1 ? f.torsoW * 0.85 : f.torsoW;
  const std::string near = kind == 1 ? ".L" : ".R", far = kind == 1 ? ".R" : ".L";
  // Far limbs first, so the body covers them in turned views.
  auto legs = [&](const std::string& s, const std::string& fill) {
    const Pt hip = jointAt(j, "hip" + s), knee = jointAt(j, "knee" + s), ankle = jointAt(j, "ankle" + s);
    p.push_back(limb("thigh" + s, hip, knee, f.legW, f.legW * 0.9, k.trousers, fill, "thigh" + s));
    p.push_back(limb("shin" + s, knee, ankle, f.legW * 0.9, f.legW * 0.8, k.trousers, fill, "shin" + s));
    const double toe = side ? 12 : 0;
    p.push_back(ell("shoe" + s, ankle.x + toe, f.feet - 5, side ? 20 : 16, 8, k.shoes, fill).bn("shin" + s));
  };
  auto arm = [&](const std::string& s, const std::string& fill) {
    const Pt sh = jointAt(j, "shoulder" + s), el = jointAt(j, "elbow" + s), wr = jointAt(j, "wrist" + s), hd = jointAt(j, "hand" + s);
    const std::string sleeve = k.coat ? "cloud" : k.shirt;
    p.push_back(limb("upperarm" + s, sh, el, f.armW, f.armW * 0.92, sleeve, fill, "upperarm" + s));
    p.push_back(limb("forearm" + s, el, wr, f.armW * 0.92, f.armW * 0.8, sleeve, fill, "forearm" + s));
    p.push_back(circ("hand" + s, hd.x, hd.y - 4, f.armW * 0.45, k.skin, fill).bn("hand" + s));
  };
  if (side || kind == 1) {
    legs(far, "shade");
    arm(far, "shade");
  }
  if (!k.dress) {
    if (!side && kind != 1) legs(".L", "body");
    legs(near, "body");
  } else {
    const double w = side ? torsoW * 1.2 : torsoW * 1.25;
    p.push_back(path("robe", Pd::poly({{cx - torsoW / 2 + 2, f.hip - 20}, {cx + torsoW / 2 - 2, f.hip - 20}, {cx + w / 2 + 6, f.feet - 10}, {cx - w / 2 - 6, f.feet - 10}}), k.trousers, "body").bn("torso"));
    p.push_back(ell("shoe" + near, cx + (side ? 14 : 16), f.feet - 5, 15, 7, k.shoes).bn("shin" + near));
    if (!side) p.push_back(ell("shoe" + far, cx - 16, f.feet - 5, 15, 7, k.shoes).bn("shin" + far));
  }
  p.push_back(rect("neck", cx - 9, f.headCy + f.headRy - 10, 18, f.shoulder - f.headCy - f.headRy + 14, k.skin, "shade").bn("torso"));
  p.push_back(rect("torso", cx - torsoW / 2, f.shoulder - 4, torsoW, f.hip - f.shoulder + 14, k.coat ? "cloud" : k.shirt, "body", torsoW * 0.28).bn("torso"));
  if (k.apron && !back) p.push_back(rect("apron", cx - torsoW * 0.4 + (side ? 8 : 0), f.shoulder + 24, torsoW * (side ? 0.5 : 0.8), f.hip - f.shoulder + 30, "cloud", "light", 6).bn("torso"));
  if (k.coat && !back) p.push_back(rect("shirt", cx - 8, f.shoulder - 2, 16, f.hip - f.shoulder, k.shirt, "body", 4).bn("torso"));
  if (k.sash && !back) p.push_back(path("sash", Pd::poly({{cx - torsoW / 2 + 4, f.shoulder + 4}, {cx - torsoW / 2 + 18, f.shoulder}, {cx + torsoW / 2 - 2, f.hip - 4}, {cx + torsoW / 2 - 16, f.hip + 4}}), "sun", "body").bn("torso"));
  if (!k.extra.empty() && k.hat != "scarf") p.push_back(rect("belt", cx - torsoW / 2, f.hip - 8, torsoW, 10, k.extra, "body", 3).bn("torso"));
  if (k.shield && !back) {
    if (side)
      p.push_back(ell("shield", cx + 22, f.shoulder + 60, 16, 58, "bronze", "shade").bn("forearm.L"));
  } else if (k.shield) {
    p.push_back(circ("shield", cx + 30, f.shoulder + 60, 58, "bronze", "shade").bn("forearm.L"));
  }
  arm(near, "body");
  if (!side && kind != 1) arm(".L", "body");
  if (k.shield && !back && !side) {
    const double sx = kind == 1 ? cx + 30 : cx - 44;
    p.push_back(circ("shield", sx, f.shoulder + 62, 56, "bronze", "body").bn("forearm.L").st("shade").w(2));
    p.push_back(path("lambda", Pd().M(sx - 18, f.shoulder + 84).L(sx, f.shoulder + 38).L(sx + 18, f.shoulder + 84), "sparta", "none").st("ink").w(5).bn("forearm.L"));
  }
  // The head.
  const double hx = kind == 1 ? cx + 4 : side ? cx + 4 : cx;
  p.push_back(ell("head", hx, f.headCy, side ? f.headRx * 0.95 : f.headRx, f.headRy, k.skin).bn("head"));
  if (!back && !side) {
    p.push_back(ell("ear.L", hx - f.headRx + 2, f.headCy + 4, 6, 10, k.skin, "shade").bn("head").zz(-1));
    if (kind == 0) p.push_back(ell("ear.R", hx + f.headRx - 2, f.headCy + 4, 6, 10, k.skin, "shade").bn("head").zz(-1));
  }
  if (side) {
    p.push_back(path("nose", Pd::poly({{hx + f.headRx * 0.9, f.headCy - 6}, {hx + f.headRx * 1.15, f.headCy + 8}, {hx + f.headRx * 0.9, f.headCy + 10}}), k.skin).bn("head"));
    p.push_back(ell("ear", hx - 6, f.headCy + 4, 6, 10, k.skin, "shade").bn("head"));
  }
  if (!k.bald || back) {
    // Under a scarf the hair is the scarf's cloth.
    const std::string hairRole = k.hat == "scarf" ? (k.extra.empty() ? "warm" : k.extra) : k.age == "old" ? "snow" : k.hair;
    if (back)
      p.push_back(path("hair", Pd().M(hx - f.headRx - 1, f.headCy + 10).arc(hx, f.headCy, f.headRx + 1, 170, 370, true).L(hx + f.headRx, f.headCy + f.headRy * 0.7).Q(hx, f.headCy + f.headRy * 1.05, hx - f.headRx, f.headCy + f.headRy * 0.7).Z(), hairRole).bn("head"));
    else if (side)
      p.push_back(path("hair", Pd().M(hx - f.headRx - 1, f.headCy + f.headRy * 0.4).arc(hx, f.headCy, f.headRx + 1, 160, 300, true).Q(hx + f.headRx * 0.5, f.headCy - f.headRy * 0.6, hx - f.headRx * 0.1, f.headCy - f.headRy * 0.2).Q(hx - f.headRx * 0.3, f.headCy + f.headRy * 0.3, hx - f.headRx - 1, f.headCy + f.headRy * 0.4).Z(), hairRole).bn("head"));
    else
      p.push_back(path("hair", Pd().M(hx - f.headRx - 1, f.headCy).arc(hx, f.headCy, f.headRx + 1, 180, 360, true).Q(hx + f.headRx * 0.2, f.headCy - f.headRy * 0.5, hx - f.headRx - 1, f.headCy).Z(), hairRole).bn("head"));
    if (k.dress && k.hat.empty() && !k.beard)
      p.push_back(circ("bun", hx + (side ? -f.headRx : 0), f.headCy - f.headRy - (side ? -10 : 2), f.headRx * 0.38, hairRole).bn("head").zz(back ? 0 : -0.5));
  }
  if (k.beard && !back) p.push_back(path("beard", Pd().M(hx - f.headRx * (side ? 0.2 : 0.8), f.headCy + 8).Q(hx + (side ? f.headRx * 0.6 : 0), f.headCy + f.headRy * 1.5, hx + f.headRx * 0.8, f.headCy + 8).Q(hx + (side ? f.headRx * 0.3 : 0), f.headCy + f.headRy * 0.7, hx - f.headRx * (side ? 0.2 : 0.8), f.headCy + 8).Z(), "snow", "body").bn("head"));
  headwear(k, f, hx, side, p);
  if (!back) {
    // The face: eyes and a mouth; the faces sets hold other mouths.
    const double ex = side ? hx + f.headRx * 0.55 : hx + (kind == 1 ? 8 : 0);
    const double apart = side ? 0 : kind == 1 ? 12 : 15;
    std::vector<Part> eyes;
    if (!side) eyes.push_back(circ("eye.L", ex - apart, f.headCy - 2, 4, "dark", "ink").bn("head"));
    eyes.push_back(circ("eye.R", ex + (side ? 0 : apart), f.headCy - 2, 4, "dark", "ink").bn("head"));
    for (const Part& e : eyes) p.push_back(e);
    const double mx = side ? hx + f.headRx * 0.6 : ex;
    p.push_back(stroke("mouth", Pd().M(mx - 8, f.headCy + f.headRy * 0.45).Q(mx, f.headCy + f.headRy * 0.6, mx + 8, f.headCy + f.headRy * 0.45), "dark", "ink", 2.5).bn("head"));
    v.faces.push_back({"smile", {stroke("mouth", Pd().M(mx - 10, f.headCy + f.headRy * 0.4).Q(mx, f.headCy + f.headRy * 0.75, mx + 10, f.headCy + f.headRy * 0.4), "dark", "ink", 3).bn("head")}});
    v.faces.push_back({"talk", {ell("mouth", mx, f.headCy + f.headRy * 0.5, 6, 5, "dark", "ink").bn("head")}});
  }
  return v;
}

Drawing personFigure(const Look& k, double h, bool allViews) {
  Drawing d;
  d.name = k.name;
  d.about = k.about;
  d.rig = "person";
  d.age = k.age;
  const double bodyH = k.tall ? 404 : h;
  d.box[0] = 0;
  d.box[1] = k.tall ? -40 : 0;
  d.box[2] = 200;
  d.box[3] = k.tall ? 444 : h;
  d.tags = {"people", "character", "rig"};
  const Frame f = frameOf(k, bodyH);
  for (int kind = 0; kind < 4; ++kind)
    if (allViews || kind == 0 || kind == 2) d.views.push_back(personView(k, f, kind));
  const auto j = jointsOf(f, false, false);
  d.ports = {{"feet", {100, f.feet}}, {"hand.R", jointAt(j, "hand.R")}, {"head", {100, f.headCy - f.headRy}}};
  return d;
}

Drawing baby() {
  Drawing d;
  d.name = "baby";
  d.about = "a baby sitting up in a romper, arms out";
  d.rig = "person";
  d.age = "baby";
  d.box[2] = 120;
  d.box[3] = 124;
  d.tags = {"people", "character", "rig", "baby"};
  for (int kind = 0; kind < 2; ++kind) {
    View v;
    v.name = kind == 0 ? "front" : "side";
    const bool side = kind == 1;
    const double cx = side ? 62 : 60;
    v.joints = {{"neck", {cx, 58}}, {"waist", {cx, 88}}, {"shoulder.L", {side ? cx - 2 : 40, 64}}, {"hand.L", {side ? cx + 10 : 22, 84}},
                {"shoulder.R", {side ? cx + 2 : 80, 64}}, {"hand.R", {side ? cx + 24 : 98, 84}}, {"hip.L", {side ? cx - 4 : 48, 100}},
                {"ankle.L", {side ? cx + 30 : 36, 118}}, {"hip.R", {side ? cx + 4 : 72, 100}}, {"ankle.R", {side ? cx + 34 : 84, 118}}};
    auto& p = v.parts;
    if (side) {
      p.push_back(limb("leg", {cx, 104}, {cx + 34, 114}, 22, 18, "sky", "body", "thigh.R"));
      p.push_back(ell("body", cx, 86, 22, 28, "sky", "body").bn("torso"));
      p.push_back(limb("arm", {cx + 2, 66}, {cx + 24, 84}, 13, 11, "sky", "shade", "upperarm.R"));
      p.push_back(circ("hand", cx + 26, 86, 7, "skin").bn("hand.R"));
      p.push_back(circ("head", cx + 2, 34, 28, "skin").bn("head"));
      p.push_back(path("curl", Pd().M(cx - 6, 8).Q(cx + 10, 0, cx + 6, 12).Q(cx, 8, cx - 6, 8).Z(), "earth").bn("head"));
      p.push_back(circ("eye", cx + 16, 32, 3, "dark", "ink").bn("head"));
      p.push_back(circ("cheek", cx + 12, 44, 5, "hot", "light").bn("head").op(0.6));
      v.faces.push_back({"smile", {stroke("mouth", Pd().M(cx + 18, 48).Q(cx + 22, 52, cx + 26, 47), "dark", "ink", 2).bn("head")}});
    } else {
      p.push_back(limb("leg.L", {48, 100}, {34, 114}, 22, 18, "sky", "body", "thigh.L"));
      p.push_back(limb("leg.R", {72, 100}, {86, 114}, 22, 18, "sky", "body", "thigh.R"));
      p.push_back(ell("foot.L", 30, 116, 9, 6, "skin").bn("shin.L"));
      p.push_back(ell("foot.R", 90, 116, 9, 6, "skin").bn("shin.R"));
      p.push_back(ell("body", 60, 84, 26, 28, "sky", "body").bn("torso"));
      p.push_back(limb("arm.L", {40, 66}, {22, 84}, 13, 11, "sky", "shade", "upperarm.L"));
      p.push_back(limb("arm.R", {80, 66}, {98, 84}, 13, 11, "sky", "shade", "upperarm.R"));
      p.push_back(circ("hand.L", 20, 86, 7, "skin").bn("hand.L"));
      p.push_back(circ("hand.R", 100, 86, 7, "skin").bn("hand.R"));
      p.push_back(circ("head", 60, 34, 28, "skin").bn("head"));
      p.push_back(path("curl", Pd().M(54, 8).Q(66, 0, 64, 12).Q(60, 8, 54, 8).Z(), "earth").bn("head"));
      p.push_back(circ("eye.L", 50, 32, 3, "dark", "ink").bn("head"));
      p.push_back(circ("eye.R", 70, 32, 3, "dark", "ink").bn("head"));
      p.push_back(circ("cheek.L", 42, 42, 5, "hot", "light").bn("head").op(0.6));
      p.push_back(circ("cheek.R", 78, 42, 5, "hot", "light").bn("head").op(0.6));
      v.faces.push_back({"smile", {stroke("mouth", Pd().M(54, 46).Q(60, 52, 66, 46), "dark", "ink", 2).bn("head")}});
    }
    d.views.push_back(v);
  }
  d.ports = {{"grip", {98, 84}}, {"head", {60, 6}}};
  return d;
}

// An animal seen from the side, facing right. kind: 0 dog, 1 horse, 2 ox.
Drawing animal(int kind) {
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
  const double feet = h - 4;
  View v;
  v.name = "side";
  const Pt shoulder{bx1 - 30, bodyTop + 20}, hip{bx0 + 24, bodyTop + 18};
  const Pt neck{bx1 - 10, bodyTop + 4};
  const Pt head = kind == 0 ? Pt{258, 52} : kind == 1 ? Pt{370, 70} : Pt{360, 150};
  v.joints = {{"hip", hip}, {"shoulder", shoulder}, {"neck", neck}, {"head", head}, {"tail", {bx0 - 4, bodyTop + 10}}};
  auto& p = v.parts;
  // Far legs, then the body, then near legs.
  for (int near = 0; near < 2; ++near) {
    const std::string fill = near ? "body" : "shade";
    const double off = near ? 0 : 14;
    p.push_back(limb(near ? "leg-front.R" : "leg-front.L", {shoulder.x - off, bodyBottom - 20}, {shoulder.x - off + 4, feet - 6}, legW, legW * 0.75, coat, fill, near ? "leg-front.R" : "leg-front.L"));
    p.push_back(limb(near ? "leg-back.R" : "leg-back.L", {hip.x + off, bodyBottom - 20}, {hip.x + off - 6, feet - 6}, legW * 1.1, legW * 0.75, coat, fill, near ? "leg-back.R" : "leg-back.L"));
    p.push_back(ell(near ? "hoof-front.R" : "hoof-front.L", shoulder.x - off + 6, feet - 5, legW * 0.6, 6, dark, fill).bn(near ? "leg-front.R" : "leg-front.L"));
    p.push_back(ell(near ? "hoof-back.R" : "hoof-back.L", hip.x + off - 4, feet - 5, legW * 0.6, 6, dark, fill).bn(near ? "leg-back.R" : "leg-back.L"));
    if (near == 0) {
      if (kind == 0)
        p.push_back(stroke("tail", Pd().M(bx0 + 4, bodyTop + 14).Q(bx0 - 26, bodyTop - 6, bx0 - 20, bodyTop - 40), coat, "body", 10).bn("tail"));
      else if (kind == 1)
        p.push_back(path("tail", Pd().M(bx0 + 4, bodyTop + 10).Q(bx0 - 40, bodyTop + 40, bx0 - 26, bodyTop + 150).Q(bx0 - 10, bodyTop + 80, bx0 + 10, bodyTop + 30).Z(), "dark").bn("tail"));
      else
        p.push_back(stroke("tail", Pd().M(bx0 + 2, bodyTop + 10).Q(bx0 - 14, bodyTop + 60, bx0 - 10, bodyTop + 120), coat, "shade", 6).bn("tail"));
      p.push_back(path("body", Pd().M(bx0, bodyTop + 30).Q(bx0, bodyTop, bx0 + 40, bodyTop).L(bx1 - 30, bodyTop - (kind == 2 ? 14 : 0)).Q(bx1 + 10, bodyTop, bx1, bodyTop + 50)
                                   .Q(bx1, bodyBottom, bx1 - 40, bodyBottom).L(bx0 + 40, bodyBottom).Q(bx0, bodyBottom, bx0, bodyTop + 30).Z(), coat, "body").bn("torso"));
      p.push_back(path("belly", Pd().M(bx0 + 40, bodyBottom).Q((bx0 + bx1) / 2, bodyBottom + 10, bx1 - 40, bodyBottom).Q((bx0 + bx1) / 2, bodyBottom - 20, bx0 + 40, bodyBottom).Z(), coat, "light").bn("torso").st("none"));
    }
  }
  // Neck and head.
  if (kind == 0) {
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
    p.push_back(path("yoke", Pd::poly({{bx1 - 50, bodyTop - 24}, {bx1 - 10, bodyTop - 24}, {bx1 - 10, bodyTop - 8}, {bx1 - 50, bodyTop - 8}}), "wood", "body").bn("torso"));
  }
  // The eye shut, for blinking.
  const Pt eye = kind == 0 ? Pt{266, 46} : kind == 1 ? Pt{366, 54} : Pt{366, 146};
  v.faces.push_back({"blink", {stroke("eye", Pd().M(eye.x - 5, eye.y).Q(eye.x, eye.y + 3, eye.x + 5, eye.y), "dark", "ink", 2.5).bn("head")}});
  d.views.push_back(v);
  d.ports = {{"back", {(bx0 + bx1) / 2, bodyTop}}, {"head", head}, {"neck", neck}};
  return d;
}

Look look(std::string name, std::string about, std::string age = "adult") {
  Look k;
  k.name = std::move(name);
  k.about = std::move(about);
  k.age = std::move(age);
  return k;
}

}  // namespace

void addFigures(Library& lib) {
  lib.push_back(baby());
  {
    Look k = look("baker-rig", "a baker in a tall white toque and a white apron over a warm shirt");
    k.hat = "toque", k.apron = true, k.shirt = "warm", k.trousers = "dark", k.tall = true, k.hair = "earth";
    lib.push_back(personFigure(k, 444, true));
  }
  {
    Look k = look("citizen-rig", "a citizen of ancient Athens in a white chiton and blue cloak");
    k.shirt = "athens", k.trousers = "marble", k.dress = true, k.shoes = "earth", k.beard = true, k.hair = "earth";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("doctor-rig", "a doctor in a white coat over a blue shirt");
    k.coat = true, k.shirt = "cold", k.trousers = "dark", k.hair = "dark";
    lib.push_back(personFigure(k, 404, true));
  }
  lib.push_back(animal(0));
  {
    Look k = look("farmer-rig", "a farmer in a straw hat, a green shirt and brown trousers");
    k.hat = "straw", k.shirt = "good", k.trousers = "earth", k.extra = "wood";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("fisherman-rig", "an old fisherman with a white beard, a knitted cap and a blue jumper", "old");
    k.hat = "cap", k.shirt = "sea", k.trousers = "earth", k.beard = true;
    lib.push_back(personFigure(k, 388, true));
  }
  {
    Look k = look("greek-woman-rig", "a woman of ancient Greece in a long blue peplos, hair in a bun");
    k.shirt = "sea", k.trousers = "sea", k.dress = true, k.shoes = "earth", k.hair = "dark";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("helot-rig", "a helot farm labourer in a rough brown tunic, barefoot");
    k.shirt = "earth", k.trousers = "skin", k.shoes = "skin", k.hair = "dark", k.extra = "wood";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("hoplite-rig", "a Spartan hoplite in a crested bronze helmet and red tunic, with a round shield");
    k.hat = "helmet", k.shirt = "sparta", k.trousers = "skin", k.shoes = "earth", k.shield = true, k.tall = true;
    lib.push_back(personFigure(k, 444, true));
  }
  lib.push_back(animal(1));
  {
    Look k = look("kid-a", "a child in a yellow T-shirt and blue shorts", "child");
    k.shirt = "sun", k.trousers = "cloth", k.hair = "earth";
    lib.push_back(personFigure(k, 334, true));
  }
  {
    Look k = look("kid-b", "a child in a pink dress, hair in a bun", "child");
    k.shirt = "hot", k.trousers = "hot", k.dress = true, k.hair = "dark";
    lib.push_back(personFigure(k, 334, true));
  }
  {
    Look k = look("mayor-rig", "a mayor in a black top hat and dark suit with a gold sash");
    k.hat = "tophat", k.shirt = "dark", k.trousers = "dark", k.sash = true, k.tall = true, k.hair = "earth";
    lib.push_back(personFigure(k, 444, true));
  }
  {
    Look k = look("old-man", "an old man, bald on top, in a brown cardigan and grey trousers", "old");
    k.shirt = "earth", k.trousers = "stone", k.bald = true;
    lib.push_back(personFigure(k, 388, true));
  }
  lib.push_back(animal(2));
  {
    Look k = look("parent-rig", "a parent in a green jumper and jeans");
    k.shirt = "good", k.trousers = "cloth", k.hair = "rust";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("persian-rig", "a Persian soldier in a purple tunic, trousers and a soft felt hat");
    k.hat = "persian", k.shirt = "persia", k.trousers = "sun", k.beard = true, k.extra = "bronze";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("pupil-a", "a pupil in a school jumper with a satchel strap", "child");
    k.shirt = "athens", k.trousers = "dark", k.hair = "dark", k.extra = "warm";
    lib.push_back(personFigure(k, 334, true));
  }
  {
    Look k = look("pupil-b", "a pupil in a school dress with a red headscarf", "child");
    k.shirt = "sky", k.trousers = "athens", k.dress = true, k.hat = "scarf", k.extra = "hot";
    lib.push_back(personFigure(k, 334, true));
  }
  {
    Look k = look("spartan-boy", "a Spartan boy in a short red tunic, barefoot", "child");
    k.shirt = "sparta", k.trousers = "skin", k.shoes = "skin", k.hair = "earth";
    lib.push_back(personFigure(k, 334, true));
  }
  {
    Look k = look("teacher-rig", "a teacher in a purple cardigan and a long skirt");
    k.shirt = "persia", k.trousers = "dark", k.dress = true, k.hair = "earth";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("townsman", "a townsman in a blue shirt and grey trousers");
    k.shirt = "cloth", k.trousers = "stone", k.hair = "dark";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("townswoman", "a townswoman in an orange dress");
    k.shirt = "warm", k.trousers = "warm", k.dress = true, k.hair = "earth";
    lib.push_back(personFigure(k, 404, true));
  }
  {
    Look k = look("worker-rig", "a worker in a yellow hard hat and orange overalls");
    k.hat = "hardhat", k.shirt = "warm", k.trousers = "warm", k.extra = "dark";
    lib.push_back(personFigure(k, 404, true));
  }
}

}  // namespace libgen
