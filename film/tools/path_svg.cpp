/*
 * Turns a path into the text of an SVG picture with two drawings of the same shape: the path's own
 * verbs and points as a broad light line, and over it the flattened polylines as thin dark ones.
 * Where the dark line leaves the middle of the light one, the flattening shows. The point count
 * uses the same transform and tolerance as the drawing, so both have to change together.
 */
#include "path_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace sl {

namespace {

// Rounds to three decimals, so a third becomes 0.333. to_chars ignores the locale, which keeps the
// decimal point a point, as SVG needs.
std::string num(double x) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::round(x * 1000) / 1000);
  return std::string(buf, r.ptr);
}

std::string point(V2 p) { return num(p.x) + " " + num(p.y); }

std::string curvesData(const Path& path) {
  std::string d;
  size_t pi = 0;
  for (const PathVerb v : path.verbs) {
    const int n = pathVerbPoints(v);
    // A verb whose points run out ends the data, so only whole segments are written.
    if (pi + size_t(n) > path.points.size()) break;
    // Indexed by the verb's value, so the order must match PathVerb.
    static const char* const letters[] = {"M", "L", "Q", "C", "Z"};
    if (!d.empty()) d += ' ';
    d += letters[int(v)];
    for (int i = 0; i < n; ++i) {
      d += ' ';
      d += point(path.points[pi + size_t(i)]);
    }
    pi += size_t(n);
  }
  return d;
}

// Path units are the picture's units.
constexpr double kTolerance = 0.2;

}  // namespace

std::uint64_t pathSvgPoints(const Path& path) { return path.flattenedPoints(Affine{}, kTolerance); }

std::string pathSvg(const Path& path) {
  std::vector<std::vector<V2>> lines;
  std::vector<bool> closed;
  path.flatten(Affine{}, kTolerance, lines, &closed);
  PathBounds b = path.bounds();
  // The floor of 1 keeps a dot or straight line from giving an empty box. A 100 by 40 path gets
  // margin 7 and stroke 0.5.
  const double w = std::max(b.maxX - b.minX, 1.0), h = std::max(b.maxY - b.minY, 1.0);
  const double margin = std::max(w, h) * 0.05 + 2;
  const double stroke = std::max(w, h) / 200;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + num(b.minX - margin) + " " +
                    num(b.minY - margin) + " " + num(w + 2 * margin) + " " + num(h + 2 * margin) + "\">\n";
  svg += "<rect x=\"" + num(b.minX - margin) + "\" y=\"" + num(b.minY - margin) + "\" width=\"" +
         num(w + 2 * margin) + "\" height=\"" + num(h + 2 * margin) + "\" fill=\"white\"/>\n";
  svg += "<path d=\"" + curvesData(path) + "\" fill=\"none\" stroke=\"#9ec5ff\" stroke-width=\"" + num(stroke * 4) +
         "\"/>\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string pts;
    for (const V2& p : lines[i]) {
      if (!pts.empty()) pts += ' ';
      pts += num(p.x);
      pts += ',';
      pts += num(p.y);
    }
    svg += std::string("<") + (closed[i] ? "polygon" : "polyline") + " points=\"" + pts +
           "\" fill=\"none\" stroke=\"#202020\" stroke-width=\"" + num(stroke) + "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace sl
