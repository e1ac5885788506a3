// The drawn-figure reader: parts as point lists, joints with defaults, arms,
// legs, face, tail, ears, poses and turns, then the four views.
#include "film/document/drawn_figure.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "field_read.h"
#include "film/document/drawn_arms.h"
#include "film/document/drawn_views.h"

namespace sl {

namespace {

// `<where>.<key>[<i>]`.
std::string itemPlace(const std::string& where, std::string_view key, std::size_t i) {
  return fieldPlace(where, key) + "[" + std::to_string(i) + "]";
}

// The member as an object; one of another kind is named and gives null.
const Json* objectMember(const Json& owner, std::string_view key, const std::string& where,
                         std::vector<std::string>& problems, const char* expected = "an object") {
  const Json* v = owner.find(key);
  if (!v || v->isObject()) return v;
  problems.push_back(wrongKindText(fieldPlace(where, key), expected, *v));
  return nullptr;
}

// Two numbers within kFarUnits at the front of a list.
bool isPoint(const Json& v) {
  return v.isArray() && v.items.size() >= 2 && v.items[0].isNumber() && v.items[1].isNumber() &&
         std::fabs(v.items[0].number) <= kFarUnits && std::fabs(v.items[1].number) <= kFarUnits;
}


// A point given as [x, y, marks...]: "c" or a non-zero (or non-number) mark
// makes it a corner, any other text names its bone.
void readPoint(const Json& item, DPart& part, DrawnBounds& bounds) {
  const V2 p = {item.items[0].number, item.items[1].number};
  bool corner = false;
  std::string bone;
  for (std::size_t k = 2; k < item.items.size(); ++k) {
    const Json& mark = item.items[k];
    if (mark.isString()) {
      if (mark.text == "c")
        corner = true;
      else
        bone = mark.text;
    } else if (!mark.isNumber() || mark.number != 0) {
      corner = true;
    }
  }
  part.pts.push_back(p);
  part.corners.push_back(corner ? 1 : 0);
  part.pointBones.push_back(bone);
  bounds.add(p);
}

void readFluff(const Json* fluff, DPart& part, const std::string& where, std::vector<std::string>& problems) {
  if (!fluff) return;
  if (fluff->kind == JsonKind::Bool) {
    part.fluff = fluff->boolean ? 9 : 0;
  } else if (fluff->isNumber()) {
    if (fluff->number >= 0 && fluff->number <= 40)
      part.fluff = fluff->number;
    else
      problems.push_back(outOfRangeText(fieldPlace(where, "fluff"), fluff->number, 0, 40));
  } else if (fluff->isObject()) {
    const std::string in = fieldPlace(where, "fluff");
    part.fluff = fieldNumber(*fluff, "density", 9, 0, 40, in, problems);
    part.fluffLength = fieldNumber(*fluff, "length", 6, 0.5, 60, in, problems);
    if (const Json* range = fluff->find("range")) {
      if (!range->isArray() || range->items.size() != 2) {
        problems.push_back(wrongKindText(fieldPlace(in, "range"), "[from, to] between 0 and 1", *range));
      } else {
        double* ends[] = {&part.fluffFrom, &part.fluffTo};
        for (std::size_t i = 0; i < 2; ++i) {
          const Json& end = range->items[i];
          if (!end.isNumber())
            problems.push_back(wrongKindText(itemPlace(in, "range", i), "a number", end));
          else if (!(end.number >= 0 && end.number <= 1))
            problems.push_back(outOfRangeText(itemPlace(in, "range", i), end.number, 0, 1));
          else
            *ends[i] = end.number;
        }
      }
    }
  } else {
    problems.push_back(wrongKindText(fieldPlace(where, "fluff"), "true, false, a number or an object", *fluff));
  }
}

void readFace(const Json& face, DrawnFace& f, const std::string& where, std::vector<std::string>& problems) {
  fieldPoint(face, "eyes", f.eyesX, f.eyesY, kFarUnits, where, problems);
  fieldPoint(face, "mouth", f.mouthX, f.mouthY, kFarUnits, where, problems);
  f.mouths = fieldBool(face, "mouths", f.mouths, where, problems);
  f.apart = fieldNumber(face, "apart", f.apart, 0, kFarUnits, where, problems);
  f.size = fieldNumber(face, "size", f.size, 0, kFarUnits, where, problems);
  f.width = fieldNumber(face, "width", f.width, 0, kFarUnits, where, problems);
  f.slide = fieldNumber(face, "slide", f.slide, -kFarUnits, kFarUnits, where, problems);
  f.eyeSlide = fieldNumber(face, "eyeSlide", f.eyeSlide, -kFarUnits, kFarUnits, where, problems);
  f.shine = fieldBool(face, "shine", f.shine, where, problems);
  f.brows = fieldBool(face, "brows", f.brows, where, problems);
  f.eyeRole = fieldText(face, "eyeRole", f.eyeRole, where, problems);
  f.lineRole = fieldText(face, "lineRole", f.lineRole, where, problems);
  if (const Json* blush = face.find("blush")) {
    const bool counted = blush->isArray() && (blush->items.size() == 2 || blush->items.size() == 4);
    bool numbers = counted;
    for (std::size_t i = 0; counted && i < blush->items.size(); ++i) {
      const Json& item = blush->items[i];
      if (!item.isNumber()) {
        problems.push_back(wrongKindText(itemPlace(where, "blush", i), "a number", item));
        numbers = false;
      } else if (!(std::fabs(item.number) <= kFarUnits)) {
        problems.push_back(outOfRangeText(itemPlace(where, "blush", i), item.number, -kFarUnits, kFarUnits));
        numbers = false;
      }
    }
    if (!counted) problems.push_back(wrongKindText(fieldPlace(where, "blush"), "[x, y] or [x, y, size, spread]", *blush));
    if (numbers) {
      f.blush = true;
      f.blushX = std::fabs(blush->items[0].number);
      f.blushY = blush->items[1].number;
      if (blush->items.size() == 4) {
        f.blushSize = blush->items[2].number;
        f.blushSpread = blush->items[3].number;
      }
    }
  }
}

// The hinge of an ear: the middle of its points (or outline) at its lowest.
V2 earAnchor(const DPart& part) {
  if (!part.pts.empty()) {
    double sum = 0, low = -1e300;
    for (const V2& p : part.pts) {
      sum += p.x;
      low = std::max(low, p.y);
    }
    return {sum / double(part.pts.size()), low};
  }
  if (part.path && !part.path->points.empty()) {
    const PathBounds b = part.path->bounds(part.xform);
    return {(b.minX + b.maxX) / 2, b.maxY};
  }
  return {0, 0};
}

// A pose sets numbers, or [a, b] pairs, by name.
void readPoses(const Json& poses, Drawing& drawing, const std::string& where, std::vector<std::string>& problems) {
  for (const auto& [pose, members] : poses.members) {
    const std::string place = fieldPlace(where, pose);
    if (!members.isObject()) {
      problems.push_back(wrongKindText(place, "an object {\"name\": number or [a, b], ...}", members));
      continue;
    }
    for (const auto& [key, value] : members.members) {
      if (value.isNumber()) {
        drawing.poses[pose][key] = value.number;
      } else if (value.isArray() && value.items.size() == 2 && value.items[0].isNumber() && value.items[1].isNumber()) {
        drawing.poses[pose][key + ".0"] = value.items[0].number;
        drawing.poses[pose][key + ".1"] = value.items[1].number;
      } else {
        problems.push_back(wrongKindText(fieldPlace(place, key), "a number or [a, b] of numbers", value));
      }
    }
  }
}

void measureExtents(DrawnTurnContext& c) {
  for (const DPart& part : c.parts) {
    for (std::size_t j = 0; j < part.pts.size(); ++j) {
      const V2 p = part.pts[j];
      const std::string& bone =
          j < part.pointBones.size() && !part.pointBones[j].empty() ? part.pointBones[j] : part.bone;
      const bool head =
          part.name == "head" || ((bone == "head" || bone.starts_with("ear")) && part.name.starts_with("head"));
      if (head) {
        c.headMinX = std::min(c.headMinX, p.x);
        c.headMaxX = std::max(c.headMaxX, p.x);
        c.headMaxY = std::max(c.headMaxY, p.y);
      } else if (bone == "torso" || bone == "chest" || bone == "hips" || bone == "waist") {
        c.bodyMinX = std::min(c.bodyMinX, p.x);
        c.bodyMaxX = std::max(c.bodyMaxX, p.x);
      }
    }
  }
}

// The back view: no face or front details, tails on top, the swirl hidden.
void trimBackView(DrawingView& view) {
  std::vector<DPart> body, tails;
  for (DPart& part : view.parts) {
    const auto& words = drawnFaceWords();
    if (std::any_of(words.begin(), words.end(),
                    [&](const std::string& w) { return part.name.find(w) != std::string::npos; }))
      continue;
    if (part.name.starts_with("tail")) {
      if (part.name == "tail-swirl") part.opacity = 0;
      tails.push_back(std::move(part));
    } else {
      body.push_back(std::move(part));
    }
  }
  for (DPart& part : tails) body.push_back(std::move(part));
  view.parts = std::move(body);
}

}  // namespace

const std::vector<std::string>& drawnFaceWords() {
  static const std::vector<std::string> words = {
      "nose",  "philtrum", "mouth", "eye",   "brow",   "blush", "muzzle", "band",  "patch",   "button", "pocket", "shirt-v",
      "crease", "seam",    "tie",   "badge", "zip",    "collar", "snout", "whisker", "cheek", "teeth",  "tongue"};
  return words;
}

bool readDrawingParts(const std::string& name, const Json& object, const Json& drawn, Drawing& drawing,
                      std::vector<std::string>& problems, const DrawnPartReader& readPart) {
  const std::string where = std::string("drawing \"").append(name).append("\" drawn");
  drawing = Drawing{};
  drawing.name = name;
  const std::string self = std::string("drawing \"").append(name).append("\"");
  drawing.about = fieldText(object, "about", "", self, problems);
  drawing.rig = "person";
  drawing.age = fieldText(object, "age", "adult", self, problems);
  auto face = std::make_shared<DrawnFace>();

  DrawnTurnContext c;
  DrawnBounds bounds;
  if (const Json* joints = objectMember(drawn, "joints", where, problems, "an object {\"name\": [x, y], ...}")) {
    for (const auto& [joint, at] : joints->members) {
      if (isPoint(at))
        c.joints[joint] = {at.items[0].number, at.items[1].number};
      else
        problems.push_back(where + ": joint \"" + joint + "\" must be [x, y]");
    }
  }

  const Json* parts = drawn.find("parts");
  if (!parts || !parts->isArray()) {
    problems.push_back(where + ": needs \"parts\": [...]");
  } else {
    for (const Json& item : parts->items) {
      const Json* pts = item.find("pts");
      Json plain = item;
      for (const char* key : {"pts", "slide", "clip", "line", "open", "turned", "fluff"}) plain.erase(key);
      if (pts) plain.erase("d");
      DPart part;
      readPart(plain, part, where);
      const std::string at = where + " part \"" + part.name + "\": ";
      if (pts && !(pts->isArray() && pts->items.size() >= 2)) {
        problems.push_back(at + "pts needs at least two [x, y] points");
        continue;
      }
      if (pts) {
        for (const Json& point : pts->items) {
          if (isPoint(point))
            readPoint(point, part, bounds);
          else
            problems.push_back(at + "a point must be [x, y] (with \"c\" for a corner and/or a bone)");
        }
      }
      const std::string in = where + " part \"" + part.name + "\"";
      part.closed = !fieldBool(item, "open", false, in, problems);
      if (!fieldBool(item, "line", true, in, problems)) part.stroke = "none";
      part.clip = fieldText(item, "clip", "", in, problems);
      readFluff(item.find("fluff"), part, in, problems);
      if (part.bone.empty()) part.bone = "torso";
      const Json* list = item.find("turned");
      if (list && !list->isArray()) problems.push_back(wrongKindText(fieldPlace(in, "turned"), "a list of [x, y]", *list));
      if (list && list->isArray()) {
        if (list->items.size() == part.pts.size()) {
          std::vector<V2>& outline = c.turned[c.parts.size()];
          for (std::size_t i = 0; i < list->items.size(); ++i) {
            const Json& q = list->items[i];
            if (!isPoint(q)) {
              problems.push_back(wrongKindText(itemPlace(in, "turned", i), "[x, y] of numbers", q));
              outline.push_back({0, 0});
            } else {
              outline.push_back({q.items[0].number, q.items[1].number});
            }
          }
        } else {
          problems.push_back(at + "\"turned\" needs as many points as \"pts\" (" + std::to_string(part.pts.size()) +
                             ")");
        }
      }
      c.parts.push_back(std::move(part));
      c.slides.push_back(fieldNumber(item, "slide", 0, -kFarUnits, kFarUnits, in, problems));
    }
  }

  const Json* arms = objectMember(drawn, "arms", where, problems);
  if (arms) buildDrawnArms(*arms, c.joints, c.parts, c.slides, bounds, fieldPlace(where, "arms"), problems);

  double hipX = 28, hipY = -110;
  const Json* legs = objectMember(drawn, "legs", where, problems);
  const Json noLegs = Json::object();
  const Json& legsObject = legs ? *legs : noLegs;
  const std::string legsPlace = fieldPlace(where, "legs");
  fieldPoint(legsObject, "hip", hipX, hipY, kFarUnits, legsPlace, problems);
  hipX = std::fabs(hipX);
  const double knee = fieldNumber(legsObject, "knee", 0.6 * hipY, -kFarUnits, kFarUnits, legsPlace, problems);
  const double ankle = fieldNumber(legsObject, "ankle", -26, -kFarUnits, kFarUnits, legsPlace, problems);
  for (const int k : {-1, 1}) {
    const std::string side = k < 0 ? ".L" : ".R";
    c.joints.emplace("hip" + side, V2{k * hipX, hipY});
    c.joints.emplace("knee" + side, V2{k * hipX, knee});
    c.joints.emplace("ankle" + side, V2{k * hipX, ankle});
  }
  c.joints.emplace("waist", V2{0, hipY});
  // Without a point the figure is taken to stand 300 tall, as its box does.
  const double top = bounds.empty() ? -300.0 : bounds.minY;
  c.joints.emplace("neck", V2{0, top + (0 - top) * 0.36});

  if (const Json* f = drawn.find("face"); f && f->isObject())
    readFace(*f, *face, fieldPlace(where, "face"), problems);
  else
    problems.push_back(where + ": needs \"face\": {\"eyes\": [x, y], \"mouth\": [x, y], ...} (placed on the drawing)");
  if (const Json* tail = objectMember(drawn, "tail", where, problems)) {
    const std::string in = fieldPlace(where, "tail");
    // Only a joint that reads gives the figure a tail.
    const Json* joint = tail->find("joint");
    double x = 0, y = 0;
    fieldPoint(*tail, "joint", x, y, kFarUnits, in, problems);
    if (joint && isPoint(*joint)) {
      face->tailJointX = x;
      face->tailJointY = y;
      face->tail = true;
    }
    face->tailSway = fieldNumber(*tail, "sway", 6, -kTurns, kTurns, in, problems);
  }
  if (const Json* ears = objectMember(drawn, "ears", where, problems))
    face->earTwitch = fieldNumber(*ears, "twitch", 5, -kTurns, kTurns, fieldPlace(where, "ears"), problems);
  for (const DPart& part : c.parts)
    if (part.name == "ear.L" || part.name == "ear.R") face->earPoints[part.name] = earAnchor(part);

  if (const Json* poses = objectMember(drawn, "poses", where, problems))
    readPoses(*poses, drawing, fieldPlace(where, "poses"), problems);

  double threeQuarter = 0.55, side = 0.9;
  if (const Json* turns = objectMember(drawn, "turns", where, problems)) {
    const std::string in = fieldPlace(where, "turns");
    threeQuarter = fieldNumber(*turns, "three-quarter", 0.55, -10, 10, in, problems);
    side = fieldNumber(*turns, "side", 0.9, -10, 10, in, problems);
    c.shape = fieldBool(*turns, "shape", false, in, problems);
  }

  measureExtents(c);
  c.eyeY = face->eyesY;
  c.shoulder = arms ? drawnShoulderHalfWidth(*arms) : 0;
  buildDrawnView(c, drawing.views["front"], 0, false);
  buildDrawnView(c, drawing.views["three-quarter"], threeQuarter, true);
  buildDrawnView(c, drawing.views["side"], side, true);
  DrawingView back;
  buildDrawnView(c, back, 0, false);
  back.back = true;
  back.turn = 0;
  trimBackView(back);
  drawing.views.emplace("back", std::move(back));
  drawing.parts = drawing.views["front"].parts;

  if (bounds.empty()) bounds = {-60, -300, 60, 0};
  const double m = (bounds.maxX - bounds.minX) * 0.04;
  drawing.boxX = bounds.minX - m;
  drawing.boxY = bounds.minY - m;
  drawing.boxWidth = (bounds.maxX - bounds.minX) + 2 * m;
  drawing.boxHeight = std::max(bounds.maxY, 0.0) + m - (bounds.minY - m);
  if (const Json* box = object.find("box")) {
    if (!box->isArray() || box->items.size() != 4) {
      problems.push_back(wrongKindText(fieldPlace(self, "box"), "[x, y, w, h]", *box));
    } else {
      double* fields[] = {&drawing.boxX, &drawing.boxY, &drawing.boxWidth, &drawing.boxHeight};
      for (std::size_t i = 0; i < 4; ++i) {
        const Json& item = box->items[i];
        if (!item.isNumber())
          problems.push_back(wrongKindText(itemPlace(self, "box", i), "a number", item));
        else if (!(std::fabs(item.number) <= kFarUnits))
          problems.push_back(outOfRangeText(itemPlace(self, "box", i), item.number, -kFarUnits, kFarUnits));
        else
          *fields[i] = item.number;
      }
    }
  }

  drawing.ports["feet"] = {0, 0};
  drawing.ports["head"] = {0, bounds.minY};
  drawing.ports["face"] = {face->eyesX, face->eyesY};
  drawing.ports["chin"] = {face->mouthX, face->mouthY + face->width};
  const auto hand = c.joints.find("hand.R");
  drawing.ports["hand.R"] = hand != c.joints.end() ? hand->second : V2{40, -120};
  if (const Json* ports = objectMember(object, "ports", self, problems, "an object {\"name\": [x, y], ...}"))
    for (const auto& [port, at] : ports->members) {
      if (isPoint(at))
        drawing.ports[port] = {at.items[0].number, at.items[1].number};
      else
        problems.push_back(self + ": port \"" + port + "\" must be [x, y]");
    }

  if (const Json* tags = object.find("tags")) {
    if (!tags->isArray()) {
      problems.push_back(wrongKindText(fieldPlace(self, "tags"), "a list of texts", *tags));
    } else {
      for (std::size_t i = 0; i < tags->items.size(); ++i) {
        const Json& tag = tags->items[i];
        if (tag.isString())
          drawing.tags.push_back(tag.text);
        else
          problems.push_back(wrongKindText(itemPlace(self, "tags", i), "text", tag));
      }
    }
  }
  drawing.tags.push_back("character");
  drawing.tags.push_back("drawn");
  drawing.face = std::move(face);

  static const char* const kKeys[] = {"parts", "joints", "arms", "legs", "face", "tail", "ears", "turns", "poses"};
  for (const auto& member : drawn.members) {
    const std::string& key = member.first;
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }))
      problems.push_back(where + ": unknown key \"" + key + "\"");
  }
  return true;
}

}  // namespace sl
