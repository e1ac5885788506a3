/*
 * Keeps a frame's screen-fixed ops in place when the view changes, records held numbers, and words
 * the frame's problems as text.
 */
#include "film/frames/draw_list.h"

#include <algorithm>

#include "platform/number_text.h"

namespace sl {

void DrawList::shakeView(double zoom, double cx, double cy, double dx, double dy) {
  const Affine old = view;
  // Read from the right: the old view, a zoom about (cx, cy), then the shift.
  view = Affine::translation(cx + dx, cy + dy) * Affine::scaling(zoom, zoom) * Affine::translation(-cx, -cy) * old;
  // Overlays already lie in pixels: carry them back through the change.
  const Affine keep = view.inverse() * old;
  // The new view times keep equals the old view, so these ops land on the same pixels as before.
  for (DrawOp& op : ops)
    if (op.paintClass == kPaintScreenFixed) op.xf = keep * op.xf;
}

void DrawList::noteHeld(const std::string& where, const std::string& key, double value, const std::string& drawnAs) {
  const auto same = [&](const HeldNumber& h) { return h.where == where && h.key == key; };
  // The first note for a place and key stays; later values for the same pair are dropped.
  if (std::none_of(held.begin(), held.end(), same)) held.push_back({where, key, value, drawnAs});
}

std::string layerWhere(int index, const std::string& id) {
  return "layer " + std::to_string(index) + (id.empty() ? "" : " \"" + id + "\"");
}

std::string heldNumberText(const HeldNumber& h) {
  return h.where + ": \"" + h.key + "\" " + platform::numberText(h.value) + " is held where it is drawn: " + h.drawnAs;
}

// An empty text means that no layer was left out.
std::string frameOpsProblem(const DrawList& list) {
  if (list.layersLeftOut <= 0) return {};
  return "the frame's layers come to more than " + std::to_string(kMaxFrameOps) + " shapes: " +
         std::to_string(list.layersLeftOut) + " layers left out or cut short";
}

}  // namespace sl
