// Part outlines for draw-on plans: box, pen travel and subpaths per part.
#include "film/frames/part_outlines.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sl {

namespace {

// The pen's travel over the whole outline: every subpath in order, closed
// ones back to their start, and the jumps from one subpath to the next.
double penTravel(const Path& path, const Affine& xf) {
  std::vector<std::vector<V2>> polylines;
  std::vector<bool> closed;
  // Flattened after placement, so the length is in the placed units and a scaled part gets a
  // longer travel.
  path.flatten(xf, 0.5, polylines, &closed);
  double length = 0;
  bool any = false;
  V2 last;
  auto visit = [&](V2 p) {
    // The last point carries over between subpaths, which is how the jumps are counted. Only the
    // very first point adds nothing.
    if (any) length += std::hypot(p.x - last.x, p.y - last.y);
    last = p;
    any = true;
  };
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    for (const V2 p : polylines[i]) visit(p);
    // Returning to the front adds the closing segment, and adds zero if the outline already ends
    // there.
    if (closed[i] && !polylines[i].empty()) visit(polylines[i].front());
  }
  return std::isfinite(length) ? length : 0.0;
}

// Parts without an outline, pictures, parts with frames, wheel kinds and tilted parts with
// thickness do not count as drawn by strokes.
bool drawnStrokeByStroke(const DPart& part) {
  if (!part.path || part.path->verbs.empty()) return false;
  if (part.picture || part.frames) return false;
  if (part.wheelKind != 0) return false;  // lanterns and crowns turn in 3D
  return !(part.tilt > 0 && part.thick > 0);
}

}  // namespace

void collectPartOutlines(const std::vector<DPart>& parts, const Affine& placement, std::vector<PartOutline>& out) {
  for (const DPart& part : parts) {
    const Affine xf = placement * part.xform;
    if (drawnStrokeByStroke(part)) {
      PartOutline r;
      // Points into the caller's vector, so the parts must stay alive and unmoved for as long as
      // the outlines are used.
      r.part = &part;
      r.xf = xf;
      const PathBounds b = part.path->bounds(xf);
      r.area = std::max((b.maxX - b.minX) * (b.maxY - b.minY), 0.0);
      if (!std::isfinite(r.area)) r.area = 0;
      r.center = {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
      r.noFill = part.fill == "none";
      r.subpaths = splitSubpaths(*part.path);
      r.length = penTravel(*part.path, xf);
      out.push_back(std::move(r));
    }
    // Children are visited even when their parent was left out, with the parent's transform
    // applied. A parent comes before its children in the list.
    collectPartOutlines(part.children, xf, out);
  }
}

std::vector<std::shared_ptr<const Path>> splitSubpaths(const Path& path) {
  std::vector<std::shared_ptr<const Path>> out;
  std::shared_ptr<Path> current;
  V2 pen, start;
  std::size_t pi = 0;
  auto finish = [&] {
    if (current) out.push_back(std::move(current));
    current.reset();
  };
  // Starts a subpath at the pen when a drawing verb comes without a move. After a close the pen is
  // back at the start, so move A, line B, close, line C gives a closed A-B and a separate A-C.
  auto extend = [&] {
    if (current) return;
    current = std::make_shared<Path>();
    current->moveTo(pen.x, pen.y);
    start = pen;
  };
  for (const PathVerb verb : path.verbs) {
    const int n = pathVerbPoints(verb);
    if (pi + std::size_t(n) > path.points.size()) break;  // points run out: the path ends there
    const V2* p = path.points.data() + pi;
    pi += std::size_t(n);
    switch (verb) {
      case PathVerb::Move:
        finish();
        current = std::make_shared<Path>();
        current->moveTo(p[0].x, p[0].y);
        pen = start = p[0];
        break;
      case PathVerb::Line:
        extend();
        current->lineTo(p[0].x, p[0].y);
        pen = p[0];
        break;
      case PathVerb::Quad:
        extend();
        current->quadTo(p[0].x, p[0].y, p[1].x, p[1].y);
        pen = p[1];
        break;
      case PathVerb::Cubic:
        extend();
        current->cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        pen = p[2];
        break;
      case PathVerb::Close:
        if (current) {
          current->close();
          pen = start;
        }
        finish();
        break;
    }
  }
  // The last subpath may be left open, with no close or move after it to store it.
  finish();
  return out;
}

// Only ever raises number, so the caller's starting value is the lower limit and is kept when
// there are no parts.
void maxPartNumber(const std::vector<DPart>& parts, int& number) {
  for (const DPart& part : parts) {
    number = std::max(number, part.index);
    maxPartNumber(part.children, number);
  }
}

void firstPartSpin(const std::vector<DPart>& parts, double& spin) {
  for (const DPart& part : parts) {
    // A value found in an earlier child ends the search here. The caller must pass in zero, or
    // nothing is searched.
    if (spin != 0) return;
    if (part.spin != 0) {
      spin = part.spin;
      return;
    }
    firstPartSpin(part.children, spin);
  }
}

}  // namespace sl
