// The "clock" component: a clock face whose hands follow "time", a stopwatch
// whose second hand sweeps from the layer's appear, or a wall calendar whose
// top page flips over as "page" grows.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_clock.h"
#include "film/frames/component_painters.h"
#include "paint_shapes.h"

namespace sl {

namespace {

// Angles on the dial start at twelve and run clockwise, as y points down: 0 gives (0, -1) and a
// quarter turn gives (1, 0), three o'clock.
V2 dialDirection(double angle) { return {std::sin(angle), -std::cos(angle)}; }

std::shared_ptr<Path> circle(double x, double y, double r) {
  auto p = std::make_shared<Path>();
  p->addEllipse(x, y, r, r);
  return p;
}

using frame_helpers::roundRect;

// Settled once in drawClock, so neither painter has to ask about the fill mode or the role.
struct Colors {
  RGBA mark, face, rim, accent;
};

// The whole part of "page" says which page is up and the fraction how far it has turned. Shadow,
// sheet, header, text and turning page are added in that order, so the turning page covers the
// text.
void drawCalendar(const Json& params, const ComponentCanvas& canvas, double W, double H, const Colors& c) {
  const Kit& kit = canvas.world.kit;
  const double page = numberParam(params, "page", 1);
  // The small nudge makes a page that falls just short through rounding, such as 2.9999999, count
  // as 3. The fraction is then slightly negative, which the test for the turning page rejects.
  const double pf = std::floor(page + 1e-6), frac = page - pf;
  const double x0 = 0.12 * W, y0 = 0.14 * H, w = 0.76 * W, h = 0.76 * H, r = 0.06 * w;

  addFillOp(canvas, roundRect(x0 + 6, y0 + 8, w, h, r), canvas.roleColor("neutral", "shade"), 0.6, false);
  auto sheet = roundRect(x0, y0, w, h, r);
  addFillOp(canvas, sheet, c.face, 1, false);
  addStrokeOp(canvas, sheet, kit.lineColor, std::max(kit.lineWidth, 2.0), 1, 0, 0);
  addFillOp(canvas, roundRect(x0, y0, w, 0.22 * h, r), c.accent, 1, false);

  // The label changes half way through the turn: 2.4 still shows page 2, and 2.6 shows page 3.
  const std::string text = pageLabel(params, frac > 0.5 ? pf + 1 : pf);
  // Allows about 0.68 of the size for a character and fits that into 0.8 of the sheet's width; the
  // floor of 1 covers an empty label.
  const double size = std::min(0.8 * w / std::max(0.68 * double(text.size()), 1.0), 0.3 * h);
  addTextOp(canvas, text, size, W / 2, y0 + 0.6 * h, c.mark, 0, 1, false);

  if (frac > 0.001 && frac < 0.999) {
    // The page turns about the header's lower edge, and the cosine is its foreshortened height. At
    // 0.25 it hangs down 0.55 h, at 0.5 it is edge on, and at 0.75 it stands 0.55 h above that
    // edge.
    const double cs = std::cos(frac * std::numbers::pi), a = 0.78 * h * cs;
    // Edge on, the height would be 0; it is held at 1 so that a thin line remains.
    const double hf = std::max(std::fabs(a), 1.0);
    const double top = cs >= 0 ? y0 + 0.22 * h : y0 + 0.22 * h - std::fabs(a);
    // The face colour with 6 percent of the line colour mixed in, which sets the turning page off
    // from the sheet beneath.
    const RGBA flipColor{float(0.94 * c.face.r + 0.06 * kit.lineColor.r),
                         float(0.94 * c.face.g + 0.06 * kit.lineColor.g),
                         float(0.94 * c.face.b + 0.06 * kit.lineColor.b), 1.0f};
    auto flip = roundRect(x0, top, w, hf, 6);
    addFillOp(canvas, flip, flipColor, 1, false);
    addStrokeOp(canvas, flip, kit.lineColor, std::max(0.7 * kit.lineWidth, 1.5), 1, 0, 0);
  }
}

void drawDial(const Json& params, const std::string& kind, double seconds, const ComponentCanvas& canvas, double W, double H,
              const Colors& c) {
  const double cx = W / 2, cy = H / 2, R = 0.44 * std::min(W, H);
  const V2 centre{cx, cy};
  addFillOp(canvas, circle(cx, cy, 1.08 * R), c.rim, 1, false);
  addFillOp(canvas, circle(cx, cy, R), c.face, 1, false);
  if (kind == "stopwatch")
    addFillOp(canvas, roundRect(cx - 0.14 * R, cy - 1.32 * R, 0.28 * R, 0.22 * R, 4), c.rim, 1, false);

  auto ticks = std::make_shared<Path>();
  // All sixty ticks share one path and so one stroke. They start at 0.94 R; the twelve hour ticks
  // reach in to 0.82 R and the others to 0.89 R.
  for (int i = 0; i < 60; ++i) {
    const V2 d = dialDirection(i * std::numbers::pi / 30);
    const double inner = 0.94 - (i % 5 == 0 ? 0.12 : 0.05);
    ticks->moveTo(cx + d.x * 0.94 * R, cy + d.y * 0.94 * R);
    ticks->lineTo(cx + d.x * inner * R, cy + d.y * inner * R);
  }
  addStrokeOp(canvas, ticks, c.mark, 0.018 * R, 0.8, 0, 0);

  if (kind == "clock") {
    const Json* numerals = params.find("numerals");
    // Numerals show unless the value is an explicit false.
    if (!(numerals && numerals->kind == JsonKind::Bool && !numerals->boolean)) {
      for (int i = 1; i <= 12; ++i) {
        const V2 d = dialDirection(i * std::numbers::pi / 6);
        addTextOp(canvas, std::to_string(i), 0.17 * R, cx + d.x * 0.7 * R, cy + d.y * 0.7 * R, c.mark, 0, 1, false);
      }
    }
    const double time = numberParam(params, "time", 3);
    // "time" is in hours and is not wrapped, since whole turns change nothing. At 3.5 the hour
    // hand stands at 105 degrees and the minute hand, after three and a half turns, points to six.
    addHand(canvas, centre, time / 12 * 2 * std::numbers::pi, 0.5 * R, 0.07 * R, c.mark);
    addHand(canvas, centre, time * 2 * std::numbers::pi, 0.76 * R, 0.045 * R, c.mark);
  }

  // Seconds for one full turn. Zero or less leaves out the second hand, which is what a clock gets
  // by default, while a stopwatch takes 10.
  const double sweep = numberParam(params, "sweep", kind == "stopwatch" ? 10 : 0);
  if (sweep > 0) {
    const double s = seconds / sweep;
    addHand(canvas, centre, 2 * std::numbers::pi * s, 0.84 * R, 0.025 * R, c.accent);
    if (kind == "stopwatch") {
      // Only the current lap is shaded, so the sector empties as a new one starts: after 2.25
      // turns it covers a quarter. Forty short steps stand in for the arc.
      const double lap = std::fmod(s, 1.0) * 2 * std::numbers::pi;
      auto sector = std::make_shared<Path>();
      sector->moveTo(cx, cy);
      for (int k = 0; k <= 40; ++k) {
        const V2 d = dialDirection(k * lap / 40);
        sector->lineTo(cx + d.x * 0.86 * R, cy + d.y * 0.86 * R);
      }
      sector->close();
      addFillOp(canvas, sector, c.accent, 0.18, false);
    }
  }
  // Added last, to cover the place where the hands cross.
  addFillOp(canvas, circle(cx, cy, 0.06 * R), c.mark, 1, false);
}

}  // namespace

// Pages count from 1. With "pages" set to ["Mon", "Tue"], page 2 reads "Tue", while page 3, page 0
// or an entry that is not text falls back to the number. The bounds are tested on the double,
// before it is cast to an index.
std::string pageLabel(const Json& params, double page) {
  const double k = std::floor(page);
  if (const Json* pages = params.find("pages"); pages && pages->isArray() && k >= 1 &&
                                                 k <= double(pages->items.size())) {
    const Json& word = pages->items[std::size_t(k) - 1];
    if (word.isString()) return word.text;
  }
  return formatFixed(k, 0);
}

// The angle is in radians, clockwise from twelve. The hand runs past the centre on the far side by
// 12 percent of its length, so one of length 50 has a tail of 6.
void addHand(const ComponentCanvas& canvas, V2 centre, double angle, double length, double width, RGBA color) {
  const V2 d = dialDirection(angle);
  auto hand = std::make_shared<Path>();
  hand->moveTo(centre.x - 0.12 * length * d.x, centre.y - 0.12 * length * d.y);
  hand->lineTo(centre.x + length * d.x, centre.y + length * d.y);
  addStrokeOp(canvas, hand, color, width, 1, 0, 0);
}

void drawClock(const Json& params, double t, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  double W = 0, H = 0;
  componentBox("clock", params, W, H);
  const std::string kind = textParam(params, "kind", "clock");
  const std::string role = textParam(params, "role", "");
  const bool tint = kit.fillMode == 1;
  Colors c;
  c.mark = tint ? kit.lineColor : kit.ink;
  // With fillMode 1 the role is ignored and the face takes the background colour, so the marks in
  // line colour stay visible on it. Otherwise a role tints face and rim together.
  c.face = tint ? kit.backgroundTop : !role.empty() ? canvas.roleColor(role, "light") : kit.deduv;
  c.rim = tint ? kit.lineColor : canvas.roleColor(role.empty() ? "metal" : role, "body");
  c.accent = kit.accent;

  // Without the appear clock the second hand runs from the film time.
  if (kind == "calendar") drawCalendar(params, canvas, W, H, c);
  else drawDial(params, kind, numberParam(params, "_t", t), canvas, W, H, c);

  // Added after either painter, so the label lies on top of the calendar or dial near the bottom
  // of the box.
  const std::string label = textParam(params, "label", "");
  if (!label.empty()) addTextOp(canvas, label, 0.1 * std::min(W, H), W / 2, 0.98 * H, c.mark, 0, 1, false);
}

}  // namespace sl
