#pragma once
// The passes a frame calls: the layer painter, links and flows, callouts,
// the board, shot focus, the stage pass, the frame-wide overlays, the page
// turn, the shot overlay, camera actions and transitions, and the drawing
// hand. Each is declared here with the arguments the composer and the frame
// builder hand it and defined in a file of its own, so the frame code needs
// none of their headers.
#include <vector>

#include "film/frames/draw_list.h"
#include "film/frames/film_camera.h"
#include "film/frames/frame_values.h"

namespace sl {

struct FilmLook;
struct World;

// Paints one layer into frame.list: its ops with the layer's index as tag,
// its entry of layerBoxes and of textSizes.
void paintLayer(FrameValues& frame, int layer);

// Links and flows below (over false) or above (over true) the layers.
void drawLinks(FrameValues& frame, bool over);
void drawFlows(FrameValues& frame, bool over);
// Callouts and their tails, after the links and flows above the layers.
void drawCallouts(FrameValues& frame);
// The drawing board of a hand-drawn film; may set the list's background.
void drawBoard(const World& film, DrawList& list, int width, int height);
// One blur amount per layer for the shot at frame.t (empty: no focus).
void frameFocusBlur(const FrameValues& frame, std::vector<double>& out);

// How visible a flow is at t, 0..1.
double flowVisibilityAt(const World& film, int flow, double t);
// The link indices of a spreading flow's net at t, appended to out.
void flowNetLinks(const World& film, int flow, double t, std::vector<int>& out);

// The stage composition of a perspective film: resets the list and fills it.
void drawStageFrame(const World& film, double t, int width, int height, DrawList& list);
// The stage pass's camera at t; its target's x and y are the stage point it looks at.
ShotCamera shotCameraAt(const World& film, double t, int width, int height);

// Frame-wide passes after the layers. screen maps output pixels to film units.
void filterLabelOps(const World& film, DrawList& list);
void applyDeduvSurface(const World& film, DrawList& list, bool refreshOnly);
void drawPageTurn(const World& film, double t, int width, int height, DrawList& list);
void splitLayersAndZoom(const World& film, double t, int width, int height, const FilmLook& look, DrawList& list);
void applyCameraActions(const World& film, double t, int width, int height, DrawList& list);
void drawHandTool(const World& film, double t, int width, int height, DrawList& list);
void drawGrain(const World& film, double t, int width, int height, const Affine& screen, DrawList& list);
void drawCaptions(const World& film, double t, int width, int height, const Affine& screen, DrawList& list);

}  // namespace sl
