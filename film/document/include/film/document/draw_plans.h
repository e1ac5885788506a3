#pragma once
// The draw-on plans of a hand-drawn film: for every drawn layer the strokes
// its drawing is drawn with, in order and timing, and one timeline of draw
// steps for the whole film. Built once while the film is read, before it is
// shared, then only read on any thread. The frame library builds them; the
// reader calls it through the builder installed here, since the document
// library cannot depend on the frame library.
#include <cstdint>
#include <memory>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct World;

// One stroke of a layer's plan, in drawing units.
struct PlanStroke {
  std::int32_t part = -1;   // the part's depth-first number
  std::int32_t kind = 1;    // 0 construction, 1..3 main stroke by size class, 4 fill line
  double start = 0, end = 1;  // fractions of the plan's duration
  double pathLength = 1e-6;   // of path, in the path's own units
  double length = 0;          // of points
  double weight = 1.0;        // 0.35 construction, 1 main, the part's pressure for fill lines
  std::shared_ptr<const Path> path;  // in the part's own units
  std::vector<V2> points;            // path under the part's placement, one polyline
  std::vector<double> cumulative;    // arc length at each point
};

// What the plan says about one part.
struct PartPlan {
  bool valid = false;
  std::int32_t fillKind = 2;   // 0 none, 1 surface, 2 solid, 3 hatch, 4 scribble
  std::int32_t sizeClass = 3;  // 1 large, 2 medium, 3 small
  std::vector<std::int32_t> mainStrokes, fillStrokes, constructionStrokes;
  double fillStart = 1.0, fillEnd = 1.0;  // window in which a flat or surface fill fades in
  std::shared_ptr<const Path> fillPath;   // every fill line of the part; may be null
  Affine constructionXf;                  // the offset of the part's construction lines
  std::uint32_t seed = 0;                 // odd
};

struct DLayerPlan {
  std::vector<PlanStroke> strokes;  // construction, then main, then fill strokes
  std::vector<PartPlan> parts;      // by part number
  double duration = 1.0;            // seconds at the natural pace
  double totalLength = 0;           // film units of the strokes that are not fill lines
};

// One thing the drawing hand does, in film seconds.
struct DrawStep {
  double start = 0, end = 0;
  std::int32_t layer = -1;
  std::int32_t part = -1;   // the plan stroke's index in its layer plan
  // 0..4 a plan stroke's kind; 5 written character; 6 link drawn on; 7 erase;
  // 8 scribbled recolour; 9 rigged drawing drawn whole
  std::int32_t kind = 0;
  std::int32_t link = -1;
  std::int32_t index = -1;  // a written character's position in its text
  std::int32_t count = 0;   // characters of that text
  double weight = 1.0;
};

struct DrawPlans {
  std::vector<std::shared_ptr<const DLayerPlan>> layers;  // by layer; null without a plan
  std::vector<DrawStep> steps;                            // by start
};

// The layer's plan; null without plans, for an index out of range, or for a
// layer without one.
const DLayerPlan* planOf(const World& film, int layer);

// What the reader calls to build a film's plans; null: the film keeps none.
// The frame library installs its builder when it is linked in.
using DrawPlanBuilder = void (*)(World& film);
void setDrawPlanBuilder(DrawPlanBuilder builder);
DrawPlanBuilder drawPlanBuilder();

}  // namespace sl
