#pragma once
// One frame of the text card: the macro's expressions run, the body and ink
// drawn on the CPU, the card through a rig backend for textures, the
// macro's own graph, tape, drop shadow and fade, then placed and labelled.
// Each stage is keyed, so an unchanged frame comes back at once.
#include <chrono>
#include <cstdint>
#include <string>

#include "deduv/rig.h"
#include "macro/text_body.h"
#include "macro/text_controls.h"
#include "macro/text_plane.h"
#include "macro/text_rig.h"

namespace macro {

// The look values, read once a render at the local time.
struct CardLook {
  double shadowAngle = 37.5, shadowDistance = 0.0207, shadowStrength = 0.802, shadowBlur = 0.364;
  double tapeOver = 0, maskHigh = 0.27, tapeBlend = 1, revealSwitch = 0, reveal = 1;
  double cardSizeX = 1, cardSizeY = 1, cardAngle = 0, cardCenterX = 0.5, cardCenterY = 0.5;
  double moveCenterX = 0.5, moveCenterY = 0.5, movePivotX = 0.5, movePivotY = 0.5;
  double moveSizeX = 1, moveSizeY = 1, moveAngle = 0;
  double draftLabel = 0;
};
CardLook readCardLook(LuaBridge& bridge);

// The part of the W x H frame the card can cover (may be empty).
CardBox textCardBox(int32_t W, int32_t H, const CardGeometry& geometry);

// The drop shadow's measures for a card box of bw x bh.
struct ShadowShape {
  double strength = 0;  // 0 .. 0.78
  double dx = 0, dy = 0;  // offset, pixels
  double blur = 0.5;      // pixels, at least 0.5
  int32_t factor = 1;     // 2: drawn at half resolution (blur of 3 pixels or more)
  int32_t width = 0, height = 0;  // the shadow image
};
ShadowShape shadowShape(const CardLook& look, int32_t H, int32_t bw, int32_t bh);

// The render's clock; profilePhase prints a stage's time when VTX8_PROF is set.
struct RenderClock {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), mark = start;
};
void profilePhase(RenderClock& clock, const char* name);

// The body of TextRig::render, under the rig's mutex: the state's frame for
// localTime (frames from the clip's start; endTime the clip's length). info
// may be null. The frame key includes the rig the card was made on, so a
// render on the other rig never reuses it.
const TextFrame& renderTextRig(TextRigState& state, const TextSettings& settings, double localTime, double endTime,
                               double fps, int32_t W, int32_t H, TextRenderInfo* info, deduv::WorkerPool& pool);

}  // namespace macro
