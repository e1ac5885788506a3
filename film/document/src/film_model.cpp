// The film's "model": its shape, parts, the links that join parts and the
// flows of marks along them. Every reference is checked as it is read; a
// link or flow is kept whatever its problems, so later steps can still find
// it by id.
#include <set>
#include <string>

#include "film/document/drawing_library.h"
#include "film/document/drawing_look.h"
#include "film/document/film_small.h"
#include "film/document/kit_lookup.h"
#include "film/document/moods.h"
#include "film/document/reader_checks.h"
#include "film/document/whole_number.h"
#include "film_reader_steps.h"

namespace sl {

namespace {

// The error text in readLink spells out the same names, so change both together.
const std::set<std::string>& linkKinds() {
  static const std::set<std::string> kinds = {"arrow", "pipe", "wire", "river", "path", "beam", "line", "air"};
  return kinds;
}

// A name in this set wins over a drawing of the same name, because readFlowMarks returns before it
// looks at the drawings. Its error text repeats the list.
const std::set<std::string>& builtinMarks() {
  static const std::set<std::string> marks = {"dots",  "drops", "arrows", "chevrons", "sparks", "bubbles",
                                              "boxes", "rings", "dashes", "heat",     "snow",   "wisps"};
  return marks;
}

// An entry of the wrong kind reads as one without keys, so the usual checks, such as the one for a
// missing "id", report it. The empty object is static, which keeps the returned reference valid
// after the call.
const Json& asObject(const Json& value) {
  static const Json kEmpty = Json::object();
  return value.isObject() ? value : kEmpty;
}

// Gives the place named in messages: list "links", index 2 and id "a" make model.links[2] "a", and
// without an id just model.links[2]. The index counts from 0.
std::string entryWhere(const char* list, std::size_t i, const std::string& id) {
  std::string where = std::string("model.").append(list).append("[").append(std::to_string(i)).append("]");
  if (!id.empty()) where.append(" \"").append(id).append("\"");
  return where;
}

// A text gives one element; a list its text elements in order.
std::vector<std::string> textList(const Json* value) {
  // Elements that are not text are dropped without a message: ["red", 3, "blue"] gives red and
  // blue. A missing value gives an empty list.
  std::vector<std::string> out;
  if (!value) return out;
  if (value->isString()) {
    out.push_back(value->text);
  } else if (value->isArray()) {
    for (const Json& item : value->items)
      if (item.isString()) out.push_back(item.text);
  }
  return out;
}

void readBlend(const Json* blend, Link& link) {
  if (!blend) return;
  // A plain text is short for an object with only "to".
  if (blend->isString()) {
    link.blendTo = blend->text;
    return;
  }
  if (!blend->isObject()) return;
  link.blendTo = jsonString(*blend, "to", "");
  link.blendWall = jsonString(*blend, "wall", "");
  jsonXY(blend->find("along"), link.blendAlongA, link.blendAlongB);
  const Json* carries = blend->find("carries");
  // Taken only as a list of exactly two texts; anything else leaves both fields unset and says
  // nothing. The size is tested before the elements are reached.
  if (carries && carries->isArray() && carries->size() == 2 && carries->at(0).isString() && carries->at(1).isString()) {
    link.blendCarriesFrom = carries->at(0).text;
    link.blendCarriesTo = carries->at(1).text;
  }
}

// Reads one link, reports its problems and stores it in every case, so its index in the list is
// also its place among the film's links. Layers must have been read before, since the ends are
// resolved here.
void readLink(FilmRead& read, const Json& entry, std::size_t i) {
  World& f = read.film;
  const Json& o = asObject(entry);
  Link link;
  link.index = int(i);
  link.id = jsonString(o, "id", "");
  link.from = endpointText(o, "from");
  link.to = endpointText(o, "to");
  link.kind = jsonString(o, "kind", link.kind);
  link.carries = jsonString(o, "carries", "");
  link.route = jsonString(o, "route", link.route);
  link.bend = jsonNumber(o, "bend", link.bend);
  link.role = jsonString(o, "role", "");
  // A single number sets only the width at the start; a pair sets the start and end widths.
  if (const Json* width = o.find("width")) {
    if (width->isNumber())
      link.width = width->number;
    else
      jsonXY(width, link.width, link.endWidth);
  }
  link.wall = jsonString(o, "wall", "");
  readBlend(o.find("blend"), link);
  // One number and a list of one number mean the same; list elements that are not numbers are
  // skipped silently.
  if (const Json* valves = o.find("valves")) {
    if (valves->isNumber()) {
      link.valves.push_back(valves->number);
    } else if (valves->isArray()) {
      for (const Json& v : valves->items)
        if (v.isNumber()) link.valves.push_back(v.number);
    }
  }
  link.over = jsonBool(o, "over", false);
  // The first bad point ends the reading with one error: the points before it are kept and those
  // after it are dropped, even good ones.
  if (const Json* via = o.find("via"); via && via->isArray()) {
    for (const Json& point : via->items) {
      V2 p;
      if (!jsonXY(&point, p.x, p.y)) {
        read.error("model.links \"" + link.id + "\": via must be [[x, y], ...]");
        break;
      }
      link.via.push_back(p);
    }
  }

  const std::string where = entryWhere("links", i, link.id);
  warnUnknownKeys(o, linkKeys(), where, f.warnings);
  link.line = jsonString(o, "line", "");
  checkKitRole(f, f.warnings, link.wall, where + " wall");
  checkKitRole(f, f.warnings, link.blendTo, where + " blend.to");
  checkKitRole(f, f.warnings, link.blendCarriesFrom, where + " blend.carries");
  checkKitRole(f, f.warnings, link.blendCarriesTo, where + " blend.carries");
  link.keep = jsonBool(o, "keep", false);
  if (link.id.empty()) read.error(where + ": needs an \"id\"");
  // readFlow checks and fills the same set, so a flow can't take a link's id unnoticed either.
  if (read.takenIds.count(link.id)) read.error(where + ": the id \"" + link.id + "\" is also a layer's");
  read.takenIds.insert(link.id);
  resolvePort(f, f.errors, link.from, where + " from");
  resolvePort(f, f.errors, link.to, where + " to");
  if (!linkKinds().count(link.kind))
    read.error(where + ": kind \"" + link.kind + "\" (use arrow, pipe, wire, river, path, beam, line or air)");
  checkKitRole(f, f.warnings, link.role, where);
  // The size before the push is the new link's place, so this must come before push_back, and the
  // id must be used before the link is moved away. If an id repeats, both links are stored but the
  // id finds the later one.
  f.linkIndex[link.id] = int(f.links.size());
  f.links.push_back(std::move(link));
}

// A mark that is not built in names a plain drawing: the film's own, else the
// library's, which the film then keeps a copy of.
void readFlowMarks(FilmRead& read, Flow& flow, const std::string& where) {
  if (builtinMarks().count(flow.marks)) return;
  World& f = read.film;
  // The film's own drawing hides a library drawing of the same name. The copy goes into the film's
  // drawings, so the lookup below covers both sources.
  if (!f.drawings.count(flow.marks)) {
    const auto& library = drawingLibrary();
    if (const auto found = library.find(flow.marks); found != library.end()) f.drawings[flow.marks] = found->second;
  }
  // A drawing with a rig is refused and ends in the error below, as an unknown name does.
  if (const auto drawing = f.drawings.find(flow.marks); drawing != f.drawings.end() && drawing->second.rig.empty()) {
    flow.marksDrawing = flow.marks;
    return;
  }
  read.error(where + ": marks \"" + flow.marks +
             "\" (use dots, drops, arrows, chevrons, sparks, bubbles, boxes, rings, dashes, heat, snow, wisps, or "
             "the name of a drawing)");
}

// Needs the layers and links to be read already, because "room" and "along" are looked up by id.
// Like a link, a flow is stored whatever errors it raised.
void readFlow(FilmRead& read, const Json& entry, std::size_t i) {
  World& f = read.film;
  const Json& o = asObject(entry);
  Flow flow;
  flow.index = int(i);
  flow.id = jsonString(o, "id", "");
  // Without "marks" the kit's choice is used, and readFlowMarks checks it just like a written one.
  flow.marks = jsonString(o, "marks", f.kit.motionMarks);
  flow.role = jsonString(o, "role", "");
  flow.speed = jsonNumber(o, "speed", flow.speed);
  flow.spacing = jsonNumber(o, "spacing", flow.spacing);
  flow.size = jsonNumber(o, "size", flow.size);
  flow.over = jsonBool(o, "over", false);
  flow.colors = textList(o.find("colors"));

  const std::string where = entryWhere("flows", i, flow.id);
  warnUnknownKeys(o, flowKeys(), where, f.warnings);
  // The fraction is cut before the limits apply: 2.9 gives 2 lanes, 0 gives 1 and 40 gives 12.
  flow.lanes = std::max(1, std::min(12, truncatedInt(jsonNumber(o, "lanes", 1))));
  flow.tumble = jsonNumber(o, "tumble", 0);
  flow.spread = jsonBool(o, "spread", false);
  flow.room = jsonString(o, "room", "");
  flow.face = jsonString(o, "face", "");
  flow.count = truncatedInt(jsonNumber(o, "count", 0));
  if (!flow.room.empty() && !f.layerIndex.count(flow.room))
    read.error(where + ": room: no layer \"" + flow.room + "\"");
  // An unknown face is only a warning, and the name stays on the flow.
  if (!flow.face.empty() && !isKnownMood(flow.face))
    read.warn(where + ": face \"" + flow.face + "\" (moods: " + moodListText() + ")");
  if (flow.id.empty()) read.error(where + ": needs an \"id\"");
  if (read.takenIds.count(flow.id)) read.error(where + ": the id \"" + flow.id + "\" is used twice");
  read.takenIds.insert(flow.id);
  flow.along = textList(o.find("along"));
  if (flow.along.empty()) read.error(where + ": needs \"along\": [\"link id\", ...]");
  // Each unknown link gets its own error but stays in the list, so later lookups must allow for
  // ids that are not found.
  for (const std::string& link : flow.along)
    if (!f.linkIndex.count(link)) read.error(where + ": no link \"" + link + "\"");
  readFlowMarks(read, flow, where);
  readWordTime(o, "start", flow.start, where, f.errors, false);
  readWordTime(o, "stop", flow.stop, where, f.errors, false);
  if (const Json* reverse = o.find("reverse")) {
    // A moment that can't be parsed is left out without a message, whether it stands alone or in a
    // list.
    const auto add = [&](const Json& value) {
      TimeRef moment;
      if (parseTimeRef(value, moment)) flow.reverse.push_back(moment);
    };
    if (reverse->isArray()) {
      for (const Json& value : reverse->items) add(value);
    } else {
      add(*reverse);
    }
  }
  checkKitRole(f, f.warnings, flow.role, where);
  for (const std::string& color : flow.colors) checkKitRole(f, f.warnings, color, where + " colors");
  // A flow along links that all lie over the layers lies over them too.
  if (!flow.over && !flow.along.empty()) {
    // Starting from true would make an empty "along" count as all over, which is why the condition
    // above rules it out.
    bool allOver = true;
    for (const std::string& id : flow.along) {
      const auto link = f.linkIndex.find(id);
      // Links "a" over and "b" not over give false, and so does an unknown id. The test against
      // end() has to stand before the link is reached, since the && stops there.
      allOver = allOver && link != f.linkIndex.end() && f.links[std::size_t(link->second)].over;
    }
    flow.over = allOver;
  }
  // As with links, the size is the new flow's place only until the push, and a repeated id finds
  // the later flow.
  f.flowIndex[flow.id] = int(f.flows.size());
  f.flows.push_back(std::move(flow));
}

}  // namespace

// Called after the layers are read, since parts, rooms and link ends are checked against them. A
// model that is no object reads as an empty one.
void readFilmModel(FilmRead& read, const Json& model) {
  World& f = read.film;
  const Json& o = asObject(model);
  warnUnknownKeys(o, modelKeys(), "model", f.warnings);
  f.modelShape = jsonString(o, "shape", "");
  if (const Json* parts = o.find("parts"); parts && parts->isArray()) {
    for (const Json& part : parts->items) {
      // Parts that are not text are skipped silently, while a text naming no layer is an error but
      // still kept.
      if (!part.isString()) continue;
      f.modelParts.push_back(part.text);
      if (!f.layerIndex.count(part.text)) read.error("model.parts: no layer \"" + part.text + "\"");
    }
  }
  // Links come before flows whatever their order in the film: a flow looks up the links it runs
  // along and takes its "over" from them.
  if (const Json* links = o.find("links"); links && links->isArray())
    for (std::size_t i = 0; i < links->size(); ++i) readLink(read, links->at(i), i);
  if (const Json* flows = o.find("flows"); flows && flows->isArray())
    for (std::size_t i = 0; i < flows->size(); ++i) readFlow(read, flows->at(i), i);
  // Copied as written, with no check of its contents.
  if (const Json* data = o.find("data")) f.modelData = *data;
}

}  // namespace sl
