// Draw-on plans of drawn layers; see layer_plan.h.
#include "film/frames/layer_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "film/document/drawing.h"
#include "film/document/layer.h"
#include "film/document/world.h"
#include "film/frames/hatch_lines.h"
#include "film/frames/part_outlines.h"
#include "paint_hash.h"

namespace sl {

namespace {

// Fills cumulative with one entry per point, the length up to that point: (0,0), (3,4), (3,10)
// give 0, 5, 11 and return 11. No points give an empty list, and a sum that is not finite returns
// 0.
double measuredPolyline(const std::vector<V2>& points, std::vector<double>* cumulative) {
  double length = 0;
  if (cumulative) cumulative->assign(points.empty() ? 0 : 1, 0.0);
  for (std::size_t i = 1; i < points.size(); ++i) {
    length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    if (cumulative) cumulative->push_back(length);
  }
  return std::isfinite(length) ? length : 0.0;
}

// A stroke slot of the automatic timing (stroke >= 0), or a part's fill slot.
struct Slot {
  int stroke = -1;
  int part = -1;
  // Both are in units of drawn length, not time; buildLayerPlan divides them by the total to get
  // fractions of the draw-on.
  double duration = 0, gap = 0;
};

// Records of one order key are taken nearest first, the pen starting at the
// drawing box's corner for every key.
std::vector<const PartOutline*> chainByKey(const std::vector<PartOutline>& records, const std::vector<double>& keys,
                                           V2 corner) {
  // Sorts indices rather than records, so keys and records stay aligned. The sort is stable: equal
  // keys keep the record order within their run.
  std::vector<std::size_t> byKey(records.size());
  for (std::size_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
  std::stable_sort(byKey.begin(), byKey.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<const PartOutline*> order;
  order.reserve(records.size());
  for (std::size_t runStart = 0; runStart < byKey.size();) {
    std::size_t runEnd = runStart;
    while (runEnd < byKey.size() && keys[byKey[runEnd]] == keys[byKey[runStart]]) ++runEnd;
    std::vector<bool> taken(runEnd - runStart, false);
    V2 pen = corner;
    for (std::size_t n = 0; n < taken.size(); ++n) {
      std::size_t best = taken.size();
      double bestDistance = 0;
      for (std::size_t j = 0; j < taken.size(); ++j) {
        if (taken[j]) continue;
        const V2 c = records[byKey[runStart + j]].center;
        double d = std::hypot(c.x - pen.x, c.y - pen.y);
        // The tiny bonus lets the run's first record win the opening pick when another centre is
        // equally near but for rounding.
        if (n == 0 && j == 0) d -= 1e-9;
        if (best == taken.size() || d < bestDistance) {
          best = j;
          bestDistance = d;
        }
      }
      taken[best] = true;
      const PartOutline& r = records[byKey[runStart + best]];
      // These pointers lead into records, which must neither grow nor go away while the order is
      // in use.
      order.push_back(&r);
      pen = r.center;
    }
    runStart = runEnd;
  }
  return order;
}

// Offset, turned by 0.7 degrees and grown by 2 % about the path's centre:
// the construction lines a hand sketches first miss the final outline.
Affine constructionOffset(const Path& path) {
  const PathBounds b = path.bounds();
  const double w = b.maxX - b.minX, h = b.maxY - b.minY;
  const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
  // Read from right to left: the path's centre goes to the origin, is scaled and turned there,
  // goes back, and is then shifted. A box of 100 by 50 shifts by 0.8 and -0.6.
  return Affine::translation(0.008 * w, -0.012 * h) * Affine::translation(cx, cy) * Affine::rotation(0.7) *
         Affine::scaling(1.02, 1.02) * Affine::translation(-cx, -cy);
}

std::shared_ptr<const Path> openPolylinePath(const std::vector<V2>& points) {
  auto path = std::make_shared<Path>();
  if (points.empty()) return path;
  path->moveTo(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) path->lineTo(points[i].x, points[i].y);
  return path;
}

}  // namespace

// Spreads nearby inputs over the whole 32-bit range, with unsigned arithmetic that wraps by
// design. Zero stays zero, so the caller sets the lowest bit afterwards.
std::uint32_t mixSeed(std::uint32_t x) {
  x ^= x >> 15;
  x *= 0x85EBCA77u;
  x ^= x >> 13;
  x *= 0xC2B2AE3Du;
  x ^= x >> 16;
  return x;
}

// The codes drive the fill branches of buildLayerPlan: 0 no drawn-on fill, 1 and 2 fills with a
// time span of their own, 3 and 4 fills made of strokes. Unknown text falls to 2.
int drawFillKind(const std::string& text) {
  if (text == "none") return 0;
  if (text == "surface") return 1;
  if (text == "hatch") return 3;
  if (text == "scribble") return 4;
  return 2;
}

// A part's own settings replace the defaults as a whole; the two are not merged field by field.
const PartDraw& partDrawOf(const PartDraw& defaults, const DPart& part) {
  return part.draw ? *part.draw : defaults;
}

// Returns the index of the first entry that matches by full name, leading group or last name
// segment, else -1. Part "arm/hand/thumb" matches "arm", "arm/hand" and "thumb", but neither "ar"
// nor "hand".
int orderPosition(const Layer& layer, const DPart& part) {
  if (!layer.drawOn) return -1;
  const std::vector<std::string>& order = layer.drawOn->order;
  const std::string& name = part.name;
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string::npos ? std::string_view(name)
                                                           : std::string_view(name).substr(slash + 1);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string& entry = order[i];
    const bool group = name.size() > entry.size() && name.compare(0, entry.size(), entry) == 0 &&
                       name[entry.size()] == '/';
    if (entry == name || group || entry == last) return int(i);
  }
  return -1;
}

// Appends to out and runs all subpaths together, so a jump between two of them becomes a segment
// like any other. A closed subpath repeats its first point, which makes its closing edge count in
// the length.
void flattenToPolyline(const Path& path, const Affine& xf, double tolerance, std::vector<V2>& out) {
  std::vector<std::vector<V2>> polylines;
  std::vector<bool> closed;
  path.flatten(xf, tolerance, polylines, &closed);
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    out.insert(out.end(), polylines[i].begin(), polylines[i].end());
    if (closed[i] && !polylines[i].empty()) out.push_back(polylines[i].front());
  }
}

// Stores each segment with both ends, then walks the list backwards with the ends swapped. A line
// A to B followed by a line B to C becomes a move to C, then lines to B and A.
std::shared_ptr<const Path> reversedPath(const Path& path) {
  struct Segment {
    PathVerb verb;
    V2 from, c1, c2, to;
  };
  std::vector<Segment> segments;
  bool closed = false;
  V2 pen, start;
  std::size_t pi = 0;
  for (const PathVerb verb : path.verbs) {
    const int n = pathVerbPoints(verb);
    // Too few points for the verb: stop here and keep the segments read so far, rather than read
    // past the array.
    if (pi + std::size_t(n) > path.points.size()) break;
    const V2* p = path.points.data() + pi;
    pi += std::size_t(n);
    switch (verb) {
      case PathVerb::Move:
        pen = start = p[0];
        break;
      case PathVerb::Line:
        segments.push_back({verb, pen, {}, {}, p[0]});
        pen = p[0];
        break;
      case PathVerb::Quad:
        segments.push_back({verb, pen, p[0], {}, p[1]});
        pen = p[1];
        break;
      case PathVerb::Cubic:
        segments.push_back({verb, pen, p[0], p[1], p[2]});
        pen = p[2];
        break;
      case PathVerb::Close:
        // The closing edge has to become a real line, or the reversed path would lose it. It is
        // left out when the pen is already back at the start.
        if (std::hypot(pen.x - start.x, pen.y - start.y) > 1e-9) segments.push_back({PathVerb::Line, pen, {}, {}, start});
        closed = true;
        pen = start;
        break;
    }
  }
  if (segments.empty()) return std::make_shared<Path>(path);
  auto out = std::make_shared<Path>();
  V2 at = segments.back().to;
  out->moveTo(at.x, at.y);
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    const Segment& s = *it;
    // Several subpaths: each starts where its last segment ended.
    if (std::hypot(s.to.x - at.x, s.to.y - at.y) > 1e-9) out->moveTo(s.to.x, s.to.y);
    if (s.verb == PathVerb::Line) {
      out->lineTo(s.from.x, s.from.y);
    } else if (s.verb == PathVerb::Quad) {
      out->quadTo(s.c1.x, s.c1.y, s.from.x, s.from.y);
    } else {
      // Run backwards, a cubic meets its second control point first; a quad has only one, so
      // nothing is swapped there.
      out->cubicTo(s.c2.x, s.c2.y, s.c1.x, s.c1.y, s.from.x, s.from.y);
    }
    at = s.from;
  }
  if (closed) out->close();
  return out;
}

// Measures the stroke twice: pathLength in the path's own coordinates, kept above zero, and length
// with its cumulative list after the record's transform. Reversal comes first, so the points run
// in drawing direction. Start and end are left to buildLayerPlan. Returns an index, which stays
// valid as the stroke list grows.
int addPlanStroke(DLayerPlan& plan, const PartOutline& record, const std::shared_ptr<const Path>& subpath, int kind,
                  double weight, bool reversed) {
  PlanStroke s;
  s.path = reversed ? reversedPath(*subpath) : subpath;
  std::vector<V2> own;
  flattenToPolyline(*s.path, Affine{}, 0.25, own);
  s.pathLength = std::max(measuredPolyline(own, nullptr), 1e-6);
  flattenToPolyline(*s.path, record.xf, 0.5, s.points);
  s.length = measuredPolyline(s.points, &s.cumulative);
  s.part = record.part->index;
  s.kind = kind;
  s.weight = weight;
  plan.strokes.push_back(std::move(s));
  return int(plan.strokes.size()) - 1;
}

// Rates and orders the parts, then queues slots in three passes: construction lines, outlines,
// fills. The queue is scaled to the range 0 to 1, parts with a given start are timed apart from
// it, and the total sets the duration. Returns null if no part is numbered or none has an outline.
std::shared_ptr<const DLayerPlan> buildLayerPlan(const World& film, const Layer& layer, const Drawing& drawing) {
  const DrawingLook& look = film.kit.drawing;
  const double sizeScale = layer.size / std::max(drawing.boxWidth, 1e-6);
  int top = -1;
  maxPartNumber(drawing.parts, top);
  if (top < 0) return nullptr;
  std::vector<PartOutline> records;
  collectPartOutlines(drawing.parts, Affine{}, records);
  if (records.empty()) return nullptr;

  auto plan = std::make_shared<DLayerPlan>();
  // Indexed by part number, not by record, hence the size of the highest number plus one.
  plan->parts.assign(std::size_t(top) + 1, PartPlan{});
  double largestFilled = 0;
  for (const PartOutline& r : records)
    if (!r.noFill) largestFilled = std::max(largestFilled, r.area);
  const double diagonal = std::hypot(drawing.boxWidth, drawing.boxHeight);
  const std::uint32_t layerHash = paintHash(layer.id);
  // A part is drawn on by its own settings; one without them takes the
  // defaults, whatever its parent says.
  static const PartDraw kDefaults;

  std::vector<double> keys(records.size());
  std::vector<double> lengths;
  // Every entry starts at the defaults, so the lookup for explicit strokes never meets a null
  // pointer.
  std::vector<const PartDraw*> settingsByPart(plan->parts.size(), &kDefaults);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PartOutline& r = records[i];
    const DPart& part = *r.part;
    const PartDraw& s = partDrawOf(kDefaults, part);
    // A record skipped here keeps key 0 and still goes through the ordering; planned() drops it
    // from each later pass.
    if (part.index < 0 || std::size_t(part.index) >= plan->parts.size()) continue;
    settingsByPart[std::size_t(part.index)] = &s;
    PartPlan& e = plan->parts[std::size_t(part.index)];
    e.valid = true;
    if (r.noFill) {
      // Without a fill, area says little, so length decides: in a box of 300 by 400, anything
      // longer than 250 is class 1.
      e.sizeClass = r.length > diagonal / 2 ? 1 : 3;
    } else if (largestFilled > 0) {
      // With a largest area of 1000, class 1 starts at 180 and class 2 at 30.
      e.sizeClass = r.area >= 0.18 * largestFilled ? 1 : r.area >= 0.03 * largestFilled ? 2 : 3;
    } else {
      e.sizeClass = 3;
    }
    // The part's setting goes before the layer's, and that before the film's; a negative value
    // means not set.
    int fill = s.fill >= 0                             ? s.fill
               : layer.drawOn && layer.drawOn->fill >= 0 ? layer.drawOn->fill
                                                         : drawFillKind(look.fill);
    // An unfilled part takes hatching or scribble only from its own settings, never from the layer
    // or the film.
    if (r.noFill) fill = s.fill == 3 || s.fill == 4 ? s.fill : 0;
    e.fillKind = fill;
    const int position = orderPosition(layer, part);
    // Lower keys are drawn earlier. The third listed name gets 52, while unlisted parts get 110,
    // 120 or 130 by size class. An order given on the part overrides both.
    keys[i] = s.orderGiven ? s.order : position >= 0 ? 50.0 + position : 10.0 * e.sizeClass + 100;
    // Built from the layer id and part number alone, so rebuilding the plan gives the same seed.
    // The last step keeps it odd and therefore never zero.
    e.seed = mixSeed(layerHash + 7919u * std::uint32_t(part.index)) | 1u;
    e.constructionXf = constructionOffset(*part.path);
    lengths.push_back(r.length);
  }
  std::sort(lengths.begin(), lengths.end());
  // Pauses and plain fills are timed by the median, so one very long outline does not stretch
  // them. The floor keeps them above zero.
  const double medianLength = std::max(lengths.empty() ? 0.0 : lengths[lengths.size() / 2], 0.001);
  const std::vector<const PartOutline*> order = chainByKey(records, keys, {drawing.boxX, drawing.boxY});

  std::vector<Slot> slots;
  std::map<int, std::vector<int>> explicitStrokes;  // by part number
  auto entryOf = [&](const PartOutline& r) -> PartPlan& { return plan->parts[std::size_t(r.part->index)]; };
  // Has to be checked before entryOf, which indexes the parts without a range test.
  auto planned = [&](const PartOutline& r) {
    return r.part->index >= 0 && std::size_t(r.part->index) < plan->parts.size() &&
           !partDrawOf(kDefaults, *r.part).skip;
  };

  if (look.construction > 0) {
    for (const PartOutline* r : order) {
      if (!planned(*r)) continue;
      const PartDraw& s = partDrawOf(kDefaults, *r->part);
      PartPlan& e = entryOf(*r);
      // Setting 0 turns the lines off and 1 forces them on; any other value leaves them to parts
      // of size class 1.
      if (s.construction == 0 || !(e.sizeClass == 1 || s.construction == 1)) continue;
      for (const auto& subpath : r->subpaths) {
        const int k = addPlanStroke(*plan, *r, subpath, 0, 0.35, false);
        e.constructionStrokes.push_back(k);
        // Lines of a part placed by hand keep the whole span.
        if (s.start < 0) slots.push_back({k, -1, 0.45 * plan->strokes[std::size_t(k)].length, 0.08 * medianLength});
      }
    }
  }

  for (const PartOutline* r : order) {
    if (!planned(*r)) continue;
    const DPart& part = *r->part;
    // A part with a fill but no stroke gets no outline. One with neither still gets its outline
    // strokes planned.
    if (part.stroke == "none" && part.fill != "none") continue;
    const PartDraw& s = partDrawOf(kDefaults, part);
    PartPlan& e = entryOf(*r);
    for (const auto& subpath : r->subpaths) {
      const int k = addPlanStroke(*plan, *r, subpath, e.sizeClass, 1.0, s.reverse);
      e.mainStrokes.push_back(k);
      // Strokes with a given start stay out of the queue, so they take no time from the automatic
      // ones.
      if (s.start >= 0) {
        explicitStrokes[part.index].push_back(k);
      } else {
        // Length 200 at pace 2 lasts 100 units. The floor on pace stops a zero from dividing.
        slots.push_back({k, -1, plan->strokes[std::size_t(k)].length / std::max(s.pace, 0.05), 0.22 * medianLength});
      }
    }
  }

  for (const PartOutline* r : order) {
    if (!planned(*r)) continue;
    const DPart& part = *r->part;
    const PartDraw& s = partDrawOf(kDefaults, part);
    PartPlan& e = entryOf(*r);
    if (e.fillKind == 1 || e.fillKind == 2) {
      if (part.fill == "none") continue;
      if (s.start >= 0) {
        const double l = s.length > 0 ? s.length : 0.2;
        // The fill takes the last fifth of the part's span: start 0.3 and length 0.5 fill from 0.7
        // to 0.8.
        e.fillStart = std::min(s.start + 0.8 * l, 1.0);
        e.fillEnd = std::min(s.start + l, 1.0);
      } else {
        slots.push_back({-1, part.index, 0.3 * medianLength, 0});
      }
    } else if (e.fillKind == 0) {
      if (part.fill == "none") continue;
      // With no drawn-on fill, a part that has one gets it in the last 2 % of the plan.
      e.fillStart = 0.98;
      e.fillEnd = 1.0;
    } else if (e.fillKind == 3 || e.fillKind == 4) {
      const bool scribble = e.fillKind == 4;
      std::vector<std::vector<V2>> outline;
      part.path->flatten(Affine{}, 0.4, outline);
      double spacing = s.spacing > 0          ? s.spacing
                       : look.hatchSpacing > 0 ? look.hatchSpacing
                                               : std::max(film.kit.lineWidth, 1.5) * (scribble ? 4.2 : 3.4);
      // The outline is in the part's own coordinates, so the spacing is divided by the part and
      // layer scales. A spacing of 6 on a layer scaled by 2 becomes 3 here and shows as 6 again.
      spacing /= std::max(r->xf.scaleFactor() * sizeScale, 1e-9);
      // Values at or below -1e8 stand for no angle given, which leaves ordinary negative angles
      // usable.
      const double angle = s.angle > -1e8 ? s.angle : scribble ? 28.0 : look.hatchAngle;
      auto fillPath = std::make_shared<Path>();
      const int passes = s.cross ? 2 : 1;
      for (int pass = 0; pass < passes; ++pass) {
        // A crossed fill adds a second pass at a right angle, with its own seed so that it does
        // not repeat the first pass's variation.
        const auto lines = hatchLines(outline, angle + 90.0 * pass, spacing, int(e.seed + 31u * std::uint32_t(pass)),
                                      scribble, scribble ? 220 : 140);
        for (const std::vector<V2>& line : lines) {
          const std::shared_ptr<const Path> path = openPolylinePath(line);
          fillPath->append(*path, Affine{});
          const int k = addPlanStroke(*plan, *r, path, 4, s.pressure, false);
          e.fillStrokes.push_back(k);
          if (s.start >= 0) {
            explicitStrokes[part.index].push_back(k);
          } else {
            const double f = scribble ? 0.45 : 0.55;
            slots.push_back({k, -1, f * plan->strokes[std::size_t(k)].length / std::max(s.pace, 0.05),
                             scribble ? 0.0 : 0.03 * medianLength});
          }
        }
      }
      e.fillPath = std::move(fillPath);
    }
  }

  double total = 0;
  for (const Slot& slot : slots) total += slot.duration + slot.gap;
  // The gap after the last slot is taken off, so that slot ends at 1 instead of leaving a pause.
  if (!slots.empty()) total -= slots.back().gap;
  // Written as a negation so that NaN is caught too, along with an empty queue.
  if (!(total > 0)) total = 1;
  double cursor = 0;
  for (const Slot& slot : slots) {
    // Durations 60 and 20 with a gap of 20 between them total 100 and give 0 to 0.6 and 0.8 to 1.
    // The minimum span keeps a slot of no length from starting and ending at once.
    const double s = cursor / total, e = std::max((cursor + slot.duration) / total, s + 0.0001);
    if (slot.stroke >= 0) {
      plan->strokes[std::size_t(slot.stroke)].start = s;
      plan->strokes[std::size_t(slot.stroke)].end = e;
    } else {
      plan->parts[std::size_t(slot.part)].fillStart = s;
      plan->parts[std::size_t(slot.part)].fillEnd = e;
    }
    cursor += slot.duration + slot.gap;
  }

  // Shares a part's span among its strokes by length: start 0.5, length 0.4 and strokes of 30 and
  // 10 give 0.5 to 0.8 and 0.8 to 0.9. Needs the final total, which sets the span when no length
  // is given. Times stop at 1.
  for (const auto& [number, strokes] : explicitStrokes) {
    const PartDraw& s = *settingsByPart[std::size_t(number)];
    double sum = 0;
    for (const int k : strokes) sum += plan->strokes[std::size_t(k)].length;
    const double a = std::min(s.start > 0 ? s.start : 0.0, 1.0);
    const double span = s.length > 0 ? s.length : std::max(sum / total, 0.05);
    double c = 0;
    for (const int k : strokes) {
      PlanStroke& stroke = plan->strokes[std::size_t(k)];
      stroke.start = std::min(a + span * c / std::max(sum, 1e-9), 1.0);
      c += stroke.length;
      stroke.end = std::min(std::max(a + span * c / std::max(sum, 1e-9), stroke.start + 0.0001), 1.0);
    }
  }

  double drawnLength = 0;
  for (const PlanStroke& s : plan->strokes)
    if (s.kind != 4) drawnLength += s.length;
  plan->totalLength = sizeScale * drawnLength;
  const double pace = layer.drawOn ? layer.drawOn->pace : 1.0;
  // Duration follows the queued work, gaps included, at layer size: a total of 2800 at scale 1 and
  // both paces 1 gives 2. Explicitly timed strokes add nothing to it.
  plan->duration =
      std::clamp(total * sizeScale / (std::max(look.pace, 0.1) * 1400 * pace), 0.6, 9.0);
  // The clamp lets NaN through, so it is replaced by the upper limit here.
  if (!std::isfinite(plan->duration)) plan->duration = 9.0;
  return plan;
}

}  // namespace sl
