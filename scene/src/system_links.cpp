// A working model's links (each a routed flow line with marks, joining two
// ports) and circuit flows (marks running along several links in turn),
// written as "flow" entries of the generated description.
#include <algorithm>
#include <cmath>

#include "scene/drawing_strokes.h"
#include "scene/fields.h"
#include "system_steps.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// The order of each row is name, width, colour, marks, mark colour. The first row doubles as the
// fallback: readLink uses it after reporting an unknown kind, so "pipe" has to stay first. An
// empty mark colour means that no "markColor" is written for the link. A kind added here also has
// to be named in readLink's error text.
const LinkKindStyle kLinkKinds[] = {
    {"pipe", 0.011, "#4a5862", "dots", ""},       {"wire", 0.0045, "#2b2b2e", "sparks", "#ffc531"},
    {"road", 0.024, "#8b8b88", "boxes", "#f3efe4"}, {"river", 0.02, "#3f8fd0", "drops", "#e8f4ff"},
    {"belt", 0.013, "#5a4a3a", "boxes", "#e3b04b"}, {"arrow", 0.006, "#2b2b2e", "chevrons", ""},
    {"rope", 0.0045, "#8a6a3a", "dots", ""},       {"path", 0.005, "#9a8f80", "dots", ""},
};

// A circuit repeats its links' routes, so what a file of bounded size
// generates is bounded here, at a drawing's own point limit.
bool tooManyPoints(SystemReading& r, uint64_t more, const std::string& path) {
  // Only tests; the callers add to r.points themselves once they keep the route. Landing exactly
  // on the limit still passes.
  if (r.points + more <= kMaxDrawingPoints) return false;
  addError(r.w, path,
           std::string("makes too many points (at most ").append(std::to_string(kMaxDrawingPoints)).append(" in one drawing)"));
  return true;
}

// Copies the value as written, without checking it. When the source lacks the key nothing is set,
// which lets later steps test with find() whether a default is still needed.
void copyMemberAs(const JsonValue& from, const char* key, JsonValue& to, const char* as) {
  if (const JsonValue* v = from.find(key)) to.set(as, *v);
}

// Marks grow with the line but have a floor. A pipe 0.011 wide gives 0.0154, so its dots get
// 0.017; a road 0.024 wide gives 0.0336; sparks on a 0.0045 wire get 0.026.
double defaultMarkSize(const std::string& marks, double width) {
  return std::max(1.4 * width, marks == "sparks" || marks == "electrons" ? 0.026 : 0.017);
}

JsonValue routeValue(const LinkRoute& route) {
  JsonValue out{std::vector<JsonValue>{}};
  for (const RoutePoint& p : route) out.items.push_back(pointValue(p.x, p.y));
  return out;
}

// The "at" of the last part written with this name and an "at".
const JsonValue* lastPartAt(const JsonValue& system, const std::string& name) {
  // Searches the list as the file wrote it, not r.parts. The result points into the system's own
  // JSON, and is null when no such part has an "at".
  const JsonValue* parts = system.find("parts");
  if (!parts || parts->kind != JsonList) return nullptr;
  const JsonValue* at = nullptr;
  for (const JsonValue& p : parts->items) {
    const JsonValue* n = p.find("name");
    if (n && n->kind == JsonText && n->text == name)
      if (const JsonValue* a = p.find("at")) at = a;
  }
  return at;
}

// The marks a link carries, with their defaults; `changes` gets the flow's
// own changes after the link's.
void readLinkMarks(SystemReading& r, const JsonValue& link, const LinkKindStyle& kind, double width,
                   const std::string& L, JsonValue& F, JsonValue& changes) {
  std::string carries;
  readText(r.w, link, "carries", carries, L);
  const JsonValue* flow = link.find("flow");
  // With neither member the link is a bare line, and leaving here skips the mark defaults below.
  if (!flow && carries.empty()) {
    F.set("marks", JsonValue("none"));
    return;
  }
  // Marks are settled from weakest to strongest: the kind's own, the link's "carries", the flow's
  // "marks", then the flow's "carries". Each later read overwrites the variable only when its
  // member is there.
  std::string marks = carries.empty() ? kind.marks : carries;
  if (!flow) {
    // "carries" alone: the marks with their defaults
  } else if (flow->kind == JsonObject) {
    const std::string P = L + ".flow";
    warnUnknownKeys(r.w, *flow, P, keys::kLinkFlow);
    readText(r.w, *flow, "marks", marks, P);
    readText(r.w, *flow, "carries", marks, P);
    copyMemberAs(*flow, "color", F, "markColor");
    copyMemberAs(*flow, "speed", F, "speed");
    copyMemberAs(*flow, "spacing", F, "spacing");
    copyMemberAs(*flow, "size", F, "markSize");
    // Renamed because the entry's plain "at" is the moment the link itself appears; this one is
    // when its marks start to run.
    copyMemberAs(*flow, "at", F, "runAt");
    copyMemberAs(*flow, "stopAt", F, "stopAt");
    copyMemberAs(*flow, "reverseAt", F, "reverseAt");
    copyMemberAs(*flow, "tail", F, "tail");
    // Appended behind the link's own changes. readLink relies on this order when it maps each one
    // back to its place in the file.
    if (const JsonValue* c = flow->find("changes"); c && c->kind == JsonList)
      changes.items.insert(changes.items.end(), c->items.begin(), c->items.end());
  } else if (flow->kind == JsonBool) {
    // "flow": true keeps the marks chosen above; only false turns them off.
    if (!flow->boolean) marks = "none";
  } else {
    // Reported, but the link goes on with its default marks.
    addError(r.w, L + ".flow",
             "should be { \"marks\": \"dots\", \"color\", \"speed\", \"at\": \"word\" } (or true)");
  }
  F.set("marks", JsonValue(marks));
  // These defaults come after the copies above and only fill gaps, so a value written in the flow
  // wins. Spacing is four line widths with a floor: 0.044 for a 0.011 pipe, 0.04 for a 0.0045
  // wire.
  if (!F.find("markColor") && *kind.markColour) F.set("markColor", JsonValue(kind.markColour));
  if (!F.find("markSize")) F.set("markSize", JsonValue(defaultMarkSize(marks, width)));
  if (!F.find("spacing")) F.set("spacing", JsonValue(std::max(4 * width, 0.04)));
}

// The label at the middle of the route: beside a vertical run, above any other.
void addLinkLabel(SystemReading& r, const std::string& label, const LinkRoute& route, double width, const JsonValue& F,
                  std::size_t j) {
  // Measures the route, then walks it again to the segment holding the halfway point. For (0,0),
  // (0.1,0), (0.1,0.3) the total is 0.4 and half is 0.2; the first segment covers 0.1, so the
  // point lies a third of the way along the second, at (0.1,0.1), and the run counts as vertical.
  double total = 0;
  for (std::size_t i = 1; i < route.size(); ++i)
    total += std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
  const double half = total / 2;
  double x = route.front().x, y = route.front().y, walked = 0;
  bool vertical = false;
  // With no length there is no halfway point to find, so the label stays at the first point. The
  // route must not be empty, which readLink has checked.
  if (total > 0) {
    for (std::size_t i = 1; i < route.size(); ++i) {
      const double dx = route[i].x - route[i - 1].x, dy = route[i].y - route[i - 1].y;
      const double length = std::hypot(dx, dy);
      if (walked + length >= half) {
        const double f = (half - walked) / std::max(length, 1e-9);
        x = route[i - 1].x + dx * f;
        y = route[i - 1].y + dy * f;
        vertical = std::abs(dy) > std::abs(dx);
        break;
      }
      walked += length;
    }
  }
  const double s = r.w.lettering == "heavy" ? 0.022 : 0.018;
  // Counts bytes of the label as written, before its placeholders are filled in.
  const double len = double(label.size());
  JsonValue entry{std::vector<std::pair<std::string, JsonValue>>{}};
  entry.set("text", JsonValue(fillDataPlaceholders(r.w, label)));
  // The place is the text's centre, so a label beside the line moves by half its estimated length,
  // 0.42 of the letter size per byte, plus one letter size. With width 0.011, ten letters and size
  // 0.018 that is 0.1046 to the right; above a line it would be 0.0344 up.
  entry.set("place", vertical ? pointValue(x + width + (0.42 * len + 1) * s, y) : pointValue(x, y + width + 1.3 * s));
  // Taken from the finished entry rather than the link, so a moment inherited from a part also
  // reaches the label.
  copyMemberAs(F, "at", entry, "at");
  const std::size_t m = r.labels.items.size();
  r.labels.items.push_back(std::move(entry));
  r.mappings.push_back({{"labels", index(m), "at"}, {"system", "links", index(j), "at"}});
}

// Checks the link, resolves both ports, routes the line, records it for the circuits, then writes
// the "flow" entry, its mappings and its label. Errors that leave no usable line return before
// anything is recorded; an unknown kind or bend is reported and replaced, so the link is still
// drawn.
void readLink(SystemReading& r, const JsonValue& link, std::size_t j) {
  const std::string L = r.base + ".links[" + index(j) + "]";
  if (link.kind != JsonObject) {
    addError(r.w, L, "should be { \"from\": \"part.port\", \"to\": \"part.port\", \"kind\": \"pipe\" }");
    return;
  }
  warnUnknownKeys(r.w, link, L, keys::kLink);
  std::string from, to, kindName = "pipe", bend = "square", name;
  readText(r.w, link, "from", from, L);
  readText(r.w, link, "to", to, L);
  readText(r.w, link, "kind", kindName, L);
  readText(r.w, link, "bend", bend, L);
  readText(r.w, link, "name", name, L);
  if (from.empty() || to.empty()) {
    addError(r.w, L, "needs \"from\" and \"to\": \"part.port\" (or just the part's name)");
    return;
  }
  // This is the name circuits use in "round", for example "compressor.out to coil.in" when the
  // link gives none.
  if (name.empty()) name = from + " to " + to;
  const LinkKindStyle* kind = findLinkKind(kindName);
  if (!kind) {
    addError(r.w, L + ".kind",
             "should be \"pipe\", \"wire\", \"road\", \"river\", \"belt\", \"arrow\", \"rope\" or \"path\"");
    kind = &kLinkKinds[0];
  }
  if (bend != "square" && bend != "straight" && bend != "curve") {
    addError(r.w, L + ".bend", "should be \"square\" (clean right-angle bends), \"curve\" or \"straight\"");
    bend = "square";
  }
  SystemPort a, b;
  std::string fromPart, toPart;
  // Each end is resolved with the part at the other end as a hint. Both lookups go through
  // r.parts, so the parts must have been read already.
  if (!resolvePort(r.w, r.parts, from, L + ".from", findSystemPart(r.parts, to), a, fromPart)) return;
  if (!resolvePort(r.w, r.parts, to, L + ".to", findSystemPart(r.parts, from), b, toPart)) return;

  LinkRoute via;
  if (const JsonValue* v = link.find("via")) {
    if (v->kind == JsonList) {
      // Entries that aren't a pair of numbers are passed over, and the route goes through the
      // remaining points.
      for (const JsonValue& p : v->items)
        if (p.kind == JsonList && p.items.size() == 2 && p.items[0].kind == JsonNumber &&
            p.items[1].kind == JsonNumber)
          via.push_back({p.items[0].number, p.items[1].number});
    } else {
      addError(r.w, L + ".via", "should be a list of points [x, y] the link goes through");
    }
  }
  // The link's own width beats the system's, which beats the kind's. r.width is -1 when the system
  // gives none.
  double width = r.width > 0 ? r.width : kind->width;
  readNumber(r.w, link, "width", width, L, 0.0005, 0.1);
  // Both lengths scale with the line but have floors: a 0.011 pipe passes 0.0275 and 0.0176, a
  // 0.0045 wire falls back to 0.025 and 0.012.
  const LinkRoute route = routeLink(a, b, via, bend, std::max(2.5 * width, 0.025), std::max(1.6 * width, 0.012));
  if (route.size() < 2) {
    addError(r.w, L, "joins a port to itself");
    return;
  }
  // Tested before the link is recorded, so a refused link can't be named by a circuit and adds
  // nothing to the count.
  if (tooManyPoints(r, route.size(), L)) return;
  r.points += route.size();
  // Keyed by name: when two links share one, both are drawn but circuits follow the later.
  // linkEnds is written beside it under the same key, and readCircuit reads the two together.
  r.links[name] = route;
  r.linkEnds[name] = {fromPart, toPart};

  JsonValue F{std::vector<std::pair<std::string, JsonValue>>{}};
  F.set("name", JsonValue(name));
  F.set("points", routeValue(route));
  F.set("width", JsonValue(width));
  // Line colour, in order of preference: the link's, the system's, the kind's.
  if (const JsonValue* c = link.find("color")) F.set("color", *c);
  else if (const JsonValue* sc = r.system.find("color")) F.set("color", *sc);
  else F.set("color", JsonValue(kind->colour));
  // Without its own "at" a link appears with the part it leads to, or failing that with the part
  // it comes from. If none of them has one, no "at" is written.
  if (const JsonValue* at = link.find("at")) F.set("at", *at);
  else if (const JsonValue* t = lastPartAt(r.system, toPart)) F.set("at", *t);
  else if (const JsonValue* f = lastPartAt(r.system, fromPart)) F.set("at", *f);
  copyMemberAs(link, "seconds", F, "seconds");
  F.set("follow", JsonValue(std::vector<JsonValue>{JsonValue(fromPart), JsonValue(toPart)}));
  // The "arrow" kind has a head by default, and the "arrow" member can switch it either way for
  // any kind. Only true is written.
  bool arrow = std::string(kind->name) == "arrow";
  readBool(r.w, link, "arrow", arrow, L);
  if (arrow) F.set("arrow", JsonValue(true));
  copyMemberAs(link, "leave", F, "leave");
  copyMemberAs(link, "dim", F, "dim");

  JsonValue changes{std::vector<JsonValue>{}};
  if (const JsonValue* c = link.find("changes"); c && c->kind == JsonList) changes.items = c->items;
  // Remembers where the link's own changes end, because readLinkMarks appends the flow's to the
  // same list.
  const std::size_t own = changes.items.size();
  readLinkMarks(r, link, *kind, width, L, F, changes);
  if (!changes.items.empty()) F.set("changes", changes);

  const std::size_t k = r.flow.items.size();
  const std::size_t count = changes.items.size();
  r.flow.items.push_back(F);
  const std::string K = index(k), J = index(j);
  // With two changes on the link and one in its flow, generated change 2 maps to the flow's change
  // 0. The link's own changes keep their index in both lists, so the mapping of the whole entry
  // below is enough for them.
  for (std::size_t c = own; c < count; ++c)
    r.mappings.push_back({{"flow", K, "changes", index(c)}, {"system", "links", J, "flow", "changes", index(c - own)}});
  r.mappings.push_back({{"flow", K, "runAt"}, {"system", "links", J, "flow", "at"}});
  r.mappings.push_back({{"flow", K, "stopAt"}, {"system", "links", J, "flow", "stopAt"}});
  r.mappings.push_back({{"flow", K, "reverseAt"}, {"system", "links", J, "flow", "reverseAt"}});
  r.mappings.push_back({{"flow", K}, {"system", "links", J}});

  // back() is still this link's entry, since nothing has been added to r.flow since it was pushed,
  // and addLinkLabel only adds to the labels.
  if (const JsonValue* label = link.find("label"); label && label->kind == JsonText && !label->text.empty())
    addLinkLabel(r, label->text, route, width, r.flow.items.back(), j);
}

double far(const RoutePoint& a, const RoutePoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Strings the routes of the named links into one path, turning each so that it carries on from the
// last, and notes which stretch belongs to which two parts. One unknown name drops the whole
// circuit; nothing is written until the path is complete.
void readCircuit(SystemReading& r, const JsonValue& item, std::size_t i) {
  const std::string P = r.base + ".flows[" + index(i) + "]";
  if (item.kind != JsonObject) {
    addError(r.w, P, "should be { \"round\": [\"link\", ...], \"marks\", \"color\", \"speed\", \"at\" }");
    return;
  }
  warnUnknownKeys(r.w, item, P, keys::kCircuit);
  const JsonValue* round = item.find("round");
  if (!round || round->kind != JsonList || round->items.empty()) {
    addError(r.w, P, "needs \"round\": the links it runs along, in order (their names)");
    return;
  }
  // Null for a value that isn't text as well as for an unknown name. The pointer goes into
  // r.links, which stays unchanged while circuits are read.
  auto routeOf = [&](const JsonValue& v) -> const LinkRoute* {
    if (v.kind != JsonText) return nullptr;
    const auto it = r.links.find(v.text);
    return it == r.links.end() ? nullptr : &it->second;
  };
  LinkRoute path;
  JsonValue segments{std::vector<JsonValue>{}};
  for (std::size_t n = 0; n < round->items.size(); ++n) {
    const LinkRoute* own = routeOf(round->items[n]);
    if (!own) {
      std::string names;
      for (const auto& [name, route] : r.links) names += (names.empty() ? "\"" : ", \"") + printableText(name) + "\"";
      addError(r.w, P + ".round[" + index(n) + "]", "isn't a link's name (the links: " + names + ")");
      return;
    }
    // A copy, because it may be turned round while the stored route has to keep the link's own
    // direction for other circuits and for the comparison below.
    LinkRoute R = *own;
    if (path.empty()) {
      // The first link has no path to join yet, so it is turned by looking ahead: if its front is
      // nearer the second link than its back, it is reversed. A circuit of one link keeps that
      // link's direction.
      const LinkRoute* next = round->items.size() > 1 ? routeOf(round->items[1]) : nullptr;
      if (next && routeEndDistance(*next, R.back().x, R.back().y) > routeEndDistance(*next, R.front().x, R.front().y))
        std::reverse(R.begin(), R.end());
    } else if (far(R.back(), path.back()) < far(R.front(), path.back())) {
      std::reverse(R.begin(), R.end());
    }
    // The path so far is included because it isn't in r.points until the circuit is finished.
    // Testing before the append keeps the path itself within the limit.
    if (tooManyPoints(r, path.size() + R.size(), P)) return;
    const std::size_t before = path.size();
    // Drops a point that coincides with the previous one, such as the port shared by two links.
    for (const RoutePoint& p : R)
      if (path.empty() || far(p, path.back()) > 1e-6) path.push_back(p);
    const bool reversed = far(R.front(), own->front()) > 1e-6;
    // A segment is first index, last index, then the parts at those ends. Two three-point routes
    // sharing a joint give indices 0 to 2 and 3 to 4. A link that adds fewer than two points gets
    // no segment.
    if (path.size() >= before + 2) {
      const auto& ends = r.linkEnds[round->items[n].text];
      // The part names swap along with the route, so the first always belongs to the segment's
      // lower index.
      const std::string& first = reversed ? ends.second : ends.first;
      const std::string& second = reversed ? ends.first : ends.second;
      segments.items.push_back(JsonValue(std::vector<JsonValue>{JsonValue(double(before)),
                                                                JsonValue(double(path.size() - 1)), JsonValue(first),
                                                                JsonValue(second)}));
    }
  }
  if (path.size() < 2) return;
  // Counted on top of the links' own points, since the circuit writes them out again.
  r.points += path.size();

  std::string name = "flow round", marks = "dots";
  readText(r.w, item, "name", name, P);
  readText(r.w, item, "marks", marks, P);
  readText(r.w, item, "carries", marks, P);
  const double width = r.width > 0 ? r.width : 0.011;
  JsonValue G{std::vector<std::pair<std::string, JsonValue>>{}};
  G.set("name", JsonValue(name));
  G.set("points", routeValue(path));
  // The links already draw these lines; the circuit adds only the marks.
  G.set("pipe", JsonValue(false));
  G.set("_followSegs", segments);
  G.set("marks", JsonValue(marks));
  G.set("width", JsonValue(width));
  // Here "color" means the marks, whereas on a link it means the line and the marks take theirs
  // from "flow".
  if (const JsonValue* c = item.find("color")) G.set("markColor", *c);
  else G.set("markColor", JsonValue("#ffffff"));
  for (const char* key : {"speed", "spacing", "stopAt", "reverseAt", "changes"}) copyMemberAs(item, key, G, key);
  if (const JsonValue* size = item.find("size")) G.set("markSize", *size);
  else G.set("markSize", JsonValue(defaultMarkSize(marks, width)));
  // Comes after the copying loop, so that a spacing written in the file is kept.
  if (!G.find("spacing")) G.set("spacing", JsonValue(0.045));
  if (const JsonValue* at = item.find("at")) {
    G.set("at", *at);
    G.set("seconds", JsonValue(0.05));
  }
  const std::size_t k = r.flow.items.size();
  r.flow.items.push_back(std::move(G));
  r.mappings.push_back({{"flow", index(k)}, {"system", "flows", index(i)}});
}

}  // namespace

// Matches the exact, case-sensitive name and returns null for anything else. The pointer stays
// valid, as it goes into a constant table.
const LinkKindStyle* findLinkKind(const std::string& name) {
  for (const LinkKindStyle& k : kLinkKinds)
    if (name == k.name) return &k;
  return nullptr;
}

// Needs r.parts complete and r.width read. A missing or empty list is no error, and a link that
// fails doesn't stop the ones after it.
void readSystemLinks(SystemReading& r) {
  const JsonValue* links = r.system.find("links");
  if (!links || (links->kind == JsonList && links->items.empty())) return;
  if (links->kind != JsonList) {
    addError(r.w, r.base + ".links",
             "should be a list: [ { \"from\": \"compressor.out\", \"to\": \"coil.in\", \"kind\": \"pipe\", \"flow\": "
             "{ ... } } ]");
    return;
  }
  for (std::size_t j = 0; j < links->items.size(); ++j) readLink(r, links->items[j], j);
}

// Must follow readSystemLinks, because a circuit can only name links already recorded in r.links.
void readSystemFlows(SystemReading& r) {
  const JsonValue* flows = r.system.find("flows");
  if (!flows || (flows->kind == JsonList && flows->items.empty())) return;
  if (flows->kind != JsonList) {
    addError(r.w, r.base + ".flows",
             "should be a list: [ { \"round\": [\"link 1\", \"link 2\", ...], \"marks\": \"dots\", \"at\": \"word\" "
             "} ]");
    return;
  }
  for (std::size_t i = 0; i < flows->items.size(); ++i) readCircuit(r, flows->items[i], i);
}

}  // namespace deduv
