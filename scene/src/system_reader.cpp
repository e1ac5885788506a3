// The working-model reader: a piece's "system" becomes the drawing a hand
// would have written (parts as "build" elements moved to their places,
// their captions as "labels", links and circuit flows as "flow" entries),
// so the drawing reader needs nothing of its own for it. Every generated
// value that sets a moment is mapped back to where the file wrote it.
#include <cstdio>

#include "scene/fields.h"
#include "system_steps.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

void copyMember(const JsonValue& from, const char* key, JsonValue& to) {
  if (const JsonValue* v = from.find(key)) to.set(key, *v);
}

// True only for a list of exactly n numbers. A null value is allowed and gives false. On failure
// some of out may already be overwritten, so callers use it only after true; out needs room for n
// values.
bool numbers(const JsonValue* v, std::size_t n, double* out) {
  if (!v || v->kind != JsonList || v->items.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (v->items[i].kind != JsonNumber) return false;
    out[i] = v->items[i].number;
  }
  return true;
}

// The part's drawing elements: its "build" objects, then one element of its
// own shapes when it has any.
std::vector<JsonValue> partElements(World& w, const JsonValue& item, const std::string& P) {
  std::vector<JsonValue> out;
  if (const JsonValue* build = item.find("build")) {
    if (build->kind == JsonList) {
      // Entries that aren't objects are left out; if none remain and there are no shapes,
      // readSystemPart reports that the part has nothing to draw.
      for (const JsonValue& e : build->items)
        if (e.kind == JsonObject) out.push_back(e);
    } else {
      addError(w, P + ".build", "should be the piece's parts (tools/piece.py part <piece> writes them)");
    }
  }
  // Any one of these four makes an element; "fill", "width" and "color" only go along with it and
  // don't make one by themselves.
  if (item.find("shapes") || item.find("box") || item.find("circle") || item.find("lines")) {
    JsonValue e{Members{}};
    for (const char* key : {"shapes", "box", "circle", "lines", "fill", "width", "color"}) copyMember(item, key, e);
    out.push_back(std::move(e));
  }
  return out;
}

// One element's changes: a change naming some elements in its "parts" goes
// to those whole and shows the others at its time.
JsonValue elementChanges(const JsonValue& changes, const std::string& ownName) {
  JsonValue out{std::vector<JsonValue>{}};
  for (const JsonValue& change : changes.items) {
    // A change without a list of parts applies to every element as it stands.
    const JsonValue* parts = change.find("parts");
    if (!parts || parts->kind != JsonList) {
      out.items.push_back(change);
      continue;
    }
    bool named = false;
    for (const JsonValue& p : parts->items) named = named || (p.kind == JsonText && p.text == ownName);
    // For { "at": 2, "parts": ["fan"], "color": "red" } the element "fan" gets the change without
    // "parts", and each other element gets { "at": 2, "show": 1 }. A copy is edited because the
    // same list is read again for the next element.
    if (named) {
      JsonValue copy = change;
      copy.erase("parts");
      out.items.push_back(std::move(copy));
    } else {
      const JsonValue* at = change.find("at");
      out.items.push_back(JsonValue(Members{{"at", at ? *at : JsonValue(0.0)}, {"show", JsonValue(1.0)}}));
    }
  }
  return out;
}

// Requires the item to have a "label", which the caller checks. The part's bounds must be final,
// since the text is placed against them.
void addPartLabel(SystemReading& r, const JsonValue& item, const SystemPart& part, const std::string& P,
                  std::size_t i) {
  World& w = r.w;
  std::string side = "above", words;
  double size = -1;
  // The part's "labelSide" and "textSize" are read first, so the label object's own "side" and
  // "textSize" override them.
  readText(w, item, "labelSide", side, P);
  readNumber(w, item, "textSize", size, P, 0.004, 0.5);
  JsonValue entry{Members{}};
  const JsonValue* label = item.find("label");
  const JsonValue* object = nullptr;
  if (label->kind == JsonText) {
    words = label->text;
  } else if (label->kind == JsonObject) {
    object = label;
    const std::string LP = P + ".label";
    warnUnknownKeys(w, *label, LP, keys::kSystemLabel);
    readText(w, *label, "text", words, LP);
    readText(w, *label, "side", side, LP);
    readNumber(w, *label, "textSize", size, LP, 0.004, 0.5);
    copyMember(*label, "leave", entry);
    copyMember(*label, "dim", entry);
  } else {
    addError(w, P + ".label",
             "should be the label's words (\"COMPRESSOR\") or { \"text\", \"side\", \"changes\": [ { \"at\": "
             "\"word\", \"text\": \"HOT GAS\" } ] }");
  }
  // Empty words mean no label, without an error.
  if (words.empty()) return;
  // The smallest size accepted is 0.004, so the starting -1 can only mean that none was given.
  const double s = size > 0 ? size : w.lettering == "heavy" ? 0.022 : 0.018;
  const double len = double(words.size());
  double x = (part.minX + part.maxX) / 2, y = (part.minY + part.maxY) / 2;
  // The place is the text's centre, so a label at the side moves out by half its estimated length
  // plus one letter size. With minX 0.2, size 0.018 and six letters, x is 0.2 - 0.018 - 0.04536 =
  // 0.13664.
  if (side == "left") x = part.minX - s - 0.42 * s * len;
  else if (side == "right") x = part.maxX + s + 0.42 * s * len;
  // "on" keeps the centre of the part, and any word not listed here puts the label above.
  if (side == "below") y = part.minY - 1.3 * s;
  else if (side != "left" && side != "right" && side != "on") y = part.maxY + 1.3 * s;

  entry.set("text", JsonValue(fillDataPlaceholders(w, words)));
  entry.set("place", pointValue(x, y));
  if (size > 0) entry.set("textSize", JsonValue(size));
  copyMember(item, "at", entry);
  if (object) copyMember(*object, "color", entry);
  entry.set("follow", JsonValue(part.name));
  // Changes that replace the words need their placeholders filled just like the first text, so
  // this works on a copy and leaves the file's values alone.
  if (const JsonValue* changes = object ? object->find("changes") : nullptr; changes && changes->kind == JsonList) {
    JsonValue copy = *changes;
    for (JsonValue& c : copy.items)
      for (auto& [key, value] : c.members)
        if (key == "text" && value.kind == JsonText) {
          value.text = fillDataPlaceholders(w, value.text);
          break;
        }
    entry.set("changes", copy);
  }
  // The label's own "leave" and "dim" were copied earlier; the part's are used only where those
  // are missing.
  for (const char* key : {"leave", "dim"})
    if (!entry.find(key)) copyMember(item, key, entry);
  const std::size_t m = r.labels.items.size();
  r.labels.items.push_back(std::move(entry));
  // The moment comes from the part's "at", while everything else in the entry maps to the part's
  // "label".
  r.mappings.push_back({{"labels", index(m), "at"}, {"system", "parts", index(i), "at"}});
  r.mappings.push_back({{"labels", index(m)}, {"system", "parts", index(i), "label"}});
}

// Reads one part: moves its elements to its place, measures them, sets its ports, then adds the
// elements to the "build" list under the part's name. A part that returns early never enters
// r.parts, so links can't find it.
void readSystemPart(SystemReading& r, const JsonValue& item, std::size_t i) {
  World& w = r.w;
  const std::string P = r.base + ".parts[" + index(i) + "]";
  if (item.kind != JsonObject) {
    addError(w, P, "should be { \"name\", \"place\": [x, y], its drawing (\"build\" or \"shapes\"), \"ports\" }");
    return;
  }
  warnUnknownKeys(w, item, P, keys::kSystemPart);
  SystemPart part;
  readText(w, item, "name", part.name, P);
  if (part.name.empty()) {
    addError(w, P, "needs a \"name\" (links join it by name: \"compressor.out\")");
    return;
  }
  // Reported only; the second part is still read and drawn.
  for (const SystemPart& before : r.parts)
    if (before.name == part.name) addError(w, P + ".name", std::string("\"").append(printableText(part.name)).append("\" is used by two parts"));
  if (const JsonValue* place = item.find("place")) {
    double xy[2];
    if (numbers(place, 2, xy)) {
      part.placeX = xy[0];
      part.placeY = xy[1];
    } else {
      addError(w, P + ".place", "should be [x, y] (its centre, screen widths, y up)");
    }
  }
  std::vector<JsonValue> elements = partElements(w, item, P);
  if (elements.empty()) {
    std::string piece;
    readText(w, item, "piece", piece, P);
    addError(w, P,
             "has nothing to draw: give it \"build\" (tools/piece.py part " + (piece.empty() ? "<piece>" : piece) +
                 " --x .. --y .. writes it) or \"shapes\" / \"box\" / \"circle\"");
    return;
  }
  // Elements are moved first and measured afterwards, so the bounds are in drawing coordinates and
  // includeDrawing gets no further shift.
  for (JsonValue& e : elements) {
    translateDrawing(e, part.placeX, part.placeY);
    translateShapes(e, part.placeX, part.placeY);
    includeDrawing(part, e, 0, 0);
    double b[4];
    // A box is centre and size: [0.5, 0.4, 0.2, 0.1] covers x 0.4 to 0.6 and y 0.35 to 0.45. A
    // circle is centre and radius, so its three numbers fit in b as well.
    if (numbers(e.find("box"), 4, b)) {
      includePoint(part, b[0] - b[2] / 2, b[1] - b[3] / 2);
      includePoint(part, b[0] + b[2] / 2, b[1] + b[3] / 2);
    }
    if (numbers(e.find("circle"), 3, b)) {
      includePoint(part, b[0] - b[2], b[1] - b[2]);
      includePoint(part, b[0] + b[2], b[1] + b[2]);
    }
  }
  // A minimum above the maximum means that nothing was measured. The bounds then shrink to the
  // part's place, which keeps labels and ports from using inverted limits.
  if (part.minX > part.maxX) {
    part.minX = part.maxX = part.placeX;
    part.minY = part.maxY = part.placeY;
  }
  setPartPorts(w, part, item, P);
  // Bounds of the whole part as two corners, unlike the "box" member's centre and size. Each
  // element carries the same ones.
  const JsonValue box(std::vector<JsonValue>{JsonValue(part.minX), JsonValue(part.minY), JsonValue(part.maxX),
                                             JsonValue(part.maxY)});
  const JsonValue* changes = item.find("changes");
  for (std::size_t j = 0; j < elements.size(); ++j) {
    JsonValue& e = elements[j];
    // Has to be read before "name" is replaced below, since elementChanges matches a change's
    // "parts" against the element's original name.
    const JsonValue* own = e.find("name");
    const std::string ownName = own && own->kind == JsonText ? own->text : "";
    e.set("name", JsonValue(part.name));
    // The part decides the label and the timing, so an element's own are removed before the part's
    // "at" is copied in.
    for (const char* key : {"label", "labelSide", "labelAt", "at"}) e.erase(key);
    copyMember(item, "at", e);
    copyMember(item, "seconds", e);
    // An element's own colour wins over the part's.
    if (!e.find("color")) copyMember(item, "color", e);
    if (const JsonValue* move = item.find("move")) e.set("open", *move);
    copyMember(item, "leave", e);
    copyMember(item, "dim", e);
    // Only the last element gets the glow, so a part of several elements has it once.
    if (j + 1 == elements.size()) copyMember(item, "glow", e);
    if (changes && changes->kind == JsonList) e.set("changes", elementChanges(*changes, ownName));
    e.set("_box", box);
    // Taken before the push, so it is the index the element is about to get, counting any elements
    // the piece already had.
    const std::string k = index(r.build.items.size());
    r.build.items.push_back(std::move(e));
    r.mappings.push_back({{"build", k, "open"}, {"system", "parts", index(i), "move"}});
    r.mappings.push_back({{"build", k}, {"system", "parts", index(i)}});
  }
  // Must come before the part is moved into r.parts, as the label reads its name and bounds.
  if (item.find("label")) addPartLabel(r, item, part, P, i);
  r.parts.push_back(std::move(part));
  // Kept in step with r.parts. If the file's part 0 is refused, part 1 becomes r.parts[0] with
  // index 1 here, and warnings still name the right entry.
  r.partIndex.push_back(i);
}

// Lists the ports the file names first, then the four sides in a fixed order, skipping any the
// part doesn't have.
SystemPartInfo partInfo(const SystemPart& p) {
  SystemPartInfo info{p.name, p.placeX, p.placeY, p.minX, p.minY, p.maxX, p.maxY, {}};
  auto add = [&](const std::string& name) {
    const auto it = p.ports.find(name);
    if (it != p.ports.end()) info.ports.push_back({name, it->second.x, it->second.y});
  };
  for (const std::string& name : p.namedPorts) add(name);
  for (const char* side : {"left", "right", "top", "bottom"}) add(side);
  return info;
}

}  // namespace

// Turns the piece's "system" into plain "build", "labels" and "flow" lists in description. Parts
// are read first, then the width, links and circuits, each step using what the earlier ones left
// in r. When "system" isn't an object, description is still the piece without it.
void readSystem(World& w, const JsonValue& piece, const std::string& path, JsonValue& description,
                SystemSourceMap& map) {
  description = piece;
  description.erase("system");
  const JsonValue* system = piece.find("system");
  const std::string base = path + ".system";
  if (!system || system->kind != JsonObject) {
    addError(w, base,
             "should be { \"parts\": [...], \"links\": [...], \"flows\": [...] } (the working model: DIRECTOR.md 0)");
    return;
  }
  warnUnknownKeys(w, *system, base, keys::kSystem);
  std::string shape;
  readText(w, *system, "shape", shape, base);
  // Only a warning: the word isn't used for anything further here.
  if (!shape.empty() && shape != "loop" && shape != "chain" && shape != "split" && shape != "merge" &&
      shape != "network" && shape != "cause")
    addWarning(w, base + ".shape",
               "is usually \"loop\", \"chain\", \"split\", \"merge\", \"network\" or \"cause\" (what kind of system "
               "it is)");

  // Filled by position, so this must follow the order of SystemReading's members. The mappings are
  // a reference, so what the steps add lands directly in map.
  SystemReading r{w, *system, base, {}, {}, {}, {}, JsonValue(std::vector<JsonValue>{}),
                  JsonValue(std::vector<JsonValue>{}), JsonValue(std::vector<JsonValue>{}), map.mappings, -1};
  // The piece's own entries stay in front and generated ones are appended, so the indices in the
  // mappings count past them.
  if (const JsonValue* b = piece.find("build"); b && b->kind == JsonList) r.build = *b;
  if (const JsonValue* l = piece.find("labels"); l && l->kind == JsonList) r.labels = *l;
  if (const JsonValue* f = piece.find("flow")) {
    if (f->kind == JsonList) {
      r.flow = *f;
    } else {
      r.flow.items.push_back(*f);
      // A single "flow" object becomes entry 0 of a list, so its path changes and needs a mapping;
      // the first link's entry is then 1.
      map.mappings.push_back({{"flow", "0"}, {"flow"}});
    }
  }

  const JsonValue* parts = system->find("parts");
  if (!parts || parts->kind != JsonList || parts->items.empty()) {
    addError(w, base + ".parts",
             "needs a list of parts: [ { \"name\": \"compressor\", \"place\": [x, y], \"build\": [...] "
             "(tools/piece.py part ...), \"ports\": { \"in\": [x, y] } } ]");
  } else {
    for (std::size_t i = 0; i < parts->items.size(); ++i) readSystemPart(r, parts->items[i], i);
  }
  // Read before the links and circuits, which both take their default width from it.
  readNumber(w, *system, "width", r.width, base, 0.0005, 0.1);
  readSystemLinks(r);
  readSystemFlows(r);
  for (const SystemPart& p : r.parts) map.parts.push_back(partInfo(p));

  // A lone part has nothing to join, so these warnings start at two. They wait until the links
  // have been read.
  if (r.parts.size() >= 2) {
    for (std::size_t k = 0; k < r.parts.size(); ++k)
      if (!r.parts[k].joined)
        addWarning(w, base + ".parts[" + index(r.partIndex[k]) + "]",
                   std::string("\"").append(printableText(r.parts[k].name)) +
                       "\" isn't joined to anything: a system is shown joined up (give it a link, or draw it as its "
                       "own piece)");
    if (r.links.empty()) addWarning(w, base, "has parts but no \"links\": show how they connect (DIRECTOR.md 0)");
  }
  // "build" is written even when empty; the other two only when they have entries.
  description.set("build", r.build);
  if (!r.labels.items.empty()) description.set("labels", r.labels);
  if (!r.flow.items.empty()) description.set("flow", r.flow);
}

}  // namespace deduv
