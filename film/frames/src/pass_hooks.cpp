// The later passes, doing nothing until their parts of the engine arrive.
#include "film/frames/pass_hooks.h"

namespace sl {

void drawLinks(FrameValues&, bool) {}
void drawFlows(FrameValues&, bool) {}
void drawCallouts(FrameValues&) {}
void drawBoard(const World&, DrawList&, int, int) {}
double flowVisibilityAt(const World&, int, double) { return 0; }
void flowNetLinks(const World&, int, double, std::vector<int>&) {}

void drawStageFrame(const World&, double, int width, int height, DrawList& list) {
  // As the stage pass leaves a frame it has nothing to draw into: the screen
  // camera over a blank page.
  list = DrawList{};
  list.stage = true;
  list.camera.center = {width / 2.0, height / 2.0};
  list.camera.height = height;
}

void drawPageTurn(const World&, double, int, int, DrawList&) {}
void applyCameraActions(const World&, double, int, int, DrawList&) {}
void drawHandTool(const World&, double, int, int, DrawList&) {}

}  // namespace sl
