/*
 * Counts the outline points of drawings and empties a drawing that asks for too many. admit sums
 * one drawing through drawingPoints, which walks its parts, views and faces, then checks the sum
 * against the limit for one drawing and against what is left of the film's. used_ grows with each
 * admitted drawing, so the order of the calls decides which drawing is turned away.
 */
#include "film/document/drawing_budget.h"

#include <set>

namespace sl {
namespace {

using Seen = std::set<const Path*>;

void addParts(const std::vector<DPart>& parts, Seen& seen, std::uint64_t& points) {
  for (const DPart& p : parts) {
    // An outline shared by several parts, such as a front view copied from the top-level parts,
    // counts once, by its address.
    if (p.path && seen.insert(p.path.get()).second) points += p.path->flattenedPointsCeiling();
    addParts(p.children, seen, points);
  }
}

}  // namespace

std::uint64_t drawingPoints(const Drawing& drawing) {
  Seen seen;
  std::uint64_t points = 0;
  addParts(drawing.parts, seen, points);
  for (const auto& [name, view] : drawing.views) {
    addParts(view.parts, seen, points);
    for (const auto& [face, parts] : view.faces) addParts(parts, seen, points);
  }
  return points;
}

void DrawingBudget::admit(Drawing& drawing, std::vector<std::string>& problems) {
  const std::uint64_t points = drawingPoints(drawing);
  const std::string head = "drawing \"" + drawing.name + "\": its outlines come to " + std::to_string(points) + " points";
  if (points > kMaxDrawingPoints) {
    problems.push_back(head + ", more than the " + std::to_string(kMaxDrawingPoints) +
                       " one drawing may have; use fewer or simpler curves");
  } else if (points > kMaxFilmDrawingPoints - used_) {
    problems.push_back(head + ", and the drawings before it to " + std::to_string(used_) + ", more than the " +
                       std::to_string(kMaxFilmDrawingPoints) +
                       " all the drawings of a film may have; use fewer or simpler curves");
  } else {
    // Reached only when points fit in the remainder, so this sum stays within
    // kMaxFilmDrawingPoints and the subtraction above cannot wrap.
    used_ += points;
    return;
  }
  // A refused drawing keeps its name but draws nothing, and it uses up none of the film's
  // allowance.
  drawing.parts.clear();
  drawing.views.clear();
}

std::string pathPointsMessage(std::uint64_t points) {
  return "the path comes to " + std::to_string(points) + " points, more than the " + std::to_string(kMaxPathPoints) +
         " one path may have";
}

}  // namespace sl
