// Chapters and overviews: "chapters" reorders the camera stops chapter by
// chapter with the transition into each; a chapter may end on an overview
// of everything near its stops with its title card above it, and the scene
// may end on an overview of the whole world.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "camera_steps.h"
#include "deduv/transition_textures.h"
#include "scene/fields.h"
#include "scene/times.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Reads chapters and overviews from the scene's JSON and turns them into camera stops, title cards
// and a chapter list. readChapters stores starts as positions in the stops' original order, so
// orderByChapter has to run after it, rebuilding the entries and slipping in chapter overviews.
// placeOverviews then sizes those overviews around what lies near their stops and may append the
// closing one. buildChapterList comes last, as it looks up places in the finished w.stops.
// CameraReading carries the state between the steps.
const char* const kTransitionSpellings[][3] = {
    {"move", "none", nullptr},
    {"curtain", nullptr, nullptr},
    {"edge-wipe", "edgewipe", nullptr},
    {"cut", nullptr, nullptr},
    {"wipe", "erase", nullptr},
    {"center-punch", "centre-punch", "punch"},
    {"edge-roll", "edgeroll", "roll"},
    {"fly-through", "flythrough", "fly"},
};

// Half the width of a chapter's title card of n bytes.
double titleHalfWidth(bool letters, double size, std::size_t n) {
  // n counts bytes, so letters outside ASCII count more than once. Ten bytes at size 0.062 give
  // 0.45 with letters and about 0.223 without.
  return letters ? (double(n) * 0.8 + 1) * 0.5 * size / 0.62 : 0.36 * size * double(n);
}

// Boxes start inverted, with minimums at 1e30 and maximums at -1e30, so the first thing added sets
// all four sides.
void grow(SceneBox& b, double minX, double maxX, double minY, double maxY) {
  b.minX = std::min(b.minX, minX);
  b.maxX = std::max(b.maxX, maxX);
  b.minY = std::min(b.minY, minY);
  b.maxY = std::max(b.maxY, maxY);
}

// What an empty box shows: one screen.
SceneBox orDefault(const SceneBox& b) {
  // Still inverted means nothing was added.
  if (b.minX > b.maxX || b.minY > b.maxY) return {-0.5, 0.5, -0.28, 0.28};
  return b;
}

// Only a shell with a travel of 1.5 seconds: its place and box stay unset until placeOverviews
// fills them in.
StopEntry overviewEntry(const std::string& name, const std::string& path) {
  StopEntry e;
  e.stop.name = name;
  e.stop.overview = true;
  e.travel = 1.5;
  e.path = path;
  return e;
}

// A chapter's "start": a stop's name (the last of that name, names keyed
// lower-cased) or its number.
int32_t chapterStart(const JsonValue& start, const std::unordered_map<std::string, int32_t>& stopNamed,
                     int32_t count) {
  if (start.kind == JsonText) {
    const auto found = stopNamed.find(lowerCase(start.text));
    return found == stopNamed.end() ? -1 : found->second;
  }
  // Numbers count from 0 and are rounded, so 1.6 means stop 2. Anything outside the list, or not
  // finite, gives -1.
  if (start.kind == JsonNumber && std::isfinite(start.number)) {
    const double r = std::round(start.number);
    if (r >= 0 && r <= count - 1) return int32_t(r);
  }
  return -1;
}

void readChapterOverview(World& w, const JsonValue& item, ChapterRecord& c) {
  // The entry is made even when the chapter has no \"overview\", but orderByChapter uses it only
  // if hasOverview is set.
  c.overview = overviewEntry(c.name + " overview", c.path + ".overview");
  const JsonValue* o = item.find("overview");
  if (!o) return;
  const std::string& P = c.overview.path;
  if (o->kind == JsonBool) {
    c.hasOverview = o->boolean;
  } else if (o->kind == JsonObject) {
    c.hasOverview = true;
    warnUnknownKeys(w, *o, P, keys::kChapterOverview);
    readStopTimes(w, *o, c.overview);
    readNumber(w, *o, "margin", c.overviewMargin, P, 0, 2, " (screen widths)");
  } else {
    addError(w, P, "should be true or { \"arrive\", \"hold\", \"travel\", \"margin\" }");
  }
}

void readChapterTransition(World& w, const JsonValue& item, ChapterRecord& c) {
  const JsonValue* t = item.find("transition");
  if (!t) return;
  const std::string P = c.path + ".transition";
  std::string style;
  if (t->kind == JsonText) {
    style = t->text;
  } else if (t->kind == JsonObject) {
    warnUnknownKeys(w, *t, P, keys::kChapterTransition);
    readText(w, *t, "style", style, P);
    readNumber(w, *t, "duration", c.transitionSeconds, P, 0, 10, " (seconds)");
  } else {
    addError(w, P, "should be a transition name, or { \"style\", \"duration\" }");
    return;
  }
  // A duration without a style is kept and goes with whichever transition orderByChapter picks.
  if (style.empty()) return;
  const int32_t id = chapterTransitionId(style);
  // An unknown name is reported and c.transition left as it was; orderByChapter replaces a
  // negative one with the default.
  if (id < 0)
    addError(w, P,
             "\"" + style +
                 "\" isn't a chapter transition; use \"curtain\", \"center-punch\", \"fly-through\", \"edge-roll\", "
                 "\"edge-wipe\", \"wipe\", \"cut\" or \"move\"");
  else c.transition = id;
}

// Every stroke point in its place, widened by the pen.
void growByDrawing(SceneBox& box, const Drawing& d) {
  const double pen = d.lineWidth;
  for (const DrawingLine& stroke : d.strokes)
    for (const DrawingPoint& p : stroke)
      grow(box, p[0] + d.x - pen, p[0] + d.x + pen, p[1] + d.y - pen, p[1] + d.y + pen);
}

void growByMarks(SceneBox& box, const PathPiece& p) {
  for (const PathMark& m : p.marks) grow(box, m.x - m.size, m.x + m.size, m.y - m.size, m.y + m.size);
}

}  // namespace

// Ignores case and treats spaces and underscores as hyphens, so \"Edge Wipe\" and \"edge_wipe\"
// both match \"edge-wipe\". Returns -1 for an unknown name.
int32_t chapterTransitionId(const std::string& name) {
  std::string key = lowerCase(name);
  for (char& ch : key)
    if (ch == ' ' || ch == '_') ch = '-';
  // The id is the row in kTransitionSpellings, so the rows can't be reordered without changing the
  // numbers in orderByChapter: 1 is curtain, 3 cut, 4 wipe, 7 fly-through. The null check skips
  // the rows' unused places.
  for (int32_t id = 0; id < 8; ++id)
    for (const char* n : kTransitionSpellings[id])
      if (n && key == n) return id;
  return -1;
}

// Uses straight-line distance, unlike chapterBoxes, which measures with frameDistance. The earlier
// stop wins a tie, and an empty table gives -1.
int32_t nearestStop(const std::vector<StopPlace>& table, double x, double y) {
  int32_t best = -1;
  double bestDistance = 0;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const double d = std::hypot(table[k].x - x, table[k].y - y);
    if (best < 0 || d < bestDistance) {
      best = int32_t(k);
      bestDistance = d;
    }
  }
  return best;
}

std::vector<SceneBox> chapterBoxes(const World& w, const std::vector<StopPlace>& table,
                                   const std::vector<int32_t>& chapters, std::size_t count) {
  // A chapter with nothing near its stops keeps this inverted box; callers pass it through
  // orDefault.
  std::vector<SceneBox> boxes(count, SceneBox{1e30, -1e30, 1e30, -1e30});
  if (table.empty() || count == 0) return boxes;
  // A thing belongs to the stop whose 16:9 frame it sits deepest in.
  const NearestPoints stops = stopPoints(table);
  for (const Piece& p : w.pieces) {
    const int32_t k = stops.nearest(p.x, p.y, frameDistance);
    // chapters runs parallel to table and gives each stop's chapter. Things whose stop has no
    // chapter in range are left out of every box.
    if (k < 0 || std::size_t(k) >= chapters.size()) continue;
    const int32_t c = chapters[std::size_t(k)];
    if (c < 0 || std::size_t(c) >= count) continue;
    double cx, cy, hw, hh;
    p.footprint(cx, cy, hw, hh);
    grow(boxes[std::size_t(c)], cx - hw, cx + hw, cy - hh, cy + hh);
  }
  // Drawings belong by their place and add their stroke points widened by
  // the pen.
  for (const Drawing& d : w.drawings) {
    const int32_t k = stops.nearest(d.x, d.y, frameDistance);
    if (k < 0 || std::size_t(k) >= chapters.size()) continue;
    const int32_t c = chapters[std::size_t(k)];
    if (c < 0 || std::size_t(c) >= count) continue;
    growByDrawing(boxes[std::size_t(c)], d);
  }
  // A route belongs to the chapter of the stop it starts from (by its start
  // point when that is no stop) and adds its marks, each widened by its size.
  for (const PathPiece& p : w.paths) {
    const int32_t k = p.fromStop >= 0 ? p.fromStop : stops.nearest(p.fromX, p.fromY, frameDistance);
    if (k < 0 || std::size_t(k) >= chapters.size()) continue;
    const int32_t c = chapters[std::size_t(k)];
    if (c < 0 || std::size_t(c) >= count) continue;
    growByMarks(boxes[std::size_t(c)], p);
  }
  return boxes;
}

SceneBox stopPieceBounds(const World& w, const std::vector<StopPlace>& table, const std::vector<int32_t>& chapters,
                         int32_t c) {
  SceneBox b{1e30, -1e30, 1e30, -1e30};
  if (c >= 0) {
    // A count of c + 1 is the smallest that still has a box for chapter c.
    b = chapterBoxes(w, table, chapters, std::size_t(c) + 1)[std::size_t(c)];
  } else {
    // A negative c takes in the whole world, whichever stop or chapter a thing is near.
    for (const Piece& p : w.pieces) {
      double cx, cy, hw, hh;
      p.footprint(cx, cy, hw, hh);
      grow(b, cx - hw, cx + hw, cy - hh, cy + hh);
    }
    for (const Drawing& d : w.drawings) growByDrawing(b, d);
    for (const PathPiece& p : w.paths) growByMarks(b, p);
  }
  return orDefault(b);
}

void readOverview(World& w, const JsonValue* camera, CameraReading& cam) {
  // Filled in before the early return, so the name, path and travel are set even when the overview
  // isn't asked for. camera may be null.
  cam.whole = overviewEntry("overview", "camera.overview");
  const JsonValue* o = camera ? camera->find("overview") : nullptr;
  if (!o) return;
  const std::string& P = cam.whole.path;
  if (o->kind == JsonBool) {
    cam.wholeOverview = o->boolean;
    return;
  }
  if (o->kind != JsonObject) {
    addError(w, P, "should be true or an object { \"arrive\": ..., \"hold\": ... }");
    return;
  }
  cam.wholeOverview = true;
  warnUnknownKeys(w, *o, P, keys::kOverview);
  readStopTimes(w, *o, cam.whole);
  readNumber(w, *o, "margin", cam.overviewMargin, P, 0, 2, " (screen widths)");
  readEase(w, *o, P, cam.whole.stop.smooth);
  if (const JsonValue* c = o->find("chapters")) {
    if (c->kind == JsonBool) cam.overviewChapters = c->boolean;
    else addError(w, P + ".chapters", "should be true or false");
  }
}

void readChapters(World& w, const JsonValue& root, CameraReading& cam) {
  const JsonValue* list = root.find("chapters");
  if (!list) return;
  if (list->kind != JsonList) {
    addError(w, "chapters",
             "should be a list [ { \"name\", \"title\", \"start\": <stop>, \"overview\": ..., \"transition\": ... } ]");
    return;
  }
  std::unordered_map<std::string, int32_t> stopNamed;
  // These numbers refer to the stops as listed, before orderByChapter moves them. A repeated name
  // points to its last stop, as later entries overwrite earlier ones.
  for (std::size_t k = 0; k < cam.entries.size(); ++k) stopNamed[lowerCase(cam.entries[k].stop.name)] = int32_t(k);
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& item = list->items[i];
    const std::string base = "chapters[" + std::to_string(i) + "]";
    if (item.kind != JsonObject) {
      addError(w, base, "should be an object { ... }");
      continue;
    }
    ChapterRecord c;
    // The default name counts from 1 while the path counts from 0: the first item is \"chapter 1\"
    // at \"chapters[0]\".
    c.name = "chapter " + std::to_string(i + 1);
    c.path = base;
    const JsonValue* name = item.find("name");
    if (name && name->kind == JsonText && !name->text.empty()) {
      c.name = name->text;
      c.path = namedPath(base, name->text);
    }
    warnUnknownKeys(w, item, c.path, keys::kChapter);
    // The text goes into a throwaway, so the numbered default name stays.
    if (name && name->kind != JsonText) {
      std::string ignored;
      readText(w, item, "name", ignored, c.path);
    }
    readText(w, item, "title", c.title, c.path);

    const JsonValue* start = item.find("start");
    // Only the first item may leave out its start, which then means stop 0.
    if (!start && i > 0) {
      addError(w, c.path, "needs \"start\": the name of its first stop");
      continue;
    }
    c.start = start ? chapterStart(*start, stopNamed, int32_t(cam.entries.size())) : 0;
    if (c.start < 0) {
      addError(w, c.path + ".start",
               "should name the chapter's first stop (a name in camera.stops, or its number from 0)");
      continue;
    }
    // Tests the accepted chapters rather than i, because earlier items may have been skipped. A
    // first chapter that starts elsewhere is reported but still kept.
    if (cam.chapters.empty()) {
      if (c.start != 0) addError(w, c.path + ".start", "the first chapter should start at the first stop");
    } else if (c.start <= cam.chapters.back().start) {
      // Starts have to rise strictly, since orderByChapter takes each chapter's stops as running
      // up to the next one's start.
      addError(w, c.path + ".start",
               "starts at or before the chapter before it: list chapters in the order the camera visits them");
      continue;
    }
    readChapterOverview(w, item, c);
    readChapterTransition(w, item, c);
    cam.chapters.push_back(std::move(c));
  }
}

void orderByChapter(World& w, CameraReading& cam) {
  // Without chapters the stops stay exactly as they were read.
  if (cam.chapters.empty()) return;
  const bool whiteboard = w.look == "whiteboard";
  std::vector<StopEntry> ordered;
  const std::size_t n = cam.chapters.size();
  for (std::size_t c = 0; c < n; ++c) {
    ChapterRecord& ch = cam.chapters[c];
    // Chapters without a transition of their own wipe on the whiteboard and use the curtain
    // elsewhere.
    if (ch.transition < 0) ch.transition = whiteboard ? 4 : 1;
    // The whiteboard has no deduv sheet to curtain or roll: it wipes.
    if (whiteboard && isDeduvChapterTransition(ch.transition)) ch.transition = 4;
    // A negative duration means none was given, so each style gets its usual length; 26.0 / 24.0
    // is about 1.083 seconds.
    if (ch.transitionSeconds < 0) {
      switch (ch.transition) {
        case 4: ch.transitionSeconds = 0.8; break;
        case 3: ch.transitionSeconds = 0; break;
        case 7: ch.transitionSeconds = 1.6; break;
        case 1: case 2: case 5: case 6: ch.transitionSeconds = 26.0 / 24.0; break;
        default: break;  // a move keeps the stop's own travel
      }
    }
    // Six stops with chapters starting at 0 and 4, the first with an overview, come out as 0, 1,
    // 2, 3, overview, 4, 5.
    const std::size_t first = std::size_t(ch.start);
    const std::size_t end = c + 1 < n ? std::size_t(cam.chapters[c + 1].start) : cam.entries.size();
    for (std::size_t k = first; k < end; ++k) {
      StopEntry e = cam.entries[k];
      e.stop.chapter = int32_t(c);
      // The transition belongs to the move into a chapter, so only its first stop carries it, and
      // the opening chapter has no move into it. A duration still negative leaves the stop's own
      // travel.
      if (k == first && c > 0) {
        e.stop.transition = ch.transition;
        if (ch.transitionSeconds >= 0) e.travel = ch.transitionSeconds;
      }
      ordered.push_back(std::move(e));
    }
    if (ch.hasOverview) {
      StopEntry e = ch.overview;
      e.stop.chapter = int32_t(c);
      ordered.push_back(std::move(e));
    }
  }
  cam.entries = std::move(ordered);
}

void placeOverviews(World& w, CameraReading& cam) {
  const bool letters = w.letterTitles;
  // Needs cam.table and cam.tableChapters filled in, as they decide which chapter each thing
  // counts towards.
  const std::vector<SceneBox> boxes = chapterBoxes(w, cam.table, cam.tableChapters, cam.chapters.size());
  for (StopEntry& e : cam.entries) {
    const int32_t c = e.stop.chapter;
    if (!e.stop.overview || c < 0 || std::size_t(c) >= cam.chapters.size()) continue;
    const ChapterRecord& ch = cam.chapters[std::size_t(c)];
    SceneBox b = orDefault(boxes[std::size_t(c)]);
    const double margin = ch.overviewMargin;
    if (!ch.title.empty()) {
      ChapterTitle t;
      t.text = ch.title;
      // The title grows with the view, at 4.2% of the box's width or of its height times kWide,
      // whichever is larger, and never under 0.02. A box 2 wide and low enough for its width to
      // count gives 0.084.
      t.size = std::max(0.042 * std::max((b.maxY - b.minY) * kWide, b.maxX - b.minX), 0.02);
      t.x = (b.minX + b.maxX) / 2;
      t.y = b.maxY + margin / 2 + t.size * (letters ? 1.25 : 0.9);
      t.chapter = c;
      const double hw = titleHalfWidth(letters, t.size, t.text.size());
      // The box is stretched to take in the title before the stop is framed, so the title isn't
      // cut off.
      b.minX = std::min(b.minX, t.x - hw);
      b.maxX = std::max(b.maxX, t.x + hw);
      b.maxY = t.y + t.size * (letters ? 1.1 : 0.75);
      w.chapterTitles.push_back(std::move(t));
    }
    // The stop looks at the middle of the box, with the margin added on both sides.
    e.stop.x = (b.minX + b.maxX) / 2;
    e.stop.y = (b.minY + b.maxY) / 2;
    e.stop.boxWidth = b.maxX - b.minX + 2 * margin;
    e.stop.boxHeight = b.maxY - b.minY + 2 * margin;
  }

  if (!cam.wholeOverview) return;
  const double m = cam.overviewMargin;
  StopEntry e = cam.whole;
  SceneBox b = stopPieceBounds(w, cam.table, cam.tableChapters, -1);
  if (cam.overviewChapters && !cam.chapters.empty()) {
    // Relies on the loop above having added the titles, which is why the whole-world overview is
    // worked out afterwards.
    for (const ChapterTitle& t : w.chapterTitles) {
      const double hw = titleHalfWidth(letters, t.size, t.text.size());
      grow(b, t.x - hw, t.x + hw, t.y - 0.75 * t.size, t.y + 0.75 * t.size);
    }
    // The largest zoom at which both sides fit a 16:9 frame. A box 4 by 1 with a margin of 0.1
    // gives the smaller of 0.469 and 0.238; a smallest picture of 0.25 then takes about 6% of the
    // width, under the 8% needed.
    const double zoom = std::min(0.5625 / std::max(b.maxY - b.minY + 2 * m, 0.000001),
                                 1 / std::max(b.maxX - b.minX + 2 * m, 0.000001));
    double smallest = INFINITY;
    for (const Piece& p : w.pieces)
      if (!p.picture.empty() && !p.hasOutline) smallest = std::min(smallest, p.size);
    // Without any plain picture the share is 0, which also fails the test below.
    const bool hasPicture = std::isfinite(smallest);
    w.wholeWorldShare = hasPicture ? smallest * zoom : 0;
    if (!hasPicture || w.wholeWorldShare < 0.08) {
      // The warning is only for someone who set times that now go unused; either way the return
      // leaves the closing overview out.
      if (cam.whole.arriveGiven || cam.whole.holdGiven)
        addWarning(w, "camera.overview",
                   "the whole world would be too small to read (its smallest picture " +
                       numberText(std::round(w.wholeWorldShare * 1000) / 10) +
                       " % of the frame's width), so the video ends on the last chapter's overview; its \"hold\" / "
                       "\"arrive\" isn't used");
      return;
    }
    w.endsOnWholeWorld = true;
    e.stop.name = "end: the whole world";
    // A chapter of -1 makes buildChapterList pass over this stop.
    e.stop.chapter = -1;
  }
  e.stop.x = (b.minX + b.maxX) / 2;
  e.stop.y = (b.minY + b.maxY) / 2;
  e.stop.boxWidth = b.maxX - b.minX + 2 * m;
  e.stop.boxHeight = b.maxY - b.minY + 2 * m;
  cam.entries.push_back(std::move(e));
}

void buildChapterList(World& w, const CameraReading& cam) {
  const std::size_t n = cam.chapters.size();
  std::vector<bool> firstFound(n, false);
  for (const ChapterRecord& ch : cam.chapters) {
    ChapterInfo info;
    info.name = ch.name;
    info.title = ch.title;
    info.transition = ch.transition;
    // A move without a duration is still negative here and is listed as 0.
    info.transitionSeconds = std::max(ch.transitionSeconds, 0.0);
    w.chapters.push_back(std::move(info));
  }
  for (std::size_t k = 0; k < w.stops.size(); ++k) {
    const CameraStop& s = w.stops[k];
    if (s.chapter < 0 || std::size_t(s.chapter) >= n) continue;
    // w.chapters has to be empty on entry, because chapter numbers index it directly.
    ChapterInfo& info = w.chapters[std::size_t(s.chapter)];
    if (s.overview) {
      if (info.overviewStop < 0) info.overviewStop = int32_t(k);
    } else if (!firstFound[std::size_t(s.chapter)] && (k == 0 || w.stops[k - 1].chapter != s.chapter)) {
      info.firstStop = int32_t(k);
      firstFound[std::size_t(s.chapter)] = true;
    }
  }
}

}  // namespace deduv
