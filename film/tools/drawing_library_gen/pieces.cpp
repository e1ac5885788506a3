/*
 * Builds composite shapes shared by the drawings and wraps a finished part list as a named
 * drawing. Sizes are fractions of a given height, width or radius, and y grows downward, so a
 * figure stands on base and rises to base minus its height. Part lists run from back to front, so
 * the order of the push_back calls decides what covers what. The person, crown and flower head
 * come back as one group, while the pine and the hand come back as loose parts for the caller's
 * own list.
 */
#include "pieces.h"

#include <cmath>
#include <numbers>

namespace libgen {

namespace {
}

// Sets only the width and height of the box; its first two entries stay as Drawing initialises
// them. Parts are not checked against the box here, and a name used twice is caught later by main,
// which then stops.
Drawing make(const std::string& name, const std::string& about, double w, double h, std::vector<std::string> tags,
             std::vector<Part> parts, std::vector<std::pair<std::string, Pt>> ports) {
  Drawing d;
  d.name = name;
  d.about = about;
  d.box[2] = w;
  d.box[3] = h;
  d.tags = std::move(tags);
  d.parts = std::move(parts);
  d.ports = std::move(ports);
  return d;
}

// L and R are sides of the page: .L parts lie at smaller x. Without a helmet the head's centre is
// 91.5u above base and the shoulder 81u. The spear tip reaches 114u, so a drawing needs headroom
// above h for it.
Part person(const std::string& name, double cx, double base, double h, const PersonLook& k) {
  const double u = h / 100;  // one hundredth of the height
  std::vector<Part> p;
  // A helmet lowers the head by 4u to make room for the crest. The shoulder, torso and arms hang
  // from the head and move with it; the legs stay fixed to base.
  const double headR = 8.5 * u, headY = base - h + headR + (k.helmet ? 4 * u : 0);
  const double shoulder = headY + headR + 2 * u;
  if (k.spear) p.push_back(rect("spear", cx + 14 * u, base - h - 6 * u, 1.6 * u, h * 0.98, "wood", "body"));
  if (k.spear) p.push_back(path("spear-tip", Pd::poly({{cx + 14.8 * u, base - h - 14 * u}, {cx + 17 * u, base - h - 5 * u},
                                                        {cx + 12.6 * u, base - h - 5 * u}}), "metal"));
  if (k.dress) {
    p.push_back(path("dress", Pd::poly({{cx - 9 * u, shoulder}, {cx + 9 * u, shoulder}, {cx + 16 * u, base - 3 * u},
                                        {cx - 16 * u, base - 3 * u}}), k.cloth));
    p.push_back(ell("foot.L", cx - 6 * u, base - 1.5 * u, 4 * u, 2 * u, k.legs));
    p.push_back(ell("foot.R", cx + 6 * u, base - 1.5 * u, 4 * u, 2 * u, k.legs));
  } else {
    p.push_back(rect("leg.L", cx - 7 * u, base - 44 * u, 6 * u, 42 * u, k.legs, "body", 2 * u));
    p.push_back(rect("leg.R", cx + 1 * u, base - 44 * u, 6 * u, 42 * u, k.legs, "body", 2 * u));
    p.push_back(ell("foot.L", cx - 5 * u, base - 2 * u, 5 * u, 2.4 * u, "dark"));
    p.push_back(ell("foot.R", cx + 5 * u, base - 2 * u, 5 * u, 2.4 * u, "dark"));
    // Ends 43u above base, or 39u under a helmet, while the legs start at 44u, so the overlap
    // keeps the waist closed.
    p.push_back(rect("body", cx - 10 * u, shoulder, 20 * u, 38 * u, k.cloth, "body", 5 * u));
  }
  p.push_back(rect("arm.L", cx - 14 * u, shoulder + 1 * u, 5 * u, 34 * u, k.cloth, "shade", 2.5 * u));
  if (k.armUp) {
    p.push_back(rect("arm.R", cx + 9 * u, shoulder - 28 * u, 5 * u, 32 * u, k.cloth, "shade", 2.5 * u).tn(0));
    p.push_back(circ("hand.R", cx + 11.5 * u, shoulder - 29 * u, 3 * u, k.skin));
  } else {
    p.push_back(rect("arm.R", cx + 9 * u, shoulder + 1 * u, 5 * u, 34 * u, k.cloth, "shade", 2.5 * u));
    p.push_back(circ("hand.R", cx + 11.5 * u, shoulder + 36 * u, 3 * u, k.skin));
  }
  p.push_back(circ("hand.L", cx - 11.5 * u, shoulder + 36 * u, 3 * u, k.skin));
  p.push_back(rect("neck", cx - 2.5 * u, headY + headR - 2 * u, 5 * u, 5 * u, k.skin, "shade"));
  p.push_back(circ("head", cx, headY, headR, k.skin));
  // A helmet wins over a cap and a cap over bare hair; the bun of a dress wearer appears only with
  // bare hair.
  if (k.helmet) {
    // A half circle over the head, then a notch 6u wide cut up from the lower edge to leave the
    // face showing.
    p.push_back(path("helmet", Pd().M(cx - headR - 1 * u, headY + 3 * u).arc(cx, headY, headR + 1 * u, 180, 360, true)
                                   .L(cx + headR + 1 * u, headY + 3 * u).L(cx + 3 * u, headY + 3 * u).L(cx + 3 * u, headY - 2 * u)
                                   .L(cx - 3 * u, headY - 2 * u).L(cx - 3 * u, headY + 3 * u).Z(), "bronze"));
    p.push_back(path("crest", Pd().M(cx - 9 * u, headY - headR).Q(cx, headY - headR - 12 * u, cx + 10 * u, headY - headR + 1 * u)
                                  .L(cx + 6 * u, headY - headR - 2 * u).Q(cx, headY - headR - 6 * u, cx - 9 * u, headY - headR).Z(),
                      "sparta"));
  } else if (k.cap) {
    p.push_back(path("cap", Pd().M(cx - headR - 0.5 * u, headY - 1 * u).arc(cx, headY - 1 * u, headR + 0.5 * u, 180, 360, true)
                                .Q(cx + headR + 5 * u, headY - headR - 4 * u, cx + 2 * u, headY - headR - 7 * u).Z(), k.hair));
  } else {
    p.push_back(path("hair", Pd().M(cx - headR, headY).arc(cx, headY, headR, 180, 360, true)
                                 .Q(cx + headR * 0.3, headY - headR * 0.45, cx - headR, headY).Z(), k.hair));
    if (k.dress)
      p.push_back(circ("bun", cx, headY - headR - 1 * u, 3.5 * u, k.hair));
  }
  if (k.shield) {
    // Comes last so that it covers the left arm and half of the torso.
    p.push_back(circ("shield", cx - 13 * u, shoulder + 20 * u, 13 * u, k.shieldRole).st("shade").w(2));
    p.push_back(circ("shield-boss", cx - 13 * u, shoulder + 20 * u, 4 * u, k.shieldRole, "light"));
  }
  return group(name, p);
}

Part leafyCrown(const std::string& name, double cx, double cy, double rx, double ry, std::uint32_t seed,
                const std::string& role) {
  // Eleven points round an ellipse, each pulled in or out by the seed: a wob of 0 gives 0.9 of the
  // radius, a wob of 1 the full radius.
  std::vector<Pt> pts;
  const int n = 11;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    const double k = 0.9 + 0.1 * wob(seed, i);
    pts.push_back({cx + rx * k * std::cos(a), cy + ry * k * std::sin(a)});
  }
  // The light patch is a smaller ring of points moved up and to the left, as if lit from there.
  std::vector<Pt> inner;
  for (int i = 0; i < 7; ++i) {
    const double a = 2 * std::numbers::pi * i / 7 + 0.4;
    inner.push_back({cx - rx * 0.2 + rx * 0.45 * std::cos(a), cy - ry * 0.25 + ry * 0.4 * std::sin(a)});
  }
  return group(name, {path("leaves", Pd::blob(pts), role).mk("leaves"),
                      path("light", Pd::blob(inner), role, "light").st("none").op(0.7)});
}

std::vector<Part> pine(double cx, double base, double w, double h, int tiers, const std::string& role) {
  std::vector<Part> p;
  p.push_back(rect("trunk", cx - w * 0.06, base - h * 0.2, w * 0.12, h * 0.2, "wood", "shade"));
  const double top = base - h, bottom = base - h * 0.14;
  for (int i = 0; i < tiers; ++i) {
    // Each tier is 1.6 steps high but starts one step below the last, so neighbours overlap by
    // 0.6. The divisor makes the lowest tier end exactly at bottom: with 3 tiers, (2 + 1.6) / 3.6
    // = 1.
    const double t0 = top + (bottom - top) * i / (tiers + 0.6);
    const double t1 = top + (bottom - top) * (i + 1.6) / (tiers + 0.6);
    const double half = w / 2 * (0.45 + 0.55 * (i + 1) / tiers);
    p.push_back(path("tier" + std::to_string(i + 1), Pd::poly({{cx, t0}, {cx + half, t1}, {cx - half, t1}}), role,
                     i % 2 ? "body" : "shade"));
  }
  return p;
}

Part flowerHead(const std::string& name, double cx, double cy, double r, int petals, const std::string& petalRole,
                const std::string& heartRole) {
  std::vector<Part> p;
  for (int i = 0; i < petals; ++i) {
    const double a = 360.0 * i / petals;
    // Drawn pointing up from the origin, then placed, so the turn swings it round the flower's
    // centre. It reaches 1.07 r, slightly past the nominal radius.
    p.push_back(ell("petal" + std::to_string(i + 1), 0, -r * 0.55, r * 0.32, r * 0.52, petalRole)
                    .place(cx, cy)
                    .tn(a));
  }
  p.push_back(circ("heart", cx, cy, r * 0.3, heartRole));
  return group(name, p);
}

// One closed outline: two curves per blade, up to the tip and down to the foot where the next
// blade starts.
Part tuft(const std::string& name, double cx, double base, double w, double h, int blades, std::uint32_t seed) {
  Pd d;
  d.M(cx - w / 2, base);
  for (int i = 0; i < blades; ++i) {
    const double x0 = cx - w / 2 + w * i / blades, x1 = cx - w / 2 + w * (i + 1) / blades;
    const double tipX = (x0 + x1) / 2 + (i - blades / 2.0) * w * 0.06 + wob(seed, i) * w * 0.04;
    // The offset of 50 draws the height from other wob values than the lean, so the two don't move
    // together.
    const double tipY = base - h * (0.6 + 0.4 * std::fabs(wob(seed, i + 50)));
    d.Q((x0 + tipX) / 2, base - h * 0.3, tipX, tipY).Q((x1 + tipX) / 2 + 1, base - h * 0.3, x1, base);
  }
  return path(name, d.Z(), "plant");
}

std::vector<Part> handShape(double cx, double base, double s, bool cupped) {
  std::vector<Part> p;
  p.push_back(rect("sleeve", cx - 0.34 * s, base - 0.22 * s, 0.68 * s, 0.24 * s, "cloth", "body", 0.05 * s));
  p.push_back(rect("palm", cx - 0.3 * s, base - 0.62 * s, 0.6 * s, 0.44 * s, "skin", "body", 0.14 * s));
  const double tops[4] = {0.98, 1.06, 1.02, 0.9};
  for (int i = 0; i < 4; ++i) {
    const double x = cx - 0.27 * s + i * 0.145 * s;
    // The fingers end 0.5 s above base, inside the palm, whatever their top. Cupped ones are all
    // 0.3 s long; flat ones run from 0.4 s to 0.56 s.
    const double top = cupped ? 0.8 : tops[i];
    p.push_back(rect("finger" + std::to_string(i + 1), x, base - top * s, 0.12 * s, (top - 0.5) * s, "skin",
                     "body", 0.06 * s));
  }
  // Drawn standing on the origin, so it turns about its root, which sits just inside the palm's
  // left edge.
  p.push_back(rect("thumb", -0.06 * s, -0.34 * s, 0.12 * s, 0.34 * s, "skin", "body", 0.06 * s)
                  .place(cx - 0.26 * s, base - 0.3 * s)
                  .tn(-40));
  return p;
}

}  // namespace libgen
