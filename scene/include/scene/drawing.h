#pragma once
// A drawing of a scene: timed strokes an invisible pen (or a drawing hand)
// draws on in order, grouped into named parts, with the words written in it
// and its timed moments. Plain values owned by the World; copying a drawing
// copies everything.
//
// Points are in screen widths, y up, relative to the drawing's own origin;
// the drawing stands at (x, y) screens. Times are scene seconds; -1 marks an
// optional time that is not set.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace deduv {

using DrawingPoint = std::array<double, 2>;
using DrawingLine = std::vector<DrawingPoint>;

// A timed change of a part: 0 colour, 1 level (opacity), 2 size, 3 speed of
// a flow's marks.
struct PartChange {
  double at = 0;
  double seconds = 0.4;
  int32_t kind = 0;
  std::array<double, 3> colour{0, 0, 0};
  double value = 1.0;
  double scaleX = 1.0, scaleY = 1.0;
  double pivotX = 0, pivotY = 0;
};

// A run of a flow's line (points first..last) that moves with the parts it
// joins; -1 for a name that is not a part.
struct FollowSegment {
  int32_t first = 0, last = 0;
  int32_t fromPart = -1, toPart = -1;
};

struct DrawingPart {
  std::string name;
  bool hasColour = false;
  std::array<double, 3> colour{0, 0, 0};
  double leaveAt = -1;
  double dimAt = -1;
  double dimLevel = 0.3;
  double openAt = -1;
  double openSeconds = 1.0;
  double openByX = 0, openByY = 0;
  int32_t flowStroke = -1;  // the stroke a flow's marks run along; -1: not a flow
  double markSpeed = 0.08;
  double markSpacing = 0.045;
  double markSize = 0.012;
  double reverseAt = -1;
  int32_t markKind = 0;  // 0 chevrons, 1 dots, 2 dashes, 3 drops, 4 sparks, 5 boxes, 6 rings
  double recolorAt = -1;
  std::array<double, 3> recolour{0, 0, 0};
  std::vector<PartChange> changes;
  double fadeInAt = -1;
  int32_t followFrom = -1, followTo = -1;
  bool follows = false;
  double anchorX = 0, anchorY = 0;
  std::vector<FollowSegment> followSegments;
  double tail = 0;

  // Its size at t from its "size" and "level" changes: true when scaled,
  // with the factors and the centre they scale about (drawing_state.cpp).
  bool scaleAt(double t, double& sx, double& sy, double& cx, double& cy) const;
};

// A timed moment and the key path (keys and list indices as decimal text)
// from the piece object to the value that set it.
struct DrawingMoment {
  double time = 0;
  std::string description;
  std::vector<std::string> keyPath;
};

// Words written in the drawing: their box where they stand, their part, and
// the number of strokes drawn before them (they show once the pen gets there).
struct DrawingLabel {
  std::string text;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  int32_t part = 0;
  int32_t stroke = 0;
};

// One piece of the draw-on schedule: the pen goes from length `from` to
// length `to` of the pen path in `seconds` from `start`.
struct DrawOnSegment {
  double start = 0;
  double seconds = 0;
  double from = 0, to = 0;
};

struct SystemPortPoint {
  std::string name;
  double x = 0, y = 0;
};

// A working-model part kept with the drawing made from it.
struct SystemPartInfo {
  std::string name;
  double placeX = 0, placeY = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::vector<SystemPortPoint> ports;
};

struct Drawing {
  std::string name;
  int32_t pieceIndex = 0;
  double x = 0, y = 0;
  std::vector<DrawingLine> strokes;
  double lineWidth = 0.006;
  std::array<double, 3> colour{0.1, 0.1, 0.11};
  double appear = -1;
  double drawSeconds = 0;
  double disappear = -1;
  double totalLength = 0;
  double centreX = 0, centreY = 0;
  std::vector<double> penLength;
  std::vector<double> penX, penY;
  std::vector<uint8_t> penDown;
  std::vector<double> strokeWidths;   // empty, or one per stroke; <= 0: lineWidth
  std::vector<double> strokeAt;       // one per stroke; -1: after the stroke before
  std::vector<double> strokeSeconds;  // one per stroke; -1: by the drawing speed
  std::vector<DrawOnSegment> drawPlan;
  std::string hand;
  bool tipGlow = false;
  std::array<double, 3> tipColour{1.0, 0.95, 0.75};
  bool onCard = false;
  std::vector<DrawingPart> parts;     // empty, or part 0 (the base) and more
  std::vector<int32_t> strokePart;    // empty, or one per stroke
  std::vector<double> strokeStart;    // pen path length at each stroke's start
  std::vector<int32_t> strokeGroup;   // empty, or one per stroke; -1: a plain line
  std::vector<DrawingMoment> moments;
  std::vector<DrawingLabel> labels;
  bool fromSystem = false;
  std::vector<SystemPartInfo> systemParts;

  // Centre of the stroke points, the pen path (0.02 of travel between
  // strokes), each stroke's start length and totalLength.
  void fitBounds();

  // The drawing at a time t (drawing_state.cpp). A part index outside
  // `parts` gives the neutral answer: no move, opacity 1, the ink colour,
  // no strokes.

  // Drawn length on a scale where the whole drawing is `full`; full + 1
  // once finished, or when the drawing is shown whole from the start.
  double drawnLengthAt(double t, double full) const;
  // True while the pen is down drawing, with its place (x, y added).
  bool penAt(double t, double& x, double& y) const;
  // The pen path's point at a drawn length, in the drawing's own units.
  void penPointAt(double length, double& x, double& y, bool& down) const;
  // A part's slide ("open") and opacity.
  void partStateAt(int32_t part, double t, double& dx, double& dy, double& opacity) const;
  void partColourAt(int32_t part, double t, std::array<double, 3>& colour) const;
  // A point carried by a part: scaled with it, then slid.
  void partPointAt(int32_t part, double t, double x, double y, double& outX, double& outY) const;
  // A stroke of `part` moved with the parts it follows or joins.
  void moveStrokeWithPart(int32_t part, double t, DrawingLine& line) const;
  // Points first..last of `line` moved between the moves of parts a and b.
  void stretchBetweenParts(int32_t a, int32_t b, double t, DrawingLine& line, int32_t first, int32_t last) const;
  // The part's polylines at t (a flow's: its marks), each with its width
  // (-(k + 100) for an outline filled as group k) and its pen length start;
  // the part's slide is not applied.
  void partStrokesAt(int32_t part, double t, std::vector<DrawingLine>& lines, std::vector<double>& widths,
                     std::vector<double>& starts) const;
  // A short text of everything about the parts that changes their look at
  // t (drawing_state_key.cpp): equal texts, equal looks. Empty without parts
  // or when every part rests in place, fully visible and unchanged; a
  // running flow changes it 24 times a second.
  std::string stateKeyAt(double t) const;
};

}  // namespace deduv
