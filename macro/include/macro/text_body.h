#pragma once
// The text card's body on the CPU: the deduv shape in its colour (one
// rounded rectangle, one per text line, or a fixed one), the speech-bubble
// tail, the rim and the torn edge, cached by key in the rig's state; then
// the ruled lines and the margin, laid again on every render.
#include <cstdint>
#include <functional>
#include <string>

#include "deduv/worker_pool.h"
#include "macro/lua_bridge.h"
#include "macro/text_plane.h"
#include "macro/text_rig.h"

namespace macro {

// The macro's geometry (points of tool Geo) as fractions of the frame.
struct CardGeometry {
  double blbX = 0.4, blbY = 0.45;  // lower left
  double brtX = 0.6, brtY = 0.55;  // upper right
  double scX = 0.05, scY = 0.5;
  double ln1X = 0.4, ln1Y = 0.6;  // line 1: left, right
  double ln2X = 0.4, ln2Y = 0.6;  // line 2: left, right
  double lhnX = 0.08, lhnY = 1;   // line height, line count
};

// Reads Geo's BLB, BRT, SC, LN1, LN2 and LHN (LN1 and LN2 default to
// (BLB.x, BRT.x)); values that are not points keep their defaults.
CardGeometry readCardGeometry(LuaBridge& bridge);

// The rim's dilation radius is limited to this many pixels.
inline constexpr double kMaxRimRadius = 256.0;

// Called with a stage name when a stage ends ("body", "tear", "papers").
using PhaseMark = std::function<void(const char* name)>;

// Draws the body plane over the box (or copies the state's cached one when
// the body key is unchanged), then the lines and margin over it. Returns
// the body key. Uses the state's bridge, macroFolder, bodyKey and bodyPlane.
// With share, a body without lines or margin is the state's bodyPlane
// itself (for a caller that only reads it): body is then left empty.
std::string drawCardBody(TextRigState& state, int32_t frameWidth, int32_t frameHeight, const CardBox& box,
                         const CardGeometry& geometry, deduv::WorkerPool& pool, RgbaPlane& body,
                         const PhaseMark& phase = nullptr, bool share = false);

// Lays one lines picture (macroFolder's vellora_text/ + file) over the card
// plane as the named merge tool places it, tinted.
void drawLinesLayer(LuaBridge& bridge, const std::string& macroFolder, int32_t frameWidth, int32_t frameHeight,
                    const std::string& tool, const std::string& file, double red, double green, double blue,
                    RgbaPlane& card, deduv::WorkerPool& pool);

}  // namespace macro
