// Charts and counters of a drawing: bar, line, ratio band, pie and ring
// charts whose values become parts drawn at their own words, and a number
// counting from one value to another as numbers that replace each other.
#include <algorithm>
#include <cmath>

#include "scene/drawing_changes.h"
#include "scene/drawing_reader.h"
#include "scene/fields.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// A list item read as the member `name` of an object, so its messages
// name the item's path (objectPath + "." + name).
JsonValue asMember(const std::string& name, const JsonValue& item) {
  return JsonValue(std::vector<std::pair<std::string, JsonValue>>{{name, item}});
}

// Half the width of a text at a size, in the drawing's label lettering.
double halfWidth(DrawingReadContext& c, const std::string& text, double size) {
  // Laying out text can add to the label queue. This layout is only for measuring, so the queue is
  // cut back to its old length and nothing measured stays queued.
  const std::size_t queued = c.labelQueue.size();
  const DrawingLines lines = textLinesAt(c, text, size, 0, 0);
  c.labelQueue.resize(queued);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  linesBounds(lines, minX, minY, maxX, maxY);
  return (maxX - minX) / 2;
}

// Holds what the chart functions need beyond the ChartContext they share with the helpers. `times`
// has one entry per value, -1 where no time was read, while `labels` may be shorter or longer, so
// it is read through hasLabel. A negative `width` means none was given.
struct Chart {
  ChartContext ctx;
  std::vector<std::string> labels;
  std::vector<double> times;
  double seconds = 0.7;
  double px = 0, py = 0, w = 0.42, h = 0.24;
  bool axis = true, valueLabels = true;
  double width = -1;

  bool hasLabel(std::size_t k) const { return k < labels.size(); }
  // The fallback counts from 1 for readers: the third value without a label is "3".
  std::string labelOr(std::size_t k) const {
    return hasLabel(k) && !labels[k].empty() ? labels[k] : std::to_string(k + 1);
  }
};

// Fills the chart in an order that matters: the kind decides whether negative values are allowed
// and the default seconds, and the number of values sets how many times are kept. Mistakes are
// reported and replaced by usable defaults, so the result is true even after errors.
bool readChart(World& w, DrawingReadContext& c, const JsonValue& v, const std::string& C, Chart& ch) {
  ChartContext& x = ch.ctx;
  std::string kind = "bar";
  if (readText(w, v, "kind", kind, C)) {
    kind = lowerCase(kind);
    if (kind != "bar" && kind != "line" && kind != "ratio" && kind != "pie" && kind != "ring") {
      addError(w, C + ".kind", "should be \"bar\", \"line\", \"ratio\" or \"pie\"");
      kind = "bar";
    }
  }
  x.kind = kind;
  const bool parts = kind == "ratio" || kind == "pie" || kind == "ring";
  if (const JsonValue* values = v.find("values"); values && values->kind == JsonList) {
    for (std::size_t k = 0; k < values->items.size(); ++k) {
      const std::string P = C + ".values[" + std::to_string(k) + "]";
      double value = 0;
      // An unreadable value still takes its place as 0, so labels and times keep matching by
      // index.
      if (!readDataNumber(w, values->items[k], P, value)) value = 0;
      // Shares of a whole: a negative one would make the total meaningless
      // and a slice or band without end.
      if (parts && value < 0) {
        addError(w, P, "can't be negative in a \"" + kind + "\" chart (each value is a share of the whole)");
        value = 0;
      }
      x.values.push_back(value);
    }
  } else {
    addError(w, C, "needs \"values\": [numbers, or names of numbers in \"data\"]");
  }
  if (const JsonValue* labels = v.find("labels"); labels && labels->kind == JsonList)
    for (const JsonValue& item : labels->items)
      ch.labels.push_back(item.kind == JsonText ? item.text : item.kind == JsonNumber ? fixed3(item.number) : "");
  ch.seconds = kind == "line" ? 1.6 : 0.7;
  readNumber(w, v, "seconds", ch.seconds, C, 0.05, 60);
  const std::size_t n = x.values.size();
  ch.times.assign(n, -1);
  if (const JsonValue* at = v.find("at"); at && at->kind == JsonList) {
    x.atIsList = true;
    // Times beyond the last value are ignored, and values beyond the last time stay untimed.
    for (std::size_t k = 0; k < at->items.size() && k < n; ++k) {
      const std::string name = "at[" + std::to_string(k) + "]";
      double t = -1;
      if (readTimeOrWord(w, asMember(name, at->items[k]), name, t, C)) ch.times[k] = t;
    }
  } else if (at) {
    double t = -1;
    readTimeOrWord(w, v, "at", t, C);
    // A single time starts the first value and the others follow, one drawing time apart: at 2
    // with 0.7 seconds gives 2, 2.7 and 3.4.
    for (std::size_t k = 0; t >= 0 && k < n; ++k) ch.times[k] = t + double(k) * ch.seconds;
  }
  DrawingPoint p;
  if (const JsonValue* place = v.find("place")) {
    if (readPoint(*place, p) && std::abs(p[0]) <= kMaxDrawingCoordinate && std::abs(p[1]) <= kMaxDrawingCoordinate) {
      ch.px = p[0];
      ch.py = p[1];
    } else {
      addError(w, C + ".place", "should be [x, y] (the chart's centre)");
    }
  }
  // The size is bounded as points are: the fills' rows grow with it.
  if (const JsonValue* size = v.find("size")) {
    if (readPoint(*size, p) && p[0] > 0 && p[1] > 0 && p[0] <= kMaxDrawingCoordinate &&
        p[1] <= kMaxDrawingCoordinate) {
      ch.w = p[0];
      ch.h = p[1];
    } else {
      addError(w, C + ".size", "should be [width, height] (screen widths)");
    }
  }
  double largest = 0;
  for (double value : x.values) largest = std::max(largest, value);
  x.max = largest;
  readNumber(w, v, "max", x.max, C, 1e-9, 1e12);
  // The scale divides by this, so charts whose values are all zero or negative need a small
  // positive floor.
  x.max = std::max(x.max, 1e-9);
  readText(w, v, "unit", x.unit, C);
  readNumber(w, v, "decimals", x.decimals, C, 0, 4);
  if (const JsonValue* colours = v.find("colors"); colours && colours->kind == JsonList) {
    for (std::size_t k = 0; k < colours->items.size(); ++k) {
      const std::string name = "colors[" + std::to_string(k) + "]";
      std::array<double, 3> colour{0, 0, 0};
      if (readColour(w, asMember(name, colours->items[k]), name, colour, C)) x.colours.push_back(colour);
    }
  }
  readNumber(w, v, "highlight", x.highlight, C, 0, 1000);
  readColour(w, v, "accent", x.accent, C);
  readBool(w, v, "axis", ch.axis, C);
  readBool(w, v, "valueLabels", ch.valueLabels, C);
  readNumber(w, v, "textSize", x.textSize, C, 0.004, 0.3);
  if (!readNumber(w, v, "width", ch.width, C, 0.0005, 0.1)) ch.width = -1;
  const double ts = x.textSize;
  x.x0 = ch.px - ch.w / 2;
  x.x1 = ch.px + ch.w / 2;
  // The strip below y0 is kept for labels. With a height of 0.24, centre 0 and text size 0.02, the
  // plot runs from -0.076 to 0.12.
  x.y0 = ch.py - ch.h / 2 + 2.2 * ts;
  x.y1 = ch.py + ch.h / 2;
  return true;
}

// Makes the part one value is drawn into, so that it can be coloured and changed apart from the
// others. The caller makes it current and resets that afterwards.
int32_t valuePart(World& w, DrawingReadContext& c, const Chart& ch, std::size_t k, const std::string& fallback,
                  const std::string& C) {
  const std::string name = ch.hasLabel(k) ? ch.labels[k] : fallback + std::to_string(k + 1);
  const int32_t part = addPart(w, c, name, nullptr, "", C);
  chartPartColour(ch.ctx, c.drawing.parts, int32_t(k), part);
  return part;
}

bool textFits(World& w, DrawingReadContext& c, const std::string& path, const std::string& text) {
  // The points are counted from the text before its strokes are made, so callers can stop before
  // building lettering that doesn't fit.
  return drawingPointsFit(w, c, path, letteringPointCount(text, c.handLettering, c.heavyLettering) + 2);
}

// Draws each value as a scribbled box in its own part, with its label below and its number above.
// It stops at the first piece that doesn't fit, leaving what was already added.
void barChart(World& w, DrawingReadContext& c, const Chart& ch, const std::string& path, const std::string& C) {
  const ChartContext& x = ch.ctx;
  const double ts = x.textSize;
  const std::size_t n = x.values.size();
  const double t0 = n ? ch.times[0] : -1;
  // The axis begins 0.4 seconds before the first bar, but not before 0: a bar at 0.2 puts the axis
  // at 0. An untimed first bar leaves the axis untimed too.
  if (ch.axis && !addFitting(w, c, path, {{{x.x0, x.y0}, {x.x1, x.y0}}}, ch.width, t0 >= 0 ? std::max(t0 - 0.4, 0.0) : -1,
                             0.35))
    return;
  // At least one slot is assumed, so an empty chart with an axis doesn't divide by zero.
  const double slot = (x.x1 - x.x0) / double(std::max<std::size_t>(n, 1));
  // A bar fills 56% of its slot. Three values over a width of 0.42 give slots of 0.14 and half
  // widths of 0.0392; the pen would be 0.0196 and is held at 0.012.
  const double half = slot * 0.28, pen = std::clamp(slot * 0.14, 0.004, 0.012);
  const double usable = x.y1 - x.y0 - (ch.valueLabels ? 2.2 * ts : 0);
  for (std::size_t k = 0; k < n; ++k) {
    c.currentPart = valuePart(w, c, ch, k, "bar ", C);
    // These are copies because the chart is const; the label, bar and number are all added with
    // this one pair.
    double at = ch.times[k], seconds = ch.seconds;
    const double cx = x.x0 + (double(k) + 0.5) * slot;
    // A "max" far below the values would send a bar off the sheet.
    const double height = std::clamp(x.values[k] / x.max * usable, 0.002, kMaxDrawingCoordinate);
    if (ch.hasLabel(k) && !ch.labels[k].empty()) {
      if (!textFits(w, c, path, ch.labels[k])) return;
      addStrokesOnce(c, textLinesAt(c, ch.labels[k], ts, cx, x.y0 - 1.25 * ts), ch.width, at, seconds);
    }
    DrawingLines bar{scribbleBox(cx - half, x.y0, cx + half, x.y0 + height, pen)};
    if (!drawingPointsFit(w, c, path, pointCount(bar))) return;
    addStrokesOnce(c, bar, pen, at, seconds);
    if (ch.valueLabels) {
      const std::string text = valueText(x, x.values[k]);
      if (!textFits(w, c, path, text)) return;
      addStrokesOnce(c, textLinesAt(c, text, 1.1 * ts, cx, x.y0 + height + 1.1 * ts), ch.width, at, seconds);
    }
    c.currentPart = 0;
    // With a list each bar has its own word and so its own moment. With a single "at" the later
    // bars only follow the first, so one moment is enough.
    if (x.atIsList || k == 0) addMoment(c.drawing, ch.times[k], "bar " + ch.labelOr(k), chartAtKeyPath(x, int32_t(k)));
  }
}

// Draws the axis and labels first, then the line in a part of its own, and last the number at its
// final point. That part takes the accent colour, so later changes can reach the line without
// touching the axis.
void lineChart(World& w, DrawingReadContext& c, const Chart& ch, const std::string& path) {
  const ChartContext& x = ch.ctx;
  const double ts = x.textSize;
  const std::size_t n = x.values.size();
  const double t0 = n ? ch.times[0] : -1;
  if (ch.axis && !addFitting(w, c, path, {{{x.x0, x.y1}, {x.x0, x.y0}, {x.x1, x.y0}}}, ch.width,
                             t0 >= 0 ? std::max(t0 - 0.5, 0.0) : -1, 0.45))
    return;
  // One point makes no line, so such a chart ends with its axis.
  if (n < 2) return;
  DrawingLines labels;
  for (std::size_t k = 0; k < n && k < ch.labels.size(); ++k) {
    if (!textFits(w, c, path, ch.labels[k])) return;
    for (DrawingLine& l : textLinesAt(c, ch.labels[k], ts, chartLinePoint(x, int32_t(k))[0], x.y0 - 1.25 * ts))
      labels.push_back(std::move(l));
  }
  addStrokes(c, std::move(labels), ch.width, -1, 0.3);
  const int32_t part = addPart(w, c, "line", nullptr, "", "");
  setPartColour(c.drawing.parts, part, x.accent);
  c.currentPart = part;
  const double pen = 1.8 * (ch.width > 0 ? ch.width : c.drawing.lineWidth);
  if (x.atIsList) {
    // Each stretch is drawn at the time of the point it reaches, so the first listed time only
    // places the axis. Four points over 1.6 seconds take about 0.53 seconds a stretch.
    for (std::size_t k = 1; k < n; ++k) {
      addStrokes(c, DrawingLines{{chartLinePoint(x, int32_t(k - 1)), chartLinePoint(x, int32_t(k))}}, pen, ch.times[k],
                 ch.seconds / double(n - 1));
      addMoment(c.drawing, ch.times[k], "line to " + ch.labelOr(k), {"chart", "at", std::to_string(k)});
    }
  } else {
    // With a single time the whole line is one stroke that takes all of the seconds, so the
    // staggered times of later points aren't used.
    DrawingLine line;
    for (std::size_t k = 0; k < n; ++k) line.push_back(chartLinePoint(x, int32_t(k)));
    addStrokes(c, DrawingLines{std::move(line)}, pen, t0, ch.seconds);
    addMoment(c.drawing, t0, "line", {"chart", "at"});
  }
  if (ch.valueLabels) {
    const std::string text = valueText(x, x.values.back());
    const DrawingPoint last = chartLinePoint(x, int32_t(n - 1));
    if (textFits(w, c, path, text))
      addStrokes(c, textLinesAt(c, text, 1.1 * ts, last[0], last[1] + 1.4 * ts), ch.width, -1, 0.3);
  }
  c.currentPart = 0;
}

// "label value" of a share, either part when given.
std::string shareText(const Chart& ch, std::size_t k) {
  std::string text = ch.hasLabel(k) ? ch.labels[k] + " " : "";
  if (ch.valueLabels) text += valueText(ch.ctx, ch.ctx.values[k]);
  return text;
}

// Lays the shares side by side as one band, each a zigzag fill in its own part. The total must be
// above zero, which the caller checks, because each share is divided by it.
void ratioChart(World& w, DrawingReadContext& c, const Chart& ch, const std::string& path, const std::string& C,
                double total) {
  const ChartContext& x = ch.ctx;
  const double ts = x.textSize;
  const double m = std::min(0.3 * ch.h, x.y1 - x.y0), yb = ch.py - m / 2;
  // The pen is a fifth of the band's height within 0.004 to 0.012; half of it is the inset that
  // keeps the ink inside the share's edges.
  const double e = std::min(std::max(0.2 * m, 0.004), 0.012), q = e / 2;
  double a = x.x0;
  for (std::size_t k = 0; k < x.values.size(); ++k) {
    // Values 1 and 3 over a width of 0.42 give 0.105 and 0.315.
    const double b = a + (x.x1 - x.x0) * x.values[k] / total;
    c.currentPart = valuePart(w, c, ch, k, "part ", C);
    // The rows are counted before they are made.
    const double rows = (b - a) / (0.7 * e) + 2;
    // Each row adds two points, and the few extra cover rounding and the fallback line.
    if (!drawingPointsFit(w, c, path, uint64_t(std::max(rows, 0.0)) * 2 + 2)) return;
    DrawingLine fill;
    bool up = true;
    // Rows are 0.7 of a pen apart so that they overlap, and every second one runs the other way to
    // keep the fill one unbroken stroke. The tiny tolerance saves a last row that rounding would
    // drop.
    for (double px = a + q; px <= b - q + 1e-9; px += 0.7 * e, up = !up) {
      fill.push_back({px, up ? yb + q : yb + m - q});
      fill.push_back({px, up ? yb + m - q : yb + q});
    }
    // A share narrower than the pen, including a zero one, has room for no row and becomes a flat
    // line across its width.
    if (fill.empty()) fill = {{a, yb + m / 2}, {b, yb + m / 2}};
    addStrokes(c, DrawingLines{std::move(fill)}, e, ch.times[k], ch.seconds);
    const std::string text = shareText(ch, k);
    if (!text.empty()) {
      if (!textFits(w, c, path, text)) return;
      // With -1 for both numbers the text is given no start or length of its own.
      addStrokes(c, textLinesAt(c, text, ts, (a + b) / 2, yb - 1.4 * ts), ch.width, -1, -1);
    }
    c.currentPart = 0;
    if (x.atIsList || k == 0) addMoment(c.drawing, ch.times[k], "part " + ch.labelOr(k), chartAtKeyPath(x, int32_t(k)));
    a = b;
  }
}

// Draws the shares as slices, starting at the top and going clockwise because the angles decrease.
// A ring differs from a pie only in its larger inner radius. As with the band, the total must be
// above zero.
void pieChart(World& w, DrawingReadContext& c, const Chart& ch, const std::string& path, const std::string& C,
              double total) {
  const ChartContext& x = ch.ctx;
  const double ts = x.textSize;
  const double R = 0.42 * std::min(ch.w, ch.h), inner = x.kind == "pie" ? 0.04 * R : 0.55 * R;
  const double e = std::min(std::max((R - inner) * 0.25, 0.004), 0.012);
  double a = 1.5708;
  for (std::size_t k = 0; k < x.values.size(); ++k) {
    // One part in four is a quarter turn: the first slice then runs from 1.5708 to about 0, from
    // the top to the right.
    const double b = a - x.values[k] * 6.28318530718 / total;
    c.currentPart = valuePart(w, c, ch, k, "part ", C);
    DrawingLines slice{scribbleSlice(ch.px, ch.py, inner, R, a, b, e)};
    if (!drawingPointsFit(w, c, path, pointCount(slice))) return;
    addStrokes(c, std::move(slice), e, ch.times[k], ch.seconds);
    const std::string text = shareText(ch, k);
    if (!text.empty()) {
      if (!textFits(w, c, path, text)) return;
      const double mid = (a + b) / 2, cs = std::cos(mid), sn = std::sin(mid), d = R + 1.2 * ts;
      const double W = halfWidth(c, text, ts) + 0.4 * ts;
      // The text is centred on its point, so at the sides it is pushed out by its half width to
      // clear the circle. Near the top and bottom the cosine, and with it the push, fades to
      // nothing and the text stays centred.
      const double tx = ch.px + cs * d + std::min(2 * std::abs(cs), 1.0) * (cs >= 0 ? W : -W);
      const double ty = ch.py + sn * d + 0.6 * ts * (sn >= 0 ? 1 : -1);
      addStrokes(c, textLinesAt(c, text, ts, tx, ty), ch.width, -1, -1);
    }
    c.currentPart = 0;
    if (x.atIsList || k == 0) addMoment(c.drawing, ch.times[k], "part " + ch.labelOr(k), chartAtKeyPath(x, int32_t(k)));
    // The next slice starts exactly where this one ended, so no gap opens between them.
    a = b;
  }
}

}  // namespace

// Reads the chart and hands it to the function for its kind, with bars for the rest.
void readChartKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::string C = path + ".chart";
  if (value.kind != JsonObject) {
    addError(w, C,
             "should be { \"kind\": \"bar\", \"values\": [1, 3], \"labels\": [\"used\", \"moved\"], \"at\": "
             "[\"used\", \"moved\"] }");
    return;
  }
  warnUnknownKeys(w, value, C, keys::kChart);
  Chart ch;
  readChart(w, c, value, C, ch);
  const std::string& kind = ch.ctx.kind;
  if (kind == "line") {
    lineChart(w, c, ch, path);
  } else if (kind == "ratio" || kind == "pie" || kind == "ring") {
    // Shares of nothing draw nothing.
    double sum = 0;
    for (double v : ch.ctx.values) sum += v;
    // The test also protects the division by the total in both functions.
    if (sum > 0 && kind == "ratio") ratioChart(w, c, ch, path, C, sum);
    else if (sum > 0) pieChart(w, c, ch, path, C, sum);
  } else {
    barChart(w, c, ch, path, C);
  }
  // The chart functions can return early with a value's part still current; without this, later
  // strokes would land in that part.
  c.currentPart = 0;
}

// Draws a counter as a run of separate numbers in one place, each in its own part that leaves as
// the next appears. The steps are evenly spaced in time while the values slow down towards the
// end.
void readCounterKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::string C = path + ".counter";
  if (value.kind != JsonObject) {
    addError(w, C, "should be { \"to\": 3, \"unit\": \"x\", \"at\": \"three\" }");
    return;
  }
  warnUnknownKeys(w, value, C, keys::kCounter);
  double from = 0, to = 0, at = -1, seconds = 1.4, decimals = 0, size = 0.07;
  if (const JsonValue* v = value.find("from"); v && !readDataNumber(w, *v, C + ".from", from)) from = 0;
  if (const JsonValue* v = value.find("to")) {
    if (!readDataNumber(w, *v, C + ".to", to)) to = 0;
  } else {
    addError(w, C, "needs \"to\" (a number, or the name of one in \"data\")");
  }
  readTimeOrWord(w, value, "at", at, C);
  readNumber(w, value, "seconds", seconds, C, 0, 30);
  readNumber(w, value, "decimals", decimals, C, 0, 4);
  readNumber(w, value, "textSize", size, C, 0.005, 0.5);
  DrawingPoint place{0, 0};
  if (const JsonValue* p = value.find("place"))
    if (!readPoint(*p, place) || !(std::abs(place[0]) <= kMaxDrawingCoordinate) ||
        !(std::abs(place[1]) <= kMaxDrawingCoordinate))
      place = {0, 0};
  double width = std::max(0.09 * size, c.drawing.lineWidth);
  readNumber(w, value, "width", width, C, 0.0005, 0.1);
  std::array<double, 3> colour{0, 0, 0};
  const bool hasColour = readColour(w, value, "color", colour, C);
  std::string unit, prefix;
  readText(w, value, "unit", unit, C);
  readText(w, value, "prefix", prefix, C);

  int n = 0;
  if (seconds > 0.05) {
    // About 14 numbers a second, up to 24 steps: 2 seconds would give 28 and is held at 24. Short
    // counts get 4 steps, and at 0.05 seconds or less n stays 0 and only the final number is
    // drawn.
    n = std::min(int(std::floor(seconds * 14)), 24);
    if (n < 5) n = 4;
  }
  int32_t before = -1;
  for (int k = 0; k <= n; ++k) {
    const double f = n ? double(k) / n : 1.0;
    // The cubic ease runs fast first: from 0 to 3, half the time already gives 2.625. The last
    // step has f = 1 and lands on the target.
    const double v = n ? from + (to - from) * (1 - std::pow(1 - f, 3)) : to;
    // Without a time the first number stays untimed and the others count from 0.
    const double time = k == 0 && at < 0 ? -1 : f * seconds + std::max(at, 0.0);
    const std::string number = fixedText(v, decimals);
    const int32_t part = addPart(w, c, "counter " + number, nullptr, "", C);
    if (hasColour) setPartColour(c.drawing.parts, part, colour);
    // The old number leaves at the moment the new one starts, so two don't stay on top of each
    // other.
    if (before >= 0) c.drawing.parts[std::size_t(before)].leaveAt = std::max(time, 0.0);
    before = part;
    const std::string text = prefix + number + unit;
    if (!textFits(w, c, path, text)) return;
    c.currentPart = part;
    addStrokes(c, textLinesAt(c, text, size, place[0], place[1]), width, time, 0.05);
    c.currentPart = 0;
  }
  // The moment is named by the final number and only added when "at" was read, since addMoment
  // drops negative times.
  addMoment(c.drawing, at, "counter " + prefix + fixedText(to, decimals) + unit, {"counter", "at"});
}

}  // namespace deduv
