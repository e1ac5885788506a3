// The flat world frame: the frame-wide settings (look, print, camera, lamp,
// focus, chapter transition), the passes in drawing order, and the stops
// around a time that the passes share.
#include <algorithm>
#include <cmath>
#include <limits>

#include "deduv/maths.h"
#include "deduv/transition_textures.h"
#include "scene/camera_view.h"
#include "scene/stage_picture.h"
#include "scene/titles.h"
#include "world_frame_steps.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// A scene view {x, y, zoom, angle} in frame units.
std::array<double, 4> frameView(const CameraView& v, double aspect) {
  return {v.x + 0.5, v.y * aspect + 0.5, v.zoom, v.angle};
}

// A chapter transition carries the change of place while the camera travels
// into a stop whose transition is one of the deduv ones or the wipe.
void setChapterTransition(const WorldFrameBuild& b, FlatFrame& frame) {
  const StopsAround& s = b.around;
  if (s.a == s.b) return;
  const CameraStop& from = b.world.stops[std::size_t(s.a)];
  const CameraStop& to = b.world.stops[std::size_t(s.b)];
  const int32_t k = to.transition;
  if (!isDeduvChapterTransition(k) && k != 4) return;
  frame.transition = k;
  const double q = std::clamp((b.t - leaveOf(from)) / std::max(to.arrive - leaveOf(from), 1e-6), 0.0, 1.0);
  frame.transitionProgress = q;
  CameraView w = stopView(to, b.aspect, 0);
  if (k == 7) {  // the fly-through dives into the old view and out of the new one
    w.zoom *= flyThroughEase(q);
    frame.viewFrom[2] *= flyThroughZoom(frame.transitionProgress);
    frame.viewTo = frame.viewFrom;
  }
  frame.transitionView = frameView(w, b.aspect);
  if (to.stageIndex >= 0) frame.vignette *= 1 - frame.transitionProgress;
  if (from.stageIndex >= 0) frame.vignette *= frame.transitionProgress;
}

void activateDepthScenes(WorldFrameBuild& b) {
  for (std::size_t i = 0; i < b.world.depthScenes.size(); ++i) {
    const int32_t stop = b.world.depthScenes[i].stop;
    if (stop == b.around.a || stop == b.around.b) b.activeDepthScenes.push_back(int32_t(i));
  }
  b.depthLists.resize(b.activeDepthScenes.size());
}

// Each active scene's sky and scenery join its pieces; within one depth a
// ground's shapes, its fill, what stands on it, then the pieces.
void appendDepthScenes(WorldFrameBuild& b, FlatFrame& frame) {
  for (std::size_t i = 0; i < b.depthLists.size(); ++i) {
    auto& list = b.depthLists[i];
    const DepthScene& scene = b.world.depthScenes[std::size_t(b.activeDepthScenes[i])];
    const double f = scene.twos ? 2 * std::floor(b.frames * 0.5 + 1e-9) : b.frames;
    addDepthSceneItems(b.world, scene, f / std::max(b.fps, 1e-6), b.aspect, b.world.look == "deduv", list);
    std::stable_sort(list.begin(), list.end(), [](const DepthEntry& l, const DepthEntry& r) {
      return l.key < r.key || (l.key == r.key && l.id < r.id);
    });
    for (DepthEntry& e : list) frame.items.push_back(std::move(e.item));
  }
}

}  // namespace

PrintLook printLook(const PrintSettings& p) {
  PrintLook out;
  out.on = p.on;
  out.inkCount = p.inkCount;
  out.inks = p.inks;
  out.deduvColor = p.deduv;
  out.dotSize = p.dots;
  out.misregister = p.offset;
  out.mottle = p.grain;
  out.grain = p.deduvGrain;
  out.strength = p.amount;
  out.screenAngles = p.angles;
  out.levels = p.levels;
  out.dotCurve = p.solid;
  return out;
}

StopsAround World::stopsAround(double t) const {
  StopsAround s;
  const std::size_t n = stops.size();
  if (n <= 1 || t <= leaveOf(stops[0])) return s;
  for (std::size_t i = 0;; ++i) {
    if (i + 1 >= n) {
      s.a = s.b = int32_t(n - 1);
      return s;
    }
    if (t < leaveOf(stops[i])) {
      s.a = s.b = int32_t(i);
      return s;
    }
    if (t < stops[i + 1].arrive) {
      s.a = int32_t(i);
      s.b = int32_t(i + 1);
      s.p = (t - leaveOf(stops[i])) / std::max(stops[i + 1].arrive - leaveOf(stops[i]), 1e-6);
      if (stops[i + 1].smooth) s.p = easeInOutCubic(s.p);
      return s;
    }
  }
}

void World::addSubWorldPictures(FlatFrame& frame, double t, double fps, int width, int height) const {
  if (subWorlds.empty() || stops.empty()) return;
  const StopsAround s = stopsAround(t);
  if (s.a == s.b) return;  // holding: the stage renderer draws the stage itself
  // While the camera travels the stages of the two stops show as pictures
  // where the stops frame them; s.b's ends up below s.a's.
  const double aspect = double(width) / double(std::max(height, 1));
  for (const int32_t index : {s.a, s.b}) {
    if (index < 0 || std::size_t(index) >= stops.size()) continue;
    const CameraStop& stop = stops[std::size_t(index)];
    const int32_t i = stop.stageIndex;
    if (i < 0 || std::size_t(i) >= subWorlds.size() || !subWorlds[std::size_t(i)]) continue;
    PicturePtr picture = renderStagePicture(*subWorlds[std::size_t(i)], fps * t, fps, width, height);
    if (!picture) continue;
    const CameraView w = stopView(stop, aspect, 0);
    FlatItem item;
    item.picture = std::move(picture);
    item.x = w.x + 0.5;
    item.y = w.y * aspect + 0.5;
    item.size = aspect / std::max(w.zoom, 0.01);
    item.rotation = -w.angle;
    // Clean edge, no sheet look of its own: the picture as drawn.
    item.kind = 1;
    item.edgeScale = 0;
    item.lift = 0;
    item.shadowStrength = 0;
    item.edgeThickness = 0, item.edgeRoughness = 0, item.edgeWaviness = 0;
    item.textureAmount = 0, item.grain = 0;
    item.wiggle = 0, item.wander = 0;
    item.enter = 0, item.exit = 0;
    item.bare = true;
    item.noDeduv = true;
    frame.items.insert(frame.items.begin(), std::move(item));
  }
}

namespace {

FlatFrame buildFrame(const World& world, double frames, double fps, int width, int height, bool hideCutText,
                     bool loadForDraw) {
  // 1-2. Time, aspect, the look and its print pass.
  fps = fps > 0 && std::isfinite(fps) ? fps : 24;
  if (!std::isfinite(frames)) frames = 0;
  WorldFrameBuild b(world);
  b.loadForDraw = loadForDraw;
  b.frames = frames;
  b.fps = fps;
  b.t = frames / fps;
  b.width = std::max(width, 1);
  b.height = std::max(height, 1);
  b.aspect = double(b.width) / double(std::max(height, 1));
  FlatFrame frame = world.frame;
  frame.items.clear();
  frame.print = printLook(world.print);
  frame.edgeThickness = world.frame.edgeThickness * b.aspect;
  frame.draft = world.draft;

  // 3. The camera holds still within the frame: the bake draws one view.
  const CameraView v = cameraViewAt(world, b.t, b.aspect);
  frame.viewFrom = frame.viewTo = frameView(v, b.aspect);
  frame.viewStart = 0;
  frame.viewEnd = 1;
  frame.duration = fps * world.duration;

  // 4. Focus and lamp.
  if (frame.depthBlur > 0) frame.focusDepth = focusAt(world, b.t);
  if (frame.lightStrength > 0) {
    frame.lightX = world.lampX + 0.5;
    frame.lightY = b.aspect * world.lampY + 0.5;
  }

  // 5. Chapter transition.
  b.around = world.stopsAround(b.t);
  if (!world.stops.empty()) setChapterTransition(b, frame);

  // 6. Sub-world pictures, kept apart until the end so they lie under all.
  FlatFrame under;
  world.addSubWorldPictures(under, b.t, fps, b.width, b.height);

  // 7-8. Path marks, then the drawings and their glow dots; the drawings
  // note where the hand is.
  b.zoom = frame.viewFrom[2];
  addPathMarks(b, frame);
  addDrawings(b, frame);

  // 9-10. Text that stops cut, and the chapter-title weight.
  if (hideCutText && !world.stops.empty()) b.cutVisibility = cutTextVisibility(world, b.t, b.width, b.height);
  b.titleWeight = chapterTitleWeight(world, b.t);

  // 11-13. Depth scenes around the time, every figure's pose, then the pieces.
  activateDepthScenes(b);
  b.figurePoses.resize(world.figures.size());
  for (std::size_t i = 0; i < world.figures.size(); ++i) world.figures[i].poseAt(b.t, false, b.figurePoses[i]);
  addPieces(b, frame);

  // 14-15. Depth scenes, then the pieces drawn on top of everything.
  appendDepthScenes(b, frame);
  for (FlatItem& item : b.onTop) frame.items.push_back(std::move(item));

  // 16-17. Chapter titles, then the drawing hand over everything.
  for (FlatItem& title : chapterTitleItems(world, b.t, fps, b.width, b.height)) frame.items.push_back(std::move(title));
  addDrawingHand(b, frame);

  // 18. The sub-world pictures at the bottom.
  frame.items.insert(frame.items.begin(), std::make_move_iterator(under.items.begin()),
                     std::make_move_iterator(under.items.end()));
  return frame;
}

}  // namespace

FlatFrame buildWorldFrame(const World& world, double frames, double fps, int width, int height, bool hideCutText) {
  return buildFrame(world, frames, fps, width, height, hideCutText, false);
}

FlatFrame buildWorldFrameToDraw(const World& world, double frames, double fps, int width, int height,
                                bool hideCutText) {
  return buildFrame(world, frames, fps, width, height, hideCutText, true);
}

}  // namespace deduv
