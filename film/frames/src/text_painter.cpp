// The text layer painter; see text_painter.h. The colour chain is in
// text_painter_color.cpp.
#include "film/frames/text_painter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "film/document/world.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_transform.h"
#include "film/frames/role_color.h"
#include "film/frames/sign_painter.h"
#include "film/frames/stage_reach.h"
#include "film/frames/line_media.h"
#include "film/frames/text_paint_hooks.h"
#include "film/vector/text_path.h"
#include "paint_hash.h"
#include "part_outline_length.h"
#include "text_painter_color.h"
#include "film_lookups.h"

namespace sl {

namespace {

constexpr double kLineGap = 0.55;
// The filled letter fades in over the last 35 % of its writing.
constexpr double kFillFrom = 0.65;

using frame_helpers::stateOf;

// What of the text shows at the state's appear.
struct Reveal {
  std::string shown;      // what the text op letters
  bool writing = false;   // a "write" reveal is under way
  double fullWidth = 0;   // the whole text's width while writing
  std::string partial;    // shown plus the character being written; empty when none is
  std::string character;  // the character being written
  double frac = 0;        // how far that character is written
};

Reveal revealText(const std::string& text, const LayerState& s, int font, double size, bool capitals) {
  Reveal r;
  r.shown = text;
  const bool write = s.appearHow == "write", type = s.appearHow == "type";
  if (!(s.appear < 1) || (!write && !type)) return r;
  const std::vector<std::size_t> starts = characterStarts(text);
  const std::size_t n = starts.size();
  const double pos = double(n) * std::max(s.appear, 0.0);
  const std::size_t k = std::size_t(std::floor(pos));
  if (type) {
    if (k < n) r.shown = text.substr(0, starts[k]);
    return r;
  }
  r.writing = true;
  r.fullWidth = measureTextWidth(text, font, size, capitals);
  if (k < n) {
    const std::size_t end = k + 1 < n ? starts[k + 1] : text.size();
    r.frac = pos - double(k);
    r.shown = text.substr(0, starts[k]);
    r.character = text.substr(starts[k], end - starts[k]);
    r.partial = r.shown + r.character;
  }
  return r;
}

// The ground line in the text's units: the lower of where the film's ground
// meets x = 0 and x = 1 under the inverse of the text transform.
double groundInText(const World& film, const Affine& x) {
  const double ground = drawnGround(film);
  if (ground <= 0) return -1;
  const Affine inv = x.inverse();
  return std::max(inv.apply({1, ground}).y, inv.apply({0, ground}).y);
}

// Whether a board of this kind, resting where the layer rests (rest: text
// units to film units), would stand on posts that run down through a picture
// of the film: the pictures at their resting places too, so that the answer
// holds for the whole film and a banner does not swap poles for cords as
// things move.
bool postsCrossPictures(const World& film, int i, const std::string& kind, const Affine& rest, double w, double h,
                        double size) {
  const auto mapped = [](const Affine& m, double x0, double y0, double x1, double y1) {
    FilmBox box;
    for (const double x : {x0, x1})
      for (const double y : {y0, y1}) {
        const V2 p = m.apply({x, y});
        box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
      }
    return box;
  };
  const double ground = groundInText(film, rest);
  const double half = signPostWidth(size) / 2;
  std::vector<FilmBox> posts;
  for (const SignPostLine& post : signGroundPosts(kind, w, h, size))
    posts.push_back(mapped(rest, post.x - half, post.top, post.x + half, ground));
  for (std::size_t j = 0; j < film.layers.size(); ++j) {
    const Layer& other = film.layers[j];
    if (int(j) == i || other.textLabel || frame_helpers::rootOf(film, int(j)) == i) continue;
    const LocalBox b = layerBounds(film, other, nullptr);
    const FilmBox box = mapped(layerTransformAt(film, int(j), 0, false, nullptr), b.x0, b.y0, b.x0 + b.w, b.y0 + b.h);
    if (!frame_helpers::pictureToKeepClear(film, other, box.maxX - box.minX)) continue;
    for (const FilmBox& post : posts)
      if (post.minX < box.maxX && box.minX < post.maxX && post.minY < box.maxY && box.minY < post.maxY) return true;
  }
  return false;
}

// The ground line a board's posts reach, in the text's units; -1 to hang or
// stand it without the ground. A board pinned to the screen is no part of
// the set. A title the kit letters on a board keeps the posts only where
// they stand clear of the film's pictures.
double boardGround(const LayerPaintInputs& in, int i, const Affine& x, double w, double h) {
  const World& film = in.world;
  const Layer& l = film.layers[std::size_t(i)];
  if (pinnedToScreen(l)) return -1;
  const double ground = groundInText(film, x);
  if (ground < 0 || l.style != "title") return ground;
  const LocalBox box = layerBounds(film, l, nullptr);
  const Affine rest = layerTransformAt(film, i, 0, false, nullptr) * Affine::translation((box.w - w) / 2, 0);
  return postsCrossPictures(film, i, l.signStyle, rest, w, h, letteredTextSize(film, l)) ? -1 : ground;
}

// Painted or carved sign lettering: an edge behind the text op.
void finishSignLetters(const LayerPaintInputs& in, const Layer& l, const std::string& finish, double size,
                       double alpha, DrawOp& text) {
  const World& film = in.world;
  if (finish == "painted") {
    DrawOp edge = text;
    edge.stroke = true;
    edge.width = size * 0.13;
    edge.color = l.role.empty() ? in.kit.ink : resolveRoleColor(film, l.role, "shade", false);
    in.list.ops.push_back(std::move(edge));
    text.color = in.kit.deduv;
  } else if (finish == "carved") {
    const std::string& role = l.role.empty() ? in.kit.board : l.role;
    const RGBA light = resolveRoleColor(film, role, "light", false);
    DrawOp lit = text;
    lit.xf = Affine::translation(0, 0.06 * size) * text.xf;
    lit.color = {light.r + (1 - light.r) * 0.25f, light.g + (1 - light.g) * 0.25f, light.b + (1 - light.b) * 0.25f,
                 light.a + (1 - light.a) * 0.25f};
    lit.opacity = alpha * 0.9;
    in.list.ops.push_back(std::move(lit));
    RGBA shade = resolveRoleColor(film, role, "shade", false);
    shade.r *= 0.65f;
    shade.g *= 0.65f;
    shade.b *= 0.65f;
    shade.a = shade.a + (1 - shade.a) * 0.35f;
    text.color = shade;
  }
}

// The hand lettering of the hand-drawn mode takes the look's line medium,
// a seed of its own and the kit's pencil wobble.
void giveLineMedium(const LayerPaintInputs& in, const Layer& l, DrawOp& op) {
  const LineMedia media = lineMediaStyle(in.kit.drawing);
  if (media.medium != 0) {
    static constexpr float kScale[6] = {0.5f, 0.6f, 1, 0.6f, 1, 0.8f};
    const float v[6] = {media.pressure, media.blobs, media.streaks, media.dust, media.darkness, media.grain};
    op.strokeStyle = media.medium;
    for (int k = 0; k < 6; ++k) op.styleParams[k] = v[k] * kScale[k];
    op.opacity *= 1 - 0.3 * media.seeThrough;
  }
  op.seed = std::int32_t(paintHash(l.id) | 1u);
  op.pen = float(std::min(in.width, in.height) * in.kit.pencilWobble * 0.45 / 1080);
  op.penB = float(in.kit.pencilVary * 0.5);
}

void noteLetteringHeld(const LayerPaintInputs& in, int i, const char* drawnAs) {
  const Layer& l = in.world.layers[std::size_t(i)];
  in.list.noteHeld(layerWhere(i, l.id), "size", l.size, drawnAs);
}

// The layer's transform with its block held to kMostLetterSize output pixels
// on its longer side, about the block's centre: a camera brought close to
// huge letters keeps their outlines within what the rasteriser's floats
// hold, with room left for a lens or a punch on them. Ordinary letters are
// left as they are.
Affine heldLettering(const LayerPaintInputs& in, int i, const LocalBox& box, const Affine& m) {
  if (in.layout == 1 || in.list.stage) return m;
  const double perUnit = double(in.height) * m.scaleFactor() / std::max(in.list.camera.height, 1e-6);
  const double longest = std::max(std::abs(box.w), std::abs(box.h)) * perUnit;
  if (!(longest > kMostLetterSize) || !std::isfinite(longest)) return m;
  const double k = kMostLetterSize / longest;
  const V2 c{box.x0 + box.w / 2, box.y0 + box.h / 2};
  noteLetteringHeld(in, i, "lettering larger than 1048576 pixels in the frame draws at that size");
  return m * Affine::translation(c.x, c.y) * Affine::scaling(k, k) * Affine::translation(-c.x, -c.y);
}

}  // namespace

std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) starts.push_back(i);
  return starts;
}

double writeEase(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 0.6 * (3 - 2 * x) * x * x + 0.4 * x;
}

void drawLabelCard(const PaintContext& context, const Affine& transform, double x0, double y0, double x1, double y1,
                   double size, double opacity, int layer, const RGBA& color) {
  const double padX = size * 0.55, padY = size * 0.45;
  auto card = std::make_shared<Path>();
  card->addRoundRect(x0 - padX, y0 - padY, (x1 - x0) + 2 * padX, (y1 - y0) + 2 * padY, size * 0.5);
  DrawOp op;
  op.path = std::move(card);
  op.xf = transform;
  op.color = color;
  op.opacity = opacity;
  op.tag = layer;
  context.list.ops.push_back(std::move(op));
}

void drawTextLayer(const LayerPaintInputs& in, int i, const Affine& given, double alpha) {
  const World& film = in.world;
  if (i < 0 || std::size_t(i) >= film.layers.size()) return;
  const Layer& l = film.layers[std::size_t(i)];
  const LayerState& s = stateOf(in.context, i);
  const Kit& kit = in.kit;
  const std::string& text = s.textSet ? s.text : l.text;
  const int font = film.layerFont(l);
  const bool capitals = kit.upperCase && l.style != "note";
  const double size = letteredTextSize(film, l);
  if (size != l.size && in.layout != 1)
    noteLetteringHeld(in, i, "letters taller than 1048576 units (some 970 frames) draw as that tall");
  const LocalBox box = layerBounds(film, l, &s);
  const Affine m = heldLettering(in, i, box, given);
  const bool sign = !l.signStyle.empty();
  const bool handMode = kit.drawing.on;

  const Reveal r = revealText(text, s, font, size, capitals);
  const TextShape shape = buildTextPath(r.shown.empty() ? std::string_view(" ") : std::string_view(r.shown), font,
                                        size, 0, capitals, kLineGap);
  const bool hand = shape.handDrawn;

  // Written text keeps its left edge while it grows; typed text stays centred.
  const double w = box.w;
  const double textWidth = r.writing ? r.fullWidth : shape.width;
  const Affine x = m * Affine::translation((w - textWidth) / 2, 0);

  TextColors colors = textColors(film, kit, l);
  if (colors.boxed)
    drawLabelCard(in.context, x, 0, 0, shape.width, shape.height, size, kit.fillMode == 1 ? 0 : alpha, i,
                  colors.card);
  if (sign) {
    drawSign(in.context, l.signStyle, x, textWidth, shape.height, size, boardGround(in, i, x, textWidth, shape.height),
             alpha, i, l);
  }

  DrawOp op;
  op.path = shape.path;
  op.xf = x;
  op.tag = i;
  op.color = colors.text;
  op.opacity = alpha;
  op.paintClass = sign ? kPaintSignLetters : kPaintContent;
  op.glyph = true;
  if (hand) {
    op.stroke = true;
    op.width = shape.strokeWidth;
    if (handMode) giveLineMedium(in, l, op);
  }
  if (sign && !hand) finishSignLetters(in, l, l.letters.empty() ? kit.labelLetters : l.letters, size, alpha, op);
  in.list.ops.push_back(op);

  if (!r.partial.empty()) {
    const TextShape partial = buildTextPath(r.partial, font, size, 0, capitals, kLineGap);
    const TextShape one = buildTextPath(r.character, font, size, 0, capitals, kLineGap);
    const Affine cx = m * Affine::translation((w - r.fullWidth) / 2 + (partial.width - one.width), 0);
    DrawOp pen;
    pen.path = one.path;
    pen.xf = cx;
    pen.stroke = true;
    pen.width = hand ? op.width : size * 0.05;
    pen.tag = op.tag;
    pen.color = op.color;
    pen.opacity = op.opacity;
    pen.paintClass = op.paintClass;
    pen.glyph = op.glyph;
    if (handMode) {
      pen.strokeStyle = op.strokeStyle;
      std::copy(std::begin(op.styleParams), std::end(op.styleParams), std::begin(pen.styleParams));
      pen.seed = op.seed;
      pen.pen = op.pen;
      pen.penB = op.penB;
    }
    const double length = outlineLength(*one.path, 0.25);
    const bool handWriting = handMode && hand;
    const double drawn = handWriting ? writeEase(r.frac) : std::min(r.frac * 1.4, 1.0);
    pen.dashOn = std::max(drawn * length, 0.001);
    pen.dashOff = 2 * length + 10;
    in.list.ops.push_back(std::move(pen));
    if (r.frac > kFillFrom && !handWriting) {
      DrawOp fill = op;
      fill.path = one.path;
      fill.xf = cx;
      fill.opacity = (r.frac - kFillFrom) * alpha / (1 - kFillFrom);
      in.list.ops.push_back(std::move(fill));
    }
  }

  // The default kind reads thin at small sizes: a hairline of its own colour.
  if (!hand && font == 0) {
    DrawOp weight = op;
    weight.stroke = true;
    weight.width = size * 0.035;
    in.list.ops.push_back(std::move(weight));
  }

  if (in.layout != 1 && in.list.textSizes.size() == film.layers.size())
    in.list.textSizes[std::size_t(i)] =
        double(in.height) * x.scaleFactor() * size / std::max(in.list.camera.height, 1e-6);
}

}  // namespace sl
