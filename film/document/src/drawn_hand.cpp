/*
 * Lays out a stock hand as a list of outline points with a parallel list of corner flags. The pose
 * name picks finger spread, finger lengths and thumb angle, and everything scales with the size.
 * The outline starts on x = 0 at positive y, goes round the fingers, then the thumb, and ends on x
 * = 0 at negative y.
 */
#include "film/document/drawn_hand.h"

#include <cmath>

namespace sl {

namespace {
constexpr double kHalfPi = 1.57079632679489661923;
}  // namespace

const std::vector<std::string>& handPoseNames() {
  static const std::vector<std::string> names = {"open", "point", "grip", "wave", "thumbs-up"};
  return names;
}

void stockHandPose(const std::string& pose, double size, int fingers, std::vector<V2>& points,
                   std::vector<std::uint8_t>& corners) {
  points.clear();
  corners.clear();
  const double x = size;
  // Any count below 4 draws three wider fingers, any above it four.
  const int n = fingers >= 4 ? 4 : 3;
  const double w = n == 4 ? 0.36 * x : 0.44 * x;
  const double hw = w / 2;
  const double spread = pose == "wave" ? 0.36 : pose == "open" ? 0.17 : 0.2;
  const bool curled = pose == "grip" || pose == "point" || pose == "thumbs-up";
  const auto add = [&](double px, double py, bool corner) {
    points.push_back({px, py});
    corners.push_back(corner ? 1 : 0);
  };

  add(0, 0.85 * 0.82 * x, true);
  add(0.75 * 0.85 * x, 1.02 * 0.82 * x, false);
  // Counting down starts at the finger with the largest angle, so the outline reaches finger 0
  // next to the thumb without crossing itself. With four fingers and spread 0.2 the angles run
  // 0.3, 0.1, -0.1, -0.3.
  for (int i = n - 1; i >= 0; --i) {
    const double theta = (i - (n - 1) / 2.0) * spread;
    const double ux = std::cos(theta), uy = std::sin(theta);
    const double bx = 0.85 * x + 0.62 * x * ux, by = 0.62 * 1.15 * x * uy;
    const double nx = -hw * uy, ny = hw * ux;
    // The outer fingers are a little shorter.
    double length = x;
    if (n == 4 && (i == 0 || i == 3)) length = 0.85 * x;
    if (n == 3 && (i == 0 || i == 2)) length = 0.88 * x;
    // The order matters: later lines override earlier ones, so "point" curls all fingers to 0.28
    // and then stretches finger 0 to 1.25.
    if (curled) length = 0.28 * x;
    if (pose == "point" && i == 0) length = 1.25 * x;
    if (pose == "grip") length = 0.34 * x;
    const double tx = bx + length * ux, ty = by + length * uy;
    add(bx + nx, by + ny, i != n - 1);
    add(tx + 0.92 * nx, ty + 0.92 * ny, false);
    add(tx + 0.95 * hw * ux, ty + 0.95 * hw * uy, false);
    add(tx - 0.92 * nx, ty - 0.92 * ny, false);
    add(bx - nx, by - ny, true);
  }

  const double phi = pose == "thumbs-up" ? -kHalfPi : pose == "wave" ? -1.15 : pose == "open" ? -0.85 : -0.35;
  const double v = pose == "thumbs-up" ? 0.95 * x : (pose == "grip" || pose == "point") ? 0.55 * x : 0.7 * x;
  const double tw = 0.55 * w;
  const double qx = 0.45 * x, qy = -0.78 * 0.82 * x;
  const double ux = std::cos(phi), uy = std::sin(phi);
  const double mx = -tw * uy, my = tw * ux;
  const double gx = qx + v * ux, gy = qy + v * uy;
  add(qx + mx, qy + my, true);
  add(gx + 0.9 * mx, gy + 0.9 * my, false);
  add(gx + tw * ux, gy + tw * uy, false);
  add(gx - 0.9 * mx, gy - 0.9 * my, false);
  add(qx - 0.6 * mx - 0.25 * x, qy - 0.6 * my, false);
  add(0, -0.656 * x, true);
}

}  // namespace sl
