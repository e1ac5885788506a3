#pragma once
// The operations every drawing kind shares while a drawing piece is read:
// appending strokes with their width, timing, part and fill group; dashes;
// point lists and line timing; arcs, arrowheads and fill scribbles; parts;
// the chart helpers; and the lettering that turns words into strokes.
// Polylines are in screen widths, y up.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/drawing.h"
#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

using DrawingLines = std::vector<DrawingLine>;
using DashPattern = std::vector<double>;

// What the reader keeps while it reads one drawing.
struct DrawingReadContext {
  Drawing drawing;
  int32_t currentPart = 0;
  int32_t currentGroup = -1;
  int32_t markerGroup = -1;
  int32_t nextMarkerGroup = 500;
  std::vector<DrawingLabel> labelQueue;
  bool handLettering = false;
  bool heavyLettering = false;
  DashPattern dashPattern;
  bool hasLines = false;
  double labelSize = 0.018;
  bool outlineOnly = false;
  double edgeWidth = 0.006;
  std::map<std::string, int32_t> partsByName;
  int32_t fillCount = 0;
  // Points the drawing has made so far, and how many it may make: at most
  // kMaxDrawingPoints, less when the scene's drawings hold nearly
  // kMaxSceneDrawingPoints already.
  uint64_t points = 0;
  uint64_t pointLimit = 2000000;
};

// Point coordinates are bounded as a piece's place is, and one drawing may
// make at most this many points: a hatch or dash of a huge outline would
// otherwise ask for billions.
inline constexpr double kMaxDrawingCoordinate = 1000.0;
inline constexpr uint64_t kMaxDrawingPoints = 2000000;
inline constexpr uint64_t kMaxSceneDrawingPoints = 8000000;
// The shortest dash or gap: the narrowest pen. Shorter ones never advance
// along a line in any useful way.
inline constexpr double kMinDashLength = 0.0005;
// Dashes one line may be cut into.
inline constexpr std::size_t kMaxDashesPerLine = 100000;

// A polyline starting with a NaN x is a marker: its first point's y sign
// bit clear places the next queued label and opens a new fill group of
// solid letters; set continues the group.
DrawingPoint labelMarker();
DrawingPoint groupContinueMarker();

void addStrokes(DrawingReadContext& c, DrawingLines&& lines, double width, double at, double seconds);
void addStrokes(DrawingReadContext& c, const DrawingLines& lines, double width, double at, double seconds);
// addStrokes, then at and seconds become -1 so the next lines follow on.
void addStrokesOnce(DrawingReadContext& c, const DrawingLines& lines, double width, double& at, double& seconds);

// True while the drawing may take `more` points; otherwise one error
// naming the drawing at path, and false from then on (pointsOver).
bool drawingPointsFit(World& w, DrawingReadContext& c, const std::string& path, uint64_t more);
inline bool pointsOver(const DrawingReadContext& c) { return c.points > c.pointLimit; }

// "width", "at" and "seconds" of a line object; each -1 when absent or refused.
void readStrokeTiming(World& w, const JsonValue& object, const std::string& path, double& width, double& at,
                      double& seconds);
bool readPointList(World& w, const JsonValue& value, const std::string& path, DrawingLine& out);
// [x, y], each within kMaxDrawingCoordinate; false (no message) otherwise.
bool readPoint(const JsonValue& value, DrawingPoint& out);
// The items of a list whose first item is an object, else the value itself.
std::vector<const JsonValue*> objectOrList(const JsonValue* value);

bool readDash(World& w, const JsonValue* value, const std::string& path, DashPattern& out);
DrawingLines dashLines(const DrawingLine& line, const DashPattern& pattern);

DrawingLine arcLine(double cx, double cy, double r, double a0, double a1);
DrawingLine scribbleBox(double x0, double y0, double x1, double y1, double pen);
DrawingLine scribbleCircle(double cx, double cy, double r, double pen);
DrawingLine scribbleSlice(double cx, double cy, double r0, double r1, double a0, double a1, double pen);
void addArrowHead(DrawingLines& lines, DrawingPoint base, DrawingPoint tip, double size);
// Bounds of every point (markers left out); false when there is none.
bool linesBounds(const DrawingLines& lines, double& minX, double& minY, double& maxX, double& maxY);

int32_t addPart(World& w, DrawingReadContext& c, const std::string& name, const JsonValue* object,
                const std::string& colourKey, const std::string& path);
void setPartColour(std::vector<DrawingPart>& parts, int32_t index, const std::array<double, 3>& colour);
int32_t partIndexByName(const std::map<std::string, int32_t>& names, const JsonValue* value);

// What the chart helpers read of a chart.
struct ChartContext {
  std::string kind = "bar";
  std::vector<double> values;
  std::vector<std::array<double, 3>> colours;
  double highlight = -1;
  std::array<double, 3> accent{0.84, 0.25, 0.17};
  std::array<double, 3> grey{0.62, 0.62, 0.62};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double textSize = 0.016;
  double max = 1;
  double decimals = 0;
  std::string unit;
  bool atIsList = false;
};
void chartPartColour(const ChartContext& chart, std::vector<DrawingPart>& parts, int32_t k, int32_t part);
DrawingPoint chartLinePoint(const ChartContext& chart, int32_t k);
std::string valueText(const ChartContext& chart, double value);
std::string fixedText(double value, double precision);
std::vector<std::string> chartAtKeyPath(const ChartContext& chart, int32_t k);

// ---- lettering ----

// The points a text makes in a lettering, counted without making them, so a
// long text is refused before it is lettered.
uint64_t letteringPointCount(const std::string& text, bool hand, bool heavy);
// SVG path data makes at most this many points per byte (".1.1.1.1" is a
// curve of 16 points).
inline constexpr uint64_t kSvgPointsPerByte = 2;

// The single-stroke capitals, hand-wobbled when the context says so.
DrawingLines letteringLines(const DrawingReadContext& c, const std::string& text, double size, bool leftAligned);
// Closed outlines of the solid lettering; lines 1.45 sizes apart, the block
// centred on y = 0.
DrawingLines heavyLetteringOutlines(const std::string& text, double size, bool leftAligned);
// The text centred at (x, y) in the drawing's lettering, its label queued
// and its markers in front.
DrawingLines textLinesAt(DrawingReadContext& c, const std::string& text, double size, double x, double y);
// textLinesAt at `at`, with a dot and leader to `target` when it lies far
// enough from the text.
DrawingLines labelLines(DrawingReadContext& c, const std::string& text, double size, DrawingPoint at,
                        const DrawingPoint* target);

}  // namespace deduv
