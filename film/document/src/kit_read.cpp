// The kit reader. The order of the steps matters: later keys override
// earlier ones (finish.vignette over set.vignette, deduvTexture over
// deduvAmount) or start from fields already read (the text colour from the
// ink, motives from the camera's pitch and yaw).
#include <algorithm>
#include <string_view>

#include "film/document/crease.h"
#include "film/document/kit.h"
#include "film/vector/path_data.h"

namespace sl {

namespace {

// The readers below keep the field unless the key holds the right kind.
void kitNumber(const Json& o, const char* key, double& field) { field = jsonNumber(o, key, field); }
void kitFlag(const Json& o, const char* key, bool& field) { field = jsonBool(o, key, field); }
void kitText(const Json& o, const char* key, std::string& field) { field = jsonString(o, key, field); }
// The clamp also applies to the value already in the field, so a missing key can still change one
// that is out of range.
void kitClamped(const Json& o, const char* key, double& field, double lo, double hi) {
  field = std::clamp(jsonNumber(o, key, field), lo, hi);
}

// A key's colour, with the current value as fallback.
void kitColour(const Json& o, const char* key, RGBA& field, std::vector<std::string>& problems,
               const std::string& label) {
  field = readKitColor(o.find(key), field, &problems, label);
}

// Fallbacks for colours that have no earlier value to keep: the base of a role and the first
// colour of a prop.
const RGBA kOpaqueBlack{0, 0, 0, 1};
const RGBA kOpaqueWhite{1, 1, 1, 1};

// A string gives one flat colour and an object a gradient; a value of any other kind leaves the
// background as it was.
void readBackground(const Json& kit, Kit& k, std::vector<std::string>& problems) {
  const Json* bg = kit.find("background");
  if (!bg) return;
  if (bg->isString()) {
    k.backgroundGradient = 0;
    k.backgroundTop = readKitColor(bg, k.backgroundTop, &problems, "kit background");
    // Copied from the top after it is read, so a bad colour leaves both ends at the old top
    // colour.
    k.backgroundBottom = k.backgroundTop;
  } else if (bg->isObject()) {
    // Top must be read before bottom, which falls back on it. The gradient stays on even when both
    // ends come out the same.
    k.backgroundGradient = 1;
    k.backgroundTop = readKitColor(bg->find("top"), k.backgroundTop, &problems, "kit background.top");
    // Only "top" gives one colour.
    k.backgroundBottom = readKitColor(bg->find("bottom"), k.backgroundTop, &problems, "kit background.bottom");
  }
}

// A role is a list of base, darker and lighter, or a single string for the base. Shades left out
// are worked out from the base.
void readRoles(const Json& kit, Kit& k, std::vector<std::string>& problems) {
  const Json* roles = kit.find("roles");
  if (!roles || !roles->isObject()) return;
  for (const auto& [name, value] : roles->members) {
    const std::string label = "kit role " + name;
    KitRole role;
    if (value.isArray() && !value.items.empty()) {
      const std::size_t n = value.items.size();
      role.base = readKitColor(&value.items[0], kOpaqueBlack, &problems, label);
      // Missing and unreadable differ here: with no second colour the darker shade is derived, but
      // a bad one is reported and gives the base unchanged. The lighter shade works the same way.
      role.darker = n >= 2 ? readKitColor(&value.items[1], role.base, &problems, label) : kitRoleDarker(role.base);
      role.lighter = n >= 3 ? readKitColor(&value.items[2], role.base, &problems, label) : kitRoleLighter(role.base);
    } else if (value.isString()) {
      role.base = readKitColor(&value, kOpaqueBlack, &problems, label);
      role.darker = kitRoleDarker(role.base);
      role.lighter = kitRoleLighter(role.base);
    }
    // Replaces a role of the same name whole. A value that is neither a string nor a filled list
    // still makes the role, with KitRole's own defaults.
    k.roles[name] = role;
  }
}

void readLine(const Json& line, Kit& k, std::vector<std::string>& problems) {
  kitColour(line, "color", k.lineColor, problems, "kit line.color");
  kitNumber(line, "width", k.lineWidth);
  kitFlag(line, "fromShade", k.lineFromShade);
  kitNumber(line, "tone", k.lineTone);
  kitNumber(line, "gaps", k.lineGaps);
  kitNumber(line, "boil", k.lineBoil);
  kitNumber(line, "boilEvery", k.boilEvery);
  // Applied after the read, so it also lifts a value below 1 that was there before.
  k.boilEvery = std::max(k.boilEvery, 1.0);
  kitNumber(line, "restate", k.restate);
  kitFlag(line, "boilScenery", k.boilScenery);
  kitNumber(line, "fillBoil", k.fillBoil);
  // One number sets all three pencil fields in proportion: 0.8 gives wobble 1.2, vary 0.4 and
  // grain 0.4. Those are also the defaults of the object form, so an empty object means the same
  // as 0.8.
  if (const Json* pencil = line.find("pencil")) {
    if (pencil->isNumber()) {
      k.pencilWobble = 1.5 * pencil->number;
      k.pencilVary = 0.5 * pencil->number;
      k.pencilGrain = 0.5 * pencil->number;
    } else if (pencil->isObject()) {
      // Keys left out of the object go to these defaults, not back to what the kit held before.
      k.pencilWobble = jsonNumber(*pencil, "wobble", 1.2);
      k.pencilVary = jsonNumber(*pencil, "vary", 0.4);
      k.pencilGrain = jsonNumber(*pencil, "grain", 0.4);
    }
  }
}

// The modes are 1 for tint, 2 for soft and 0 for any other word. An object that names none of
// soft, tint or color leaves the mode alone.
void readFill(const Json& fill, Kit& k, std::vector<std::string>& problems) {
  if (fill.isString()) {
    if (fill.text == "tint") {
      k.fillMode = 1;
    } else if (fill.text == "soft") {
      k.fillMode = 2;
      // The bare word carries no amount, so a positive one already set is kept. Written as a
      // negated test, it replaces NaN as well.
      if (!(k.fillSoft > 0)) k.fillSoft = 0.6;
    } else {
      k.fillMode = 0;
    }
    return;
  }
  // Soft wins over tint and color: when it is present, the last step of this reader skips both
  // keys.
  const bool soft = jsonHas(fill, "soft");
  if (soft) {
    k.fillMode = 2;
    k.fillSoft = jsonNumber(fill, "soft", 0.6);
  }
  // A number sets the amount and scales the other two from it: 0.8 gives pool 0.56 and granulation
  // 0.4. The object form has fixed defaults instead, and it alone can change the edge and wobble.
  if (const Json* wash = fill.find("wash")) {
    if (wash->isNumber()) {
      k.washAmount = wash->number;
      k.washPool = 0.7 * wash->number;
      k.washGranulation = 0.5 * wash->number;
    } else if (wash->isObject()) {
      k.washAmount = jsonNumber(*wash, "amount", 0.8);
      k.washPool = jsonNumber(*wash, "pool", 0.6);
      k.washGranulation = jsonNumber(*wash, "granulation", 0.5);
      kitNumber(*wash, "edge", k.washEdge);
      kitNumber(*wash, "wobble", k.washWobble);
    }
  }
  if (!soft && (jsonHas(fill, "tint") || jsonHas(fill, "color"))) {
    k.fillMode = 1;
    kitNumber(fill, "tint", k.fillTint);
    kitColour(fill, "color", k.fillColor, problems, "kit fill.color");
  }
}

void readKitMarks(const Json& marks, Kit& k) {
  // Amount and size start from 1 rather than from the field, so a marks object without them resets
  // both.
  k.marksAmount = std::clamp(jsonNumber(marks, "amount", 1), 0.0, 2.0);
  k.marksSize = std::clamp(jsonNumber(marks, "size", 1), 0.3, 3.0);
  kitText(marks, "color", k.marksColor);
  // Names are merged into the map one by one: roles not named here keep their marks, and values
  // that aren't strings are passed over.
  if (const Json* roles = marks.find("roles"); roles && roles->isObject())
    for (const auto& [name, value] : roles->members)
      if (value.isString()) k.marksRoles[name] = value.text;
}

// Degrees run from 0 at the right through 180 at the left to 270 above, so upper-left lies halfway
// between the last two, at 225.
double lightDegrees(std::string_view word) {
  if (word == "upper-right") return 315;
  if (word == "above" || word == "top") return 270;
  if (word == "left") return 180;
  if (word == "right") return 0;
  return 225;  // upper-left, and any other word
}

void readShading(const Json& shading, Kit& k) {
  // Falls back to 0, not to the field: a shading object that leaves out hatch turns hatching off.
  k.hatch = std::clamp(jsonNumber(shading, "hatch", 0), 0.0, 1.5);
  kitNumber(shading, "angle", k.shadingAngle);
  // A number is taken as degrees just as it stands, with no wrap to 0..360.
  if (const Json* light = shading.find("light")) {
    if (light->isNumber()) {
      k.shadingLight = light->number;
    } else if (light->isString()) {
      k.shadingLight = lightDegrees(light->text);
    }
  }
  kitText(shading, "ground", k.ground);
  kitClamped(shading, "groundAmount", k.groundAmount, 0, 1.5);
  kitFlag(shading, "figures", k.shadeFigures);
  kitClamped(shading, "form", k.form, 0, 1);
}

void readType(const Json& type, Kit& k) {
  // Any type section sets the body font, to sans if it names none, while the title font changes
  // only when display is given.
  k.bodyFont = fontKindByName(jsonString(type, "font", "sans"));
  if (jsonHas(type, "display")) k.titleFont = fontKindByName(jsonString(type, "display", "display"));
  kitFlag(type, "upper", k.upperCase);
  kitNumber(type, "label", k.labelSize);
  kitFlag(type, "back", k.labelBacking);
}

// Several keys write the same fields, and the last one read wins: crinkleAmount over
// textureAmount, and an old-style texture over both deduvAmount and deduvTexture.
void readLook(const Json& look, Kit& k) {
  readLookRange(look, "wash", k.washDefault, k.washLowest, k.washHighest);
  kitText(look, "tint", k.tint);
  double lowest = 0, highest = 0;  // a tint amount keeps no range
  readLookRange(look, "tintAmount", k.tintAmount, lowest, highest);
  kitText(look, "deduv", k.lookDeduv);
  kitFlag(look, "papers", k.papers);
  readLookRange(look, "deduvAmount", k.deduvAmount, k.deduvAmountLowest, k.deduvAmountHighest);
  readLookRange(look, "textureAmount", k.textureAmount, k.textureAmountLowest, k.textureAmountHighest);
  readLookRange(look, "deduvTexture", k.deduvAmount, k.deduvAmountLowest, k.deduvAmountHighest);
  readLookRange(look, "crinkleAmount", k.textureAmount, k.textureAmountLowest, k.textureAmountHighest);
  const Json* crinkle = look.find("crinkle");
  const Json* texture = look.find("texture");
  // A crinkle string beats a texture string. A crinkle of another kind is ignored, and texture is
  // then looked at as if it stood alone.
  if (crinkle && crinkle->isString()) {
    k.texture = crinkle->text;
  } else if (texture && texture->isString()) {
    k.texture = texture->text;
  } else if (texture) {
    // Older kits gave the texture as the deduv amount's range.
    double value = 0, lo = 0, hi = 2;
    // The locals carry the defaults: a bare 0.5 gives the amount 0.5 with the range 0 to 2, and
    // [0.5, 0, 1] gives 0.5 with 0 to 1. The range goes to the texture amount too, but not the
    // value.
    readLookRange(look, "texture", value, lo, hi);
    k.deduvAmount = value;
    k.deduvAmountLowest = lo;
    k.deduvAmountHighest = hi;
    k.textureAmountLowest = lo;
    k.textureAmountHighest = hi;
  }
  // A crease named as the deduv is the texture, on white deduv.
  if (isCreaseChoice(k.lookDeduv)) {
    // The name must be copied before the next line overwrites it. This comes after the texture
    // keys, so it wins over them.
    k.texture = k.lookDeduv;
    k.lookDeduv = "white";
  }
  // Last, so that it covers a texture from whichever key it came, and one the kit already held.
  k.texture = canonicalCrease(k.texture);
}

void readFigure(const Json& figure, Kit& k) {
  kitNumber(figure, "head", k.figureHead);
  kitText(figure, "view", k.figureView);
  kitNumber(figure, "boil", k.figureBoil);
}

void readCaptions(const Json& captions, Kit& k, std::vector<std::string>& problems) {
  kitNumber(captions, "size", k.captionsSize);
  kitNumber(captions, "margin", k.captionsMargin);
  kitColour(captions, "back", k.captionsBacking, problems, "kit captions.back");
  kitColour(captions, "ink", k.captionsInk, problems, "kit captions.ink");
  // Tested first because the call would otherwise turn a missing font into sans.
  if (jsonHas(captions, "font")) k.captionsFont = fontKindByName(jsonString(captions, "font", "sans"));
}

void readKitLabels(const Json& labels, Kit& k) {
  kitText(labels, "look", k.labelsLook);
  kitText(labels, "title", k.titleLook);
  kitText(labels, "board", k.board);
  kitText(labels, "post", k.post);
  kitText(labels, "ink", k.labelsInk);
  kitNumber(labels, "scale", k.labelsScale);
  kitText(labels, "shape", k.labelShape);
  kitText(labels, "letters", k.labelLetters);
  kitClamped(labels, "tagScale", k.tagScale, 0.5, 3);
}

void readKitMotion(const Json& motion, Kit& k) {
  kitText(motion, "appear", k.appear);
  kitNumber(motion, "seconds", k.appearSeconds);
  kitNumber(motion, "overshoot", k.overshoot);
  kitNumber(motion, "steps", k.steps);
  kitText(motion, "marks", k.motionMarks);
}

void readCamera(const Json& camera, Kit& k) {
  kitNumber(camera, "move", k.cameraMove);
  kitNumber(camera, "drift", k.cameraDrift);
  const std::string ease = jsonString(camera, "ease", "smooth");
  // Any word but linear and snappy means smooth, and so does a missing key, whatever the kit held
  // before.
  k.cameraEase = ease == "linear" ? 0 : ease == "snappy" ? 2 : 1;
  kitNumber(camera, "parallax", k.parallax);
  // The flag is handed over as its own word, so a missing key keeps it. Any word other than
  // perspective gives a flat lens.
  k.perspectiveLens = jsonString(camera, "lens", k.perspectiveLens ? "perspective" : "flat") == "perspective";
  kitNumber(camera, "fov", k.fieldOfView);
  kitNumber(camera, "pitch", k.cameraPitch);
  kitNumber(camera, "yaw", k.cameraYaw);
  kitNumber(camera, "maxPitch", k.maxPitch);
  kitNumber(camera, "depthUnit", k.depthUnit);
  kitNumber(camera, "dof", k.depthOfField);
  // A number is held to 0..1, true stands for 0.35, and false or any other kind gives -1, which no
  // number can reach through the clamp. Without the key the field stays.
  if (const Json* focus = camera.find("focus")) {
    if (focus->isNumber()) {
      k.cameraFocus = std::clamp(focus->number, 0.0, 1.0);
    } else if (focus->kind == JsonKind::Bool && focus->boolean) {
      k.cameraFocus = 0.35;
    } else {
      k.cameraFocus = -1;
    }
  }
  kitNumber(camera, "minPitch", k.minPitch);
  kitNumber(camera, "yawMax", k.maxYaw);
  kitNumber(camera, "peoplePitch", k.peoplePitch);
  kitNumber(camera, "minDist", k.minDistance);
  kitNumber(camera, "minFov", k.minFieldOfView);
  kitNumber(camera, "maxFill", k.maxFill);
  // The same round trip through a word as for the lens: missing keeps the flag, an unknown word
  // clears it.
  k.arriveOnWord = jsonString(camera, "arrive", k.arriveOnWord ? "on-word" : "after") == "on-word";
  // Must come after the camera's own pitch and yaw, which fill in what a motive leaves out: with a
  // camera pitch of 20, a motive giving only yaw 30 becomes pitch 20, yaw 30.
  if (const Json* motives = camera.find("motives"); motives && motives->isObject())
    for (const auto& [name, value] : motives->members)
      k.motives[name] = KitMotive{jsonNumber(value, "pitch", k.cameraPitch), jsonNumber(value, "yaw", k.cameraYaw)};
}

void readSet(const Json& set, Kit& k, std::vector<std::string>& problems) {
  // Cleared when the set names no kind, unlike the colours and numbers below, which keep their
  // values.
  k.setKind = jsonString(set, "kind", "");
  kitColour(set, "table", k.table, problems, "kit set.table");
  kitColour(set, "grain", k.tableGrain, problems, "kit set.grain");
  kitNumber(set, "plank", k.plank);
  if (const Json* room = set.find("room")) {
    kitColour(*room, "top", k.roomTop, problems, "kit set.room.top");
    kitColour(*room, "bottom", k.roomBottom, problems, "kit set.room.bottom");
    kitColour(*room, "glow", k.roomGlow, problems, "kit set.room.glow");
    kitNumber(*room, "glowAmount", k.roomGlowAmount);
    kitNumber(*room, "blur", k.roomBlur);
  }
  // Props are added to the list, not put in its place, so reading a second set into the same kit
  // would keep the first one's props.
  if (const Json* props = set.find("props"); props && props->isArray()) {
    for (const Json& entry : props->items) {
      KitProp prop;
      prop.kind = jsonString(entry, "kind", "");
      prop.where = jsonString(entry, "where", "back-right");
      prop.size = jsonNumber(entry, "size", 1);
      prop.color = readKitColor(entry.find("color"), kOpaqueWhite, &problems, "kit set.props.color");
      prop.color2 = readKitColor(entry.find("color2"), RGBA{0.8f, 0.8f, 0.8f, 1}, &problems, "kit set.props.color2");
      k.props.push_back(std::move(prop));
    }
  }
  kitNumber(set, "vignette", k.vignette);
  kitNumber(set, "beyond", k.beyond);
}

void readMaterial(const Json& material, Kit& k, std::vector<std::string>& problems) {
  // The short form names the kind and leaves every other material field alone.
  if (material.isString()) {
    k.materialKind = material.text;
    return;
  }
  kitText(material, "kind", k.materialKind);
  if (const Json* deduv = material.find("deduv")) {
    kitNumber(*deduv, "thickness", k.deduvThickness);
    kitNumber(*deduv, "curl", k.deduvCurl);
    kitNumber(*deduv, "texture", k.materialTexture);
    kitNumber(*deduv, "grain", k.deduvGrain);
    // Only the word smooth turns this off. A deduv object without a kind turns it on, even if it
    // was off before.
    k.constructionDeduv = jsonString(*deduv, "kind", "construction") != "smooth";
    kitColour(*deduv, "edge", k.deduvEdge, problems, "kit material.deduv.edge");
  }
  if (const Json* sticker = material.find("sticker")) {
    kitNumber(*sticker, "edge", k.stickerEdge);
    kitColour(*sticker, "white", k.stickerWhite, problems, "kit material.sticker.white");
  }
  if (const Json* block = material.find("block")) {
    kitNumber(*block, "depth", k.blockDepth);
    kitNumber(*block, "bevel", k.blockBevel);
  }
  if (const Json* ink = material.find("ink")) {
    kitNumber(*ink, "width", k.materialInkWidth);
    kitColour(*ink, "color", k.materialInkColor, problems, "kit material.ink.color");
  }
}

// The inverse of the mapping in readLight, which passes the current mode through it so that a
// missing key changes nothing. A word it doesn't know means no shadows.
const char* shadowName(int shadows) { return shadows == 2 ? "cast" : shadows == 1 ? "soft" : "none"; }

void readLight(const Json& light, Kit& k, std::vector<std::string>& problems) {
  kitText(light, "time", k.lightTime);
  kitNumber(light, "shade", k.lightShade);
  const std::string shadows = jsonString(light, "shadows", shadowName(k.shadows));
  k.shadows = shadows == "cast" ? 2 : shadows == "soft" ? 1 : 0;
  kitNumber(light, "softness", k.shadowSoftness);
  kitNumber(light, "opacity", k.shadowOpacity);
  kitNumber(light, "offset", k.shadowOffset);
  kitColour(light, "key", k.keyLight, problems, "kit light.key");
  kitNumber(light, "warmth", k.warmth);
}

void readFinish(const Json& finish, Kit& k, std::vector<std::string>& problems) {
  kitNumber(finish, "bloom", k.bloom);
  kitNumber(finish, "vignette", k.vignette);
  kitNumber(finish, "grain", k.finishGrain);
  kitNumber(finish, "grainFps", k.grainFps);
  kitNumber(finish, "blurFar", k.blurFar);
  kitNumber(finish, "blurNear", k.blurNear);
  // Added to the roles already listed, without a check for duplicates; entries that aren't strings
  // are skipped.
  if (const Json* glow = finish.find("glow"); glow && glow->isArray())
    for (const Json& role : glow->items)
      if (role.isString()) k.glowRoles.push_back(role.text);
  kitClamped(finish, "warm", k.warm, 0, 1);
  if (jsonHas(finish, "warmColor")) kitColour(finish, "warmColor", k.warmColor, problems, "finish.warmColor");
  kitClamped(finish, "haze", k.haze, 0, 1);
  kitClamped(finish, "halo", k.halo, 0, 20);
}

}  // namespace

// In double, then rounded once to the record's floats.
RGBA kitRoleDarker(const RGBA& base) {
  // A quarter of the way to black: 0.8 becomes 0.6. Alpha goes a quarter of the way to opaque, so
  // 0.6 becomes 0.7, as if opaque black were mixed in.
  const auto down = [](float c) { return float(0.75 * c); };
  return {down(base.r), down(base.g), down(base.b), float(base.a + 0.25 * (1.0 - base.a))};
}

RGBA kitRoleLighter(const RGBA& base) {
  // Moves 35 percent of the way to 1, so 0.4 becomes 0.4 + 0.35 * 0.6 = 0.61. Alpha takes the same
  // step, as if opaque white were mixed in.
  const auto up = [](float c) { return float(c + 0.35 * (1.0 - c)); };
  return {up(base.r), up(base.g), up(base.b), up(base.a)};
}

// A missing key gives the fallback silently. One that is there but isn't a readable colour gives
// the fallback too, and adds a message if the caller passed a list.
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

// A number changes the value and leaves the range alone. A list must hold exactly three items, in
// the order value, lowest, highest; an item that isn't a number keeps its field. Other shapes are
// ignored without a message, and the value isn't held to the range.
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

// The result is true whatever was found: trouble shows only in the problems list, so a caller must
// look there, as loadKit does when it reports the first entry. Keys that are absent mostly leave k
// as it came in, so its starting values serve as the defaults.
bool readKit(const Json& o, Kit& k, std::vector<std::string>& problems) {
  // loadKit has already put the name it looked up here; a name in the kit's own text replaces it.
  kitText(o, "kit", k.name);
  k.about = jsonString(o, "about", "");
  readBackground(o, k, problems);
  readRoles(o, k, problems);
  kitColour(o, "ink", k.ink, problems, "kit ink");
  kitColour(o, "accent", k.accent, problems, "kit accent");
  // Needs the ink read above, which stands in for a bad colour. With no text key at all, the text
  // colour stays as it was and doesn't follow the ink.
  if (const Json* t = o.find("text")) k.text = readKitColor(t, k.ink, &problems, "kit text");
  kitColour(o, "deduv", k.deduv, problems, "kit deduv");
  if (const Json* line = o.find("line")) readLine(*line, k, problems);
  if (const Json* fill = o.find("fill")) readFill(*fill, k, problems);
  // Marks and shading must be objects: their readers reset some fields to defaults, which a stray
  // value of another kind would otherwise set off.
  if (const Json* marks = o.find("marks"); marks && marks->isObject()) readKitMarks(*marks, k);
  if (const Json* shading = o.find("shading"); shading && shading->isObject()) readShading(*shading, k);
  if (const Json* type = o.find("type")) readType(*type, k);
  if (const Json* look = o.find("look")) readLook(*look, k);
  if (const Json* figure = o.find("figure")) readFigure(*figure, k);
  if (const Json* captions = o.find("captions")) readCaptions(*captions, k, problems);
  if (const Json* labels = o.find("labels")) readKitLabels(*labels, k);
  if (const Json* grid = o.find("grid")) {
    // A grid without a step gets 0, not the step the kit had.
    k.gridStep = jsonNumber(*grid, "step", 0);
    kitColour(*grid, "color", k.gridColor, problems, "kit grid.color");
  }
  kitNumber(o, "border", k.border);
  if (const Json* motion = o.find("motion")) readKitMotion(*motion, k);
  if (const Json* camera = o.find("camera")) readCamera(*camera, k);
  if (const Json* set = o.find("set")) readSet(*set, k, problems);
  if (const Json* material = o.find("material")) readMaterial(*material, k, problems);
  if (const Json* light = o.find("light")) readLight(*light, k, problems);
  kitText(o, "floor", k.floor);
  if (const Json* book = o.find("book")) {
    kitColour(*book, "page", k.bookPage, problems, "kit book.page");
    kitColour(*book, "cover", k.bookCover, problems, "kit book.cover");
  }
  if (const Json* palette = o.find("palette")) kitNumber(*palette, "unify", k.paletteUnify);
  if (const Json* finish = o.find("finish")) readFinish(*finish, k, problems);
  // The one motion key that readKitMotion doesn't take.
  if (const Json* motion = o.find("motion")) kitNumber(*motion, "squash", k.squash);
  if (const Json* character = o.find("character")) {
    kitNumber(*character, "line", k.characterLine);
    kitNumber(*character, "shine", k.characterShine);
  }
  kitText(o, "media", k.media);
  kitText(o, "reference", k.reference);
  if (const Json* drawing = o.find("drawing")) {
    // A kit's drawing look never reports: its messages are for films.
    std::vector<std::string> dropped;
    readDrawingLook(*drawing, k.drawing, &dropped, "kit drawing");
  }
  return true;
}

}  // namespace sl
