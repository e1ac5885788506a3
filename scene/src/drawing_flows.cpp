// Flows and myths of a drawing: a pipe, wire or path with marks running
// along it that start, stop and reverse at words and follow the built parts
// they join; and a wrong idea struck through and replaced by the right one.
#include <cmath>

#include "scene/drawing_changes.h"
#include "scene/drawing_reader.h"
#include "scene/fields.h"

namespace deduv {

namespace {

// The marks' kinds by name; -1 for none.
bool markKind(const std::string& name, int32_t& kind) {
  // Several names share a kind, so "arrows" draws the same marks as "chevrons", "electrons" the
  // same as "sparks" and "bubbles" the same as "rings".
  static const std::pair<const char*, int32_t> kinds[] = {
      {"chevrons", 0}, {"arrows", 0}, {"dots", 1},   {"dashes", 2},  {"drops", 3},  {"sparks", 4},
      {"electrons", 4}, {"boxes", 5}, {"rings", 6}, {"bubbles", 6}, {"none", -1}};
  for (const auto& [n, k] : kinds)
    if (name == n) {
      // The kind is written on a match alone; an unknown name returns false and leaves the
      // caller's value as it was.
      kind = k;
      return true;
    }
  return false;
}

// The path comes in by value, so the caller's key stays unchanged and can be extended again:
// {"flow", "0"} gives {"flow", "0", "at"} here and {"flow", "0", "runAt"} in the next call.
std::vector<std::string> plusKey(std::vector<std::string> path, const char* key) {
  path.push_back(key);
  return path;
}

// Stores the joined parts and the follow segments on the line's own part. readFlow calls it before
// it makes the arrowhead and the marks, because both copy these fields from the line. The
// reference L stays good throughout, as no part is added in here.
void readFollow(World& w, DrawingReadContext& c, const JsonValue& item, int32_t line, const std::string& F) {
  DrawingPart& L = c.drawing.parts[std::size_t(line)];
  if (const JsonValue* f = item.find("follow")) {
    if (f->kind != JsonList || f->items.size() != 2) {
      addError(w, F + ".follow", "should be the two parts it joins: [\"from part\", \"to part\"] (\"\" for none)");
    } else {
      for (std::size_t k = 0; k < 2; ++k) {
        const JsonValue& name = f->items[k];
        // An empty or non-text name leaves that end unset without an error, so a flow can follow a
        // part at one end and stay put at the other.
        if (name.kind != JsonText || name.text.empty()) continue;
        const int32_t p = partIndexByName(c.partsByName, &name);
        if (p < 0)
          addError(w, F + ".follow",
                   "there's no part called \"" + printableText(name.text) + "\" in this drawing's \"build\"");
        else (k == 0 ? L.followFrom : L.followTo) = p;
      }
    }
  }
  // Each segment is a list of four: first, last, from part, to part. Unlike "follow", an entry of
  // the wrong shape is passed over without an error.
  if (const JsonValue* segs = item.find("_followSegs"); segs && segs->kind == JsonList) {
    std::vector<FollowSegment> out;
    for (const JsonValue& s : segs->items) {
      if (s.kind != JsonList || s.items.size() != 4) continue;
      FollowSegment seg;
      // Cuts towards zero, so 2.9 becomes 2 and -2.9 becomes -2. Anything that is not a number, or
      // is 1e9 or more in size, becomes 0, which also keeps the cast inside int32_t.
      auto whole = [](const JsonValue& v) {
        return v.kind == JsonNumber && std::abs(v.number) < 1e9 ? int32_t(std::trunc(v.number)) : 0;
      };
      seg.first = whole(s.items[0]);
      seg.last = whole(s.items[1]);
      seg.fromPart = partIndexByName(c.partsByName, &s.items[2]);
      seg.toPart = partIndexByName(c.partsByName, &s.items[3]);
      out.push_back(seg);
    }
    L.followSegments = std::move(out);
  }
}

// Reads one flow into up to three parts that share its name: the line, an optional arrowhead and
// the marks. The line comes first because the others copy its colour and follow fields, and the
// marks refer to its stroke by index.
void readFlow(World& w, DrawingReadContext& c, const JsonValue& item, const std::string& path,
              const std::vector<std::string>& key) {
  Drawing& d = c.drawing;
  const std::string F = path + ".flow";
  if (item.kind != JsonObject) {
    addError(w, F, "should be { \"points\": [[x, y], ...], \"color\": \"#d23a2a\", \"at\": \"hot\", \"speed\": 0.08 }");
    return;
  }
  warnUnknownKeys(w, item, F, keys::kFlow);
  DrawingLine points;
  const JsonValue* p = item.find("points");
  if (!p || !readPointList(w, *p, F + ".points", points) || points.size() < 2) {
    addError(w, F, "needs \"points\": at least two [x, y]");
    return;
  }
  std::string name = "flow";
  // For the times, -1 means not given; later tests look for values of 0 or more.
  double at = -1, seconds = -1, width = 0.007;
  readText(w, item, "name", name, F);
  readTimeOrWord(w, item, "at", at, F);
  if (!readNumber(w, item, "seconds", seconds, F, 0.05, 600)) seconds = -1;
  readNumber(w, item, "width", width, F, 0.0005, 0.1);

  // The budget is checked before any part is added, so a flow that doesn't fit leaves nothing half
  // made. The 3 extra points are on top of the line's own.
  if (!drawingPointsFit(w, c, path, points.size() + 3)) return;
  const int32_t line = addPart(w, c, name, &item, "color", F);
  // The index that the line's stroke is about to get, so it has to be taken before addStrokes; the
  // marks keep it as flowStroke.
  const int32_t lineStroke = int32_t(d.strokes.size());
  // currentPart is set just before the strokes are added and put back to 0 straight after, so that
  // later strokes don't land in this part.
  c.currentPart = line;
  addStrokes(c, DrawingLines{points}, width, at, seconds);
  c.currentPart = 0;
  readRecolor(w, c, item, line, F, name, key);
  readFollow(w, c, item, line, F);

  bool arrow = false, pipe = true;
  readBool(w, item, "arrow", arrow, F);
  readBool(w, item, "pipe", pipe, F);
  if (arrow) {
    const int32_t a = addPart(w, c, name, nullptr, "", F);
    // Both references are taken after addPart, since adding a part can move the whole parts vector
    // and leave older references dangling.
    DrawingPart& A = d.parts[std::size_t(a)];
    const DrawingPart& L = d.parts[std::size_t(line)];
    A.hasColour = L.hasColour;
    A.colour = L.colour;
    // The head sits on the line's last point, so both of its ends follow the part that the line
    // runs to, and its anchor is that same last point.
    A.followFrom = A.followTo = L.followTo;
    A.follows = true;
    A.anchorX = points.back()[0];
    A.anchorY = points.back()[1];
    DrawingLines head;
    // The head grows with the line but not below 0.014: the default width of 0.007 gives 0.0154,
    // while a width of 0.005 would give 0.011 and so gets 0.014.
    addArrowHead(head, points[points.size() - 2], points.back(), std::max(2.2 * width, 0.014));
    c.currentPart = a;
    addStrokes(c, std::move(head), width, -1, -1);
    c.currentPart = 0;
  }
  // Without a pipe the line's stroke still has to exist, because the marks run along it by index.
  // The part is given a change to 0 that starts at -1e9 and lasts a microsecond, so it is over
  // long before time 0.
  if (!pipe) {
    PartChange hidden;
    hidden.kind = 1;
    hidden.value = 0;
    hidden.at = -1e9;
    hidden.seconds = 1e-6;
    d.parts[std::size_t(line)].changes.push_back(hidden);
  }
  std::string marks = "chevrons";
  readText(w, item, "marks", marks, F);
  marks = lowerCase(marks);
  int32_t kind = 0;
  // An unknown name is reported and then read as kind 0, so the flow still gets marks.
  if (!markKind(marks, kind)) {
    addError(w, F + ".marks",
             "should be \"chevrons\", \"dots\", \"dashes\", \"drops\", \"sparks\", \"boxes\", \"rings\" or \"none\"");
    kind = 0;
  }
  const PartBounds none;
  // With "none" no marks part is made, and later changes apply to the line alone. The -1 stands
  // where the last call of this method passes the marks' part index.
  if (kind < 0) {
    readPartChanges(w, c, item, {{line, std::nan("")}}, {line}, -1, none, F, name, key);
    addMoment(d, at, name, plusKey(key, "at"));
    return;
  }
  const int32_t m = addPart(w, c, name + " marks", &item, "markColor", F);
  // Taken after addPart for the marks, which may have moved the parts; references from before that
  // call must not be used.
  DrawingPart& M = d.parts[std::size_t(m)];
  const DrawingPart& L = d.parts[std::size_t(line)];
  if (!M.hasColour) {
    // Without a "markColor" the marks take a pale tint of the line's colour, or of the drawing's
    // if the line has none. A channel of 0.2 becomes 0.35 * 0.2 + 0.65 = 0.72, and black becomes a
    // light grey of 0.65.
    const std::array<double, 3> base = L.hasColour ? L.colour : d.colour;
    for (std::size_t k = 0; k < 3; ++k) M.colour[k] = 0.35 * base[k] + 0.65;
    M.hasColour = true;
  }
  M.flowStroke = lineStroke;
  // The size follows the width unless "markSize" is given: the default width of 0.007 makes marks
  // of 0.0077.
  M.markSize = 1.1 * width;
  readNumber(w, item, "markSize", M.markSize, F, 0.001, 0.2);
  readNumber(w, item, "speed", M.markSpeed, F, -5, 5, " (screen widths a second; below 0 runs backwards)");
  readNumber(w, item, "spacing", M.markSpacing, F, 0.005, 2);
  readTimeOrWord(w, item, "reverseAt", M.reverseAt, F);
  M.markKind = kind;
  // The marks open with the line for now; a "runAt" further down replaces this time.
  M.openAt = at;
  M.followFrom = L.followFrom;
  M.followTo = L.followTo;
  M.followSegments = L.followSegments;
  readNumber(w, item, "tail", M.tail, F, 0, 1, " (screen widths)");
  double runAt = -1, stopAt = -1;
  readTimeOrWord(w, item, "runAt", runAt, F);
  // The marks can start later than the pipe is drawn: "runAt" moves both their opening and their
  // fade-in, and leaves the line's own time alone.
  if (runAt >= 0) {
    M.openAt = M.fadeInAt = runAt;
    addMoment(d, runAt, name + " starts", plusKey(key, "runAt"));
  }
  readTimeOrWord(w, item, "stopAt", stopAt, F);
  if (stopAt >= 0) {
    // Stopping is stored as a change of kind 3 to the value 0, spread over 0.6 seconds from
    // stopAt, so the marks slow down and don't halt at once.
    PartChange stop;
    stop.kind = 3;
    stop.value = 0;
    stop.at = stopAt;
    stop.seconds = 0.6;
    M.changes.push_back(stop);
    addMoment(d, stopAt, name + " stops", plusKey(key, "stopAt"));
  }
  addMoment(d, at, name, plusKey(key, "at"));
  const double reverseAt = d.parts[std::size_t(m)].reverseAt;
  if (reverseAt >= 0) addMoment(d, reverseAt, name + " reverses", plusKey(key, "reverseAt"));
  // Further changes in the description go to the line and the marks together, so the two stay in
  // step.
  readPartChanges(w, c, item, {{line, std::nan("")}, {m, 0.65}}, {line, m}, m, none, F, name, key);
}

}  // namespace

void readFlowKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  const std::vector<const JsonValue*> items = objectOrList(&value);
  // For a single object, objectOrList hands back the value itself, so a first pointer that differs
  // from &value shows that a list was written. A list puts the index into the key, as in {"flow",
  // "1"}; a single object has just {"flow"}.
  const bool list = !items.empty() && items.front() != &value;
  // Stops as soon as the drawing's points are over their limit, as further flows could not be
  // drawn either.
  for (std::size_t i = 0; i < items.size() && !pointsOver(c); ++i) {
    std::vector<std::string> key{"flow"};
    if (list) key.push_back(std::to_string(i));
    readFlow(w, c, *items[i], path, key);
  }
  c.currentPart = 0;
}

// Makes the wrong words, their strike and the right words as separate parts, because each is
// coloured, timed and dimmed by itself. All parts are added before references into the parts
// vector are taken at the end.
void readMythKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path) {
  Drawing& d = c.drawing;
  const std::string P = path + ".myth";
  if (value.kind != JsonObject) {
    addError(w, P,
             "should be { \"wrong\": \"MAKES HEAT\", \"right\": \"MOVES HEAT\", \"strike\": \"doesn't\", \"replace\": "
             "\"moves\" }");
    return;
  }
  warnUnknownKeys(w, value, P, keys::kMyth);
  std::string wrong, right;
  readText(w, value, "wrong", wrong, P);
  readText(w, value, "right", right, P);
  DrawingPoint place{0, 0};
  // The comparisons are negated so that NaN fails them too. A place that can't be read or lies too
  // far out falls back to the origin.
  if (const JsonValue* p = value.find("place"))
    if (!readPoint(*p, place) || !(std::abs(place[0]) <= kMaxDrawingCoordinate) ||
        !(std::abs(place[1]) <= kMaxDrawingCoordinate))
      place = {0, 0};
  double size = 0.04, at = -1, strike = -1, replace = -1;
  readNumber(w, value, "textSize", size, P, 0.005, 0.5);
  readTimeOrWord(w, value, "at", at, P);
  readTimeOrWord(w, value, "strike", strike, P);
  readTimeOrWord(w, value, "replace", replace, P);
  std::array<double, 3> accent{0.84, 0.25, 0.17}, rightColour{0, 0, 0};
  readColour(w, value, "accent", accent, P);
  const bool ownRight = readColour(w, value, "rightColor", rightColour, P);
  bool swap = false;
  readBool(w, value, "swap", swap, P);
  // The stroke width follows the text, but is at least the drawing's line width: text of 0.04
  // gives 0.0032. A given "width" replaces the result.
  double width = std::max(0.08 * size, d.lineWidth);
  readNumber(w, value, "width", width, P, 0.0005, 0.1);
  // An empty "wrong" is reported without returning, so the right words are still drawn.
  if (wrong.empty()) addError(w, P, "needs \"wrong\" (the idea to strike through)");

  // The 8 extra points cover the two of the strike line with some to spare. The check comes before
  // any part is added.
  const uint64_t textPoints = letteringPointCount(wrong, c.handLettering, c.heavyLettering) +
                              letteringPointCount(right, c.handLettering, c.heavyLettering) + 8;
  if (!drawingPointsFit(w, c, path, textPoints)) return;
  const int32_t wrongPart = addPart(w, c, "wrong", nullptr, "", P);
  c.currentPart = wrongPart;
  DrawingLines lines = textLinesAt(c, wrong, size, place[0], place[1]);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // The bounds are measured here because the lines are moved away in the next step; the strike is
  // laid out from them later.
  const bool bounded = linesBounds(lines, minX, minY, maxX, maxY);
  addStrokes(c, std::move(lines), width, at >= 0 ? at : -1, at >= 0 ? 0.6 : -1);
  // This part is made even when no strike is drawn, so its index is valid for the dimming and
  // leaving below.
  const int32_t strikePart = addPart(w, c, "strike", nullptr, "", P);
  setPartColour(d.parts, strikePart, accent);
  // A replacement without a "strike" time still crosses out the wrong words, at the moment of the
  // replacement.
  if ((strike >= 0 || replace >= 0) && bounded) {
    const double cy = (minY + maxY) / 2;
    c.currentPart = strikePart;
    // The strike overshoots the words by 0.4 of their size at both ends and slants a little. Text
    // of 0.04 gives 0.016 on either side, and a rise from 0.0032 below the middle to 0.0048 above
    // it.
    addStrokes(c, DrawingLines{{{minX - 0.4 * size, cy - 0.08 * size}, {maxX + 0.4 * size, cy + 0.12 * size}}},
               1.3 * width, strike >= 0 ? strike : replace, 0.35);
  }
  if (!right.empty()) {
    const int32_t rightPart = addPart(w, c, "right", nullptr, "", P);
    if (ownRight) setPartColour(d.parts, rightPart, rightColour);
    c.currentPart = rightPart;
    // With "swap" the right words take the very place of the wrong ones; otherwise they go 1.9
    // sizes lower, which is 0.076 for text of 0.04.
    const double y = swap ? place[1] : place[1] - 1.9 * size;
    addStrokes(c, textLinesAt(c, right, size, place[0], y), width, replace >= 0 ? replace : -1,
               replace >= 0 ? 0.6 : -1);
  }
  c.currentPart = 0;
  if (replace >= 0) {
    DrawingPart& wp = d.parts[std::size_t(wrongPart)];
    DrawingPart& sp = d.parts[std::size_t(strikePart)];
    // Swapped words share one place, so the wrong words and their strike have to leave when the
    // right ones come. Side by side they stay readable but dimmed, the strike less than the words.
    if (swap) {
      wp.leaveAt = sp.leaveAt = replace;
    } else {
      wp.dimAt = sp.dimAt = replace;
      wp.dimLevel = 0.35;
      sp.dimLevel = 0.5;
    }
  }
  addMoment(d, at, "myth: " + wrong, {"myth", "at"});
  addMoment(d, strike, "strike " + wrong, {"myth", "strike"});
  addMoment(d, replace, "right: " + right, {"myth", "replace"});
}

}  // namespace deduv
