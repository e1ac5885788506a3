// The layer entries of a film and its label items: identity, content and
// placement, then every other key in reading order, then the whole-film
// parent, loop and role checks.
#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/components.h"
#include "film/document/drawing_library.h"
#include "film/document/kit_lookup.h"
#include "film/document/layer.h"
#include "film/document/moods.h"
#include "film/document/picture_source.h"
#include "film/document/whole_number.h"
#include "platform/number_text.h"
#include "field_read.h"
#include "film_reader_steps.h"

namespace sl {

namespace {

// Ancestors a layer may have; a longer chain is taken for a loop.
constexpr int kMaxAncestors = 64;

// What the readers of one entry share: the JSON, the layer being filled and the name its messages
// begin with. It holds references, so it must not outlive the layer in readLayerEntry.
struct Entry {
  FilmRead& read;
  const Json& e;
  Layer& layer;
  std::string prefix;
  void error(const std::string& text) { read.error(prefix + ": " + text); }
  void warn(const std::string& text) { read.warn(prefix + ": " + text); }
};

bool point(const Json& e, const char* key, double& x, double& y) { return jsonXY(e.find(key), x, y); }

// Without a "drawOn" object the layer's pointer is left as it is, so later code can tell "not
// given" from an object with all defaults.
void readDrawOn(Entry& in) {
  const Json* d = in.e.find("drawOn");
  if (!d || !d->isObject()) return;
  auto draw = std::make_shared<LayerDraw>();
  if (const Json* order = d->find("order"); order && order->isArray())
    for (const Json& name : order->items)
      if (name.isString()) draw->order.push_back(name.text);
  // "pace" wins over "speed", and with neither the pace is 1. The floor keeps it above zero: a
  // pace of 0 or -2 becomes 0.05.
  draw->pace = std::max(jsonNumber(*d, "pace", jsonNumber(*d, "speed", 1)), 0.05);
  const std::string fill = jsonString(*d, "fill", "");
  static const char* const kFills[] = {"none", "surface", "solid", "hatch", "scribble"};
  // The place in the list is the stored value: "none" is 0 and "hatch" is 3, so the order of the
  // names matters. A name not in the list leaves fill negative, which the warning below relies on.
  for (int i = 0; i < 5; ++i)
    if (fill == kFills[i]) draw->fill = i;
  if (!fill.empty() && draw->fill < 0)
    in.warn("drawOn.fill \"" + fill + "\" (use none, surface, solid, hatch or scribble)");
  draw->ink = jsonString(*d, "ink", "");
  draw->ghost = jsonBool(*d, "ghost", false);
  warnUnknownKeys(*d, layerDrawKeys(), in.prefix + " drawOn", in.read.film.warnings);
  in.layer.drawOn = std::move(draw);
}

// A number as JSON number text, a text as it is, anything else empty.
std::string textOf(const Json& value) {
  if (value.isString()) return value.text;
  if (value.isNumber()) return formatJsonNumber(value.number);
  return {};
}

// Runs first among the readers: placement, looks and character all depend on the text, drawing and
// picture fields set here. A picture is turned into a drawing of the film, so from then on the
// layer is handled like one with "draw".
void readContent(Entry& in) {
  Layer& l = in.layer;
  World& f = in.read.film;
  const Json& e = in.e;
  l.draw = jsonString(e, "draw", "");
  l.component = jsonString(e, "component", "");
  readDrawOn(in);
  // Any other kind of "text" is an empty text, and still the layer's content.
  if (const Json* words = e.find("text")) {
    l.text = textOf(*words);
    in.read.texts.admit(l.text, in.prefix, f.errors);
  }
  l.image = jsonString(e, "image", "");
  l.video = jsonString(e, "video", "");
  l.diecut = jsonBool(e, "diecut", true);
  l.deduv = jsonBool(e, "deduv", false);
  l.fps = jsonNumber(e, "fps", 24);
  l.loop = jsonBool(e, "loop", true);
  if (!l.image.empty() || !l.video.empty()) {
    std::string message;
    const std::string name =
        readPictureSource(f, l.image.empty() ? l.video : l.image, l.image.empty(), !l.diecut, message);
    if (name.empty()) {
      in.error(message);
    } else {
      // This replaces a "draw" the entry may also have given, which is why the check for one
      // content asks the JSON again for "draw".
      l.draw = name;
      // The picture plays at the layer's rate; the last layer to show it sets it.
      for (DPart& part : f.drawings[name].parts) {
        part.fps = l.fps > 0 ? l.fps : 24;
        part.loop = l.loop;
      }
    }
  }
  // An image alone counts 1 through the drawing name it was given; an image with "text" counts 2.
  // An image with "draw" still counts 1, as one name replaced the other, so the picture test below
  // catches that case. An empty "text" counts, because the key is there.
  const int count = int(!l.draw.empty()) + int(jsonHas(e, "text")) + int(!l.component.empty());
  const bool picture = !l.image.empty() || !l.video.empty();
  // A picture that failed leaves no drawing, so alone it also asks for one content.
  const bool wrong = count != 1 || (!l.image.empty() && !l.video.empty()) ||
                     (picture && (jsonHas(e, "draw") || jsonHas(e, "component") || jsonHas(e, "text")));
  if (wrong) in.error("give exactly one of \"draw\" (a drawing), \"component\", \"text\", \"image\" or \"video\"");
  // A library drawing is copied into the film under its own name, so later steps find it in the
  // film's drawings without asking the library.
  if (!l.draw.empty() && !f.drawings.count(l.draw)) {
    const auto& library = drawingLibrary();
    if (const auto found = library.find(l.draw); found != library.end())
      f.drawings[l.draw] = found->second;
    else
      in.error("there's no drawing \"" + l.draw + "\" (define it under \"drawings\" or use a library name)");
  }
  // The drawing this component repeats is named by a dial rather than by "draw", so the check
  // above does not bring it in. The dial is taken from the JSON because readDials has not run yet.
  if (l.component == "fill-dots") {
    const Json* dials = e.find("dials");
    const std::string dot = dials ? jsonString(*dials, "drawing", "person") : "person";
    // The film's own drawing first: a film that defines it never builds the library.
    if (!f.drawings.count(dot)) {
      const auto& library = drawingLibrary();
      if (const auto found = library.find(dot); found != library.end()) f.drawings[dot] = found->second;
    }
  }
}

// What a dial of each documented type holds; a list's forms are the
// component's own (a stream's "from" may name a port), so any kind passes.
bool dialKindFits(const std::string& type, const Json& value) {
  if (type == "number") return value.isNumber();
  if (type == "flag") return value.kind == JsonKind::Bool;
  if (type == "text" || type == "choice") return value.isString();
  return true;
}

// Asked just for values dialKindFits refused, so the last wording stands for "text" and "choice";
// a type outside the four named ones passes there and does not get here.
const char* dialKindWanted(const std::string& type) {
  return type == "number" ? "a number" : type == "flag" ? "true or false" : "text in quotes";
}

// A flag is read as the boolean that is not its default, so anything else
// keeps the default: "glow": 0 still glows.
std::string unreadDialText(const ComponentParam& param) {
  if (param.type != "flag") return " (ignored)";
  return param.defaultValue.kind == JsonKind::Bool && param.defaultValue.boolean
             ? " (taken as true: only false turns it off)"
             : " (taken as false: only true turns it on)";
}

// Leaves the layer with a value for every parameter of its component: the written one where there
// is one, else the default. Dials the component does not know are dropped with a warning; an
// unknown component is an error and its dials are not read.
void readDials(Entry& in) {
  Layer& l = in.layer;
  if (l.component.empty()) return;
  const ComponentInfo* info = findComponent(l.component);
  if (!info) {
    std::string names;
    for (const ComponentInfo& c : componentCatalog()) names.append(names.empty() ? "" : ", ").append(c.name);
    in.error("no component \"" + l.component + "\" (components: " + names + ")");
    return;
  }
  l.dials = Json::object();
  const Json* dials = in.e.find("dials");
  const std::string place = fieldPlace(in.prefix, "dials");
  if (dials && !dials->isObject())
    in.read.warn(wrongKindText(place, "an object {\"dial\": value, ...}", *dials) + " (ignored)");
  if (dials && dials->isObject()) {
    for (const auto& [name, value] : dials->members) {
      const std::string& dial = name;  // clang 14 cannot capture a structured binding
      // The range warning below does not change the value: 12 for a dial of 0 to 10 is pointed out
      // and still stored as 12.
      const auto param = std::find_if(info->params.begin(), info->params.end(),
                                      [&](const ComponentParam& p) { return p.name == dial; });
      if (param == info->params.end()) {
        in.warn("component \"" + l.component + "\" has no dial \"" + name + "\" (ignored)");
        continue;
      }
      // Every dial is kept as written, of any kind and unclamped: the
      // component reads what it can and falls back on the rest, so a kind it
      // cannot read is only pointed out, with what it draws instead.
      if (!dialKindFits(param->type, value))
        in.read.warn(wrongKindText(place + "." + name, dialKindWanted(param->type), value) + unreadDialText(*param));
      else if (param->type == "number" && (value.number < param->min || value.number > param->max))
        in.warn("dial \"" + name + "\" = " + formatJsonNumber(value.number) + " is outside " +
                formatJsonNumber(param->min) + ".." + formatJsonNumber(param->max));
      in.read.texts.admitTexts(l.dials.set(name, value), place + "." + name, in.read.film.errors);
    }
  }
  // Defaults come after the written dials and fill the gaps, so a written value of the wrong kind
  // is not replaced here.
  for (const ComponentParam& p : info->params)
    if (!l.dials.find(p.name)) l.dials.set(p.name, p.defaultValue);
}

// Needs readContent to have run: the default size, the flash and the edge depend on the content
// found there.
void readPlacement(Entry& in) {
  Layer& l = in.layer;
  const Json& e = in.e;
  l.style = jsonString(e, "style", "label");
  l.leader = jsonString(e, "leader", jsonString(e, "names", ""));
  l.show = jsonBool(e, "show", true);
  l.kind = jsonString(e, "kind", "");
  if (const Json* shown = e.find("number")) l.numberText = textOf(*shown);
  l.flash = jsonBool(e, "flash", false) || l.component == "burst";
  l.edge = jsonNumber(e, "edge", -1);
  // A picture kept uncut gets edge 0 unless the entry gives one of its own; for other layers -1
  // stays and means not given.
  if ((!l.image.empty() || !l.video.empty()) && !l.diecut && l.edge < 0) l.edge = 0;

  const std::string side = jsonString(e, "side", "");
  static const char* const kSides[] = {"right", "left", "above", "below", "auto"};
  // Sides are stored from 1 ("right") to 5 ("auto"), and 0 means none was given or the name is
  // unknown.
  for (int i = 0; i < 5; ++i)
    if (side == kSides[i]) l.side = i + 1;
  if (!side.empty() && l.side == 0) in.warn("side \"" + side + "\" (use right, left, above, below or auto)");
  if (point(e, "screen", l.screenX, l.screenY)) l.screenFixed = true;

  // The first match wins, so "at" beats "feet". Without either, a layer fixed to the screen, a
  // label item with a leader, or a layer with a parent starts at 0, 0; anything else is an error.
  // Feet are stored as given and turned into a centre by placeByFeet, once all layers are read.
  if (point(e, "at", l.x, l.y)) {
    l.atGiven = true;
  } else if (point(e, "feet", l.x, l.y)) {
    l.atGiven = true;
    l.feetGiven = true;
  } else if (l.screenFixed || (l.labelItem && !l.leader.empty())) {
    l.x = l.y = 0;
    // A label item that points at something and names no side gets 5, "auto", which leaves the
    // side to the label layout.
    if (!l.screenFixed && l.side == 0) l.side = 5;
  } else if (jsonHas(e, "parent")) {
    l.x = l.y = 0;
  } else {
    in.error("needs \"at\": [x, y] (units; the first frame is 0..1920 x 0..1080, or 0..1080 x 0..1920 in a tall "
             "film)");
  }
  const Kit& kit = in.read.film.kit;
  // The key "text" decides, even when its text came out empty: such a layer defaults to the kit's
  // label size, others to 400.
  l.size = jsonNumber(e, "size", !l.text.empty() || jsonHas(e, "text") ? kit.labelSize : 400);
  // The tag scale applies to a written size as well: size 40 with a scale of 0.5 gives 20.
  if (!l.text.empty() && l.style == "tag") l.size *= kit.tagScale;
}

// Numbers pass through as angles. A text outside the list, "front" included, gives 0 and not the
// fallback, which serves for a missing value or one of another kind.
double facingOf(const Json* value, double fallback) {
  if (!value) return fallback;
  if (value->isNumber()) return value->number;
  if (!value->isString()) return fallback;
  const std::string& t = value->text;
  if (t == "right") return 90;
  if (t == "left") return -90;
  if (t == "back" || t == "away") return 180;
  if (t == "three-quarter") return 45;
  return 0;
}

// Reads mostly independent keys, where -1 stands for "not given" in halo, blur and the line
// settings. It has to run before readCharacter, whose "face" may replace the one read here.
void readLooks(Entry& in) {
  Layer& l = in.layer;
  const Json& e = in.e;
  l.turn = jsonNumber(e, "turn", 0);
  l.depth = jsonNumber(e, "depth", 0);
  l.flip = jsonBool(e, "flip", false);
  l.parent = jsonString(e, "parent", "");
  l.role = jsonString(e, "role", "");
  l.opacity = jsonNumber(e, "opacity", 1);
  l.hidden = jsonBool(e, "hidden", false);
  if (const Json* roles = e.find("roles"); roles && roles->isObject())
    for (const auto& [part, role] : roles->members)
      if (role.isString()) l.roles[part] = role.text;
  // Kept apart from the value because z 0 is a real place: distanceOf in the closing passes uses z
  // when it was given and works from the depth otherwise.
  l.zGiven = jsonHas(e, "z");
  l.z = jsonNumber(e, "z", 0);
  l.tilt = jsonNumber(e, "tilt", 0);
  l.yaw = jsonNumber(e, "yaw", 0);
  if (const Json* pivot = e.find("pivot"); pivot && pivot->isString()) {
    if (pivot->text == "center")
      l.pivot = 1;
    else if (pivot->text == "top")
      l.pivot = 2;
    else if (pivot->text != "bottom")
      in.error("pivot \"" + pivot->text + "\" (use bottom, center or top)");
  }
  l.facing = facingOf(e.find("facing"), 0);
  l.view = jsonString(e, "view", "");
  l.face = jsonString(e, "face", "");
  l.speed = jsonNumber(e, "speed", 1);
  // Just a literal false turns the shadow off; any other value, even the number 0, turns it on.
  // Without the key the layer's own default stands.
  if (const Json* shadow = e.find("shadow"))
    l.shadow = shadow->kind == JsonKind::Bool && !shadow->boolean ? 0 : 1;
  l.clock = jsonString(e, "clock", "");
  l.letters = jsonString(e, "letters", "");
  // A text is kept as the kind of glow, and true is short for "light"; false and other kinds leave
  // the field alone.
  if (const Json* glow = e.find("glow")) {
    if (glow->isString())
      l.glow = glow->text;
    else if (glow->kind == JsonKind::Bool && glow->boolean)
      l.glow = "light";
  }
  l.halo = jsonNumber(e, "halo", -1);
  if (const Json* magnify = e.find("magnify"); magnify && magnify->isObject()) {
    // Magnifying does not shrink: a zoom of 0.5 becomes 1, and without the key it is 3.
    l.magnifyZoom = std::max(jsonNumber(*magnify, "zoom", 3), 1.0);
    jsonXY(magnify->find("at"), l.magnifyX, l.magnifyY);
    l.magnifyOn = jsonString(*magnify, "on", "");
    if (!jsonHas(*magnify, "at") && l.magnifyOn.empty())
      in.error("\"magnify\" needs \"at\": [x, y] or \"on\": \"layer\" (what it shows bigger)");
  }
  if (const Json* line = e.find("line"); line && line->isObject()) {
    l.lineBoil = jsonNumber(*line, "boil", -1);
    l.lineRestate = jsonNumber(*line, "restate", -1);
    l.lineFillBoil = jsonNumber(*line, "fillBoil", -1);
  }
  if (const Json* fix = e.find("fix"); fix && fix->isObject())
    for (const auto& [name, value] : fix->members)
      if (value.isNumber()) l.fix[name] = value.number;
  l.stand = jsonBool(e, "stand", false);
  l.lie = jsonBool(e, "lie", false);
  l.material = jsonString(e, "material", "");
  l.blur = jsonNumber(e, "blur", -1);
  l.page = truncatedInt(jsonNumber(e, "page", 0));
  l.popup = jsonBool(e, "popup", false);
  l.on = jsonString(e, "on", "");  // a label item's "on" is a time, read with the actions
}

// Uses the drawing from readContent, the size from readPlacement and the face from readLooks, so
// it has to come after all three.
void readCharacterKey(Entry& in) {
  Layer& l = in.layer;
  const World& f = in.read.film;
  const Json* c = in.e.find("character");
  const auto drawing = f.drawings.find(l.draw);
  const Drawing* shown = l.draw.empty() || drawing == f.drawings.end() ? nullptr : &drawing->second;
  if (!c) {
    // A drawing without a "size" is 400 units, so a stock person is warned about by default and
    // passes below 150.
    if (shown && shown->rig == "person" && !shown->face && l.size >= 150)
      in.warn("\"" + l.draw +
              "\" is a stock figure drawn big: a person who matters is a drawn character by default (DRAWN.md; "
              "start from example/drawn-cast.json \"technician\"). Stock figures are for crowds, background people "
              "and tiny sizes.");
    return;
  }
  // An object or a literal true makes a character; false, a number or a text leaves the layer a
  // plain drawing.
  if (!c->isObject() && !(c->kind == JsonKind::Bool && c->boolean)) return;
  l.character = true;
  if (c->isObject()) {
    warnUnknownKeys(*c, layerCharacterKeys(), in.prefix + " character", in.read.film.warnings);
    if (jsonHas(*c, "face")) l.face = jsonString(*c, "face", "");
    l.eyes = jsonString(*c, "eyes", "");
    jsonXY(c->find("at"), l.characterX, l.characterY);
    // These defaults apply to the object form; with "character": true the fields keep the values
    // the Layer starts with.
    l.characterSize = jsonNumber(*c, "size", 0.5);
    l.arms = jsonBool(*c, "arms", false);
    l.armY = jsonNumber(*c, "armY", 0.6);
    l.armLength = jsonNumber(*c, "armLength", 0.26);
    l.blush = jsonBool(*c, "blush", false);
  }
  if (l.draw.empty()) {
    in.error("\"character\" goes on a drawing (\"draw\")");
  } else if (shown && l.image.empty() && l.video.empty() && !shown->rig.empty()) {
    // One view with a face width above 0 is enough for a rigged drawing to stay a character,
    // though without the character's arms. With none, the character is switched off again below,
    // while the face read above stays.
    const bool faceBox = std::any_of(shown->views.begin(), shown->views.end(),
                                     [](const auto& v) { return v.second.faceWidth > 0; });
    if (faceBox) {
      l.arms = false;
    } else {
      in.warn("\"character\" on a rigged figure is ignored (people and animals have their own faces; a \"figure\" "
              "drawing, or a view with \"face\": [x, y, width], takes the characters' face)");
      l.character = false;
    }
  }
}

// The face is a figure's mood too, so it is checked with or without a
// character; the film draws an unknown one as the calm face.
void readCharacter(Entry& in) {
  readCharacterKey(in);
  if (!isKnownMood(in.layer.face)) in.warn("face \"" + in.layer.face + "\" (moods: " + moodListText() + ")");
}

// Reads the material check's value from the layer, not the JSON, so readLooks has to have set it
// before.
void readMotion(Entry& in) {
  Layer& l = in.layer;
  const Json& e = in.e;
  if (const Json* idle = e.find("idle")) {
    if (idle->isString()) {
      l.idle = idle->text;
    } else if (idle->isObject()) {
      l.idle = jsonString(*idle, "how", "bob");
      l.idleAmount = jsonNumber(*idle, "amount", 1);
    }
    std::size_t at = 0;
    // Splits at single blanks and skips the empty words that double blanks leave. In "bob  sway"
    // the words are "bob", "" and "sway"; the end is then set to 10, past the length of 9, and the
    // loop stops. Unknown words are warned about but stay in the text.
    while (at <= l.idle.size()) {
      const std::size_t blank = std::min(l.idle.find(' ', at), l.idle.size());
      const std::string word = l.idle.substr(at, blank - at);
      if (!word.empty() && word != "bob" && word != "breathe" && word != "rock" && word != "sway")
        in.warn("idle \"" + word + "\" (use bob, breathe, rock, sway; several with spaces)");
      at = blank + 1;
    }
  }
  // A negative value left in place means undecided: markLayers then goes by the character, its rig
  // and the kit. Text and other kinds leave it so.
  if (const Json* squash = e.find("squash")) {
    if (squash->kind == JsonKind::Bool)
      l.squash = squash->boolean ? 1 : 0;
    else if (squash->isNumber())
      l.squash = squash->number > 0 ? 1 : 0;
  }
  if (point(e, "hinge", l.hingeX, l.hingeY)) l.hingeGiven = true;
  l.slotsAt = jsonString(e, "slotsAt", "below");
  const std::string& at = l.slotsAt;
  if (at != "below" && at != "above" && at != "around" && at != "inside" && at != "behind")
    in.warn("slotsAt \"" + at + "\" (use below, above, around, inside or behind)");
  l.squeeze = jsonBool(e, "squeeze", true);
  // At least one slot remains: 0 or -3 becomes 1.
  l.slots = std::max(truncatedInt(jsonNumber(e, "slots", 5)), 1);
  l.placeColor = jsonBool(e, "placeColor", true);
  l.burst = jsonString(e, "burst", "");
  l.count = jsonNumber(e, "count", 0);
  const std::string& m = l.material;
  if (!m.empty() && m != "flat" && m != "deduv" && m != "sticker" && m != "block" && m != "glow" && m != "glass")
    in.error("material \"" + m + "\" (use flat, deduv, sticker, block, glow or glass)");
}

// Reads one entry through all the steps in their needed order. A layer with errors is added all
// the same, so indexes keep matching the order of the entries and later checks can still find it
// by name.
void readLayerEntry(FilmRead& read, const Json& e, int position, bool label, int& labels) {
  World& f = read.film;
  Layer layer;
  layer.id = jsonString(e, "id", "");
  // The label count is read here before it is raised below, so the message and the stored number
  // agree: the first label item is "label 0" in both.
  Entry in{read, e, layer, (label ? "label " + std::to_string(labels) : "layer " + std::to_string(position))};
  if (!layer.id.empty()) in.prefix += " \"" + layer.id + "\"";
  layer.number = label ? labels++ : position;
  layer.labelItem = label ? 1 : 0;
  warnUnknownKeys(e, label ? labelItemKeys() : layerKeys(), in.prefix, f.warnings);
  layer.depthScale = jsonBool(e, "depthScale", true);
  if (label && !jsonHas(e, "text")) in.error("a label needs \"text\"");
  if (layer.id.empty())
    in.error("needs an \"id\"");
  else if (read.takenIds.count(layer.id))
    in.error("the id \"" + layer.id + "\" is used twice");
  read.takenIds.insert(layer.id);
  readContent(in);
  readDials(in);
  readPlacement(in);
  readLooks(in);
  readCharacter(in);
  readMotion(in);
  // The size before the push is the index the new layer will get. With an id used twice the name
  // leads to the later layer, and the error has been noted already.
  f.layerIndex[layer.id] = int(f.layers.size());
  f.layers.push_back(std::move(layer));
}

// Runs after every entry is read, so a parent may stand later in the list than its child. Links
// are resolved in a first pass, loops broken in a second, and roles checked last.
void checkParents(World& f) {
  for (Layer& l : f.layers) {
    if (l.parent.empty()) continue;
    const auto at = f.layerIndex.find(l.parent);
    if (at == f.layerIndex.end())
      f.errors.push_back("layer \"" + l.id + "\": no parent layer \"" + l.parent + "\"");
    else
      l.parentIndex = at->second;
  }
  // The links as they stand: the first layer of a loop breaks it.
  for (Layer& l : f.layers) {
    int ancestors = 0;
    // With a and b as each other's parents, the walk from a reaches 64 steps, a is reported and
    // loses its parent; the walk from b then ends at a after one step, so the loop is reported
    // once.
    for (int at = l.parentIndex; at >= 0; at = f.layers[std::size_t(at)].parentIndex) {
      if (++ancestors >= kMaxAncestors) {
        f.errors.push_back("layer \"" + l.id + "\": its parents loop back to it");
        l.parentIndex = -1;
        break;
      }
    }
  }
  for (const Layer& l : f.layers) {
    const std::string where = "layer \"" + l.id + "\"";
    checkKitRole(f, f.warnings, l.role, where);
    for (const auto& [member, role] : l.roles) checkKitRole(f, f.warnings, role, where + " roles." + member);
  }
}

}  // namespace

// Layers and label items go through one list of pointers into the JSON, which must stay unchanged
// meanwhile. With 3 layers and 2 label items, entries 0 to 2 are layers and 3 and 4 are the labels
// numbered 0 and 1.
void readLayerEntries(FilmRead& read, const Json& layers, const Json* labelItems) {
  std::vector<const Json*> entries;
  if (layers.isArray())
    for (const Json& e : layers.items) entries.push_back(&e);
  const std::size_t firstLabel = entries.size();
  if (labelItems)
    for (const Json& e : labelItems->items) entries.push_back(&e);
  read.film.layers.reserve(read.film.layers.size() + entries.size());
  int labels = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) readLayerEntry(read, *entries[i], int(i), i >= firstLabel, labels);
  checkParents(read.film);
}

}  // namespace sl
