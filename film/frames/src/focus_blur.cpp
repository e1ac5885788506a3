/*
 * Gives layers a blur that grows with their distance from what a shot focuses on, measured in
 * depth when depths differ and across the picture otherwise. frameFocusBlur finds the shot in
 * force and has shotFocusBlur fill the amounts; while the camera is still moving into that shot,
 * it fills them for the previous shot too and blends. The frame's camera, states and transforms
 * must be set first. The result is empty when neither shot wants blur.
 */
#include "film/frames/focus_blur.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "film/document/world.h"
#include "film/frames/label_layers.h"
#include "film/frames/layer_transform.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/shot_window.h"

namespace sl {

namespace {

// -1 lies above this mark, so a shot can hold it to turn blur off against a film or kit that asks
// for it; -2 counts as not given.
constexpr double kSet = -1.5;  // focus values above this were given

// The focus subjects of a shot with their descendants.
std::vector<char> shotSubjects(const World& film, const Shot& shot) {
  std::vector<char> subjects(film.layers.size(), 0);
  // A focusOn name replaces the shot's subject list; the two are not merged.
  if (!shot.focusOn.empty()) {
    addFocusSubject(film, subjects, shot.focusOn);
  } else {
    for (const std::string& name : shot.subject) addFocusSubject(film, subjects, name);
  }
  // Children of children too: pass until nothing is added. Each pass that
  // goes on adds a layer, so there are at most as many passes as layers.
  for (bool added = true; added;) {
    added = false;
    for (std::size_t j = 0; j < film.layers.size(); ++j) {
      const int parent = film.layers[j].parentIndex;
      if (subjects[j] || parent < 0 || std::size_t(parent) >= subjects.size() || !subjects[std::size_t(parent)])
        continue;
      subjects[j] = 1;
      added = true;
    }
  }
  return subjects;
}

// The last shot whose entry has begun by t: its start, or the start of its
// blended entry when the camera leaves early (never before the shot before
// it starts, so only the shot after the last started one can be early);
// -1 before the first.
int currentShot(const World& film, double t) {
  int current = -1;
  // The loop stops at the first shot that has not started, so the shots must be in order of start.
  for (std::size_t i = 0; i < film.shots.size() && film.shots[i].start <= t + 1e-9; ++i) current = int(i);
  const int next = current + 1;
  if (next >= 1 && std::size_t(next) < film.shots.size() && shotWindow(film, next).moveStart <= t + 1e-9)
    current = next;
  return current;
}

}  // namespace

double shotFocusStrength(const World& film, int shot) {
  if (shot < 0 || std::size_t(shot) >= film.shots.size()) return -1;
  const double own = film.shots[std::size_t(shot)].focus;
  if (own > kSet) return own;
  if (film.focus > kSet) return film.focus;
  return film.kit.cameraFocus;
}

void addFocusSubject(const World& film, std::vector<char>& subjects, std::string_view name) {
  // A name may point at a part: "hero/arm" and "hero.arm" both mark the layer "hero". Unknown
  // names mark nothing.
  const std::size_t cut = name.find_first_of("./");
  const std::string id(name.substr(0, cut));
  const auto found = film.layerIndex.find(id);
  if (found == film.layerIndex.end() || found->second < 0 || std::size_t(found->second) >= subjects.size()) return;
  subjects[std::size_t(found->second)] = 1;
}

void shotFocusBlur(const FrameValues& frame, int shot, std::vector<double>& out) {
  const World& film = frame.film;
  const std::size_t n = film.layers.size();
  out.assign(n, 0.0);
  if (shot < 0 || std::size_t(shot) >= film.shots.size()) return;
  const double f = shotFocusStrength(film, shot);
  if (!(f > 0)) return;
  const Shot& s = film.shots[std::size_t(shot)];
  const std::vector<char> subjects = shotSubjects(film, s);

  FilmBox box;
  double depthSum = 0;
  int count = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (!subjects[j]) continue;
    depthSum += film.layers[j].depth;
    ++count;
    const FilmBox b = layerWorldBoxAt(film, int(j), frame.t);
    if (!b.valid) continue;
    box.minX = std::min(box.minX, b.minX);
    box.minY = std::min(box.minY, b.minY);
    box.maxX = std::max(box.maxX, b.maxX);
    box.maxY = std::max(box.maxY, b.maxY);
    box.valid = true;
  }
  // The given area stands in only when no subject was found; its edges may come in either order,
  // and its depth counts as 0.
  if (count == 0 && s.areaGiven) {
    box.minX = std::min(s.areaLeft, s.areaRight);
    box.maxX = std::max(s.areaLeft, s.areaRight);
    box.minY = std::min(s.areaTop, s.areaBottom);
    box.maxY = std::max(s.areaTop, s.areaBottom);
    box.valid = true;
  }
  if (!box.valid) return;
  const double mean = count > 0 ? depthSum / count : 0.0;

  // Blurred layers: not a subject, not lettered, not a label, not hidden.
  auto candidate = [&](std::size_t j) {
    const Layer& l = film.layers[j];
    return !subjects[j] && l.text.empty() && !isLabelLayer(l) && !l.hidden;
  };
  // One visible, unlettered layer more than 0.25 from the mean depth switches the whole shot to
  // depth. With subjects at 0, a layer at depth 1 gets c = 0.5, which at f = 1 is a blur of 4.5.
  bool depthMode = false;
  for (const Layer& l : film.layers)
    if (l.text.empty() && !l.hidden && std::fabs(l.depth - mean) > 0.25) depthMode = true;

  const double v = std::max(frame.list.camera.height / 2, 1.0);
  for (std::size_t j = 0; j < n; ++j) {
    if (!candidate(j)) continue;
    const Layer& l = film.layers[j];
    double c;
    if (depthMode) {
      c = std::fabs(l.depth - mean) * 0.5;
    } else {
      // Distance from the layer's centre to the subjects' box, 0 inside it, in half view heights:
      // with a camera height of 1080, a centre 270 to the right of the box gives 270 / 540 = 0.5.
      const LocalBox b = layerBounds(film, l, j < frame.states.size() ? &frame.states[j] : nullptr);
      const Affine m = j < frame.transforms.size() ? frame.transforms[j] : Affine{};
      const V2 p = m.apply({b.x0 + b.w / 2, b.y0 + b.h / 2});
      const double dx = std::max({box.minX - p.x, p.x - box.maxX, 0.0});
      const double dy = std::max({box.minY - p.y, p.y - box.maxY, 0.0});
      c = std::hypot(dx, dy) / v;
    }
    if (!std::isfinite(c)) c = 1.5;
    out[j] = std::min(c, 1.5) * f * 9;
  }
}

void frameFocusBlur(const FrameValues& frame, std::vector<double>& out) {
  out.clear();
  const World& film = frame.film;
  const int current = currentShot(film, frame.t);
  const double now = current >= 0 ? shotFocusStrength(film, current) : -1;
  const double before = current >= 1 ? shotFocusStrength(film, current - 1) : -1;
  if (!(now > 0) && !(before > 0)) return;
  shotFocusBlur(frame, current, out);
  const ShotWindow w = shotWindow(film, std::max(current, 0));
  const double start = film.shots[std::size_t(std::max(current, 0))].start;
  // A cut, or an entry that does not begin before the shot's start, takes the new amounts at once;
  // past this test the divisor below is positive.
  if (w.cut || !(w.moveStart < start) || current <= 0) return;
  const double u = std::clamp((frame.t - w.moveStart) / (start - w.moveStart), 0.0, 1.0);
  if (!(u < 1)) return;
  std::vector<double> previous;
  shotFocusBlur(frame, current - 1, previous);
  // At u = 0 the old amounts stand alone, so the change of shot starts from them without a jump; u
  // = 0.25 gives k = 0.156.
  const double k = u * u * (3 - 2 * u);
  for (std::size_t j = 0; j < out.size() && j < previous.size(); ++j)
    out[j] = previous[j] + (out[j] - previous[j]) * k;
}

}  // namespace sl
