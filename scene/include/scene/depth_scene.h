#pragma once
// A camera stop's travel scene: the subject goes along while layers of
// cut-out scenery (hills, roads, trees, houses, clouds) slide past at speeds
// set by their depth. Read from the stop's "depthScene" object once per
// scene file, then read-only.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/outline_fit.h"

namespace deduv {

struct World;
struct JsonValue;
struct CameraReading;

using DepthColour = std::array<double, 3>;

// A change to one item of a layer's endless repeat.
struct DepthItemEdit {
  bool removed = false;
  double dx = 0;  // along the layer, screen widths at the layer's own scale
  double dy = 0;  // up, screens
};

// One layer of scenery. Distances in screens (1 = the screen's width),
// speeds in screen widths a second.
struct DepthLayer {
  std::vector<std::string> shapeNames;          // kit names, or "own-N" for path data
  std::vector<std::vector<ShapePolygon>> outlines;  // y up
  std::vector<DepthColour> shapeColours;
  std::vector<DepthColour> colours;  // "color", picked in turn
  double depth = 0;
  double y = 0;
  double size = 0.3;
  double sizeJitter = 0.15;
  double spacing = 0.33;
  double spacingJitter = 0.25;
  double yJitter = 0;
  double rotation = 3;
  double lift = -1;  // -1: from the depth
  bool front = false;
  int32_t seed = 7;
  int32_t sits = 0;  // 0 floats, 1 ground, 2 stands
  bool fill = true;
  int32_t on = -1;  // the ground layer a standing layer rests on; -1 none
  double speed = -1;  // -1: by the depth
  std::string note;
  std::vector<OutlineFit> fits;  // one per shape
  std::map<int32_t, DepthItemEdit> items;
};

struct DepthScene {
  std::string kind = "travel";
  int32_t stop = -1;
  double speed = 0.25;
  int32_t direction = 1;  // 1: the subject goes right, the scenery slides left
  bool hasSky = false;
  DepthColour sky{0.66, 0.83, 0.93};
  double bobHeight = 0.012;  // 0: no bob
  double bobSeconds = 1.6;
  double bobTilt = 4;  // degrees
  double subjectX = 0, subjectY = 0;
  double startTime = 0;
  bool twos = true;
  std::vector<DepthLayer> layers;
};

// What the reader of one "depthScene" works on.
struct DepthSceneReading {
  World& world;
  const JsonValue& value;
  std::string path;
  DepthScene& scene;
  bool subjectPlaced = false;
  int32_t number = 0;  // the number the scene will have in the World
};

// Reads the value at `path` for stop number `stop`: appends at most one
// scene to world.depthScenes and marks the pieces it names. Every problem
// goes to the World's errors or warnings; reading never stops early.
void readDepthScene(World& world, const JsonValue& value, const std::string& path, int32_t stop);

// "subject" (isSubject) or "pieces" of the scene being read.
void readDepthPieceNames(DepthSceneReading& reading, const std::string& key, bool isSubject);

// Every stop's "depthScene" in stop order, each scene then timed from the
// stop before and its camera held still.
void readStopDepthScenes(World& world, const CameraReading& camera);

}  // namespace deduv
