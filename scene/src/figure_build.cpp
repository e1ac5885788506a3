// Building a figure: the crowd laid out in rows with repeatable random
// variation, each member's bones and body parts from the kit's path data,
// head, face, beard, hat and props, colours per slot, and the parts turned
// into the PieceParts of a drawn object.
#include <algorithm>
#include <cmath>

#include "figure_steps.h"
#include "scene/fields.h"
#include "scene/figures.h"
#include "scene/svg.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// A [x, y] pair of numbers, else the fallback.
std::array<double, 2> pointOr(const JsonValue* v, std::array<double, 2> fallback) {
  // All or nothing: one bad number gives the whole fallback, not a mix of the two pairs.
  if (!v || v->kind != JsonList || v->items.size() != 2) return fallback;
  const JsonValue &a = v->items[0], &b = v->items[1];
  if (a.kind != JsonNumber || b.kind != JsonNumber || !std::isfinite(a.number) || !std::isfinite(b.number))
    return fallback;
  return {a.number, b.number};
}

std::string textOr(const JsonValue& object, const char* key, const std::string& fallback = {}) {
  const std::string* t = textOf(object, key);
  return t ? *t : fallback;
}

// The layout of one member in the crowd's rows.
struct Placement {
  // Added after the member's scale is applied, so a smaller person doesn't slide towards the
  // middle of the crowd.
  double xOffset = 0, yOffset = 0;
};

// Lays out member c and makes its random draws (scale, time offset, phase,
// jitter, in that order) when the crowd has more than one person.
Placement placeMember(const FigureSettings& s, double bodyHeight, int32_t c, uint32_t& state, CrowdMember& m) {
  // Rounds up, so rows fill from the first and the last may be short: 7 people in 3 rows make 3
  // columns and rows of 3, 3 and 1. Needs at least one row, since it divides by the count.
  const int32_t cols = std::max(1, (s.count + s.rows - 1) / s.rows);
  const int32_t r = c / cols, j = c % cols;
  const int32_t n = std::min(s.count - r * cols, cols);
  const bool crowd = s.count > 1;
  if (crowd) {
    // The draw becomes a number from -1 to 1 around the normal height: with a spread of 0.1, a
    // draw of 0.75 gives 1 + 0.5 * 0.1 = 1.05. All draws share one state, so adding, dropping or
    // moving one changes everyone after it.
    m.scale = 1 + (2 * xorshiftRandom(state) - 1) * s.heightSpread;
    m.timeOffset = xorshiftRandom(state) * s.timing;
    m.phase = xorshiftRandom(state) * 0.5;
  }
  m.facesLeft = s.facing == "left";
  // From 1 for the first row, at the back, to 0 for the last: three rows get 1, 0.5 and 0. A
  // single row counts as the front, which also avoids dividing by zero.
  const double depth = s.rows > 1 ? double(s.rows - r - 1) / double(s.rows - 1) : 0;
  // Every second row moves sideways by about a third of the spacing, so its people show between
  // those in front.
  const double shift = r % 2 == 1 ? 0.35 : 0;
  const double jitter = crowd ? (xorshiftRandom(state) - 0.5) * 0.15 * s.across * bodyHeight : 0;
  Placement p;
  // Centres each row on its own number of people: three at 0.5 of a height of 170 stand at -85, 0
  // and 85 before shift and jitter.
  p.xOffset = (j - (n - 1) * 0.5 + shift) * s.across * bodyHeight + jitter;
  p.yOffset = s.depthSpacing * depth * bodyHeight;
  // The back row is 8 percent smaller for distance, on top of the random height drawn above.
  m.scale *= 1 - 0.08 * depth;
  return p;
}

// Adds the member's own copy of the kit's skeleton. Indices run on through the whole figure, while
// boneIndex belongs to one member, so equal bone names in a crowd don't mix. A parent must come
// before its children in the kit: one not yet listed isn't found and the bone keeps its default
// parent.
void addBones(const JsonValue& body, FigureBuilder& b, Figure& figure) {
  const JsonValue* bones = body.find("bones");
  if (!bones || bones->kind != JsonList) return;
  for (const JsonValue& kitBone : bones->items) {
    if (kitBone.kind != JsonObject) continue;
    FigureBone bone;
    bone.name = textOr(kitBone, "name");
    if (const std::string* parent = textOf(kitBone, "parent"); parent && !parent->empty())
      if (auto it = b.boneIndex.find(*parent); it != b.boneIndex.end()) bone.parent = it->second;
    const JsonValue* pivot = kitBone.find("pivot");
    if (pivot && pivot->kind == JsonList && pivot->items.size() == 2 && pivot->items[0].kind == JsonNumber &&
        pivot->items[1].kind == JsonNumber && std::isfinite(pivot->items[0].number) &&
        std::isfinite(pivot->items[1].number)) {
      const double a = pivot->items[0].number, v = pivot->items[1].number;
      // The same flip, scale and offset as the outline points get in addPart; change both
      // together, or parts would turn about the wrong spot.
      bone.pivotX = b.flip * b.member.scale * a + b.xOffset;
      bone.pivotY = b.yOffset - b.member.scale * v;
    }
    const int32_t index = int32_t(figure.bones.size());
    b.boneIndex[bone.name] = index;
    figure.bones.push_back(std::move(bone));
  }
}

void addBodyParts(const JsonValue& body, bool simple, FigureBuilder& b) {
  const JsonValue* parts = body.find("parts");
  if (!parts || parts->kind != JsonList) return;
  for (const JsonValue& part : parts->items) {
    if (part.kind != JsonObject) continue;
    const std::string name = textOr(part, "name");
    // "shoe" and "hand" match anywhere in the name, "neck" only as the whole name.
    if (simple &&
        (name.find("shoe") != std::string::npos || name.find("hand") != std::string::npos || name == "neck"))
      continue;
    // No point function, as these paths are already in the body's own coordinates, and no colour,
    // so the slot decides it.
    b.addPart(name, textOr(part, "slot"), numberOr(&part, "z", 0), textOr(part, "shape"), textOr(part, "bone"), false,
              nullptr, "");
  }
}

// Head, hair, face, beard and hat, all drawn in the head's 32-unit box.
void addHead(const JsonValue& kit, const JsonValue& body, const FigureSettings& s, int32_t c, FigureBuilder& b) {
  // Head drawings are 32 units high and grow to the body's head height: at 48 the scale is 1.5,
  // and the point (4, -8) with the centre at (0, -170) lands on (6, -182).
  const double headScale = numberOr(&body, "headHeight", 32) / 32;
  const std::array<double, 2> centre = pointOr(body.find("headCentre"), {0, -170});
  const FigureBuilder::PointFunction head = [headScale, centre](double x, double y) {
    return std::array<double, 2>{headScale * x + centre[0], headScale * y + centre[1]};
  };
  // A crowd goes through its list in turn: with three heads, member 4 gets index 1. Hats work the
  // same way below.
  const std::string headName = s.crowdHeads.empty() ? s.head : s.crowdHeads[std::size_t(c) % s.crowdHeads.size()];
  if (const JsonValue* heads = kit.find("heads"))
    if (const JsonValue* entry = heads->find(headName)) {
      // The z values set the order whatever the order of the calls: skin 9, hair 9.1, beard 9.15,
      // face 9.2, then the hat from 9.3.
      if (const std::string* skin = textOf(*entry, "skin")) b.addPart("head", "skin", 9.0, *skin, "head", false, head, "");
      if (const std::string* hair = textOf(*entry, "hair")) b.addPart("hair", "hair", 9.1, *hair, "head", false, head, "");
    }
  // Finds a named drawing in one section of the kit. No name, "none", an unknown name and an entry
  // that isn't text all give null, and the part is left out.
  const auto lookUp = [&](const char* section, const std::string& name) -> const std::string* {
    if (name.empty() || name == "none") return nullptr;
    const JsonValue* entries = kit.find(section);
    const JsonValue* entry = entries ? entries->find(name) : nullptr;
    return entry && entry->kind == JsonText ? &entry->text : nullptr;
  };
  if (const std::string* face = lookUp("faces", s.face)) b.addPart("face", "face", 9.2, *face, "head", false, head, "");
  if (const std::string* beard = lookUp("beards", s.beard))
    b.addPart("beard", "hair", 9.15, *beard, "head", false, head, "");
  const std::string hatName = s.crowdHats.empty() ? s.hat : s.crowdHats[std::size_t(c) % s.crowdHats.size()];
  if (hatName.empty() || hatName == "none") return;
  const JsonValue* hats = kit.find("hats");
  const JsonValue* hat = hats ? hats->find(hatName) : nullptr;
  if (!hat || hat->kind != JsonList) return;
  for (std::size_t k = 0; k < hat->items.size(); ++k) {
    const JsonValue& piece = hat->items[k];
    const std::string* shape = textOf(piece, "shape");
    if (!shape) continue;
    // Pieces are called "hat", "hat 2", "hat 3" and rise by 0.01 in z, which keeps them stacked in
    // the kit's order. Pieces without a shape still use up their number.
    b.addPart(k == 0 ? "hat" : "hat " + std::to_string(k + 1), textOr(piece, "slot", "hat"), 9.3 + 0.01 * double(k),
              *shape, "head", false, head, "");
  }
}

// The member's colour per slot: the figure's, then one draw per crowd
// colour list in the byte order of the slot names.
std::map<std::string, Colour> memberColours(const FigureSettings& s, uint32_t& state) {
  // Listed slots replace the figure's own colour. There is no test for a crowd here, so a single
  // person draws too when lists are given; an empty list takes no draw.
  std::map<std::string, Colour> colours = s.colours;
  for (const auto& [slot, list] : s.crowdColours) {
    if (list.empty()) continue;
    const double u = xorshiftRandom(state);
    const std::size_t n = list.size();
    // The draw is below 1, so the index stays inside the list: 0.6 of 4 colours is 2.4, which
    // picks index 2.
    colours[slot] = list[std::size_t(std::floor(u * double(n))) % n];
  }
  return colours;
}

}  // namespace

// Xorshift on 32 bits, giving the low 24 bits divided by 2 to the 24th: 0 can occur, 1 can't.
// Shifts and order fix the sequence, so altering them changes every crowd. A state of zero would
// stay zero.
double xorshiftRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return double(state & 0xFFFFFFu) / 16777216.0;
}

// Turns path data into one outline of the member, in the figure's y-up coordinates. Flip, scale,
// offsets, bone table and first bone must be set before. Path data that can't be parsed adds no
// part.
void FigureBuilder::addPart(const std::string& name, const std::string& slot, double z, const std::string& pathData,
                            const std::string& bone, bool hideable, const PointFunction& point,
                            const std::string& colour) {
  std::vector<SvgPolyline> lines;
  std::string message;
  if (!parseSvgPath(pathData, lines, message)) return;
  FigurePart part;
  part.name = name;
  part.slot = slot;
  part.z = z;
  part.hideable = hideable;
  part.outline.reserve(lines.size());
  for (const SvgPolyline& line : lines) {
    auto& out = part.outline.emplace_back();
    out.reserve(line.size());
    for (const SvgPoint& p : line) {
      // The reader turned the path y-up; the kit's own numbers are y-down.
      std::array<double, 2> uv{p.x, -p.y};
      if (point) uv = point(uv[0], uv[1]);
      // The minus turns y-up again, after the point function has worked in the kit's y-down
      // numbers: (10, -170) with flip -1, scale 0.5 and offsets 100 and 20 becomes (95, 105).
      out.push_back({uv[0] * flip * member.scale + xOffset, yOffset - member.scale * uv[1]});
    }
  }
  const auto it = boneIndex.find(bone);
  // A part whose bone isn't in the kit hangs on the member's first bone, so it still moves with
  // the right person.
  part.bone = it != boneIndex.end() ? it->second : member.firstBone;
  // A colour that can't be read leaves hasColour false, and buildFigure falls back on the slot.
  if (!colour.empty()) part.hasColour = parseHexColour(colour, part.colour);
  parts.push_back(std::move(part));
}

// Prop shapes are drawn around the hand as their origin, so they are only moved to it; the
// member's scale and flip follow in addPart.
void addFigureProp(const JsonValue& kit, const HandPoints& hands, FigureBuilder& b, const std::string& prop,
                   bool nearHand) {
  if (prop.empty() || prop == "none") return;
  const JsonValue* props = kit.find("props");
  const JsonValue* items = props ? props->find(prop) : nullptr;
  if (!items || items->kind != JsonList) return;
  const std::array<double, 2> hand = nearHand ? hands.nearHand : hands.farHand;
  const FigureBuilder::PointFunction held = [hand](double x, double y) {
    return std::array<double, 2>{hand[0] + x, hand[1] + y};
  };
  for (std::size_t k = 0; k < items->items.size(); ++k) {
    const JsonValue& item = items->items[k];
    const std::string* shape = textOf(item, "shape");
    if (!shape) continue;
    // In the near hand a prop lies above the head and hat, in the far hand well below them. Its
    // pieces keep the kit's order by the small step.
    const double z = (nearHand ? 12.0 : 4.5) + 0.01 * double(k);
    b.addPart(prop + " " + std::to_string(k + 1), textOr(item, "slot", "prop"), z, *shape,
              nearHand ? "foreNear" : "foreFar", nearHand, held, textOr(item, "color"));
  }
}

// Builds the crowd one member at a time and gathers the parts in one object. Bones, members and
// the part lists go into the figure, which finishFigure completes later. Needs a body in the
// settings; returns false with an error when no part is left to draw.
bool buildFigure(World& w, const JsonValue& kit, const FigureSettings& s, const std::string& P, bool hasStage,
                 Piece& piece, DrawnObject& object, Figure& figure) {
  const JsonValue& body = *s.body;
  // One state runs through all members, so the same seed and settings give the same crowd again.
  // The arithmetic is cut to 32 bits.
  uint32_t state = uint32_t(12345u - s.seed * 1640531535u);
  HandPoints hands;
  if (const JsonValue* hand = body.find("hand"); hand && hand->kind == JsonObject) {
    hands.nearHand = pointOr(hand->find("near"), hands.nearHand);
    hands.farHand = pointOr(hand->find("far"), hands.farHand);
  }
  Bounds all;
  for (int32_t c = 0; c < s.count; ++c) {
    FigureBuilder b;
    const Placement place = placeMember(s, figure.height, c, state, b.member);
    b.flip = b.member.facesLeft ? -1 : 1;
    b.xOffset = place.xOffset;
    b.yOffset = place.yOffset;
    // Taken before addBones, so it is the index the member's first bone is about to get.
    b.member.firstBone = int32_t(figure.bones.size());
    addBones(body, b, figure);
    addBodyParts(body, s.simple, b);
    addHead(kit, body, s, c, b);
    addFigureProp(kit, hands, b, s.prop, true);
    addFigureProp(kit, hands, b, s.propFar, false);
    // Sorted within one member, with equal z left in the order added. Members come from the back
    // row to the front, so nearer people's parts follow those behind them.
    std::stable_sort(b.parts.begin(), b.parts.end(), [](const FigurePart& l, const FigurePart& r) { return l.z < r.z; });
    const std::map<std::string, Colour> colours = memberColours(s, state);

    for (FigurePart& part : b.parts) {
      const Bounds pb = boundsOf(part.outline);
      // Drops parts without width or height. Written as "not greater than" so that nan bounds are
      // dropped too.
      if (!(pb.maxX - pb.minX > 0) || !(pb.maxY - pb.minY > 0)) continue;
      PiecePart out;
      if (s.count > 1) {
        out.name = std::to_string(c + 1);
        out.name.insert(out.name.begin(), 'm');
        out.name += ' ';
      }
      out.name += part.name;
      // The first match wins: silhouette, the fixed dark colour of faces, the part's own colour,
      // its slot's colour, and grey for a slot without one.
      if (s.silhouette) {
        out.colour = s.silhouetteColour;
      } else if (part.slot == "face") {
        out.colour = {0.09, 0.07, 0.06};
      } else if (part.hasColour) {
        out.colour = part.colour;
      } else if (auto it = colours.find(part.slot); it != colours.end()) {
        out.colour = it->second;
      } else {
        out.colour = {0.5, 0.5, 0.5};
      }
      out.hasColour = true;
      out.lift = 0.15;
      out.cut = 1;  // clean
      all.add(pb.minX, pb.minY);
      all.add(pb.maxX, pb.maxY);
      // These lists run parallel to object.parts, one entry per kept part in the same order, so
      // each must grow whenever a part is added.
      figure.partAnchorX.push_back((pb.minX + pb.maxX) / 2);
      figure.partAnchorY.push_back((pb.minY + pb.maxY) / 2);
      figure.partBone.push_back(part.bone);
      figure.partMember.push_back(c);
      figure.partHideable.push_back(part.hideable);
      // Moved out last, once the bounds have been measured from it.
      out.outline = std::move(part.outline);
      object.parts.push_back(std::move(out));
    }
    figure.members.push_back(b.member);
  }

  const std::size_t N = object.parts.size();
  if (N == 0) {
    addError(w, P, "the figure has no parts");
    return false;
  }
  // The larger limit is tested first, so a huge crowd on a flat sheet gets one warning, not two.
  if (N > 1000)
    addWarning(w, P,
               "a crowd of " + std::to_string(N) +
                   " parts: a stage card shows at most about 900 (fewer people, or \"simple\": true)");
  else if (N > 240 && !hasStage)
    addWarning(w, P,
               "a crowd of " + std::to_string(N) +
                   " parts: a flat sheet shows at most 256 pieces at once (about 18 people; more on a stage)");

  object.minX = all.minX, object.minY = all.minY, object.maxX = all.maxX, object.maxY = all.maxY;
  object.empty = false;
  piece.picture = "drawing";
  piece.hasOutline = true;
  // Both picture sides are worked out against the longer one, m.
  const double W = all.maxX - all.minX, H = all.maxY - all.minY, m = std::max(W, H);
  piece.pictureWidth = pictureSide(W, m);
  piece.pictureHeight = pictureSide(H, m);
  return true;
}

// Call it once the figure's parts have become the last pieces in the world and its size, place and
// actions are known.
void finishFigure(World& w, const Piece& piece, const DrawnObject& object, Figure& figure) {
  const int32_t N = int32_t(object.parts.size());
  const double W = object.maxX - object.minX, H = object.maxY - object.minY;
  // Counts back from the end: with 20 pieces and 6 parts, the figure's begin at 14. Any piece
  // added in between would shift this.
  figure.firstPartPiece = int32_t(w.pieces.size()) - N;
  figure.partCount = N;
  // Fits the longer side to the piece's size: size 2 for a figure 100 wide and 200 high gives
  // 0.01. The origin below is the middle of the same box.
  figure.scale = piece.size / std::max(W, H);
  figure.originX = (object.minX + object.maxX) / 2;
  figure.originY = (object.minY + object.maxY) / 2;
  figure.x = piece.x;
  figure.y = piece.y;
  figure.rotation = piece.flat.rotation;

  // Walks without "until" last their distance over their speed.
  for (std::size_t i = 0; i < figure.actions.size(); ++i) {
    FigureAction& a = figure.actions[i];
    const bool travel = a.verb == "walk" || a.verb == "run" || a.verb == "march";
    if (!travel || a.until >= 0) continue;
    // Speed is in body heights a second, with 1.4 for a run and 0.7 for a walk or march when none
    // is given.
    const double heights = a.speed > 0 ? a.speed : a.verb == "run" ? 1.4 : 0.7;
    const double v = figure.scale * figure.height * heights;
    double fromX = piece.x, fromY = piece.y;
    // Looks back through the list for the last action with a target, since that is where this walk
    // starts; without one it starts at the piece's own place.
    for (std::size_t k = i; k-- > 0;)
      if (figure.actions[k].hasTo) {
        fromX = figure.actions[k].toX;
        fromY = figure.actions[k].toY;
        break;
      }
    // A distance of 2.8 at speed 1.4 takes 2 seconds. The tiny lower limit on v avoids dividing by
    // zero, short walks last at least 0.4 seconds, and a walk with no target lasts 2.
    if (a.hasTo)
      a.until = a.at + std::max(std::hypot(a.toX - fromX, a.toY - fromY) / std::max(v, 0.000001), 0.4);
    else
      a.until = a.at + 2.0;
    // A tiny figure walking far would otherwise end after any time a scene may name.
    a.until = std::min(a.until, kMaxSceneSeconds);
  }
}

}  // namespace deduv
