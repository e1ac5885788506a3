/*
 * Works out which drawing of an animated piece shows at a scene time and fetches it. The plan
 * comes first: it counts the drawings passed since the entrance ended, then turns that count into
 * a frame of a numbered folder or a place in an emoji's frame list. The fetch then follows the
 * plan, and an emoji that can't be had falls back to the piece's plain picture file. Both routes
 * count on a grid fixed to scene time, so a frame's answer doesn't depend on the frames built
 * before it.
 */
#include "scene/animated_picture.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "assets/emoji_anim.h"
#include "assets/emoji_frame_folder.h"
#include "deduv/piece_motion.h"

namespace deduv {

namespace {

// Bytes one emoji fetch may hold across all its frames (cells and their
// outlines), in the units of the estimate below.
constexpr double kEmojiFetchBudget = 5000000.0;
// A fetch list is never longer than the animation, which the index bounds.
constexpr int64_t kMaxListLength = emojis::kMaxAnimFrames + 1;

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Drawings a second of the piece: its own rate, or 24 over the look's hold.
double pieceRate(const World& world, const Piece& piece, bool folder) {
  const double own = piece.clip().framesRate;
  if (own > 0 && std::isfinite(own)) return own;
  // A negative or nan hold on the piece falls back to the scene's. A hold below 1 counts as 1, so
  // this route gives at most 24 drawings a second; a hold of 2 gives 12.
  double hold = folder ? piece.flat.spareHold : piece.flat.stopMotion;
  if (!(hold >= 0)) hold = folder ? world.frame.spareHold : world.frame.stopMotion;
  return 24.0 / std::max(finiteOr(hold, 1.0), 1.0);
}

// The frame at which the piece has finished entering.
double entranceEnd(const Piece& piece, double fps) {
  if (!(piece.appear >= 0)) return 0;
  const FlatItem& t = piece.flat;
  if (t.foldIn >= 0) {
    return std::ceil(fps * piece.appear - 1e-6) +
           std::max(foldAnimFrames(t.foldIn) - 1, 0) * t.foldInPace * fps / 30.0;
  }
  double s = fps * piece.appear;
  // enterFrames is multiplied by fps, so here it counts seconds.
  if (t.enter != 0) s += fps * t.enterFrames;
  return s;
}

// Drawings shown between s and e at q drawings a second.
int64_t drawingsShown(double s, double e, double fps, double q) {
  if (!(s <= e) || !(q > 0) || !(fps > 0)) return 0;
  // c is how many frames one drawing lasts, counted from frame 0 and not from s. At 24 fps and 12
  // drawings a second c is 2, so s = 3 and e = 8 give 4 - 1 = 3.
  const double c = fps / q;
  const double w = std::floor(e / c + 1e-6) - std::floor(s / c + 1e-6);
  return int64_t(std::clamp(w, 0.0, 1e15));
}

int32_t clampInt(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return lo;
  if (v >= hi) return hi;
  return int32_t(v);
}

}  // namespace

// Lowers the cell's longer side 16 pixels at a time until all frames fit the budget, stopping at
// 96 or below even if they still don't. A 512-pixel square cell with 60 frames comes down to 112:
// 128 costs about 5.4 million, 112 about 4.3.
int32_t emojiBudgetPixels(int32_t need, int32_t cellWidth, int32_t cellHeight, int32_t distinctFrames) {
  const int32_t M = std::max(cellWidth, cellHeight), m = std::min(cellWidth, cellHeight);
  const double a = double(m) / std::max(M, 1);
  const double F = std::max(distinctFrames, 1);
  int32_t p = std::min(need, M);
  auto cost = [&](double px) {
    const double o = 1.5 * std::clamp(px / 2.5, 48.0, 320.0) + 2;
    return 4 * F * (px * px * a + o * o * (0.5 + 0.5 * a));
  };
  while (p > 96 && cost(p) > kEmojiFetchBudget) p -= 16;
  return p;
}

AnimationPlan planAnimatedPicture(const World& world, const Piece& piece, double frames, double fps, int width,
                                  double maxZoom) {
  AnimationPlan plan;
  plan.folder = piece.animation != 1;
  if (!(fps > 0) || !std::isfinite(fps)) fps = 24;
  frames = finiteOr(frames, 0);
  const double r = pieceRate(world, piece, plan.folder);
  const double s = entranceEnd(piece, fps);
  const double e = piece.disappear >= 0 ? std::min(frames, fps * piece.disappear) : frames;
  // Rounding up to a multiple of 16 lets nearby sizes share one request: 1920 wide at size 0.31
  // and zoom 1 needs 595.2 and asks for 608.
  const double needed = std::ceil(std::max(width, 0) * piece.size * finiteOr(maxZoom, 1) / 16.0) * 16.0;
  const int32_t need = clampInt(needed, 0, 1 << 20);

  if (plan.folder) {
    const PieceClip& clip = piece.clip();
    const int32_t n = std::max(clip.frameCount, 1);
    const int32_t first = std::min(clampInt(std::floor(r * clip.clipIn + 1e-6), 0, INT32_MAX), n - 1);
    int32_t last = n - 1;
    if (clip.clipOut >= 0) {
      // The drawing that starts at clipOut is left out, but at least one drawing stays. At 12 a
      // second, 0.5 to 1 s gives drawings 6 to 11; after 8 steps a loop shows 8, and a piece that
      // doesn't loop holds 11.
      const int32_t o = clampInt(std::ceil(clip.clipOut * r - 1e-6), INT32_MIN, INT32_MAX);
      last = std::max(first, std::min(o, n) - 1);
    }
    const int64_t span = last - first;
    const int64_t w = drawingsShown(s, e, fps, r);
    const int64_t i = piece.loop ? w % (span + 1) : std::min(w, span);
    plan.frame = first + int32_t(i);
    // A folder whose frame size is unknown is fetched at the size wanted.
    const int32_t own = std::max(piece.pictureWidth, piece.pictureHeight);
    plan.pixels = std::max(own > 0 ? std::min(need, own) : need, 48);
    plan.ahead = std::max(clampInt(std::ceil(2 * r), 0, 1 << 16), 8);
    return plan;
  }

  emojis::EmojiAnimInfo A;
  const PieceClip& clip = piece.clip();
  if (!emojis::emojiAnimInfo(clip.animationName, A)) {
    plan.still = true;
    return plan;
  }
  const int32_t N = std::max(A.frames, 1);
  double rA = std::min(r, A.fps);
  if (!(rA > 0)) rA = A.fps;
  const int64_t w = drawingsShown(s, e, fps, rA);
  const int32_t mode = clip.play == 0 ? A.mode : clip.play;
  const int32_t hold = clip.holdFrame < 0 ? std::clamp(A.hold, 0, N - 1) : std::min(clip.holdFrame, N - 1);

  if (mode == 4) {
    plan.frames = {hold};
    plan.pick = 0;
  } else if (mode == 1) {
    // The pass is rounded to whole drawings so that it closes evenly. 45 frames at 30 fps shown at
    // 12 a second make 18 drawings, frames 0, 2, 5, 7 and on; w = 20 picks place 2, frame 5.
    const int32_t k = std::max(clampInt(std::round(N / A.fps * rA), 0, N), 1);
    for (int32_t j = 0; j < k; ++j)
      plan.frames.push_back(std::min(int32_t(std::floor(double(j) * N / k + 1e-9)), N - 1));
    plan.pick = int32_t(w % k);
  } else {
    const int32_t E = mode == 2 ? hold : N - 1;
    const double step = A.fps / rA;  // at least 1: rA never passes the animation's rate
    for (int64_t j = 0; int64_t(plan.frames.size()) < kMaxListLength; ++j) {
      const double f = std::floor(double(j) * step + 1e-6);
      // Stopping short of E keeps it from being listed twice, as it is added after the loop.
      if (!(f < E)) break;
      plan.frames.push_back(int32_t(f));
    }
    plan.frames.push_back(E);
    if (mode == 3 && std::floor(double(w) * step + 1e-6) > E) {
      plan.gone = true;
      plan.frames.clear();
      return plan;
    }
    plan.pick = int32_t(std::min<int64_t>(int64_t(plan.frames.size()) - 1, w));
  }
  const std::set<int32_t> distinct(plan.frames.begin(), plan.frames.end());
  plan.pixels = std::max(emojiBudgetPixels(need, A.cellWidth, A.cellHeight, int32_t(distinct.size())), 48);
  return plan;
}

AnimatedPicture animatedPiecePicture(const World& world, const Piece& piece, double frames, double fps, int width,
                                     double maxZoom) {
  const AnimationPlan plan = planAnimatedPicture(world, piece, frames, fps, width, maxZoom);
  AnimatedPicture out;
  if (plan.gone) {
    out.gone = true;
    return out;
  }
  if (plan.folder) {
    out.picture = frameFolderFrame(piece.clip().framesFolder, plan.frame, plan.pixels, plan.ahead);
    return out;
  }
  if (!plan.still) {
    const std::vector<PicturePtr> pics = emojis::emojiAnimFrames(piece.clip().animationName, plan.pixels, plan.frames);
    if (!pics.empty()) {
      out.picture = pics[size_t(std::min<int64_t>(plan.pick, int64_t(pics.size()) - 1))];
      return out;
    }
  }
  if (!piece.pictureFile.empty()) out.picture = loadPicture(piece.pictureFile);
  return out;
}

}  // namespace deduv
