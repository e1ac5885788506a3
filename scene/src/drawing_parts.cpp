// Built parts and free labels of a drawing: "build" turns named parts
// (lines, boxes, circles, an arrow, filled shapes, a label) into parts and
// strokes, filled shapes into parts of their own shared by equal inks;
// "labels" writes words with leaders that may follow a built part.
#include <algorithm>
#include <cmath>

#include "scene/drawing_changes.h"
#include "scene/drawing_reader.h"
#include "scene/fields.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// One filled shape of a built part.
struct ShapeFill {
  // Final ink of the shape, with the shade already mixed in.
  std::array<double, 3> colour{0, 0, 0};
  // Kept after being mixed into the colour so that a later recolour of the part can be lightened
  // or darkened by the same amount, and so that neighbouring fills can be compared.
  double shade = 0;
  // True when the shape gave a readable "color" of its own. Such a fill stays out of the part's
  // recolour and out of the colour targets handed to readPartChanges.
  bool hasColour = false;
  DrawingLines outlines;
};

// Repeats the first point at the end so that the pen returns to where it began. An empty outline
// stays empty, since front() needs a point.
DrawingLine closed(const DrawingLine& outline) {
  DrawingLine out = outline;
  if (!out.empty()) out.push_back(out.front());
  return out;
}

// The numbers of a list of exactly `count` items (not numbers count as 0),
// each bounded as point coordinates are; false otherwise.
bool readNumbers(const JsonValue* value, std::size_t count, double* out) {
  if (!value || value->kind != JsonList || value->items.size() != count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const JsonValue& v = value->items[i];
    out[i] = v.kind == JsonNumber ? v.number : 0;
    // Written as a negated "within range" so that a NaN, which fails every comparison, is refused
    // as well. On a false return the earlier slots of `out` may already be overwritten, so callers
    // use the numbers on success alone.
    if (!(std::abs(out[i]) <= kMaxDrawingCoordinate)) return false;
  }
  return true;
}

// Bounds of the points of the strokes first.. whose part is listed (all
// when `parts` is empty); false when there is none.
bool strokeBounds(const Drawing& d, std::size_t first, const std::vector<int32_t>& parts, PartBounds& b) {
  DrawingLines lines;
  for (std::size_t i = first; i < d.strokes.size(); ++i) {
    // A stroke past the end of strokePart counts as part 0, the base part, because that list may
    // be shorter than the strokes.
    const int32_t part = i < d.strokePart.size() ? d.strokePart[i] : 0;
    if (parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end()) lines.push_back(d.strokes[i]);
  }
  return linesBounds(lines, b.minX, b.minY, b.maxX, b.maxY);
}

// Adds one group of strokes under a part and a fill group. `at` and `seconds` are references
// shared by successive calls for one build part: an empty group returns before touching them, so
// the start time passes on to the first group that really has lines.
void addLines(DrawingReadContext& c, int32_t part, int32_t group, const DrawingLines& lines, double width, double& at,
              double& seconds) {
  if (lines.empty()) return;
  c.currentPart = part;
  c.currentGroup = group;
  addStrokesOnce(c, lines, width, at, seconds);
}

void readOpen(World& w, DrawingReadContext& c, const JsonValue& item, int32_t part, const std::string& P,
              std::size_t i) {
  const JsonValue* open = item.find("open");
  if (!open) return;
  const std::string O = P + ".open";
  if (open->kind != JsonObject) {
    addError(w, O,
             "should be { \"by\": [dx, dy], \"at\": \"word\", \"seconds\": 1 } (the part slides out: an exploded "
             "view)");
    return;
  }
  warnUnknownKeys(w, *open, O, keys::kPartOpen);
  DrawingPart& p = c.drawing.parts[std::size_t(part)];
  // The default slide is 0.1 along y. A "by" that can't be read is set back to it, since the
  // failed read may have changed one of the two numbers.
  DrawingPoint by{0, 0.1};
  if (const JsonValue* v = open->find("by"))
    if (!readPoint(*v, by)) {
      by = {0, 0.1};
      addError(w, O + ".by", "should be [dx, dy] (screen widths)");
    }
  p.openByX = by[0];
  p.openByY = by[1];
  readTimeOrWord(w, *open, "at", p.openAt, O);
  readNumber(w, *open, "seconds", p.openSeconds, O, 0.05, 60);
  if (p.openAt < 0) addError(w, O, "needs \"at\" (the word it opens on)");
  // The key path leads to the value in the description that sets this time, here build, i, open,
  // at.
  addMoment(c.drawing, p.openAt, p.name + " opens", {"build", std::to_string(i), "open", "at"});
}

// Draws an ellipse around the part as a part of its own, so it can have its own ink and its own
// end. Must run after readOpen, whose slide it copies, and before readPartChanges, which is to see
// the ring in partList.
void readGlow(World& w, DrawingReadContext& c, const JsonValue& item, int32_t part, const PartBounds& b, bool bounded,
              const std::string& P, std::size_t i, std::vector<int32_t>& partList) {
  const JsonValue* glow = item.find("glow");
  if (!glow) return;
  const std::string G = P + ".glow";
  double start = -1, until = -1;
  std::array<double, 3> colour{1.0, 0.78, 0.22};
  if (glow->kind == JsonObject) {
    warnUnknownKeys(w, *glow, G, keys::kPartGlow);
    readTimeOrWord(w, *glow, "at", start, G);
    readTimeOrWord(w, *glow, "until", until, G);
    readColour(w, *glow, "color", colour, G);
  } else {
    readTimeOrWord(w, item, "glow", start, P);
  }
  // Checked before the bounds, so a glow without a time is reported even when there is nothing to
  // ring.
  if (start < 0) {
    addError(w, G, "should be the word it lights up on, or { \"at\": \"word\", \"until\": \"word\", \"color\" }");
    return;
  }
  if (!bounded) return;
  Drawing& d = c.drawing;
  // A copy, not a reference: addPart below may grow d.parts and move its elements. The references
  // to the owner and the ring are taken after that call for the same reason.
  const std::string name = d.parts[std::size_t(part)].name;
  const int32_t g = addPart(w, c, name, nullptr, "", P);
  setPartColour(d.parts, g, colour);
  const DrawingPart& owner = d.parts[std::size_t(part)];
  DrawingPart& gp = d.parts[std::size_t(g)];
  // The ring takes over the owner's slide, otherwise it would stay behind when the part opens.
  gp.openAt = owner.openAt;
  gp.openSeconds = owner.openSeconds;
  gp.openByX = owner.openByX;
  gp.openByY = owner.openByY;
  const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
  // Half the size of the bounds plus a margin of 0.022. Bounds of 0.4 to 0.6 by 0.45 to 0.55 give
  // a centre of 0.5, 0.5 and radii of 0.122 and 0.072.
  const double rx = (b.maxX - b.minX) / 2 + 0.022, ry = (b.maxY - b.minY) / 2 + 0.022;
  DrawingLine ring;
  // 49 points for 48 steps: the last one falls a full turn after the first and closes the ring.
  // The added quarter turn starts it at the top.
  for (int k = 0; k <= 48; ++k) {
    const double a = k * 6.28318530718 / 48 + 1.5708;
    ring.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  c.currentPart = g;
  c.currentGroup = -1;
  // The pen is 1.4 times the drawing's line but at least 0.005 wide: a line of 0.003 would give
  // 0.0042 and gets 0.005, a line of 0.004 gets 0.0056.
  addStrokes(c, DrawingLines{std::move(ring)}, std::max(1.4 * d.lineWidth, 0.005), start, 0.45);
  c.currentPart = 0;
  if (until >= 0) {
    PartChange off;
    off.at = until;
    off.seconds = 0.3;
    off.kind = 1;
    off.value = 0;
    addPartChange(d.parts, {g}, off);
  }
  // The path follows the form the glow was written in: build, 2, glow for a plain word, build, 2,
  // glow, at for an object.
  std::vector<std::string> key{"build", std::to_string(i), "glow"};
  if (glow->kind == JsonObject) key.push_back("at");
  addMoment(d, start, name + " lights up", key);
  partList.push_back(g);
}

// Reads one entry in stages: collect all geometry in local lists, place the label against it,
// check the point budget, then add parts and strokes, and last read the changes that need part
// indexes and bounds. No stroke is added before the budget check, so a refused entry leaves none
// behind.
void readBuildPart(World& w, DrawingReadContext& c, const JsonValue& item, const std::string& path, std::size_t i) {
  Drawing& d = c.drawing;
  const std::string P = path + ".build[" + std::to_string(i) + "]";
  if (item.kind != JsonObject) {
    addError(w, P, "should be { \"name\", \"at\", and its lines: \"lines\", \"box\", \"circle\", \"arrow\" }");
    return;
  }
  warnUnknownKeys(w, item, P, keys::kPart);
  std::string name = "part " + std::to_string(i + 1);
  readText(w, item, "name", name, P);
  int32_t part = addPart(w, c, name, &item, "color", P);
  double width = -1, at = -1, seconds = -1;
  bool fill = false;
  if (!readNumber(w, item, "width", width, P, 0.0005, 0.1, " (screen widths)")) width = -1;
  readTimeOrWord(w, item, "at", at, P);
  // A part with a start time but no usable duration takes 0.9 seconds; without a start time the
  // duration stays unset at -1.
  if (!readNumber(w, item, "seconds", seconds, P, 0.05, 600)) seconds = at >= 0 ? 0.9 : -1;
  readBool(w, item, "fill", fill, P);
  // Pen for scribbled boxes and circles. Both raise it to at least 0.004, and the same value is
  // later the width of those strokes, so the scribble and its pen agree.
  double fillPen = width > 0 ? width : d.lineWidth;

  DrawingLines lines, fillLines, edgeLines, shapeOutlines, spare;
  std::vector<ShapeFill> fills;
  if (const JsonValue* v = item.find("lines")) {
    if (v->kind != JsonList) {
      addError(w, P + ".lines", "should be a list of lines, each a list of points [x, y]");
    } else {
      for (std::size_t k = 0; k < v->items.size(); ++k) {
        DrawingLine line;
        if (readPointList(w, v->items[k], P + ".lines[" + std::to_string(k) + "]", line) && !line.empty())
          lines.push_back(std::move(line));
      }
    }
  }
  if (const JsonValue* v = item.find("box")) {
    double b[4];
    if (!readNumbers(v, 4, b)) {
      addError(w, P + ".box", "should be [x, y, width, height] (its centre and size, screen widths)");
    } else {
      // The box is given by its centre: [0.5, 0.5, 0.2, 0.1] runs from 0.4 to 0.6 in x and from
      // 0.45 to 0.55 in y.
      const double x0 = b[0] - b[2] / 2, x1 = b[0] + b[2] / 2, y0 = b[1] - b[3] / 2, y1 = b[1] + b[3] / 2;
      if (fill) {
        fillPen = std::max(fillPen, 0.004);
        fillLines.push_back(scribbleBox(x0, y0, x1, y1, fillPen));
      } else {
        lines.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
      }
    }
  }
  if (const JsonValue* v = item.find("circle")) {
    double b[3];
    if (!readNumbers(v, 3, b)) {
      addError(w, P + ".circle", "should be [x, y, radius] (screen widths)");
    } else if (fill) {
      fillPen = std::max(fillPen, 0.004);
      fillLines.push_back(scribbleCircle(b[0], b[1], b[2], fillPen));
    } else {
      // From a quarter turn to a quarter turn plus a full one (1.5708 + 6.28318530718), so the
      // circle starts and ends at its top.
      lines.push_back(arcLine(b[0], b[1], b[2], 1.5708, 7.85398530718));
    }
  }
  if (const JsonValue* v = item.find("arrow")) {
    // An unreadable arrow is passed over without a word.
    DrawingLine line;
    bool good = v->kind == JsonList;
    for (std::size_t k = 0; good && k < v->items.size(); ++k) {
      DrawingPoint p;
      good = readPoint(v->items[k], p) && std::abs(p[0]) <= kMaxDrawingCoordinate &&
             std::abs(p[1]) <= kMaxDrawingCoordinate;
      line.push_back(p);
    }
    // The head takes its direction from the last two points, so a single point makes no arrow.
    if (good && line.size() >= 2) {
      lines.push_back(line);
      addArrowHead(lines, line[line.size() - 2], line.back(), 0.014);
    }
  }
  if (const JsonValue* v = item.find("shapes")) {
    if (v->kind != JsonList)
      addError(w, P + ".shapes", "should be a list: [ { \"points\": [[x, y], ...], \"shade\": -0.2 } ]");
    for (std::size_t k = 0; v->kind == JsonList && k < v->items.size(); ++k) {
      const JsonValue& s = v->items[k];
      const std::string S = P + ".shapes[" + std::to_string(k) + "]";
      if (s.kind != JsonObject) {
        addError(w, S, "should be { \"points\": [[x, y], ...] } or { \"rings\": [ [[x, y], ...], ... ] }");
        continue;
      }
      warnUnknownKeys(w, s, S, keys::kPartShape);
      DrawingLines outlines;
      if (const JsonValue* p = s.find("points")) {
        DrawingLine o;
        // Fewer than three points enclose no area, so such an outline is dropped; the shape is
        // refused further down if none is left.
        if (readPointList(w, *p, S + ".points", o) && o.size() >= 3) outlines.push_back(std::move(o));
      }
      if (const JsonValue* r = s.find("rings")) {
        if (r->kind != JsonList)
          addError(w, S + ".rings",
                   "should be a list of outlines, each a list of points (an outline inside another is a hole)");
        for (std::size_t m = 0; r->kind == JsonList && m < r->items.size(); ++m) {
          DrawingLine o;
          if (readPointList(w, r->items[m], S + ".rings[" + std::to_string(m) + "]", o) && o.size() >= 3)
            outlines.push_back(std::move(o));
        }
      }
      if (outlines.empty()) {
        addError(w, S, "needs \"points\" (an outline of 3+ points) or \"rings\"");
        continue;
      }
      // Ink is settled in steps: the part's colour or else the drawing's, then the shape's own
      // "color", then the shade on top of whichever was chosen.
      const DrawingPart& own = d.parts[std::size_t(part)];
      ShapeFill f;
      f.colour = own.hasColour ? own.colour : d.colour;
      if (s.find("color")) f.hasColour = readColour(w, s, "color", f.colour, S);
      readNumber(w, s, "shade", f.shade, S, -1, 1, " (-1 black .. 0 the part's colour .. 1 white)");
      f.colour = shadeColour(f.colour, f.shade);
      // A plain shape gets an edge by default; one with its own shade or colour gets one when
      // "edge" asks for it. The choice goes by the keys being present, so "shade": 0 also turns
      // the default off.
      bool edge = !s.find("shade") && !s.find("color");
      readBool(w, s, "edge", edge, S);
      // Gathered in both drawing styles, because the label is placed against these outlines and
      // the point budget counts them.
      for (const DrawingLine& o : outlines) shapeOutlines.push_back(o);
      if (!c.outlineOnly) {
        if (edge && c.edgeWidth > 0)
          for (const DrawingLine& o : outlines) edgeLines.push_back(closed(o));
        f.outlines = std::move(outlines);
        fills.push_back(std::move(f));
      } else {
        // In outline style nothing is filled. A shape with an edge or without a shade is drawn as
        // a line; a merely shaded one, say shade -0.2 with no "edge", waits in `spare`.
        for (const DrawingLine& o : outlines) (edge || f.shade == 0 ? lines : spare).push_back(closed(o));
      }
    }
    // Shaded shapes are drawn as outlines when the part would otherwise show no line at all, so a
    // part made up of shading alone doesn't vanish in outline style.
    if (c.outlineOnly && lines.empty() && fillLines.empty()) lines = std::move(spare);
  }
  if (lines.empty() && fillLines.empty() && fills.empty()) {
    addError(w, P, "has nothing to draw: give it \"shapes\", \"lines\", \"box\", \"circle\" or \"arrow\"");
    return;
  }

  if (const JsonValue* v = item.find("label")) {
    std::string label;
    if (v->kind == JsonText) label = v->text;
    else addError(w, P + ".label", "should be the label's words, like \"COMPRESSOR\"");
    double size = c.labelSize;
    readNumber(w, item, "textSize", size, P, 0.004, 0.5);
    // The label is placed against everything the part draws, fills included, so that it stands
    // clear of the whole and not of the lines alone.
    DrawingLines all = lines;
    all.insert(all.end(), fillLines.begin(), fillLines.end());
    all.insert(all.end(), shapeOutlines.begin(), shapeOutlines.end());
    PartBounds b;
    linesBounds(all, b.minX, b.minY, b.maxX, b.maxY);
    const double mx = (b.minX + b.maxX) / 2, my = (b.minY + b.maxY) / 2;
    std::string side = "above";
    readText(w, item, "labelSide", side, P);
    // Above and below leave 1.3 text sizes between the bounds and the label's place: with maxY
    // 0.55 and size 0.02 it goes to y 0.576. The left and right values are rough guesses, replaced
    // further down by a measured width when there are words.
    DrawingPoint place{mx, b.maxY + 1.3 * size};
    if (side == "below") place = {mx, b.minY - 1.3 * size};
    else if (side == "left") place = {b.minX - size * 0.6 * 0.95 * 6, my};
    else if (side == "right") place = {b.maxX + size * 0.6 * 0.95 * 6, my};
    else if (side == "on" || side == "inside") place = {mx, my};
    bool leader = false;
    // A readable "labelAt" moves the label and also switches on the leader back to the part.
    if (const JsonValue* l = item.find("labelAt")) leader = readPoint(*l, place);
    // The words are laid out once at the origin just to learn their width W, half of which is
    // needed because `place` is their middle. With maxX 0.6, size 0.02 and W 0.1, a label on the
    // right goes to x 0.6 + 0.016 + 0.05 = 0.666.
    if (!label.empty() && (side == "left" || side == "right")) {
      if (!drawingPointsFit(w, c, path, letteringPointCount(label, c.handLettering, c.heavyLettering))) return;
      const std::size_t queued = c.labelQueue.size();
      const DrawingLines measure = textLinesAt(c, label, size, 0, 0);
      // Cuts the label queue back to its earlier length, so the trial layout doesn't queue the
      // label a second time.
      c.labelQueue.resize(queued);
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      linesBounds(measure, x0, y0, x1, y1);
      const double W = x1 - x0;
      place[0] = side == "left" ? b.minX - 0.8 * size - W / 2 : b.maxX + 0.8 * size + W / 2;
    }
    if (!label.empty()) {
      if (!drawingPointsFit(w, c, path, letteringPointCount(label, c.handLettering, c.heavyLettering) + 64)) return;
      // The leader ends at the point of the bounds nearest to the label: from 0.8, 0.5 towards a
      // box of 0.4 to 0.6 by 0.45 to 0.55 that is 0.6, 0.5. The clamp needs min <= max, which
      // holds because the part has points by now.
      const DrawingPoint target{std::clamp(place[0], b.minX, b.maxX), std::clamp(place[1], b.minY, b.maxY)};
      // Lettering and leader join the part's own lines, so they are drawn after them with the same
      // pen and follow the part through its changes.
      for (DrawingLine& line : labelLines(c, label, size, place, leader ? &target : nullptr))
        lines.push_back(std::move(line));
    }
  }

  // The points of the fills are counted through shapeOutlines, which hold the same outlines.
  if (!drawingPointsFit(w, c, path,
                        pointCount(lines) + pointCount(fillLines) + pointCount(edgeLines) + pointCount(shapeOutlines)))
    return;

  // Filled shapes take parts of their own, one per run of equal inks; the
  // part's own record follows them with the drawing's ink for its lines.
  std::vector<int32_t> fillPart;
  if (!fills.empty()) {
    // The part's record must still be the last in d.parts here, so no part may be added between
    // addPart above and this line. Fills with shades 0, 0 and -0.2 in a part first numbered 5 give
    // fill parts 5 and 6, and the record itself moves to 7.
    DrawingPart own = std::move(d.parts.back());
    d.parts.pop_back();
    for (std::size_t k = 0; k < fills.size(); ++k) {
      const ShapeFill& f = fills[k];
      if (k > 0) {
        const ShapeFill& g = fills[k - 1];
        const double diff =
            std::abs(f.colour[0] - g.colour[0]) + std::abs(f.colour[1] - g.colour[1]) + std::abs(f.colour[2] - g.colour[2]);
        // Compared with the previous fill alone, so shades 0, -0.2, 0 make three parts. Merging
        // the first with the third would lose the order in which the shapes were listed.
        if (f.hasColour == g.hasColour && f.shade == g.shade && diff < 1e-6) {
          fillPart.push_back(fillPart.back());
          continue;
        }
      }
      DrawingPart p;
      p.name = own.name;
      p.hasColour = true;
      p.colour = f.colour;
      d.parts.push_back(std::move(p));
      fillPart.push_back(int32_t(d.parts.size() - 1));
    }
    own.hasColour = false;
    d.parts.push_back(std::move(own));
    part = int32_t(d.parts.size() - 1);
  }

  const std::size_t firstStroke = d.strokes.size();
  const double partAt = at;  // the first group added takes the time; the moment keeps it
  // Each shape gets a fill group number of its own, shared by its outlines, which keeps a hole
  // together with the outline around it. Fills go in first, then edges, scribbles and lines, so
  // the line work comes after the fills in the stroke list.
  for (std::size_t k = 0; k < fills.size(); ++k) addLines(c, fillPart[k], c.fillCount++, fills[k].outlines, -1, at, seconds);
  addLines(c, part, -1, edgeLines, c.edgeWidth, at, seconds);
  addLines(c, part, -1, fillLines, fillPen, at, seconds);
  addLines(c, part, -1, lines, width, at, seconds);
  c.currentPart = 0;
  c.currentGroup = -1;

  const std::string key = std::to_string(i);
  addMoment(d, partAt, name, {"build", key, "at"});
  // The recolour and the slide are read into the part's own record first; the loop below hands
  // them on to the fill parts, so both calls must stay ahead of it.
  readRecolor(w, c, item, part, P, name, {"build", key});
  readOpen(w, c, item, part, P, i);

  DrawingPart& own = d.parts[std::size_t(part)];
  std::vector<int32_t> uniqueFills;
  for (std::size_t k = 0; k < fills.size(); ++k) {
    DrawingPart& fp = d.parts[std::size_t(fillPart[k])];
    // Several fills may share a part, so it is listed and given the timings once.
    if (std::find(uniqueFills.begin(), uniqueFills.end(), fillPart[k]) == uniqueFills.end()) {
      uniqueFills.push_back(fillPart[k]);
      fp.openAt = own.openAt;
      fp.openSeconds = own.openSeconds;
      fp.openByX = own.openByX;
      fp.openByY = own.openByY;
      fp.leaveAt = own.leaveAt;
      fp.dimAt = own.dimAt;
      fp.dimLevel = own.dimLevel;
    }
    if (own.recolorAt >= 0 && !fills[k].hasColour) {
      fp.recolorAt = own.recolorAt;
      // The new colour is shaded like the old one, so a darker face stays darker than its
      // neighbours after the change.
      fp.recolour = shadeColour(own.recolour, fills[k].shade);
    }
  }
  // With fills present the recolour belongs to them; clearing it here keeps the part's lines and
  // label in the drawing's ink.
  if (own.recolorAt >= 0 && !fills.empty()) own.recolorAt = -1;
  // Names the record that carries the lines, for labels that follow it. A later part of the same
  // name takes the entry over.
  c.partsByName[name] = part;

  if (item.find("leave") || item.find("dim") || item.find("changes") || item.find("glow")) {
    std::vector<int32_t> partList{part};
    partList.insert(partList.end(), uniqueFills.begin(), uniqueFills.end());
    PartBounds b;
    bool bounded = strokeBounds(d, firstStroke, partList, b);
    double box[4];
    // A well-formed "_box" replaces the measured bounds, and also makes a glow possible where no
    // bounds were measured. A malformed one is passed over.
    if (const JsonValue* v = item.find("_box"); v && readNumbers(v, 4, box)) {
      b = {box[0], box[1], box[2], box[3]};
      bounded = true;
    }
    std::vector<ColourTarget> colours;
    // Without fills the part itself is the target, with NaN where a fill would give its shade.
    // With fills the targets are the fill parts, once each, except those with a colour of their
    // own.
    if (fills.empty()) colours.push_back({part, std::nan("")});
    for (std::size_t k = 0; k < fills.size(); ++k) {
      if (fills[k].hasColour) continue;
      const bool seen = std::any_of(colours.begin(), colours.end(),
                                    [&](const ColourTarget& t) { return t.part == fillPart[k]; });
      if (!seen) colours.push_back({fillPart[k], fills[k].shade});
    }
    // This call may add a part and so move the elements of d.parts; the `own` reference taken
    // above must not be used from here on.
    readGlow(w, c, item, part, b, bounded, P, i, partList);
    readPartChanges(w, c, item, colours, partList, -1, b, P, name, {"build", key});
  }
}

}  // namespace

void readDrawingStyle(World& w, DrawingReadContext& c, const JsonValue& description, const std::string& path) {
  std::string style;
  if (readText(w, description, "drawing", style, path)) {
    style = lowerCase(style);
    // Set whenever the key can be read, so an unknown word is reported and the drawing is then
    // built as filled.
    c.outlineOnly = style == "outline";
    if (style != "outline" && style != "filled")
      addError(w, path + ".drawing",
               "should be \"filled\" (solid shapes with an edge) or \"outline\" (edges only)");
  }
  readNumber(w, description, "edge", c.edgeWidth, path, 0, 0.1, " (screen widths; 0: no edge)");
}

void readBuildKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  if (value.kind != JsonList) {
    addError(w, path + ".build",
             "should be a list of parts: [ { \"name\": \"compressor\", \"at\": \"compressor\", \"box\": [x, y, w, "
             "h], \"label\": \"COMPRESSOR\" } ]");
    return;
  }
  // Stops as soon as the point budget is exceeded, as further parts would be wasted work on a
  // drawing that is going to be refused.
  for (std::size_t i = 0; i < value.items.size() && !pointsOver(c); ++i) readBuildPart(w, c, value.items[i], path, i);
  // Back to the base part and no fill group, so that strokes of the kinds read next don't land in
  // the last part.
  c.currentPart = 0;
  c.currentGroup = -1;
}

void readLabelsKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  Drawing& d = c.drawing;
  if (value.kind != JsonList) {
    addError(w, path + ".labels",
             "should be a list: [ { \"text\": \"COLD\", \"to\": [x, y], \"place\": [x, y], \"at\": \"cold\" } ]");
    return;
  }
  for (std::size_t i = 0; i < value.items.size() && !pointsOver(c); ++i) {
    const JsonValue& item = value.items[i];
    const std::string P = path + ".labels[" + std::to_string(i) + "]";
    if (item.kind != JsonObject) {
      addError(w, P, "should be { \"text\", \"to\": [x, y], \"place\": [x, y], \"at\" }");
      continue;
    }
    warnUnknownKeys(w, item, P, keys::kLabel);
    std::string text;
    readText(w, item, "text", text, P);
    if (text.empty()) {
      addError(w, P, "needs \"text\"");
      continue;
    }
    double size = c.labelSize, width = -1, at = -1, seconds = -1;
    readNumber(w, item, "textSize", size, P, 0.004, 0.5);
    if (!readNumber(w, item, "width", width, P, 0.0005, 0.1)) width = -1;
    readTimeOrWord(w, item, "at", at, P);
    if (!readNumber(w, item, "seconds", seconds, P, 0.05, 600)) seconds = at >= 0 ? 0.5 : -1;
    DrawingPoint to{0, 0}, place{0, 0};
    const JsonValue* toValue = item.find("to");
    const bool hasTo = toValue && readPoint(*toValue, to);
    const JsonValue* placeValue = item.find("place");
    // Without a usable "place" the words stand three text sizes above the point they name: "to" at
    // 0.5, 0.4 with size 0.018 puts them at 0.5, 0.454.
    if (!(placeValue && readPoint(*placeValue, place)) && hasTo) place = {to[0], to[1] + 3 * size};

    // A part of its own is made for a label that has a colour, changes over time or follows
    // something. Other labels go into the shared base part 0 and are finished once their strokes
    // are added.
    const bool own = item.find("color") || item.find("leave") || item.find("dim") || item.find("changes") ||
                     item.find("follow");
    const int32_t first = own ? addPart(w, c, text, &item, "color", P) : 0;
    const uint64_t textPoints = letteringPointCount(text, c.handLettering, c.heavyLettering) + 64;
    if (!drawingPointsFit(w, c, path, textPoints)) return;
    const std::size_t firstStroke = d.strokes.size();
    c.currentPart = first;
    addStrokes(c, labelLines(c, text, size, place, hasTo ? &to : nullptr), width, at, seconds);
    c.currentPart = 0;
    addMoment(d, at, "label " + text, {"labels", std::to_string(i), "at"});
    if (!own) continue;

    if (const JsonValue* f = item.find("follow")) {
      if (f->kind != JsonText) {
        addError(w, P + ".follow", "should be the name of the part it moves with");
      } else if (const int32_t p = partIndexByName(c.partsByName, f); p < 0) {
        addError(w, P + ".follow", "there's no part called \"" + printableText(f->text) + "\" in this drawing's \"build\"");
      } else {
        DrawingPart& lp = d.parts[std::size_t(first)];
        lp.followFrom = lp.followTo = p;
        lp.follows = true;
        // The anchor is the point the label speaks of: the end of its leader, or its own place
        // when it has none.
        lp.anchorX = hasTo ? to[0] : place[0];
        lp.anchorY = hasTo ? to[1] : place[1];
      }
    }
    PartBounds b;
    // An empty part list means every stroke from firstStroke on. Measured before replacement texts
    // are added, so the bounds are those of the first wording.
    strokeBounds(d, firstStroke, {}, b);
    std::vector<int32_t> partList{first};
    int32_t current = first;
    // Each new wording becomes a part of its own: the current one gets a change at time t, the
    // next is drawn from t, and it then becomes the current one. Entries without "text" are
    // skipped here; readPartChanges below is given the same item.
    if (const JsonValue* changes = item.find("changes"); changes && changes->kind == JsonList) {
      for (std::size_t k = 0; k < changes->items.size(); ++k) {
        const JsonValue& ch = changes->items[k];
        if (ch.kind != JsonObject || !ch.find("text")) continue;
        const std::string Q = P + ".changes[" + std::to_string(k) + "]";
        std::string newText;
        double t = -1;
        readText(w, ch, "text", newText, Q);
        readTimeOrWord(w, ch, "at", t, Q);
        if (t < 0 || newText.empty()) continue;
        if (!drawingPointsFit(w, c, path, letteringPointCount(newText, c.handLettering, c.heavyLettering) + 64))
          return;
        PartChange out;
        out.at = t;
        out.seconds = 0.2;
        out.kind = 1;
        out.value = 0;
        addPartChange(d.parts, {current}, out);
        const int32_t next = addPart(w, c, newText, &item, "color", P);
        // Taken anew after addPart, which may have moved the elements. Copying the follow fields
        // makes the new words move with the same part as the first ones.
        const DrawingPart& lp = d.parts[std::size_t(first)];
        DrawingPart& np = d.parts[std::size_t(next)];
        np.followFrom = lp.followFrom;
        np.followTo = lp.followTo;
        np.follows = lp.follows;
        np.anchorX = lp.anchorX;
        np.anchorY = lp.anchorY;
        c.currentPart = next;
        addStrokes(c, labelLines(c, newText, size, place, hasTo ? &to : nullptr), width, t, 0.4);
        c.currentPart = 0;
        current = next;
        partList.push_back(next);
      }
    }
    // All wordings are passed on, so changes to the label as a whole can reach the replacements
    // too.
    readPartChanges(w, c, item, {{first, std::nan("")}}, partList, -1, b, P, "label " + text,
                    {"labels", std::to_string(i)});
  }
}

}  // namespace deduv
