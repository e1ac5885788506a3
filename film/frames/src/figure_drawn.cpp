// Rigged drawings on the film: posed, turned to their view, painted part by
// part on their bones in depth order, with their faces and a lead rope.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "film/document/drawing.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/drawing_parts_painter.h"
#include "film/frames/figure_arms.h"
#include "film/frames/figure_face.h"
#include "film/frames/figure_paint.h"
#include "film/frames/figure_parts.h"
#include "film/frames/figure_pose.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_transform.h"
#include "film/frames/role_color.h"
#include "frame_math.h"
#include "film_lookups.h"

namespace sl {


namespace {

// Gives the last step of a part's path: "head/eyes" becomes "eyes", and a name with no slash is
// returned whole.
std::string nameTail(const std::string& name) {
  const auto slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Searches depth first, a part before its children, and replaces only the first match. The whole
// part is swapped, children included.
bool replaceIn(std::vector<DPart>& parts, const DPart& part) {
  for (DPart& p : parts) {
    if (p.name == part.name || nameTail(p.name) == part.name) {
      // Name and bone are saved before the assignment overwrites them. The old full name is kept
      // so that role and recolour keys still fit, and the old bone unless the new part brings its
      // own.
      const std::string name = p.name;
      const std::string bone = p.bone;
      p = part;
      p.name = name;
      if (part.bone.empty()) p.bone = bone;
      return true;
    }
    if (replaceIn(p.children, part)) return true;
  }
  return false;
}

// Changes the transforms in place, so it must run once on a fresh copy of the parts; a second run
// would add the gaze and blink again. Children are visited too, so pupils inside a closing eye
// both shift and flatten.
void poseEyes(DPart& part, const FigurePose& pose) {
  const std::string n = nameTail(part.name);
  if ((n == "pupil" || n == "pupils") && (pose.lookX != 0 || pose.lookY != 0)) {
    part.xform = Affine::translation(pose.lookX, pose.lookY) * part.xform;
  } else if ((n == "eyes" || n == "eye.L" || n == "eye.R") && pose.blink > 0.01) {
    FilmBox box;
    bool found = false;
    const std::vector<DPart> one{part};
    resolveAnchor(one, Affine{}, "", box, found);
    if (box.valid) {
      // Squashing about the middle of the box closes the eye where it is instead of pulling it
      // towards y = 0. A full blink leaves 0.12 of the height.
      const double cy = (box.minY + box.maxY) / 2;
      part.xform = Affine::translation(0, cy) * Affine::scaling(1, 1 - 0.88 * pose.blink) *
                   Affine::translation(0, -cy) * part.xform;
    }
  }
  for (DPart& child : part.children) poseEyes(child, pose);
}

using frame_helpers::boneOr;
using frame_helpers::fract;

// Joins this figure's right hand to the head of the layer it leads, or to a point in that layer's
// box if it has no rigged drawing. With no led layer, no hand point or no valid box, nothing is
// drawn.
void drawLeadRope(const PaintContext& context, int layer, const Drawing& drawing, const Affine& A,
                  const FigurePose& pose, double alpha, double t) {
  const World& film = context.world;
  if (pose.ledIndex < 0 || std::size_t(pose.ledIndex) >= film.layers.size()) return;
  Affine hand;
  V2 H;
  if (!drawnHandPoint(film, layer, t, "R", hand, H)) return;
  V2 P;
  const Drawing* led = nullptr;
  if (rigDrawingOf(film, film.layers[std::size_t(pose.ledIndex)], led) && led) {
    const FigurePose other = figurePoseAt(film, pose.ledIndex, t);
    const DrawingView* view = rigViewFor(*led, other.view);
    BoneTransforms bones;
    // Stands in for the head joint when the led drawing has no view or no such joint: 60 percent
    // across its box and 30 percent down.
    const V2 fallback{led->boxX + 0.6 * led->boxWidth, led->boxY + 0.3 * led->boxHeight};
    V2 joint = fallback;
    if (view) {
      boneTransforms(*led, *view, other, bones);
      joint = viewJoint(*view, "head", fallback);
    }
    // The led figure's own pose, bones and mirroring are used, so the rope's end moves with its
    // head.
    P = (figureTransformAt(film, pose.ledIndex, t, other.mirrored) * boneOr(bones, "head")).apply(joint);
  } else {
    const FilmBox box = layerWorldBoxAt(film, pose.ledIndex, t);
    if (!box.valid) return;
    P = {(box.minX + box.maxX) / 2, box.minY + 0.3 * (box.maxY - box.minY)};
  }
  // Both ends are world points, but the op is painted through A. Taking A out first keeps it from
  // being applied twice.
  const Affine inv = A.inverse();
  H = inv.apply(H);
  P = inv.apply(P);
  // The control point lies below the lower end by 0.18 of the distance. Level ends 100 apart give
  // 18, and the curve itself hangs half of that, 9.
  const double sag = 0.18 * std::hypot(P.x - H.x, P.y - H.y);
  auto path = std::make_shared<Path>();
  path->moveTo(H.x, H.y);
  path->quadTo((H.x + P.x) / 2, std::max(H.y, P.y) + sag, P.x, P.y);
  DrawOp op;
  op.path = std::move(path);
  op.xf = A;
  op.stroke = true;
  op.width = 0.012 * drawing.boxHeight;
  op.color = resolveRoleColor(film, "wood", "shade", false);
  op.opacity = alpha;
  op.tag = layer;
  context.list.ops.push_back(std::move(op));
}

}  // namespace

bool replacePartByName(std::vector<DPart>& parts, const DPart& part) { return replaceIn(parts, part); }

bool hasHandVariants(const std::vector<FigurePaintEntry>& entries, const DPart& part) {
  // For "hand.L" this looks for names such as "hand.L~fist"; the plain hand itself doesn't count
  // as a variant.
  const std::string prefix = part.name + "~";
  for (const FigurePaintEntry& e : entries)
    if (e.part && e.part->name.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

void poseEyesAndPupils(std::vector<DPart>& parts, const FigurePose& pose) {
  for (DPart& part : parts) poseEyes(part, pose);
}

// Sorts by the bone's rank for this view, with z as a fine step within it: rank 3 and z 5 give
// 3.05. The entries point into parts, so that vector must outlive them and must not grow
// afterwards.
std::vector<FigurePaintEntry> figurePaintOrder(const std::string& kind, const FigurePose& pose,
                                               const std::vector<DPart>& parts) {
  std::vector<FigurePaintEntry> entries;
  entries.reserve(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    FigurePaintEntry e;
    e.part = &parts[i];
    e.bone = boneForPart(kind, parts[i]);
    double rank = boneDrawOrder(kind, pose.view, e.bone);
    // A raised left arm leaves its usual rank, and all three of its bones share one so that the
    // arm stays together.
    if (pose.leftArmUp && (e.bone == "upperarm.L" || e.bone == "forearm.L" || e.bone == "hand.L")) rank = 4.5;
    e.key = rank + 0.01 * parts[i].z;
    e.index = i;
    entries.push_back(std::move(e));
  }
  // The sort must be stable, so parts with equal keys keep the order in which the drawing lists
  // them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FigurePaintEntry& a, const FigurePaintEntry& b) { return a.key < b.key; });
  return entries;
}

// Poses a private copy of the view's parts, orders them, and paints them one by one with the face
// after the last. The order of steps matters: parts may be swapped or added only before the paint
// entries are made, and the tail and ear bones must be set before the painting loop reads them.
void drawDrawnFigure(const PaintContext& context, int layer, const Drawing& drawing, const Affine& A,
                     const std::string& role, const LayerState& state, double alpha, double progress, double t) {
  const World& film = context.world;
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return;
  const Layer& l = film.layers[std::size_t(layer)];
  const FigurePose pose = figurePoseAt(film, layer, t);
  const DrawingView* view = rigViewFor(drawing, pose.view);
  // Without a view there are no parts to paint, but the rope is still drawn.
  if (!view) {
    drawLeadRope(context, layer, drawing, A, pose, alpha, t);
    return;
  }
  BoneTransforms bones;
  boneTransforms(drawing, *view, pose, bones);
  Affine T = A;
  if (pose.mirrored) {
    // Mirrors about the middle of the drawing's box, so the figure flips in place: in a box from 0
    // to 200, x = 30 lands on 170.
    const double cx = drawing.boxX + drawing.boxWidth / 2;
    T = A * Affine::translation(cx, 0) * Affine::scaling(-1, 1) * Affine::translation(-cx, 0);
  }
  // The view belongs to the shared drawing, so this frame's changes go into a copy.
  std::vector<DPart> parts = view->parts;
  if (!pose.face.empty()) {
    const auto variant = view->faces.find(pose.face);
    if (variant != view->faces.end()) {
      for (const DPart& p : variant->second) {
        // A variant part takes the place of the one with its name. One with no counterpart is
        // added, on the head unless it names a bone, and z 0.5 lifts it just over parts of the
        // same rank with a lower z.
        if (replacePartByName(parts, p)) continue;
        DPart added = p;
        if (added.bone.empty()) added.bone = "head";
        added.z = 0.5;
        parts.push_back(std::move(added));
      }
    }
  }
  // Runs after the face variant is in, so that swapped eyes also blink and look around.
  poseEyesAndPupils(parts, pose);
  std::vector<FigurePaintEntry> entries = figurePaintOrder(drawing.rig, pose, parts);
  if (drawing.face) {
    std::string shapes[2];
    bool known[2] = {false, false};
    std::vector<FigurePaintEntry> kept;
    kept.reserve(entries.size());
    for (const FigurePaintEntry& e : entries) {
      const std::string& name = e.part->name;
      if (name.compare(0, 5, "hand.") != 0) {
        kept.push_back(e);
        continue;
      }
      const auto tilde = name.find('~');
      // A hand with no variants is the only choice for its side and is kept whatever shape is
      // asked for.
      if (tilde == std::string::npos && !hasHandVariants(entries, *e.part)) {
        kept.push_back(e);
        continue;
      }
      // Where variants exist, the plain hand counts as the open one: "hand.L" is "open" and
      // "hand.L~fist" is "fist". Only the entry that fits the asked shape is kept.
      const std::string shape = tilde == std::string::npos ? "open" : name.substr(tilde + 1);
      const std::string& bone = e.part->bone;
      // The last two characters of the bone give the side, ".L" from "hand.L"; anything but ".L"
      // is taken as right.
      const std::string side = bone.size() >= 3 ? bone.substr(bone.size() - 2) : ".R";
      const int k = side == ".L" ? 0 : 1;
      // The shape is worked out once per side, however many variants that side has.
      if (!known[k]) {
        shapes[k] = handShapeAt(film, layer, t, side);
        known[k] = true;
      }
      if (shape == shapes[k]) kept.push_back(e);
    }
    entries = std::move(kept);
  }
  // An index equal to the number of entries means no built-in face; otherwise it is the last
  // entry, so the face lies over every part.
  std::size_t faceAt = entries.size();
  if (l.character && view->faceWidth > 0 && !entries.empty()) faceAt = entries.size() - 1;
  FaceState s;
  const bool needFace = drawing.face || faceAt < entries.size();
  if (needFace) s = faceStateAt(film, layer, t);
  if (drawing.face) {
    const DrawnFace& df = *drawing.face;
    if (df.tail) {
      // A fraction from the layer's index gives each layer its own rhythm, so tails don't swing in
      // step, and it is the same on each run.
      const double h = fract(std::sin((3.17 * layer + 1.1) * 12.9898) * 43758.5453);
      const double phi = 2 * M_PI * t;
      const double sway = df.tailSway > 0 ? df.tailSway : 6.0;
      // The weights add up to 1, so the angle stays within the sway. With h = 0.5 the two swings
      // take 1.1 and 2.8 seconds, which keeps the motion from looking like a plain pendulum.
      const double angle = (0.4 * std::sin(phi / (0.4 * h + 0.9) + 1.3) + 0.6 * std::sin(phi / (h + 2.3))) * sway;
      bones["tail"] = boneOr(bones, "torso") * Affine::translation(df.tailJointX, df.tailJointY) *
                      Affine::rotation(angle) * Affine::translation(-df.tailJointX, -df.tailJointY);
    }
    // Closed eyes, happy eyes and raised brows all turn the ears. Fully closed eyes alone give
    // 0.6, so the default twitch makes 3, and the left ear turns the opposite way.
    const double Z = 0.6 * std::max(s.eyeClosedLeft, s.eyeClosedRight) + 0.5 * s.face.happyEyes +
                     0.4 * s.face.browRaise;
    const double twitch = df.earTwitch > 0 ? df.earTwitch : 5.0;
    for (const auto& [name, q] : df.earPoints) {
      const double angle = (name == "ear.L" ? -1.0 : 1.0) * Z * twitch;
      bones[name] = boneOr(bones, "head") * Affine::translation(q.x, q.y) * Affine::rotation(angle) *
                    Affine::translation(-q.x, -q.y);
    }
  }
  std::vector<DrawOp>& ops = context.list.ops;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const DPart& part = *entries[k].part;
    DPart built;
    Affine M;
    buildFigurePart(drawing, bones, T, part, built, M);
    // The ops from c0 up to c1 are the ones this part added. They are reached by index because the
    // list may move in memory as it grows.
    const std::size_t c0 = ops.size();
    drawParts(context, built, M, role, state, alpha, progress, layer, l.roles, t);
    const std::size_t c1 = ops.size();
    if (std::getenv("SL_DRAWN_DEBUG"))
      std::fprintf(stderr, "drawn %s part %s bone %s fill %s stroke %s clip %s items %zu path %d\n", l.id.c_str(),
                   part.name.c_str(), entries[k].bone.c_str(), built.fill.c_str(), built.stroke.c_str(),
                   part.clip.c_str(), c1 - c0, built.path ? 1 : 0);
    if (!part.clip.empty() && c1 > c0) {
      const auto clip = std::find_if(parts.begin(), parts.end(), [&](const DPart& p) { return p.name == part.clip; });
      if (clip != parts.end()) {
        DPart clipBuilt;
        Affine K;
        // The clipping part is built on its own bone, so the clip follows that part's movement and
        // not the clipped one's. An unknown name or a part with no path leaves the ops as they
        // are.
        buildFigurePart(drawing, bones, T, *clip, clipBuilt, K);
        if (clipBuilt.path) {
          for (std::size_t i = c0; i < c1; ++i) {
            ops[i].clipPath = clipBuilt.path;
            ops[i].clipXf = K * clipBuilt.xform;
            ops[i].clipEvenOdd = clipBuilt.evenodd;
          }
        }
      }
    }
    if (k + 1 == entries.size() && drawing.face && !view->back) {
      // The face holds back until 0.6 of the progress, when much of the body is there; progress
      // 0.8 gives half strength.
      const double fade = progress < 1 ? std::clamp((progress - 0.6) / 0.4, 0.0, 1.0) : 1.0;
      if (alpha * fade > 0)
        drawDrawnFace(context, T * boneOr(bones, "head"), *drawing.face, view->turn, s, alpha * fade, layer);
    }
    if (k == faceAt && !drawing.face) {
      const Affine face = T * boneOr(bones, "head") * Affine::translation(view->faceX, view->faceY) *
                          Affine::scaling(view->faceWidth * view->faceScale, view->faceWidth);
      const std::string& eyes = l.eyes.empty() ? drawing.eyes : l.eyes;
      drawFigureFace(context, face, s.face, s.gazeX, s.gazeY, s.eyeClosedLeft, s.eyeClosedRight, l.blush, layer,
                     alpha, t, layer, eyes);
    }
  }
  // The rope comes last and lies over the figure. It gets A and not the mirrored T, because its
  // hand point is already in world space.
  drawLeadRope(context, layer, drawing, A, pose, alpha, t);
}

}  // namespace sl
