// Part changes read with the drawing kinds: "leave", "dim", "changes" and
// "recolor", and the word times and moments every kind uses.
#include "scene/drawing_changes.h"

#include <algorithm>
#include <cmath>

#include "scene/fields.h"
#include "scene/times.h"

namespace deduv {

// Turns the timed edits of a drawing's JSON into PartChange records on its parts and named moments
// on the drawing. Times come in through one reader that takes a bare word or the longer forms, and
// a negative time means none was set. readPartChanges handles "leave" and "dim" itself and hands
// "changes" to readChangeList, while readRecolor writes straight into one part. The parts must
// exist before these run, because changes are stored by part index and indices outside the list
// are skipped.
bool readTimeOrWord(World& w, const JsonValue& object, const std::string& key, double& out, const std::string& path) {
  const JsonValue* v = object.find(key);
  if (!v) return false;
  if (v->kind != JsonText) return readTime(w, object, key, out, path);
  // A bare word is rewritten as { key: { "word": text } } so that readTime handles it. The wrapper
  // keeps the same key and path as the original.
  JsonValue word(std::vector<std::pair<std::string, JsonValue>>{{"word", JsonValue(v->text)}});
  JsonValue wrapper(std::vector<std::pair<std::string, JsonValue>>{{key, std::move(word)}});
  return readTime(w, wrapper, key, out, path);
}

void addMoment(Drawing& d, double time, const std::string& description, std::vector<std::string> keyPath) {
  // An unset time, held as -1, leaves no moment, so callers may pass one on unchecked.
  if (time >= 0) d.moments.push_back({time, description, std::move(keyPath)});
}

std::array<double, 3> shadeColour(const std::array<double, 3>& colour, double shade) {
  std::array<double, 3> out = colour;
  // A negative shade scales towards black and a positive one moves towards white: 0.2 becomes 0.1
  // at shade -0.5 and 0.6 at shade 0.5.
  for (double& c : out) c = shade < 0 ? c * (1 + shade) : c + (1 - c) * shade;
  return out;
}

void addPartChange(std::vector<DrawingPart>& parts, const std::vector<int32_t>& indices, const PartChange& change) {
  // Part 0 is passed over as well as indices outside the list, so a change can't reach it through
  // here.
  for (int32_t i : indices)
    if (i >= 1 && std::size_t(i) < parts.size()) parts[std::size_t(i)].changes.push_back(change);
}

namespace {

std::vector<std::string> plus(std::vector<std::string> path, std::initializer_list<const char*> more) {
  for (const char* m : more) path.push_back(m);
  return path;
}

// Messages from `from` on that were given before already.
void dropRepeats(std::vector<std::string>& messages, std::size_t from) {
  std::size_t kept = from;
  for (std::size_t i = from; i < messages.size(); ++i) {
    // The search ends at `from`, so a message is compared with those given before the batch, not
    // with others in the same batch.
    const auto earlier = messages.begin() + std::ptrdiff_t(from);
    if (std::find(messages.begin(), earlier, messages[i]) == earlier) messages[kept++] = std::move(messages[i]);
  }
  messages.resize(kept);
}

// A size or level factor: below 0 is 0, and above the coordinate bound it
// is held there, so that a grown part's points stay finite.
double scaleFactor(double v) { return std::clamp(v, 0.0, kMaxDrawingCoordinate); }

void readChangeList(World& w, Drawing& d, const JsonValue& list, const std::vector<ColourTarget>& colours,
                    const std::vector<int32_t>& parts, int32_t marksPart, const PartBounds& bounds,
                    const std::string& path, const std::string& name, const std::vector<std::string>& keyPath) {
  if (list.kind != JsonList) {
    addError(w, path + ".changes", "should be a list: [ { \"at\": \"word\", \"color\": \"#d23a2a\" } ]");
    return;
  }
  // The pivot for "size", so that a part grows evenly about the middle of its bounds.
  const double centreX = (bounds.minX + bounds.maxX) / 2, centreY = (bounds.minY + bounds.maxY) / 2;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    const JsonValue& item = list.items[i];
    const std::string Q = path + ".changes[" + std::to_string(i) + "]";
    if (item.kind != JsonObject) {
      addError(w, Q,
               "should be { \"at\": \"word\", and what changes: \"color\", \"size\", \"level\", \"dim\", "
               "\"show\", \"speed\", \"leave\" }");
      continue;
    }
    warnUnknownKeys(w, item, Q, keys::kDrawingChange);
    double t = -1;
    // The counts are taken before "at" is read, to mark where its messages begin.
    const std::size_t errors = w.errors.size(), warnings = w.warnings.size();
    const bool read = readTimeOrWord(w, item, "at", t, Q);
    // A label's word change has had its "at" read (and its problems told)
    // by the label already.
    if (item.find("text")) {
      dropRepeats(w.errors, errors);
      dropRepeats(w.warnings, warnings);
    }
    // The negated test also refuses NaN. Without a time nothing else in the item is read, but
    // later items still are.
    if (!read || !(t >= 0)) {
      addError(w, Q, "needs \"at\" (the word it changes on)");
      continue;
    }
    double seconds = -1;
    const bool timed = readNumber(w, item, "seconds", seconds, Q, 0.05, 600);
    // The kind decides which fields are filled in: 0 a colour, 1 a value for "dim", "show" and
    // "leave", 2 a scale and pivot, 3 a marks speed. An item's own "seconds" replaces the default
    // in each change it makes.
    auto timedChange = [&](int32_t kind, double defaultSeconds) {
      PartChange change;
      change.at = t;
      change.seconds = timed ? seconds : defaultSeconds;
      change.kind = kind;
      return change;
    };
    // One item can make several changes, and each overwrites this word, so the moment is named
    // after the last: "color" with "leave" gives "leaves".
    std::string word;
    std::array<double, 3> colour{};
    if (readColour(w, item, "color", colour, Q)) {
      for (const ColourTarget& target : colours) {
        PartChange change = timedChange(0, 0.5);
        // A NaN shade marks a target that takes the new colour as it is; other targets get their
        // own lighter or darker version, which keeps the shading between them.
        change.colour = std::isnan(target.shade) ? colour : shadeColour(colour, target.shade);
        addPartChange(d.parts, {target.part}, change);
      }
      word = "colour";
    }
    double v = 0;
    if (readChangeNumber(item, w, Q, "size", v)) {
      PartChange change = timedChange(2, 1.0);
      change.scaleX = change.scaleY = scaleFactor(v);
      change.pivotX = centreX;
      change.pivotY = centreY;
      addPartChange(d.parts, parts, change);
      word = "size";
    }
    if (readChangeNumber(item, w, Q, "level", v)) {
      // A level grows or shrinks the part from its bottom edge.
      PartChange change = timedChange(2, 1.0);
      // Only the height is set, so the width factor stays at its default. With the pivot on the
      // bottom edge, a level of 0.5 lowers the top and leaves the base where it is.
      change.scaleY = scaleFactor(v);
      change.pivotX = centreX;
      change.pivotY = bounds.minY;
      addPartChange(d.parts, parts, change);
      word = "level";
    }
    // Both keys write the same kind of change. If an item has both, "show" is added after "dim"
    // with the same start time.
    for (const auto& [key, said] : {std::pair<const char*, const char*>{"dim", "dims"}, {"show", "shows"}}) {
      if (!readChangeNumber(item, w, Q, key, v)) continue;
      PartChange change = timedChange(1, 0.4);
      change.value = v;
      addPartChange(d.parts, parts, change);
      word = said;
    }
    bool leave = false;
    // "leave": false is read without complaint and changes nothing.
    if (readBool(w, item, "leave", leave, Q) && leave) {
      PartChange change = timedChange(1, 0.3);
      change.value = 0;
      addPartChange(d.parts, parts, change);
      word = "leaves";
    }
    if (item.find("speed")) {
      // A negative marksPart means the drawing has no flow marks to speed up. The change goes to
      // the marks alone, not to the other parts.
      if (marksPart < 0) {
        addError(w, Q + ".speed", "only a flow's marks have a speed");
      } else if (readChangeNumber(item, w, Q, "speed", v)) {
        PartChange change = timedChange(3, 0.6);
        change.value = v;
        addPartChange(d.parts, {marksPart}, change);
        word = v == 0 ? "stops" : "speed";
      }
    }
    if (word.empty() && !item.find("text"))
      addWarning(w, Q,
                 "changes nothing: give it \"color\", \"size\", \"level\", \"dim\", \"show\", \"speed\" or "
                 "\"leave\"");
    // The key path leads back to this item's "at", such as "changes", "0", "at" after the
    // drawing's own path. plus copies the text of the temporary index string before it goes away.
    addMoment(d, t, word.empty() ? name + " changes" : name + " " + word,
              plus(keyPath, {"changes", std::to_string(i).c_str(), "at"}));
  }
}

}  // namespace

bool readChangeNumber(const JsonValue& object, World& w, const std::string& path, const std::string& key,
                      double& out) {
  const JsonValue* v = object.find(key);
  return v && readDataNumber(w, *v, path + "." + key, out);
}

void readPartChanges(World& w, DrawingReadContext& c, const JsonValue& object, const std::vector<ColourTarget>& colours,
                     const std::vector<int32_t>& parts, int32_t marksPart, const PartBounds& bounds, const std::string& path,
                     const std::string& name, const std::vector<std::string>& keyPath) {
  Drawing& d = c.drawing;
  double t = -1;
  // A missing or unreadable "leave" adds no change here; the part then simply stays.
  if (readTimeOrWord(w, object, "leave", t, path) && t >= 0) {
    PartChange change;
    change.at = t;
    change.seconds = 0.3;
    change.kind = 1;
    change.value = 0;
    addPartChange(d.parts, parts, change);
    addMoment(d, t, name + " leaves", plus(keyPath, {"leave"}));
  }
  if (const JsonValue* dim = object.find("dim")) {
    const std::string D = path + ".dim";
    // The plain form has no place for a level, so it dims to 0.3; the object form starts from the
    // same level and may replace it with "to".
    double at = -1, level = 0.3;
    if (dim->kind == JsonObject) {
      warnUnknownKeys(w, *dim, D, keys::kDrawingDim);
      readTimeOrWord(w, *dim, "at", at, D);
      readNumber(w, *dim, "to", level, D, 0, 1);
    } else {
      readTimeOrWord(w, object, "dim", at, path);
    }
    // An unresolved time ends in the error below, so a dim without a usable word is never stored.
    if (at >= 0) {
      PartChange change;
      change.at = at;
      change.seconds = 0.4;
      change.kind = 1;
      change.value = level;
      addPartChange(d.parts, parts, change);
      addMoment(d, at, name + " dims",
                dim->kind == JsonObject ? plus(keyPath, {"dim", "at"}) : plus(keyPath, {"dim"}));
    } else {
      addError(w, D, "should be the word it dims on, or { \"at\": \"word\", \"to\": 0.3 }");
    }
  }
  if (const JsonValue* changes = object.find("changes")) readChangeList(w, d, *changes, colours, parts, marksPart,
                                                                         bounds, path, name, keyPath);
}

void readRecolor(World& w, DrawingReadContext& c, const JsonValue& object, int32_t part, const std::string& path,
                 const std::string& name, const std::vector<std::string>& keyPath) {
  const JsonValue* r = object.find("recolor");
  // A part index outside the list returns quietly, before "recolor" is checked for mistakes.
  if (!r || part < 0 || std::size_t(part) >= c.drawing.parts.size()) return;
  const std::string R = path + ".recolor";
  if (r->kind != JsonObject) {
    addError(w, R, "should be { \"to\": \"#d23a2a\", \"at\": \"summer\" }");
    return;
  }
  warnUnknownKeys(w, *r, R, keys::kRecolor);
  DrawingPart& p = c.drawing.parts[std::size_t(part)];
  // The ink goes straight into the part, before the time is known, so it stays there even if "at"
  // then fails.
  if (!readColour(w, *r, "to", p.recolour, R)) {
    addError(w, R, "needs \"to\" (the new ink)");
    return;
  }
  double at = -1;
  readTimeOrWord(w, *r, "at", at, R);
  p.recolorAt = at;
  if (at < 0) {
    // Unreadable times all end as exactly -1, the unset value, and no moment is added.
    p.recolorAt = -1;
    addError(w, R, "needs \"at\" (the word it changes on)");
    return;
  }
  addMoment(c.drawing, at, name + " changes colour", plus(keyPath, {"recolor", "at"}));
}

}  // namespace deduv
