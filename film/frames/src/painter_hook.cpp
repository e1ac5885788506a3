// The frame builder's call into the layer painter.
#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "film/frames/pass_hooks.h"

namespace sl {

// Gathers the frame's film, time, draw list, layer states, transforms, layout, size and focus blur
// into the painter's inputs, then has drawLayer paint the one layer.
void paintLayer(FrameValues& frame, int layer) {
  PaintContext context{frame.film, frame.t, frame.list, frame.states};
  const LayerPaintInputs in{frame.film,  context,     frame.transforms, frame.film.kit,
                            frame.layout, frame.t,    frame.list,       frame.width,
                            frame.height, &frame.focusBlur};
  drawLayer(in, layer);
}

}  // namespace sl
