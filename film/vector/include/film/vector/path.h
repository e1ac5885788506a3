#pragma once
// A vector path: verbs and their points, any number of subpaths, no current
// point kept. Built freely as a value; once handed to a draw operation it is
// shared as a constant and never changed again.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

enum class PathVerb : std::uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3, Close = 4 };

// Points a verb carries: Move and Line 1, Quad 2, Cubic 3, Close 0.
int pathVerbPoints(PathVerb v);

struct PathBounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct Path {
  std::vector<PathVerb> verbs;
  std::vector<V2> points;

  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void quadTo(double cx, double cy, double x, double y);
  void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void close();

  void addRect(double x, double y, double w, double h);
  // A closed polygon through the points, in order.
  void addPolygon(std::initializer_list<V2> points);
  void addEllipse(double cx, double cy, double rx, double ry);
  void addRoundRect(double x, double y, double w, double h, double radius);
  // The SVG endpoint arc from (x0, y0), as at most four cubics. The caller
  // gives the start: the path keeps no current point.
  void arcTo(double x0, double y0, double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, double x,
             double y);
  // other's verbs, and its points mapped by xf; other must not be this path.
  void append(const Path& other, const Affine& xf);

  // Over every point, control points included; (0, 0, 0, 0) when empty.
  PathBounds bounds() const;
  PathBounds bounds(const Affine& xf) const;

  // One polyline per subpath appended to out (and one closed flag each to
  // closed when given), in the mapped space; tolerance in output units (> 0).
  // A curve never gives more than 256 (quadratic) or 512 (cubic) segments.
  void flatten(const Affine& xf, double tolerance, std::vector<std::vector<V2>>& out,
               std::vector<bool>* closed = nullptr) const;
  // The points flatten would append for xf and tolerance, counted from the
  // verbs alone: a budget can refuse a path before any point is made.
  std::uint64_t flattenedPoints(const Affine& xf, double tolerance) const;
  // The most points any transform and tolerance can flatten this path into:
  // a curve at its cap, a move or line one point.
  std::uint64_t flattenedPointsCeiling() const;
};

// A shared rectangle path, ready for a draw operation.
std::shared_ptr<const Path> rectanglePath(double x, double y, double w, double h);

}  // namespace sl
