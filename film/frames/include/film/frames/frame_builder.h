#pragma once
// The flat frame of a film at one time: camera and view, background, board,
// grid, every layer's state and transform, the paint order, label placement,
// focus and open valves, then the drawing passes in a fixed order and the
// kit's border. The stage pass runs it as a layout run (layout 1): fixed
// camera, no decoration, only layers, links, flows and lettering.
#include <vector>

#include "film/frames/draw_list.h"
#include "film/frames/frame_values.h"
#include "film/frames/layer_state.h"

namespace sl {

struct Layer;
struct World;

// Resets list and fills it for film time t at width x height pixels.
void buildFrameOps(const World& film, double t, int width, int height, DrawList& list, int layout);

// How much a lettered layer is scaled so that its lettering keeps its size
// on screen: 1 in a layout run, for stage labels, layers without text,
// titles and labels riding a plain drawing; else max(30, size) / size x the
// camera height x screen scale / 1080.
double labelScale(const LabelScaleContext& context, const Layer& layer);

// The layer's drawing exists and carries a rig.
bool isRiggedLayer(const World& film, const Layer& layer);

// The film's deduv surface or crease shows (amount above 0).
bool hasDeduvOverlay(const World& film);

// 1 when SL_TEX_STAGE is absent, 0 when present; read once per process.
int stageTextureSwitch();

// The layer indices in paint order: by depth (text 1000 in front), stably;
// with a horizon, the rigged figures without a parent within each run of
// equal depth go by the bottom of their film box, lowest last. Layers that
// are not such figures keep their places in the run.
std::vector<int> frameZOrder(const World& film, double t);

// Every layer's transform at t from the frame's states; outside a layout run
// the labels pinned to the screen or placed beside their subject are moved
// there (the list's camera and screen scale are read).
std::vector<Affine> frameLayerTransforms(const World& film, double t, int width, int height, const DrawList& list,
                                         int layout, const std::vector<LayerState>& states);

// The links the visible flows run through at t when some link has valves;
// indices may repeat.
std::vector<int> openValveLinks(const World& film, double t);

}  // namespace sl
