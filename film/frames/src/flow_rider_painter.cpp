// The rider painter: each rider of a flow drawn as the flow's drawing,
// carried along and recoloured by its blend, or as the flow's mark shape in
// its role's colour.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "film/document/world.h"
#include "film/frames/drawing_parts_painter.h"
#include "film/frames/flow_face_hook.h"
#include "film/frames/flow_marks.h"
#include "film/frames/flow_riders.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "film/frames/role_color.h"
#include "flow_window.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using frame_helpers::mixColorFloat;

}  // namespace

// Riders are placed first and then painted in the order flowRidersAt gives them. With layout 1 no
// window is passed and no rider is skipped for its position.
void drawFlowRiders(const PaintContext& context, const Flow& flow, double distance, double opacity, int layout,
                    int width, int height) {
  const World& film = context.world;
  const double t = context.time;
  DrawList& list = context.list;
  const FlowWindow frame = frameWindow(list, width, height);
  // Riders are placed over a wider box than the frame shows: passes after
  // this one may zoom the picture out or pan it.
  const FlowWindow placeIn = grownWindow(frame, 0, 1.0);
  std::vector<FlowRider> riders;
  flowRidersAt(film, flow, t, distance, riders, layout == 1 ? nullptr : &placeIn);
  if (riders.empty()) return;
  // A rider's position is its middle, so the culling box is grown by one flow size to keep riders
  // whose body still reaches into the frame.
  const FlowWindow view = grownWindow(frame, std::fabs(flow.size), 0);

  // Stays null when the flow names no drawing or one the film lacks; the riders are then painted
  // as mark shapes.
  const Drawing* drawing = nullptr;
  if (!flow.marksDrawing.empty()) {
    const auto found = film.drawings.find(flow.marksDrawing);
    if (found != film.drawings.end()) drawing = &found->second;
  }
  bool stroked = false;
  std::shared_ptr<const Path> shape;
  if (!drawing) shape = flowMarkShape(flow.marks, flow.size, stroked);
  const bool tint = film.kit.fillMode == 1;
  const int tag = -1000 - flow.index;
  const std::map<std::string, std::string> noRoles;

  for (const FlowRider& rider : riders) {
    const V2 p = rider.position;
    if (layout != 1 && (p.x < view.minX || p.x > view.maxX || p.y < view.minY || p.y > view.maxY)) continue;
    // Both arms yield a temporary string, which the reference keeps alive for this turn of the
    // loop.
    const std::string& role = rider.role.empty() ? std::string("neutral") : rider.role;
    const bool blending = rider.blend > 0 && rider.role != rider.blendRole;
    const double alpha = opacity * rider.opacity;
    if (drawing) {
      const double w = drawing->boxWidth, h = drawing->boxHeight;
      // The box width is scaled to the flow's size and the height follows: a box 50 wide at size
      // 20 gives 0.4.
      const double k = flow.size / std::max(w, 1e-6);
      // Read from right to left: the box centre goes to the origin, is scaled, turned, then moved
      // to the rider, so the drawing turns about its own middle.
      const Affine m = Affine::translation(p.x, p.y) * Affine::rotation(rider.angle) * Affine::scaling(k, k) *
                       Affine::translation(-(drawing->boxX + 0.5 * w), -(drawing->boxY + 0.5 * h));
      LayerState state;
      if (blending) {
        RecolorEntry e;
        e.from = rider.role;
        e.to = rider.blendRole;
        // With a duration of 1, the elapsed share at t equals the blend: a blend of 0.3 starts 0.3
        // before t.
        e.start = t - rider.blend;
        e.duration = 1;
        state.recolor[""] = e;
      }
      for (const DPart& part : drawing->parts) drawParts(context, part, m, role, state, alpha, 1, tag, noRoles, t);
      if (!flow.face.empty()) {
        const double n = rider.number;
        // The blink depends on t and the rider's number alone, so no state passes between frames.
        // Periods run from 2.7 to 4.8, and the first 0.15 of each follows half a sine that peaks
        // at 0.075.
        const double period = 2.1 * flowHash(0.37 * n) + 2.7;
        const double phase = std::fmod(flowHash(n) * period + t, period);
        const double blink = phase >= 0 && phase < 0.15 ? std::sin(phase / 0.15 * std::numbers::pi) : 0.0;
        const Affine face = m * Affine::translation(drawing->boxX + 0.5 * w, drawing->boxY + 0.46 * h) *
                            Affine::scaling(0.5 * w, 0.5 * w);
        drawRiderFace(context, face, flow.face, blink, tag, alpha, t, rider.number);
      }
      continue;
    }
    RGBA color = tint                ? resolveRoleColor(film, role, "body", true)
                 : rider.role.empty() ? film.kit.accent
                                      : resolveRoleColor(film, rider.role, "body", false);
    // Blending starts from the colour chosen above, so a rider without a role fades out of the
    // accent or the neutral tint.
    if (blending) color = mixColorFloat(color, resolveRoleColor(film, rider.blendRole, "body", tint), rider.blend);
    DrawOp op;
    op.path = shape;
    op.xf = Affine::translation(p.x, p.y) * Affine::rotation(rider.angle + (flow.marks == "drops" ? 180 : 0));
    op.color = color;
    op.opacity = alpha;
    op.tag = tag;
    if (stroked) {
      op.stroke = true;
      op.width = std::max(0.16 * flow.size, 2.5);
    }
    list.ops.push_back(std::move(op));
  }
}

}  // namespace sl
