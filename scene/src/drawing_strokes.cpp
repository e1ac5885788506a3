// The stroke operations of the drawing reader: appending strokes, dashes,
// point lists, arcs, scribbles, parts, the chart helpers and the pen path.
#include "scene/drawing_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "scene/fields.h"
#include "scene/times.h"

namespace deduv {

namespace {

// Turns shapes into the stroke lists of a drawing and prepares those lists for the pen. The dash,
// arc and scribble makers return plain lines, and addStrokes files lines into the drawing with
// their part, group, width and timing. It also counts points, and drawingPointsFit checks that
// count against the limit before more are made. A line that begins with a NaN point carries a
// marker for a label or a group, which addStrokes takes out. fitBounds has to run after the
// strokes are in, because it derives the centre, the stroke starts and the pen samples from them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Expects a lower-case name. An empty pattern means a solid line, while a null result means the
// name is unknown; the pointers stay valid because the patterns are static.
const DashPattern* namedDash(const std::string& name) {
  static const DashPattern dashed{0.012, 0.007}, centre{0.03, 0.006, 0.004, 0.006}, dotted{0.0025, 0.005},
      phantom{0.03, 0.006, 0.004, 0.006, 0.004, 0.006}, solid{};
  if (name == "dashed" || name == "hidden") return &dashed;
  if (name == "center" || name == "centre") return &centre;
  if (name == "dotted") return &dotted;
  if (name == "phantom") return &phantom;
  if (name == "solid" || name == "none") return &solid;
  return nullptr;
}

// Formats twice: the first call measures the text, the second writes it. The extra character makes
// room for the closing zero and is then dropped.
std::string formatted(double value, int decimals) {
  const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (n <= 0) return {};
  std::string out(std::size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%.*f", decimals, value);
  out.pop_back();
  return out;
}

int decimalsOf(double d) {
  if (!(d == d)) return 0;
  // Clamped before the conversion so that a huge number cannot overflow int: 2.9 gives 2 and 9
  // gives 4.
  return int(std::clamp(std::trunc(d), 0.0, 4.0));
}

}  // namespace

DrawingPoint labelMarker() { return {kNaN, kNaN}; }
// Differs from labelMarker just in the sign bit of its second NaN. NaN values do not compare
// equal, so the two can be told apart by std::signbit but not by ==.
DrawingPoint groupContinueMarker() { return {kNaN, std::copysign(kNaN, -1.0)}; }

// Takes the lines over, leaving the caller's list with moved-from entries. The per-stroke lists
// must grow together, since a stroke is looked up by the same index in each of them.
void addStrokes(DrawingReadContext& c, DrawingLines&& lines, double width, double at, double seconds) {
  Drawing& d = c.drawing;
  bool first = true;
  for (DrawingLine& line : lines) {
    if (line.empty()) continue;
    const bool marker = std::isnan(line.front()[0]);
    const bool newGroup = marker && !std::signbit(line.front()[1]);
    // A marker standing alone, or one that opens a group, takes the next waiting label; a marker
    // that continues a group takes none.
    if (marker && (line.size() == 1 || newGroup) && !c.labelQueue.empty()) {
      DrawingLabel label = std::move(c.labelQueue.front());
      c.labelQueue.erase(c.labelQueue.begin());
      label.part = c.currentPart;
      // The index of the next stroke to be added, which is why this comes before the push.
      label.stroke = int32_t(d.strokes.size());
      d.labels.push_back(std::move(label));
    }
    if (marker && line.size() == 1) continue;
    int32_t group = c.currentGroup;
    if (marker) {
      // A continuing marker joins the latest group, or opens one if there is none yet.
      if (newGroup || c.markerGroup < 0) c.markerGroup = c.nextMarkerGroup++;
      // The marker itself is not counted, so a group line needs three real points. A shorter one
      // is dropped, though its group number stays taken.
      if (line.size() - 1 < 3) continue;
      line.erase(line.begin());
      group = c.markerGroup;
    }
    c.points += line.size();
    d.strokes.push_back(std::move(line));
    d.strokePart.push_back(c.currentPart);
    d.strokeGroup.push_back(group);
    d.strokeWidths.push_back(width);
    // The time goes to the first stroke that is kept; the rest get -1, meaning no time of their
    // own.
    d.strokeAt.push_back(first ? at : -1);
    d.strokeSeconds.push_back(first ? seconds : -1);
    first = false;
  }
}

void addStrokes(DrawingReadContext& c, const DrawingLines& lines, double width, double at, double seconds) {
  addStrokes(c, DrawingLines(lines), width, at, seconds);
}

// Clears the caller's timing after use, so that a shape added in several calls is timed at its
// first call and not again.
void addStrokesOnce(DrawingReadContext& c, const DrawingLines& lines, double width, double& at, double& seconds) {
  addStrokes(c, lines, width, at, seconds);
  at = -1;
  seconds = -1;
}

bool drawingPointsFit(World& w, DrawingReadContext& c, const std::string& path, uint64_t more) {
  // Compares with the room left instead of adding, so a huge count cannot wrap round. With a limit
  // of 100 and 90 used, 10 more fit and 11 do not.
  if (c.points <= c.pointLimit && more <= c.pointLimit - c.points) return true;
  if (c.points <= c.pointLimit) {
    addError(w, path,
             "drawing \"" + printableText(c.drawing.name) + "\" makes too many points (at most " +
                 std::to_string(kMaxDrawingPoints) + " in one drawing, " + std::to_string(kMaxSceneDrawingPoints) +
                 " in all the drawings of a scene); draw it smaller, with wider hatching or with fewer dashes");
    c.points = c.pointLimit + 1;  // one message, and every later check fails
  }
  return false;
}

// A value of -1 stands for not given, and a field that fails to read is put back to it.
void readStrokeTiming(World& w, const JsonValue& object, const std::string& path, double& width, double& at,
                      double& seconds) {
  width = at = seconds = -1;
  if (!readNumber(w, object, "width", width, path, 0.0005, 0.1, " (screen widths)")) width = -1;
  if (object.find("at") && !readTime(w, object, "at", at, path)) at = -1;
  if (!readNumber(w, object, "seconds", seconds, path, 0.05, 600)) seconds = -1;
}

// Needs exactly two numbers. The negated comparisons also turn away NaN, and out is left alone on
// failure.
bool readPoint(const JsonValue& value, DrawingPoint& out) {
  if (value.kind != JsonList || value.items.size() != 2 || value.items[0].kind != JsonNumber ||
      value.items[1].kind != JsonNumber)
    return false;
  // Bounded as a piece's place is: every line, leader and label drawn from
  // a point stays within reach.
  if (!(std::abs(value.items[0].number) <= kMaxDrawingCoordinate) ||
      !(std::abs(value.items[1].number) <= kMaxDrawingCoordinate))
    return false;
  out = {value.items[0].number, value.items[1].number};
  return true;
}

// Appends to out without clearing it. On failure the points read before the bad one are still
// there, so the caller should not use them.
bool readPointList(World& w, const JsonValue& value, const std::string& path, DrawingLine& out) {
  if (value.kind != JsonList) {
    addError(w, path, "should be a list of points [x, y]");
    return false;
  }
  out.reserve(out.size() + value.items.size());
  for (const JsonValue& item : value.items) {
    DrawingPoint p;
    // Points are bounded as a piece's place is, so nothing made from them
    // (hatching rows, dashes) can run away.
    if (!readPoint(item, p) || !(std::abs(p[0]) <= kMaxDrawingCoordinate) ||
        !(std::abs(p[1]) <= kMaxDrawingCoordinate)) {
      addError(w, path, "each point should be [x, y] (screen widths, y up)");
      return false;
    }
    out.push_back(p);
  }
  return true;
}

// The pointers lead into the given value, which must outlive them. Just the first item decides: a
// list that does not start with an object comes back as one value, so a plain list can still be
// read whole.
std::vector<const JsonValue*> objectOrList(const JsonValue* value) {
  std::vector<const JsonValue*> out;
  if (!value) return out;
  if (value->kind == JsonList && !value->items.empty() && value->items.front().kind == JsonObject) {
    for (const JsonValue& item : value->items) out.push_back(&item);
    return out;
  }
  out.push_back(value);
  return out;
}

bool readDash(World& w, const JsonValue* value, const std::string& path, DashPattern& out) {
  out.clear();
  // Absent counts as success with an empty pattern, which dashLines treats as a solid line.
  if (!value) return true;
  if (value->kind == JsonText) {
    if (const DashPattern* named = namedDash(lowerCase(value->text))) {
      out = *named;
      return true;
    }
    addError(w, path, "should be \"dashed\", \"center\", \"dotted\", \"phantom\", \"solid\" or a list [on, off, ...] (screen widths)");
    return false;
  }
  if (value->kind == JsonBool) {
    if (value->boolean) out = *namedDash("dashed");
    return true;
  }
  if (value->kind == JsonList) {
    bool tooShort = false;
    for (const JsonValue& item : value->items) {
      if (item.kind != JsonNumber || !(item.number > 0)) continue;
      // A length thinner than the narrowest pen would cut a line into
      // millions of dashes (or never move along it).
      if (item.number < kMinDashLength) tooShort = true;
      out.push_back(item.number);
    }
    // The count must be even because dashLines switches between on and off at each entry and then
    // starts over; with an odd count the two would swap on each round.
    if (!tooShort && out.size() >= 2 && out.size() % 2 == 0) return true;
    addError(w, path, "a dash list is pairs of on and off lengths [0.012, 0.007] (screen widths)");
    out.clear();
    return false;
  }
  addError(w, path, "should be \"dashed\", \"center\", \"dotted\" or a list [on, off, ...]");
  return false;
}

// Walks the line while the pattern runs on across corners, so a dash may bend. A line of length
// 0.03 with the pattern 0.012, 0.007 gives dashes from 0 to 0.012 and from 0.019 to 0.03. An
// unusable pattern or a single point returns the line as it is.
DrawingLines dashLines(const DrawingLine& line, const DashPattern& pattern) {
  bool usable = !pattern.empty();
  for (double length : pattern) usable = usable && std::isfinite(length) && length >= kMinDashLength;
  if (!usable || line.size() < 2) return {line};
  DrawingLines out;
  std::size_t index = 0;
  double remaining = pattern[0];
  bool drawing = true;
  DrawingLine dash{line.front()};
  for (std::size_t i = 1; i < line.size() && out.size() < kMaxDashesPerLine; ++i) {
    DrawingPoint p = line[i - 1];
    const double sx = line[i][0] - p[0], sy = line[i][1] - p[1];
    const double length = std::hypot(sx, sy);
    // Repeated points have no direction to step in, and dividing by their length would spoil the
    // points after them.
    if (!(length > 1e-12)) continue;
    const double ux = sx / length, uy = sy / length;
    double left = length;
    while (left > 1e-12 && out.size() < kMaxDashesPerLine) {
      const double step = std::min(remaining, left);
      p = {p[0] + ux * step, p[1] + uy * step};
      left -= step;
      // Snaps to the real corner so that rounding from the small steps does not carry into the
      // next segment.
      if (left <= 1e-12) p = line[i];
      if (drawing) dash.push_back(p);
      remaining -= step;
      if (remaining <= 1e-12) {
        if (drawing && dash.size() >= 2) out.push_back(dash);
        dash.clear();
        drawing = !drawing;
        index = (index + 1) % pattern.size();
        remaining = pattern[index];
        // The next dash begins exactly where the gap ended.
        if (drawing) dash.push_back(p);
      }
    }
  }
  // A dash cut short by the end of the line is still kept.
  if (drawing && dash.size() >= 2 && out.size() < kMaxDashesPerLine) out.push_back(std::move(dash));
  return out;
}

DrawingLine arcLine(double cx, double cy, double r, double a0, double a1) {
  // About 48 steps to a full turn, so a quarter turn gets 12, and no arc gets fewer than 8. The
  // cap comes before the conversion to int, which a huge angle would overflow.
  int n = int(std::min(std::abs(a1 - a0) * 48 / 6.283, 100000.0));
  if (n < 9) n = 8;
  DrawingLine out;
  out.reserve(std::size_t(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + i * (a1 - a0) / n;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

// Fills a box with one back-and-forth line, kept half a pen inside the edges. Rows lie 0.7 of a
// pen apart and so overlap.
DrawingLine scribbleBox(double x0, double y0, double x1, double y1, double pen) {
  DrawingLine out;
  const double top = y1 - pen / 2, left = x0 + pen / 2, right = x1 - pen / 2;
  const double step = 0.7 * pen;
  for (int i = 0;; ++i) {
    const double row = y0 + pen / 2 + i * step;
    // The last row is pulled down to the top edge: with a pen of 0.1 and a box from 0 to 0.3, the
    // rows lie at 0.05, 0.12, 0.19 and 0.25.
    const double y = std::min(row, top);
    if (i % 2 == 0) {
      out.push_back({left, y});
      out.push_back({right, y});
    } else {
      out.push_back({right, y});
      out.push_back({left, y});
    }
    // A pen of no width, or a box far taller than the pen, stops here.
    if (!(row < top) || !(step > 0) || out.size() >= 2 * kMaxDashesPerLine) break;
  }
  return out;
}

DrawingLine scribbleCircle(double cx, double cy, double r, double pen) {
  DrawingLine out;
  const double step = 0.7 * pen;
  if (!(step > 0)) return out;
  bool leftToRight = true;
  for (double h = pen / 2 - r; h <= r - pen / 2 && out.size() < 2 * kMaxDashesPerLine; h += step) {
    // Half the chord at this height, less half a pen: radius 5, height 3 and pen 2 give 4 - 1 = 3.
    const double half = std::sqrt(std::max(r * r - h * h, 0.0)) - pen / 2;
    // A row too short for the pen is left out before the direction flips, so the rows that remain
    // still alternate.
    if (half <= 0) continue;
    if (leftToRight) {
      out.push_back({cx - half, cy + h});
      out.push_back({cx + half, cy + h});
    } else {
      out.push_back({cx + half, cy + h});
      out.push_back({cx - half, cy + h});
    }
    leftToRight = !leftToRight;
  }
  return out;
}

DrawingLine scribbleSlice(double cx, double cy, double r0, double r1, double a0, double a1, double pen) {
  // Counts rays at the mean radius: an angle of 1 between radii 0.1 and 0.3 with a pen of 0.02
  // gives 0.2 / 0.014, so 14 steps.
  const double rays = std::abs(a1 - a0) * (r0 + r1) / 2 / std::max(0.7 * pen, 1e-12);
  int n = int(std::min(rays, double(kMaxDashesPerLine)));
  if (n < 3) n = 2;
  DrawingLine out;
  out.reserve(2 * (std::size_t(n) + 1));
  const double inner = r0 + pen / 2, outer = r1 - pen / 2;
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + i * (a1 - a0) / n;
    const double c = std::cos(a), s = std::sin(a);
    // Going out on even rays and back on odd ones joins neighbouring ends, so the slice is one
    // unbroken line.
    const double from = i % 2 == 0 ? inner : outer, to = i % 2 == 0 ? outer : inner;
    out.push_back({cx + from * c, cy + from * s});
    out.push_back({cx + to * c, cy + to * s});
  }
  return out;
}

// Adds the head as one line from barb to tip to barb. If base and tip coincide there is no
// heading, and the barbs fall on the tip.
void addArrowHead(DrawingLines& lines, DrawingPoint base, DrawingPoint tip, double size) {
  const double dx = tip[0] - base[0], dy = tip[1] - base[1];
  const double length = std::max(std::hypot(dx, dy), 1e-9);
  const double ux = dx / length, uy = dy / length;
  auto barb = [&](double a) {
    const double c = std::cos(a), s = std::sin(a);
    // Steps back from the tip along the heading turned by a. For a heading of (1, 0), size 1 and a
    // = 0.45, the barb lies about 0.90 behind and 0.43 to the side.
    return DrawingPoint{tip[0] - size * (c * ux - s * uy), tip[1] - size * (s * ux + c * uy)};
  };
  lines.push_back({barb(0.45), tip, barb(-0.45)});
}

// Returns false when there is no real point; the box is then inside out at 1e30 and must not be
// used.
bool linesBounds(const DrawingLines& lines, double& minX, double& minY, double& maxX, double& maxY) {
  minX = minY = 1e30;
  maxX = maxY = -1e30;
  for (const DrawingLine& line : lines)
    for (const DrawingPoint& p : line) {
      if (std::isnan(p[0])) continue;  // a marker
      minX = std::min(minX, p[0]);
      maxX = std::max(maxX, p[0]);
      minY = std::min(minY, p[1]);
      maxY = std::max(maxY, p[1]);
    }
  return maxX >= minX;
}

// Returns the new part's index, which stays right as long as parts are just appended.
int32_t addPart(World& w, DrawingReadContext& c, const std::string& name, const JsonValue* object,
                const std::string& colourKey, const std::string& path) {
  DrawingPart part;
  part.name = name;
  if (object && object->find(colourKey)) part.hasColour = readColour(w, *object, colourKey, part.colour, path);
  c.drawing.parts.push_back(std::move(part));
  return int32_t(c.drawing.parts.size() - 1);
}

void setPartColour(std::vector<DrawingPart>& parts, int32_t index, const std::array<double, 3>& colour) {
  // An index out of range is ignored, so the -1 from partIndexByName can be passed straight in.
  if (index < 0 || std::size_t(index) >= parts.size()) return;
  parts[std::size_t(index)].hasColour = true;
  parts[std::size_t(index)].colour = colour;
}

int32_t partIndexByName(const std::map<std::string, int32_t>& names, const JsonValue* value) {
  if (!value || value->kind != JsonText) return -1;
  const auto it = names.find(value->text);
  return it == names.end() ? -1 : it->second;
}

void chartPartColour(const ChartContext& chart, std::vector<DrawingPart>& parts, int32_t k, int32_t part) {
  // The highlight is cut to a whole number, so 2.7 picks item 2. This test comes first, so the
  // accent beats a listed colour, and a listed colour beats the grey.
  if (chart.highlight >= 0 && double(k) == std::trunc(chart.highlight)) {
    setPartColour(parts, part, chart.accent);
  } else if (k >= 0 && std::size_t(k) < chart.colours.size()) {
    setPartColour(parts, part, chart.colours[std::size_t(k)]);
  } else if (chart.highlight >= 0 && chart.kind == "bar") {
    setPartColour(parts, part, chart.grey);
  } else if (chart.kind == "ratio" || chart.kind == "pie" || chart.kind == "ring") {
    // Items 1, 4 and so on take the accent and 2, 5 the grey, while 0 and 3 keep the colour they
    // have.
    if (k % 3 == 1) setPartColour(parts, part, chart.accent);
    else if (k % 3 == 2) setPartColour(parts, part, chart.grey);
  }
}

DrawingPoint chartLinePoint(const ChartContext& chart, int32_t k) {
  const double n = double(chart.values.size());
  const double value = k >= 0 && std::size_t(k) < chart.values.size() ? chart.values[std::size_t(k)] : 0;
  // With five values, item 1 sits a quarter of the way across; a single value sits at the left
  // edge. The height leaves 1.6 text sizes free above the largest value, and a missing value
  // counts as 0.
  return {chart.x0 + (chart.x1 - chart.x0) * k / std::max(n - 1, 1.0),
          chart.y0 + (chart.y1 - chart.y0 - 1.6 * chart.textSize) * value / std::max(chart.max, 1e-9)};
}

std::string valueText(const ChartContext& chart, double value) {
  return formatted(value, decimalsOf(chart.decimals)) + chart.unit;
}

std::string fixedText(double value, double precision) { return formatted(value, decimalsOf(precision)); }

std::vector<std::string> chartAtKeyPath(const ChartContext& chart, int32_t k) {
  // A list gets a path to its entry k; a single time is shared, so its path has no index.
  if (chart.atIsList) return {"chart", "at", std::to_string(k)};
  return {"chart", "at"};
}

// Rebuilds the centre and the pen samples from scratch, so it can run again after the strokes
// change.
void Drawing::fitBounds() {
  double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
  for (const DrawingLine& s : strokes)
    for (const DrawingPoint& p : s) {
      minX = std::min(minX, p[0]);
      maxX = std::max(maxX, p[0]);
      minY = std::min(minY, p[1]);
      maxY = std::max(maxY, p[1]);
    }
  centreX = maxX >= minX ? (minX + maxX) / 2 : 0;
  centreY = maxY >= minY ? (minY + maxY) / 2 : 0;
  strokeStart.assign(strokes.size(), 0.0);
  penLength.clear();
  penX.clear();
  penY.clear();
  penDown.clear();
  double length = 0;
  bool firstStroke = true;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const DrawingLine& s = strokes[i];
    // An empty stroke keeps a start of 0 and adds neither a sample nor a hop.
    if (s.empty()) continue;
    // The hop between strokes has a fixed length whatever the real distance: two strokes of length
    // 1 start at 0 and 1.02, and the total is 2.02.
    if (!firstStroke) length += 0.02;
    strokeStart[i] = length;
    penLength.push_back(length);
    penX.push_back(s[0][0]);
    penY.push_back(s[0][1]);
    // Zero marks a sample reached by a hop, which penPointAt reports as pen up; the first stroke
    // has no hop before it.
    penDown.push_back(firstStroke ? 1 : 0);
    firstStroke = false;
    for (std::size_t j = 1; j < s.size(); ++j) {
      length += std::hypot(s[j][0] - s[j - 1][0], s[j][1] - s[j - 1][1]);
      penLength.push_back(length);
      penX.push_back(s[j][0]);
      penY.push_back(s[j][1]);
      penDown.push_back(1);
    }
  }
  totalLength = length;
}

}  // namespace deduv
