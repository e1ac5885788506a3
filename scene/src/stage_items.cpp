// Quad geometry and the faces of block cards: each face is one lit or
// toned item, grown by about a pixel so that neighbouring faces meet.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/stage_items.h"

namespace deduv {

// Breaks a block card into flat faces and appends them to the plan. buildStageItems picks the
// shape; the shape methods of BlockBuilder describe faces in the card's frame, quad and triangle
// carry them into stage units and widen them, and add colours and stores each one. setQuadGeometry
// supplies the vectors that turn a stage point back into a face's u and v, with floors on the edge
// lengths against division by zero. Its normal follows the order of the edges, so add, which knows
// the outward side, turns it round when needed.
void setQuadGeometry(StageQuad& item, const V3& origin, const V3& edgeU, const V3& edgeV) {
  const V3 n = v3Normalize(cross(edgeU, edgeV));
  V3 dualU, dualV;
  const double lu = std::sqrt(std::max(dot(edgeU, edgeU), 1e-12));
  const double lv = std::sqrt(std::max(dot(edgeV, edgeV), 1e-12));
  if (std::abs(dot(edgeU, edgeV)) > 1e-9 * lu * lv) {
    // Sheared: the duals are the rows of the inverse of (edgeU, edgeV, n).
    const V3 a = cross(edgeV, n), b = cross(n, edgeU);
    dualU = a * (1.0 / dot(edgeU, a));
    dualV = b * (1.0 / dot(edgeV, b));
  } else {
    dualU = edgeU * (1.0 / (lu * lu));
    dualV = edgeV * (1.0 / (lv * lv));
  }
  item.origin = toF3(origin);
  item.edgeU = toF3(edgeU);
  item.edgeV = toF3(edgeV);
  item.normal = toF3(n);
  item.dualU = toF3(dualU);
  item.dualV = toF3(dualV);
}

namespace {

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double toSrgb(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

// Where one block card's faces go: its frame, the camera for the margins,
// and the plan they are appended to.
struct BlockBuilder {
  // The card, the pose and the plan are borrowed, so a builder must not outlive the call that made
  // it.
  const StageCard& card;
  const CardPose& pose;
  V3 eye, forward, right;
  // The size of a pixel at depth 1. margin scales it by depth: 0.001 at depth 8 gives 0.01, a
  // quarter more than the pixel's 0.008.
  double pixelWorld = 0;
  double s = 1;  // card scale x pose scale
  int cardIndex = 0;
  StagePlan& plan;

  // Takes card units along across, up and normal; scale applies before the position is added, so
  // with s = 2 an a of 0.5 moves one whole across.
  V3 point(double a, double b, double c) const {
    return pose.position + (pose.across * a + pose.up * b + pose.normal * c) * s;
  }
  V3 direction(double a, double b, double c) const {
    return v3Normalize(pose.across * a + pose.up * b + pose.normal * c);
  }
  // About a pixel at p, in stage units.
  double margin(const V3& p) const { return std::max(0.01, dot(p - eye, forward)) * pixelWorld * 1.25; }

  // Expects origin and edges in stage units with any margin already added, and n pointing
  // outwards.
  void add(const V3& origin, const V3& edgeU, const V3& edgeV, const V3& n, int shapeFlag, int extraFlag) {
    StageQuad q;
    q.texLevels = 0;
    q.opacity = float(card.opacity);
    q.uMin = 0;
    q.uMax = 1;
    q.brightness = float(card.bright);
    // The flags are added, not or-ed, so a flag passed in twice or already set here would carry
    // into another bit.
    q.flags = kStagePlain + kStageEdgeAa + (card.lit ? 0 : kStageUnlit) + (card.shadow ? 0 : kStageNoShadow) +
              shapeFlag + extraFlag;
    // A slot of -1 keeps the face out of the texture lookup, and with strength 0 it does not ask
    // StagePlan::draw for tile 2.
    q.slot = -1;
    q.tileIndex = 2;
    q.tileScale = 600;
    q.sizeU = float(length(edgeU));
    q.sizeV = float(length(edgeV));
    q.strength = 0;
    const StageColour colour = blockFaceColour(card, n, right);
    q.r = float(colour[0]);
    q.g = float(colour[1]);
    q.b = float(colour[2]);
    setQuadGeometry(q, origin, edgeU, edgeV);
    // The face keeps its outward normal whichever way its edges run (the
    // duals do not depend on the normal's sign).
    if (dot(toV3(q.normal), n) < 0) q.normal = toF3(toV3(q.normal) * -1.0);
    // The three lists run in step: entry i of each belongs to the same item, so they must grow
    // together.
    plan.items.push_back(q);
    plan.itemCards.push_back(cardIndex);
    plan.itemLayers.push_back(-1);
  }

  // A quad face in the card's frame, grown against cracks.
  void quad(const V3& o, const V3& u, const V3& v, const V3& n, int extraFlag) {
    const V3 origin = point(o.x, o.y, o.z);
    V3 edgeU = point(o.x + u.x, o.y + u.y, o.z + u.z) - origin;
    V3 edgeV = point(o.x + v.x, o.y + v.y, o.z + v.z) - origin;
    // One margin, taken at the face's centre, serves all four sides. Each edge grows by 2m and the
    // origin steps back by m along both, so an edge of 10 with a margin of 0.1 runs from -0.1 to
    // 10.1.
    const double m = margin(origin + edgeU * 0.5 + edgeV * 0.5);
    const V3 du = v3Normalize(edgeU), dv = v3Normalize(edgeV);
    edgeU = edgeU + du * (2 * m);
    edgeV = edgeV + dv * (2 * m);
    add(origin - (du + dv) * m, edgeU, edgeV, direction(n.x, n.y, n.z), 0, extraFlag);
  }

  // A triangle face in the card's frame, grown about its incentre.
  void triangle(const V3& a0, const V3& b0, const V3& c0, const V3& n) {
    const V3 a = point(a0.x, a0.y, a0.z), b = point(b0.x, b0.y, b0.z), c = point(c0.x, c0.y, c0.z);
    const double la = length(c - b), lb = length(a - c), lc = length(b - a);
    const double perimeter = la + lb + lc;
    if (perimeter < 1e-9) return;
    const double r = length(cross(b - a, c - a)) / perimeter;  // 2 x area / perimeter
    if (r < 1e-9) return;
    const V3 I = (a * la + b * lb + c * lc) * (1.0 / perimeter);
    const double m = margin(I);
    const double reach = std::max({length(a - I), length(b - I), length(c - I), 1e-9});
    // Scaling about the incentre moves all three sides out equally, and (m + r) / r moves them by
    // exactly m. In a thin triangle that would throw the sharp corners far out, so the other bound
    // holds corners to 3m. With m = 0.1, r = 0.1 and reach 5 the choice is 1.06 over 2, and the
    // farthest corner moves 0.3.
    const double k = std::min(1 + 3 * m / reach, (m + r) / r);
    const V3 A = I + (a - I) * k, B = I + (b - I) * k, C = I + (c - I) * k;
    add(A, B - A, C - A, direction(n.x, n.y, n.z), kStageTriangle, 0);
  }

  // Stands on height 0, centred across and in depth: the top, then front, back, right and left.
  // There is no underside.
  void box(double W, double D, double H) {
    quad({-W / 2, H, D / 2}, {W, 0, 0}, {0, 0, -D}, {0, 1, 0}, 0);
    quad({-W / 2, 0, D / 2}, {W, 0, 0}, {0, H, 0}, {0, 0, 1}, kStageNoUFade);
    quad({W / 2, 0, -D / 2}, {-W, 0, 0}, {0, H, 0}, {0, 0, -1}, kStageNoUFade);
    quad({W / 2, 0, D / 2}, {0, 0, -D}, {0, H, 0}, {1, 0, 0}, kStageNoUFade);
    quad({-W / 2, 0, -D / 2}, {0, 0, D}, {0, H, 0}, {-1, 0, 0}, kStageNoUFade);
  }

  // Eaves at height b along +-d/2, the ridge r above the centre line.
  void roof(double b, double r, double w, double d) {
    // The normal (0, d/2, r) is square to the slope (0, r, -d/2), as their product is r x d/2 - r
    // x d/2 = 0.
    quad({-w / 2, b, d / 2}, {w, 0, 0}, {0, r, -d / 2}, {0, d / 2, r}, 0);
    quad({w / 2, b, -d / 2}, {-w, 0, 0}, {0, r, d / 2}, {0, d / 2, -r}, 0);
    for (const double side : {-1.0, 1.0}) {
      const double x = side * w / 2;
      triangle({x, b, d / 2}, {x, b, -d / 2}, {x, b + r, 0}, {side, 0, 0});
    }
  }

  void cylinder(double W, double D, double H) {
    const int n = std::min(card.sides < 4 ? 3 : card.sides, 96);
    const double rx = W / 2, rz = D / 2;
    const double ix = 1 / std::max(rx, 1e-6), iz = 1 / std::max(rz, 1e-6);
    for (int i = 0; i < n; ++i) {
      const double a0 = 2 * std::numbers::pi * i / n, a1 = 2 * std::numbers::pi * (i + 1) / n;
      const double mid = (a0 + a1) / 2;
      const V3 o{rx * std::cos(a0), 0, rz * std::sin(a0)};
      const V3 chord = V3{rx * std::cos(a1), 0, rz * std::sin(a1)} - o;
      // Dividing by the radii gives the normal of an ellipse, which differs from the direction out
      // of the centre unless both radii match.
      quad(o, chord, {0, H, 0}, {std::cos(mid) * ix, 0, std::sin(mid) * iz}, kStageNoUFade);
    }
    // The disc's square carries its own margin, in the card's units.
    const double e = margin(point(0, H, 0)) / std::max(s, 1e-9);
    const V3 origin = point(-rx - e, H, -rz - e);
    add(origin, point(rx + e, H, -rz - e) - origin, point(-rx - e, H, rz + e) - origin, direction(0, 1, 0),
        kStageDisc, 0);
  }

  void extrude(double H) {
    const std::vector<StagePair>& p = card.outline;
    const std::size_t n = p.size();
    if (n < 2) return;
    // Twice the signed area; just its sign counts. It tells which way round the outline runs, so
    // that sigma turns the walls' normals outwards for either direction. For the square (0,0),
    // (1,0), (1,1), (0,1) the sum is 2, and the first wall faces -z, away from the square.
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) area += p[i][0] * p[(i + 1) % n][1] - p[(i + 1) % n][0] * p[i][1];
    const double sigma = area >= 0 ? 1 : -1;
    for (std::size_t i = 0; i < n; ++i) {
      const StagePair &a = p[i], &b = p[(i + 1) % n];
      const double dx = b[0] - a[0], dy = b[1] - a[1];
      quad({a[0], 0, a[1]}, {dx, 0, dy}, {0, H, 0}, {sigma * dy, 0, -sigma * dx}, kStageNoUFade);
    }
    for (const std::array<int, 3>& t : triangulateOutline(p)) {
      const StagePair &a = p[std::size_t(t[0])], &b = p[std::size_t(t[1])], &c = p[std::size_t(t[2])];
      triangle({a[0], H, a[1]}, {b[0], H, b[1]}, {c[0], H, c[1]}, {0, 1, 0});
    }
  }
};

}  // namespace

// A lit card keeps its plain colour, since the lamp does the shading. An unlit one takes its given
// colours, or else a tone chosen by where n points; the vertical tests come first, so left and
// right decide only among the remaining faces.
StageColour blockFaceColour(const StageCard& card, const V3& n, const V3& right) {
  if (card.lit) return card.blockColour;
  const double y = n.y, c = dot(n, right);
  if (card.blockColoursGiven) return y > 0.7 ? card.topColour : c < 0 ? card.leftColour : card.rightColour;
  double k;
  if (y < -0.7) k = 0.45;
  else if (y > 0.7) k = 1;
  else if (card.tones == 2) k = 0.66;
  else if (card.blockShape == "cylinder" && std::abs(y) < 0.3) k = 0.8 - 0.24 * std::clamp((c + 1) / 2, 0.0, 1.0);
  else k = c < 0 ? 0.78 : 0.58;
  StageColour out;
  // The tone scales linear light, not the sRGB value: white at 0.66 comes out near 0.83.
  for (int i = 0; i < 3; ++i) out[std::size_t(i)] = toSrgb(std::max(0.0, toLinear(card.blockColour[std::size_t(i)]) * k));
  return out;
}

// A shape name that matches no branch adds no items.
void buildStageItems(const StageCard& card, const CardPose& pose, const V3& eye, const V3& forward, const V3& right,
                     double pixelWorld, int cardIndex, StagePlan& plan) {
  BlockBuilder f{card, pose, eye, forward, right, pixelWorld, card.scale * pose.scale, cardIndex, plan};
  const double W = card.blockDrawn[0], D = card.blockDrawn[1], H = card.blockDrawn[2];
  const std::string& shape = card.blockShape;
  if (shape == "box") {
    f.box(W, D, H);
  } else if (shape == "house") {
    f.box(W, D, H);
    // The roof overhangs the walls: a 10 x 10 house gets one of 10.4 x 11.
    if (card.roof > 1e-4) f.roof(H, card.roof, 1.04 * W, 1.1 * D);
  } else if (shape == "roof") {
    f.roof(0, H, W, D);
  } else if (shape == "cylinder") {
    f.cylinder(W, D, H);
  } else if (shape == "extrude") {
    f.extrude(H);
  }
}

}  // namespace deduv
