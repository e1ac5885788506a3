// Four line kinds of a drawing piece: "strokes" (lines point by point),
// "svg" (an outline scaled to a size), "hatch" (back-and-forth lines
// clipped to outlines) and "write" (words in the drawing's lettering).
#include <algorithm>
#include <cmath>

#include "scene/drawing_reader.h"
#include "scene/fields.h"
#include "scene/svg.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// Gives 0 once the limit is reached or passed, as the unsigned subtraction would otherwise wrap
// round to a huge allowance.
uint64_t pointsLeft(const DrawingReadContext& c) {
  return c.points < c.pointLimit ? c.pointLimit - c.points : 0;
}

DrawingLines fromSvg(const std::vector<SvgPolyline>& polylines) {
  DrawingLines out;
  out.reserve(polylines.size());
  for (const SvgPolyline& p : polylines) {
    DrawingLine line;
    line.reserve(p.size());
    for (const SvgPoint& q : p) line.push_back({q.x, q.y});
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace

// Unlike the kinds that take a list of objects, this one stops at the first line it can't read and
// returns false. Lines before it have already been added and stay.
bool readStrokesKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::string S = path + ".strokes";
  if (value.kind != JsonList) {
    addError(w, S,
             "should be a list of lines, each a list of points [x, y] (or { \"points\", \"width\", \"at\", "
             "\"seconds\" })");
    return false;
  }
  for (std::size_t i = 0; i < value.items.size(); ++i) {
    const JsonValue& item = value.items[i];
    const std::string P = S + "[" + std::to_string(i) + "]";
    double width = -1, at = -1, seconds = -1;
    DrawingLine line;
    // Starts from the drawing's own dash pattern; a "dash" on the line changes this copy and so
    // doesn't carry over to the next line.
    DashPattern pattern = c.dashPattern;
    if (item.kind == JsonObject) {
      warnUnknownKeys(w, item, P, keys::kStroke);
      readStrokeTiming(w, item, P, width, at, seconds);
      const JsonValue* points = item.find("points");
      if (!points) {
        addError(w, P, "needs \"points\": [[x, y], ...]");
        return false;
      }
      if (!readPointList(w, *points, P + ".points", line)) return false;
      if (const JsonValue* dash = item.find("dash")) readDash(w, dash, P + ".dash", pattern);
    } else if (!readPointList(w, item, P, line)) {
      return false;
    }
    // An empty list of points is no error; it just draws nothing.
    if (line.empty()) continue;
    // Dashes split a line into pieces, which changes the number of points, so the budget is
    // checked on the pieces and not on the line as written.
    DrawingLines pieces = dashLines(line, pattern);
    if (!drawingPointsFit(w, c, path, pointCount(pieces))) return false;
    addStrokes(c, std::move(pieces), width, at, seconds);
  }
  return true;
}

bool readSvgKind(World& w, DrawingReadContext& c, const JsonValue& description, const std::string& path) {
  std::string text;
  readText(w, description, "svg", text, path);
  // A first check on the length of the text, made before parsing, so that a huge path is refused
  // before its points take up memory. The check after scaling uses the true count.
  if (!drawingPointsFit(w, c, path, kSvgPointsPerByte * text.size())) return false;
  std::vector<SvgPolyline> polylines;
  std::string message;
  if (!parseSvgPath(text, polylines, message)) {
    addError(w, path + ".svg", message.empty() ? "has no lines" : message);
    return false;
  }
  double size = 0.25;
  readNumber(w, description, "size", size, path, 0.001, 100, " (screen widths)");
  DrawingLines lines = fromSvg(polylines);
  double minX, minY, maxX, maxY;
  linesBounds(lines, minX, minY, maxX, maxY);
  // The longer side of the outline becomes "size" and the shorter keeps its proportion: 200 by 100
  // at a size of 0.25 is scaled by 0.00125 to 0.25 by 0.125. The floor covers an outline whose
  // points all coincide.
  const double factor = size / std::max(std::max(maxX - minX, maxY - minY), 1e-9);
  const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  // The middle of the bounds is subtracted first, so the outline ends up centred on the origin.
  for (DrawingLine& line : lines)
    for (DrawingPoint& p : line) p = {(p[0] - cx) * factor, (p[1] - cy) * factor};
  if (!drawingPointsFit(w, c, path, pointCount(lines))) return false;
  addStrokes(c, std::move(lines), -1, -1, -1);
  return true;
}

// Fills out with the hatch lines inside the outlines. It returns false, with out empty, if there
// are more rows or crossings than maxPoints; each crossing gives at most one point, so that also
// bounds the result. Outlines without points, or a spacing that is not positive, give true and no
// lines.
bool hatchLines(const DrawingLines& outlines, double spacing, double angleDegrees, uint64_t maxPoints,
                DrawingLines& out) {
  out.clear();
  const double a = angleDegrees * 3.14159265358979 / 180;
  const double c = std::cos(a), s = std::sin(a);
  double lo = 1e300, hi = -1e300;
  for (const DrawingLine& o : outlines)
    for (const DrawingPoint& p : o) {
      // The distance across the hatch direction. A row is a line on which it is constant, so the
      // lowest and highest values say which rows can meet the outlines.
      const double d = c * p[1] - s * p[0];
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  // Without any points lo stays above hi. The negated tests also catch NaN.
  if (!(hi >= lo) || !(spacing > 0)) return true;
  // Rows lie half a spacing in from the edge: with lo at 0 and a spacing of 0.01 they are at
  // 0.005, 0.015 and so on, so an extent of 0.03 holds three.
  auto level = [&](uint64_t k) { return lo + spacing * (double(k) + 0.5); };
  // Rows below hi, counted from the extent first, so an outline far wider
  // than its spacing is refused before anything is made.
  const double estimate = std::ceil((hi - lo) / spacing - 0.5);
  // Tested as a double before the cast, since a value too large for uint64_t must not be
  // converted. NaN is refused as well.
  if (!(estimate <= double(maxPoints))) return false;
  // The estimate can be one off through rounding, so the two loops move it until rows is exactly
  // the number of levels below hi.
  uint64_t rows = uint64_t(std::max(estimate, 0.0));
  while (rows > 0 && !(level(rows - 1) < hi)) --rows;
  while (level(rows) < hi) ++rows;
  if (rows > maxPoints) return false;

  // Every edge crosses a run of rows; each crossing is kept with its row,
  // so the work and memory follow the crossings, not rows times edges.
  struct Crossing {
    uint64_t row;
    double t;
    bool operator<(const Crossing& o) const { return row != o.row ? row < o.row : t < o.t; }
  };
  std::vector<Crossing> crossings;
  uint64_t total = 0;
  // The first pass just counts and gives up once there are too many crossings; the second stores
  // them into memory reserved at the right size. Both must walk the edges with the same tests, or
  // the count would not match.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) crossings.reserve(total);
    for (const DrawingLine& o : outlines) {
      if (o.size() < 2) continue;
      for (std::size_t i = 0; i < o.size(); ++i) {
        // The index wraps round, so the last point is joined to the first and an outline need not
        // be closed by hand. If it is, the extra edge has no length and crosses nothing.
        const DrawingPoint A = o[i], B = o[(i + 1) % o.size()];
        const double da = c * A[1] - s * A[0], db = c * B[1] - s * B[0];
        const double low = std::min(da, db), high = std::max(da, db);
        // The range is rounded outwards and the sign test below decides. With lo at 0 and a
        // spacing of 0.01, an edge from 0.012 to 0.027 looks at rows 0 to 3 and crosses rows 1 and
        // 2.
        const double first = std::floor((low - lo) / spacing - 0.5), last = std::ceil((high - lo) / spacing - 0.5);
        const uint64_t k0 = uint64_t(std::max(first, 0.0));
        const uint64_t k1 = uint64_t(std::min(std::max(last, 0.0), double(rows)));
        for (uint64_t k = k0; k < rows && k <= k1; ++k) {
          const double L = level(k);
          const double dA = da - L, dB = db - L;
          // A point exactly on the row counts as above it. A corner where the outline passes
          // through the row is thus counted once and a corner that just touches it twice or not at
          // all, which keeps the crossings in pairs.
          if ((dA < 0) == (dB < 0)) continue;
          if (pass == 0) {
            if (++total > maxPoints) return false;
            continue;
          }
          // The ends lie on different sides of the row, so the divisor can't be 0.
          const double f = dA / (dA - dB);
          const double x = A[0] + f * (B[0] - A[0]), y = A[1] + f * (B[1] - A[1]);
          crossings.push_back({k, x * c + y * s});
        }
      }
    }
  }
  // Sorted by row and then along the row, neighbours pair up as the entry to and exit from the
  // filled area. All outlines go in together, so an outline inside another leaves a hole.
  std::sort(crossings.begin(), crossings.end());
  for (std::size_t j = 0; j < crossings.size();) {
    std::size_t end = j;
    while (end < crossings.size() && crossings[end].row == crossings[j].row) ++end;
    const uint64_t k = crossings[j].row;
    const double L = level(k);
    for (; j + 1 < end; j += 2) {
      // Turns the position along the row and the row's level back into x and y, undoing the
      // rotation above.
      const DrawingPoint p{crossings[j].t * c - L * s, crossings[j].t * s + L * c};
      const DrawingPoint q{crossings[j + 1].t * c - L * s, crossings[j + 1].t * s + L * c};
      // Odd rows are drawn backwards, so the pen goes to and fro and doesn't return to the same
      // side for every row.
      if (k % 2 == 0) out.push_back({p, q});
      else out.push_back({q, p});
    }
    j = end;  // a last unpaired crossing is dropped
  }
  return true;
}

void readHatchKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::string H = path + ".hatch";
  for (const JsonValue* item : objectOrList(&value)) {
    if (item->kind != JsonObject) {
      addError(w, H, "should be { \"outline\": [[x, y], ...], \"spacing\": 0.01, \"angle\": 45 }");
      continue;
    }
    warnUnknownKeys(w, *item, H, keys::kHatch);
    double width, at, seconds;
    readStrokeTiming(w, *item, H, width, at, seconds);
    DrawingLines outlines;
    // If both are given, "outline" wins and "svg" is not read.
    if (const JsonValue* o = item->find("outline")) {
      DrawingLine line;
      if (!readPointList(w, *o, H + ".outline", line)) continue;
      outlines.push_back(std::move(line));
    } else if (item->find("svg")) {
      std::string text;
      readText(w, *item, "svg", text, H);
      if (!drawingPointsFit(w, c, path, kSvgPointsPerByte * text.size())) return;
      std::vector<SvgPolyline> polylines;
      std::string message;
      if (!parseSvgPath(text, polylines, message)) {
        addError(w, H + ".svg", message.empty() ? "has no lines" : message);
        continue;
      }
      // The path keeps its own scale and place here, without the fitting and centring that
      // readSvgKind does, so that a hatch can match other lines of the drawing.
      outlines = fromSvg(polylines);
    } else {
      addError(w, H, "needs \"outline\" (points) or \"svg\" (path data, screen widths, y down)");
      continue;
    }
    double spacing = 0.012, angle = 45;
    readNumber(w, *item, "spacing", spacing, H, 0.001, 1, " (screen widths between lines)");
    readNumber(w, *item, "angle", angle, H, -360, 360, " (degrees)");
    DrawingLines lines;
    if (!hatchLines(outlines, spacing, angle, pointsLeft(c), lines)) {
      // Called for its refusal and not for its result: hatchLines gave up without a count, so the
      // largest one is passed.
      drawingPointsFit(w, c, path, UINT64_MAX);
      return;
    }
    if (!drawingPointsFit(w, c, path, pointCount(lines))) return;
    addStrokes(c, std::move(lines), width, at, seconds);
  }
}

void readWriteKind(World& w, DrawingReadContext& c, const JsonValue& description, const std::string& path) {
  std::string text;
  readText(w, description, "write", text, path);
  double size = 0.025;
  readNumber(w, description, "textSize", size, path, 0.002, 1, " (the capitals' height, screen widths)");
  std::string align = "center";
  readText(w, description, "align", align, path);
  if (!drawingPointsFit(w, c, path, letteringPointCount(text, c.handLettering, false))) return;
  // "left" in upper or lower case aligns left; any other word centres the text without an error.
  addStrokes(c, letteringLines(c, text, size, lowerCase(align) == "left"), -1, -1, -1);
}

}  // namespace deduv
