// Hidden labels leave the frame; faded ones keep their ops at the labels'
// opacity. Frame overlays (class 4) are never labels' ops.
#include <algorithm>
#include <cmath>

#include "film/document/world.h"
#include "film/frames/label_layers.h"
#include "film/frames/pass_hooks.h"

namespace sl {

void filterLabelOps(const World& film, DrawList& list) {
  // Lets a film with nothing to hide or fade leave its ops untouched. The negated comparison also
  // takes in NaN, which then fades by 1.0 and changes nothing.
  const bool any = std::any_of(film.layers.begin(), film.layers.end(), [&](const Layer& l) {
    return isLabelLayer(l) && (!l.show || !film.labelsShow || !(film.labelOpacity >= 0.999));
  });
  if (!any) return;
  const double opacity = std::isnan(film.labelOpacity) ? 1.0 : std::clamp(film.labelOpacity, 0.0, 1.0);
  const std::size_t n = film.layers.size();
  std::vector<DrawOp>& ops = list.ops;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    DrawOp& op = ops[i];
    const bool labelOp = op.paintClass != kPaintFrameOverlay && op.tag >= 0 && std::size_t(op.tag) < n &&
                         isLabelLayer(film.layers[std::size_t(op.tag)]);
    if (labelOp) {
      const std::size_t layer = std::size_t(op.tag);
      if (!film.labelsShow || !film.layers[layer].show) {
        // The op goes but the layer keeps its box, so only the flag says that nothing of it is
        // drawn; the extents stay.
        if (layer < list.layerBoxes.size()) list.layerBoxes[layer].shown = false;
        continue;
      }
      op.opacity *= opacity;
    }
    // Kept ops slide down over dropped ones in their paint order; the test avoids moving an op
    // onto itself.
    if (kept != i) ops[kept] = std::move(op);
    ++kept;
  }
  ops.resize(kept);
}

}  // namespace sl
