// Installs the draw-on plan builder into the film reader before main runs.
#include "film/document/draw_plans.h"
#include "film/frames/draw_steps.h"

namespace {

[[maybe_unused]] const bool kInstalled = (sl::setDrawPlanBuilder(&sl::buildDrawPlans), true);

}  // namespace
