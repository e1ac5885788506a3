// Signs behind lettering: a board on a post, a banner on poles or cords, a
// flag on a pole, a plaque, a scroll and a painted band. Measures are the
// text's units: the text spans (0, 0) to (w, h) at letter size s.
#include "film/frames/sign_painter.h"

#include <algorithm>

#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/layer_painter.h"
#include "film/frames/role_color.h"
#include "film/frames/text_paint_hooks.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using frame_helpers::roundRect;
using frame_helpers::mixColor;

// The board around the text and what the shapes need besides.
struct Sign {
  // These references last only for the drawSign call that builds the Sign.
  const World& film;
  const Layer& layer;
  PathEmitter emit;
  double s, w, h;
  double e, o, d, c, m;  // board left, right, top, bottom, middle height
  double groundY;
  RGBA board;
  SignPost post;

  // Posts reach the ground when it lies far enough below the board.
  bool groundBelow() const { return groundY > c + 0.3 * s; }
  // With s = 40 and the board's bottom at 60, the ground must lie below 72 to count; otherwise the
  // post ends at the fallback.
  double downTo(double fallback) const { return groundBelow() ? groundY : fallback; }
  RGBA role(const std::string& fallbackRole, const char* key) const {
    return resolveRoleColor(film, layer.role.empty() ? fallbackRole : layer.role, key, false);
  }
};

// The post goes into the list before the board, so the board covers its upper end.
void drawBoardSign(const Sign& g) {
  const double s = g.s;
  // front() needs an entry, so this kind must stay one that signGroundPosts knows.
  const SignPostLine post = signGroundPosts("sign", g.w, g.h, s).front();
  drawSignPost(g.emit, g.post, post.x, post.top, g.downTo(g.c + 1.6 * s));
  const std::string& shape = g.film.kit.labelShape;
  std::shared_ptr<Path> board;
  if (shape == "plank" || shape == "cut") {
    board = std::make_shared<Path>();
    // The corners are shifted by unequal amounts, so the board looks roughly cut instead of
    // square.
    board->moveTo(g.e, g.d + 0.1 * s);
    board->lineTo(g.o - 0.05 * s, g.d);
    board->lineTo(g.o, g.c - 0.08 * s);
    board->lineTo(g.e + 0.06 * s, g.c);
    board->close();
  } else if (shape == "tablet") {
    // The top rises by 0.25 s and the height grows by as much, which leaves the bottom edge at c.
    board = roundRect(g.e, g.d - 0.25 * s, g.o - g.e, g.c - g.d + 0.25 * s, 0.18 * s);
  } else {
    board = roundRect(g.e, g.d, g.o - g.e, g.c - g.d, 0.28 * s);
  }
  emitPathOp(g.emit, std::move(board), g.board, 1, false, 1);
  auto nails = std::make_shared<Path>();
  nails->addEllipse(g.e + 0.32 * s, g.m, 0.08 * s, 0.08 * s);
  nails->addEllipse(g.o - 0.32 * s, g.m, 0.08 * s, 0.08 * s);
  emitPathOp(g.emit, std::move(nails), g.post.shade, 0.7, false, 1);
}

// The cloth reaches 0.5 s past the board on both sides, which leaves room for the notches of depth
// k outside the text. It hangs from cords when there is no ground to stand poles on.
void drawBanner(const Sign& g) {
  const double s = g.s, l = g.e - 0.5 * s, r = g.o + 0.5 * s, t = g.d - 0.1 * s, b = g.c + 0.1 * s;
  const double k = 0.55 * s, mid = (l + r) / 2;
  if (g.groundBelow()) {
    for (const SignPostLine& post : signGroundPosts("banner", g.w, g.h, s))
      drawSignPost(g.emit, g.post, post.x, post.top, g.groundY);
  } else {
    auto cords = std::make_shared<Path>();
    cords->moveTo(l + 0.4 * s, t);
    cords->lineTo(l + 0.9 * s, t - 3 * s);
    cords->moveTo(r - 0.4 * s, t);
    cords->lineTo(r - 0.9 * s, t - 3 * s);
    emitPathOp(g.emit, std::move(cords), g.post.shade, 0.9, true, std::max(0.08 * s, 2.0));
  }
  auto cloth = std::make_shared<Path>();
  cloth->moveTo(l, t);
  // A quadratic curve reaches half its control point's offset, so the edge sags 0.11 s in the
  // middle. The lower edge uses the same offset and keeps the cloth's height even.
  cloth->quadTo(mid, t + 0.22 * s, r, t);
  cloth->lineTo(r - k, (t + b) / 2);
  cloth->lineTo(r, b);
  cloth->quadTo(mid, b + 0.22 * s, l, b);
  cloth->lineTo(l + k, (t + b) / 2);
  cloth->close();
  emitPathOp(g.emit, std::move(cloth), g.board, 1, false, 1);
  auto seam = std::make_shared<Path>();
  seam->moveTo(l + k, t + 0.18 * s);
  seam->quadTo(mid, t + 0.38 * s, r - k, t + 0.18 * s);
  emitPathOp(g.emit, std::move(seam), g.role("warm", "shade"), 0.5, true, std::max(0.06 * s, 1.5));
}

void drawFlag(const Sign& g) {
  const double s = g.s, e = g.e, r = g.o + 0.4 * s, t = g.d - 0.1 * s, b = g.c + 0.1 * s, wave = 0.25 * s;
  const double q1 = e + 0.35 * (r - e), q2 = e + 0.65 * (r - e), pw = g.post.width;
  const SignPostLine pole = signGroundPosts("flag", g.w, g.h, s).front();
  drawSignPost(g.emit, g.post, pole.x, pole.top, g.downTo(g.c + 0.1 * s + 2.5 * s));
  auto cloth = std::make_shared<Path>();
  cloth->moveTo(e, t);
  // The top edge bends up and then down. The lower edge is drawn from right to left with the same
  // offsets at q1 and q2, so both edges wave together.
  cloth->cubicTo(q1, t - wave, q2, t + wave, r, t);
  cloth->quadTo(r + 0.18 * s, (t + b) / 2, r, b);
  cloth->cubicTo(q2, b + wave, q1, b - wave, e, b);
  cloth->close();
  emitPathOp(g.emit, std::move(cloth), g.board, 1, false, 1);
  auto knob = std::make_shared<Path>();
  // Sits on the pole's centre line, just above its top at t - 0.6 s. The place is worked out here
  // again, so it must follow the flag case of signGroundPosts.
  knob->addEllipse(e - pw / 2, t - 0.62 * s, 0.8 * pw, 0.8 * pw);
  emitPathOp(g.emit, std::move(knob), resolveRoleColor(g.film, "bronze", "body", false), 1, false, 1);
}

void drawPlaque(const Sign& g) {
  const double s = g.s;
  emitPathOp(g.emit, roundRect(g.e, g.d, g.o - g.e, g.c - g.d, 0.12 * s), g.role("bronze", "shade"), 1, false, 1);
  // The face is inset by 0.14 s on each side, hence 0.28 s off both sizes; at s = 50 a rim of 7
  // shows.
  emitPathOp(g.emit, roundRect(g.e + 0.14 * s, g.d + 0.14 * s, g.o - g.e - 0.28 * s, g.c - g.d - 0.28 * s, 0.08 * s),
             g.board, 1, false, 1);
}

void drawScroll(const Sign& g) {
  const double s = g.s;
  auto sheet = std::make_shared<Path>();
  sheet->addRect(g.e, g.d, g.o - g.e, g.c - g.d);
  emitPathOp(g.emit, std::move(sheet), g.board, 1, false, 1);
  auto rollers = std::make_shared<Path>();
  // The rollers mirror each other: each reaches 0.3 s outside the sheet and 0.2 s over it, and
  // stands out 0.2 s above and below.
  rollers->addRoundRect(g.e - 0.3 * s, g.d - 0.2 * s, 0.5 * s, g.c - g.d + 0.4 * s, 0.22 * s);
  rollers->addRoundRect(g.o - 0.2 * s, g.d - 0.2 * s, 0.5 * s, g.c - g.d + 0.4 * s, 0.22 * s);
  const RGBA wood = resolveRoleColor(g.film, "wood", "body", false);
  emitPathOp(g.emit, std::move(rollers), mixColor(g.board, wood, 0.35), 1, false, 1);
}

// A highlight band under the last line; the hand-drawn look letters a
// painted name its own way.
void drawPaintedBand(const Sign& g) {
  if (g.film.kit.drawing.on) return;
  const double s = g.s;
  emitPathOp(g.emit, roundRect(-0.2 * s, g.h + 0.18 * s, g.w + 0.4 * s, 0.16 * s, 0.08 * s), g.role("warm", "body"),
             0.8, false, 1);
}

}  // namespace

// Appends one op under the emitter's transform and tag. alphaFactor multiplies the emitter's
// alpha, so 0.8 on a sign at 0.5 gives 0.4.
void emitPathOp(const PathEmitter& emitter, std::shared_ptr<const Path> path, const RGBA& color, double alphaFactor,
                bool stroke, double width) {
  DrawOp op;
  op.path = std::move(path);
  op.xf = emitter.transform;
  op.color = color;
  op.opacity = alphaFactor * emitter.alpha;
  op.tag = emitter.tag;
  op.stroke = stroke;
  op.width = width;
  emitter.list.ops.push_back(std::move(op));
}

// The layer's own role wins over the kit's board role.
RGBA signBoardColor(const Layer& layer, const World& film, const std::string& boardRole) {
  if (!layer.role.empty()) return resolveRoleColor(film, layer.role, "body", false);
  // These three words pick colours of the kit itself, which resolveRoleColor selects by key and
  // not by role.
  if (boardRole == "deduv" || boardRole == "ink" || boardRole == "accent")
    return resolveRoleColor(film, "neutral", boardRole, false);
  return resolveRoleColor(film, boardRole, "body", false);
}

// At least 6 wide: size 10 gives 6, size 50 gives 16. drawSign and the flag's pole place both use
// it, so the pole stays flush with the cloth.
double signPostWidth(double size) { return std::max(6.0, 0.32 * size); }

// Gives each post's centre x and top y in the text's units. The board edges are worked out as in
// drawSign and the banner's as in drawBanner; a change to one must be made in the other, or posts
// and boards part.
std::vector<SignPostLine> signGroundPosts(const std::string& kind, double w, double h, double size) {
  const double s = size, e = -0.62 * s, o = w + 0.62 * s, d = -0.5 * s, c = h + 0.5 * s;
  // The post starts at the board's middle height: w = 200, h = 40 and size 40 give x 100 and top
  // 20.
  if (kind == "sign") return {{w / 2, (c + d) / 2}};
  if (kind == "banner") {
    const double l = e - 0.5 * s, r = o + 0.5 * s, t = d - 0.1 * s;
    return {{l + 0.1 * s, t - 0.7 * s}, {r - 0.1 * s, t - 0.7 * s}};
  }
  if (kind == "flag") return {{e - signPostWidth(s) / 2, d - 0.1 * s - 0.6 * s}};
  // Other kinds stand on no posts.
  return {};
}

void drawSignPost(const PathEmitter& emitter, const SignPost& post, double x, double top, double bottom) {
  const double pw = post.width;
  auto body = std::make_shared<Path>();
  body->addRect(x - pw / 2, top, pw, bottom - top);
  emitPathOp(emitter, std::move(body), post.body, 1, false, 1);
  auto side = std::make_shared<Path>();
  // The shaded strip runs from 0.12 to 0.5 of the width right of centre, so it ends flush with the
  // post's edge.
  side->addRect(x + 0.12 * pw, top, 0.38 * pw, bottom - top);
  emitPathOp(emitter, std::move(side), post.shade, 0.8, false, 1);
}

void drawSign(const PaintContext& context, const std::string& kind, const Affine& transform, double w, double h,
              double size, double groundY, double alpha, int layer, const Layer& l) {
  using Painter = void (*)(const Sign&);
  // Stays null for an unknown kind, which then draws nothing.
  Painter paint = nullptr;
  if (kind == "sign") paint = drawBoardSign;
  if (kind == "banner") paint = drawBanner;
  if (kind == "flag") paint = drawFlag;
  if (kind == "plaque") paint = drawPlaque;
  if (kind == "scroll") paint = drawScroll;
  if (kind == "painted") paint = drawPaintedBand;
  if (!paint) return;
  const World& film = context.world;
  const Kit& kit = film.kit;
  const double s = size;
  Sign g{film, l, PathEmitter{transform, alpha, layer, context.list}, s, w, h, -0.62 * s, w + 0.62 * s, -0.5 * s,
         h + 0.5 * s, 0, groundY, signBoardColor(l, film, kit.board), SignPost{}};
  // The middle height and the post are filled in after the braces and must be set before paint
  // runs, since the painters read them.
  g.m = (g.c + g.d) / 2;
  g.post.width = signPostWidth(s);
  g.post.body = resolveRoleColor(film, kit.post, "body", false);
  g.post.shade = resolveRoleColor(film, kit.post, "shade", false);
  paint(g);
}

}  // namespace sl
