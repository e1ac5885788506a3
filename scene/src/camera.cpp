// The camera step of a scene read: stops (with their subjects fitted),
// chapters and overviews, caption links, and the timing that settles when
// the camera is where, and how long the video runs.
#include "scene/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>

#include "camera_steps.h"
#include "scene/fields.h"
#include "scene/paths.h"
#include "scene/times.h"
#include "piece_passes.h"

namespace deduv {
namespace {

// "rack" is optional, and without it the stop's defaults stand. Inside it "to" and "at" are both
// required, and each is checked by itself so that one read reports both when both are missing.
void readRack(World& w, const JsonValue& o, const std::string& P, CameraStop& s) {
  const JsonValue* r = o.find("rack");
  if (!r) return;
  const std::string R = P + ".rack";
  if (r->kind != JsonObject) {
    addError(w, R, "should be { \"to\": 1, \"at\": {\"word\": \"record\"}, \"duration\": 0.8 }");
    return;
  }
  warnUnknownKeys(w, *r, R, keys::kRack);
  if (!r->find("to")) addError(w, R, "needs \"to\": the depth to bring into focus");
  else readNumber(w, *r, "to", s.rackTo, R, -50, 5);
  if (!r->find("at")) addError(w, R, "needs \"at\": when the focus starts to move");
  else readTime(w, *r, "at", s.rackAt, R);
  readNumber(w, *r, "duration", s.rackSeconds, R, 0.05, 30, " (seconds)");
}

void readDrift(World& w, const JsonValue& o, const std::string& P, CameraStop& s) {
  const JsonValue* d = o.find("drift");
  if (!d) return;
  bool ok = d->kind == JsonList && d->items.size() == 2;
  for (std::size_t i = 0; ok && i < 2; ++i) {
    const JsonValue& v = d->items[i];
    ok = v.kind == JsonNumber && std::fabs(v.number) <= 1;  // refuses nan as well
  }
  if (!ok) {
    addError(w, P + ".drift", "should be [x, y]: how far the camera drifts over the hold (screen widths, each -1 to 1)");
    return;
  }
  s.driftX = d->items[0].number;
  s.driftY = d->items[1].number;
}

void readStop(World& w, const JsonValue& o, std::size_t i, StopEntry& e, std::unique_ptr<PieceNames>& names) {
  CameraStop& s = e.stop;
  const std::string base = "camera.stops[" + std::to_string(i) + "]";
  s.name = "stop " + std::to_string(i + 1);
  e.path = base;
  // The name is settled before the other keys are read, because the path built from it heads the
  // messages below. Without a usable name the stop is called by its place, "stop 1" for index 0.
  if (const JsonValue* n = o.find("name"); n && n->kind == JsonText && !n->text.empty()) {
    s.name = n->text;
    e.path = namedPath(base, n->text);
  }
  const std::string& P = e.path;
  warnUnknownKeys(w, o, P, keys::kStop);
  // A name of the wrong kind goes through readText only now, when the path is ready; what it reads
  // is thrown away and the numbered name stays.
  if (const JsonValue* n = o.find("name"); n && n->kind != JsonText) {
    std::string ignored;
    readText(w, o, "name", ignored, P);
  }
  readText(w, o, "stage", e.stageName, P);
  readNumber(w, o, "focus", s.focus, P, -50, 5, " (the depth in focus here)");
  readRack(w, o, P, s);
  // Keeps a pointer into the parsed JSON, not a copy, so the JSON must outlive the entry, which
  // readCamera hands on to its caller.
  if (const JsonValue* d = o.find("depthScene")) e.depthSceneJson = d;
  if (const JsonValue* sc = o.find("scene"); sc && (sc->kind != JsonText || sc->text.empty()))
    addError(w, P + ".scene", "should be the scene's name (a word, the same on each of its stops)");
  readNumber(w, o, "push", s.push, P, -0.5, 1);
  readDrift(w, o, P, s);
  readNumber(w, o, "x", s.x, P, -1000, 1000, " (screens)");
  readNumber(w, o, "y", s.y, P, -1000, 1000, " (screens)");
  readNumber(w, o, "zoom", s.zoom, P, 0.01, 100);
  readNumber(w, o, "rotation", s.rotation, P, -360, 360, " (degrees)");
  std::string subject;
  if (readText(w, o, "subject", subject, P) && !subject.empty()) {
    // Later stops reuse these lists, which hold places in the scene's pieces and drawings, so
    // neither may be reordered while stops are read.
    if (!names) names = std::make_unique<PieceNames>(w);
    fitSubjectTo(w, o, P, subject, s, *names);
  }
  readStopTimes(w, o, e);
  readEase(w, o, P, s.smooth);
}

void readStops(World& w, const JsonValue& camera, std::vector<StopEntry>& entries) {
  const JsonValue* stops = camera.find("stops");
  if (!stops) return;
  if (stops->kind != JsonList) {
    addError(w, "camera.stops", "should be a list [ ... ]");
    return;
  }
  std::unique_ptr<PieceNames> names;  // made for the first subject
  for (std::size_t i = 0; i < stops->items.size(); ++i) {
    const JsonValue& o = stops->items[i];
    // i counts skipped entries too, so paths and default names follow the file while entries may
    // be shorter.
    if (o.kind != JsonObject) {
      addError(w, "camera.stops[" + std::to_string(i) + "]", "should be an object { ... }");
      continue;
    }
    StopEntry e;
    readStop(w, o, i, e, names);
    entries.push_back(std::move(e));
  }
}

// Computed times stop at the longest time a scene may name, so a long
// chain of holds cannot run the video's length (and every loop over it)
// away.
double bounded(double t) { return std::min(t, kMaxSceneSeconds); }

// Goes through the stops in order, since an arrival that isn't given is the previous stop's leave
// plus this one's travel. With nothing given but a travel of 1, the first stop runs from 0 to 3
// and the second arrives at 4; if the second gives an arrival of 10, the first stays until 9. Sums
// go through clip, which caps them and remembers that it did, so one warning covers the whole
// camera.
void timeStops(World& w, std::vector<StopEntry>& entries) {
  const double eps = 0.000000001;
  bool clipped = false;
  auto clip = [&](double t) {
    if (t > kMaxSceneSeconds) clipped = true;
    return bounded(t);
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    StopEntry& e = entries[i];
    CameraStop& s = e.stop;
    if (i == 0) {
      if (!e.arriveGiven) s.arrive = 0;
    } else if (!e.arriveGiven) {
      s.arrive = clip(entries[i - 1].stop.leave + e.travel);
    }
    const StopEntry* next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
    if (e.holdGiven) s.leave = clip(s.arrive + e.hold);
    else if (next) s.leave = next->arriveGiven ? next->stop.arrive - next->travel : clip(s.arrive + 3);
    else s.leave = -1;  // never, until the duration is known
    // A next stop that arrives sooner than its travel allows leaves no time
    // here, even when that would be before 0 s.
    const bool never = !e.holdGiven && !next;
    if (!never && s.leave < s.arrive - eps) {
      addError(w, e.path,
               "arrives at " + secondsText(s.arrive) + " but has to leave at " + secondsText(s.leave) + " to reach " +
                   next->stop.name + " at " + secondsText(next->stop.arrive) + " (travel " +
                   secondsText(next->travel) +
                   "): give it an earlier \"arrive\", or the next stop a later \"arrive\" or a shorter \"travel\"");
      s.leave = s.arrive;
    }
    if (i > 0) {
      const CameraStop& prev = entries[i - 1].stop;
      // A given hold can outrun a given arrival: a stop that holds from 0 to 5 clashes with a next
      // one arriving at 4. Travel isn't counted in this test.
      if (prev.leave >= 0 && s.arrive < prev.leave - eps)
        addError(w, e.path,
                 "arrives at " + secondsText(s.arrive) + ", before " + prev.name + " leaves (" +
                     secondsText(prev.leave) + ")");
    }
  }
  if (clipped)
    addWarning(w, "camera",
               "the stops' times run past " + numberText(kMaxSceneSeconds) + " s; the camera stops there");
}

// Needs at least one entry, which readCamera makes sure of, and runs after timeStops so that the
// last leave is settled or still marked -1. The computed length is the latest of the camera's end
// (3 s after the last arrival when no hold is given), the last word's end plus 1 s, and each
// piece's finished entrance plus 1 s. A last stop arriving at 8 gives 11; a last word ending at
// 12.5 raises it to 13.5.
void settleDuration(World& w, const JsonValue& root, std::vector<StopEntry>& entries) {
  CameraStop& last = entries.back().stop;
  double computed = last.leave >= 0 ? last.leave : last.arrive + 3;
  if (!w.words.empty()) computed = std::max(computed, w.words.back().end + 1);
  for (const Piece& p : w.pieces) {
    prefetchPieceAhead(w.pieces, p);
    const double end = p.appear >= 0 ? p.appear + p.flat.enterFrames : 0;
    computed = std::max(computed, end + 1);
  }
  double duration = bounded(computed);
  if (root.find("duration")) {
    // A refused "duration" leaves the shortest video (the scene has an error).
    duration = 0;
    double given = 0;
    // A usable "duration" replaces the computed one even when it is shorter.
    if (readTime(w, root, "duration", given, "")) {
      if (given <= 0) addError(w, "duration", "should be more than 0");
      else duration = given;
    }
  }
  // An open last stop now stays to the end of the video, or leaves on arrival if the video ends
  // before it gets there.
  if (last.leave < 0) last.leave = std::max(duration, last.arrive);
  w.duration = std::max(duration, 1.0 / 24.0);
}

}  // namespace

// Whether arrive and hold were given is kept beside their values, since timeStops must tell a
// given 0 from an absent one. Travel needs no such mark: its value is used as it stands.
void readStopTimes(World& w, const JsonValue& o, StopEntry& e) {
  const std::string& P = e.path;
  e.arriveGiven = readTime(w, o, "arrive", e.stop.arrive, P);
  e.holdGiven = readNumber(w, o, "hold", e.hold, P, 0, 100000, " (seconds)");
  readNumber(w, o, "travel", e.travel, P, 0, 600, " (seconds)");
}

void readEase(World& w, const JsonValue& o, const std::string& P, bool& smooth) {
  std::string ease;
  if (!readText(w, o, "ease", ease, P)) return;
  if (ease == "smooth") smooth = true;
  else if (ease == "linear") smooth = false;
  else addError(w, P + ".ease", "should be \"smooth\" or \"linear\"");
}

// Pairs sort by name and then by index, so equal names sit together in scene order and a search
// for (name, -1) lands on the first. Piece names are lower-cased; drawing names keep their case,
// and drawings without a piece are left out.
PieceNames::PieceNames(const World& w) {
  sorted.reserve(w.pieces.size());
  for (std::size_t i = 0; i < w.pieces.size(); ++i) sorted.emplace_back(lowerCase(w.pieces[i].name), int32_t(i));
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < w.drawings.size(); ++i)
    if (w.drawings[i].pieceIndex >= 0) drawings.emplace_back(w.drawings[i].name, int32_t(i));
  std::sort(drawings.begin(), drawings.end());
}

// Builds and sorts the name lists for this one subject; use fitSubjectTo with shared lists when
// there are many.
void fitSubject(World& w, const JsonValue& o, const std::string& path, const std::string& subject,
                CameraStop& stop) {
  fitSubjectTo(w, o, path, subject, stop, PieceNames(w));
}

// Gathers a box around what answers to the subject, then centres the stop on it and picks a zoom;
// when the subject isn't found the stop isn't changed. A drawing's name must match exactly, a
// piece's in any case, and a drawing of that name keeps the pieces from being searched.
void fitSubjectTo(World& w, const JsonValue& o, const std::string& path, const std::string& subject,
                  CameraStop& stop, const PieceNames& names) {
  // The first slash splits the subject, so "cat/tail" is the part "tail" of "cat", and the part
  // may hold further slashes.
  const std::size_t slash = subject.find('/');
  const std::string name = subject.substr(0, slash);
  const std::string part = slash == std::string::npos ? "" : subject.substr(slash + 1);
  // Starts inside out so that the first point sets all four sides; a box still inside out at the
  // end means nothing was added.
  SceneBox box{1e30, -1e30, 1e30, -1e30};
  bool found = false;
  auto take = [&](const Piece& p) {
    found = true;
    double cx, cy, hw, hh;
    p.footprint(cx, cy, hw, hh);
    box.minX = std::min(box.minX, cx - hw);
    box.maxX = std::max(box.maxX, cx + hw);
    box.minY = std::min(box.minY, cy - hh);
    box.maxY = std::max(box.maxY, cy + hh);
  };
  // Drawings come first (by exact name, their strokes of the part named);
  // then pieces, or the child pieces ("name/…") of one.
  std::string partNames;
  std::set<std::string> partsSeen;
  auto dt = std::lower_bound(names.drawings.begin(), names.drawings.end(), std::make_pair(name, int32_t(-1)));
  for (; dt != names.drawings.end() && dt->first == name; ++dt) {
    // Set by name alone, before any stroke matches, so a wrong part name is reported as a missing
    // part and not as a missing piece.
    found = true;
    const Drawing& d = w.drawings[std::size_t(dt->second)];
    for (std::size_t i = 0; i < d.strokes.size(); ++i) {
      // A stroke with no part number, or a negative one, counts as part 0; a number past the list
      // of parts gives an empty name.
      const std::size_t k = i < d.strokePart.size() ? std::size_t(std::max(d.strokePart[i], 0)) : 0;
      const std::string& strokePart = k < d.parts.size() ? d.parts[k].name : std::string();
      if (slash != std::string::npos && strokePart != part) continue;
      for (const DrawingPoint& p : d.strokes[i]) {
        box.minX = std::min(box.minX, p[0] + d.x);
        box.maxX = std::max(box.maxX, p[0] + d.x);
        box.minY = std::min(box.minY, p[1] + d.y);
        box.maxY = std::max(box.maxY, p[1] + d.y);
      }
    }
    if (slash == std::string::npos) continue;
    for (const DrawingPart& dp : d.parts)
      if (!dp.name.empty() && partsSeen.insert(dp.name).second)
        partNames += (partNames.empty() ? "" : ", ") + printableText(dp.name);
  }
  const std::string low = lowerCase(name);
  const auto& sorted = names.sorted;
  if (!found) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(low, int32_t(-1)));
    for (; it != sorted.end() && it->first == low; ++it) take(w.pieces[std::size_t(it->second)]);
    // Names that start with this prefix stand side by side in the sorted list, so the walk ends at
    // the first that doesn't. A piece whose name merely contains a slash is skipped unless it has
    // a part or figure number.
    const std::string prefix = low + "/";
    it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(prefix, int32_t(-1)));
    for (; it != sorted.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      const Piece& p = w.pieces[std::size_t(it->second)];
      if (p.part >= 0 || p.figure >= 0) take(p);
    }
  }
  const std::string S = path + ".subject";
  if (!found) {
    addError(w, S, "there's no piece called \"" + name + "\"");
    return;
  }
  if (box.minX > box.maxX || box.minY > box.maxY) {
    addError(w, S,
             "\"" + name + "\" has no part called \"" + part + "\"" +
                 (partNames.empty() ? "" : " (its parts: " + partNames + ")"));
    return;
  }
  double fill = 0.7;
  readNumber(w, o, "fill", fill, path, 0.1, 1, " (the share of the frame the subject fills)");
  const double width = box.maxX - box.minX, height = box.maxY - box.minY;
  // Padding is 6% of the longer side, added at both ends, and the tighter of the two fits wins. A
  // subject 0.4 wide and 0.2 high with fill 0.7 pads to 0.448 by 0.248: width allows 0.7 / 0.448 =
  // 1.5625 and height about 1.588, so the zoom is 1.5625. The 0.0001 keeps a subject without size
  // from dividing by zero.
  const double pad = 0.06 * std::max(width, height);
  // A key present in the stop wins over the fit, so a scene can fix the zoom and let the subject
  // set the place.
  if (!o.find("x")) stop.x = (box.minX + box.maxX) / 2;
  if (!o.find("y")) stop.y = (box.minY + box.maxY) / 2;
  if (!o.find("zoom")) {
    const double z = std::min(fill * 0.5625 / std::max(height + 2 * pad, 0.0001),
                              fill / std::max(width + 2 * pad, 0.0001));
    stop.zoom = std::max(z, 0.01);
  }
}

NearestPoints stopPoints(const std::vector<StopPlace>& table) {
  NearestPoints points;
  for (std::size_t k = 0; k < table.size(); ++k) points.add(table[k].x, table[k].y, int32_t(k));
  points.finish();
  return points;
}

// Names as lowerCase has them, looked up without a lower-cased copy of
// each: a hash of the folded bytes, sorted, and the names compared folded
// in place when their hashes meet. The last place of each name wins.
class LastByFoldedName {
 public:
  void add(std::string_view name, std::size_t place) { entries_.push_back({foldedHash(name), place}); }
  // Must run after the last add and before find, whose binary search needs the order.
  void finish() {
    if (!std::is_sorted(entries_.begin(), entries_.end())) std::sort(entries_.begin(), entries_.end());
  }
  // The last place added under this name (nameAt(place) gives a place's
  // name back), or npos.
  template <typename NameAt>
  std::size_t find(std::string_view name, const NameAt& nameAt) const {
    // The search starts just past the last entry with this hash and walks back, so the latest
    // place comes first. Names are compared because two different names can share a hash.
    const uint64_t h = foldedHash(name);
    auto at = std::upper_bound(entries_.begin(), entries_.end(), Entry{h, std::size_t(-1)});
    for (; at != entries_.begin() && (at - 1)->hash == h; --at)
      if (sameFolded(nameAt((at - 1)->place), name)) return (at - 1)->place;
    return npos;
  }
  static constexpr std::size_t npos = std::size_t(-1);

 private:
  struct Entry {
    uint64_t hash;
    std::size_t place;
    bool operator<(const Entry& o) const { return hash != o.hash ? hash < o.hash : place < o.place; }
  };
  // Only A to Z change; other bytes, such as those of accented letters in UTF-8, must match
  // exactly.
  static char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
  static uint64_t foldedHash(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(fold(c))) * 1099511628211ull;
    return h;
  }
  static bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (fold(a[i]) != fold(b[i])) return false;
    return true;
  }
  std::vector<Entry> entries_;
};

// Ties each caption's lines to a picture or drawing so that they don't show before it. A link from
// the file decides when there is one; otherwise the nearest picture at the same stop does, or the
// nearest drawing when there is no picture and the text has no time of its own. Pointers into the
// scene's pieces are held throughout, so none may be added or moved here.
void linkPieces(World& w, const std::vector<StopPlace>& table, const std::vector<CaptionLink>& links) {
  const bool whiteboard = w.look == "whiteboard";
  const double eps = 0.000001;
  // Everything is looked up once, so large scenes link in near-linear time.
  // Each item's links in file order, found by its index: a sorted list of
  // pointers instead of a map of lists.
  std::vector<const CaptionLink*> byIndex(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) byIndex[i] = &links[i];
  const auto indexBefore = [](const CaptionLink* a, const CaptionLink* b) { return a->index < b->index; };
  // The sort must be stable, because the last link of an item decides and file order has to hold
  // within an index.
  if (!std::is_sorted(byIndex.begin(), byIndex.end(), indexBefore))
    std::stable_sort(byIndex.begin(), byIndex.end(), indexBefore);
  // One pass over the pieces: each text's lines as (item index, place) in
  // order (a range per text), pictures by name, and pictures grouped by
  // their nearest stop (one group when there are none).
  const NearestPoints stops = stopPoints(table);
  std::vector<NearestPoints> picturesAt(std::max<std::size_t>(table.size(), 1));
  // The texts to link (each text's first line, when it is line 0 and not
  // free) are listed here too, in piece order: linking changes none of what
  // picks them, and the pass below then visits only them.
  std::vector<std::pair<int32_t, std::size_t>> lines;
  std::vector<std::size_t> toLink;
  LastByFoldedName pictureNamed;
  for (std::size_t i = 0; i < w.pieces.size(); ++i) {
    const Piece& p = w.pieces[i];
    prefetchPieceAhead(w.pieces, p);
    if (!p.text.empty()) {
      lines.emplace_back(p.index, i);
      if (!p.freeText && p.line == 0) toLink.push_back(i);
    }
    if (p.picture.empty()) continue;
    pictureNamed.add(p.name, i);
    const int32_t stop = table.empty() ? 0 : stops.nearest(p.x, p.y, straightDistance);
    picturesAt[std::size_t(stop)].add(p.x, p.y, int32_t(i));
  }
  pictureNamed.finish();
  for (NearestPoints& group : picturesAt) group.finish();
  if (!std::is_sorted(lines.begin(), lines.end())) std::sort(lines.begin(), lines.end());
  using LineAt = std::vector<std::pair<int32_t, std::size_t>>::const_iterator;
  struct Lines {
    LineAt from, to;
    LineAt begin() const { return from; }
    LineAt end() const { return to; }
  };
  const auto linesOf = [&lines](int32_t index) {
    const LineAt from = std::lower_bound(lines.cbegin(), lines.cend(), std::make_pair(index, std::size_t(0)));
    LineAt to = from;
    while (to != lines.cend() && to->first == index) ++to;
    return Lines{from, to};
  };
  // Drawings of pieces likewise, by their centre, and by name (the last of each).
  std::vector<NearestPoints> drawingsAt(picturesAt.size());
  LastByFoldedName drawingNamed;
  for (std::size_t i = 0; i < w.drawings.size(); ++i) {
    const Drawing& d = w.drawings[i];
    if (d.pieceIndex < 0) continue;
    drawingNamed.add(d.name, i);
    const double x = d.x + d.centreX, y = d.y + d.centreY;
    const int32_t stop = table.empty() ? 0 : stops.nearest(x, y, straightDistance);
    drawingsAt[std::size_t(stop)].add(x, y, int32_t(i));
  }
  drawingNamed.finish();
  for (NearestPoints& group : drawingsAt) group.finish();
  const auto pieceName = [&w](std::size_t i) -> std::string_view { return w.pieces[i].name; };
  const auto drawingName = [&w](std::size_t i) -> std::string_view { return w.drawings[i].name; };

  for (std::size_t t = 0; t < toLink.size(); ++t) {
    constexpr std::size_t kAhead = 4;
    if (t + kAhead < toLink.size()) {  // only a hint
      const char* ahead = reinterpret_cast<const char*>(&w.pieces[toLink[t + kAhead]]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    const Piece& text = w.pieces[toLink[t]];
    const int32_t index = text.index;
    const Piece* picture = nullptr;
    const Drawing* drawing = nullptr;
    // The item's path, for messages only: the link's own, not a copy.
    std::string unlinkedPath;
    const std::string* P = &unlinkedPath;
    CaptionLink probe;
    probe.index = index;
    const auto own = std::equal_range(byIndex.begin(), byIndex.end(), &probe, indexBefore);
    if (own.first != own.second) {
      // Every link is looked up so that each bad name gets its message, but the last one's result
      // stands. A picture wins over a drawing of the same name, and a link that finds neither
      // leaves the text unlinked rather than falling back to the nearest.
      for (auto at = own.first; at != own.second; ++at) {
        const CaptionLink* link = *at;
        P = &link->path;
        const std::size_t found = pictureNamed.find(link->pictureName, pieceName);
        picture = found == LastByFoldedName::npos ? nullptr : &w.pieces[found];
        const std::size_t drawn = picture ? LastByFoldedName::npos : drawingNamed.find(link->pictureName, drawingName);
        drawing = drawn == LastByFoldedName::npos ? nullptr : &w.drawings[drawn];
        if (!picture && !drawing)
          addErrorLine(w, {*P, ".caption: there's no picture or drawing named \"", link->pictureName, "\""});
      }
    } else {
      unlinkedPath = "pieces[" + std::to_string(index) + "]";
      const int32_t stop = table.empty() ? 0 : stops.nearest(text.x, text.y, straightDistance);
      // With stops, the grouping already narrows the choice, so distance sets no limit; without
      // them the search is held to 0.45 screens.
      const double limit = table.empty() ? 0.45 : INFINITY;
      const int32_t found = picturesAt[std::size_t(stop)].nearest(text.x, text.y, straightDistance, limit);
      if (found >= 0) picture = &w.pieces[std::size_t(found)];
      if (!picture && text.appear < 0) {
        const int32_t near = drawingsAt[std::size_t(stop)].nearest(text.x, text.y, straightDistance, limit);
        if (near >= 0) drawing = &w.drawings[std::size_t(near)];
      }
    }
    if (drawing && drawing->appear >= 0) {
      // Words tied to a drawing are written once it is finished.
      const double F = drawing->appear + drawing->drawSeconds;
      for (const auto& [lineIndex, i] : linesOf(index)) {
        Piece& line = w.pieces[i];
        // A drawing that appears at 2 and takes 3 s gives F = 5: a line with no time or at 4 moves
        // to 5, one at 6 stays. The default entrance goes only to a line that had no time,
        // entrance or fold of its own.
        if (!(line.appear >= 0 && line.appear >= F - eps)) {
          if (line.appear < 0 && line.flat.enter == 0 && line.flat.foldIn < 0) line.flat.enter = 7;
          line.appear = F;
          line.linked = true;
        }
        if (line.disappear >= 0 && line.disappear <= F)
          addError(w, *P,
                   "is written once its drawing \"" + printableText(drawing->name) + "\" is finished (" + secondsText(F) +
                       ") but disappears before that");
      }
    }
    if (!picture) continue;
    const int32_t pictureIndex = picture->index;
    const double P0 = picture->appear;
    const std::string& pictureName = picture->name;  // the pieces don't move while linking
    for (const auto& [lineIndex, i] : linesOf(index)) {
      Piece& line = w.pieces[i];
      // Set even when the picture has no time, in which case the line's own timing is left alone.
      line.captionOf = pictureIndex;
      if (P0 < 0) continue;
      if (!(line.appear >= 0 && line.appear >= P0 - eps)) {
        if (line.appear < 0 && line.flat.enter == 0 && line.flat.foldIn < 0) line.flat.enter = whiteboard ? 7 : 5;
        line.appear = P0;
        line.linked = true;
      }
      if (line.disappear >= 0 && line.disappear <= P0)
        addError(w, *P,
                 "enters with its picture \"" + pictureName + "\" (" + secondsText(P0) +
                     ") but disappears before that");
    }
  }
}

CameraReading readCamera(World& w, const JsonValue& root, const PieceReading& pieces) {
  CameraReading cam;
  const JsonValue* camera = root.find("camera");
  if (camera && camera->kind != JsonObject) {
    addError(w, "camera", "should be an object { \"stops\": [ ... ], \"overview\": { ... } }");
    camera = nullptr;
  }
  if (camera) {
    warnUnknownKeys(w, *camera, "camera", keys::kCamera);
    readNumber(w, *camera, "aperture", w.frame.depthBlur, "camera", 0, 40,
               " (px of blur at 1080 per step of depth away from the focus; 0 = all sharp)");
    readStops(w, *camera, cam.entries);
  }
  // The steps below rely on at least one entry: settleDuration takes the last without checking.
  if (cam.entries.empty()) {
    StopEntry start;
    start.stop.name = "start";
    start.path = "camera";
    cam.entries.push_back(std::move(start));
  }
  readOverview(w, camera, cam);
  readChapters(w, root, cam);
  // The order has to be settled before the table is filled, since paths and captions refer to
  // stops by their place in it.
  orderByChapter(w, cam);
  for (const StopEntry& e : cam.entries) {
    if (e.stop.overview) continue;
    cam.table.push_back({e.stop.name, e.stop.x, e.stop.y});
    cam.tableChapters.push_back(e.stop.chapter);
  }
  // Routes between the stops, against this table (their stop numbers are
  // places in it until the end steps turn them into places in World::stops).
  const std::vector<PathCover> covers = pieces.pathItems.empty() ? std::vector<PathCover>() : pathCovers(w);
  for (std::size_t i = 0; i < pieces.pathItems.size(); ++i) {
    const PieceItem& item = pieces.pathItems[i];
    if (i == kMaxPaths) {
      addError(w, item.path,
               "more than " + std::to_string(kMaxPaths) + " paths in one scene; this one and the rest are left out");
      break;
    }
    readPathPieces(w, cam.table, *item.object, item.path, item.index, item.name, &covers);
  }
  // Linking can change when a line appears, so it comes before settleDuration, which measures the
  // length by those times.
  linkPieces(w, cam.table, pieces.captionLinks);
  placeOverviews(w, cam);
  timeStops(w, cam.entries);
  settleDuration(w, root, cam.entries);
  // Copied last, when the times are settled; a later change to an entry doesn't reach
  // World::stops.
  w.stops.clear();
  for (const StopEntry& e : cam.entries) w.stops.push_back(e.stop);
  return cam;
}

}  // namespace deduv
