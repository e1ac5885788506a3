#pragma once
// The painters of the built-in components, one per name; drawComponent picks
// one. Each draws from its dials (already held to their ranges), the time and
// the canvas alone. Stream and water run on their "_t" dial only.
#include "film/document/json.h"
#include "film/frames/component_canvas.h"

namespace sl {

void drawChart(const Json& params, double t, const ComponentCanvas& canvas);
void drawCounter(const Json& params, double t, const ComponentCanvas& canvas);
void drawDiagram(const Json& params, double t, const ComponentCanvas& canvas);
void drawGauge(const Json& params, double t, const ComponentCanvas& canvas);
void drawHeap(const Json& params, double t, const ComponentCanvas& canvas);

void drawFillDots(const Json& params, double t, const ComponentCanvas& canvas);
void drawBurst(const Json& params, double t, const ComponentCanvas& canvas);
void drawMotionArrow(const Json& params, double t, const ComponentCanvas& canvas);
void drawClock(const Json& params, double t, const ComponentCanvas& canvas);
void drawPopWord(const Json& params, double t, const ComponentCanvas& canvas);
void drawStream(const Json& params, const ComponentCanvas& canvas);
void drawWater(const Json& params, const ComponentCanvas& canvas);
void drawCrowd(const Json& params, double t, const ComponentCanvas& canvas);
void drawLoop(const Json& params, double t, const ComponentCanvas& canvas);
void drawMythTruth(const Json& params, double t, const ComponentCanvas& canvas);

}  // namespace sl
