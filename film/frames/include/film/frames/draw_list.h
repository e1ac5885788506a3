#pragma once
// One film frame as a display list: the clear colour, the deduv surface and
// the ops in paint order (the vector engine's list), plus the cameras and view
// they were made for and each film layer's box in the frame.
#include <cstddef>
#include <string>
#include <vector>

#include "film/vector/draw_op.h"
#include "film/vector/geometry.h"

namespace sl {

// A 2D film camera: the stage point at the frame's middle, the stage units
// the frame shows top to bottom, and its turn in degrees.
struct Camera {
  V2 center{960, 540};
  double height = 1080;
  double roll = 0;
};

// The stage pass's camera of a shot.
struct ShotCamera {
  double targetX = 960, targetY = 540, targetZ = 0;
  double distance = 2000;
  double yaw = 0, pitch = 5;  // degrees
  double fov = 30;            // degrees
  double subjectDepth = -1;
};

// One layer's box in a frame, film units; shown once the layer drew something.
struct LayerBox {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool shown = false;
};

struct FrameCamera {
  double height = 1080;
  V2 center{960, 540};
};

// The ops one frame's list may hold (some 60 MB of them, before their
// outlines are prepared): a layer met with the list this full is left out,
// as is a part of a drawing; the layer that fills it may be cut short.
// Either way the frame counts it in layersLeftOut.
inline constexpr std::size_t kMaxFrameOps = 100000;

// A number of the film kept as written but held, where a drawing step turns
// it into pixels, to what the frame can show: where it stands ("layer 1
// \"kettle\""), its key, the value and what it draws as.
struct HeldNumber {
  std::string where, key;
  double value = 0;
  std::string drawnAs;
};

struct DrawList : OpList {
  Camera camera;
  bool stage = false;  // made by the stage pass (perspective)
  ShotCamera shotCamera;
  FrameCamera frameCamera;  // the frame's camera before camera actions
  double screenScale = 1.0;
  Affine view;  // film units to output pixels
  std::vector<LayerBox> layerBoxes;  // one per film layer, in layer order
  std::vector<double> textSizes;     // one per film layer
  int layersLeftOut = 0;             // layers left out or cut short at kMaxFrameOps
  std::vector<HeldNumber> held;      // each where and key once

  // Notes a held number, once for each where and key.
  void noteHeld(const std::string& where, const std::string& key, double value, const std::string& drawnAs);

  // True once the list holds kMaxFrameOps ops.
  bool full() const { return ops.size() >= kMaxFrameOps; }

  // Zooms the view by zoom about (cx, cy) and shifts it by (dx, dy), all in
  // output pixels; the screen-fixed ops stay where they are on screen.
  void shakeView(double zoom, double cx, double cy, double dx, double dy);
};

// "the frame's layers come to more than 100000 shapes: N layers left out or
// cut short"; empty when the list left none out.
std::string frameOpsProblem(const DrawList& list);

// "layer 1 \"kettle\"": a layer by its index in the film, as messages name it.
std::string layerWhere(int index, const std::string& id);

// "<where>: \"<key>\" <value> is held where it is drawn: <drawnAs>".
std::string heldNumberText(const HeldNumber& held);

}  // namespace sl
