// Technical-drawing furniture of a drawing piece: "arrow" (a line with a
// head), "dimension" (witness lines, arrowheads, an upright label),
// "callout" (a leader to a numbered circle) and "titleBlock" (the framed
// block of a drawing sheet).
#include <algorithm>
#include <cmath>

#include "deduv/kit_lettering.h"
#include "scene/drawing_reader.h"
#include "scene/fields.h"
#include "scene/times.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// Lines turned by angle about the origin, then moved by (x, y).
void placeLines(DrawingLines& lines, double angle, double x, double y) {
  // Sine and cosine are worked out once for all points. An angle of 0 gives 1 and 0, so the call
  // then just moves the lines.
  const double c = std::cos(angle), s = std::sin(angle);
  for (DrawingLine& line : lines)
    for (DrawingPoint& p : line) {
      // A NaN x is no position, so such a point is left as it is, its y included.
      if (std::isnan(p[0])) continue;
      // Both coordinates are computed from the old point before either is assigned. A quarter turn
      // takes (1, 0) to (0, 1).
      p = {c * p[0] - s * p[1] + x, s * p[0] + c * p[1] + y};
    }
}

// Moves the lines over without copying their points; the source is left with emptied lines and
// should not be used again.
void append(DrawingLines& to, DrawingLines&& from) {
  for (DrawingLine& line : from) to.push_back(std::move(line));
}

}  // namespace

// Takes an arrow as an object with "points" or as a bare list of points. A bad arrow is skipped
// and the next one is read, but running out of points ends the whole list.
void readArrowKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::string A = path + ".arrow";
  for (const JsonValue* item : objectOrList(&value)) {
    double width = -1, at = -1, seconds = -1, head = 0.014;
    bool both = false;
    DrawingLine points;
    if (item->kind == JsonObject) {
      warnUnknownKeys(w, *item, A, keys::kArrow);
      readStrokeTiming(w, *item, A, width, at, seconds);
      readNumber(w, *item, "head", head, A, 0.001, 1);
      readBool(w, *item, "both", both, A);
      // A missing "points" is not caught here; the list stays empty and the test for two points
      // reports it.
      if (const JsonValue* p = item->find("points"))
        if (!readPointList(w, *p, A + ".points", points)) continue;
    } else if (!readPointList(w, *item, A, points)) {
      continue;
    }
    // This has to come before the heads, since points.size() - 2 would wrap round to a huge index
    // for a shorter list.
    if (points.size() < 2) {
      addError(w, A, "needs at least two points");
      continue;
    }
    DrawingLines lines{points};
    // The head takes its direction from the last stretch alone, so a bent line still ends in a
    // head that lies along its final piece. With "both", the second head is turned the other way
    // along the first stretch.
    addArrowHead(lines, points[points.size() - 2], points.back(), head);
    if (both) addArrowHead(lines, points[1], points[0], head);
    if (!addFitting(w, c, path, std::move(lines), width, at, seconds)) return;
  }
}

// Builds a dimension from the two measured points: everything is laid out along the direction from
// one to the other and along its left-hand normal, then added as a single batch.
void readDimensionKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::string D = path + ".dimension";
  for (const JsonValue* item : objectOrList(&value)) {
    if (item->kind != JsonObject) {
      addError(w, D,
               "should be { \"from\": [x, y], \"to\": [x, y], \"offset\": 0.03, \"label\": \"2.4 m\" }");
      continue;
    }
    warnUnknownKeys(w, *item, D, keys::kDimension);
    double width, at, seconds;
    readStrokeTiming(w, *item, D, width, at, seconds);
    DrawingPoint F, T;
    const JsonValue* from = item->find("from");
    const JsonValue* to = item->find("to");
    if (!from || !to || !readPoint(*from, F) || !readPoint(*to, T)) {
      addError(w, D, "needs \"from\" and \"to\" ([x, y])");
      continue;
    }
    double offset = 0.03, textSize = 0.014, head = 0.01;
    std::string label;
    readNumber(w, *item, "offset", offset, D, -10, 10, " (screen widths, to the left of from -> to)");
    readNumber(w, *item, "textSize", textSize, D, 0.002, 1);
    readNumber(w, *item, "head", head, D, 0.001, 1);
    readText(w, *item, "label", label, D);

    // The floor keeps the division defined when both points are the same; the direction then comes
    // out as zero.
    const double len = std::max(std::hypot(T[0] - F[0], T[1] - F[1]), 1e-9);
    const double ux = (T[0] - F[0]) / len, uy = (T[1] - F[1]) / len;
    // The direction turned a quarter to the left. From (0, 0) to (1, 0) the normal is (0, 1), so
    // an offset of 0.03 puts the dimension line at y = 0.03, and a negative one puts it on the
    // other side.
    const double nx = -uy, ny = ux;
    // Carries the offset's sign, so gap and overshoot fall on the right side. With an offset of
    // 0.03 a witness line runs from 0.0036 to 0.036: a small gap at the thing, and 0.006 past the
    // dimension line.
    const double k = offset < 0 ? -0.006 : 0.006;
    auto along = [&](DrawingPoint p, double d) { return DrawingPoint{p[0] + nx * d, p[1] + ny * d}; };
    DrawingLines lines;
    lines.push_back({along(F, 0.6 * k), along(F, offset + k)});
    lines.push_back({along(T, 0.6 * k), along(T, offset + k)});
    const DrawingPoint F2 = along(F, offset), T2 = along(T, offset);
    lines.push_back({F2, T2});
    // One head for each end, both pointing outwards to the witness lines.
    addArrowHead(lines, F2, T2, head);
    addArrowHead(lines, T2, F2, head);
    if (!label.empty()) {
      // Checked before the letters are made; addFitting below checks the finished batch again.
      if (!drawingPointsFit(w, c, path, letteringPointCount(label, c.handLettering, false))) return;
      double angle = std::atan2(uy, ux);
      // Turns a label that would stand on its head by half a circle: a line drawn at -135 degrees
      // gets its text at 45. The limit lies just above a right angle, so exactly vertical lines
      // are not turned.
      if (angle > 1.5708 || angle < -1.5708) angle += 3.14159265358979;
      // The label goes on the far side of the dimension line, away from the thing, its centre 0.9
      // of the text size off the line: 0.0126 for the default text of 0.014.
      const double side = offset < 0 ? -1.0 : 1.0;
      const DrawingPoint centre =
          along({(F2[0] + T2[0]) / 2, (F2[1] + T2[1]) / 2}, side * 0.9 * textSize);
      DrawingLines text = letteringLines(c, label, textSize, false);
      placeLines(text, angle, centre[0], centre[1]);
      append(lines, std::move(text));
    }
    if (!addFitting(w, c, path, std::move(lines), width, at, seconds)) return;
  }
}

// Draws the leader, the circle and the number as one batch, with the circle centred on "to".
void readCalloutKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::string C = path + ".callout";
  for (const JsonValue* item : objectOrList(&value)) {
    if (item->kind != JsonObject) {
      addError(w, C, "should be { \"from\": [x, y], \"to\": [x, y], \"number\": 1 }");
      continue;
    }
    warnUnknownKeys(w, *item, C, keys::kCallout);
    double width, at, seconds;
    readStrokeTiming(w, *item, C, width, at, seconds);
    DrawingPoint F, T;
    const JsonValue* from = item->find("from");
    const JsonValue* to = item->find("to");
    if (!from || !to || !readPoint(*from, F) || !readPoint(*to, T)) {
      addError(w, C,
               "needs \"from\" (the point on the thing) and \"to\" (where the numbered circle is), [x, y] each");
      continue;
    }
    double r = 0.018;
    readNumber(w, *item, "radius", r, C, 0.002, 1);
    std::string number;
    if (const JsonValue* n = item->find("number")) {
      // A number is turned into text by fixed3 and a text is used as it stands. Any other kind
      // leaves the circle empty, without an error.
      if (n->kind == JsonNumber) number = fixed3(n->number);
      else if (n->kind == JsonText) number = n->text;
    }
    const double d = std::max(std::hypot(T[0] - F[0], T[1] - F[1]), 1e-9);
    DrawingLines lines;
    // The leader ends on the rim and not at the centre: from (0, 0) to (0.1, 0) with a radius of
    // 0.018 it stops at (0.082, 0).
    lines.push_back({F, {T[0] - (T[0] - F[0]) / d * r, T[1] - (T[1] - F[1]) / d * r}});
    // The circle starts at the angle that faces "from", which is where the leader touches it, so
    // the pen goes on without a jump.
    const double a0 = std::atan2(F[1] - T[1], F[0] - T[0]);
    DrawingLine circle;
    // 33 points make 32 steps of 11.25 degrees; the last point falls on the first again and closes
    // the circle.
    for (int i = 0; i <= 32; ++i) {
      const double a = a0 + i * 6.28318530718 / 32;
      circle.push_back({T[0] + r * std::cos(a), T[1] + r * std::sin(a)});
    }
    lines.push_back(std::move(circle));
    if (!number.empty()) {
      if (!drawingPointsFit(w, c, path, letteringPointCount(number, c.handLettering, false))) return;
      DrawingLines text = letteringLines(c, number, r * 0.95, false);
      placeLines(text, 0, T[0], T[1]);
      append(lines, std::move(text));
    }
    if (!addFitting(w, c, path, std::move(lines), width, at, seconds)) return;
  }
}

// Lays the block out from its width and centre alone: the height is 0.36 of the width, the title
// fills the upper part, and the fields that have text share the strip below it.
void readTitleBlockKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::string B = path + ".titleBlock";
  if (value.kind != JsonObject) {
    addError(w, B,
             "should be { \"title\": \"HEAT PUMP\", \"by\": \"...\", \"scale\": \"1:20\", \"sheet\": \"1 OF 1\", "
             "\"at\": [x, y] }");
    return;
  }
  warnUnknownKeys(w, value, B, keys::kTitleBlock);
  double at = -1, seconds = -1, width = 0.34;
  // The time is read if it is present at all, and a value that can't be read goes back to -1, the
  // same as no time.
  if (value.find("at") && !readTime(w, value, "at", at, B)) at = -1;
  if (!readNumber(w, value, "seconds", seconds, B, 0.05, 600)) seconds = -1;
  DrawingPoint place{0, 0};
  if (const JsonValue* p = value.find("place"))
    if (!readPoint(*p, place)) addError(w, B + ".place", "should be [x, y] (its centre, screen widths)");
  readNumber(w, value, "width", width, B, 0.05, 4);
  std::string title, by, date, scale, sheet;
  readText(w, value, "title", title, B);
  readText(w, value, "by", by, B);
  readText(w, value, "date", date, B);
  readText(w, value, "scale", scale, B);
  readText(w, value, "sheet", sheet, B);

  const double cx = place[0], cy = place[1], bw = width, h = bw * 0.36;
  const double x0 = cx - bw / 2, x1 = cx + bw / 2, y0 = cy - h / 2, y1 = cy + h / 2;
  // The margin and the rule between title and fields scale with the block. The default width of
  // 0.34 gives a height of 0.1224, a margin of 0.00408 and a rule 0.0514 above the lower edge.
  const double m = bw * 0.012, yd = y0 + h * 0.42;
  std::vector<std::pair<const char*, const std::string*>> fields;
  // Empty fields are dropped, so the others widen to fill the strip. The pointers refer to the
  // local strings above, which outlive the list.
  for (const auto& f : {std::make_pair("DRAWN", &by), std::make_pair("DATE", &date), std::make_pair("SCALE", &scale),
                        std::make_pair("SHEET", &sheet)})
    if (!f.second->empty()) fields.push_back(f);
  const std::size_t n = fields.size();
  // At least one cell is assumed, so a block without fields doesn't divide by zero. Four fields at
  // the default width get about 0.083 each.
  const double cell = (bw - 2 * m) / double(std::max<std::size_t>(n, 1));

  uint64_t textPoints = letteringPointCount(title, c.handLettering, false);
  // Captions are counted as plain lettering because they are drawn that way below, even in a
  // drawing with hand lettering. The whole block is checked before its first stroke, so it is
  // drawn complete or not at all.
  for (const auto& f : fields)
    textPoints += letteringPointCount(f.first, false, false) + letteringPointCount(*f.second, c.handLettering, false);
  if (!drawingPointsFit(w, c, path, textPoints + 64)) return;

  // The first corner is repeated as a fifth point, which closes the outline.
  auto rectangle = [](double a0, double b0, double a1, double b1) {
    return DrawingLine{{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}, {a0, b0}};
  };
  // The frame alone carries the given time and duration; the strokes after it pass -1 for both.
  addStrokes(c, DrawingLines{rectangle(x0, y0, x1, y1), rectangle(x0 + m, y0 + m, x1 - m, y1 - m)}, -1, at, seconds);
  DrawingLines rules{{{x0 + m, yd}, {x1 - m, yd}}};
  // Dividers stand between neighbouring cells, so four fields get three and a single field gets
  // none.
  for (std::size_t j = 1; n >= 2 && j < n; ++j) {
    const double x = x0 + m + double(j) * cell;
    rules.push_back({{x, y0 + m}, {x, yd}});
  }
  addStrokes(c, std::move(rules), -1, -1, -1);
  if (!title.empty()) {
    // A letter is taken as 0.95 of its size wide, and the title may fill nine tenths of the
    // inside, up to 0.3 of the height. "HEAT PUMP" at the default width gets about 0.0341, just
    // under the cap of 0.0367. Length is counted in bytes, so letters of several bytes make the
    // title smaller.
    const double size = std::min((bw - 4 * m) * 0.9 / double(std::max<std::size_t>(title.size(), 1)) / 0.95, h * 0.3);
    DrawingLines text = letteringLines(c, title, size, false);
    placeLines(text, 0, cx, (yd + y1) / 2);
    addStrokes(c, std::move(text), -1, -1, -1);
  }
  for (std::size_t j = 0; j < n; ++j) {
    const double xc = x0 + m + (double(j) + 0.5) * cell;
    DrawingLines caption = kitLetteringStrokes(fields[j].first, h * 0.07, false);
    placeLines(caption, 0, xc, yd - h * 0.1);
    const std::string& v = *fields[j].second;
    // Fits the value to 0.85 of its cell in the same way, capped at 0.13 of the block's height.
    // "1:20" in one of four cells could be 0.0186 and is held to 0.0159.
    const double size = std::min(cell * 0.85 / double(std::max<std::size_t>(v.size(), 1)) / 0.95, h * 0.13);
    DrawingLines text = letteringLines(c, v, size, false);
    placeLines(text, 0, xc, y0 + (yd - y0) * 0.38);
    // Caption and value are joined so that they are drawn as one batch, caption first.
    append(caption, std::move(text));
    addStrokes(c, std::move(caption), -1, -1, -1);
  }
}

}  // namespace deduv
