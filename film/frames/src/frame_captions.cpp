// The burned-in caption of the moment: the film's caption line shaped in the
// caption lettering, shrunk to fit 94 % of the width, on a rounded back box
// (or with a dark rim when the kit's back is clear), fading in and out over
// 0.12 s.
#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/world.h"
#include "film/frames/pass_hooks.h"
#include "film/vector/text_path.h"

namespace sl {

namespace {

constexpr double kCaptionFade = 0.12;
constexpr double kWidthShare = 0.94;

const Caption* captionAt(const World& film, double t) {
  for (const Caption& c : film.captions)
    if (c.start <= t && t < c.end) return &c;
  return nullptr;
}

}  // namespace

void drawCaptions(const World& film, double t, int width, int height, const Affine& screen, DrawList& list) {
  if (film.captionsMode != 1) return;
  const Caption* line = captionAt(film, t);
  if (!line || line->text.empty()) return;
  const Kit& kit = film.kit;
  const int kind = kit.captionsFont >= 0 ? kit.captionsFont : kit.bodyFont;
  const double w = width, h = height;
  const bool portrait = h > w;
  double sizeShare = kit.captionsSize;
  if (portrait) sizeShare *= 1.3 * w / h;
  double m = h * sizeShare;
  if (!(m > 0) || !std::isfinite(m)) return;
  const double a = std::min(std::clamp((t - line->start) / kCaptionFade, 0.0, 1.0), std::clamp((line->end - t) / kCaptionFade, 0.0, 1.0));

  TextShape shape = buildTextPath(line->text, kind, m, 0, false, 0.55);
  const double span = 2 * 0.7 * m + shape.width;
  if (span > kWidthShare * w) {
    // Shrunk, never cut: the box with its margins spans 94 % of the width.
    m *= kWidthShare * w / span;
    shape = buildTextPath(line->text, kind, m, 0, false, 0.55);
  }
  if (!shape.path) return;

  const double px = 0.7 * m, py = 0.45 * m;
  double b = kit.captionsMargin;
  if (portrait) b = std::max(b, 0.2);
  double y = (1 - b) * h - py - shape.height;
  const double raise = kit.captionsPosition;
  if (raise > 0) y += ((portrait ? 0.12 : b) * h + py - y) * raise;
  const double x = (w - shape.width) / 2;
  const Affine placed = screen * Affine::translation(x, y);
  const std::shared_ptr<const Path> text = shape.path;

  const RGBA back = kit.captionsBacking;
  if (back.a > 0.01f) {
    auto box = std::make_shared<Path>();
    box->addRoundRect(x - px, y - py, shape.width + 2 * px, shape.height + 2 * py, py);
    DrawOp op;
    op.path = std::move(box);
    op.xf = screen;
    op.color = {back.r, back.g, back.b, 1};
    op.opacity = back.a * a;
    op.paintClass = kPaintFrameOverlay;
    op.feather = 0;
    list.ops.push_back(std::move(op));
  } else {
    DrawOp rim;
    rim.path = text;
    rim.xf = placed;
    rim.stroke = true;
    rim.width = 0.22 * m;
    rim.color = {0.05f, 0.05f, 0.08f, 1};
    rim.opacity = 0.75 * a;
    rim.paintClass = kPaintFrameOverlay;
    list.ops.push_back(std::move(rim));
  }

  DrawOp ink;
  ink.path = text;
  ink.xf = placed;
  ink.color = kit.captionsInk;
  ink.opacity = a;
  ink.paintClass = kPaintFrameOverlay;
  if (shape.handDrawn) {
    ink.stroke = true;
    ink.width = shape.strokeWidth;
  }
  list.ops.push_back(ink);
  if (!shape.handDrawn && kind == 0) {
    // A slight bolding of the plain lettering.
    ink.stroke = true;
    ink.width = 0.03 * m;
    list.ops.push_back(std::move(ink));
  }
}

}  // namespace sl
