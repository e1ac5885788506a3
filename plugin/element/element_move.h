#pragma once
// The element's moves in and out: poses over time, the affine taps they
// become, and the move of the finished output image.
#include <cstdint>
#include <memory>

#include "deduv/element_blocks.h"
#include "deduv/element_passes.h"
#include "deduv/frame_hold.h"
#include "deduv/image_window.h"
#include "ofxsImageEffect.h"

struct MoveSettings {
  int32_t moveIn = 0, moveOut = 0;  // move kinds 0..9
  double moveTime = 0.75;           // seconds
  double moveStopMotion = 5;        // frames at 30 fps
  bool canvasMode = false;
  double positionX = 0.5, positionY = 0.5, deduvSize = 0.69;
};

struct MovePose {
  double x = 0.5, y = 0.5;  // 0.5 + shift in frame widths / heights (y up); x >= 3 shows nothing
  double pivotX = 0.5, pivotY = 0.5;
  double scaleX = 1, scaleY = 1;
  double rotation = 0;  // degrees
  bool blur = false;    // inside a smooth move: taps spread in time
  bool identity = true;
};

// t: frames since the first frame; D: frames from the first to the last.
MovePose movePoseAt(const MoveSettings& s, double t, double D, double fps);
// A rise that overshoots to 1 + k at p = 0.6, then one damped swing to 1.
double moveBounce(double p, double k);
pka::MoveTap moveTapFromPose(const MovePose& pose, int32_t W, int32_t H);
pka::MoveU moveTaps(const MoveSettings& s, double t, double D, double fps, int32_t W, int32_t H);

// The taps of the move at render time t (first and last: the clip's frames).
pka::MoveU elementMoveAt(const OFX::RenderArguments& args, double first, double last, const MoveSettings& s,
                         double fps, int32_t W, int32_t H);

// The pixels of window (ends exclusive) that the move u reads for some pixel
// of the window, and a margin; the whole window when u moves nothing or a tap
// is not finite, one pixel of it when nothing is read.
OfxRectI moveReads(const pka::MoveU& u, const OfxRectI& window);

// The CPU move's copy of the part of the render window it reads (reads, as
// moveReads gives it), sized, its pixels not yet written: a frame may be drawn
// straight into it (drawWindow). Null when nothing moves or on the GPU path.
std::unique_ptr<deduv::MoveSource> moveSourceFor(const OFX::RenderArguments& args, const OFX::Image& output,
                                                 const pka::MoveU& u, const OfxRectI& reads);
deduv::ImageWindow drawWindow(deduv::MoveSource& source);

// Moves the output image in place over the render window; nothing while the
// sheet rests. Only reads (moveReads of the window) is read: pixels outside
// it were not drawn by this render and read as transparent. source (may be
// null): moveSourceFor's copy, already drawn into when drawn, else filled
// here from the output. With hold and a pending frame drawn into the whole
// of source, the hold takes source's pixels by swap after the move.
void applyElementMove(const OFX::RenderArguments& args, OFX::Image& output, const pka::MoveU& u,
                      const OfxRectI& reads, std::unique_ptr<deduv::MoveSource> source = nullptr,
                      bool drawn = false, deduv::FrameHold* hold = nullptr,
                      const deduv::FrameHoldPending* pending = nullptr);
