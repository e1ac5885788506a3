#pragma once
// What the director checks measure with: the camera's view at a time, a
// point's place in a 16:9 frame, a card's quad, blur, and which shot is on
// screen or moving. Frame coordinates run -1..1 across and up.
#include <optional>

#include "scene/card_pose.h"
#include "scene/stage.h"
#include "scene/stage_camera.h"

namespace deduv {

struct World;

// Every check measures against this frame, whatever the output's size.
inline constexpr double kCheckAspect = 1.7777777777777777;

struct StageView {
  V3 eye{};
  V3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, -1};
  double tanHalf = 0.2867453857588079;  // tan of half the vertical lens
  double tanHalfWide = 0.2867453857588079 * kCheckAspect;
};

struct FramePoint {
  double x = 0, y = 0;
};

// c1 - c0 runs along the card's width, c3 - c0 along its height.
struct CardQuad {
  V3 c0{}, c1{}, c2{}, c3{};
  V3 normal{0, 0, 1};
  V3 centre{};
};

StageView stageViewAt(const World& world, double t);
// Nothing when the point is no more than 0.01 in front of the eye.
std::optional<FramePoint> projectToView(const StageView& view, const V3& point);
// Nothing for a card on the screen or one not shown at t.
std::optional<CardQuad> cardQuadAt(const StageDef& stage, const StageCard& card, double t);
// Pixels of blur in a 1080-line frame; focalPixels is 540 / tan(lens / 2).
double blurAtPoint(const StageCamera& camera, const V3& forward, double focalPixels, const V3& point);
// The stage point of (x, y) in the card's drawing units.
V3 cardPointAt(const StageDef& stage, const StageCard& card, const CardPose& pose, double x, double y);
// The last shot started at or before t; -1 before the first.
int shotOnScreenAt(const StageDef& stage, double t);
// The first shot whose move is under way at t; -1 when none is.
int shotMovingAt(const StageDef& stage, double t);
std::optional<FramePoint> subjectScreenPointAt(const StageDef& stage, const World& world, const std::string& name,
                                               double t);
// The still seconds a shot's move asks for before the next cut or move.
double holdAfterMove(const StageDef& stage, const StageShot& shot);
// Whether the point lies in the frame: |x| <= 1 and |y| <= 1.
bool inFrame(const std::optional<FramePoint>& p);

}  // namespace deduv
