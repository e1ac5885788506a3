// The drawing parts painter; see drawing_parts_painter.h. The scribble-over
// cache is in part_scribble.cpp.
#include "film/frames/drawing_parts_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "film/document/draw_plans.h"
#include "film/document/film_small.h"
#include "film/document/frame_folder.h"
#include "film/document/world.h"
#include "film/frames/board.h"
#include "film/frames/layer_clock.h"
#include "film/frames/layer_painter.h"
#include "film/frames/line_media.h"
#include "film/frames/part_paint_hooks.h"
#include "film/frames/render_state.h"
#include "film/frames/role_color.h"
#include "film/frames/stroke_draw_on.h"
#include "paint_hash.h"
#include "part_plan_paint.h"
#include "frame_math.h"
#include "film_lookups.h"

namespace sl {

namespace {

using frame_helpers::fract;
using frame_helpers::drawingOn;

// The last recolour that names the part or the whole layer, in key order.
const RecolorEntry* recolorFor(const LayerState& state, const std::string& partName) {
  // An empty key sorts before any other and a shorter path before a longer one, so with keys "",
  // "arm" and "arm/hand" the part "arm/hand" ends up with the last. The result points into
  // state.recolor and must not outlive it. Null means no recolour touches the part.
  const RecolorEntry* found = nullptr;
  for (const auto& [key, entry] : state.recolor)
    if (key.empty() || partKeyMatches(key, partName)) found = &entry;
  return found;
}

// Fills jump to a new offset twelve times a second; the same offset for every
// frame within one twelfth, from the part's name alone.
Affine fillBoil(const World& film, std::uint32_t nameHash, double t, const Affine& m) {
  const Kit& kit = film.kit;
  // At t = 0.5 k is 6 and stays 6 until the next twelfth begins, which holds the offset still
  // between jumps.
  const double k = std::floor(12.0 * t);
  const double u = fract(std::sin(double(nameHash % 1000u) * 0.37 + k * 12.9898) * 43758.5453);
  const double v = fract(std::sin(double(nameHash % 997u) * 0.53 + k * 78.233) * 12345.6789);
  // A value below zero means unset and passes the choice on: first the film's own amount, then the
  // kit's, then a share of the figure boil. Zero is a real setting and stops the movement.
  double amount = film.lookFillBoil >= 0 ? film.lookFillBoil
                  : kit.fillBoil >= 0    ? kit.fillBoil
                                         : kit.figureBoil * boilDefault();
  const double strokeScale = renderState().strokeScale;
  if (strokeScale > 0) amount *= strokeScale;
  // Each fraction is recentred on zero, so u = 0.75 shifts x by half of amount. The shift stands
  // left of m and is thus measured outside the part, not stretched by the part's own scale or
  // turned with its spin.
  return Affine::translation(2 * (u - 0.5) * amount, 2 * (v - 0.5) * amount) * m;
}

// The frame of a frame folder at t, counted from the layer's first appear;
// decoded now unless the frame cache holds it.
std::shared_ptr<const ImageRGBA> partPicture(const World& film, const DPart& part, int layer, double t) {
  // Going on only with a folder that holds frames keeps n above zero; fmod by zero below would
  // give no usable index.
  if (!part.frames || part.frames->empty()) return part.picture;
  double start = 0;
  if (layer >= 0 && std::size_t(layer) < film.layers.size()) {
    const std::string& id = film.layers[std::size_t(layer)].id;
    // The first match in list order counts, and the loop stops there. A layer with no appear
    // action counts its frames from time 0.
    for (const Action& a : film.actions) {
      if (a.verb == "appear" && refHead(a.target) == id) {
        start = a.start;
        break;
      }
    }
  }
  const FrameFolder& frames = *part.frames;
  const double n = double(frames.size());
  // The small addend keeps a time that falls on a frame boundary from rounding down to the frame
  // before. Times ahead of the start are held at frame 0.
  double i = std::floor(std::max(t - start, 0.0) * part.fps + 0.000001);
  // Converting a negative or non-finite double to an index is undefined, so both become frame 0.
  if (!std::isfinite(i) || i < 0) i = 0;
  // With five frames and i = 7, a looping part shows frame 2 and any other part holds the last
  // one, frame 4.
  const double index = part.loop ? std::fmod(i, n) : std::min(n - 1, i);
  return frames.frame(std::size_t(index));
}

// A soft radial shade: lighter towards the upper left of the part's own box.
void softShade(DrawOp& op, const Path& path, double amount) {
  // Reads op.color as the base and replaces it with the lighter inner colour, so the op needs its
  // final flat colour before this is called.
  const PathBounds b = path.bounds();
  const double w = b.maxX - b.minX, h = b.maxY - b.minY;
  op.paint = kPaintRadial;
  // gradFrom is the centre and gradTo lies one radius to its right. A box of 100 by 100 at the
  // origin gives the centre (36, 30) and a radius of about 113.
  op.gradFrom = {b.minX + 0.36 * w, b.minY + 0.3 * h};
  op.gradTo = {op.gradFrom.x + 0.8 * std::hypot(w, h), op.gradFrom.y};
  const RGBA c = op.color;
  // With amount 1 a red of 0.5 rises to 0.6 in the centre and sinks to 0.35 at the rim. Green and
  // blue sink further than red, which tints the dark side rather than just greying it.
  const float lift = float(0.2 * amount), sink = float(0.6 * amount);
  op.color = {c.r + (1 - c.r) * lift, c.g + (1 - c.g) * lift, c.b + (1 - c.b) * lift, c.a};
  op.color2 = {c.r + (c.r * 0.5f - c.r) * sink, c.g + (c.g * 0.36f - c.g) * sink, c.b + (c.b * 0.46f - c.b) * sink,
               c.a};
}

// The kit's background colour; the middle of a gradient.
RGBA backgroundColor(const Kit& kit) {
  if (!kit.backgroundGradient) return kit.backgroundTop;
  const RGBA& a = kit.backgroundTop;
  const RGBA& b = kit.backgroundBottom;
  return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2};
}

// Builds one fill op in steps that each override the last: role colour, boil, plan, soft shade,
// picture. The caller must have checked part.path, since the soft shade dereferences it. The haze
// and the part's marks are added after the fill so that they lie over it.
void drawFill(const PaintContext& context, const DPart& part, const Affine& placement, const Affine& m,
              const std::string& role, const LayerState& state, double alpha, double progress, int layer,
              double t, const PartPlan* entry) {
  const World& film = context.world;
  const Kit& kit = film.kit;
  DrawOp op;
  op.path = part.path;
  op.xf = m;
  op.evenOdd = part.evenodd;
  op.tag = layer;
  op.color = partColor(context, role, state, part.name, t, part.fill, false);
  if (kit.figureBoil > 0) op.xf = fillBoil(film, paintHash(part.name), t, m);
  // Without a plan the fill waits until 0.45 of the progress and then comes in evenly; progress
  // 0.725 gives a fade of 0.5.
  double fade = drawingOn(state) ? std::clamp((progress - 0.45) / 0.55, 0.0, 1.0) : 1.0;
  bool surface = false;
  if (entry) {
    // The plan's window: the fill comes in once the part's outline is drawn.
    const double window = std::max(entry->fillEnd - entry->fillStart, 1e-6);
    fade = drawingOn(state) ? drawOnEase(std::clamp((progress - entry->fillStart) / window, 0.0, 1.0)) : 1.0;
    // Fill kind 1 paints the part in the background colour, which hides what lies behind it while
    // looking unfilled. Ink and line fills keep their own colour.
    surface = entry->fillKind == 1 && part.fill != "ink" && part.fill != "line";
    if (surface) op.color = backgroundColor(kit);
  }
  op.opacity = alpha * part.opacity * fade;
  const bool pictured = part.picture || part.frames;
  // This has to follow the surface colour above, because the shade is worked out from op.color.
  if (kit.fillMode == 2 && kit.fillSoft > 0 && !pictured && part.fill != "ink" && part.fill != "deduv")
    softShade(op, *part.path, kit.fillSoft);
  if (pictured) {
    // White replaces the role colour and m replaces a boiled transform, so a picture takes neither
    // the recolouring nor the twelfth-second jumps.
    op.paint = kPaintPicture;
    op.color = {1, 1, 1, 1};
    op.xf = m;
    op.picture = partPicture(film, part, layer, t);
  }
  context.list.ops.push_back(op);
  if (surface && !pictured && kit.drawing.surface == "chalkboard") {
    // The haze reuses the fill's path, transform and fill rule to cover exactly the same shape.
    // Its opacity is multiplied by the fill's, so both fade in together.
    DrawOp haze = chalkHaze(op.path, op.xf, op.color);
    haze.evenOdd = op.evenOdd;
    haze.tag = op.tag;
    haze.staticGroup = op.staticGroup;
    haze.opacity *= op.opacity;
    context.list.ops.push_back(std::move(haze));
  }
  drawPartMarks(context, part, placement, op, role);
}

// A recolour drawn as scribbling: a zig-zag over the part, clipped to it,
// drawn on over the recolour's duration.
void drawScribbleOver(const PaintContext& context, const DPart& part, const Affine& m, const LayerState& state,
                      double alpha, int layer, double t, const PartPlan* plan) {
  // Unlike recolorFor, this passes over plain recolours and those that haven't started, so an
  // earlier scribble stays visible until a later one begins.
  const RecolorEntry* entry = nullptr;
  for (const auto& [key, e] : state.recolor)
    if ((key.empty() || partKeyMatches(key, part.name)) && e.scribble && e.start <= t) entry = &e;
  if (!entry) return;
  const std::shared_ptr<const Path> scribble = scribblePathFor(part.path);
  if (!scribble || scribble->points.empty()) return;
  const PathBounds b = part.path->bounds();
  const double size = std::max(b.maxX - b.minX, b.maxY - b.minY);
  // A duration below 0.05 counts as 0.05, so a change of no duration still has a divisor and is
  // drawn on quickly.
  const double k = std::clamp((t - entry->start) / std::max(entry->duration, 0.05), 0.0, 1.0);
  DrawOp op;
  op.path = scribble;
  op.xf = m;
  op.stroke = true;
  // The line width follows the longer side of the part's box: a side of 140 gives 9.5, in the
  // part's own units.
  op.width = 0.95 * size / 14;
  op.tag = layer;
  op.color = resolveRoleColor(context.world, entry->to, "shade", true);
  op.opacity = alpha * part.opacity * 0.6;
  op.markBody = true;
  // The clip uses the part's own path, transform and fill rule, so the turns of the zig-zag that
  // reach past the edge or into holes stay hidden.
  op.clipPath = part.path;
  op.clipXf = m;
  op.clipEvenOdd = part.evenodd;
  // One dash as long as the drawn share is followed by a gap longer than the whole path, so no
  // second dash shows. A length of 200 at k = 0.25 gives a dash of 50 and a gap of 410. A finished
  // scribble needs no dashes.
  if (k < 1) {
    const double length = cachedPathLength(scribble);
    op.dashOn = std::max(length * k, 0.001);
    op.dashOff = 2 * length + 10;
  }
  applyLineMedia(context.world, plan, op, 0.8);
  context.list.ops.push_back(op);
}

void drawOutline(const PaintContext& context, const DPart& part, const Affine& m, const std::string& role,
                 const LayerState& state, double alpha, double progress, int layer, double t, double width) {
  const Kit& kit = context.world.kit;
  // Width is wanted outside the part, while the op is stroked in part units. Dividing by the scale
  // keeps lines even: width 4 on a part drawn at twice its size becomes 2 here. The floor guards
  // against a collapsed transform.
  const double s = std::max(m.scaleFactor(), 1e-9);
  DrawOp op;
  op.path = part.path;
  op.xf = m;
  op.stroke = true;
  op.width = width / s;
  op.tag = layer;
  op.color = partColor(context, role, state, part.name, t, part.stroke, true);
  op.opacity = alpha * part.opacity;
  if (drawingOn(state)) {
    // The line grows from its start with the progress.
    const double length = cachedPathLength(part.path);
    // The path length is already in part units, so unlike the gap pattern below it isn't divided
    // by s.
    op.dashOn = std::max(length * progress, 0.001);
    op.dashOff = 2 * length + 10;
  } else if (kit.lineGaps > 0 && part.fill != "none") {
    // More gaps mean shorter dashes and wider breaks: g = 0.5 gives 125 on and 5 off before the
    // scale is taken out.
    const double g = std::min(kit.lineGaps, 1.0);
    op.dashOn = (170 - 90 * g) / s;
    op.dashOff = (2.5 + 5 * g) / s;
    // The phase comes from the name, so the breaks stay put from frame to frame and tend to fall
    // at different places on different parts.
    op.dashPhase = double(paintHash(part.name) % 97u) / s;
  }
  context.list.ops.push_back(op);
}

}  // namespace

// Matches whole path steps only: "arm" fits "arm" and "arm/hand" but not "armour". An empty key
// doesn't fit an ordinary name, which is why callers that let it stand for the whole layer test
// for it first.
bool partKeyMatches(std::string_view key, std::string_view partName) {
  if (partName.size() < key.size() || partName.compare(0, key.size(), key) != 0) return false;
  return partName.size() == key.size() || partName[key.size()] == '/';
}

// Blends between two resolved colours by the recolour's progress. Strokes come in with solid set,
// so they change colour even when the fill is being covered by scribbling.
RGBA partColor(const PaintContext& context, const std::string& role, const LayerState& state,
               const std::string& partName, double t, const std::string& key, bool solid) {
  const World& film = context.world;
  const RGBA c = resolveRoleColor(film, role, key, solid);
  const RecolorEntry* e = recolorFor(state, partName);
  if (!e) return c;
  if (e->scribble && !solid) return c;  // the scribble covers the fill instead
  // These keys keep their colour whatever the recolour says.
  if (key == "ink" || key == "deduv" || key == "none") return c;
  // A change of no duration is done the moment it starts.
  const double x = e->duration > 0 ? std::clamp((t - e->start) / e->duration, 0.0, 1.0) : (t >= e->start ? 1.0 : 0.0);
  // With no from colour the blend begins at the part's present colour. A named one shows even
  // before the start, as x is 0 until then.
  const RGBA from = e->from.empty() ? c : resolveRoleColor(film, e->from, key, solid);
  const RGBA to = resolveRoleColor(film, e->to, key, solid);
  const float k = float(x);
  return {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k,
          from.a + (to.a - from.a) * k};
}

// Paints the part and then its children over it, each child going through the same steps. Children
// inherit the turned transform, the chosen role and the alpha left by the cutaway; part.opacity is
// applied by the painting helpers and isn't handed down.
void drawParts(const PaintContext& context, const DPart& part, const Affine& xf, const std::string& role,
               const LayerState& state, double alpha, double progress, int layer,
               const std::map<std::string, std::string>& roleMap, double t) {
  // A drawing of many small parts stops at the frame's limit, mid-layer.
  if (context.list.full()) return;
  const World& film = context.world;
  const Kit& kit = film.kit;

  // Placement: spin on the layer's clock, a tilt squashing the turning disc.
  const Affine placement = xf * part.xform;
  Affine m = placement;
  double angle = 0;
  if (part.spin != 0 || part.spinPhase != 0 || part.tilt > 0) {
    angle = layerLocalTime(film, layer, t) * part.spin + part.spinPhase;
    Affine r = Affine::rotation(angle);
    // The squash is applied after the turn, so the disc's outline stays a still ellipse while its
    // contents go round. The floor of 0.05 keeps an edge-on disc from collapsing to a line.
    if (part.tilt > 0) r = Affine::scaling(1, std::max(part.tilt, 0.05)) * r;
    // Read from the right: the pivot moves to the origin, the part turns there, and the pivot
    // moves back.
    m = m * Affine::translation(part.pivot.x, part.pivot.y) * r * Affine::translation(-part.pivot.x, -part.pivot.y);
  }

  // The map beats the part's own role, and its last matching key wins, so "arm/hand" overrules
  // "arm" for a hand.
  std::string partRole = part.role.empty() ? role : part.role;
  for (const auto& [key, value] : roleMap)
    if (partKeyMatches(key, part.name)) partRole = value;

  // A thick section part is opened by the largest matching value, which goes on to
  // drawTurningPart. Other parts fade instead, and matches multiply: two values of 0.5 leave a
  // quarter of the alpha.
  double opened = 0;
  for (const auto& [key, value] : state.cutaway) {
    if (!partKeyMatches(key, part.name)) continue;
    if (part.section && part.thick > 0) {
      opened = std::max(opened, value);
    } else {
      alpha *= 1 - value;
    }
  }
  // This also skips the children, as they could only inherit the same alpha.
  if (alpha <= 0.002) return;

  bool ownDone = false;
  const bool wheel = (part.wheelKind == 1 || part.wheelKind == 2) && part.path;
  const bool thickDisc = part.tilt > 0 && part.thick > 0 && (part.path || !part.children.empty());
  if (wheel || thickDisc) {
    // A wheel has its body painted here, so only the flat painting below is skipped and its
    // children still follow. For a thick disc a true result ends the part, children included,
    // while false lets it go on as a flat part.
    const bool finished = drawTurningPart(context, part, placement, angle, opened, alpha, partRole, layer);
    if (wheel) {
      ownDone = true;
    } else if (finished || alpha <= 0.002) {
      return;
    }
  }

  if (!ownDone && part.path) {
    const PartPlan* entry = planEntryOf(context, layer, part);
    const bool inkFill = part.fill == "ink" || part.fill == "line";
    // A plan that fills with nothing, hatching or scribbling paints no flat fill.
    const bool planFilled = entry && !inkFill && (entry->fillKind == 0 || entry->fillKind >= 3);
    if (part.fill != "none" && !planFilled)
      drawFill(context, part, placement, m, partRole, state, alpha, progress, layer, t, entry);
    // With line width 2 and weight 1.5 a filled part gets 3. An unfilled part consists of its line
    // alone, so the base is raised to 3 and it gets 4.5.
    double width = kit.lineWidth * part.weight;
    if (part.fill == "none") {
      width = std::max(kit.lineWidth, 3.0) * part.weight;
    } else if (kit.fillMode == 1) {
      width = std::max(2.0, kit.lineWidth * part.weight) * part.weight;
    }
    // The plan's strokes stand in for the plain outline, which is why drawOutline runs only
    // without an entry. It comes after the scribble so the outline isn't covered.
    if (entry) drawPartPlanStrokes(context, part, *entry, m, partRole, state, alpha, progress, layer, t, width);
    if (kit.drawing.on && part.fill != "none" && !inkFill)
      drawScribbleOver(context, part, m, state, alpha, layer, t, entry);
    if (!entry && part.stroke != "none" && width > 0)
      drawOutline(context, part, m, partRole, state, alpha, progress, layer, t, width);
  }

  for (const DPart& child : part.children)
    drawParts(context, child, m, partRole, state, alpha, progress, layer, roleMap, t);
}

}  // namespace sl
