#pragma once
// A stage's light: its own light state, the named times of day, the light
// changes over time and what a card's material lets through. Pure
// functions of a read-only stage; colours stay sRGB-encoded.
#include <string>

#include "scene/light_state.h"
#include "scene/stage.h"

namespace deduv {

// The stage's own light, before any light change.
LightState baseLight(const StageDef& stage);

// The sky's top and horizon colours of a time of day: "dawn", "day" or
// "noon", "evening" or "dusk", "night"; any other name is morning.
void lightChangeColours(const std::string& name, V3& top, V3& horizon);
inline void skyColours(const std::string& name, V3& top, V3& horizon) { lightChangeColours(name, top, horizon); }

// The light a change moves to, worked out on a copy of the stage.
LightState buildLightChanges(const StageDef& stage, const StageLightChange& change);

// The light at t seconds: the base light moved towards each started
// change's target in turn, eased over the change's seconds.
LightState stageLightAt(const StageDef& stage, double t);

// The light a card's "material" lets through: opaque 0, card 0.15, deduv
// 0.4, thin 0.65, tissue 0.85, tracing 0.95 (exact words); -1 otherwise.
double materialTransmission(const std::string& material);

}  // namespace deduv
