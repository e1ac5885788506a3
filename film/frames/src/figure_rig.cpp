// The skeletons, part-to-bone binding, paint ranks, bone transforms, view
// choice and placement of rigged figures.
#include "film/frames/figure_rig.h"

#include <array>
#include <initializer_list>
#include <cmath>
#include <string_view>

#include "film/document/drawing.h"
#include "film/document/world.h"
#include "film/frames/layer_transform.h"

namespace sl {

namespace {

// Holds the bone tables for people and animals and turns a pose into one transform per bone, along
// with the part binding, paint order and view choice around it. boneTransforms walks a table from
// top to bottom and looks up each parent among the bones already done, so a parent's row must come
// before its children's; a child listed too early would hang from the root. Bone names link the
// tables to the pose's angles and scales, to boneForPart and to boneDrawOrder. figureTransformAt
// then places the whole figure in the film, flipped when the pose is mirrored.
std::vector<JointRow> personSkeleton() {
  return {{"torso", "", "waist"},
          {"head", "torso", "neck"},
          {"upperarm.L", "torso", "shoulder.L"},
          {"forearm.L", "upperarm.L", "elbow.L"},
          {"hand.L", "forearm.L", "wrist.L"},
          {"upperarm.R", "torso", "shoulder.R"},
          {"forearm.R", "upperarm.R", "elbow.R"},
          {"hand.R", "forearm.R", "wrist.R"},
          // The legs hang from the root: turning the torso leaves them standing.
          {"thigh.L", "", "hip.L"},
          {"shin.L", "thigh.L", "knee.L"},
          {"foot.L", "shin.L", "ankle.L"},
          {"thigh.R", "", "hip.R"},
          {"shin.R", "thigh.R", "knee.R"},
          {"foot.R", "shin.R", "ankle.R"}};
}

// The legs hang from the body here, unlike a person's, so turning the body carries them along.
std::vector<JointRow> animalSkeleton() {
  return {{"body", "", "hips"},
          {"neck", "body", "neck"},
          {"head", "neck", "head"},
          {"tail", "body", "tail"},
          {"leg.FL", "body", "shoulder.FL"},
          {"shin.FL", "leg.FL", "knee.FL"},
          {"leg.FR", "body", "shoulder.FR"},
          {"shin.FR", "leg.FR", "knee.FR"},
          {"leg.BL", "body", "hip.BL"},
          {"shin.BL", "leg.BL", "knee.BL"},
          {"leg.BR", "body", "hip.BR"},
          {"shin.BR", "leg.BR", "knee.BR"}};
}


bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (word == w) return true;
  return false;
}

// Lower ranks lie further back. In the front view the arms come before the torso, in the back view
// behind it.
int personRank(const std::string& view, const std::string& bone) {
  if (bone == "tail") return -1;
  const bool left = bone.size() > 2 && bone.compare(bone.size() - 2, 2, ".L") == 0;
  const bool arm = bone.starts_with("upperarm") || bone.starts_with("forearm") || bone.starts_with("hand");
  const bool leg = bone.starts_with("thigh") || bone.starts_with("shin") || bone.starts_with("foot");
  if (view == "side" || view == "three-quarter") {
    // Seen from the right: the far (left) limbs behind the body.
    if (left && arm) return 0;
    if (left && leg) return 1;
    if (leg) return 2;
    if (bone == "torso") return 3;
    if (bone == "head") return 4;
    // What remains is mainly the near right arm, which lies over the torso and the head.
    return 5;
  }
  if (view == "back") {
    if (leg) return 0;
    if (arm) return 1;
    return bone == "torso" ? 2 : 3;
  }
  if (leg) return 0;
  if (bone == "torso") return 1;
  return arm ? 2 : 3;
}

}  // namespace

// The tables are built once and shared. Any kind other than "animal" gets the person's skeleton.
const std::vector<JointRow>& jointTable(const std::string& kind) {
  static const std::vector<JointRow> person = personSkeleton();
  static const std::vector<JointRow> animal = animalSkeleton();
  return kind == "animal" ? animal : person;
}

// An explicit bone wins, then a part name equal to a bone, then the word lists, and last the
// trunk.
std::string boneForPart(const std::string& kind, const DPart& part) {
  if (!part.bone.empty()) return part.bone;
  // Only the text before a slash counts, so "hat/band" binds like "hat" and follows the head.
  const std::string base = part.name.substr(0, part.name.find('/'));
  for (const JointRow& row : jointTable(kind))
    if (row.bone == base) return base;
  if (kind == "person") {
    if (base == "arm.L" || base == "sleeve.L") return "upperarm.L";
    if (base == "arm.R" || base == "sleeve.R") return "upperarm.R";
    if (base == "leg.L") return "thigh.L";
    if (base == "leg.R") return "thigh.R";
    if (isOneOf(base, {"face", "hair", "hat", "eyes", "mouth", "brows", "beard", "ears", "nose", "helmet"}))
      return "head";
    return "torso";
  }
  if (isOneOf(base, {"face", "eyes", "mouth", "ears", "horns"})) return "head";
  return "body";
}

// For animals the view plays no part: left legs, tail, body, right legs, then neck and head.
int boneDrawOrder(const std::string& kind, const std::string& view, const std::string& bone) {
  if (kind != "animal") return personRank(view, bone);
  if (isOneOf(bone, {"leg.FL", "shin.FL", "leg.BL", "shin.BL"})) return 0;
  if (bone == "tail") return 1;
  if (bone == "body") return 2;
  if (isOneOf(bone, {"leg.FR", "shin.FR", "leg.BR", "shin.BR"})) return 3;
  return 4;
}

V2 drawingBoxCentre(const Drawing& drawing) {
  return {drawing.boxX + drawing.boxWidth / 2, drawing.boxY + drawing.boxHeight / 2};
}

V2 viewJoint(const DrawingView& view, const std::string& joint, V2 fallback) {
  const auto found = view.joints.find(joint);
  return found == view.joints.end() ? fallback : found->second;
}

void boneTransforms(const Drawing& drawing, const DrawingView& view, const FigurePose& pose, BoneTransforms& out) {
  out.clear();
  const V2 centre = drawingBoxCentre(drawing);
  const Affine root = Affine::translation(0, pose.rootDrop);
  for (const JointRow& row : jointTable(drawing.rig)) {
    const auto parent = row.parent.empty() ? out.end() : out.find(row.parent);
    // The root drop reaches the other bones through their parents, so only bones without one take
    // it directly.
    const Affine& p = parent == out.end() ? root : parent->second;
    // Joints are given in rest coordinates, and the parent's transform carries them along. A joint
    // the view lacks makes the bone turn about the box centre.
    const V2 j = viewJoint(view, row.joint, centre);
    const auto angle = pose.angles.find(row.bone);
    const auto scale = pose.scales.find(row.bone);
    const double a = angle == pose.angles.end() ? 0 : angle->second;
    const auto [sx, sy] = scale == pose.scales.end() ? std::pair<double, double>(1, 1) : scale->second;
    // Read from the right: the joint moves to the origin, the bone is scaled, then turned, then
    // moved back and carried by its parent. The joint itself therefore stays attached to the
    // parent.
    out[row.bone] = p * Affine::translation(j.x, j.y) * Affine::rotation(a) * Affine::scaling(sx, sy) *
                    Affine::translation(-j.x, -j.y);
  }
}

// An exact match wins, otherwise the closest view by a fixed order: "front" asked of a drawing
// with only "side" and "back" gives "side". A name outside the known ones follows the order for
// "front".
std::string rigViewNameFor(const Drawing& drawing, const std::string& view) {
  if (drawing.views.count(view)) return view;
  using Row = std::array<const char*, 4>;
  const Row row = view == "three-quarter" ? Row{"three-quarter", "side", "front", "back"}
                  : view == "side"        ? Row{"side", "three-quarter", "front", "back"}
                  : view == "back"        ? Row{"back", "front", "three-quarter", "side"}
                                          : Row{"front", "three-quarter", "side", "back"};
  for (const char* name : row)
    if (drawing.views.count(name)) return name;
  // A rigged drawing without views is already an error of its film.
  return drawing.views.empty() ? std::string() : drawing.views.begin()->first;
}

// Gives null only for a drawing without views, since any other request falls back to an existing
// one.
const DrawingView* rigViewFor(const Drawing& drawing, const std::string& view) {
  const auto found = drawing.views.find(rigViewNameFor(drawing, view));
  return found == drawing.views.end() ? nullptr : &found->second;
}

// The out pointer is set only on success and points into the film's drawings, so it must not
// outlive them. An unknown drawing or one without a rig gives false.
bool rigDrawingOf(const World& film, const Layer& layer, const Drawing*& drawing) {
  if (layer.draw.empty()) return false;
  const auto found = film.drawings.find(layer.draw);
  if (found == film.drawings.end() || found->second.rig.empty()) return false;
  drawing = &found->second;
  return true;
}

// The flip happens in drawing coordinates, before placement: with a box from 0 to 100 a point at x
// 30 moves to 70.
Affine figureTransformAt(const World& film, int layer, double t, bool mirrored) {
  const Affine placed = layerTransformAt(film, layer, t, true, nullptr);
  if (!mirrored) return placed;
  double cx = 0;
  const Drawing* drawing = nullptr;
  if (layer >= 0 && std::size_t(layer) < film.layers.size() &&
      rigDrawingOf(film, film.layers[std::size_t(layer)], drawing))
    cx = drawing->boxX + drawing->boxWidth / 2;
  // Flipped about the box's centre line, so the figure stays where it stands.
  return placed * Affine::translation(cx, 0) * Affine::scaling(-1, 1) * Affine::translation(-cx, 0);
}

// Brings an angle into -180 to 180 with both ends allowed: 270 becomes -90 and 540 becomes 180.
// Values beyond 3600 lose their whole turns in one step, so 7290 gives 90.
double wrapDegrees(double a) {
  // Whole turns off first: a huge angle would otherwise take for ever.
  if (std::fabs(a) > 3600) a = std::fmod(a, 360.0);
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}

}  // namespace sl
