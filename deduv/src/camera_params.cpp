// Per-frame blocks of the camera and canvas-move effects: the held pose of
// the camera, and where the canvas move stands with its motion-blur taps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "deduv/camera.h"
#include "angles.h"

namespace deduv {

namespace {

double usableFps(double fps) { return fps > 0 && std::isfinite(fps) ? fps : 24.0; }

double fract(double v) { return v - std::floor(v); }

}  // namespace

int64_t cameraPoseIndex(const CameraSettings& s, double time, double fps) {
  const double perStep = usableFps(fps) / 24.0;
  const double k = s.stopMotion < 1 ? std::floor(time / perStep) : std::floor(time / (s.stopMotion * perStep) + 1e-9);
  // Far beyond any clip; keeps the conversion defined.
  return static_cast<int64_t>(std::clamp(std::isfinite(k) ? k : 0.0, -1e15, 1e15));
}

void makeCameraParams(pk::CameraU& out, const CameraSettings& s, double time, double fps, int32_t w, int32_t h) {
  out = pk::CameraU{};
  const double W = std::max(w, 1);
  const double H = std::max(h, 1);
  out.width = float(W);
  out.height = float(H);
  out.centreX = float(W * 0.5);
  out.centreY = float(H * 0.5);

  // Per-pose randomness from the pose index alone: the same on every call.
  const double k = double(cameraPoseIndex(s, time, fps));
  const double seed = k * 12.9898;
  const double random = fract((std::sin(seed + 3.0) + 1.0) * 43758.5453);
  const double angle = (2.0 * random - 1.0) * s.wiggle * 0.708 * kDeg;
  out.cosA = float(std::cos(angle));
  out.sinA = float(std::sin(angle));

  const double shake = s.wander * 0.0684970666666667 * H;
  out.offsetX = float(std::sin(seed + 1.0) * shake);
  out.offsetY = float(std::sin(seed + 2.0) * shake);

  // Zoom in just enough that the largest rotation and shift still cover the
  // frame: a corner of the output, turned and scaled, plus the shift (which is
  // not scaled) must stay within half the frame on each axis.
  const double b = std::min(std::abs(s.wiggle * 0.708) * kDeg, kPi / 2);
  const double reach = std::abs(shake);
  const double fx = (W / 2.0 * std::cos(b) + H / 2.0 * std::sin(b)) / std::max(W / 2.0 - reach, 1.0);
  const double fy = (H / 2.0 * std::cos(b) + W / 2.0 * std::sin(b)) / std::max(H / 2.0 - reach, 1.0);
  double cover = std::max(fx, fy);
  if (s.wander + s.wiggle > 0) cover += 2.0 / H;
  out.zoom = float(1.0 / std::max(cover, 1.0));

  out.vignette = float(s.vignette * 0.8);
  out.vignetteSoftness = float(s.vignetteSoftness);
}

void canvasDirection(int32_t direction, double& dx, double& dy) {
  static const double kTable[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  const int32_t i = std::clamp(direction, 0, 7);
  dx = kTable[i][0];
  dy = kTable[i][1];
}

double canvasMoveProgress(const CanvasMoveSettings& s, double t, double duration, double fps) {
  const double d = std::max(duration, 1.0);
  if (s.moveStyle == kCanvasStyleStopMotion) {
    const double c = std::floor(t + 0.5);
    if (c >= d) return 1.0;
    const double step = std::max(s.framesHeld, 1.0) * usableFps(fps) / 24.0;
    return std::clamp(std::floor(c / step) * step / d, 0.0, 1.0);
  }
  return std::clamp(t / d, 0.0, 1.0);
}

double canvasMoveEase(const CanvasMoveSettings& s, double x) {
  if (s.easeMode == kCanvasEaseKinetic) {
    const double b = s.bounce * 0.08;
    if (x < 0.6) {
      const double y = std::min(x / 0.6, 1.0);
      return smoothCubic(y) * (1.0 + b);
    }
    // Overshoot to 1 + b at 60 %, then one damped swing back to 1.
    const double a = std::max((x - 0.6) / 0.4, 0.0);
    return 1.0 + b * std::cos(2.0 * kPi * a) * (1.0 - smoothCubic(a));
  }
  return smoothCubic(x);
}

void makeCanvasMoveParams(pk::CanvasMoveU& out, const CanvasMoveSettings& s, double t, double duration, double fps,
                          int32_t w, int32_t h) {
  std::memset(&out, 0, sizeof(out));
  const double W = std::max(w, 1);
  const double H = std::max(h, 1);
  out.width = float(W);
  out.height = float(H);

  const bool backgrounds = s.layer == kCanvasBackgrounds;
  out.wrapSample = out.seam = (backgrounds && !s.draft) ? 1 : 0;
  out.wrapFrame = backgrounds ? 1 : 0;
  out.draft = s.draft ? 1 : 0;

  // The background sheet moves whole screens so it meets itself again.
  double m = s.travel;
  if (backgrounds) {
    out.deduvFill = 1.0f;
    m = std::max(std::floor(s.travel + 0.5), 1.0);
  }

  auto eased = [&](double at) { return canvasMoveEase(s, canvasMoveProgress(s, at, duration, fps)); };
  const double p = eased(t);

  const double swing = s.move == kCanvasSwing ? std::sin(kPi * p) * s.swingAngle * kDeg : 0.0;
  out.cosSwing = float(std::cos(swing));
  out.sinSwing = float(std::sin(swing));

  double dx = 0, dy = 0;
  canvasDirection(s.direction, dx, dy);
  out.splitX = float(((0.5 - p) * m * dx + 0.5) * W);
  out.splitY = float(((0.5 - p) * m * dy + 0.5) * H);
  const double length = std::sqrt((W * dx) * (W * dx) + (H * dy) * (H * dy));
  out.directionX = float(W * dx / length);
  out.directionY = float(H * dy / length);

  auto setTap = [&](int i, double q) {
    out.fromTaps[2 * i] = float(-q * m * dx * W);
    out.fromTaps[2 * i + 1] = float(-q * m * dy * H);
    out.toTaps[2 * i] = float((1.0 - q) * m * dx * W);
    out.toTaps[2 * i + 1] = float((1.0 - q) * m * dy * H);
  };

  int32_t n = 1;
  if (s.motionBlur && !s.draft) n = std::min(s.samples < 2 ? 1 : s.samples, pk::kCanvasMaxTaps);
  if (n >= 2) {
    // The taps spread over a shutter of blurAmount x 350 degrees around t.
    const double half = s.blurAmount * 350.0 / 360.0 * 0.5;
    for (int i = 0; i < n; ++i) setTap(i, eased(t - half + (i + 0.5) * 2.0 * half / n));
  } else {
    setTap(0, p);
  }
  out.tapCount = n;
}

}  // namespace deduv
