#pragma once
// What a film's drawings may flatten into. Outlines are counted from their
// verbs before any point is made, at the most points a curve can become (512
// a cubic, 256 a quadratic), so no later scale or tolerance can take a
// drawing past its budget. An arc is at most four cubics once read.
#include <cstdint>
#include <string>
#include <vector>

#include "film/document/drawing.h"

namespace sl {

inline constexpr std::uint64_t kMaxDrawingPoints = 2000000;
inline constexpr std::uint64_t kMaxFilmDrawingPoints = 8000000;
// One outline given as path data on its own (`vellora-film path`).
inline constexpr std::uint64_t kMaxPathPoints = 500000;

// Points the drawing's outlines may make: its parts, their children, and the
// parts of its views and faces, each shared outline once.
std::uint64_t drawingPoints(const Drawing& drawing);

// The drawings of one film, in the order they are read. A drawing past its
// own budget or the film's gets one problem naming it and the limit, and
// loses its parts and views (its name and box stay, so the layers that draw
// it are not reported again).
class DrawingBudget {
 public:
  void admit(Drawing& drawing, std::vector<std::string>& problems);
  std::uint64_t used() const { return used_; }

 private:
  std::uint64_t used_ = 0;
};

// The message for one outline of `points` over kMaxPathPoints.
std::string pathPointsMessage(std::uint64_t points);

}  // namespace sl
