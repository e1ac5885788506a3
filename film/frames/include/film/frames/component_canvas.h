#pragma once
// Drawing a component layer: where it draws (ComponentCanvas), the dispatcher
// that hands a layer to its component's painter, and the three primitives
// every component painter appends ops through, with the small helpers that
// turn numbers into text and noise.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "film/document/json.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct DrawList;
struct World;

// The most ops one component layer may add to a frame.
constexpr std::size_t kComponentOpLimit = 20000;
// The most outline points one component layer may letter in a frame (some
// twenty thousand characters): a dial's text repeated on every bar or node
// stops there, counted before each text is built.
constexpr std::uint64_t kComponentTextPoints = 1000000;

struct ComponentCanvas {
  const World& world;
  DrawList& list;
  int tag = -1;                // the layer's index, written into every op
  double opacity = 1;          // multiplies every op's opacity
  Affine transform;            // box space (top-left origin, y down) to the stage
  // A role's colour for a part ("body", "shade", "light", "line"); an empty
  // role stands for the layer's own.
  std::function<RGBA(const std::string& role, const std::string& part)> roleColor;
  // The primitives append nothing once the list holds this many ops;
  // drawComponent sets it so one layer never adds more than kComponentOpLimit.
  std::size_t opLimit = std::numeric_limits<std::size_t>::max();
  // The outline points lettered so far, shared by the copies of one layer's
  // canvas; drawComponent sets it. Null: no count is kept.
  std::uint64_t* lettered = nullptr;
};

// Draws one component layer: its number dials (and box) are first held to
// their documented ranges, then the painter of that name draws. A name the
// catalogue does not list draws nothing.
void drawComponent(const std::string& name, const Json& params, double t, const ComponentCanvas& canvas);

// True once the canvas takes no more ops: painters stop their loops there.
bool canvasFull(const ComponentCanvas& canvas);

// One fill op of the path in box space.
void addFillOp(const ComponentCanvas& canvas, std::shared_ptr<const Path> path, RGBA color, double opacity,
               bool evenOdd);
// One stroke op; dashed only when both lengths are above 0.
void addStrokeOp(const ComponentCanvas& canvas, std::shared_ptr<const Path> path, RGBA color, double width,
                 double opacity, double dashOn, double dashOff);
// A block of lettering centred on y; align > 0 puts its right edge at x, 0
// its centre, < 0 its left edge. The kit's lettering unless plainFont. Filled
// lettering gets a second, thickening stroke op; nothing for an empty text,
// nor for one that would take the layer past kComponentTextPoints.
void addTextOp(const ComponentCanvas& canvas, const std::string& text, double size, double x, double y, RGBA color,
               int align, double opacity, bool plainFont);

// x with decimals (held to 0..4) digits after the point; never "-0".
std::string formatFixed(double x, int decimals);
// "1234567.5" -> "1,234,567.5".
std::string groupThousands(const std::string& number);
// A repeatable value in [0, 1) for scatter.
double hash01(double x);

}  // namespace sl
