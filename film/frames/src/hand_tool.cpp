// The drawing hand over a hand-drawn film's frame: placed in screen pixels so
// it keeps its size whatever the camera does, then mapped back to film units.
#include <algorithm>
#include <cmath>

#include "film/document/world.h"
#include "film/frames/board.h"
#include "film/frames/draw_list.h"
#include "film/frames/hand_pose.h"
#include "film/frames/hand_tool.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/role_color.h"
#include "paint_shapes.h"

namespace sl {
namespace {

using frame_helpers::hex;
using frame_helpers::roundRect;
using frame_helpers::rect;

// Builds the erasing tool around the origin, which is the point placed on the tip. Pieces are
// painted in list order, so outlines follow the fills they must cover. A name other than "cloth"
// or "hand" gets the eraser block.
std::vector<ToolPiece> eraseArt(const std::string& tool) {
  std::vector<ToolPiece> art;
  const RGBA outline = hex(0x3A2E28);
  if (tool == "cloth") {
    auto cloth = roundRect(-90, -40, 180, 80, 12);
    art.push_back({cloth, hex(0x344660), false, 0});
    art.push_back({roundRect(-92, 18, 184, 26, 8), hex(0xECECE6), false, 0});
    art.push_back({cloth, hex(0x1E2838), true, 2.5});
  } else if (tool == "hand") {
    auto palm = std::make_shared<Path>();
    palm->addEllipse(0, 0, 80, 62);
    art.push_back({palm, hex(0xECBE9E), false, 0});
    art.push_back({palm, outline, true, 3});
    // Each pair holds a finger's x at its base and at its end; the ends lie further apart, which
    // spreads the fingers.
    const double fingers[4][2] = {{-60, -70}, {-22, -30}, {16, 10}, {54, 50}};
    for (const auto& f : fingers) {
      std::shared_ptr<const Path> c = makeCapsule(f[0], -40, f[1], -110, 18);
      art.push_back({c, hex(0xECBE9E), false, 0});
      art.push_back({c, outline, true, 2.6});
    }
  } else {
    art.push_back({roundRect(-60, -34, 120, 68, 9), hex(0xE8E2D6), false, 0});
    art.push_back({roundRect(-60, -34, 120, 20, 9), hex(0xF4F0E7), false, 0});
    art.push_back({rect(-22, -34, 82, 68), hex(0x465C6E), false, 0});
    art.push_back({rect(-22, -34, 82, 20), hex(0x5C7486), false, 0});
  }
  return art;
}

// The name of the erase tool for the layer: the latest erase with a "how".
std::string eraseToolName(const World& film, int layer, double t) {
  std::string how;
  if (layer >= 0 && std::size_t(layer) < film.layers.size()) {
    const std::string& id = film.layers[std::size_t(layer)].id;
    for (const Action& a : film.actions) {
      if (a.start > t) break;
      // An erase that names no tool leaves an earlier choice standing; the kit's default applies
      // only when none was named.
      if (a.verb == "erase" && !a.how.empty() && a.target.compare(0, id.size(), id) == 0) how = a.how;
    }
  }
  if (!how.empty()) return how;
  if (film.kit.drawing.tool == "marker") return "cloth";
  if (film.kit.drawing.tool == "chalk") return "hand";
  return "eraser";
}

// Reading the product from right to left: m brings the part into the drawing, the anchor moves to
// the origin, then k scales. The tool's tip thus lands on (0, 0), the point that is later placed
// and rotated about.
std::shared_ptr<const Path> mapped(const Path& path, const Affine& m, double k, V2 anchor) {
  const Affine xf = Affine::scaling(k, k) * Affine::translation(-anchor.x, -anchor.y) * m;
  auto out = std::make_shared<Path>();
  out->append(path, xf);
  return out;
}

// Walks the part tree, each child inheriting its parent's transform, and appends a parent's pieces
// before its children's so that the children paint over it.
void drawingPieces(const World& film, const std::vector<DPart>& parts, const Affine& parent, double k, V2 anchor,
                   RGBA ink, std::vector<ToolPiece>& art) {
  const double lineWidth = film.kit.lineWidth;
  for (const DPart& part : parts) {
    const Affine m = parent * part.xform;
    if (part.path) {
      const std::string role = part.role.empty() ? std::string("neutral") : part.role;
      auto path = mapped(*part.path, m, k, anchor);
      if (part.fill != "none") {
        // "ink" and "accent" follow the current stroke's colour, which makes a custom tool change
        // with what it draws; other tones are resolved from the part's role.
        const RGBA c = part.fill == "ink" || part.fill == "accent" ? ink : resolveRoleColor(film, role, part.fill, false);
        art.push_back({path, c, false, 0});
      }
      // With a kit line width of zero, outlines are dropped from filled parts but kept on unfilled
      // ones, which would otherwise vanish.
      if (part.stroke != "none" && (lineWidth > 0 || part.fill == "none")) {
        const RGBA c =
            part.stroke == "ink" || part.stroke == "accent" ? ink : resolveRoleColor(film, role, part.stroke, true);
        // The path is already scaled by k, so the width must be scaled too to keep its proportion.
        art.push_back({path, c, true, std::max(lineWidth, 2.0) * part.weight * k});
      }
    }
    drawingPieces(film, part.children, m, k, anchor, ink, art);
  }
}

std::vector<ToolPiece> drawingArt(const World& film, const Drawing& d, RGBA ink) {
  const auto tip = d.ports.find("tip");
  // The "tip" port is the drawing point; without one, the corner at the box's least x and greatest
  // y stands in.
  const V2 anchor = tip != d.ports.end() ? tip->second : V2{d.boxX, d.boxY + d.boxHeight};
  // Scales the longer side to 756 units: a 200 by 400 drawing gets k = 1.89. The floor avoids
  // dividing by zero for an empty box.
  const double k = 756.0 / std::max({d.boxWidth, d.boxHeight, 1e-6});
  std::vector<ToolPiece> art;
  drawingPieces(film, d.parts, Affine{}, k, anchor, ink, art);
  return art;
}

}  // namespace

// Appends the tool's shadow and then its pieces to the list. list.view must already be set, and so
// must the layer boxes, since handPoseAt reads them to find characters.
void drawHandTool(const World& film, double t, int width, int height, DrawList& list) {
  const DrawingLook& look = film.kit.drawing;
  if (!look.on || look.tool == "none") return;
  const HandPose pose = handPoseAt(film, t, &list);
  if (!pose.shown || pose.lift >= 0.999) return;
  // Scales with the frame's shorter side: at toolSize 1 a 1920 by 1080 frame gives 1 and a 1280 by
  // 720 frame about 0.67.
  const double f = std::min(width, height) / 1080.0 * look.toolSize;
  const V2 screen = list.view.apply(pose.tip);
  // s = -1 mirrors the tool. In "auto" that happens when the tip is in the left 40% of the frame,
  // below x = 768 at a width of 1920.
  const double s = look.toolSide == "left" || (look.toolSide == "auto" && 0.4 * width > screen.x) ? -1.0 : 1.0;
  const double hx = screen.x + s * 0.45 * width * pose.lift;
  const double hy = screen.y + 0.62 * height * pose.lift;
  const double hp = pose.hover * f;

  std::vector<ToolPiece> art;
  double angle = 0;
  // Named art wins over the built-in tools, also while erasing; an unknown name falls back to
  // them.
  const auto named = look.toolArt.empty() ? film.drawings.end() : film.drawings.find(look.toolArt);
  const double drawingSway = pose.drawing ? 2.5 * std::sin(9.1 * t) : 0.0;
  if (named != film.drawings.end()) {
    art = drawingArt(film, named->second, pose.ink);
    angle = drawingSway;
  } else if (pose.erasing) {
    art = eraseArt(eraseToolName(film, pose.layer, t));
    angle = 4 * std::sin(31 * t) - 24;
  } else {
    const bool pencilLike = look.tool == "pencil" || look.tool == "brush";
    const bool graphite = look.ink == "graphite" || (look.ink.empty() && pencilLike);
    const RGBA& c = pose.ink;
    // Dark, nearly neutral ink drawn with a graphite pencil or brush takes a fixed graphite
    // colour; other ink keeps its own.
    const bool grey = std::fabs(c.r - c.g) < 0.06 && std::fabs(c.g - c.b) < 0.08 && c.r < 0.5;
    if (pencilLike && graphite && grey) art = handToolArt(look.tool, hex(0x424046), true);
    else art = handToolArt(look.tool, pose.ink, false);
    angle = pencilLike ? 5 * std::sin(2.3 * t) - 52 + 3 * std::sin(5.1 * t)
                       : drawingSway + 36 + 4 * std::sin(1.7 * t);
  }

  // Undoes the view in advance, because the ops are given in film units.
  const Affine back = list.view.inverse();
  auto place = [&](double a, double b) {
    // Applied from right to left: size, rotation, mirror, position. Mirroring after the rotation
    // makes a left-sided tool lean the opposite way.
    return back * Affine::translation(hx + s * a, hy + b) * Affine::scaling(s, 1) * Affine::rotation(angle) *
           Affine::scaling(f, f);
  };
  // Hover pushes shadow and tool apart. With f = 1 and hover 60, the shadow sits 62 across and 76
  // down, and the tool moves 15 and 30 the other way. At hover 0 the tool's origin is exactly on
  // the tip.
  const Affine shadowXf = place(0.9 * hp + 8 * f, 1.1 * hp + 10 * f);
  const Affine toolXf = place(-0.25 * hp, -0.5 * hp);
  // The shadows go in as a separate first pass so that none falls on the tool's own pieces.
  // Outlines are skipped, as the fills already give the shape.
  for (const ToolPiece& piece : art) {
    if (piece.stroke) continue;
    DrawOp op;
    op.path = piece.path;
    op.xf = shadowXf;
    op.color = {0.16f, 0.12f, 0.08f, 1.0f};
    // Rising weakens the shadow from 0.2 to 0.08 while the feather below softens its edge.
    op.opacity = 0.2 * (1 - 0.6 * pose.lift);
    op.feather = (0.25 * pose.hover + 5) * f;
    op.tag = -1;
    op.paintClass = kPaintHand;
    list.ops.push_back(op);
  }
  for (const ToolPiece& piece : art) {
    DrawOp op;
    op.path = piece.path;
    op.stroke = piece.stroke;
    op.width = piece.width;
    op.color = piece.color;
    op.xf = toolXf;
    op.opacity = 1;
    op.feather = 0;
    op.tag = -1;
    op.paintClass = kPaintHand;
    list.ops.push_back(op);
  }
}

}  // namespace sl
