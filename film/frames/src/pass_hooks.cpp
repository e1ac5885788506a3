// The later passes, doing nothing until their parts of the engine arrive.
#include "film/frames/pass_hooks.h"

namespace sl {

void drawLinks(FrameValues&, bool) {}
void drawFlows(FrameValues&, bool) {}
void drawCallouts(FrameValues&) {}
void frameFocusBlur(const FrameValues&, std::vector<double>& out) { out.clear(); }
double flowVisibilityAt(const World&, int, double) { return 0; }
void flowNetLinks(const World&, int, double, std::vector<int>&) {}

void filterLabelOps(const World&, DrawList&) {}
void applyDeduvSurface(const World&, DrawList&, bool) {}
void drawPageTurn(const World&, double, int, int, DrawList&) {}
void splitLayersAndZoom(const World&, double, int, int, const FilmLook&, DrawList&) {}
void applyCameraActions(const World&, double, int, int, DrawList&) {}
void drawHandTool(const World&, double, int, int, DrawList&) {}
void drawGrain(const World&, double, int, int, const Affine&, DrawList&) {}
void drawCaptions(const World&, double, int, int, const Affine&, DrawList&) {}

}  // namespace sl
