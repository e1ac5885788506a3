// The three ways a component painter appends ops, and its number helpers.
#include <algorithm>
#include <cmath>
#include <utility>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/draw_list.h"
#include "film/vector/text_path.h"

namespace sl {

namespace {

// Turns paths, colours and the canvas's transform, opacity and tag into DrawOps appended to the
// canvas's list. baseOp sets the fields that fills, strokes and text share, multiplying the op's
// opacity by the canvas's. The add functions test canvasFull before each append and return
// silently when there is no room, so a caller that edits the last op must first check that one was
// added. The other helpers keep no state: two shape number strings, and one maps a number to a
// repeatable fraction.
DrawOp baseOp(const ComponentCanvas& canvas, std::shared_ptr<const Path> path, RGBA color, double opacity) {
  DrawOp op;
  op.path = std::move(path);
  op.xf = canvas.transform;
  op.color = color;
  op.opacity = opacity * canvas.opacity;
  op.tag = canvas.tag;
  return op;
}

}  // namespace

bool canvasFull(const ComponentCanvas& canvas) { return canvas.list.ops.size() >= canvas.opLimit; }

void addFillOp(const ComponentCanvas& canvas, std::shared_ptr<const Path> path, RGBA color, double opacity,
               bool evenOdd) {
  if (canvasFull(canvas)) return;
  DrawOp op = baseOp(canvas, std::move(path), color, opacity);
  op.evenOdd = evenOdd;
  canvas.list.ops.push_back(std::move(op));
}

void addStrokeOp(const ComponentCanvas& canvas, std::shared_ptr<const Path> path, RGBA color, double width,
                 double opacity, double dashOn, double dashOff) {
  if (canvasFull(canvas)) return;
  DrawOp op = baseOp(canvas, std::move(path), color, opacity);
  op.stroke = true;
  op.width = width;
  // A dash needs both lengths positive; the usual 0, 0 leaves the op's own defaults in place.
  if (dashOn > 0 && dashOff > 0) {
    op.dashOn = dashOn;
    op.dashOff = dashOff;
  }
  canvas.list.ops.push_back(std::move(op));
}

void addTextOp(const ComponentCanvas& canvas, const std::string& text, double size, double x, double y, RGBA color,
               int align, double opacity, bool plainFont) {
  if (text.empty() || canvasFull(canvas)) return;
  // Without lettered there is no point budget. With it a text goes in whole or not at all: when
  // 100 points are left, one of 120 is dropped and a later one of 80 still fits.
  if (canvas.lettered) {
    const std::uint64_t room = kComponentTextPoints - *canvas.lettered;
    const std::uint64_t points = textOutlinePoints(text, room);
    if (points > room) return;
    *canvas.lettered += points;
  }
  const Kit& kit = canvas.world.kit;
  const int kind = plainFont ? 0 : kit.bodyFont;
  const TextShape shape = buildTextPath(text, kind, size, align, kit.upperCase, 0.55);
  // x is the right edge, centre or left edge for align above, at or below 0: a width of 80 at x =
  // 200 starts at 120, 160 or 200.
  const double left = align > 0 ? x - shape.width : align == 0 ? x - shape.width * 0.5 : x;
  DrawOp op = baseOp(canvas, shape.path, color, opacity);
  op.xf = canvas.transform * Affine::translation(left, y - shape.height * 0.5);
  op.glyph = true;
  if (shape.handDrawn) {
    op.stroke = true;
    op.width = shape.strokeWidth;
    canvas.list.ops.push_back(std::move(op));
    return;
  }
  // Filled lettering reads thin: a hairline of its own colour thickens it.
  DrawOp weight = op;
  weight.stroke = true;
  weight.width = size * 0.035;
  canvas.list.ops.push_back(std::move(op));
  if (!canvasFull(canvas)) canvas.list.ops.push_back(std::move(weight));
}

std::string formatFixed(double x, int decimals) {
  // In the C locale: groupThousands splits at the point.
  std::string s = fixedText(x, std::clamp(decimals, 0, 4));
  // -0.004 at two decimals would read "-0.00"; the sign goes when only zeros follow it.
  if (!s.empty() && s[0] == '-' &&
      std::all_of(s.begin() + 1, s.end(), [](char c) { return c == '0' || c == '.'; }))
    s.erase(0, 1);
  return s;
}

std::string groupThousands(const std::string& number) {
  const std::size_t point = number.find('.');
  std::string whole = number.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : number.substr(point);
  std::string sign;
  // The sign is set aside so that it isn't counted as a digit: "-123" would otherwise become
  // "-,123".
  if (!whole.empty() && whole[0] == '-') {
    sign = "-";
    whole.erase(0, 1);
  }
  std::string grouped;
  grouped.reserve(whole.size() + whole.size() / 3);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return sign + grouped + fraction;
}

double hash01(double x) {
  const double v = std::sin(x * 12.9898 + 78.233) * 43758.5453;
  const double f = v - std::floor(v);
  return f < 1 ? f : 0;  // a tiny negative v rounds up to 1
}

}  // namespace sl
