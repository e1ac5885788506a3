// The kit reader. The order of the steps matters: later keys override
// earlier ones (finish.vignette over set.vignette, deduvTexture over
// deduvAmount) or start from fields already read (the text colour from the
// ink, motives from the camera's pitch and yaw).
#include <algorithm>
#include <string_view>

#include "field_read.h"
#include "film/document/crease.h"
#include "film/document/kit.h"
#include "film/vector/path_data.h"

namespace sl {

namespace {

// One object of the kit ("kit line", "kit camera") and where its messages
// go. A key of the wrong kind, or a number outside its range, is named
// ("kit line.width: should be a number, not text") and the field keeps its
// value, as the film reader does for its own keys.
struct Section {
  const Json& o;
  std::string where;  // "kit", "kit line", "kit material.deduv"
  std::vector<std::string>& problems;

  std::string place(std::string_view key) const {
    return where == "kit" ? where + " " + std::string(key) : where + "." + std::string(key);
  }
  Section inside(const Json& object, std::string_view key) const { return {object, place(key), problems}; }
  void wrongKind(std::string_view key, const std::string& expected, const Json& found) const {
    problems.push_back(wrongKindText(place(key), expected, found));
  }
  // The member when it is of the kind; else null, and named when present.
  const Json* find(std::string_view key, JsonKind kind, const char* expected) const {
    const Json* v = o.find(key);
    if (!v || v->kind == kind) return v;
    wrongKind(key, expected, *v);
    return nullptr;
  }
  bool has(std::string_view key) const { return jsonHas(o, key); }

  void number(std::string_view key, double& field) const {
    if (const Json* v = find(key, JsonKind::Number, "a number")) field = v->number;
  }
  double numberOr(std::string_view key, double def) const {
    number(key, def);
    return def;
  }
  void clamped(std::string_view key, double& field, double lo, double hi) const {
    const Json* v = find(key, JsonKind::Number, "a number");
    if (!v) return;
    if (v->number >= lo && v->number <= hi)
      field = v->number;
    else
      problems.push_back(outOfRangeText(place(key), v->number, lo, hi));
  }
  void flag(std::string_view key, bool& field) const {
    if (const Json* v = find(key, JsonKind::Bool, "true or false")) field = v->boolean;
  }
  void text(std::string_view key, std::string& field) const {
    if (const Json* v = find(key, JsonKind::String, "text in quotes")) field = v->text;
  }
  std::string textOr(std::string_view key, std::string def) const {
    text(key, def);
    return def;
  }
  // A key's colour, with the current value as fallback.
  void colour(std::string_view key, RGBA& field) const {
    field = readKitColor(o.find(key), field, &problems, place(key));
  }
};

// A section of the kit that must be an object; else named, and null.
const Json* objectAt(const Section& kit, std::string_view key) {
  return kit.find(key, JsonKind::Object, "an object");
}

const RGBA kOpaqueBlack{0, 0, 0, 1};
const RGBA kOpaqueWhite{1, 1, 1, 1};

void readBackground(const Section& kit, Kit& k) {
  const Json* bg = kit.o.find("background");
  if (!bg) return;
  if (bg->isString()) {
    k.backgroundGradient = 0;
    k.backgroundTop = readKitColor(bg, k.backgroundTop, &kit.problems, "kit background");
    k.backgroundBottom = k.backgroundTop;
  } else if (bg->isObject()) {
    k.backgroundGradient = 1;
    k.backgroundTop = readKitColor(bg->find("top"), k.backgroundTop, &kit.problems, "kit background.top");
    // Only "top" gives one colour.
    k.backgroundBottom = readKitColor(bg->find("bottom"), k.backgroundTop, &kit.problems, "kit background.bottom");
  } else {
    kit.wrongKind("background", "a colour or an object {\"top\": ..., \"bottom\": ...}", *bg);
  }
}

void readRoles(const Section& kit, Kit& k) {
  const Json* roles = objectAt(kit, "roles");
  if (!roles) return;
  for (const auto& [name, value] : roles->members) {
    const std::string label = "kit role " + name;
    KitRole role;
    if (value.isArray() && !value.items.empty()) {
      const std::size_t n = value.items.size();
      role.base = readKitColor(&value.items[0], kOpaqueBlack, &kit.problems, label);
      role.darker = n >= 2 ? readKitColor(&value.items[1], role.base, &kit.problems, label) : kitRoleDarker(role.base);
      role.lighter = n >= 3 ? readKitColor(&value.items[2], role.base, &kit.problems, label) : kitRoleLighter(role.base);
    } else if (value.isString()) {
      role.base = readKitColor(&value, kOpaqueBlack, &kit.problems, label);
      role.darker = kitRoleDarker(role.base);
      role.lighter = kitRoleLighter(role.base);
    } else if (!value.isArray()) {
      kit.problems.push_back(wrongKindText(label, "a colour or a list of up to three colours", value));
    }
    k.roles[name] = role;
  }
}

void readLine(const Section& line, Kit& k) {
  line.colour("color", k.lineColor);
  line.number("width", k.lineWidth);
  line.flag("fromShade", k.lineFromShade);
  line.number("tone", k.lineTone);
  line.number("gaps", k.lineGaps);
  line.number("boil", k.lineBoil);
  line.number("boilEvery", k.boilEvery);
  k.boilEvery = std::max(k.boilEvery, 1.0);
  line.number("restate", k.restate);
  line.flag("boilScenery", k.boilScenery);
  line.number("fillBoil", k.fillBoil);
  if (const Json* pencil = line.o.find("pencil")) {
    if (pencil->isNumber()) {
      k.pencilWobble = 1.5 * pencil->number;
      k.pencilVary = 0.5 * pencil->number;
      k.pencilGrain = 0.5 * pencil->number;
    } else if (pencil->isObject()) {
      const Section in = line.inside(*pencil, "pencil");
      k.pencilWobble = in.numberOr("wobble", 1.2);
      k.pencilVary = in.numberOr("vary", 0.4);
      k.pencilGrain = in.numberOr("grain", 0.4);
    } else {
      line.wrongKind("pencil", "a number or an object", *pencil);
    }
  }
}

void readFill(const Section& kit, const Json& fill, Kit& k) {
  if (fill.isString()) {
    if (fill.text == "tint") {
      k.fillMode = 1;
    } else if (fill.text == "soft") {
      k.fillMode = 2;
      if (!(k.fillSoft > 0)) k.fillSoft = 0.6;
    } else {
      k.fillMode = 0;
    }
    return;
  }
  if (!fill.isObject()) {
    kit.wrongKind("fill", "text or an object", fill);
    return;
  }
  const Section in = kit.inside(fill, "fill");
  const bool soft = in.has("soft");
  if (soft) {
    k.fillMode = 2;
    k.fillSoft = in.numberOr("soft", 0.6);
  }
  if (const Json* wash = fill.find("wash")) {
    if (wash->isNumber()) {
      k.washAmount = wash->number;
      k.washPool = 0.7 * wash->number;
      k.washGranulation = 0.5 * wash->number;
    } else if (wash->isObject()) {
      const Section w = in.inside(*wash, "wash");
      k.washAmount = w.numberOr("amount", 0.8);
      k.washPool = w.numberOr("pool", 0.6);
      k.washGranulation = w.numberOr("granulation", 0.5);
      w.number("edge", k.washEdge);
      w.number("wobble", k.washWobble);
    } else {
      in.wrongKind("wash", "a number or an object", *wash);
    }
  }
  if (!soft && (in.has("tint") || in.has("color"))) {
    k.fillMode = 1;
    in.number("tint", k.fillTint);
    in.colour("color", k.fillColor);
  }
}

void readKitMarks(const Section& marks, Kit& k) {
  k.marksAmount = 1;
  k.marksSize = 1;
  marks.clamped("amount", k.marksAmount, 0, 2);
  marks.clamped("size", k.marksSize, 0.3, 3);
  marks.text("color", k.marksColor);
  if (const Json* roles = objectAt(marks, "roles"))
    for (const auto& [name, value] : roles->members) {
      if (value.isString())
        k.marksRoles[name] = value.text;
      else
        marks.problems.push_back(wrongKindText(marks.place("roles") + " " + name, "text", value));
    }
}

double lightDegrees(std::string_view word) {
  if (word == "upper-right") return 315;
  if (word == "above" || word == "top") return 270;
  if (word == "left") return 180;
  if (word == "right") return 0;
  return 225;  // upper-left, and any other word
}

void readShading(const Section& shading, Kit& k) {
  k.hatch = 0;
  shading.clamped("hatch", k.hatch, 0, 1.5);
  shading.number("angle", k.shadingAngle);
  if (const Json* light = shading.o.find("light")) {
    if (light->isNumber()) {
      k.shadingLight = light->number;
    } else if (light->isString()) {
      k.shadingLight = lightDegrees(light->text);
    } else {
      shading.wrongKind("light", "degrees or a side (upper-left, upper-right, above, left, right)", *light);
    }
  }
  shading.text("ground", k.ground);
  shading.clamped("groundAmount", k.groundAmount, 0, 1.5);
  shading.flag("figures", k.shadeFigures);
  shading.clamped("form", k.form, 0, 1);
}

void readType(const Section& type, Kit& k) {
  k.bodyFont = fontKindByName(type.textOr("font", "sans"));
  if (type.has("display")) k.titleFont = fontKindByName(type.textOr("display", "display"));
  type.flag("upper", k.upperCase);
  type.number("label", k.labelSize);
  type.flag("back", k.labelBacking);
}

// A look amount: a number, or [value, lowest, highest] of numbers.
void lookRange(const Section& look, const char* key, double& value, double& lowest, double& highest) {
  const Json* v = look.o.find(key);
  if (!v) return;
  bool ok = v->isNumber() || (v->isArray() && v->items.size() == 3);
  if (ok && v->isArray())
    for (const Json& item : v->items) ok = ok && item.isNumber();
  if (!ok) look.wrongKind(key, "a number or [value, lowest, highest]", *v);
  readLookRange(look.o, key, value, lowest, highest);
}

void readLook(const Section& look, Kit& k) {
  lookRange(look, "wash", k.washDefault, k.washLowest, k.washHighest);
  look.text("tint", k.tint);
  double lowest = 0, highest = 0;  // a tint amount keeps no range
  lookRange(look, "tintAmount", k.tintAmount, lowest, highest);
  look.text("deduv", k.lookDeduv);
  look.flag("papers", k.papers);
  lookRange(look, "deduvAmount", k.deduvAmount, k.deduvAmountLowest, k.deduvAmountHighest);
  lookRange(look, "textureAmount", k.textureAmount, k.textureAmountLowest, k.textureAmountHighest);
  lookRange(look, "deduvTexture", k.deduvAmount, k.deduvAmountLowest, k.deduvAmountHighest);
  lookRange(look, "crinkleAmount", k.textureAmount, k.textureAmountLowest, k.textureAmountHighest);
  const Json* crinkle = look.o.find("crinkle");
  const Json* texture = look.o.find("texture");
  if (crinkle && !crinkle->isString()) look.wrongKind("crinkle", "text in quotes", *crinkle);
  if (crinkle && crinkle->isString()) {
    k.texture = crinkle->text;
  } else if (texture && texture->isString()) {
    k.texture = texture->text;
  } else if (texture) {
    // Older kits gave the texture as the deduv amount's range.
    double value = 0, lo = 0, hi = 2;
    lookRange(look, "texture", value, lo, hi);
    k.deduvAmount = value;
    k.deduvAmountLowest = lo;
    k.deduvAmountHighest = hi;
    k.textureAmountLowest = lo;
    k.textureAmountHighest = hi;
  }
}

void readFigure(const Section& figure, Kit& k) {
  figure.number("head", k.figureHead);
  figure.text("view", k.figureView);
  figure.number("boil", k.figureBoil);
}

void readCaptions(const Section& captions, Kit& k) {
  captions.number("size", k.captionsSize);
  captions.number("margin", k.captionsMargin);
  captions.colour("back", k.captionsBacking);
  captions.colour("ink", k.captionsInk);
  if (captions.has("font")) k.captionsFont = fontKindByName(captions.textOr("font", "sans"));
}

void readKitLabels(const Section& labels, Kit& k) {
  labels.text("look", k.labelsLook);
  labels.text("title", k.titleLook);
  labels.text("board", k.board);
  labels.text("post", k.post);
  labels.text("ink", k.labelsInk);
  labels.number("scale", k.labelsScale);
  labels.text("shape", k.labelShape);
  labels.text("letters", k.labelLetters);
  labels.clamped("tagScale", k.tagScale, 0.5, 3);
}

void readKitMotion(const Section& motion, Kit& k) {
  motion.text("appear", k.appear);
  motion.number("seconds", k.appearSeconds);
  motion.number("overshoot", k.overshoot);
  motion.number("steps", k.steps);
  motion.text("marks", k.motionMarks);
  motion.number("squash", k.squash);
}

void readCamera(const Section& camera, Kit& k) {
  camera.number("move", k.cameraMove);
  camera.number("drift", k.cameraDrift);
  const std::string ease = camera.textOr("ease", "smooth");
  k.cameraEase = ease == "linear" ? 0 : ease == "snappy" ? 2 : 1;
  camera.number("parallax", k.parallax);
  k.perspectiveLens = camera.textOr("lens", k.perspectiveLens ? "perspective" : "flat") == "perspective";
  camera.number("fov", k.fieldOfView);
  camera.number("pitch", k.cameraPitch);
  camera.number("yaw", k.cameraYaw);
  camera.number("maxPitch", k.maxPitch);
  camera.number("depthUnit", k.depthUnit);
  camera.number("dof", k.depthOfField);
  if (const Json* focus = camera.o.find("focus")) {
    if (focus->isNumber()) {
      camera.clamped("focus", k.cameraFocus, 0, 1);
    } else if (focus->kind == JsonKind::Bool) {
      k.cameraFocus = focus->boolean ? 0.35 : -1;
    } else {
      camera.wrongKind("focus", "a number from 0 to 1, true or false", *focus);
    }
  }
  camera.number("minPitch", k.minPitch);
  camera.number("yawMax", k.maxYaw);
  camera.number("peoplePitch", k.peoplePitch);
  camera.number("minDist", k.minDistance);
  camera.number("minFov", k.minFieldOfView);
  camera.number("maxFill", k.maxFill);
  k.arriveOnWord = camera.textOr("arrive", k.arriveOnWord ? "on-word" : "after") == "on-word";
  if (const Json* motives = objectAt(camera, "motives"))
    for (const auto& [name, value] : motives->members) {
      if (!value.isObject()) {
        camera.problems.push_back(wrongKindText(camera.place("motives") + " " + name, "an object", value));
        continue;
      }
      const Section motive = camera.inside(value, "motives." + name);
      k.motives[name] = KitMotive{motive.numberOr("pitch", k.cameraPitch), motive.numberOr("yaw", k.cameraYaw)};
    }
}

void readSet(const Section& set, Kit& k) {
  k.setKind = set.textOr("kind", "");
  set.colour("table", k.table);
  set.colour("grain", k.tableGrain);
  set.number("plank", k.plank);
  if (const Json* room = objectAt(set, "room")) {
    const Section in = set.inside(*room, "room");
    in.colour("top", k.roomTop);
    in.colour("bottom", k.roomBottom);
    in.colour("glow", k.roomGlow);
    in.number("glowAmount", k.roomGlowAmount);
    in.number("blur", k.roomBlur);
  }
  if (const Json* props = set.find("props", JsonKind::Array, "a list of props")) {
    for (std::size_t i = 0; i < props->items.size(); ++i) {
      const Json& entry = props->items[i];
      const std::string at = set.place("props") + "[" + std::to_string(i) + "]";
      if (!entry.isObject()) {
        set.problems.push_back(wrongKindText(at, "an object {\"kind\": ...}", entry));
        continue;
      }
      const Section in{entry, at, set.problems};
      KitProp prop;
      prop.kind = in.textOr("kind", "");
      prop.where = in.textOr("where", "back-right");
      prop.size = in.numberOr("size", 1);
      prop.color = readKitColor(entry.find("color"), kOpaqueWhite, &set.problems, "kit set.props.color");
      prop.color2 = readKitColor(entry.find("color2"), RGBA{0.8f, 0.8f, 0.8f, 1}, &set.problems, "kit set.props.color2");
      k.props.push_back(std::move(prop));
    }
  }
  set.number("vignette", k.vignette);
  set.number("beyond", k.beyond);
}

void readMaterial(const Section& kit, const Json& material, Kit& k) {
  if (material.isString()) {
    k.materialKind = material.text;
    return;
  }
  if (!material.isObject()) {
    kit.wrongKind("material", "text or an object", material);
    return;
  }
  const Section m = kit.inside(material, "material");
  m.text("kind", k.materialKind);
  if (const Json* deduv = objectAt(m, "deduv")) {
    const Section in = m.inside(*deduv, "deduv");
    in.number("thickness", k.deduvThickness);
    in.number("curl", k.deduvCurl);
    in.number("texture", k.materialTexture);
    in.number("grain", k.deduvGrain);
    k.constructionDeduv = in.textOr("kind", "construction") != "smooth";
    in.colour("edge", k.deduvEdge);
  }
  if (const Json* sticker = objectAt(m, "sticker")) {
    const Section in = m.inside(*sticker, "sticker");
    in.number("edge", k.stickerEdge);
    in.colour("white", k.stickerWhite);
  }
  if (const Json* block = objectAt(m, "block")) {
    const Section in = m.inside(*block, "block");
    in.number("depth", k.blockDepth);
    in.number("bevel", k.blockBevel);
  }
  if (const Json* ink = objectAt(m, "ink")) {
    const Section in = m.inside(*ink, "ink");
    in.number("width", k.materialInkWidth);
    in.colour("color", k.materialInkColor);
  }
}

const char* shadowName(int shadows) { return shadows == 2 ? "cast" : shadows == 1 ? "soft" : "none"; }

void readLight(const Section& light, Kit& k) {
  light.text("time", k.lightTime);
  light.number("shade", k.lightShade);
  const std::string shadows = light.textOr("shadows", shadowName(k.shadows));
  k.shadows = shadows == "cast" ? 2 : shadows == "soft" ? 1 : 0;
  light.number("softness", k.shadowSoftness);
  light.number("opacity", k.shadowOpacity);
  light.number("offset", k.shadowOffset);
  light.colour("key", k.keyLight);
  light.number("warmth", k.warmth);
}

void readFinish(const Section& finish, Kit& k) {
  finish.number("bloom", k.bloom);
  finish.number("vignette", k.vignette);
  finish.number("grain", k.finishGrain);
  finish.number("grainFps", k.grainFps);
  finish.number("blurFar", k.blurFar);
  finish.number("blurNear", k.blurNear);
  if (const Json* glow = finish.find("glow", JsonKind::Array, "a list of role names")) {
    for (std::size_t i = 0; i < glow->items.size(); ++i) {
      const Json& role = glow->items[i];
      if (role.isString())
        k.glowRoles.push_back(role.text);
      else
        finish.problems.push_back(wrongKindText(finish.place("glow") + "[" + std::to_string(i) + "]", "text", role));
    }
  }
  finish.clamped("warm", k.warm, 0, 1);
  if (finish.has("warmColor")) k.warmColor = readKitColor(finish.o.find("warmColor"), k.warmColor, &finish.problems, "finish.warmColor");
  finish.clamped("haze", k.haze, 0, 1);
  finish.clamped("halo", k.halo, 0, 20);
}

}  // namespace

// In double, then rounded once to the record's floats.
RGBA kitRoleDarker(const RGBA& base) {
  const auto down = [](float c) { return float(0.75 * c); };
  return {down(base.r), down(base.g), down(base.b), float(base.a + 0.25 * (1.0 - base.a))};
}

RGBA kitRoleLighter(const RGBA& base) {
  const auto up = [](float c) { return float(c + 0.35 * (1.0 - c)); };
  return {up(base.r), up(base.g), up(base.b), up(base.a)};
}

RGBA readKitColor(const Json* value, const RGBA& fallback, std::vector<std::string>* problems,
                  const std::string& label) {
  if (!value) return fallback;
  if (value->isString()) {
    bool ok = false;
    const RGBA c = parseColor(value->text, &ok);
    if (ok) return c;
  }
  if (problems)
    problems->push_back(label + ": \"" + (value->isString() ? value->text : std::string("?")) +
                        "\" is not a colour (use \"#rrggbb\")");
  return fallback;
}

void readLookRange(const Json& look, const char* key, double& value, double& lowest, double& highest) {
  const Json* v = look.find(key);
  if (!v) return;
  if (v->isNumber()) {
    value = v->number;
  } else if (v->isArray() && v->items.size() == 3) {
    double* fields[3] = {&value, &lowest, &highest};
    for (int i = 0; i < 3; ++i)
      if (v->items[i].isNumber()) *fields[i] = v->items[i].number;
  }
}

bool readKit(const Json& o, Kit& k, std::vector<std::string>& problems) {
  const Section kit{o, "kit", problems};
  if (!o.isObject()) {
    problems.push_back(wrongKindText("kit", "an object", o));
    return true;
  }
  kit.text("kit", k.name);
  k.about = kit.textOr("about", "");
  readBackground(kit, k);
  readRoles(kit, k);
  kit.colour("ink", k.ink);
  kit.colour("accent", k.accent);
  if (const Json* t = o.find("text")) k.text = readKitColor(t, k.ink, &problems, "kit text");
  kit.colour("deduv", k.deduv);
  if (const Json* line = objectAt(kit, "line")) readLine(kit.inside(*line, "line"), k);
  if (const Json* fill = o.find("fill")) readFill(kit, *fill, k);
  if (const Json* marks = objectAt(kit, "marks")) readKitMarks(kit.inside(*marks, "marks"), k);
  if (const Json* shading = objectAt(kit, "shading")) readShading(kit.inside(*shading, "shading"), k);
  if (const Json* type = objectAt(kit, "type")) readType(kit.inside(*type, "type"), k);
  if (o.find("look")) {
    if (const Json* look = objectAt(kit, "look")) readLook(kit.inside(*look, "look"), k);
    // A crease named as the deduv is the texture, on white deduv.
    if (isCreaseChoice(k.lookDeduv)) {
      k.texture = k.lookDeduv;
      k.lookDeduv = "white";
    }
    k.texture = canonicalCrease(k.texture);
  }
  if (const Json* figure = objectAt(kit, "figure")) readFigure(kit.inside(*figure, "figure"), k);
  if (const Json* captions = objectAt(kit, "captions")) readCaptions(kit.inside(*captions, "captions"), k);
  if (const Json* labels = objectAt(kit, "labels")) readKitLabels(kit.inside(*labels, "labels"), k);
  if (const Json* grid = objectAt(kit, "grid")) {
    const Section in = kit.inside(*grid, "grid");
    k.gridStep = in.numberOr("step", 0);
    in.colour("color", k.gridColor);
  }
  kit.number("border", k.border);
  if (const Json* motion = objectAt(kit, "motion")) readKitMotion(kit.inside(*motion, "motion"), k);
  if (const Json* camera = objectAt(kit, "camera")) readCamera(kit.inside(*camera, "camera"), k);
  if (const Json* set = objectAt(kit, "set")) readSet(kit.inside(*set, "set"), k);
  if (const Json* material = o.find("material")) readMaterial(kit, *material, k);
  if (const Json* light = objectAt(kit, "light")) readLight(kit.inside(*light, "light"), k);
  kit.text("floor", k.floor);
  if (const Json* book = objectAt(kit, "book")) {
    const Section in = kit.inside(*book, "book");
    in.colour("page", k.bookPage);
    in.colour("cover", k.bookCover);
  }
  if (const Json* palette = objectAt(kit, "palette")) kit.inside(*palette, "palette").number("unify", k.paletteUnify);
  if (const Json* finish = objectAt(kit, "finish")) readFinish(kit.inside(*finish, "finish"), k);
  if (const Json* character = objectAt(kit, "character")) {
    const Section in = kit.inside(*character, "character");
    in.number("line", k.characterLine);
    in.number("shine", k.characterShine);
  }
  kit.text("media", k.media);
  kit.text("reference", k.reference);
  if (const Json* drawing = o.find("drawing")) {
    // A kit's drawing look names only what the kit itself gets wrong (kinds);
    // unknown keys, words outside the lists and held numbers are the film's
    // to report.
    if (!drawing->isString() && !drawing->isObject())
      kit.wrongKind("drawing", "a tool's name or an object", *drawing);
    std::vector<std::string> dropped;
    readDrawingLook(*drawing, k.drawing, &dropped, "kit drawing", &problems);
  }
  return true;
}

}  // namespace sl
