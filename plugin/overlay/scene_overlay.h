#pragma once
// The viewer overlay of the Scene, Scene Multi and World effects: a box
// around every piece, the Scene's two camera frames, the effect's status
// lines, and pen drags that move pieces and frames. It knows the effect only
// through SceneBase's overlay operations.
#include <array>
#include <cstdint>
#include <vector>

#include "deduv/flat_frame.h"
#include "deduv/maths.h"
#include "ofxsImageEffect.h"

// A piece's box, in canvas pixels (the project's frame, y up).
struct PieceBox {
  int32_t index = -1;  // the selection index of the piece
  double centreX = 0, centreY = 0;
  double halfWidth = 0, halfHeight = 0;
  double cosR = 1, sinR = 0;
  std::array<std::array<double, 2>, 4> corners{};  // (-,-), (+,-), (+,+), (-,+)
};

// The scene at one time as the overlay sees it.
struct OverlayView {
  double width = 1920, height = 1080;
  double centreX = 960, centreY = 540;  // the camera's centre, canvas pixels
  double zoom = 1;                      // never below 0.02
  double cosA = 1, sinA = 0;
  deduv::ViewMove cameraMove;
  std::vector<PieceBox> boxes;  // in the flat frame's order, bottom first

  // Canvas pixels to viewer coordinates and back.
  std::array<double, 2> toViewer(double x, double y) const;
  std::array<double, 2> toCanvas(double x, double y) const;
};

// Selection indices of the Scene's camera frames.
inline constexpr int32_t kCameraStartIndex = 4;
inline constexpr int32_t kCameraEndIndex = 5;

// The view of a flat frame at time for a W x H project; only items that show
// a piece (pieceIndex >= 0) with a picture get a box.
OverlayView makeOverlayView(const deduv::FlatFrame& flat, double time, double duration, double width, double height);

// What a pen at viewer point (x, y) picks: a camera frame whose mapped centre
// lies within 12 px (pixelScale canonical units a px) when cameraFrames,
// else the topmost box holding the point; -1 for nothing.
int32_t pickOverlayIndex(const OverlayView& view, double x, double y, double pixelScale, bool cameraFrames);

// When a World drag's moves go to the scene file: the first motion at once,
// then at most one every 100 ms (the live preview takes every motion).
class DropThrottle {
 public:
  static constexpr int64_t kSpanNs = 100'000'000;
  void arm(int64_t nowNs) { lastNs_ = nowNs - 1'000'000'000; }
  // True when a move may go now; it then counts as sent.
  bool due(int64_t nowNs) {
    if (nowNs - lastNs_ < kSpanNs) return false;
    lastNs_ = nowNs;
    return true;
  }

 private:
  int64_t lastNs_ = 0;
};

// Gives the effect the overlay: called by the describe action of the Scene,
// Scene Multi and World factories.
void registerSceneOverlay(OFX::ImageEffectDescriptor& desc);
