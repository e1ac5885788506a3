// Entrance and exit motions, fold timing, and the fold fields of a piece.
#include "deduv/piece_motion.h"

#include <algorithm>
#include <cmath>

#include "deduv/scene_frame.h"
#include "angles.h"

namespace deduv {

namespace {

// Slightly short of pi, so a fully closed flap still has a side to shade.
constexpr double kClosedFold = 3.1384510609362035;

double clampd(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

// p runs from 0, away, to 1, at rest; exits pass it reversed. The result is combined into the
// state, so its alpha must already hold the item's opacity. An unknown kind changes nothing.
void applyPieceMotion(int kind, double p, double overshoot, double x0, double x1, double y0, double y1, double x,
                      double y, double rad, PieceMotion& state) {
  const double b = 4 * overshoot;
  const double q = clampd(p, 0, 1);
  // A cubic ease from 0 to 1 that can pass its goal. With overshoot 0, q = 0.5 gives 0.875; with
  // 0.25, b is 1 and q = 0.75 gives 1.031, slightly beyond rest.
  const double back = 1 + (b + 1) * (q - 1) * (q - 1) * (q - 1) + b * (q - 1) * (q - 1);
  switch (kind) {
    // At q = 0 the centre lies rad outside the box edge, so the whole piece is out.
    case 1: state.dx += (1 - back) * (x0 - rad - x); break;
    case 2: state.dx += (1 - back) * (x1 + rad - x); break;
    case 3: state.dy += (1 - back) * (y1 + rad - y); break;
    case 4: state.dy += (1 - back) * (y0 - rad - y); break;
    case 5:
      state.alpha *= std::min(5 * p, 1.0);
      state.scale *= std::max(back, 0.0);
      break;
    // Comes down from lift 1 and scale 1.45, and is fully opaque from q = 0.25.
    case 6:
      state.lift += 1 - q * q;
      state.alpha *= std::min(4 * q, 1.0);
      state.scale *= 1 + 0.45 * (1 - q * q);
      break;
    case 7: state.alpha *= q * q * (3 - 2 * q); break;
    // Drops until q = 0.45, then wobbles through one fading sine period: at e = 0.25 the scale is
    // 1 - 0.045. It is hidden before q = 0.4, so it appears just above its final size.
    case 8: {
      const double k = q < 0.45 ? 1 - q / 0.45 : 0;
      const double e = (q - 0.45) / 0.55;
      const double w = q >= 0.45 ? std::sin(e * 3.14159265 * 2) * 0.06 * (1 - e) : 0;
      state.lift += 1.2 * k;
      state.scale *= 0.7 * k * k + 1 - w;
      if (q < 0.4) state.alpha = 0;
      break;
    }
    default: break;
  }
}

int foldAnimFrames(int kind) {
  static constexpr int kFrames[kFoldKinds] = {6, 8, 8, 7, 8, 8, 12};
  return kind >= 0 && kind < kFoldKinds ? kFrames[kind] : 0;
}

// Each step between frames lasts five thirtieths of a second: kind 0 has 6 frames, so 5 steps and
// about 0.83 s.
double foldAnimSeconds(int kind) {
  if (kind < 0 || kind >= kFoldKinds) return 0;
  return std::max(foldAnimFrames(kind) - 1, 0) * 5.0 / 30.0;
}

const char* foldKindName(int kind) {
  static constexpr const char* kNames[kFoldKinds] = {"flat",      "flat2",     "flat3",   "crumpled",
                                                     "crumpled2", "crumpled3", "airplane"};
  return kind >= 0 && kind < kFoldKinds ? kNames[kind] : nullptr;
}

// A pose of 0 or more is showing, -1 means the fold-in has opened and -2 that the fold-out is
// over. In mode 1 the progress drives the fold and pose 0 just marks it as running. A fold-out
// that has begun replaces the fold-in.
FoldTime foldPoseAt(const FlatItem& item, double t, double fps) {
  FoldTime f;
  if (item.foldIn >= 0 && t >= item.enterAt) {
    // Frames since the first whole frame at or after enterAt, converted to 30 a second and divided
    // by the pace, so pace 2 takes twice as long.
    const double d =
        std::max(t - std::ceil(item.enterAt - 1e-6), 0.0) * 30 / fps / std::max(item.foldInPace, 0.01);
    const double n = std::floor(d + 1e-9);
    // Kind 0 has 6 frames, so g = 5: poses 0 to 4 show, then it is open.
    const int g = foldAnimFrames(item.foldIn) - 1;
    if (n < g) {
      f.kind = item.foldIn;
      f.elapsed = d;
      if (item.foldMode == 1) {
        f.progress = d * 24 / std::max(g, 1);
        f.pose = 0;
      } else {
        f.pose = int(n);
      }
    } else {
      f.pose = -1;  // the fold has opened
    }
  }
  if (item.foldOut >= 0 && item.exitAt >= 0 && t >= item.exitAt) {
    // Clears what the fold-in left, such as its progress.
    f = FoldTime{};
    const double pace = item.foldOutPace;
    const double a = std::max(t - std::ceil(item.exitAt - 1e-6), 0.0);
    const double n = std::floor(a * 30 / fps / std::max(pace, 0.01) + 1e-9);
    f.kind = item.foldOut;
    // Poses run backwards: for kind 0, g = 6 and h = 5, so n = 0 shows pose 4, n = 4 shows pose 0,
    // and n = 5 ends it.
    const int g = foldAnimFrames(item.foldOut), h = g - 1;
    if (n < h && g - n - 2 >= 0) {
      // Counts down to 0, which makes the airplane's flight run in reverse.
      f.elapsed = std::max(h * pace * fps / 30 - 1 - a, 0.0) * 30 / fps / std::max(pace, 0.01);
      if (item.foldMode == 1) {
        // The fold-out's length in frames; progress falls towards 0 and the piece is gone once it
        // would turn negative.
        const double B = h * pace * fps / 30;
        if (B - 1 - a < 0) {
          f.pose = -2;
        } else {
          f.progress = (B - 1 - a) * 24 / std::max(B, 1e-6);
          f.pose = 0;
        }
      } else {
        f.pose = int(g - n - 2);
      }
    } else {
      f.pose = -2;
    }
  }
  return f;
}

// Reuses the slot of an equal picture; returns -1 for no picture or when the slots are full.
int addPictureSlot(SceneFrame& frame, const PicturePtr& picture) {
  if (!picture) return -1;
  for (int i = frame.pictureCount - 1; i >= 0; --i)
    if (frame.pictures[std::size_t(i)] == picture) return i;
  if (frame.pictureCount >= kSceneSlots) return -1;
  frame.pictures[std::size_t(frame.pictureCount)] = picture;
  return frame.pictureCount++;
}

// True when progress drives the fold, or when the pose exists in the loaded slot. fillPieceFold
// relies on this before it indexes poses.
bool foldShown(const PieceFold& fold) {
  if (fold.time.progress >= 0) return true;
  const int count = fold.slot ? int(fold.slot->poses.size()) : 0;
  return fold.time.pose >= 0 && fold.time.pose < count;
}

// Expects the block's size, scale, shadow and radius to be filled in already. Without a shown fold
// it leaves the block untouched.
void fillPieceFold(SceneFrame& frame, pk::PieceU& p, const FlatItem& item, const PieceFold& fold) {
  if (!foldShown(fold)) return;
  const double s = fold.scale, m = fold.margin, hw = fold.halfW, hh = fold.halfH;
  const PicturePtr& picture = item.picture;
  const bool content = picture && item.kind != 2;

  // The content box in piece units, with its margin, then tightened to the
  // visible torn piece.
  double x0 = -hw, x1 = hw, y0 = -hh, y1 = hh;
  if (content) {
    // Maps 0 to 1 across the picture onto -hw to hw, so 0.25 becomes -0.5 * hw.
    x0 = (2 * picture->contentU0 - 1) * hw;
    x1 = (2 * picture->contentU1 - 1) * hw;
    y0 = (2 * picture->contentV0 - 1) * hh;
    y1 = (2 * picture->contentV1 - 1) * hh;
  }
  double X0 = (x0 - m) * s, X1 = (x1 + m) * s, Y0 = (y0 - m) * s, Y1 = (y1 + m) * s;
  tightPieceBounds(p, picture, X0, X1, Y0, Y1);
  double mx = (X0 + X1) / 2, my = (Y0 + Y1) / 2;
  const double bw = X1 - X0, bh = Y1 - Y0;

  if (fold.time.progress >= 0) {
    const double pf = fold.time.progress;
    double scale = 1, a1 = kClosedFold, a2 = kClosedFold;
    // On a scale of 24: the closed piece grows first, then the second flap opens from 4 to 14 and
    // the first from 14 to 24.
    if (pf < 5) {
      scale = 0.75 * smoothCubic(clampd((pf + 1) / 5, 0, 1)) + 0.25;
    } else if (pf < 15) {
      a2 = (1 - smoothCubic(clampd((pf - 4) / 10, 0, 1))) * kPi;
    } else {
      a1 = (1 - smoothCubic(clampd((pf - 14) / 10, 0, 1))) * kPi;
      a2 = 0;
    }
    p.animMode = 2;
    p.foldX = float(mx);
    p.foldY = float(my);
    p.foldScale = float(scale);
    p.fold1Cos = float(std::cos(a1));
    p.fold1Sin = float(std::sin(a1));
    p.fold2Cos = float(std::cos(a2));
    p.fold2Sin = float(std::sin(a2));
    p.foldLength = float(s * std::max(hh, hw));
    p.foldShadeLength = float(std::max(hh, hw) * 0.17272727272727273 * s);
    return;
  }

  const FoldPose& P = fold.slot->poses[std::size_t(fold.time.pose)];
  const bool airplane = fold.time.kind == kAirplaneFold;
  const double fit =
      item.kind == 2 && std::fabs(hw / std::max(hh, 1e-9) * 540.0 / 960.0 - 1) < 0.02 ? 1.4 : 1.0;
  // Pose pixels per piece pixel, so that the box fits a 960 by 540 pose: a 480 by 270 box gives 2
  // before the fit factor.
  double s0 = std::min(540 / bh, 960 / bw) / fit;
  if (item.foldSize > 0) {
    // A set size makes the 960 pose pixels span foldSize * s, centred on the piece and not on its
    // content.
    mx = my = 0;
    s0 = 960 / (s * item.foldSize);
  } else if (content) {
    s0 /= foldFitScale(fold.slot->poses, picture, fold.time.kind, p.halfW, mx, my, p.picScaleX, p.picScaleY, s0);
  }

  const int slotA = addPictureSlot(frame, P.matte);
  const int slotB = addPictureSlot(frame, P.ring);
  if (slotA < 0 || slotB < 0) return;  // no room: the piece shows plainly this frame
  p.animSlotA = slotA;
  p.animSlotB = slotB;
  p.animMode = 1;
  double XX = s0, YY = s0;
  // Puts (mx, my) at pose point (480, 270), less the pose picture's own origin.
  double X0m = 480 - mx * s0 - P.x0, Y0m = 270 - my * s0 - P.y0;
  if (airplane && !fold.flying && item.foldSize <= 0) {
    // Mirrored left to right; the offset changes sign too, so mx still lands on 480.
    XX = -s0;
    X0m = mx * s0 + 480 - P.x0;
  }
  if (fold.flying && item.foldSize <= 0) {
    // Flies in from the upper left, large (near the camera) at first.
    const double q = 1 - clampd(fold.time.elapsed / std::max(fold.airplaneFirstMatte, 1), 0, 1);
    // At q = 1 this is a third of s0, so the airplane is drawn three times as large. The offsets
    // depend on s0 and are worked out again.
    s0 /= 2 * q + 1;
    XX = -s0;
    YY = s0;
    X0m = mx * s0 + 480 - P.x0;
    Y0m = 270 - my * s0 - P.y0;
    const double D = 2.5 * std::max(bh, bw);
    const double dx = -D * q * q, dy = 0.35 * D * q * q;
    // The path is in the piece's own axes, so it is turned by the rotation before it moves the
    // centre.
    p.cx += float(p.cosA * dx - p.sinA * dy);
    p.cy += float(p.sinA * dx + p.cosA * dy);
  }
  if (fold.flying) {
    p.animMode = 3;
    // Half the pose's diagonal in piece pixels, taken after s0 shrank, so the enlarged airplane
    // still fits inside the radius.
    p.radius = float(std::max<double>(p.radius, std::hypot(960.0, 540.0) * 0.5 / s0 + 3.5 * p.shadowSoftness +
                                                    std::hypot(p.shadowDx, p.shadowDy) + 4));
  }
  if (item.foldRotation != 0 || item.foldFlipX || item.foldFlipY) {
    const double r = item.foldRotation * kPi / 180;
    double a11 = std::cos(r), a12 = std::sin(r), a21 = -std::sin(r), a22 = std::cos(r);
    if (item.foldFlipX) a11 = -a11, a12 = -a12;
    if (item.foldFlipY) a21 = -a21, a22 = -a22;
    // Turns and flips about (mx, my): the extra terms cancel there, so that point maps where it
    // did without the turn.
    p.animX0 = float((mx - a11 * mx - a12 * my) * XX + X0m);
    p.animY0 = float((my - a21 * mx - a22 * my) * YY + Y0m);
    p.animXX = float(a11 * XX);
    p.animXY = float(a12 * XX);
    p.animYX = float(a21 * YY);
    p.animYY = float(a22 * YY);
  } else {
    p.animXX = float(XX);
    p.animYY = float(YY);
    p.animX0 = float(X0m);
    p.animY0 = float(Y0m);
    p.animXY = p.animYX = 0;
  }
}

}  // namespace deduv
