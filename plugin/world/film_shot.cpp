/*
 * Finds the shot playing at a stored frame's film time and computes the geometry the viewer
 * overlay needs for it: the shot's framing, the panel with its controls, and the boxes of film
 * items. The panel layout starts from the framing, which in turn rests on the shot's aim point and
 * the shape of its subject. Film positions have y running down while overlay positions have y
 * running up, so vertical values are flipped with H - y on the way.
 */
#include "world/film_shot.h"

#include <algorithm>
#include <cmath>

#include "film/frames/film_camera.h"
#include "film/frames/layer_transform.h"
#include "film/frames/stage_reach.h"
#include "film/frames/stage_shot_camera.h"
#include "film/frames/stage_space.h"

namespace world {

namespace {

// Gives the aim point as fractions of the frame, y down. A keyword that names one axis leaves the
// other at the centre, so "left-third" is (1/3, 0.5); an unknown keyword gives the centre.
void atPoint(const sl::Shot& shot, double& x, double& y) {
  x = 0.5, y = 0.5;
  const std::string& k = shot.at;
  constexpr double a = 1.0 / 3, b = 2.0 / 3;
  if (k == "xy") x = shot.atX, y = shot.atY;
  else if (k == "left-third") x = a;
  else if (k == "right-third") x = b;
  else if (k == "upper-third") y = a;
  else if (k == "lower-third") y = b;
  else if (k == "upper-left") x = a, y = a;
  else if (k == "upper-right") x = b, y = a;
  else if (k == "lower-left") x = a, y = b;
  else if (k == "lower-right") x = b, y = b;
  else if (k == "left") x = 0.3;
  else if (k == "right") x = 0.7;
  else if (k == "top") y = 0.3;
  else if (k == "bottom") y = 0.7;
}

// Width over height of what the shot frames.
double subjectAspect(const sl::World& film, const sl::Shot& shot, double t) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (shot.areaGiven) {
    x0 = shot.areaLeft, y0 = shot.areaTop, x1 = shot.areaRight, y1 = shot.areaBottom;
  } else if (shot.subject.empty() || (shot.subject.size() == 1 && shot.subject[0] == "all")) {
    const sl::StageBox stage = sl::drawnStageBox(film);
    x0 = stage.x0, y0 = stage.y0, x1 = stage.x1, y1 = stage.y1;
  } else {
    bool any = false;
    for (const std::string& name : shot.subject) {
      const auto it = film.layerIndex.find(sl::baseLayerId(name));
      // Names without a layer, and layers without a usable box at this time, are skipped; if none
      // remains, the size stays zero and the result is 1.5.
      if (it == film.layerIndex.end()) continue;
      const sl::FilmBox b = sl::layerWorldBoxAt(film, it->second, t);
      if (!b.valid || !(b.minX < b.maxX)) continue;
      // The first box replaces the zeros; otherwise the union would always stretch to the origin.
      if (!any) x0 = b.minX, y0 = b.minY, x1 = b.maxX, y1 = b.maxY;
      x0 = std::min(x0, b.minX), y0 = std::min(y0, b.minY), x1 = std::max(x1, b.maxX), y1 = std::max(y1, b.maxY);
      any = true;
    }
  }
  const double w = x1 - x0, h = y1 - y0;
  // A subject of 1000 x 100 has a ratio of 10 and is held at 8. An empty one gets 1.5, which also
  // avoids a division by zero.
  return w > 0 && h > 0 ? std::clamp(w / h, 0.15, 8.0) : 1.5;
}

}  // namespace

ShotFraming currentShotFraming(const FilmOverlayFrame& frame) {
  ShotFraming f;
  if (!frame.film || !frame.film->errors.empty() || frame.film->shots.empty()) return f;
  const sl::World& film = *frame.film;
  int current = 0;
  // The last shot in the list that has started wins, and before the first start it is shot 0. The
  // small tolerance keeps rounding in filmTime from showing the previous shot at a cut.
  for (size_t i = 0; i < film.shots.size(); ++i)
    if (film.shots[i].start <= frame.filmTime + 0.000001) current = int(i);
  const sl::Shot& shot = film.shots[size_t(current)];
  f.shotIndex = current;
  f.shotFileIndex = shot.index;
  f.fill = shot.fill;
  f.captionFraction = sl::captionBandHeight(film);
  atPoint(shot, f.atX, f.atY);
  const double v = subjectAspect(film, shot, frame.filmTime);
  const double A = double(film.width) / std::max(film.height, 1);
  const double S = 1 - f.captionFraction;
  // The zoom at which the subject takes the fill share of the tighter side: the height left above
  // the captions, or the full width. With a 16:9 film, no captions, v = 1.5 and fill = 0.75, the
  // height decides: k = 1 / 0.75, halfH = 0.375 and halfW = 0.316. The lower limits on S and fill
  // keep the divisions finite.
  const double k = std::max(1 / std::max(S, 0.2), v / A) / std::max(f.fill, 0.05);
  f.halfH = 0.5 / k;
  f.halfW = 0.5 * v / (k * A);
  f.centreX = f.atX;
  // The aim point is measured in the part above the caption band: with S = 0.8, the middle lies at
  // 0.4 of the frame.
  f.centreY = S * f.atY;
  return f;
}

std::string shotMotiveTitle(const std::string& motive) {
  if (motive == "establish") return "Show the place";
  if (motive == "reveal") return "Reveal";
  if (motive == "follow") return "Follow";
  if (motive == "connect") return "Connect";
  if (motive == "focus") return "Focus";
  if (motive == "payoff") return "Payoff";
  return "Shot";
}

// W and H are the overlay's size and Q scales every fixed measure. A side of 1 puts the panel
// left, -1 picks the side by the subject, and other values put it right.
ShotPanel shotPanelLayout(const FilmOverlayFrame& frame, double W, double H, double Q, int side) {
  ShotPanel p;
  p.framing = currentShotFraming(frame);
  if (p.framing.shotIndex < 0) return p;
  const sl::World& film = *frame.film;
  const sl::Shot& shot = film.shots[size_t(p.framing.shotIndex)];
  p.valid = true;
  p.staged = film.usesPerspective();
  p.title = "Shot " + std::to_string(p.framing.shotIndex + 1) + " \xC2\xB7 " + shotMotiveTitle(shot.motive);
  const double A = double(film.width) / std::max(film.height, 1);
  double fw = 176, fh = 176 / A;
  // Fits the small picture into 176 x 158 at the film's shape: 16:9 gives 176 x 99, while 9:16
  // reaches the height limit and becomes about 89 x 158.
  if (fh > 158) fh = 158, fw = 158 * A;
  fw *= Q, fh *= Q;
  const double pw = 196 * Q, m = 14 * Q, pad = 10 * Q;
  // Must agree with the steps down from T below. The extra 86 of a staged film is what the orbit
  // control takes, and 28 + 48 make the 76, which leaves 10 * Q under the small picture. Change
  // them together.
  const double ph = ((p.staged ? 162 : 76) + 10) * Q + fh;

  bool left = side == 1;
  if (side == -1) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (sl::shotSubjectBounds(film, shot, frame.filmTime, frame.width, frame.height, x0, y0, x1, y1)) {
      const double kx = W / std::max(frame.width, 1), ky = H / std::max(frame.height, 1);
      // Scales frame pixels to the overlay and flips y, so the subject's lower edge y1 becomes the
      // rectangle's y0.
      const PanelRect subject{x0 * kx, H - y1 * ky, x1 * kx, H - y0 * ky};
      const auto overlaps = [&](double px0, double px1) {
        return subject.x1 > px0 && px1 > subject.x0 && subject.y1 > H - m - ph && H - m > subject.y0;
      };
      // The panel moves left only if it would cover the subject on the right and not on the left;
      // when both sides cover it, it stays right.
      left = overlaps(W - m - pw, W - m) && !overlaps(m, m + pw);
    }
  }
  p.left = left;
  const double x0 = left ? m : W - m - pw, x1 = x0 + pw, y1 = H - m, y0 = y1 - ph;
  p.panel = {x0, y0, x1, y1};
  p.titleY = y1 - 22 * Q;
  double T = y1 - 28 * Q;
  if (p.staged) {
    p.orbitR = 34 * Q;
    p.orbitX = (x0 + x1) / 2;
    p.orbitY = T - 6 * Q - p.orbitR;
    T -= 86 * Q;
  }
  p.rowY = T - 13 * Q;
  p.pullOut = {x0 + pad, p.rowY - 11 * Q, x0 + pad + 24 * Q, p.rowY + 11 * Q};
  p.pushIn = {x1 - pad - 24 * Q, p.rowY - 11 * Q, x1 - pad, p.rowY + 11 * Q};
  p.trackX0 = p.pullOut.x1 + pad;
  p.trackX1 = p.pushIn.x0 - pad;
  p.captionY = T - 39 * Q;
  const double mx = x0 + (pw - fw) / 2, my = T - 48 * Q - fh;
  p.mini = {mx, my, mx + fw, my + fh};
  return p;
}

bool filmOverlayItemBox(const FilmOverlayFrame& frame, int index, double W, double H, double& left, double& bottom,
                        double& right, double& top) {
  const std::vector<sl::LayerBox>& boxes = frame.drawList.layerBoxes;
  if (index < 0 || size_t(index) >= boxes.size() || !boxes[size_t(index)].shown) return false;
  const sl::LayerBox& b = boxes[size_t(index)];
  const sl::Affine& v = frame.drawList.view;
  const double sx0 = v.a * b.minX + v.c * b.minY + v.e, sy0 = v.b * b.minX + v.d * b.minY + v.f;
  const double sx1 = v.a * b.maxX + v.c * b.maxY + v.e, sy1 = v.b * b.maxX + v.d * b.maxY + v.f;
  const double kx = W / std::max(frame.width, 1), ky = H / std::max(frame.height, 1);
  // The view may mirror an axis, so the mapped corners are sorted again.
  left = std::min(sx0, sx1) * kx;
  right = std::max(sx0, sx1) * kx;
  // The larger y is lower in the frame, so after the flip it gives the bottom edge.
  bottom = H - std::max(sy0, sy1) * ky;
  top = H - std::min(sy0, sy1) * ky;
  return right > left && top > bottom;
}

// Later sources override earlier ones: the kit's camera, the motive's angles, then the shot's own.
// The limits come last and so bind the shot's own angles too. Yaw is limited around the kit's yaw
// (20 with a maxYaw of 30 allows -10 to 50), pitch between two fixed bounds. An index without a
// shot returns the kit's angles unlimited.
void shotAngles(const sl::World& film, int shotIndex, double& yaw, double& pitch) {
  const sl::Kit& kit = film.kit;
  yaw = kit.cameraYaw, pitch = kit.cameraPitch;
  if (shotIndex < 0 || size_t(shotIndex) >= film.shots.size()) return;
  const sl::Shot& shot = film.shots[size_t(shotIndex)];
  if (const auto m = kit.motives.find(shot.motive); m != kit.motives.end()) yaw = m->second.yaw, pitch = m->second.pitch;
  if (shot.yawGiven) yaw = shot.yaw;
  if (shot.pitchGiven) pitch = shot.pitch;
  yaw = std::min(std::max(yaw, kit.cameraYaw - kit.maxYaw), kit.cameraYaw + kit.maxYaw);
  pitch = std::min(std::max(pitch, kit.minPitch), kit.maxPitch);
}

double snapToThirds(double v) {
  // 0.35 snaps to 1/3, 0.37 stays. The three snap ranges do not overlap, so the order of the tests
  // does not matter.
  for (const double third : {1.0 / 3, 0.5, 2.0 / 3})
    if (std::fabs(v - third) < 0.03) return third;
  return v;
}

// Turns a shot's index in the file into its place in film.shots, counted from 1 as in the panel
// title; 0 means no such shot. If several share the index, the last one counts.
int shotNumberOf(const sl::World& film, int shotFileIndex) {
  int n = 0;
  for (size_t i = 0; i < film.shots.size(); ++i)
    if (film.shots[i].index == shotFileIndex) n = int(i) + 1;
  return n;
}

}  // namespace world
