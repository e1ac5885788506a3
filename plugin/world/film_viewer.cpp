/*
 * Draws a film's overlay in the viewer and turns pen strokes into edits of the film file.
 * pickOverlay decides what the pen has hold of and keeps the drag mode, start values and a
 * snapshot of the old values in state_. dragFilmItem and dropFilmItem then pass pen positions to
 * dragFilmItemTo, which turns them into film values that writeFilmMove puts into the file. These
 * calls need the order pick, drag, drop, because the later ones read what the pick stored. Drawing
 * and picking both get the shot panel's side from shotPanelSide, so a pen down is tested against
 * the same layout rules that drew the panel.
 */
#include "world/film_viewer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "film/document/film_cache.h"
#include "film/document/film_file.h"
#include "film/frames/stage_space.h"
#include "film/frames/layer_titles.h"

namespace world {

namespace {

// Writes during a drag come at least 0.1 s apart; the one at the drop ignores this limit.
constexpr int64_t kWriteEveryNs = 100'000'000;
// For 2 s after the last pen time the panel stays on its remembered side, even if the subject's
// new place would choose the other.
constexpr int64_t kSideHoldNs = 2'000'000'000;

// Thin wrapper over the host's draw suite. It holds the suite by reference, so it must not outlive
// the draw call it was made for. Line width and text are optional suite entries and are skipped
// when null.
class Pen {
 public:
  Pen(const OfxDrawSuiteV1& s, OfxDrawContextHandle c) : s_(s), c_(c) {}
  void colour(float r, float g, float b, float a) {
    const OfxRGBAColourF c{r, g, b, a};
    s_.setColour(c_, &c);
  }
  void width(float w) {
    if (s_.setLineWidth) s_.setLineWidth(c_, w);
  }
  void draw(OfxDrawPrimitive p, const std::vector<OfxPointD>& pts) { s_.draw(c_, p, pts.data(), int(pts.size())); }
  void outline(double x0, double y0, double x1, double y1) {
    draw(kOfxDrawPrimitiveLineLoop, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  // The rectangle primitive takes two opposite corners, unlike the line loop in outline, which
  // needs all four.
  void box(double x0, double y0, double x1, double y1) { draw(kOfxDrawPrimitiveRectangle, {{x0, y0}, {x1, y1}}); }
  void text(const std::string& t, double x, double y) {
    if (!s_.drawText) return;
    const OfxPointD at{x, y};
    s_.drawText(c_, t.c_str(), &at, kOfxDrawTextAlignmentLeft);
  }

 private:
  const OfxDrawSuiteV1& s_;
  OfxDrawContextHandle c_;
};

std::shared_ptr<const sl::World> plainFilm(const std::string& path) {
  return sl::loadWorldCached(path, "", nullptr);
}

// Both drawing and picking stop here for a film that is absent or has load errors, so later code
// may dereference frame.film.
bool shown(const FilmOverlayFrame& f) { return f.film && f.film->errors.empty(); }

// The slider is logarithmic over fills 0.1 to 1.2, so equal pen distances scale the subject by
// equal factors. A fill of 0.6 gives ln 6 / ln 12, about 0.72 of the track. This is the inverse of
// the FillSlider formula in dragFilmItemTo; change both together or the knob leaves the pen.
double knobShare(double fill) { return std::log(std::clamp(fill, 0.1, 1.2) / 0.1) / std::log(1.2 / 0.1); }

std::string title(const sl::World& film, int layer) {
  return sl::layerTitle(film, film.layers[size_t(layer)].id);
}

}  // namespace

// A set clock replaces the steady clock, which makes the write interval and the side hold
// controllable.
int64_t FilmViewer::now() const {
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string filmNotesText(const std::string& path) {
  if (path.empty() || !sl::isFilmFile(path)) return {};
  const auto film = plainFilm(path);
  const size_t n = film->warnings.size();
  if (n == 0) return {};
  return "This film has " + std::to_string(n) + (n == 1 ? " note" : " notes") + " for its builder: open it in the editor";
}

// Returns 1 for left and 0 for right, also 0 when there is no panel. A drag that began on the
// panel keeps its locked side, since moving the subject could otherwise flip the panel away from
// under the pen. Outside a drag the subject's place chooses, subject to the hold, and the choice
// is remembered per shot file index.
int FilmViewer::shotPanelSide(const FilmOverlayFrame& frame, double W, double H, double Q) {
  if (state_.mode != FilmDragMode::None && state_.lockedSide >= 0) return state_.lockedSide;
  const ShotPanel p = shotPanelLayout(frame, W, H, Q, -1);
  if (!p.valid) return 0;
  const int chosen = p.left ? 1 : 0;
  const auto it = state_.sideMemory.find(p.framing.shotFileIndex);
  if (it != state_.sideMemory.end() && it->second != chosen && now() - state_.lastPenTime < kSideHoldNs)
    return it->second;
  state_.sideMemory[p.framing.shotFileIndex] = chosen;
  return chosen;
}

bool FilmViewer::drawOverlay(FilmViewerHost& host, const OfxDrawSuiteV1& suite, OfxDrawContextHandle context,
                             double time, double Q, double W, double H) {
  const FilmOverlayFrame frame = host.frameForOverlay(time, int(W), int(H));
  if (!shown(frame)) return false;
  const sl::World& film = *frame.film;
  Pen pen(suite, context);
  // Boxes and layers share an index, so the loop stops at the shorter list.
  const size_t items = std::min(frame.drawList.layerBoxes.size(), film.layers.size());
  double l = 0, b = 0, r = 0, t = 0;
  pen.colour(1, 1, 1, 0.3f);
  pen.width(1);
  for (size_t i = 0; i < items; ++i) {
    // The selected item is left to the block below, so its thicker outline lands on top of the
    // others.
    if (int(i) == state_.selectedItem || film.layers[i].hidden) continue;
    if (filmOverlayItemBox(frame, int(i), W, H, l, b, r, t)) pen.outline(l, b, r, t);
  }
  if (state_.selectedItem >= 0 && size_t(state_.selectedItem) < film.layers.size() &&
      filmOverlayItemBox(frame, state_.selectedItem, W, H, l, b, r, t)) {
    pen.colour(0.0824f, 0.7216f, 0.4941f, 1);
    pen.width(2.5f);
    pen.outline(l, b, r, t);
    pen.text(title(film, state_.selectedItem) + (state_.mode == FilmDragMode::Piece ? "  (moving)" : ""), l, t + 8 * Q);
  }

  const int side = shotPanelSide(frame, W, H, Q);
  const ShotPanel p = shotPanelLayout(frame, W, H, Q, side);
  if (p.valid) {
    const ShotFraming& f = p.framing;
    if (state_.mode == FilmDragMode::SubjectPlace) {
      pen.colour(0.29f, 0.66f, 0.83f, 0.8f);
      pen.width(1);
      // Framing fractions run down from the top while viewer y runs up, hence the H minus.
      pen.outline((f.centreX - f.halfW) * W, H - (f.centreY + f.halfH) * H, (f.centreX + f.halfW) * W,
                  H - (f.centreY - f.halfH) * H);
    }
    const PanelRect& q = p.panel;
    pen.colour(0.07f, 0.08f, 0.09f, 0.72f);
    pen.box(q.x0, q.y0, q.x1, q.y1);
    pen.colour(0.45f, 0.47f, 0.5f, 0.9f);
    pen.width(1);
    pen.outline(q.x0, q.y0, q.x1, q.y1);
    pen.colour(0.93f, 0.94f, 0.95f, 1);
    pen.text(p.title, q.x0 + 10 * Q, p.titleY);
    if (p.staged) {
      double yaw = 0, pitch = 0;
      shotAngles(film, f.shotIndex, yaw, pitch);
      const sl::Kit& kit = film.kit;
      std::vector<OfxPointD> ring, flat;
      for (int i = 0; i < 48; ++i) {
        const double th = i * 6.2831853 / 48;
        ring.push_back({p.orbitX + p.orbitR * std::cos(th), p.orbitY + p.orbitR * std::sin(th)});
        flat.push_back({p.orbitX + p.orbitR * std::cos(th), p.orbitY + p.orbitR * std::sin(th) * 0.22});
      }
      pen.colour(0.85f, 0.87f, 0.9f, 0.9f);
      pen.width(1.5f);
      pen.draw(kOfxDrawPrimitiveLineLoop, ring);
      pen.draw(kOfxDrawPrimitiveLineLoop, flat);
      // Places the marker by how far the angles are from the middle of their range, each as -1 to
      // 1. With pitch limits 10 and 50, mid is 30 and half 20, so a pitch of 40 gives w = 0.5. A
      // kit with no yaw range keeps the marker centred instead of dividing by zero.
      const double u = std::clamp(kit.maxYaw > 0 ? (yaw - kit.cameraYaw) / kit.maxYaw : 0.0, -1.0, 1.0);
      const double mid = (kit.minPitch + kit.maxPitch) / 2, half = (kit.maxPitch - kit.minPitch) / 2;
      const double w = std::clamp((pitch - mid) / std::max(half, 1.0), -1.0, 1.0);
      const double mx = p.orbitX + u * p.orbitR * 0.78, my = p.orbitY + w * p.orbitR * 0.78;
      pen.colour(0.29f, 0.66f, 0.83f, 1);
      pen.box(mx - 5 * Q, my - 5 * Q, mx + 5 * Q, my + 5 * Q);
      pen.colour(0.7f, 0.72f, 0.75f, 1);
      // The yaw is shown relative to the kit's camera, the pitch below as an absolute angle. The
      // escapes are the UTF-8 degree sign.
      pen.text("round " + std::to_string(roundAway(yaw - kit.cameraYaw)) + "\xC2\xB0", q.x0 + 10 * Q,
               p.orbitY + p.orbitR - 12 * Q);
      pen.text("down " + std::to_string(roundAway(pitch)) + "\xC2\xB0", q.x0 + 10 * Q, p.orbitY - p.orbitR + 2 * Q);
    }
    pen.colour(0.45f, 0.47f, 0.5f, 1);
    pen.width(1);
    pen.outline(p.pullOut.x0, p.pullOut.y0, p.pullOut.x1, p.pullOut.y1);
    pen.outline(p.pushIn.x0, p.pushIn.y0, p.pushIn.x1, p.pushIn.y1);
    pen.colour(0.93f, 0.94f, 0.95f, 1);
    const double s = 6 * Q, y = p.rowY;
    double bx = (p.pullOut.x0 + p.pullOut.x1) / 2;
    pen.draw(kOfxDrawPrimitivePolygon, {{bx - s, y}, {bx + 0.6 * s, y + s}, {bx + 0.6 * s, y - s}});
    bx = (p.pushIn.x0 + p.pushIn.x1) / 2;
    pen.draw(kOfxDrawPrimitivePolygon, {{bx + s, y}, {bx - 0.6 * s, y + s}, {bx - 0.6 * s, y - s}});
    pen.colour(0.35f, 0.37f, 0.4f, 1);
    pen.width(3);
    pen.draw(kOfxDrawPrimitiveLines, {{p.trackX0, y}, {p.trackX1, y}});
    const double kx = p.trackX0 + knobShare(f.fill) * (p.trackX1 - p.trackX0);
    pen.colour(0.29f, 0.66f, 0.83f, 1);
    pen.box(kx - 5 * Q, y - 8 * Q, kx + 5 * Q, y + 8 * Q);
    pen.colour(0.7f, 0.72f, 0.75f, 1);
    pen.text("pull out \xC2\xB7 push in \xC2\xB7 fills " + std::to_string(roundAway(f.fill * 100)) + " %",
             q.x0 + 10 * Q, p.captionY);

    const PanelRect& m = p.mini;
    // The mini frame's thirds divide only the height above the caption band. With fh = 90 and a
    // caption fraction of 0.1, usable is 81 and the horizontal lines fall 27 and 54 below the top.
    const double fw = m.x1 - m.x0, fh = m.y1 - m.y0, top = m.y1, usable = (1 - f.captionFraction) * fh;
    pen.colour(0.75f, 0.78f, 0.82f, 1);
    pen.width(1.25f);
    pen.outline(m.x0, m.y0, m.x1, m.y1);
    pen.colour(0.45f, 0.47f, 0.5f, 0.9f);
    pen.width(1);
    for (const double third : {1.0 / 3, 2.0 / 3}) {
      const double x = m.x0 + fw * third;
      pen.draw(kOfxDrawPrimitiveLines, {{x, top}, {x, top - usable}});
      pen.draw(kOfxDrawPrimitiveLines, {{m.x0, top - usable * third}, {m.x1, top - usable * third}});
    }
    if (f.captionFraction > 0.001) pen.draw(kOfxDrawPrimitiveLines, {{m.x0, top - usable}, {m.x1, top - usable}});
    const double cx = m.x0 + fw * f.centreX, cy = top - fh * f.centreY;
    // The subject may reach past the frame, so its box is clipped to the mini frame and left out
    // when nothing remains inside.
    const double sx0 = std::max(cx - fw * f.halfW, m.x0), sx1 = std::min(cx + fw * f.halfW, m.x1);
    const double sy0 = std::max(cy - fh * f.halfH, m.y0), sy1 = std::min(cy + fh * f.halfH, m.y1);
    if (sx1 > sx0 && sy1 > sy0) {
      pen.colour(0.29f, 0.66f, 0.83f, 0.25f);
      pen.box(sx0, sy0, sx1, sy1);
      pen.colour(0.29f, 0.66f, 0.83f, 1);
      pen.width(2);
      pen.outline(sx0, sy0, sx1, sy1);
    }
    pen.colour(0.29f, 0.66f, 0.83f, 1);
    pen.width(1);
    pen.draw(kOfxDrawPrimitiveLines, {{cx - 4 * Q, cy}, {cx + 4 * Q, cy}, {cx, cy - 4 * Q}, {cx, cy + 4 * Q}});
  }

  const std::vector<std::string> lines = host.messageLines();
  pen.colour(1, 0.75f, 0.2f, 1);
  // At most six lines are drawn, so a long list cannot run down over the whole picture.
  for (size_t k = 0; k < lines.size() && k < 6; ++k) pen.text(lines[k], 12 * Q, H - (18.0 * double(k) + 24) * Q);
  const std::string notes = filmNotesText(host.scenePath());
  if (!notes.empty()) {
    pen.colour(0.78f, 0.78f, 0.78f, 0.55f);
    pen.text(notes, 12 * Q, 10 * Q);
  }
  return true;
}

// Stores the old values of the given keys and the item's identity for the undo record. Callers set
// the mode before calling, because a failure puts it back to None; the other order would leave a
// drag running without its old values.
bool FilmViewer::snapshot(FilmViewerHost& host, const FilmItemAddress& address, const std::vector<std::string>& keys) {
  std::string error;
  if (filmItemSnapshot(host.scenePath(), address, keys, state_.before, state_.identity, error)) return true;
  // Without the film's values at the pen down the move could never be
  // undone: no drag starts.
  state_.mode = FilmDragMode::None;
  state_.moved = false;
  host.setLastMove("NOT moving: " + error);
  return false;
}

bool FilmViewer::pickOverlay(FilmViewerHost& host, double time, double Q, double W, double H, double px, double py) {
  const FilmOverlayFrame frame = host.frameForOverlay(time, int(W), int(H));
  if (!shown(frame)) return false;
  const sl::World& film = *frame.film;
  FilmViewerState& s = state_;
  s.downX = px, s.downY = py;
  s.moved = false;
  // Clearing the mode before asking for the side stops a lock from an earlier drag from deciding
  // it.
  s.mode = FilmDragMode::None;
  s.downScale = Q;
  const int side = shotPanelSide(frame, W, H, Q);
  const ShotPanel p = shotPanelLayout(frame, W, H, Q, side);
  // Set after the side is chosen, so this pen down does not extend the hold for its own hit test.
  s.lastPenTime = now();

  if (p.valid && p.panel.contains(px, py)) {
    const ShotFraming& f = p.framing;
    s.lockedSide = p.left ? 1 : 0;
    s.shotFileIndex = f.shotFileIndex;
    const double g = 4 * Q;
    const FilmItemAddress shot{true, 0, f.shotFileIndex};
    // The order of these tests settles overlaps: the orbit ball wins over the buttons, and the
    // buttons over the track, whose grab zone reaches 8 Q past both ends.
    if (p.staged && std::hypot(px - p.orbitX, py - p.orbitY) <= p.orbitR + g) {
      shotAngles(film, f.shotIndex, s.startA, s.startB);
      s.mode = FilmDragMode::Orbit;
      snapshot(host, shot, {"yaw", "pitch"});
    } else if (p.pullOut.contains(px, py, g) || p.pushIn.contains(px, py, g)) {
      // One press scales the fill by 1.12 either way, rounded to hundredths: 0.6 becomes 0.67
      // pushing in or 0.54 pulling out. The target is fixed here, so moving the pen afterwards
      // does not change it.
      const double factor = px >= p.pushIn.x0 - g ? 1.12 : 1 / 1.12;
      s.startA = double(roundAway(std::clamp(f.fill * factor, 0.1, 1.2) * 100)) / 100;
      s.mode = FilmDragMode::FillStep;
      // The press alone counts as a move, since dropFilmItem writes nothing while moved is false.
      if (snapshot(host, shot, {"fill"})) s.moved = true;
    } else if (px >= p.trackX0 - 8 * Q && px <= p.trackX1 + 8 * Q && std::fabs(py - p.rowY) <= 12 * Q) {
      s.sliderX0 = p.trackX0;
      s.sliderWidth = std::max(p.trackX1 - p.trackX0, 1.0);
      s.mode = FilmDragMode::FillSlider;
      if (snapshot(host, shot, {"fill"})) {
        s.moved = true;
        // A press on the track brings the knob to the pen at once, without waiting for pen
        // movement.
        dragFilmItemTo(host, px, py, false);
      }
    } else if (p.mini.contains(px, py, g)) {
      const PanelRect& m = p.mini;
      s.mode = FilmDragMode::SubjectPlace;
      s.frameX = m.x0;
      s.frameTop = m.y1;
      s.frameW = m.x1 - m.x0;
      s.frameH = m.y1 - m.y0;
      s.captionFraction = f.captionFraction;
      s.startA = f.atX, s.startB = f.atY;
      const double cx = s.frameX + s.frameW * f.centreX, cy = s.frameTop - s.frameH * f.centreY;
      const double hw = s.frameW * f.halfW, hh = s.frameH * f.halfH;
      const bool onSubject = px >= cx - hw - g && px <= cx + hw + g && py >= cy - hh - g && py <= cy + hh + g;
      // Holding the subject off its centre keeps that offset, so it doesn't jump to the pen. With
      // the centre at 50, the pen at 44 and a frame width of 100, grabX is 0.06. A press elsewhere
      // leaves the offset at zero and moves the subject there immediately.
      s.grabX = onSubject ? (cx - px) / s.frameW : 0;
      // The vertical share is of the height above the captions, as in dragFilmItemTo. The floor of
      // 0.2 keeps a tall caption band from making the divisor tiny.
      s.grabY = onSubject ? (py - cy) / (std::max(1 - s.captionFraction, 0.2) * s.frameH) : 0;
      if (snapshot(host, shot, {"at"}) && !onSubject) {
        s.moved = true;
        dragFilmItemTo(host, px, py, false);
      }
    }
    // A pen down anywhere on the panel is used up, even between its controls, so items behind it
    // aren't picked.
    return true;
  }

  int winner = -1;
  double best = 1e300, l = 0, b = 0, r = 0, t = 0;
  const size_t items = std::min(frame.drawList.layerBoxes.size(), film.layers.size());
  for (size_t i = 0; i < items; ++i) {
    if (film.layers[i].hidden || !filmOverlayItemBox(frame, int(i), W, H, l, b, r, t)) continue;
    if (px < l || px > r || py < b || py > t) continue;
    // The smallest box under the pen wins, so a small item in front of a large one can be reached.
    // Negative depth multiplies the area by 1000: a 100 by 100 box then counts as 10,000,000 and
    // loses to a full 1920 by 1080 one. On a tie the earlier layer stays.
    const double area = (r - l) * (t - b) * (film.layers[i].depth < 0 ? 1000 : 1);
    if (area < best) best = area, winner = int(i);
  }
  s.selectedItem = winner;
  if (winner < 0) {
    host.setLastMove("");
    return false;
  }
  const sl::Layer& layer = film.layers[size_t(winner)];
  // A pinned item can be selected but not dragged, so the mode stays None.
  if (layer.screenFixed) {
    host.setLastMove("The " + title(film, winner) + " is pinned to the screen (move it in the editor)");
    return true;
  }
  s.mode = FilmDragMode::Piece;
  s.startA = layer.x, s.startB = layer.y;
  // Viewer units per frame pixel, as the frame may be rendered at another width than the project.
  const double kx = W / std::max(frame.width, 1);
  if (!frame.drawList.stage) {
    // Film units per viewer unit on a flat film. With a view scale of 2 and kx of 2 this is 0.25,
    // so dragging 40 viewer units moves the item 10.
    s.unitsPerView = 1 / std::max(frame.drawList.view.scaleFactor() * kx, 0.000000001);
  } else {
    s.unitsPerView = 1;
    // On a stage the scale depends on the camera and the layer's place, so it is measured: two
    // points 100 layer units apart are projected and their distance compared. If they land 50
    // pixels apart with kx of 2, one viewer unit is one layer unit. The ratio is taken once, at
    // the pen down, and stays 1 if either point can't be projected.
    const deduv::V3 p0 = sl::stagePointOnLayer(film, winner, frame.filmTime, {layer.x, layer.y});
    const deduv::V3 p1 = sl::stagePointOnLayer(film, winner, frame.filmTime, {layer.x + 100, layer.y});
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (sl::projectStagePoint(frame.drawList.shotCamera, frame.width, frame.height, p0, x0, y0) &&
        sl::projectStagePoint(frame.drawList.shotCamera, frame.width, frame.height, p1, x1, y1))
      s.unitsPerView = 100 / std::max(std::hypot(x1 - x0, y1 - y0) * kx, 0.000001);
  }
  // "side" is saved along with "at" because writing a move may erase it.
  if (!snapshot(host, {false, layer.labelItem, layer.number}, {"at", "side"})) return true;
  host.setLastMove("Selected the " + title(film, winner) + ": drag to move it");
  return true;
}

bool FilmViewer::dragFilmItem(FilmViewerHost& host, double px, double py) {
  if (state_.mode == FilmDragMode::None) return false;
  // Less than 2 units of travel counts as a click, so selecting an item doesn't nudge it. Once
  // moved is set the threshold no longer applies, and the pen can return to its start.
  if (!state_.moved && std::fabs(px - state_.downX) + std::fabs(py - state_.downY) < 2) return true;
  state_.moved = true;
  dragFilmItemTo(host, px, py, false);
  return true;
}

bool FilmViewer::dropFilmItem(FilmViewerHost& host, double px, double py) {
  if (state_.mode == FilmDragMode::None) return false;
  // The final write must come before the mode is cleared, because the value, the address and the
  // keys all depend on it.
  if (state_.moved) dragFilmItemTo(host, px, py, true);
  state_.mode = FilmDragMode::None;
  state_.lockedSide = -1;
  state_.lastPenTime = now();
  return true;
}

// Finds the file address of what is being dragged. A selection beyond the current layer list gives
// number -1.
FilmItemAddress FilmViewer::draggedAddress(FilmViewerHost& host) const {
  if (state_.mode != FilmDragMode::Piece) return {true, 0, state_.shotFileIndex};
  const auto film = plainFilm(host.scenePath());
  if (state_.selectedItem < 0 || size_t(state_.selectedItem) >= film->layers.size()) return {false, 0, -1};
  const sl::Layer& l = film->layers[size_t(state_.selectedItem)];
  return {false, l.labelItem, l.number};
}

// These lists must match the keys pickOverlay gave to snapshot for the same mode, or the recorded
// move would name other keys than the ones saved. The default serves both fill modes.
std::vector<std::string> FilmViewer::draggedKeys() const {
  switch (state_.mode) {
    case FilmDragMode::Piece: return {"at", "side"};
    case FilmDragMode::Orbit: return {"yaw", "pitch"};
    case FilmDragMode::SubjectPlace: return {"at"};
    default: return {"fill"};
  }
}

// Turns a pen position into one or two film values, a and b, whose meaning depends on the mode.
// Piece and Orbit work from the total offset since the pen down, so rounding doesn't build up and
// skipped positions don't matter.
void FilmViewer::dragFilmItemTo(FilmViewerHost& host, double x, double y, bool final) {
  FilmViewerState& s = state_;
  const double dx = x - s.downX, dy = y - s.downY;
  double a = 0, b = 0;
  switch (s.mode) {
    case FilmDragMode::Piece:
      a = std::round(s.startA + dx * s.unitsPerView);
      // Layer y grows downwards and viewer y upwards, so dy is subtracted.
      b = std::round(s.startB - dy * s.unitsPerView);
      break;
    case FilmDragMode::SubjectPlace: {
      a = (x - s.frameX) / s.frameW + s.grabX;
      b = (s.frameTop - y) / (std::max(1 - s.captionFraction, 0.2) * s.frameH) + s.grabY;
      // Clamped, then snapped, then rounded to thousandths: 0.35 is within 0.03 of a third and is
      // written as 0.333.
      a = double(roundAway(snapToThirds(std::clamp(a, 0.05, 0.95)) * 1000)) / 1000;
      b = double(roundAway(snapToThirds(std::clamp(b, 0.05, 0.95)) * 1000)) / 1000;
      break;
    }
    case FilmDragMode::FillSlider: {
      const double t = std::clamp((x - s.sliderX0) / s.sliderWidth, 0.0, 1.0);
      // The halfway point of the track gives 0.1 times the root of 12, written as 0.35.
      a = double(roundAway(0.1 * std::exp(t * std::log(1.2 / 0.1)) * 100)) / 100;
      break;
    }
    case FilmDragMode::FillStep: a = s.startA; break;
    case FilmDragMode::Orbit: {
      const auto film = plainFilm(host.scenePath());
      const sl::Kit& kit = film->kit;
      // Dividing by the pixel scale from the pen down keeps the turning rate the same at any zoom:
      // at scale 1, 100 units sideways turn 45 degrees, and 100 units up lower the pitch by 18.
      const double k = std::max(s.downScale, 0.000001);
      a = std::clamp(s.startA + dx * 0.45 / k, kit.cameraYaw - kit.maxYaw, kit.cameraYaw + kit.maxYaw);
      b = std::clamp(s.startB - dy * 0.18 / k, kit.minPitch, kit.maxPitch);
      a = double(roundAway(a * 10)) / 10;
      b = double(roundAway(b * 10)) / 10;
      break;
    }
    default: break;
  }
  const int64_t t = now();
  // A skipped position is simply dropped; the next write or the drop brings the file up to date.
  if (!final && t - s.lastWriteTime < kWriteEveryNs) return;
  s.lastWriteTime = t;
  std::string error, message, after;
  const bool ok = writeFilmMove(host, a, b, error, message, after);
  if (!final) {
    host.setLiveDrag("v1drag " + std::to_string(host.nextSerial()));
    return;
  }
  // A drag gives one undo record, made at the drop from the pen-down values and the final ones,
  // however many writes came between. Nothing is recorded when the text is unchanged.
  if (ok && after != s.before) {
    FilmMove move;
    move.address = draggedAddress(host);
    move.identity = s.identity;
    move.keys = draggedKeys();
    move.before = s.before;
    move.after = after;
    move.label = message;
    recordFilmMove(host.scenePath(), move);
  }
  host.setLiveDrag("v1done " + std::to_string(host.nextSerial()));
  host.setLastMove(ok ? message : "NOT written: " + error);
}

// Reads the file afresh, changes only the dragged item's keys and writes the whole document back,
// so its other content is carried over. On success, after holds the new values as JSON text and
// message the line for the user; on failure error says why.
bool FilmViewer::writeFilmMove(FilmViewerHost& host, double a, double b, std::string& error, std::string& message,
                               std::string& after) {
  const std::string path = host.scenePath();
  sl::Json document;
  if (!sl::readJsonFile(path, document, error)) return false;
  const auto film = plainFilm(path);
  sl::Json out = sl::Json::object();
  const auto pair = [](double x, double y) {
    sl::Json j = sl::Json::array();
    j.items = {sl::Json(x), sl::Json(y)};
    return j;
  };
  char buf[160];
  if (state_.mode == FilmDragMode::Piece) {
    if (state_.selectedItem < 0 || size_t(state_.selectedItem) >= film->layers.size()) {
      error = "the piece is gone";
      return false;
    }
    const sl::Layer& layer = film->layers[size_t(state_.selectedItem)];
    sl::Json* item = filmItemJson(document, {false, layer.labelItem, layer.number});
    if (!item) {
      error = "the piece isn't in the file";
      return false;
    }
    item->set("at", pair(a, b));
    if (layer.labelItem == 1 || layer.textLabel) item->erase("side");
    out.set("at", pair(a, b));
    message = "Moved the " + title(*film, state_.selectedItem) + " to " + std::to_string(long(a)) + ", " +
              std::to_string(long(b));
  } else {
    sl::Json* item = filmItemJson(document, {true, 0, state_.shotFileIndex});
    if (!item) {
      error = "the shot isn't in the file";
      return false;
    }
    // The shot's place in the film counted from 1, which can differ from its index in the file.
    const int number = shotNumberOf(*film, state_.shotFileIndex);
    if (state_.mode == FilmDragMode::SubjectPlace) {
      item->set("at", pair(a, b));
      out.set("at", pair(a, b));
      std::snprintf(buf, sizeof buf, "Shot %d: its subject sits at %ld %%, %ld %% of the frame", number,
                    roundAway(a * 100), roundAway(b * 100));
    } else if (state_.mode == FilmDragMode::FillSlider || state_.mode == FilmDragMode::FillStep) {
      item->set("fill", sl::Json(a));
      out.set("fill", sl::Json(a));
      std::snprintf(buf, sizeof buf, "Shot %d: the subject fills %ld %% of the frame", number, roundAway(a * 100));
    } else {
      item->set("yaw", sl::Json(a));
      item->set("pitch", sl::Json(b));
      out.set("yaw", sl::Json(a));
      out.set("pitch", sl::Json(b));
      std::snprintf(buf, sizeof buf, "Shot %d: round %ld\xC2\xB0 \xC2\xB7 looks down %ld\xC2\xB0", number,
                    roundAway(a - film->kit.cameraYaw), roundAway(b));
    }
    message = buf;
  }
  after = sl::jsonText(out);
  if (!writeFilmText(path, document, error)) return false;
  // Reached only after the file is written, so a failed write leaves the counters and the host's
  // hold as they were.
  sl::bumpWorldGeneration();
  bumpFilmEditCount();
  host.clearHold();
  return true;
}

}  // namespace world
