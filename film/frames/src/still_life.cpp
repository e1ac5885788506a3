// The still life of a room set: wall, window light, table and planks, a book
// shadow in a pop-up book film, then the props' shadows and their faces
// painted far to near.
#include "film/frames/still_life.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <utility>

#include "film/document/world.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_light.h"
#include "film/frames/stage_reach.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using deduv::V3;

// Every channel moved k of the way towards 1.
RGBA lighten(const RGBA& c, double k) {
  const auto m = [k](float x) { return float(x + (1.0 - x) * k); };
  return {m(c.r), m(c.g), m(c.b), m(c.a)};
}

using frame_helpers::mixColorDouble;

// A darker copy: every channel times k, then alpha moved share of the way
// back towards 1, so a shade stays mostly opaque.
RGBA darker(const RGBA& c, double k, double share) {
  const float a = float(c.a * k);
  return {float(c.r * k), float(c.g * k), float(c.b * k), float(a + (1.0 - a) * share)};
}

// One lit prop face waiting for the depth sort; depth is that of its middle point, and colour
// already has the light in it.
struct Prop {
  double depth;
  std::vector<V3> points;
  RGBA colour;
  double blur;
};

// What the painting steps share during one arrangeStillLife call. It holds references to the
// caller's film, view, focus and op list, so it must not outlive them, and it is filled by
// position, so a new field has to be matched in the initialiser.
struct Room {
  const World& film;
  int w, h;
  const CameraView& view;
  V3 light;
  RGBA tint;
  double intensity;
  const StageFocus& focus;
  std::vector<DrawOp>& ops;
  StageProjector projector;
  // u is a fortieth of the stage width and the unit for sizes on the set. Y is the table's height,
  // D the stage depth in front of z 0, L the wall's depth, X0 and X1 the ends of wall and table, B
  // the base blur.
  double u = 1, cx = 0, Y = 0, D = 0, L = 0, X0 = 0, X1 = 0, B = 0;
  std::vector<Prop> faces;
  double x0 = 0, x1 = 0;  // the stage box's sides as the pass holds them

  double depthOf(const V3& p) const { return deduv::dot(p - view.eye, view.forward); }

  RGBA lit(const RGBA& c, double factor) const { return litColor(c, factor * intensity, tint); }

  double depthBlur(const V3& p, double dof) const {
    if (!(dof > 0)) return 0;
    const double f = focus.focusDepth;
    // Blur grows with the distance from the focus: focus 1000, a point at 1500, dof 1 and h 1080
    // give 0.5 * 1080 * 0.02 = 10.8. The cap is 40 on a picture whose shorter side is 1080.
    return std::min(std::fabs(depthOf(p) - f) * dof / std::max(f, 1.0) * h * 0.02, 40 * std::min(w, h) / 1080.0);
  }

  void fill(const std::vector<V3>& polygon, RGBA colour, double opacity, double blur,
            std::uint8_t paintClass = kPaintContent) {
    DrawOp op = stageFillOp(projector, polygon, colour, opacity, -1, blur);
    // A polygon that yields no path adds nothing; the others are appended in call order, so a
    // later fill lies over an earlier one.
    if (!op.path) return;
    op.paintClass = paintClass;
    ops.push_back(std::move(op));
  }

  double faceFactor(const V3& n) const { return stillLifeFaceFactor(n, view.forward, light, film.kit.lightShade); }
};

void backWall(Room& r) {
  const double u = r.u, Y = r.Y, L = r.L;
  std::vector<ScreenPolyline> lines;
  projectStagePolyline(r.projector, {{r.X0, Y, L}, {r.X1, Y, L}, {r.X1, Y - 160 * u, L}, {r.X0, Y - 160 * u, L}},
                       true, lines);
  if (lines.empty()) return;
  const Kit& kit = r.film.kit;
  DrawOp op;
  op.path = polylinesToPath(lines, std::vector<bool>(lines.size(), true));
  op.color = r.lit(kit.roomBottom, 1);
  const V3 a{r.cx, Y, L}, b{r.cx, Y - 45 * u, L};
  // The gradient ends are projected as single points, which needs both well in front of the eye.
  // Otherwise the wall keeps its flat lower colour.
  if (r.depthOf(a) > 20 && r.depthOf(b) > 20) {
    op.paint = kPaintLinear;
    op.color2 = r.lit(kit.roomTop, 0.9);
    op.gradFrom = projectCamera(r.view, r.w, r.h, toCamera(r.view, a));
    op.gradTo = projectCamera(r.view, r.w, r.h, toCamera(r.view, b));
  }
  r.ops.push_back(std::move(op));
}

// The patches stand 1 or 2 units in front of the wall. On the right a wide, faint patch at three
// times the base blur lies over a smaller, stronger one and acts as its halo; without a glow
// amount only the left panel is drawn.
void wallLights(Room& r) {
  const Kit& kit = r.film.kit;
  const double u = r.u, Y = r.Y, L = r.L, x0 = r.x0, x1 = r.x1, B = r.B;
  r.fill({{x0 - 34 * u, Y, L - 1}, {x0 + 2 * u, Y, L - 1}, {x0 + 2 * u, Y - 26 * u, L - 1}, {x0 - 34 * u, Y - 26 * u, L - 1}},
         r.lit(darker(kit.roomTop, 0.75, 0.25), 1), 0.55, B);
  r.fill({{x0 - 30 * u, Y - 16 * u, L - 2}, {x0 - 2 * u, Y - 16 * u, L - 2}, {x0 - 2 * u, Y - 17.2 * u, L - 2},
          {x0 - 30 * u, Y - 17.2 * u, L - 2}},
         r.lit(kit.roomGlow, 0.8), 0.25, 0.7 * B);
  const double glow = kit.roomGlowAmount;
  if (!(glow > 0)) return;
  r.fill({{x1 - 6 * u, Y - 14 * u, L - 1}, {x1 + 20 * u, Y - 14 * u, L - 1}, {x1 + 20 * u, Y - 52 * u, L - 1},
          {x1 - 6 * u, Y - 52 * u, L - 1}},
         r.lit(kit.roomGlow, 1.05), glow, 1.6 * B);
  r.fill({{x1 - 26 * u, Y - 6 * u, L - 1}, {x1 + 40 * u, Y - 6 * u, L - 1}, {x1 + 40 * u, Y - 60 * u, L - 1},
          {x1 - 26 * u, Y - 60 * u, L - 1}},
         r.lit(kit.roomGlow, 1), 0.35 * glow, 3 * B);
}

void tableTop(Room& r) {
  const Kit& kit = r.film.kit;
  const double u = r.u, Y = r.Y, L = r.L, D = r.D;
  // The normal (0, -1, 0) points up, because Y grows downwards. The top runs from 70 u in front of
  // the stage depth back to the wall.
  r.fill({{r.X0, Y, -D - 70 * u}, {r.X1, Y, -D - 70 * u}, {r.X1, Y, L}, {r.X0, Y, L}},
         r.lit(kit.table, r.faceFactor({0, -1, 0})), 1, 0, kPaintSetFloor);
  r.fill({{r.X0, Y, L - 0.5}, {r.X1, Y, L - 0.5}, {r.X1, Y, L - 6 * u}, {r.X0, Y, L - 6 * u}},
         r.lit(darker(kit.table, 0.65, 0.35), 1), 0.5, 0.8 * r.B, kPaintSetFloor);
}

void planks(Room& r) {
  const Kit& kit = r.film.kit;
  const double x0 = r.x0, x1 = r.x1;
  const double P = kit.plank * (x1 - x0);
  if (!(P > 0)) return;
  const double u = r.u, Y = r.Y, D = r.D, L = r.L, cx = r.cx;
  // Each seam is cut into five runs along z, because line width and blur are set once per run from
  // the depth of its middle.
  const double zs[6] = {-D - 70 * u, -0.66 * D, -0.33 * D, 0, L / 2, L};
  const RGBA seam = r.lit(darker(kit.tableGrain, 0.7, 0.3), 1);
  const RGBA grain = r.lit(kit.tableGrain, 1);
  const double dof = kit.depthOfField;
  // A plank width far too small for the room draws no planks; the count is
  // judged before it becomes an integer.
  const double from = std::floor((x0 - 90 * u - cx) / P), to = std::ceil((x1 + 90 * u - cx) / P);
  if (!(to - from <= 4096) || !(std::fabs(from) < 1e9) || !(std::fabs(to) < 1e9)) return;
  const long first = long(from), last = long(to);
  for (long n = first; n <= last; ++n) {
    const double x = cx + double(n) * P;
    for (int s = 0; s < 5; ++s) {
      const double z0 = zs[s], z1 = zs[s + 1];
      std::vector<ScreenPolyline> lines;
      projectStagePolyline(r.projector, {{x, Y, z0}, {x, Y, z1}}, false, lines);
      if (lines.empty()) continue;
      const V3 mid{x, Y, (z0 + z1) / 2};
      const double depth = r.depthOf(mid);
      const double scale = depth > 20 ? r.view.focal / depth : 0;
      DrawOp op;
      op.path = polylinesToPath(lines, std::vector<bool>(lines.size(), false));
      op.stroke = true;
      op.width = std::max(u * 0.22 * scale, 0.8);
      op.color = seam;
      op.opacity = 0.7;
      op.feather = r.depthBlur(mid, dof);
      op.paintClass = kPaintSetFloor;
      r.ops.push_back(std::move(op));
    }
    for (int k = 0; k < 3; ++k) {
      // The seed depends only on plank and grain number, so the grain stays put from frame to
      // frame. A negative n wraps, which is well defined for unsigned numbers.
      const std::uint32_t m = std::uint32_t(7 * k) + std::uint32_t(131) * std::uint32_t(n) + 1000u;
      const double g = unitHash(m + 3) * 0.25 * u + 0.12 * u;
      const double c = (unitHash(m) * 0.7 + 0.15) * P + x;
      for (int s = 0; s < 5; ++s) {
        const double z0 = zs[s], z1 = zs[s + 1];
        const double a = std::sin((c + z0) * 0.002) * u * 0.6;
        r.fill({{c + a, Y, z0}, {c + a + g, Y, z0}, {c - a + g, Y, z1}, {c - a, Y, z1}}, grain, 0.35,
               std::max(0.6, r.depthBlur({c, Y, (z0 + z1) / 2}, dof)), kPaintSetFloor);
      }
    }
  }
}

void bookShadow(Room& r) {
  const World& film = r.film;
  if (!(film.book || film.bookLook)) return;
  const double u = r.u, Y = r.Y, D = r.D, x0 = r.x0, x1 = r.x1;
  const double e = backStandingZ(film);
  const double blur = std::max(4.0, r.view.focal / std::max(r.depthOf({r.cx, Y, -D / 2}), 20.0) * 1.4 * u);
  r.fill({{x0 - 2 * u, Y, e + 2 * u}, {x1 + 2 * u, Y, e + 2 * u}, {x1 + 2 * u, Y, -D - 3 * u}, {x0 - 2 * u, Y, -D - 3 * u}},
         {0.08f, 0.05f, 0.04f, 1}, 0.35 * r.intensity, blur, kPaintSetFloor);
}

// A prop's soft shadow on the table, thrown away from the light.
void shadow(Room& r, double x, double z, double rx, double rz) {
  std::vector<V3> polygon;
  for (int i = 19; i >= 0; --i) {
    const double a = 2 * std::numbers::pi * i / 20;
    polygon.push_back({x + std::cos(a) * rx + 2 * r.u * r.light.x, r.Y, z + std::sin(a) * rz + 2 * r.u * r.light.z});
  }
  const double blur = std::max(3.0, r.u * r.view.focal / std::max(r.depthOf({x, r.Y, z}), 20.0));
  r.fill(polygon, {0.06f, 0.04f, 0.03f, 1}, 0.3 * r.intensity, blur, kPaintSetProps);
}

// A face kept when it turns towards the eye, lit by how it faces the light.
void face(Room& r, std::vector<V3> points, const RGBA& colour, double blur) {
  if (points.size() < 3) return;
  // The first three points give the normal, so the order of the corners decides which side is
  // outside; in the reverse order the eye test below would drop a face that should be seen.
  V3 n = deduv::cross(points[1] - points[0], points[2] - points[0]);
  const double length = std::sqrt(deduv::dot(n, n));
  n = length < 1e-12 ? V3{0, 0, -1} : n * (1 / length);
  V3 centroid{0, 0, 0};
  for (const V3& p : points) centroid = centroid + p;
  centroid = centroid * (1.0 / double(points.size()));
  if (!(deduv::dot(r.view.eye - centroid, n) > 0)) return;
  r.faces.push_back({r.depthOf(centroid), std::move(points), r.lit(colour, r.faceFactor(n)), blur});
}

void cylinder(Room& r, double x, double z, double radius, double base, double height, const RGBA& side,
              const RGBA& top, double blur) {
  const auto at = [&](int i, double y) {
    const double a = 2 * std::numbers::pi * i / 28;
    return V3{x + radius * std::cos(a), y, z + radius * std::sin(a)};
  };
  for (int i = 0; i < 28; ++i)
    face(r, {at(i, base), at(i + 1, base), at(i + 1, base - height), at(i, base - height)}, side, blur);
  std::vector<V3> lid;
  for (int i = 27; i >= 0; --i) lid.push_back(at(i, base - height));
  face(r, std::move(lid), top, blur);
}

// hx and hz are half sizes, base is the lower edge and the box grows upwards by subtracting
// height; turn is in degrees about the vertical. No underside is made, since the box rests on
// something.
void box(Room& r, double x, double z, double hx, double hz, double base, double height, double turn,
         const RGBA& side, const RGBA& top, double blur) {
  const double t = turn * std::numbers::pi / 180, ct = std::cos(t), st = std::sin(t);
  const auto corner = [&](double dx, double dz, double y) {
    return V3{x + dx * ct - dz * st, y, z + dx * st + dz * ct};
  };
  const double b = base, tp = base - height;
  const V3 c1b = corner(-hx, -hz, b), c2b = corner(hx, -hz, b), c3b = corner(hx, hz, b), c4b = corner(-hx, hz, b);
  const V3 c1t = corner(-hx, -hz, tp), c2t = corner(hx, -hz, tp), c3t = corner(hx, hz, tp), c4t = corner(-hx, hz, tp);
  face(r, {c1t, c2t, c3t, c4t}, top, blur);
  face(r, {c1b, c1t, c4t, c4b}, side, blur);
  face(r, {c2b, c3b, c3t, c2t}, side, blur);
  face(r, {c1b, c2b, c2t, c1t}, side, blur);
  face(r, {c4b, c4t, c3t, c3b}, side, blur);
}

// Apart from "behind", the places lie outside the stage's sides, so the props frame the layers. An
// unknown name falls through to the last line, 12 u to the right at z 6 u.
void propPlace(const Room& r, const std::string& where, double& x, double& z) {
  const double u = r.u, D = r.D, x0 = r.x0, x1 = r.x1;
  if (where == "back-left") x = x0 - 12 * u, z = 4 * u;
  else if (where == "back-right") x = x1 + 12 * u, z = 4 * u;
  else if (where == "left") x = x0 - 14 * u, z = -0.45 * D;
  else if (where == "right") x = x1 + 14 * u, z = -0.45 * D;
  else if (where == "front-left") x = x0 - 10 * u, z = -D - 8 * u;
  else if (where == "front-right") x = x1 + 10 * u, z = -D - 8 * u;
  else if (where == "behind") x = r.cx + 0.28 * (x1 - x0), z = 14 * u;
  else x = x1 + 12 * u, z = 6 * u;
}

void prop(Room& r, const KitProp& p, int index) {
  const double w = r.u * p.size, Y = r.Y;
  double x = 0, z = 0;
  propPlace(r, p.where, x, z);
  const double dof = r.film.kit.depthOfField;
  // One blur for the whole prop, measured a little above the table, so its faces stay equally
  // sharp.
  const double b = dof > 0 ? r.depthBlur({x, Y - 3 * w, z}, 1.2 * dof) : 0;
  const RGBA& c1 = p.color;
  const RGBA& c2 = p.color2;
  if (p.kind == "cup") {
    shadow(r, x, z, 7 * w, 6 * w);
    cylinder(r, x, z, 6.5 * w, Y, 0.5 * w, c2, lighten(c2, 0.15), b);
    // The cup stands on its saucer, 0.5 w above the table. The handle spans 3.6 w to 5.6 w from
    // the middle and so overlaps the cup's wall at 3.8 w.
    cylinder(r, x, z, 3.8 * w, Y - 0.5 * w, 7.5 * w, c1, mixColorDouble(c1, {0.25f, 0.15f, 0.1f, 1}, 0.55), b);
    box(r, x + 4.6 * w, z, w, 0.4 * w, Y - 2.5 * w, 3.6 * w, 0, c1, c1, b);
  } else if (p.kind == "book") {
    shadow(r, x, z, 12 * w, 9 * w);
    const double thickness[3] = {2.4, 2, 2.8}, turns[3] = {6, -8, 14};
    double base = Y;
    for (int j = 0; j < 3; ++j) {
      const RGBA& c = j == 1 ? c2 : c1;
      box(r, x + (j - 1) * 0.8 * w, z, (10 - j) * w, (7 - 0.5 * j) * w, base, thickness[j] * w, turns[j], c,
          lighten(c, 0.12), b);
      // Each book rests on the one below: with w 10 the bases lie 0, 24 and 44 above the table.
      base -= thickness[j] * w;
    }
  } else if (p.kind == "pencil") {
    shadow(r, x, z, 10 * w, 1.5 * w);
    box(r, x, z, 9 * w, 0.45 * w, Y, 0.9 * w, 24, c1, lighten(c1, 0.2), b);
    // The tip uses the shaft's own 24 degrees. Its middle at 9.8 w less its half length of 0.8 w
    // is 9 w, exactly where the shaft ends.
    const double a = 24 * std::numbers::pi / 180;
    box(r, x + std::cos(a) * 9.8 * w, z + std::sin(a) * 9.8 * w, 0.8 * w, 0.35 * w, Y, 0.7 * w, 24, c2, c2, b);
  } else if (p.kind == "inkpot") {
    shadow(r, x, z, 4.5 * w, 4 * w);
    cylinder(r, x, z, 3.4 * w, Y, 3.4 * w, c1, lighten(c1, 0.1), b);
    cylinder(r, x, z, 1.4 * w, Y - 3.4 * w, 1.2 * w, c1, c2, b);
  } else if (p.kind == "blocks") {
    for (int i = 0; i < 4; ++i) {
      // The prop's index is in the seed, so two sets of blocks scatter differently, while one set
      // lies the same in each frame. Offsets stay within 8 w across and 7 w in depth.
      const std::uint32_t m = std::uint32_t(17) * std::uint32_t(index) + std::uint32_t(i);
      const double bx = x + (unitHash(m) - 0.5) * 16 * w, bz = z + (unitHash(m + 9) - 0.5) * 14 * w;
      shadow(r, bx, bz, 3.5 * w, 3.5 * w);
      const RGBA& c = i % 2 == 0 ? c1 : c2;
      box(r, bx, bz, 2.5 * w, 2.5 * w, Y, 5 * w, unitHash(std::uint32_t(i + 40)) * 30, c, lighten(c, 0.2), b);
    }
  } else if (p.kind == "jar") {
    shadow(r, x, z, 5 * w, 4.5 * w);
    cylinder(r, x, z, 4 * w, Y, 9 * w, c1, lighten(c1, 0.15), b);
    cylinder(r, x, z, 2.2 * w, Y - 9 * w, 1.6 * w, c2, c2, b);
  }
}

}  // namespace

// Mixes the bits so that neighbouring seeds give unrelated values; the low 24 bits over 2^24 lie
// in [0, 1), never reaching 1. The products wrap modulo 2^32, and seed 0 gives 0.
double unitHash(std::uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352du;
  n ^= n >> 15;
  n *= 0x846ca68bu;
  n ^= n >> 16;
  return double(n & 0xffffffu) / 16777216.0;
}

double stillLifeFaceFactor(const V3& normal, const V3& forward, const V3& lightDirection, double shade) {
  const V3 n = deduv::dot(normal, forward) > 0 ? normal * -1.0 : normal;
  // A facing of 0.55 leaves the colour unchanged. With shade 0.3, a face square to the light gets
  // 1 + 0.45 * 0.6 = 1.27 and one turned away 1 - 0.55 * 0.6 = 0.67.
  return (std::max(-deduv::dot(lightDirection, n), 0.0) - 0.55) * shade * 2 + 1;
}

void arrangeStillLife(const World& film, int w, int h, const CameraView& view, const V3& lightDirection,
                      const RGBA& lightTint, double lightIntensity, const StageFocus& focus,
                      std::vector<DrawOp>& ops) {
  Room r{film, w, h, view, lightDirection, lightTint, lightIntensity, focus, ops, {}, 1, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0};
  r.projector.view = view;
  r.projector.w = w;
  r.projector.h = h;
  const StageBox box = heldStageBox(film);
  const double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
  const bool book = film.book || film.bookLook;
  r.x0 = x0;
  r.x1 = x1;
  r.u = (x1 - x0) / 40;
  r.cx = (x0 + x1) / 2;
  // Under a book the table lies 16 lower than the ground the layers stand on.
  r.Y = heldGround(film) + (book ? 16 : 0);
  r.D = book ? heldBookDepth(film) : 0.6 * (y1 - y0);
  r.L = 36 * r.u;
  // For a stage from 0 to 1920, u is 48 and the ends are -12960 and 18720, far past the stage's
  // sides.
  r.X0 = 3 * (x0 - 90 * r.u);
  r.X1 = 3 * (x1 + 90 * r.u);
  r.B = std::max(h * film.kit.roomBlur * 0.035, 6.0);

  backWall(r);
  wallLights(r);
  tableTop(r);
  planks(r);
  bookShadow(r);
  // Shadows go straight to the op list while faces wait, so every prop's shadow lies under every
  // prop's face.
  for (std::size_t k = 0; k < film.kit.props.size(); ++k) prop(r, film.kit.props[k], int(k));
  // Far faces come first, so nearer ones cover them; the stable sort keeps faces of equal depth in
  // the order they were made.
  std::stable_sort(r.faces.begin(), r.faces.end(), [](const Prop& a, const Prop& b) { return a.depth > b.depth; });
  for (Prop& f : r.faces) r.fill(f.points, f.colour, 1, f.blur, kPaintSetProps);
}

}  // namespace sl
