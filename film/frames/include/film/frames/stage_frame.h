#pragma once
// The stage pass of a perspective film's frame: the flat frame is drawn once
// as a layout run, then every layer's ops are re-drawn on that layer's plane
// on the set, lit by the light of the day and seen through the shot camera,
// over a sky or room and a floor or pop-up book, painted far to near.
#include <string_view>
#include <vector>

#include "film/frames/draw_list.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/leader_hook.h"
#include "film/frames/stage_space.h"

namespace sl {

struct Layer;
struct World;

// Depth keys of the things that are not standing layers (larger is farther).
inline constexpr double kSetDepth = 1e9;
inline constexpr double kFloorLayerDepth = 5e8;  // a layer lying fixed on the floor
inline constexpr double kFloorShadowDepth = 4e8;  // floor shadows and pop-up creases
// Groups whose depths lie within this of the farthest group of their bucket
// are painted in layout order.
inline constexpr double kDepthBucket = 0.25;

// The ops of one layer, link, flow, floor shadow or the set, painted together.
struct StageGroup {
  double depth = 0;  // camera depth; painted far to near
  int order = 0;     // first place of the tag in the layout run; -1 for the set
  std::vector<DrawOp> ops;
  int tag = -1;
};

// The figures that hold and lead layers: the film's by default. Lookups of
// one's own (tests) also place the layers they hold.
struct StageFigureLookups {
  HolderLookup holder = holderOf;
  HolderLookup leader = leaderOf;
};

// Resets list and draws the stage frame of film at t into it, in pixels.
void drawStageFrame(const World& film, double t, int width, int height, DrawList& list,
                    const StageFigureLookups& figures);

// Paint order of the groups, in place. Going from the farthest group, each
// bucket takes every group within kDepthBucket of the bucket's farthest one;
// buckets go far to near, and within a bucket groups go by layout order
// (then by their place in the list). A strict key, so the order depends only
// on the depths and orders, never on how the sort visits them.
void sortStageGroups(std::vector<StageGroup>& groups);

// Appends the group's ops that have a path to the list, widening the
// layer box of each op tagged with a layer (the first op sets it).
void emitGroup(DrawList& list, const StageGroup& group);

// Appends sorted groups in paint order: the set (the first group, when it
// has the set's depth), then the floor groups in the order made, then every
// other group in order.
void emitStageGroups(DrawList& list, const std::vector<StageGroup>& sorted, const std::vector<StageGroup>& floor);

// A screen rectangle filled from a at p0 to b at p1, fixed to the screen.
void addScreenRectOp(DrawList& list, double x, double y, double rw, double rh, RGBA a, RGBA b, V2 p0, V2 p1,
                     double opacity);

// A text layer that is not a title and has no sign look: drawn as a
// screen-facing card, not on the stage.
bool isFloatingLabel(const Layer& layer);

// Follows "parent" from layer i (at most 64 steps); the last layer reached.
int rootLayer(const World& film, int i);

// False only in a pop-up book film for a layer whose root has a page other
// than 0 and page.
bool layerOnCurrentPage(const World& film, int page, int layer);
// The layer named by the reference's base id is on the current page; true
// when no layer has that id.
bool layerVisibleById(const World& film, int page, std::string_view reference);
// The placement of the layer the reference names; false and the neutral
// placement when no layer has that id.
bool placementById(const World& film, double t, double bookAngle, std::string_view reference,
                   LayerPlacement& out);

// How far back a pop-up book's standing scenery reaches (0 without the
// current standing rule or without scenery).
double backStandingZ(const World& film);
// z pushed back by extra for a crowd's person; in a pop-up book no farther
// than just before its back scenery.
double crowdPersonZ(const World& film, double z, double extra);

}  // namespace sl
