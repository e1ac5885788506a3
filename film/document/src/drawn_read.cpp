// The drawn-figure reader: parts as point lists, joints with defaults, arms,
// legs, face, tail, ears, poses and turns, then the four views.
#include "film/document/drawn_figure.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "field_read.h"
#include "film/document/drawing_read.h"
#include "film/document/drawn_arms.h"
#include "film/document/drawn_views.h"

namespace sl {

namespace {

// A member that is present but not [x, y, ...]: pointed out in notes.
void notePoint(const Json& owner, std::string_view key, const std::string& where, std::vector<std::string>* notes) {
  // A missing key stays silent. The check covers the list's shape and length, not whether its
  // entries are numbers, and it reads nothing into the figure: the caller fetches the value
  // separately.
  const Json* v = owner.find(key);
  if (v && notes && !(v->isArray() && v->items.size() >= 2))
    notes->push_back(ignoredKindText(fieldPlace(where, key), "[x, y]", *v));
}

// A point given as [x, y, marks...]: "c" or a non-zero (or non-number) mark
// makes it a corner, any other text names its bone.
void readPoint(const Json& item, DPart& part, DrawnBounds& bounds) {
  const V2 p = {item.items[0].number, item.items[1].number};
  bool corner = false;
  std::string bone;
  // Marks may come in any order. [10, 20, "c", "hand.R"] is a corner tied to the bone hand.R, a
  // mark of 0 leaves the point smooth, and of several bone names the last one wins.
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
  // The three lists grow together, so one index means the same point in each. The caller has
  // already checked that the item holds at least two entries.
  part.pts.push_back(p);
  part.corners.push_back(corner ? 1 : 0);
  part.pointBones.push_back(bone);
  bounds.add(p);
}

// "fluff": true is density 9, a number that density as it is, an object
// its density (0..40), length (0.5..60) and range within 0..1.
void readFluff(const Json* fluff, DPart& part, const std::string& where, std::vector<std::string>* notes) {
  if (!fluff) return;
  if (fluff->kind == JsonKind::Bool) {
    part.fluff = fluff->boolean ? 9 : 0;
  } else if (fluff->isNumber()) {
    part.fluff = fluff->number;
  } else if (fluff->isObject()) {
    const std::string in = fieldPlace(where, "fluff");
    part.fluff = std::clamp(noteNumber(*fluff, "density", 9, in, notes), 0.0, 40.0);
    part.fluffLength = std::clamp(noteNumber(*fluff, "length", 6, in, notes), 0.5, 60.0);
    if (const Json* range = fluff->find("range"); range && range->isArray() && range->items.size() >= 2) {
      // A range of [-0.2, 1.5] comes out as 0 to 1.
      part.fluffFrom = std::max(range->items[0].number, 0.0);
      part.fluffTo = std::min(range->items[1].number, 1.0);
    } else if (range && notes) {
      notes->push_back(ignoredKindText(fieldPlace(in, "range"), "[from, to]", *range));
    }
  } else if (notes) {
    notes->push_back(ignoredKindText(fieldPlace(where, "fluff"), "true, false, a number or an object", *fluff));
  }
}

void readFace(const Json& face, DrawnFace& f, const std::string& where, std::vector<std::string>* notes) {
  double x = 0, y = 0;
  // Reading goes through x and y first, so a point that fails to read leaves the face's earlier
  // value in place. The calls below work alike: each passes the field's current value as its own
  // default.
  if (jsonXYAny(face.find("eyes"), x, y)) f.eyesX = x, f.eyesY = y;
  if (jsonXYAny(face.find("mouth"), x, y)) f.mouthX = x, f.mouthY = y;
  notePoint(face, "eyes", where, notes);
  notePoint(face, "mouth", where, notes);
  f.mouths = noteBool(face, "mouths", f.mouths, where, notes);
  f.apart = noteNumber(face, "apart", f.apart, where, notes);
  f.size = noteNumber(face, "size", f.size, where, notes);
  f.width = noteNumber(face, "width", f.width, where, notes);
  f.slide = noteNumber(face, "slide", f.slide, where, notes);
  f.eyeSlide = noteNumber(face, "eyeSlide", f.eyeSlide, where, notes);
  f.shine = noteBool(face, "shine", f.shine, where, notes);
  f.brows = noteBool(face, "brows", f.brows, where, notes);
  f.eyeRole = noteText(face, "eyeRole", f.eyeRole, where, notes);
  f.lineRole = noteText(face, "lineRole", f.lineRole, where, notes);
  const Json* blush = face.find("blush");
  if (jsonXY(blush, x, y)) {
    f.blush = true;
    // The side is dropped, so x = -40 and x = 40 mean the same blush. Size and spread are taken as
    // a pair: with three entries both keep their defaults.
    f.blushX = std::fabs(x);
    f.blushY = y;
    if (blush->items.size() >= 4) {
      f.blushSize = blush->items[2].number;
      f.blushSpread = blush->items[3].number;
    }
  } else if (blush && notes) {
    notes->push_back(ignoredKindText(fieldPlace(where, "blush"), "[x, y] or [x, y, size, spread] of numbers", *blush));
  }
}

// The hinge of an ear: the middle of its points (or outline) at its lowest.
V2 earAnchor(const DPart& part) {
  // Points win over a path. Because y grows downward, the lowest place is the largest y: points
  // (10, -280), (30, -280) and (20, -240) give the hinge (20, -240). A path is measured through
  // the part's placement, and a part with neither gives the origin.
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

// A pose sets numbers, or [a, b] pairs, by name; anything else is passed over.
void readPoses(const Json& poses, Drawing& drawing, const std::string& where, std::vector<std::string>* notes) {
  for (const auto& [pose, members] : poses.members) {
    if (!members.isObject()) {
      if (notes) notes->push_back(ignoredKindText(fieldPlace(where, pose), "an object", members));
      continue;
    }
    // A pair is split into two keys, so "lean": [3, -5] is stored as "lean.0" = 3 and "lean.1" =
    // -5. A pose gets its entry when its first usable value is stored, so one with no usable value
    // leaves no trace.
    for (const auto& [key, value] : members.members) {
      if (value.isNumber()) {
        drawing.poses[pose][key] = value.number;
      } else if (value.isArray() && value.items.size() >= 2) {
        drawing.poses[pose][key + ".0"] = value.items[0].number;
        drawing.poses[pose][key + ".1"] = value.items[1].number;
      } else if (notes) {
        notes->push_back(ignoredKindText(fieldPlace(fieldPlace(where, pose), key), "a number or [a, b]", value));
      }
    }
  }
}

// Widens the head and body ranges that turnShapeWarp later scales against, so it has to run once
// the parts are gathered and before a view is built. A point's own bone comes before its part's
// bone, and parts drawn as a path have no points and add nothing.
void measureExtents(DrawnTurnContext& c) {
  for (const DPart& part : c.parts) {
    for (std::size_t j = 0; j < part.pts.size(); ++j) {
      const V2 p = part.pts[j];
      const std::string& bone =
          j < part.pointBones.size() && !part.pointBones[j].empty() ? part.pointBones[j] : part.bone;
      // The name test keeps other things bound to the head bone, such as a part named "hair", from
      // widening the head range. Such a point counts for neither range.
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
  // Parts are sorted into two lists that each keep their order, and the tails are appended last.
  // The face words match anywhere in a name, so "left-eye-2" is dropped too.
  std::vector<DPart> body, tails;
  for (DPart& part : view.parts) {
    const auto& words = drawnFaceWords();
    if (std::any_of(words.begin(), words.end(),
                    [&](const std::string& w) { return part.name.find(w) != std::string::npos; }))
      continue;
    if (part.name.starts_with("tail")) {
      // The swirl stays in the list at zero opacity instead of being removed.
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

// Lower-case fragments that trimBackView looks for inside part names. A word added here removes
// every part whose name contains it from the back view, so very short or common fragments can take
// out more than intended.
const std::vector<std::string>& drawnFaceWords() {
  static const std::vector<std::string> words = {
      "nose",  "philtrum", "mouth", "eye",   "brow",   "blush", "muzzle", "band",  "patch",   "button", "pocket", "shirt-v",
      "crease", "seam",    "tie",   "badge", "zip",    "collar", "snout", "whisker", "cheek", "teeth",  "tongue"};
  return words;
}

// Fills the drawing from scratch, gathering parts and joints into a turn context first and
// building the four views from it afterwards. Faults that spoil the figure go to problems, while
// values replaced by a default go to notes, which may be null. The return value is true on every
// path, so a caller learns of trouble from problems.
bool readDrawingParts(const std::string& name, const Json& object, const Json& drawn, Drawing& drawing,
                      std::vector<std::string>& problems, const DrawnPartReader& readPart,
                      std::vector<std::string>* notes) {
  const std::string self = std::string("drawing \"").append(name).append("\"");
  const std::string where = self + " drawn";
  drawing = Drawing{};
  drawing.name = name;
  drawing.about = noteText(object, "about", "", self, notes);
  drawing.rig = "person";
  drawing.age = noteText(object, "age", "adult", self, notes);
  auto face = std::make_shared<DrawnFace>();

  DrawnTurnContext c;
  DrawnBounds bounds;
  if (const Json* joints = noteObject(drawn, "joints", where, notes)) {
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
      // The part reader gets a copy without the keys handled here. When "pts" is present "d" goes
      // as well, so the point list decides the outline; without "pts" a "d" stays for the part
      // reader.
      Json plain = item;
      for (const char* key : {"pts", "slide", "clip", "line", "open", "turned", "fluff"}) plain.erase(key);
      if (pts) plain.erase("d");
      DPart part;
      readPart(plain, part, where);
      const std::string at = where + " part \"" + part.name + "\": ";
      if (pts && !(pts->isArray() && pts->items.size() >= 2)) {
        problems.push_back(at + "pts needs at least two [x, y] points");
        // Leaving before the pushes at the end of the loop keeps parts and slides the same length.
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
      const std::string in = where + " part \"" + part.name + "\"";
      part.closed = !noteBool(item, "open", false, in, notes);
      // This comes after readPart, so "line": false overrides whatever stroke the part was given.
      if (!noteBool(item, "line", true, in, notes)) part.stroke = "none";
      part.clip = noteText(item, "clip", "", in, notes);
      readFluff(item.find("fluff"), part, in, notes);
      if (part.bone.empty()) part.bone = "torso";
      const Json* turned = item.find("turned");
      if (turned && !turned->isArray() && notes)
        notes->push_back(ignoredKindText(fieldPlace(in, "turned"), "a list of [x, y]", *turned));
      if (turned && turned->isArray()) {
        // The count is compared with the points that were accepted, because buildDrawnView blends
        // the two lists pair by pair.
        if (turned->items.size() == part.pts.size()) {
          // The key is the index this part is about to get, so the outline must be stored before
          // the part is pushed.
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
      // One slide per part, at the same index. It is the sideways shift for a turn of 1, so a
      // slide of 10 moves the part by 9 in a side view with turn 0.9.
      c.slides.push_back(noteNumber(item, "slide", 0, in, notes));
    }
  }

  // The arms' own values take their defaults without a word.
  const Json* arms = noteObject(drawn, "arms", where, notes);
  if (arms) buildDrawnArms(*arms, c.joints, c.parts, c.slides, bounds);

  double hipX = 28, hipY = -110;
  const Json* legs = noteObject(drawn, "legs", where, notes);
  const Json noLegs = Json::object();
  const Json& legsObject = legs ? *legs : noLegs;
  const std::string legsPlace = fieldPlace(where, "legs");
  jsonXYAny(legsObject.find("hip"), hipX, hipY);
  notePoint(legsObject, "hip", legsPlace, notes);
  // The hip may be given on either side; the loop below puts one on each side of x = 0.
  hipX = std::fabs(hipX);
  // The knee follows the hip that was read: a hip at -110 puts it at -66, one at -150 at -90.
  const double knee = noteNumber(legsObject, "knee", 0.6 * hipY, legsPlace, notes);
  const double ankle = noteNumber(legsObject, "ankle", -26, legsPlace, notes);
  // Left takes the negative x, so the defaults give hip.L at -28 and hip.R at 28. Since emplace
  // keeps an existing entry, a joint listed under "joints" wins over these, and the same holds for
  // the waist and neck below.
  for (const int k : {-1, 1}) {
    const std::string side = k < 0 ? ".L" : ".R";
    c.joints.emplace("hip" + side, V2{k * hipX, hipY});
    c.joints.emplace("knee" + side, V2{k * hipX, knee});
    c.joints.emplace("ankle" + side, V2{k * hipX, ankle});
  }
  c.joints.emplace("waist", V2{0, hipY});
  // Without a point the figure is taken to stand 300 tall, as its box does.
  const double top = bounds.empty() ? -300.0 : bounds.minY;
  // The neck sits 36% of the way down from the top to the ground at y = 0. A top of -300 gives
  // -192.
  c.joints.emplace("neck", V2{0, top + (0 - top) * 0.36});

  if (const Json* f = drawn.find("face"); f && f->isObject())
    readFace(*f, *face, fieldPlace(where, "face"), notes);
  else
    problems.push_back(where + ": needs \"face\": {\"eyes\": [x, y], \"mouth\": [x, y], ...} (placed on the drawing)");
  // A tail or ears given as anything but an object still get their sway
  // and twitch defaults.
  if (const Json* tail = drawn.find("tail")) {
    const std::string in = fieldPlace(where, "tail");
    if (!tail->isObject() && notes) notes->push_back(ignoredKindText(in, "an object", *tail));
    double x = 0, y = 0;
    // The tail flag depends on a readable joint, while the sway is read either way.
    if (jsonXYAny(tail->find("joint"), x, y)) {
      face->tailJointX = x;
      face->tailJointY = y;
      face->tail = true;
    }
    notePoint(*tail, "joint", in, notes);
    face->tailSway = noteNumber(*tail, "sway", 6, in, notes);
  }
  if (const Json* ears = drawn.find("ears")) {
    const std::string in = fieldPlace(where, "ears");
    if (!ears->isObject() && notes) notes->push_back(ignoredKindText(in, "an object", *ears));
    face->earTwitch = noteNumber(*ears, "twitch", 5, in, notes);
  }
  // The hinges come from the untouched parts, before any view bends or mirrors them.
  for (const DPart& part : c.parts)
    if (part.name == "ear.L" || part.name == "ear.R") face->earPoints[part.name] = earAnchor(part);

  if (const Json* poses = noteObject(drawn, "poses", where, notes))
    readPoses(*poses, drawing, fieldPlace(where, "poses"), notes);

  // These are the turn amounts handed to buildDrawnView, where 0 is the front. They stand as they
  // are when "turns" is missing.
  double threeQuarter = 0.55, side = 0.9;
  if (const Json* turns = drawn.find("turns")) {
    const std::string in = fieldPlace(where, "turns");
    if (!turns->isObject() && notes) notes->push_back(ignoredKindText(in, "an object", *turns));
    threeQuarter = noteNumber(*turns, "three-quarter", 0.55, in, notes);
    side = noteNumber(*turns, "side", 0.9, in, notes);
    c.shape = noteBool(*turns, "shape", false, in, notes);
  }

  // The ranges, the eye height and the shoulder width must be in the context before the first view
  // is built, as the warp and the arm shift read them. A shoulder of 0 switches the arm shift off.
  measureExtents(c);
  c.eyeY = face->eyesY;
  c.shoulder = arms ? drawnShoulderHalfWidth(*arms) : 0;
  buildDrawnView(c, drawing.views["front"], 0, false);
  buildDrawnView(c, drawing.views["three-quarter"], threeQuarter, true);
  buildDrawnView(c, drawing.views["side"], side, true);
  // The back starts as a second front view, unmirrored. Its flag is set after the build because
  // buildDrawnView resets the view it is given.
  DrawingView back;
  buildDrawnView(c, back, 0, false);
  back.back = true;
  back.turn = 0;
  trimBackView(back);
  drawing.views.emplace("back", std::move(back));
  // The drawing's own part list is a copy of the front view, with the finished outlines.
  drawing.parts = drawing.views["front"].parts;

  // The fallback also serves the head port below. It gives a margin of 120 * 0.04 = 4.8, so the
  // box starts at (-64.8, -304.8) and measures 129.6 by 309.6.
  if (bounds.empty()) bounds = {-60, -300, 60, 0};
  const double m = (bounds.maxX - bounds.minX) * 0.04;
  drawing.boxX = bounds.minX - m;
  drawing.boxY = bounds.minY - m;
  drawing.boxWidth = (bounds.maxX - bounds.minX) + 2 * m;
  // The bottom edge reaches at least the ground at y = 0, even when every point lies above it.
  drawing.boxHeight = std::max(bounds.maxY, 0.0) + m - (bounds.minY - m);
  const Json* box = object.find("box");
  if (box && !(box->isArray() && box->items.size() == 4) && notes)
    notes->push_back(ignoredKindText(fieldPlace(self, "box"), "[x, y, w, h]", *box));
  // A list of four replaces the whole measured box, margin included. Entries that are not numbers
  // are reported by noteSlots.
  if (box && box->isArray() && box->items.size() == 4) {
    noteSlots(*box, fieldPlace(self, "box"), 4, notes);
    drawing.boxX = box->items[0].number;
    drawing.boxY = box->items[1].number;
    drawing.boxWidth = box->items[2].number;
    drawing.boxHeight = box->items[3].number;
  }

  // Built-in ports come first so that the film's own "ports" below can replace them by name. The
  // chin lies one face width below the mouth, and the right hand falls back to a fixed place when
  // no such joint exists.
  drawing.ports["feet"] = {0, 0};
  drawing.ports["head"] = {0, bounds.minY};
  drawing.ports["face"] = {face->eyesX, face->eyesY};
  drawing.ports["chin"] = {face->mouthX, face->mouthY + face->width};
  const auto hand = c.joints.find("hand.R");
  drawing.ports["hand.R"] = hand != c.joints.end() ? hand->second : V2{40, -120};
  // A port that is not [x, y] is passed over without a word.
  if (const Json* ports = object.find("ports"); ports && ports->isObject())
    for (const auto& [port, at] : ports->members) {
      V2 p;
      if (jsonXYAny(&at, p.x, p.y)) drawing.ports[port] = p;
    }

  readDrawingTags(object, self, drawing.tags, notes);
  drawing.tags.push_back("character");
  drawing.tags.push_back("drawn");
  // The pointer is handed over last because the ports above still read the face through it.
  drawing.face = std::move(face);

  // A new section of the drawn object must be added here too, or it is reported as unknown even
  // when it is read.
  static const char* const kKeys[] = {"parts", "joints", "arms", "legs", "face", "tail", "ears", "turns", "poses"};
  for (const auto& member : drawn.members) {
    const std::string& key = member.first;
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }))
      problems.push_back(where + ": unknown key \"" + key + "\"");
  }
  return true;
}

}  // namespace sl
