#pragma once
// The camera and canvas-move effects on the CPU: settings read from the
// effects' parameters, the per-frame blocks the CPU rows and the kernels
// share, and the row loops on the worker pool.
#include <cstdint>

#include "deduv/image_window.h"
#include "deduv/img_desc.h"
#include "deduv/pixel/camera_blocks.h"

namespace deduv {

class WorkerPool;

struct CameraSettings {
  double vignette = 0.3;
  double vignetteSoftness = 0.8;
  double stopMotion = 5;  // frames each pose is held, counted at 24 fps; below 1: every 24 fps frame
  double wiggle = 2;      // rocking
  double wander = 0.1;    // drifting
};

// A read-only image: pointer to pixel (x0, y0) and its descriptor.
struct SourceView {
  const float* pixels = nullptr;
  pk::ImgDesc desc{};
};

// The index of the pose held at time (frames of the clip) for the clip's fps.
int64_t cameraPoseIndex(const CameraSettings& s, double time, double fps);
// Fills the block for render time `time` (frames) at fps, render size w x h.
void makeCameraParams(pk::CameraU& out, const CameraSettings& s, double time, double fps, int32_t w, int32_t h);
// One row of the window, x0 .. x1 - 1: the row job of cameraRowsCpu.
void cameraRow(const pk::CameraU& block, const SourceView& src, const ImageWindow& out, int32_t x0, int32_t x1,
               int32_t y);
// Draws window (frame pixels, ends exclusive) of the output from the source.
void cameraRowsCpu(const pk::CameraU& block, const SourceView& src, const ImageWindow& out, const RenderRect& window,
                   WorkerPool& pool);

enum CanvasLayer : int32_t { kCanvasBackgrounds = 0, kCanvasElements = 1 };
enum CanvasDirection : int32_t {
  kCanvasRight, kCanvasLeft, kCanvasUp, kCanvasDown,
  kCanvasUpRight, kCanvasUpLeft, kCanvasDownRight, kCanvasDownLeft,
};
enum CanvasMoveKind : int32_t { kCanvasSlide = 0, kCanvasSwing = 1 };
enum CanvasEase : int32_t { kCanvasEaseSmooth = 0, kCanvasEaseKinetic = 1 };
enum CanvasStyle : int32_t { kCanvasStyleSmooth = 0, kCanvasStyleStopMotion = 1 };

struct CanvasMoveSettings {
  bool draft = false;
  int32_t layer = kCanvasBackgrounds;
  int32_t direction = kCanvasRight;
  int32_t move = kCanvasSlide;
  double travel = 1.0;      // screens
  double swingAngle = 6.0;  // degrees
  int32_t easeMode = kCanvasEaseKinetic;
  double bounce = 0.5;
  bool motionBlur = false;
  double blurAmount = 0.5;
  int32_t moveStyle = kCanvasStyleSmooth;
  double framesHeld = 5;  // frames per step, counted at 24 fps
  int32_t samples = 9;    // motion-blur taps asked for; at most 16 are used
};

// Unit steps (x, y), y up, of a direction index; out-of-range indices clamp.
void canvasDirection(int32_t direction, double& dx, double& dy);
// Where in the move position t (frames, 0 .. duration) lies, 0 .. 1.
double canvasMoveProgress(const CanvasMoveSettings& s, double t, double duration, double fps);
// The eased position of progress x: smooth, or kinetic with one damped overshoot.
double canvasMoveEase(const CanvasMoveSettings& s, double x);
void makeCanvasMoveParams(pk::CanvasMoveU& out, const CanvasMoveSettings& s, double t, double duration, double fps,
                          int32_t w, int32_t h);
// Draws window of the output; a source without pixels reads as transparent.
void canvasMoveRowsCpu(const pk::CanvasMoveU& block, const SourceView& from, const SourceView& to,
                       const ImageWindow& out, const RenderRect& window, WorkerPool& pool);

}  // namespace deduv
