#pragma once
// A route drawn on the sheet between two places (usually two camera stops):
// its sampled line and its hand-drawn marks, settled when the scene is read.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace deduv {

// One mark of a route.
struct PathMark {
  int32_t kind = 0;     // 0 dash, 1 dot, 2 footstep (even), 3 footstep (odd), 4 arrow head
  int32_t variant = 0;  // which of three drawings of its kind; the arrow head 0
  double x = 0, y = 0;  // screens
  double angle = 0;     // degrees
  double size = 0;      // screen widths
  // Its place along the route as a share of the length (the arrow head 1)
  // once read; the time it is drawn (seconds) once the timing is settled.
  double t = 0;
};

struct PathPiece {
  std::string name;
  int32_t pieceIndex = 0;
  std::string style = "dashes";    // dashes, dots or footsteps
  std::string shape = "straight";  // straight, curve or squiggle
  int32_t fromStop = -1, toStop = -1;  // stops the ends are tied to; -1 none
  double fromX = 0, fromY = 0;
  double toX = 0, toY = 0;
  std::vector<double> pointsX, pointsY;  // the drawn route
  double length = 0;
  double amount = 0;
  double size = 0;
  int32_t seed = 1;
  bool arrow = true;
  std::array<double, 3> colour{0.2, 0.19, 0.18};
  double appear = 0;
  double finish = 1;
  double disappear = -1;  // negative: never goes away
  std::vector<PathMark> marks;  // in drawing order, the arrow head last
};

}  // namespace deduv
