// The built-in drawing tools: fixed vector art, only the ink-coloured shapes
// follow the film.
#include <algorithm>

#include "film/frames/board.h"
#include "film/frames/hand_tool.h"
#include "paint_shapes.h"

namespace sl {
namespace {

using frame_helpers::hex;

// Darkens for k below 1 and lightens above it; channels stop at 1 and alpha is kept.
RGBA times(RGBA c, double k) {
  return {float(std::min(1.0, c.r * k)), float(std::min(1.0, c.g * k)), float(std::min(1.0, c.b * k)), c.a};
}

const RGBA kOutline = hex(0x3A2E28);

// Collects pieces in painting order: what is added later covers what came before, so the order of
// calls in the tools below is part of the picture.
struct Art {
  std::vector<ToolPiece> pieces;
  void fill(std::shared_ptr<const Path> p, RGBA c) { pieces.push_back({std::move(p), c, false, 0}); }
  void line(std::shared_ptr<const Path> p, double w, RGBA c = kOutline) { pieces.push_back({std::move(p), c, true, w}); }
};

std::shared_ptr<Path> poly(std::initializer_list<V2> pts) {
  auto p = std::make_shared<Path>();
  p->addPolygon(pts);
  return p;
}

using frame_helpers::rect;
using frame_helpers::roundRect;
using frame_helpers::ellipse;

// Lies along +x with its point at the origin, as the other tools here do, because the caller puts
// the origin on the drawing tip and rotates about it.
void pencil(Art& art, RGBA ink, bool graphite) {
  const RGBA lc = graphite ? hex(0x3D5256) : ink;
  const RGBA dc = graphite ? hex(0x2C2B2F) : times(ink, 0.8);
  const RGBA wood = hex(0xD6B48A);
  art.fill(poly({{0, 0}, {62, -15}, {62, 15}}), wood);
  // The coloured point shares the edges of the wooden cone: 15 / 62 * 17 = 4.1129. Changing the
  // cone means recomputing this.
  art.fill(poly({{0, 0}, {17, -4.112903225806452}, {17, 4.112903225806452}}), dc);
  // Three bands of 10 units in different tones make the barrel look faceted. The wood ellipses
  // added next overlap their front edge and give it a scalloped cut.
  art.fill(rect(62, -15, 612, 10), times(lc, 0.82));
  art.fill(rect(62, -5, 612, 10), times(lc, 1.12));
  art.fill(rect(62, 5, 612, 10), times(lc, 0.66));
  for (double y : {-10.0, 0.0, 10.0}) art.fill(ellipse(63, y, 5.5, 5.5), wood);
  art.fill(rect(674, -15, 26, 30), hex(0xA8A094));
  art.fill(rect(674, -15, 26, 10), hex(0xCDC6BA));
  art.fill(roundRect(700, -15, 28, 30, 5), hex(0xC4786E));
}

void brush(Art& art, RGBA ink) {
  // The bristles widen from the origin to 22 units at x = 70, where the band of the same height
  // takes over.
  auto bristles = std::make_shared<Path>();
  bristles->moveTo(0, 0);
  bristles->quadTo(20, -12, 70, -11);
  bristles->lineTo(70, 11);
  bristles->quadTo(20, 12, 0, 0);
  bristles->close();
  art.fill(bristles, ink);
  art.fill(rect(70, -11, 46, 22), hex(0xB0AAA0));
  art.fill(poly({{116, -10}, {720, -13}, {720, 13}, {116, 10}}), hex(0x965C34));
  art.fill(poly({{116, -10}, {720, -13}, {720, -5}, {116, -4}}), hex(0xB87A4A));
}

// The hand holding a marker or chalk: (a, b) -> (a·i + k, b·i).
void hand(Art& art, double i, double k, RGBA sleeve, RGBA cuff) {
  // Points are scaled and shifted, but capsule radii only scaled, so i sets the size of the hand
  // and k slides it along the tool.
  auto P = [&](double a, double b) { return V2{a * i + k, b * i}; };
  auto capsule = [&](double a0, double b0, double a1, double b1, double r) -> std::shared_ptr<const Path> {
    const V2 p = P(a0, b0), q = P(a1, b1);
    return makeCapsule(p.x, p.y, q.x, q.y, r * i);
  };
  const RGBA skin = hex(0xECBE9E);
  art.fill(poly({P(255, -70), P(1100, 220), P(1100, 620), P(250, 170)}), sleeve);
  art.fill(poly({P(255, -70), P(320, -48), P(312, 196), P(250, 170)}), cuff);
  // These three fingers go in before the palm so that it covers their inner ends; thumb and index
  // finger come after it and lie on top.
  const double fingers[3][4] = {{150, 40, 95, 70}, {180, 64, 129, 98}, {210, 88, 163, 126}};
  for (const auto& f : fingers) {
    auto c = capsule(f[0], f[1], f[2], f[3], 22);
    art.fill(c, hex(0xD6A080));
    art.line(c, 2.6);
  }
  auto palm = std::make_shared<Path>();
  const V2 s = P(80, -48);
  palm->moveTo(s.x, s.y);
  // Each row is a control point and an end point. The last row ends at (80, -48), where the
  // outline began, so the palm closes without a seam.
  const double q[4][4] = {{190, -80, 290, -30}, {330, 40, 300, 110}, {210, 150, 120, 96}, {70, 50, 80, -48}};
  for (const auto& c : q) {
    const V2 a = P(c[0], c[1]), b = P(c[2], c[3]);
    palm->quadTo(a.x, a.y, b.x, b.y);
  }
  palm->close();
  art.fill(palm, skin);
  art.line(palm, 3);
  auto thumb = capsule(40, -20, 190, -40, 19);
  art.fill(thumb, skin);
  art.line(thumb, 2.8);
  const V2 nail = P(46, -24);
  art.fill(ellipse(nail.x, nail.y, 10 * i, 7 * i), hex(0xF6D6C4));
  auto index = capsule(60, 18, 170, 40, 21);
  art.fill(index, skin);
  art.line(index, 2.8);
  auto crease = std::make_shared<Path>();
  const V2 c0 = P(200, -30), c1 = P(214, -10), c2 = P(206, 8);
  crease->moveTo(c0.x, c0.y);
  crease->quadTo(c1.x, c1.y, c2.x, c2.y);
  art.line(crease, 2.2);
}

void marker(Art& art, RGBA ink) {
  art.fill(poly({{0, -4}, {20, -8}, {20, 8}, {0, 4}}), ink);
  auto holder = poly({{20, -9}, {46, -17}, {46, 17}, {20, 9}});
  art.fill(holder, hex(0xE2E2DE));
  art.line(holder, 2.2);
  auto barrel = roundRect(46, -17, 300, 34, 6);
  art.fill(barrel, hex(0xF4F4F0));
  art.fill(rect(48, 6, 296, 10), hex(0xD6D6D0));
  art.fill(rect(120, -17, 34, 34), ink);
  art.fill(roundRect(330, -18, 46, 36, 7), ink);
  art.line(barrel, 2.4);
  // The hand comes last so that it covers the barrel it grips. The shift of 70 puts the thumb's
  // front end, 40 in hand units, at x = 110.
  hand(art, 1, 70, hex(0x344A76), hex(0x26385C));
}

// The stick runs from x = -5 to 105 including its round ends. The hand's scale of 0.92 and shift
// of 36 put the thumb's front end at 72.8, on the stick.
void chalk(Art& art, RGBA ink) {
  art.fill(makeCapsule(4, 0, 96, 0, 9), ink);
  art.fill(rect(10, 3, 84, 5), times(ink, 0.86));
  hand(art, 0.92, 36, hex(0x5C463A), hex(0x46342C));
}

}  // namespace

// Names other than the three tested give the marker, and graphite matters only to the pencil.
std::vector<ToolPiece> handToolArt(const std::string& tool, RGBA ink, bool graphite) {
  Art art;
  if (tool == "pencil") pencil(art, ink, graphite);
  else if (tool == "brush") brush(art, ink);
  else if (tool == "chalk") chalk(art, ink);
  else marker(art, ink);
  // A member of a local is not moved implicitly on return, so the explicit move saves copying the
  // vector.
  return std::move(art.pieces);
}

}  // namespace sl
