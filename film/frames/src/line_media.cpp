// Line media: the ink of the hand-drawn look and its texture defaults.
#include "film/frames/line_media.h"

#include <string>

#include "film/document/draw_plans.h"
#include "film/document/drawing_look.h"
#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "film/frames/part_paint_hooks.h"
#include "film/vector/draw_op.h"

namespace sl {

namespace {

// Turns a drawing look's ink name into a medium number with texture settings and writes them onto
// a stroke's draw op. Settings are resolved first, then scaled for lighter strokes, then copied to
// the op along with a fade. A look whose ink names no medium skips the texture and only fades the
// op.
struct MediumDefaults {
  float pressure, blobs, streaks, dust, grain, seeThrough;
};

// By medium number: none, graphite, marker, chalk.
constexpr MediumDefaults kDefaults[4] = {
    {0, 0, 0, 0, 0, 0},
    {0.8f, 0, 0, 0, 0.85f, 0.1f},
    {0.3f, 0.6f, 0.55f, 0, 0.1f, 0.12f},
    {0.5f, 0, 0.4f, 0.5f, 0.8f, 0.05f},
};

// A negative value means unset, so an explicit 0 switches a texture off instead of picking the
// default.
float given(double value, float fallback) { return value >= 0 ? float(value) : fallback; }

}  // namespace

LineMedia lineMediaStyle(const DrawingLook& look) {
  LineMedia m;
  // This number also picks the row of kDefaults, so both must keep the same order.
  m.medium = look.ink == "graphite" ? 1 : look.ink == "marker" ? 2 : look.ink == "chalk" ? 3 : 0;
  const MediumDefaults& d = kDefaults[m.medium];
  m.pressure = given(look.pressure, d.pressure);
  m.blobs = given(look.blobs, d.blobs);
  m.streaks = given(look.streaks, d.streaks);
  m.dust = given(look.dust, d.dust);
  m.grain = given(look.grain, d.grain);
  m.seeThrough = given(look.seeThrough, d.seeThrough);
  m.darkness = float(look.darkness);
  return m;
}

void markStrokeMedium(DrawOp& op, const LineMedia& media) {
  op.strokeStyle = media.medium;
  op.styleParams[0] = media.pressure;
  op.styleParams[1] = media.blobs;
  op.styleParams[2] = media.streaks;
  op.styleParams[3] = media.dust;
  op.styleParams[4] = media.darkness;
  op.styleParams[5] = media.grain;
  // Multiplies the opacity already there, so marking an op twice fades it twice.
  op.opacity *= 1 - 0.45 * media.seeThrough;
}

void applyLineMedia(const World& film, const PartPlan* entry, DrawOp& op, double media) {
  op.seed = entry ? std::int32_t(entry->seed) : 0;
  LineMedia style = lineMediaStyle(film.kit.drawing);
  if (style.medium == 0) {
    // Lighter strokes (construction, scribbles) fade without a medium.
    if (media < 1) op.opacity *= 0.35 + 0.65 * media;
    return;
  }
  // Even at media 0 a stroke keeps 45% of its darkness; at 0.5 it keeps 0.725 of it.
  style.darkness = float((0.45 + 0.55 * media) * style.darkness);
  markStrokeMedium(op, style);
}

void applyLineMedia(const PaintContext& context, DrawOp& op, double media) {
  applyLineMedia(context.world, nullptr, op, media);
}

}  // namespace sl
