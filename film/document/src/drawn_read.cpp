// The drawn-figure reader: parts as point lists, joints with defaults, arms,
// legs, face, tail, ears, poses and turns, then the four views.
#include "film/document/drawn_figure.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/drawn_arms.h"
#include "film/document/drawn_views.h"

namespace sl {

namespace {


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

void readFluff(const Json* fluff, DPart& part) {
  if (!fluff) return;
  if (fluff->kind == JsonKind::Bool) {
    part.fluff = fluff->boolean ? 9 : 0;
  } else if (fluff->isNumber()) {
    part.fluff = fluff->number;
  } else if (fluff->isObject()) {
    part.fluff = std::clamp(jsonNumber(*fluff, "density", 9), 0.0, 40.0);
    part.fluffLength = std::clamp(jsonNumber(*fluff, "length", 6), 0.5, 60.0);
    if (const Json* range = fluff->find("range"); range && range->isArray() && range->items.size() >= 2) {
      part.fluffFrom = std::max(range->items[0].number, 0.0);
      part.fluffTo = std::min(range->items[1].number, 1.0);
    }
  }
}

void readFace(const Json& face, DrawnFace& f) {
  double x = 0, y = 0;
  if (jsonXYAny(face.find("eyes"), x, y)) f.eyesX = x, f.eyesY = y;
  if (jsonXYAny(face.find("mouth"), x, y)) f.mouthX = x, f.mouthY = y;
  f.mouths = jsonBool(face, "mouths", f.mouths);
  f.apart = jsonNumber(face, "apart", f.apart);
  f.size = jsonNumber(face, "size", f.size);
  f.width = jsonNumber(face, "width", f.width);
  f.slide = jsonNumber(face, "slide", f.slide);
  f.eyeSlide = jsonNumber(face, "eyeSlide", f.eyeSlide);
  f.shine = jsonBool(face, "shine", f.shine);
  f.brows = jsonBool(face, "brows", f.brows);
  f.eyeRole = jsonString(face, "eyeRole", f.eyeRole);
  f.lineRole = jsonString(face, "lineRole", f.lineRole);
  const Json* blush = face.find("blush");
  if (jsonXY(blush, x, y)) {
    f.blush = true;
    f.blushX = std::fabs(x);
    f.blushY = y;
    if (blush->items.size() >= 4) {
      f.blushSize = blush->items[2].number;
      f.blushSpread = blush->items[3].number;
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

void readPoses(const Json& poses, Drawing& drawing) {
  for (const auto& [pose, members] : poses.members) {
    if (!members.isObject()) continue;
    for (const auto& [key, value] : members.members) {
      if (value.isNumber()) {
        drawing.poses[pose][key] = value.number;
      } else if (value.isArray() && value.items.size() >= 2) {
        drawing.poses[pose][key + ".0"] = value.items[0].number;
        drawing.poses[pose][key + ".1"] = value.items[1].number;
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
  drawing.about = jsonString(object, "about", "");
  drawing.rig = "person";
  drawing.age = jsonString(object, "age", "adult");
  auto face = std::make_shared<DrawnFace>();

  DrawnTurnContext c;
  DrawnBounds bounds;
  if (const Json* joints = drawn.find("joints"); joints && joints->isObject()) {
    for (const auto& [joint, at] : joints->members) {
      V2 p;
      if (jsonXYAny(&at, p.x, p.y))
        c.joints[joint] = p;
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
          if (point.isArray() && point.items.size() >= 2)
            readPoint(point, part, bounds);
          else
            problems.push_back(at + "a point must be [x, y] (with \"c\" for a corner and/or a bone)");
        }
      }
      part.closed = !jsonBool(item, "open", false);
      if (const Json* line = item.find("line"); line && line->kind == JsonKind::Bool && !line->boolean)
        part.stroke = "none";
      part.clip = jsonString(item, "clip", "");
      readFluff(item.find("fluff"), part);
      if (part.bone.empty()) part.bone = "torso";
      if (const Json* turned = item.find("turned"); turned && turned->isArray()) {
        if (turned->items.size() == part.pts.size()) {
          std::vector<V2>& outline = c.turned[c.parts.size()];
          for (const Json& q : turned->items) {
            V2 p;
            jsonXYAny(&q, p.x, p.y);
            outline.push_back(p);
          }
        } else {
          problems.push_back(at + "\"turned\" needs as many points as \"pts\" (" + std::to_string(part.pts.size()) +
                             ")");
        }
      }
      c.parts.push_back(std::move(part));
      c.slides.push_back(jsonNumber(item, "slide", 0));
    }
  }

  const Json* arms = drawn.find("arms");
  if (arms && arms->isObject()) buildDrawnArms(*arms, c.joints, c.parts, c.slides, bounds);

  double hipX = 28, hipY = -110;
  const Json* legs = drawn.find("legs");
  const Json noLegs = Json::object();
  const Json& legsObject = legs && legs->isObject() ? *legs : noLegs;
  jsonXYAny(legsObject.find("hip"), hipX, hipY);
  hipX = std::fabs(hipX);
  const double knee = jsonNumber(legsObject, "knee", 0.6 * hipY);
  const double ankle = jsonNumber(legsObject, "ankle", -26);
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
    readFace(*f, *face);
  else
    problems.push_back(where + ": needs \"face\": {\"eyes\": [x, y], \"mouth\": [x, y], ...} (placed on the drawing)");
  if (const Json* tail = drawn.find("tail")) {
    double x = 0, y = 0;
    if (jsonXYAny(tail->find("joint"), x, y)) {
      face->tailJointX = x;
      face->tailJointY = y;
      face->tail = true;
    }
    face->tailSway = jsonNumber(*tail, "sway", 6);
  }
  if (const Json* ears = drawn.find("ears")) face->earTwitch = jsonNumber(*ears, "twitch", 5);
  for (const DPart& part : c.parts)
    if (part.name == "ear.L" || part.name == "ear.R") face->earPoints[part.name] = earAnchor(part);

  if (const Json* poses = drawn.find("poses"); poses && poses->isObject()) readPoses(*poses, drawing);

  double threeQuarter = 0.55, side = 0.9;
  if (const Json* turns = drawn.find("turns")) {
    threeQuarter = jsonNumber(*turns, "three-quarter", 0.55);
    side = jsonNumber(*turns, "side", 0.9);
    c.shape = jsonBool(*turns, "shape", false);
  }

  measureExtents(c);
  c.eyeY = face->eyesY;
  c.shoulder = arms && arms->isObject() ? drawnShoulderHalfWidth(*arms) : 0;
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
  if (const Json* box = object.find("box"); box && box->isArray() && box->items.size() == 4) {
    drawing.boxX = box->items[0].number;
    drawing.boxY = box->items[1].number;
    drawing.boxWidth = box->items[2].number;
    drawing.boxHeight = box->items[3].number;
  }

  drawing.ports["feet"] = {0, 0};
  drawing.ports["head"] = {0, bounds.minY};
  drawing.ports["face"] = {face->eyesX, face->eyesY};
  drawing.ports["chin"] = {face->mouthX, face->mouthY + face->width};
  const auto hand = c.joints.find("hand.R");
  drawing.ports["hand.R"] = hand != c.joints.end() ? hand->second : V2{40, -120};
  if (const Json* ports = object.find("ports"); ports && ports->isObject())
    for (const auto& [port, at] : ports->members) {
      V2 p;
      if (jsonXYAny(&at, p.x, p.y)) drawing.ports[port] = p;
    }

  if (const Json* tags = object.find("tags"); tags && tags->isArray())
    for (const Json& tag : tags->items)
      if (tag.isString()) drawing.tags.push_back(tag.text);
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
