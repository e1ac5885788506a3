// Arms of drawn figures: joints, the arm tube, cuff and hand of each side.
#include "film/document/drawn_arms.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/drawn_hand.h"
#include "film/document/drawn_smooth.h"

namespace sl {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

V2 plus(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 minus(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 times(V2 a, double k) { return {a.x * k, a.y * k}; }

// The unit normal (-dy, dx) of a direction; a zero direction stays short.
V2 normalOf(V2 d) {
  // The floor keeps a zero direction from dividing by zero; the result is then a zero vector. The
  // direction (0, 1) gives (-1, 0).
  const double length = std::max(std::hypot(d.x, d.y), 1e-9);
  return {-d.y / length, d.x / length};
}

// Expects one corner flag for each point and makes a closed outline.
std::shared_ptr<const Path> smoothOutline(const std::vector<V2>& points, const std::vector<std::uint8_t>& corners) {
  auto path = std::make_shared<Path>();
  smoothPathThrough(points, corners, true, *path);
  return path;
}

std::shared_ptr<const Path> handPosePath(const std::string& pose, double size, int count) {
  std::vector<V2> points;
  std::vector<std::uint8_t> corners;
  stockHandPose(pose, size, count, points, corners);
  return smoothOutline(points, corners);
}

// The hand's outline in its own frame (wrist at the origin, along +x).
std::shared_ptr<const Path> handPath(const std::string& style, double u, int count) {
  // Of the styles, only "hand" makes use of count. A style that matches none of the tests, "bumps"
  // among them, gets the round paw at the end.
  if (style == "hand") return handPosePath("open", u, count);
  if (style == "spread" || style == "mitten") {
    auto path = std::make_shared<Path>();
    if (style == "mitten") {
      path->addEllipse(0.9 * u, 0, 1.1 * u, 0.95 * u);
    } else {
      path->addEllipse(0.7 * u, 0, 0.9 * u, 0.85 * u);
      // Four fingers fanned about the palm's centre, 1.35 u away from it. The ellipses themselves
      // are not turned, only moved.
      for (const double d : {-45.0, -15.0, 15.0, 45.0})
        path->addEllipse(0.7 * u + 1.35 * u * std::cos(d * kDegree), 1.35 * u * std::sin(d * kDegree), 0.42 * u,
                         0.3 * u);
    }
    return path;
  }
  // A round paw; its wrist edge stays 3 units out whatever the size.
  const std::vector<V2> points = {{3, -0.8 * u},     {0.8 * u, -u},      {1.5 * u, -0.82 * u}, {1.9 * u, -0.3 * u},
                                  {1.92 * u, 0.3 * u}, {1.5 * u, 0.82 * u}, {0.8 * u, u},         {3, 0.8 * u}};
  return smoothOutline(points, std::vector<std::uint8_t>(points.size(), 0));
}

// emplace does not overwrite, so a joint that was already in the map keeps its place and the
// computed one is dropped.
void setJoint(std::map<std::string, V2>& joints, const std::string& name, V2 at) { joints.emplace(name, at); }

}  // namespace

void DrawnBounds::add(V2 p) {
  minX = std::min(minX, p.x);
  minY = std::min(minY, p.y);
  maxX = std::max(maxX, p.x);
  maxY = std::max(maxY, p.y);
}

// The sign is dropped because buildDrawnArms mirrors the value to both sides: a shoulder at [-60,
// -180] and one at [60, -180] give the same 60.
double drawnShoulderHalfWidth(const Json& arms) {
  double x = 0, y = 0;
  if (jsonXY(arms.find("shoulder"), x, y)) return std::fabs(x);
  return 50;
}

// Draws the arm as a tube of six points, from shoulder to wrist along one side and back along the
// other. a, b and c are full widths at shoulder, elbow and wrist, so half goes to each side: 30
// puts the edges 15 from the line.
void armOutline(DPart& part, V2 s, V2 e, V2 w, double a, double b, double c, const std::string& upperBone,
                const std::string& lowerBone) {
  const V2 n1 = normalOf(minus(e, s));
  const V2 n2 = normalOf(minus(w, e));
  const V2 sum = plus(n1, n2);
  // The elbow points lie along the middle of the two normals, which keeps the tube even through a
  // bend. If the forearm folds straight back, the normals cancel, and both points fall on the
  // elbow itself.
  const double length = std::max(std::hypot(sum.x, sum.y), 1e-9);
  const V2 m = {sum.x / length, sum.y / length};
  const V2 points[6] = {plus(s, times(n1, a / 2)), plus(e, times(m, b / 2)),  plus(w, times(n2, c / 2)),
                        minus(w, times(n2, c / 2)), minus(e, times(m, b / 2)), minus(s, times(n1, a / 2))};
  for (int i = 0; i < 6; ++i) {
    // The two wrist points are sharp corners and follow the lower bone, and the other four follow
    // the upper bone. The three lists grow together, so one index serves them all.
    const bool atWrist = i == 2 || i == 3;
    part.pts.push_back(points[i]);
    part.corners.push_back(atWrist ? 1 : 0);
    part.pointBones.push_back(atWrist ? lowerBone : upperBone);
  }
  part.closed = true;
}

// Adds the parts of both arms. Each part pushed comes with one 0 pushed to slides, and a new part
// must do the same, or the two lists fall out of step.
void buildDrawnArms(const Json& arms, std::map<std::string, V2>& joints, std::vector<DPart>& parts,
                    std::vector<double>& slides, DrawnBounds& bounds) {
  double shoulderY = -184;
  {
    double x = 0, y = 0;
    if (jsonXY(arms.find("shoulder"), x, y)) shoulderY = y;
  }
  const double half = drawnShoulderHalfWidth(arms);
  const double upper = jsonNumber(arms, "upper", 46);
  const double lower = jsonNumber(arms, "lower", 46);
  const double hang = jsonNumber(arms, "hang", 18) * kDegree;
  // The bend is added to the hang, so the defaults 18 and 8 put the forearm 26 degrees off the
  // vertical.
  const double elbowTurn = hang + jsonNumber(arms, "bend", 8) * kDegree;
  double widths[3] = {30, 27, 25};
  // The widths are taken from the JSON as a set of three; a shorter list leaves the defaults.
  if (const Json* w = arms.find("width"); w && w->isArray() && w->items.size() >= 3)
    for (int i = 0; i < 3; ++i) widths[i] = w->items[std::size_t(i)].number;
  const std::string style = jsonString(arms, "fingers", "bumps");
  // The default follows the wrist: a width of 25 gives 15, and the "hand" style makes that 15 *
  // 1.35 = 20.25.
  double paw = jsonNumber(arms, "paw", 0.6 * widths[2]);
  if (style == "hand") paw *= std::clamp(jsonNumber(arms, "handScale", 1.35), 0.5, 2.5);
  const double countNumber = jsonNumber(arms, "count", 4);
  // Converting a double that int cannot hold is undefined, so the number is checked for being
  // finite and clamped before the cast.
  const int count = std::isfinite(countNumber) ? int(std::clamp(countNumber, -1e6, 1e6)) : 4;
  const std::string role = jsonString(arms, "role", "");
  const std::string pawRole = jsonString(arms, "pawRole", "");

  for (const int k : {-1, 1}) {
    const std::string side = k < 0 ? ".L" : ".R";
    const V2 s = {k * half, shoulderY};
    // y grows downwards along the arm. With the defaults the right elbow lies about 14.2 outwards
    // and 43.7 below its shoulder, near (64.2, -140.3).
    const V2 e = plus(s, {k * std::sin(hang) * upper, std::cos(hang) * upper});
    const V2 fullWrist = plus(e, {k * std::sin(elbowTurn) * lower, std::cos(elbowTurn) * lower});
    const V2 forearm = minus(fullWrist, e);
    // The wrist sits at 78% of the forearm's length and the hand joint at 108%, a little beyond
    // its full length. For a length of 46 that is about 35.9 and 49.7 from the elbow.
    const V2 wrist = plus(e, times(forearm, 0.78));
    const V2 hand = plus(wrist, times(forearm, 0.3));
    setJoint(joints, "shoulder" + side, s);
    setJoint(joints, "elbow" + side, e);
    setJoint(joints, "wrist" + side, wrist);
    setJoint(joints, "hand" + side, hand);
    // In degrees, as the rotations below take it. A default right forearm, 26 degrees off the
    // vertical, comes to 64.
    const double angle = std::atan2(forearm.y, forearm.x) / kDegree;

    DPart arm;
    arm.name = "arm" + side;
    arm.bone = "upperarm" + side;
    arm.role = role;
    armOutline(arm, s, e, wrist, widths[0], widths[1], widths[2], "upperarm" + side, "forearm" + side);
    // Done before the move below empties the part. The bounds take in the tube alone.
    for (const V2& p : arm.pts) bounds.add(p);
    parts.push_back(std::move(arm));
    slides.push_back(0);

    DPart cuff;
    cuff.name = "cuff" + side;
    cuff.bone = "forearm" + side;
    cuff.role = role;
    cuff.weight = 0.8;
    auto band = std::make_shared<Path>();
    // In the forearm's own frame the band runs from -5 to 6 along the arm and stands 2 beyond the
    // wrist width on either side, so a width of 25 gives 29.
    band->addRoundRect(-5, -widths[2] / 2 - 2, 11, widths[2] + 4, 4);
    cuff.path = band;
    const V2 cuffAt = plus(e, times(forearm, 0.72));
    cuff.xform = Affine::translation(cuffAt.x, cuffAt.y) * Affine::rotation(angle);
    parts.push_back(std::move(cuff));
    slides.push_back(0);

    DPart palm;
    palm.name = "hand" + side;
    palm.bone = "hand" + side;
    palm.role = pawRole;
    palm.path = handPath(style, paw, count);
    palm.xform = Affine::translation(wrist.x, wrist.y) * Affine::rotation(angle);
    // Copied before palm is moved away; the posed hands and the finger lines below take their
    // placement from it.
    const DPart placed = palm;
    parts.push_back(std::move(palm));
    slides.push_back(0);

    if (style == "hand") {
      for (const std::string& pose : handPoseNames()) {
        // The hand pushed above already shows the open pose. The others share its bone and
        // placement and differ in outline and in name, which gets "~" and the pose.
        if (pose == "open") continue;
        DPart posed = placed;
        posed.name = placed.name + "~" + pose;
        posed.path = handPosePath(pose, paw, count);
        parts.push_back(std::move(posed));
        slides.push_back(0);
      }
    } else if (style == "bumps") {
      // Two short strokes that part the fingers on the round paw. They are open lines, hence the
      // fill of "none", and scale with paw as the paw's outline does.
      DPart lines;
      lines.name = "fingers" + side;
      lines.bone = "hand" + side;
      lines.fill = "none";
      lines.weight = 0.55;
      auto path = std::make_shared<Path>();
      path->moveTo(1.9 * paw, -0.28 * paw);
      path->lineTo(1.35 * paw, -0.22 * paw);
      path->moveTo(1.92 * paw, 0.26 * paw);
      path->lineTo(1.35 * paw, 0.2 * paw);
      lines.path = path;
      lines.xform = placed.xform;
      parts.push_back(std::move(lines));
      slides.push_back(0);
    }
  }
}

}  // namespace sl
