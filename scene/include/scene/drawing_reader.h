#pragma once
// The drawing piece reader: a piece of any drawing kind (strokes, outlines,
// words, built parts, charts, flows ...; a working model first expanded by
// readSystem) becomes one Drawing appended to the World's drawings. Every
// fault is a message in the World.
#include <string>
#include <vector>

#include "scene/drawing.h"
#include "scene/drawing_strokes.h"
#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// A key path in a generated description and the one in the scene file
// where the user wrote the value.
struct SystemPathMapping {
  std::vector<std::string> from, to;
};

struct SystemSourceMap {
  std::vector<SystemPathMapping> mappings;
  std::vector<SystemPartInfo> parts;
};

// Reads one drawing piece (path: its message path, pieceIndex: its index in
// "pieces", name: the drawing's name). A piece with "system" is expanded
// first and its drawing's moments name the values in "system".
void readDrawingPiece(World& w, const JsonValue& piece, const std::string& path, int32_t pieceIndex,
                      const std::string& name);

// Reads a drawing description (a piece, or a generated one) into at most
// one Drawing appended to w.drawings; nothing when it is refused.
void readSceneDrawing(World& w, const JsonValue& description, const std::string& path, int32_t pieceIndex,
                      const std::string& name);

// Each moment's key path through the first mapping whose `from` is a prefix
// of it; a moment whose rewritten path was already taken is dropped.
void mapMomentPaths(Drawing& drawing, const std::vector<SystemPathMapping>& mappings);

// Strokes cut into runs at every stroke with its own time, the runs in
// order of their start times (a stable sort); labels and flows follow their
// strokes.
void orderDrawingStrokes(Drawing& drawing);

// ---- the line kinds (scene/src/drawing_kinds.cpp) ----
// Each false when the whole drawing is refused.
bool readStrokesKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);
bool readSvgKind(World& w, DrawingReadContext& c, const JsonValue& description, const std::string& path);
void readHatchKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);
void readWriteKind(World& w, DrawingReadContext& c, const JsonValue& description, const std::string& path);
// ---- the furniture kinds (scene/src/drawing_furniture.cpp) ----
void readArrowKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);
void readDimensionKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);
void readCalloutKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);
void readTitleBlockKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);

// ---- built parts and labels (scene/src/drawing_parts.cpp) ----
// "drawing" (filled or outline shapes) and "edge" (the shapes' edge pen).
void readDrawingStyle(World& w, DrawingReadContext& c, const JsonValue& description, const std::string& path);
void readBuildKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);
void readLabelsKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);

// ---- charts and counters (scene/src/drawing_charts.cpp) ----
void readChartKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);
void readCounterKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);

// ---- flows and myths (scene/src/drawing_flows.cpp) ----
void readFlowKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);
void readMythKind(World& w, DrawingReadContext& c, const JsonValue& value, const std::string& path);

// The hatching lines of outlines; false (and nothing) when they would make
// more than maxPoints points.
bool hatchLines(const DrawingLines& outlines, double spacing, double angleDegrees, uint64_t maxPoints,
                DrawingLines& out);

}  // namespace deduv
