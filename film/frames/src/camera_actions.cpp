// Shake and punch over the finished frame, and the transitions each shot
// after the first enters with. Every effect is a function of the film time:
// nothing is kept from one frame to the next.
#include "film/frames/camera_actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "deduv/maths.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/film_camera.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/sine_hash.h"

namespace sl {

namespace {

double fraction(double v) { return v - std::floor(v); }

// A stable pseudo-random number in 0..1 from a seed.
double hashed(double seed) { return sineHash01(seed); }

// Two pixels larger than the frame on each side, so the softened edge of the fill falls outside
// the picture.
std::shared_ptr<Path> frameRect(int w, int h) {
  auto p = std::make_shared<Path>();
  p->addRect(-2, -2, w + 4.0, h + 4.0);
  return p;
}

double luminance(const RGBA& c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }

std::string actionWhere(const Action& a) { return "actions[" + std::to_string(a.index) + "] (" + a.verb + ")"; }

// Sums the shakes and multiplies the punches that are running at t, then moves the view once. A
// shake only raises the zoom to a minimum while a punch multiplies whatever is there, so the order
// of overlapping actions affects the result.
void shakeAndPunch(const World& film, double t, int w, int h, DrawList& list) {
  const double o = std::min(w, h) / 1080.0;
  // A shake wider than half the frame, or a zoom past one pixel across it,
  // shows nothing more: the frame only leaves the picture.
  const double widestShake = std::max(std::min(w, h), 1) * 0.5, deepestZoom = std::max(std::max(w, h), 1);
  // Said of every action, whenever it runs: a frame that looks for held
  // numbers need not fall inside the shake.
  for (const Action& a : film.actions) {
    if (a.verb == "shake" && a.amount * 22 * o > widestShake)
      list.noteHeld(actionWhere(a), "amount", a.amount, "a shake wider than half the frame draws as that shake");
    if (a.verb == "punch" && 1 + a.amount > deepestZoom)
      list.noteHeld(actionWhere(a), "amount", a.amount, "a zoom past one pixel across the frame draws as that zoom");
  }
  double zoom = 1, sx = 0, sy = 0;
  for (const Action& a : film.actions) {
    // Stopping here relies on the actions being sorted by start time; a later entry with an
    // earlier start would be passed over.
    if (a.start > t) break;
    const double e = t - a.start;
    if (a.verb == "shake") {
      const double d = a.forSeconds > 0 ? a.forSeconds : 0.45;
      // A negative amount means unset and takes the default, while zero is kept and gives no
      // shake. At 0.5 and a short side of 1080 the shake is 11 pixels.
      const double amount = a.amount >= 0 ? a.amount : 0.5;
      double big = amount * 22 * o;
      if (e >= d) continue;
      big = std::min(big, widestShake);
      // Decays from the full width and reaches exactly zero at d, so the shake ends without a
      // jump. Half-way, 11 pixels are down to about 1.1.
      const double envelope = std::exp(-3.2 * e / d) * big * (1 - e / d);
      const double p = 2 * std::numbers::pi * e;
      sx += std::sin(13 * p) * envelope;
      sy += std::cos(17 * p + 1) * envelope;
      // Zooms in enough to keep one shake from baring the top or bottom edge: an 11 pixel shake
      // adds 12.1 pixels at each of them.
      zoom = std::max(zoom, 1 + big * 2.2 / std::max(h, 1));
    } else if (a.verb == "punch") {
      const double d = a.forSeconds > 0 ? a.forSeconds : 0.55;
      const double amount = a.amount >= 0 ? a.amount : 0.12;
      if (e >= d) continue;
      // Rises in a straight line for 0.07 seconds, then eases back to 1 at d. With the defaults
      // the peak is 1.12, and at 0.31 seconds, half-way down, the zoom is about 1.04.
      if (e < 0.07)
        zoom *= 1 + e / 0.07 * amount;
      else
        zoom *= 1 + amount * std::pow(1 - (e - 0.07) / std::max(d - 0.07, 1e-6), 1.6);
      zoom = std::min(zoom, deepestZoom);
    }
  }
  if (zoom != 1 || sx != 0 || sy != 0) list.shakeView(zoom, w / 2.0, h / 2.0, sx, sy);
}

// The way the camera travels into the shot, in output directions.
V2 moveDirection(const World& film, const Shot& shot, double length, int w, int h) {
  double dx = 0, dy = 0;
  if (film.usesPerspective()) {
    const ShotCamera a = shotCameraAt(film, shot.start, w, h);
    const ShotCamera b = shotCameraAt(film, shot.start + length, w, h);
    dx = b.targetX - a.targetX;
    dy = b.targetY - a.targetY;
  } else {
    const Camera a = cameraAt(film, shot.start);
    const Camera b = cameraAt(film, shot.start + length);
    dx = b.center.x - a.center.x;
    dy = b.center.y - a.center.y;
  }
  const double n = std::hypot(dx, dy);
  // A camera that stands still has no direction, so the streaks run to the right. The negated test
  // also catches NaN.
  if (!(n >= 1e-6) || !std::isfinite(n)) return {1, 0};
  return {dx / n, dy / n};
}

// Push and whip: light streaks across the frame along the camera's move; a
// whip also blurs the picture.
void drawStreaks(const World& film, const Shot& shot, double length, double progress, int w, int h,
                 DrawList& list) {
  const bool whip = shot.enter == "whip";
  const double o = std::min(w, h) / 1080.0;
  // Zero at both ends of the transition and 1 in the middle, so streak length, opacity and blur
  // all grow from nothing and fade out again.
  const double s = std::sin(std::numbers::pi * progress);
  const V2 dir = moveDirection(film, shot, length, w, h);
  // Blurs what is already in the list, before the streaks are added. The maximum keeps an op that
  // is softer than the blur as it was, and screen-fixed ops stay sharp.
  if (whip)
    for (DrawOp& op : list.ops)
      if (op.paintClass != kPaintScreenFixed) op.feather = std::max(op.feather, s * 16 * o);
  auto path = std::make_shared<Path>();
  const int n = whip ? 22 : 14;
  const double diagonal = std::hypot(double(w), double(h));
  for (int k = 0; k < n; ++k) {
    const double r1 = hashed(3.71 * k + shot.index);
    const double r2 = hashed(1.93 * k + 4.2);
    const double across = diagonal * (r1 - 0.5) * 1.3;
    const double streak = (0.5 * r2 + 0.18) * w * s;
    // The fraction wraps each streak round, so one that leaves at one end comes back at the other,
    // between -0.8 w and 0.8 w of the middle. Depending on r1, a streak makes 1.5 to 2.5 trips
    // during the transition, moving against the camera.
    const double along = (fraction((r1 + 1.5) * progress + 3 * r2) - 0.5) * 1.6 * w;
    const double px = w / 2.0 - across * dir.y - along * dir.x;
    const double py = h / 2.0 + across * dir.x - along * dir.y;
    path->moveTo(px, py);
    path->lineTo(px - streak * dir.x, py - streak * dir.y);
  }
  DrawOp op;
  op.path = std::move(path);
  op.xf = list.view.inverse();
  op.stroke = true;
  // The path is in output pixels, so the width is too.
  op.width = (whip ? 5 : 3.5) * o;
  op.color = {1, 1, 1, 1};
  op.opacity = s * 0.34;
  op.paintClass = kPaintScreenFixed;
  op.tag = -1;
  list.ops.push_back(std::move(op));
}

void drawIris(const World& film, double cover, int w, int h, DrawList& list) {
  // Closes to nothing at full cover. On a 1920 by 1080 frame the radius goes from about 1322
  // through 661 at half cover to 0.
  const double radius = std::hypot(double(w), double(h)) * 0.6 * (1 - deduv::easeInOutCubic(cover));
  auto path = frameRect(w, h);
  std::shared_ptr<Path> circle;
  if (radius > 0.5) {
    const double band = captionBandHeight(film);
    circle = std::make_shared<Path>();
    circle->addEllipse(w / 2.0, (1 - band / 2) * h / 2.0, radius, radius);
    // The circle is a hole only because the fill below is even-odd. At a radius of half a pixel or
    // less it is left out and the whole frame is covered.
    path->append(*circle, Affine{});
  }
  addScreenFill(list, path, transitionColor(film), 1, true);
  if (!circle || !(luminance(film.kit.backgroundTop) > 0.6)) return;
  // On light paper the opening gets a drawn rim.
  const double o = std::min(w, h) / 1080.0;
  DrawOp ring;
  ring.path = std::move(circle);
  ring.xf = list.view.inverse();
  ring.stroke = true;
  ring.width = 3 * o;
  ring.color = film.kit.lineColor;
  ring.opacity = 0.85;
  ring.paintClass = kPaintScreenFixed;
  ring.tag = -1;
  ring.pen = static_cast<float>(film.kit.pencilWobble * o);
  ring.penB = static_cast<float>(film.kit.pencilVary);
  list.ops.push_back(std::move(ring));
}

void drawZoomThrough(const World& film, const Shot& shot, double progress, double cover, int w, int h,
                     DrawList& list) {
  const V2 middle{w / 2.0, h / 2.0};
  // Before the cut the view dives in, after it the new shot settles from a zoom of 1.7 back to 1.
  // The zoom jumps at the cut, where the pale fill is at its strongest, 0.9.
  if (progress < 0.5) {
    // Dive into the layer the shot goes through, or the middle when it is not in the frame.
    V2 p = middle;
    const auto found = film.layerIndex.find(refHead(shot.through));
    if (!shot.through.empty() && found != film.layerIndex.end() && found->second >= 0 &&
        std::size_t(found->second) < list.layerBoxes.size()) {
      const LayerBox& b = list.layerBoxes[std::size_t(found->second)];
      // The layer's box is in film units, so its middle goes through the view to become the output
      // pixel the zoom is centred on.
      if (b.shown) p = list.view.apply({(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2});
    }
    // Grows from 1 to 7 with the square of the cover, slowly at first: half cover gives about
    // 1.63. The shift in the next call brings the target to the middle of the frame by full cover.
    const double zoom = std::exp(std::log(7.0) * cover * cover);
    list.shakeView(zoom, p.x, p.y, (middle.x - p.x) * cover, (middle.y - p.y) * cover);
  } else {
    list.shakeView(1 + 0.7 * cover * cover, middle.x, middle.y, 0, 0);
  }
  const RGBA& bg = film.kit.backgroundTop;
  const auto lift = [](float c) { return c + (1 - c) * 0.75f; };
  addScreenFill(list, frameRect(w, h), RGBA{lift(bg.r), lift(bg.g), lift(bg.b), lift(bg.a)},
                std::pow(cover, 2.2) * 0.9, false);
}

void drawTransitions(const World& film, double t, int w, int h, DrawList& list) {
  // Starts at the second shot, as the first has nothing to come from.
  for (std::size_t i = 1; i < film.shots.size(); ++i) {
    const Shot& shot = film.shots[i];
    if (shot.enter.empty() || shot.enter == "page-turn") continue;
    const double length = transitionLength(shot);
    if (shot.enter == "push" || shot.enter == "whip") {
      // Push and whip start on the cut and run into the new shot, while the others straddle it.
      // With a cut at 5 and a length of 1, a push runs from 5 to 6 and a fade from 4.5 to 5.5.
      const double progress = (t - shot.start) / length;
      if (progress > 0 && progress < 1) drawStreaks(film, shot, length, progress, w, h, list);
      continue;
    }
    // The others are centred on the cut.
    const double progress = (t - (shot.start - length / 2)) / length;
    if (!(progress > 0 && progress < 1)) continue;
    // Climbs to 1 at the cut and falls back to 0, so the picture is most hidden just when the
    // shots change.
    const double cover = progress < 0.5 ? 2 * progress : 2 * (1 - progress);
    if (shot.enter == "fade")
      addScreenFill(list, frameRect(w, h), transitionColor(film), deduv::easeInOutCubic(cover), false);
    else if (shot.enter == "iris")
      drawIris(film, cover, w, h, list);
    else if (shot.enter == "zoom-through")
      drawZoomThrough(film, shot, progress, cover, w, h, list);
  }
}

}  // namespace

// The path is in output pixels. The inverse is taken from the view as it stands at the call, so an
// effect that also moves the view has to do that first, as drawZoomThrough does.
void addScreenFill(DrawList& list, std::shared_ptr<const Path> path, const RGBA& color, double alpha, bool evenOdd) {
  DrawOp op;
  op.path = std::move(path);
  op.xf = list.view.inverse();
  op.color = color;
  op.opacity = alpha;
  op.paintClass = kPaintScreenFixed;
  op.tag = -1;
  op.evenOdd = evenOdd;
  list.ops.push_back(std::move(op));
}

// Dark paper gives a fixed near-black; light paper gives the average of the paper and the kit's
// deduv colour, alpha included.
RGBA transitionColor(const World& film) {
  const RGBA& bg = film.kit.backgroundTop;
  if (!(luminance(bg) > 0.6)) return {0.06f, 0.035f, 0.07f, 1};
  const RGBA& d = film.kit.deduv;
  return {(bg.r + d.r) / 2, (bg.g + d.g) / 2, (bg.b + d.b) / 2, (bg.a + d.a) / 2};
}

// The shake comes first because the transitions read list.view to place their screen fills, and so
// must see the view already shaken.
void applyCameraActions(const World& film, double t, int width, int height, DrawList& list) {
  shakeAndPunch(film, t, width, height, list);
  drawTransitions(film, t, width, height, list);
}

}  // namespace sl
