// The proportion pass of a stock figure. The stock body has a head 116 units
// tall (top at y 22, neck at 138), a 110-unit torso (hips at 248) and legs
// of 102 units for the head share (ankles at 330).
#include "film/document/stock_proportions.h"

#include <algorithm>

#include "film/document/film_small.h"

namespace sl {

namespace {

// These describe the body as stock_person.cpp draws it and must agree with each other: 22 + 116 =
// 138 and 138 + 110 = 248. The leg height of 102 is the 82 units from hip to ankle plus 20 for the
// foot.
constexpr double kCentreX = 100;
constexpr double kHeadTop = 22;
constexpr double kHeadHeight = 116;
constexpr double kNeckY = 138;
constexpr double kTorsoHeight = 110;
constexpr double kHipY = 248;
constexpr double kLegHeight = 102;
constexpr double kAnkleY = 330;


// Scales about the old neck and sets it on the new one. The top of the head stays at y 22 for any
// scale, because newNeckY grows by the same amount as the head.
V2 headWarp(V2 p, const FigureProportions& k) {
  return {(p.x - kCentreX) * k.headScale + kCentreX, (p.y - kNeckY) * k.headScale + k.newNeckY};
}

// Shares its fixed point with headWarp, so head and body meet at the neck. The old hip line at 248
// lands exactly on newHipY, where legWarp takes over.
V2 bodyWarp(V2 p, const FigureLook& look, const FigureProportions& k) {
  return {(p.x - kCentreX) * look.round + kCentreX, (p.y - kNeckY) * look.torso + k.newNeckY};
}

V2 legWarp(V2 p, const FigureLook& look, const FigureProportions& k) {
  return {(p.x - kCentreX) * k.legWidth + kCentreX, (p.y - kHipY) * look.legs + k.newHipY};
}

// The shoulder of side s before (S) and after (S') the pass.
struct Shoulder {
  V2 before, after;
};

// joints must hold the positions from before the pass, as the result is used to measure how far a
// point lies from the old shoulder.
Shoulder shoulderOf(const std::map<std::string, V2>& joints, const std::string& s, const FigureLook& look,
                    const FigureProportions& k) {
  const V2 at = namedPointOr(joints, "shoulder" + s, {100, 160});
  return {at, bodyWarp(at, look, k)};
}

// Scales the arm evenly about its shoulder and carries it to where bodyWarp put that shoulder, so
// a wider body moves the arms out without stretching them.
V2 armWarp(V2 p, const Shoulder& sh, const FigureLook& look) {
  return {sh.after.x + (p.x - sh.before.x) * look.arms, sh.after.y + (p.y - sh.before.y) * look.arms};
}

}  // namespace

// Solves for the head scale at which the head takes the asked share of head, torso and legs
// together. For "chibi" torso and legs come to 88 + 53.04 = 141.04; with share 0.5 the head is
// 141.04 units too, a scale of about 1.216. The neck is then at 163.04, the hips at 251.04 and the
// feet at 318.68.
FigureProportions figureProportions(const FigureLook& look) {
  FigureProportions k;
  const double share = look.headShare;
  k.headScale = (look.legs * kLegHeight + look.torso * kTorsoHeight) * share / ((1 - share) * kHeadHeight);
  // The limit wins over the share: 0.6 on a regular body would need a scale of about 2.74 and gets
  // 2.2. The heights below use the limited scale, so the parts still join.
  k.headScale = std::max(std::min(k.headScale, 2.2), 0.7);
  k.newNeckY = kHeadTop + kHeadHeight * k.headScale;
  k.newHipY = k.newNeckY + kTorsoHeight * look.torso;
  // Legs take only 70 percent of the change in body width: round 1.3 widens them by 1.21.
  k.legWidth = 1 + 0.7 * (look.round - 1);
  k.feetY = (kAnkleY - kHipY) * look.legs + k.newHipY + 20 * look.feet;
  return k;
}

// Picks the warp for one bone from joints as they were before the pass. The returned functions
// hold copies, so they stay valid after the arguments are gone.
std::function<V2(V2)> stockBoneWarp(const std::string& bone, const std::map<std::string, V2>& joints,
                                    const FigureLook& look, const FigureProportions& k) {
  if (bone == "head") return [k](V2 p) { return headWarp(p, k); };
  for (const std::string s : {".L", ".R"}) {
    if (bone == "upperarm" + s || bone == "forearm" + s) {
      const Shoulder sh = shoulderOf(joints, s, look, k);
      return [sh, look](V2 p) { return armWarp(p, sh, look); };
    }
    if (bone == "hand" + s) {
      const Shoulder sh = shoulderOf(joints, s, look, k);
      const auto hand = joints.find("hand" + s);
      const bool hasHand = hand != joints.end();
      const V2 handAt = hasHand ? hand->second : V2{};
      // Moves the hand joint with the arm, then scales the piece about it by arms times hands, so
      // a large hand stays on its wrist. Without a hand joint each point is its own centre and
      // just follows the arm.
      return [sh, look, hasHand, handAt](V2 p) {
        const V2 h = hasHand ? handAt : p;
        const V2 wrist = armWarp(h, sh, look);
        return V2{wrist.x + (p.x - h.x) * look.arms * look.hands, wrist.y + (p.y - h.y) * look.arms * look.hands};
      };
    }
    if (bone == "thigh" + s || bone == "shin" + s) return [look, k](V2 p) { return legWarp(p, look, k); };
    if (bone == "foot" + s) {
      // The foot scales about its ankle, which moves with the leg. Its size therefore depends on
      // feet alone, not on how long or wide the legs are.
      const V2 ankle = namedPointOr(joints, "ankle" + s, {kCentreX, kAnkleY});
      const V2 moved = legWarp(ankle, look, k);
      return [ankle, moved, look](V2 p) {
        return V2{moved.x + (p.x - ankle.x) * look.feet, moved.y + (p.y - ankle.y) * look.feet};
      };
    }
  }
  // Any bone not named above, an unknown one included, moves with the body.
  return [look, k](V2 p) { return bodyWarp(p, look, k); };
}

// Leaves the drawing untouched when no build or proportion was asked for. Run it once per drawing:
// the warps expect stock coordinates, and a second run would scale what is already scaled.
void proportionStockFigure(Drawing& drawing, const Json& figure) {
  FigureLook look;
  animalLook(figure, look);
  if (!look.proportioned) return;
  const FigureProportions k = figureProportions(look);
  // The drawing's own parts are the front view's as read: they take the
  // front view's warps, so they stay inside the new box.
  if (const auto front = drawing.views.find("front"); front != drawing.views.end())
    for (DPart& part : drawing.parts) warpPartPath(stockBoneWarp(part.bone, front->second.joints, look, k), part);
  for (auto& [viewName, view] : drawing.views) {
    // The loop below changes the joints in place, while the arms still need the old shoulders. The
    // map is sorted, so "shoulder.L" has already moved when "wrist.L" comes up.
    const std::map<std::string, V2> saved = view.joints;
    for (DPart& part : view.parts) warpPartPath(stockBoneWarp(part.bone, saved, look, k), part);
    for (auto& [name, at] : view.joints) {
      if (name == "neck") {
        // Only y changes, so a neck off the centre line, as in the side and three-quarter views,
        // keeps its x.
        at.y = k.newNeckY;
      } else if (name == "waist" || name.starts_with("shoulder")) {
        at = bodyWarp(at, look, k);
      } else if (name.starts_with("elbow") || name.starts_with("wrist") || name.starts_with("hand")) {
        // The last two characters give the side: "wrist.L" looks up "shoulder.L".
        const std::string s = name.size() < 3 ? std::string() : name.substr(name.size() - 2);
        at = armWarp(at, shoulderOf(saved, s, look, k), look);
      } else if (name.starts_with("hip") || name.starts_with("knee") || name.starts_with("ankle")) {
        at = legWarp(at, look, k);
      }
    }
    // A view without a face, such as the back, has no width and is skipped. The rest follow
    // headWarp, keeping the face on the scaled head.
    if (view.faceWidth > 0) {
      view.faceX = (view.faceX - kCentreX) * k.headScale + kCentreX;
      view.faceY = (view.faceY - kNeckY) * k.headScale + k.newNeckY;
      view.faceWidth *= k.headScale;
    }
  }
  for (auto& [name, at] : drawing.ports) {
    if (name == "head" || name == "chin" || name == "face") {
      at = headWarp(at, k);
    } else if (name == "feet") {
      at = {kCentreX, k.feetY};
    } else if (name == "hand.R") {
      const auto front = drawing.views.find("front");
      // The views are done by now, so this reads the joint where it ended up; the port stays put
      // if there is none.
      if (front != drawing.views.end()) at = namedPointOr(front->second.joints, "hand.R", at);
    }
  }
  // Leaves 2 units below the feet, so "chibi" gets a box about 320.7 high. The width does not
  // change.
  drawing.boxHeight = k.feetY + 2;
}

}  // namespace sl
