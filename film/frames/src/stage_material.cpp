// A layer's material on the stage, step by step in paint order: drop shadow,
// sticker border, deduv edges, glow, block sides, the layer's own ops, block
// bevel, then depth of field; cast shadows and pop-up creases as floor groups.
#include "film/frames/stage_material.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "film/document/world.h"
#include "film/frames/stage_reach.h"
#include "film/frames/frame_builder.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using deduv::V3;

const RGBA kDropShadow{0.12f, 0.08f, 0.14f, 1};
const RGBA kCastShadow{0.1f, 0.08f, 0.12f, 1};
const RGBA kRimTarget{0.45f, 0.42f, 0.4f, 1};
const RGBA kWhite{1, 1, 1, 1};

using frame_helpers::mixColorDouble;

// stageUnionPath returns a path object even when nothing was added, so the test for verbs is the
// one that catches an empty layer.
bool hasPath(const std::shared_ptr<const Path>& u) { return u && !u->verbs.empty(); }

// The tag ties the op to its layer, so emitGroup counts it in that layer's box.
DrawOp pathOp(const StageLayerContext& c, const std::shared_ptr<const Path>& u, RGBA colour, double opacity) {
  DrawOp op;
  op.path = u;
  op.color = colour;
  op.opacity = opacity;
  op.tag = c.layer;
  return op;
}

DrawOp strokeOp(const StageLayerContext& c, const std::shared_ptr<const Path>& u, RGBA colour, double opacity,
                double width) {
  DrawOp op = pathOp(c, u, colour, opacity);
  op.stroke = true;
  op.width = width;
  return op;
}

// The index is not checked here, so c.layer must be a valid layer before any step that calls this
// runs.
const Layer& layerOf(const StageLayerContext& c) { return c.film->layers[std::size_t(c.layer)]; }

// A text layer drawn as lettering rather than as a cut-out shape.
bool floatingText(const Layer& l) { return !l.text.empty() && l.signStyle.empty(); }

bool dropShadowMaterial(const std::string& m) { return m == "sticker" || m == "deduv" || m == "block"; }

// The flattened polylines of the layout's fill ops, each with its op's colour.
std::vector<RGBA> outlineColours(const StageLayerContext& c) {
  // Yields one colour for each flattened polyline, not for each op, because addBlockSides looks up
  // colours[k] for outline k. The ops skipped here and the tolerance must therefore match the way
  // c.outlines was made, or sides take the colour of another shape.
  std::vector<RGBA> colours;
  if (!c.source) return colours;
  std::vector<std::vector<V2>> flat;
  for (const DrawOp* op : *c.source) {
    if (op->stroke || !op->path || op->glyph) continue;
    flat.clear();
    op->path->flatten(op->xf, c.tolerance, flat);
    colours.insert(colours.end(), flat.size(), op->color);
  }
  return colours;
}

}  // namespace

// The layer's own material wins, then that of its root, then the kit's. Parents between the layer
// and its root are not asked.
std::string stageMaterialOf(const World& film, int layer) {
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return film.kit.materialKind;
  const Layer& l = film.layers[std::size_t(layer)];
  if (!l.material.empty()) return l.material;
  const Layer& root = film.layers[std::size_t(rootLayer(film, layer))];
  if (!root.material.empty()) return root.material;
  return film.kit.materialKind;
}

double stickerEdge(const Layer& layer, const World& film, double edgeScale) {
  // A negative edge means unset, while 0 is a real choice of no border. Only the kit's value is
  // scaled: with edgeScale 0.5 a kit edge of 6 becomes 3, but a layer's own 6 stays 6.
  return layer.edge >= 0 ? layer.edge : film.kit.stickerEdge * edgeScale;
}

// Appends the outlines of all fills, with each op's transform applied, into one path in screen
// space. The looks then go round the layer as a whole rather than round each op. Strokes add
// nothing, so a layer made only of strokes gives an empty path and gets none of the looks that
// need one.
std::shared_ptr<const Path> stageUnionPath(const std::vector<DrawOp>& projected) {
  auto u = std::make_shared<Path>();
  for (const DrawOp& op : projected)
    if (!op.stroke && op.path) u->append(*op.path, op.xf);
  return u;
}

namespace {

// The block's edge goes round its shapes. Letters on a shape are printed on
// the block, not cut from it: a white edge round each of them washed small
// lettering (a chart's values and labels) out. A layer that is lettering
// alone (a title) is its letters: the edge goes round them.
std::shared_ptr<const Path> blockEdgePath(const std::vector<DrawOp>& projected,
                                          const std::shared_ptr<const Path>& all) {
  auto u = std::make_shared<Path>();
  for (const DrawOp& op : projected)
    if (!op.stroke && !op.glyph && op.path) u->append(*op.path, op.xf);
  return hasPath(u) ? u : all;
}

}  // namespace

void addDropShadow(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
                   std::vector<DrawOp>& out) {
  const World& film = *c.film;
  if (film.kit.shadows == 0 || !hasPath(u) || !dropShadowMaterial(material) || c.placement.fixedYSet) return;
  const V3& d = c.light->direction;
  const double length = std::hypot(d.x, d.y);
  // Only the light's direction across the frame matters here. When it runs almost straight along z
  // that part is too short to normalise, and a fixed direction, mostly downwards, stands in.
  const V2 dir = length > 1e-6 ? V2{d.x / length, d.y / length} : V2{0.3, 0.9};
  const bool sticker = material == "sticker";
  const double distance = c.pixelScale * film.kit.shadowOffset * (sticker ? 1 : 1.5);
  DrawOp op = pathOp(c, u, kDropShadow, c.alpha * film.kit.shadowOpacity * c.light->intensity);
  // The path is already in screen space, so a plain shift is enough. Distance and softness carry
  // pixelScale for the same reason.
  op.xf = Affine::translation(dir.x * distance, dir.y * distance);
  op.feather = std::max(c.pixelScale * film.kit.shadowSoftness, 1.0);
  if (sticker) op.width = 0;
  // Pushed as a copy, because a sticker uses the same op again below as a stroke.
  out.push_back(op);
  if (!sticker) return;
  // The shadow of the white border around the shape.
  const double border = 2 * stickerEdge(layerOf(c), film, c.edgeScale) * c.pixelScale;
  if (!(border > 0)) return;
  op.stroke = true;
  // A stroke is centred on its outline, so only half its width shows outside. An edge of 5 at a
  // pixel scale of 2 needs a width of 20 to reach 10 beyond the shape.
  op.width = border;
  out.push_back(op);
}

// The rim goes down first and the white over it, so only the difference in width stays visible.
// With b 10 and rimWidth 2.2, the rim is 22.2 wide and the white 20, which leaves 1.1 on each
// side. The layer's own ops come later and cover the middle.
void addStickerLook(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
                    std::vector<DrawOp>& out) {
  if (material != "sticker" || !hasPath(u)) return;
  const World& film = *c.film;
  const RGBA tint = c.light->tint;
  const RGBA rim = litColor(mixColorDouble(film.kit.stickerWhite, kRimTarget, 0.35), c.shade, tint);
  const RGBA white = litColor(film.kit.stickerWhite, c.shade, tint);
  const double b = stickerEdge(layerOf(c), film, c.edgeScale) * c.pixelScale;
  const double rimWidth = std::max(2.2 * c.pixelScale, 1.2);
  // A zero-width border draws nothing, so it is left out.
  if (floatingText(layerOf(c))) {
    // Lettering gets a wider border, 2.8 times b instead of 2, and no white fill of its own.
    out.push_back(strokeOp(c, u, rim, c.alpha, rimWidth + 2.8 * b));
    if (b > 0) out.push_back(strokeOp(c, u, white, c.alpha, 2.8 * b));
    return;
  }
  out.push_back(strokeOp(c, u, rim, c.alpha, rimWidth + 2 * b));
  out.push_back(pathOp(c, u, white, c.alpha));
  if (b > 0) out.push_back(strokeOp(c, u, white, c.alpha, 2 * b));
}

void addDeduvEdges(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
                   std::vector<DrawOp>& out) {
  if (material != "deduv" || !hasPath(u)) return;
  const World& film = *c.film;
  const StageProjector& pr = *c.projector;
  const RGBA edge = litColor(film.kit.deduvEdge, 0.85 * c.shade, c.light->tint);
  // The farthest copy first: the sheet's thickness seen behind it.
  for (int k = 3; k >= 1; --k) {
    // The copies sit at full, two thirds and one third of the thickness: 6, 4 and 2 for a
    // thickness of 6. Each nearer copy covers part of the one before, and together they read as
    // one solid edge.
    const V2 shift = screenOffsetBehind(pr.view, pr.w, pr.h, c.centre, c.normal, k * film.kit.deduvThickness / 3);
    DrawOp op = pathOp(c, u, edge, c.alpha);
    op.xf = Affine::translation(shift.x, shift.y);
    out.push_back(std::move(op));
  }
}

void addGlow(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
             std::vector<DrawOp>& out) {
  if (material != "glow" || !hasPath(u)) return;
  DrawOp op = pathOp(c, u, litColor(mixColorDouble(c.film->kit.accent, kWhite, 0.4), 1.1, c.light->tint), c.alpha * 0.65);
  // The feather spreads the colour beyond the outline. As addLayerOps paints over it afterwards,
  // the glow is seen mainly around the shape.
  op.feather = 22 * c.pixelScale;
  out.push_back(std::move(op));
}

// Joins each outline to a copy of itself pushed back along the normal, one four-sided face per
// step. The faces are gathered from all outlines before sorting, because sides of different shapes
// can hide one another. The front is not drawn here; addLayerOps puts it on top.
void addBlockSides(const StageLayerContext& c, const std::string& material, const std::vector<DrawOp>& projected,
                   std::vector<DrawOp>& out) {
  if (material != "block" || !c.outlines || c.outlines->empty()) return;
  const World& film = *c.film;
  const StageProjector& pr = *c.projector;
  const StageLight& light = *c.light;
  double depth = film.kit.blockDepth;
  if (deduv::dot(c.normal, pr.view.forward) < 0) depth = -depth;  // grow away from the camera
  const V3 o = c.normal * depth;
  const std::vector<RGBA> colours = outlineColours(c);
  // Used for outlines past the end of the colour list.
  const RGBA rest = projected.empty() ? RGBA{0, 0, 0, 1} : projected.front().color;

  std::vector<std::pair<double, DrawOp>> faces;
  for (std::size_t k = 0; k < c.outlines->size(); ++k) {
    const StagePolyline& line = (*c.outlines)[k];
    const std::size_t m = line.size();
    if (m <= 2) continue;
    const RGBA colour = k < colours.size() ? colours[k] : rest;
    // Limits the number of faces on finely flattened curves: 800 points give a step of 5 and 160
    // faces, while 100 points keep a step of 1. The index wraps round at the end, which closes the
    // outline.
    const std::size_t q = std::max<std::size_t>(m / 160, 1);
    for (std::size_t j = 0; j < m; j += q) {
      const V3& p = line[j];
      const V3& p2 = line[(j + q) % m];
      const V3 n = normalize3(deduv::cross(p2 - p, o));
      // The absolute value makes the shade independent of which way the outline winds. The factor
      // runs from 0.62 for a face along the light to 0.92 for one square to it, times the
      // intensity.
      const double f = (std::fabs(deduv::dot(light.direction, n)) * 0.3 + 0.62) * light.intensity;
      const auto ch = [f](float x, float t) { return float(std::min(double(x) * f * t, 1.0)); };
      const RGBA lit{ch(colour.r, light.tint.r), ch(colour.g, light.tint.g), ch(colour.b, light.tint.b), colour.a};
      DrawOp face = stageFillOp(pr, {p, p2, p2 + o, p + o}, lit, c.alpha, c.layer, 0);
      if (!face.path) continue;
      // The sort key is the camera depth of the face's middle, halfway along the edge and halfway
      // into the block.
      faces.emplace_back(toCamera(pr.view, (p + p2) * 0.5 + o * 0.5).z, std::move(face));
    }
  }
  // Farthest faces first, so nearer ones cover them. The stable sort keeps faces of equal depth in
  // outline order, so the result does not vary.
  std::stable_sort(faces.begin(), faces.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& f : faces) out.push_back(std::move(f.second));
}

void addLayerOps(const StageLayerContext& c, const std::string& material, const std::vector<DrawOp>& projected,
                 std::vector<DrawOp>& out) {
  const World& film = *c.film;
  const Kit& kit = film.kit;
  const Layer& l = layerOf(c);
  const bool overlay = hasDeduvOverlay(film);
  // The overlay puts grain on layers of all materials; otherwise it needs the deduv material and a
  // texture above 0. If the plane gives no map, the ops are drawn without grain.
  const bool grain = (material == "deduv" && kit.materialTexture > 0) || overlay;
  double sheetMap[9];
  bool mapped = false;
  if (grain) {
    // The sheet's plane at the middle of the layer: the grain stays on the sheet.
    const V2 middle{(c.box.minX + c.box.maxX) / 2, (c.box.minY + c.box.maxY) / 2};
    mapped = layerPlaneMap(*c.projector, c.placement, middle, sheetMap);
  }
  const bool ink = kit.materialInkWidth > 0 && !floatingText(l);
  // The ink takes the smaller of the stroke-based and the perspective-based width, but at least
  // 0.8. For an ink width of 2, a strokeScale of 1 and a pixelScale of 3 it is min(4, 6) = 4.
  const double inkWidth =
      std::max(std::min(kit.materialInkWidth * c.strokeScale * 2, kit.materialInkWidth * c.pixelScale), 0.8);
  for (const DrawOp& source : projected) {
    DrawOp op = source;
    if (material == "glass") op.opacity *= 0.55;
    // Pictures keep their own surface unless the layer itself asks for deduv.
    if (grain && mapped && !op.stroke && (op.paint != kPaintPicture || l.deduv)) {
      op.texAmount = kit.materialTexture;
      op.texScale = kit.deduvGrain;
      op.texKind = overlay ? 2 : kit.constructionDeduv ? 1 : 0;
      for (int i = 0; i < 9; ++i) op.texMatrix[i] = sheetMap[i];
    }
    // The op is copied in because the ink line below is made from it. Each line follows its own
    // fill directly, so a later shape covers the ink of those beneath it.
    out.push_back(op);
    if (ink && !op.stroke && op.paintClass != kPaintSignLetters && op.paint != kPaintPicture) {
      DrawOp line = op;
      line.stroke = true;
      line.paint = kPaintSolid;
      line.width = inkWidth;
      line.color = litColor(kit.materialInkColor, 1, c.light->tint);
      // The line is a copy of the fill and would carry its grain along.
      line.texAmount = 0;
      out.push_back(std::move(line));
    }
  }
}

void addBlockBevel(const StageLayerContext& c, const std::string& material, const std::shared_ptr<const Path>& u,
                   std::vector<DrawOp>& out) {
  const double bevel = c.film->kit.blockBevel;
  if (material != "block" || !hasPath(u) || !(bevel > 0)) return;
  // Runs after addLayerOps, so the pale line lies over the shapes' edges.
  out.push_back(strokeOp(c, u, kWhite, c.alpha * 0.35, c.pixelScale * bevel));
}

void applyDepthOfField(const StageLayerContext& c, std::vector<DrawOp>& ops) {
  const World& film = *c.film;
  const Layer& l = layerOf(c);
  double r = 0;
  // A blur set on the layer replaces the kit's depth of field, and 0 counts as set: such a layer
  // stays sharp at whatever depth.
  if (l.blur >= 0) {
    r = l.blur * c.strokeScale;
    // As on a flat frame: past half the frame's longer side a soft edge's
    // ramp already spans the frame, and its cells only grow with it.
    const double widest = std::max(std::max(c.w, c.h) * 0.5, 1.0);
    // Written as a negated test so that a NaN radius is held too. For a frame of 1920 by 1080 the
    // limit is 960.
    if (!(r <= widest)) {
      r = widest;
      if (c.list)
        c.list->noteHeld(layerWhere(c.layer, l.id), "blur", l.blur, "a blur wider than the frame draws as the widest blur");
    }
  } else if (film.kit.depthOfField > 0) {
    const double z = toCamera(c.projector->view, c.centre).z;
    const double F = c.focusDepth;
    // The blur grows with the distance from the focus, relative to the focus depth. With focus
    // 1000, depth 1500, strength 1 and height 1080 it is 10.8; it stops at 28.
    r = std::min(std::fabs(z - F) * film.kit.depthOfField / std::max(F, 1.0) * c.h * 0.02, 28.0);
  }
  if (!(r > 0.8)) return;
  // The larger value is kept, so a shadow or glow that is already softer does not get sharper.
  for (DrawOp& op : ops) op.feather = std::max(r, op.feather);
}

bool castShadowGroup(const StageLayerContext& c, StageGroup& out) {
  const World& film = *c.film;
  const Layer& l = layerOf(c);
  const V3& d = c.light->direction;
  const LayerPlacement& P = c.placement;
  // Needs shadows set to 2 and a light that falls steeply enough. The slide below divides by d.y,
  // and a nearly level light would stretch the shadow without limit.
  if (film.kit.shadows != 2 || P.fixedYSet || !c.outlines || c.outlines->empty() || !(d.y > 0.05)) return false;
  // A layer clear of the ground throws no floor shadow unless it is marked as standing or as a
  // pop-up.
  if (!(std::fabs(P.baseY - heldGround(film)) < 40 || l.stand || l.popup)) return false;
  std::vector<ScreenPolyline> screen;
  std::vector<V3> slid;
  for (const StagePolyline& line : *c.outlines) {
    if (line.size() < 3) continue;
    // For a ground at 900, a point at 700 and d.y of 0.5, the point travels 400 along the light
    // and lands at y 900. Points already below the ground do not move.
    slid.clear();
    // Each point slides along the light until it meets the ground.
    for (const V3& p : line) slid.push_back(p + d * std::max((heldGround(film) - p.y) / d.y, 0.0));
    projectStagePolyline(*c.projector, slid, true, screen);
  }
  if (screen.empty()) return false;
  DrawOp op;
  op.path = polylinesToPath(screen, std::vector<bool>(screen.size(), true));
  op.color = kCastShadow;
  op.opacity = film.kit.shadowOpacity * 0.8 * c.alpha * c.light->intensity;
  op.feather = std::max(film.kit.shadowSoftness * 1.6 * c.pixelScale, 1.0);
  op.tag = c.layer;
  out = StageGroup{};
  // The group goes with the floor groups, which emitStageGroups paints before the layers, so the
  // shadow does not cover its own layer.
  out.depth = kFloorShadowDepth;
  out.order = c.order;
  out.tag = c.layer;
  out.ops.push_back(std::move(op));
  return true;
}

bool popupCreaseGroup(const StageLayerContext& c, StageGroup& out) {
  const World& film = *c.film;
  const Layer& l = layerOf(c);
  // Only a top-level pop-up in a book has a crease, and its box must be valid, since the box gives
  // the line's two ends.
  if (!(film.book || film.bookLook) || !l.popup || l.parentIndex >= 0 || !c.box.valid) return false;
  if (useChange48() && (layerHasRig(film, l) || l.component == "crowd")) return false;
  const double z = c.placement.z, g = heldGround(film);
  std::vector<ScreenPolyline> screen;
  // The crease is a line on the ground at the layer's own depth, as wide as its box.
  projectStagePolyline(*c.projector, {{c.box.minX, g, z}, {c.box.maxX, g, z}}, false, screen);
  if (screen.empty()) return false;
  DrawOp op;
  op.path = polylinesToPath(screen, std::vector<bool>(screen.size(), false));
  op.stroke = true;
  op.width = std::max(2.5 * c.pixelScale, 1.0);
  op.color = mixColorDouble(film.kit.bookPage, {0, 0, 0, 1}, 0.3);
  op.opacity = c.alpha * 0.6;
  out = StageGroup{};
  out.depth = kFloorShadowDepth;
  out.order = c.order;
  out.tag = -1;
  out.ops.push_back(std::move(op));
  return true;
}

// Rebuilds the group's ops from the bottom up: looks that lie behind the layer, then the layer
// itself, then what lies over it. Each step tests the material and adds nothing if it does not
// apply, so the order of the calls alone decides what covers what.
void applyStageMaterial(const StageLayerContext& c, StageGroup& group, std::vector<StageGroup>& floorGroups) {
  const std::string material = stageMaterialOf(*c.film, c.layer);
  // The projected ops are taken out first, as every step appends to group.ops; addLayerOps puts
  // them back in their place.
  const std::vector<DrawOp> projected = std::move(group.ops);
  group.ops.clear();
  const std::shared_ptr<const Path> u = stageUnionPath(projected);
  addDropShadow(c, material, u, group.ops);
  addStickerLook(c, material, u, group.ops);
  addDeduvEdges(c, material, u, group.ops);
  addGlow(c, material, u, group.ops);
  addBlockSides(c, material, projected, group.ops);
  addLayerOps(c, material, projected, group.ops);
  addBlockBevel(c, material, blockEdgePath(projected, u), group.ops);
  // Comes last so that shadows, borders and sides blur along with the layer. The floor groups
  // below are not affected.
  applyDepthOfField(c, group.ops);
  // One variable serves both calls, because each resets it before filling it and leaves it alone
  // when it returns false.
  StageGroup floor;
  if (castShadowGroup(c, floor)) floorGroups.push_back(std::move(floor));
  if (popupCreaseGroup(c, floor)) floorGroups.push_back(std::move(floor));
}

}  // namespace sl
