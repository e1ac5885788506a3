// Part changes read with the drawing kinds: "leave", "dim" and "recolor",
// and the word times and moments every kind uses.
#include "scene/drawing_changes.h"

#include <cmath>

#include "scene/fields.h"
#include "scene/times.h"

namespace deduv {

bool readTimeOrWord(World& w, const JsonValue& object, const std::string& key, double& out, const std::string& path) {
  const JsonValue* v = object.find(key);
  if (!v) return false;
  if (v->kind != JsonText) return readTime(w, object, key, out, path);
  JsonValue word(std::vector<std::pair<std::string, JsonValue>>{{"word", JsonValue(v->text)}});
  JsonValue wrapper(std::vector<std::pair<std::string, JsonValue>>{{key, std::move(word)}});
  return readTime(w, wrapper, key, out, path);
}

void addMoment(Drawing& d, double time, const std::string& description, std::vector<std::string> keyPath) {
  if (time >= 0) d.moments.push_back({time, description, std::move(keyPath)});
}

std::array<double, 3> shadeColour(const std::array<double, 3>& colour, double shade) {
  std::array<double, 3> out = colour;
  for (double& c : out) c = shade < 0 ? c * (1 + shade) : c + (1 - c) * shade;
  return out;
}

void addPartChange(std::vector<DrawingPart>& parts, const std::vector<int32_t>& indices, const PartChange& change) {
  for (int32_t i : indices)
    if (i >= 1 && std::size_t(i) < parts.size()) parts[std::size_t(i)].changes.push_back(change);
}

namespace {

std::vector<std::string> plus(std::vector<std::string> path, std::initializer_list<const char*> more) {
  for (const char* m : more) path.push_back(m);
  return path;
}

}  // namespace

void readPartChanges(World& w, DrawingReadContext& c, const JsonValue& object, const std::vector<ColourTarget>&,
                     const std::vector<int32_t>& parts, int32_t, const PartBounds&, const std::string& path,
                     const std::string& name, const std::vector<std::string>& keyPath) {
  Drawing& d = c.drawing;
  double t = -1;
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
    double at = -1, level = 0.3;
    if (dim->kind == JsonObject) {
      warnUnknownKeys(w, *dim, D, {"at", "to", "note"});
      readTimeOrWord(w, *dim, "at", at, D);
      readNumber(w, *dim, "to", level, D, 0, 1);
    } else {
      readTimeOrWord(w, object, "dim", at, path);
    }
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
  // Timed changes of ink, size, level and speed join later; a list of
  // only word changes (a label's "text") is its caller's.
  if (const JsonValue* changes = object.find("changes")) {
    bool more = changes->kind != JsonList;
    for (const JsonValue& item : changes->items)
      for (const auto& [key, value] : item.members) more = more || (key != "at" && key != "text" && key != "note");
    if (more) addWarning(w, path + ".changes", "isn't read yet; the drawing is read without it");
  }
}

void readRecolor(World& w, DrawingReadContext& c, const JsonValue& object, int32_t part, const std::string& path,
                 const std::string& name, const std::vector<std::string>& keyPath) {
  const JsonValue* r = object.find("recolor");
  if (!r || part < 0 || std::size_t(part) >= c.drawing.parts.size()) return;
  const std::string R = path + ".recolor";
  if (r->kind != JsonObject) {
    addError(w, R, "should be { \"to\": \"#d23a2a\", \"at\": \"summer\" }");
    return;
  }
  warnUnknownKeys(w, *r, R, {"to", "at", "note"});
  DrawingPart& p = c.drawing.parts[std::size_t(part)];
  if (!readColour(w, *r, "to", p.recolour, R)) {
    addError(w, R, "needs \"to\" (the new ink)");
    return;
  }
  double at = -1;
  readTimeOrWord(w, *r, "at", at, R);
  p.recolorAt = at;
  if (at < 0) {
    p.recolorAt = -1;
    addError(w, R, "needs \"at\" (the word it changes on)");
    return;
  }
  addMoment(c.drawing, at, name + " changes colour", plus(keyPath, {"recolor", "at"}));
}

}  // namespace deduv
