#include "element/element_move.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deduv/element_passes.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "element/element_scratch.h"
#include "gpu/cuda_services.h"
#include "gpu/element_units.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double smooth(double s) { return (3.0 - 2.0 * s) * s * s; }

// The drop's fall and two shrinking bounces.
double dropCurve(double p) {
  if (p < 0.55) return (p / 0.55) * (p / 0.55);
  const double u = (p - 0.55) / 0.45;
  if (u < 0.6) {
    const double k = u / 0.6;
    return 1.0 - 0.48 * k * (1.0 - k);
  }
  const double k = (u - 0.6) / 0.4;
  return 1.0 - 0.12 * k * (1.0 - k);
}

}  // namespace

double moveBounce(double p, double k) {
  if (p < 0.6) return smooth(std::min(p / 0.6, 1.0)) * (1.0 + k);
  const double c = std::max((p - 0.6) / 0.4, 0.0);
  return 1.0 + k * std::cos(2.0 * kPi * c) * (1.0 - smooth(c));
}

MovePose movePoseAt(const MoveSettings& s, double t, double D, double fps) {
  MovePose pose;
  const int in = s.canvasMode ? 0 : s.moveIn;
  const int out = s.canvasMode ? 0 : s.moveOut;
  const double M = std::min(std::max(s.moveTime, 0.2), 2.0) * fps;
  const double span = (in > 0 && out > 0) ? D / 2.0 : D;
  const double A = std::max(std::min(span, M), 1.0);
  const double step = std::floor(s.moveStopMotion + 0.5);
  double a = t, b = D - t;
  pose.blur = step <= 1 && ((in > 0 && A + 1 > a) || (out > 0 && A + 1 > b));
  if (step > 1) {
    // Each pose is held E frames; the last step before rest jumps to rest.
    const double E = std::max(std::floor(step * fps / 30.0), 1.0);
    a = std::floor(std::floor(a + 0.5) / E) * E;
    b = std::floor(std::floor(b + 0.5) / E) * E;
    if (a > 0 && a + E > A) a = A;
    if (b > 0 && b + E > A) b = A;
  }
  int kind = 0;
  double p = 1;
  if (in > 0 && a / A < 1) {
    kind = in;
    p = std::max(a / A, 0.0);
  } else if (out > 0 && b / A < 1) {
    kind = out;
    p = std::max(b / A, 0.0);
  }

  const double h = s.deduvSize / 2.0, px = s.positionX, py = s.positionY;
  double dx = 0, dy = 0;
  pose.pivotX = px;
  pose.pivotY = py;
  switch (kind) {
    case 1:
      dy = -(1.0 - moveBounce(p, 0.08)) * (h + py + 0.06);
      break;
    case 2:
      dy = -(1.0 - smooth(p)) * (h + py + 0.06);
      break;
    case 3:
      dy = (1.0 - moveBounce(p, 0.08)) * (1.0 - py + h + 0.06);
      break;
    case 4:
      dx = (1.0 - moveBounce(p, 0.08)) * (1.0 - px + h + 0.06);
      break;
    case 5:
      dx = -(1.0 - moveBounce(p, 0.08)) * (h + px + 0.06);
      break;
    case 6:
      dy = (1.0 - dropCurve(p)) * (1.0 - py + h + 0.06);
      break;
    case 7:
      pose.scaleX = pose.scaleY = std::max(moveBounce(p, 0.15), 0.001);
      if (pose.scaleX < 0.02) dx = 3;
      break;
    case 8:
      pose.scaleY = std::max(std::cos((1.0 - moveBounce(p, 0.35)) * kPi / 2.0), 0.001);
      pose.pivotY = py + h;
      if (pose.scaleY < 0.02) dx = 3;
      break;
    case 9: {
      const double G = moveBounce(p, 0.04);
      dx = -(1.0 - G) * (1.2 * h + px + 0.06);
      pose.rotation = (1.0 - G) * 360.0;
      break;
    }
    default:
      break;
  }
  pose.x = dx + 0.5;
  pose.y = dy + 0.5;
  pose.identity = dx == 0 && dy == 0 && pose.scaleX == 1 && pose.scaleY == 1 && pose.rotation == 0;
  return pose;
}

pka::MoveTap moveTapFromPose(const MovePose& pose, int32_t W, int32_t H) {
  const double th = pose.rotation * kPi / 180.0;
  const double c = std::cos(th), s = std::sin(th);
  const double xx = c / pose.scaleX, xy = s / pose.scaleX, yx = -s / pose.scaleY, yy = c / pose.scaleY;
  const double Px = (pose.x - 0.5) * W + W * pose.pivotX;
  const double Py = (pose.y - 0.5) * H + H * pose.pivotY;
  pka::MoveTap tap{};
  tap.xx = float(xx);
  tap.xy = float(xy);
  tap.yx = float(yx);
  tap.yy = float(yy);
  tap.tx = float(W * pose.pivotX - (xy * Py + xx * Px));
  tap.ty = float(H * pose.pivotY - (yy * Py + yx * Px));
  tap.hidden = pose.x >= 3 ? 1 : 0;
  tap.reserved = 0;
  return tap;
}

pka::MoveU moveTaps(const MoveSettings& s, double t, double D, double fps, int32_t W, int32_t H) {
  pka::MoveU u{};
  const MovePose pose = movePoseAt(s, t, D, fps);
  if (!pose.blur) {
    if (pose.identity) return u;
    u.count = 1;
    u.taps[0] = moveTapFromPose(pose, W, H);
    return u;
  }
  // Nine poses spread over about half a frame.
  const double spread = 0.125 * double(0.4861111f);
  MovePose poses[9];
  bool still = true;
  for (int m = -4; m <= 4; ++m) {
    poses[m + 4] = movePoseAt(s, t + m * spread, D, fps);
    still = still && poses[m + 4].identity;
  }
  if (still) return u;
  u.count = 9;
  for (int i = 0; i < 9; ++i) u.taps[i] = moveTapFromPose(poses[i], W, H);
  return u;
}

pka::MoveU elementMoveAt(const OFX::RenderArguments& args, double first, double last, const MoveSettings& s,
                         double fps, int32_t W, int32_t H) {
  return moveTaps(s, args.time - first, last - first, fps, W, H);
}

OfxRectI moveReads(const pka::MoveU& u, const OfxRectI& window) {
  if (u.count < 1 || window.x1 >= window.x2 || window.y1 >= window.y2) return window;
  // movePixel's read points in double, from the window's corner pixels (the
  // map is affine); the margin covers its float rounding many times over.
  double lx = 1e300, ly = 1e300, hx = -1e300, hy = -1e300;
  const int32_t n = std::min(u.count, 9);
  for (int32_t i = 0; i < n; ++i) {
    const pka::MoveTap& t = u.taps[i];
    if (t.hidden != 0) continue;
    for (int c = 0; c < 4; ++c) {
      const double X = (c & 1 ? double(window.x2) - 0.5 : double(window.x1) + 0.5);
      const double Y = (c & 2 ? double(window.y2) - 0.5 : double(window.y1) + 0.5);
      const double sx = double(t.xx) * X + double(t.xy) * Y + double(t.tx) - 0.5;
      const double sy = double(t.yx) * X + double(t.yy) * Y + double(t.ty) - 0.5;
      if (!std::isfinite(sx) || !std::isfinite(sy)) return window;
      const double pad = 4.0 + 1e-4 * (std::fabs(sx) + std::fabs(sy));
      lx = std::min(lx, sx - pad);
      ly = std::min(ly, sy - pad);
      hx = std::max(hx, sx + pad);
      hy = std::max(hy, sy + pad);
    }
  }
  // Each read takes texels floor(s) and floor(s) + 1.
  const double x1 = std::max(std::floor(lx), double(window.x1)), y1 = std::max(std::floor(ly), double(window.y1));
  const double x2 = std::min(std::floor(hx) + 2.0, double(window.x2));
  const double y2 = std::min(std::floor(hy) + 2.0, double(window.y2));
  if (!(x1 < x2 && y1 < y2)) return OfxRectI{window.x1, window.y1, window.x1 + 1, window.y1 + 1};
  return OfxRectI{int(x1), int(y1), int(x2), int(y2)};
}

namespace {

SpareList<deduv::MoveSource>& spareMoveSources() {
  // Two 1080p copies, or one 4K copy; outlives late renders.
  static auto* const spares = new SpareList<deduv::MoveSource>(2, size_t(160) << 20, [](const deduv::MoveSource& m) {
    return m.pixels.capacity() * sizeof(float) + m.blocks.capacity();
  });
  return *spares;
}

// The render window in the output's bounds; empty when they do not meet.
OfxRectI renderPart(const OFX::RenderArguments& args, const OFX::Image& output) {
  const OfxRectI b = output.getBounds();
  return OfxRectI{std::max(b.x1, args.renderWindow.x1), std::max(b.y1, args.renderWindow.y1),
                  std::min(b.x2, args.renderWindow.x2), std::min(b.y2, args.renderWindow.y2)};
}

// The part of the window the move reads: reads clipped to it (may be empty).
OfxRectI readPart(const OfxRectI& window, const OfxRectI& reads) {
  const int32_t x0 = std::max(reads.x1, window.x1), y0 = std::max(reads.y1, window.y1);
  const int32_t x1 = std::min(reads.x2, window.x2), y1 = std::min(reads.y2, window.y2);
  return OfxRectI{x0, y0, std::max(x1, x0), std::max(y1, y0)};
}

}  // namespace

std::unique_ptr<deduv::MoveSource> moveSourceFor(const OFX::RenderArguments& args, const OFX::Image& output,
                                                 const pka::MoveU& u, const OfxRectI& reads) {
  if (u.count == 0 || args.isEnabledCudaRender) return nullptr;
  const OfxRectI w = renderPart(args, output);
  if (w.x1 >= w.x2 || w.y1 >= w.y2) return nullptr;
  const OfxRectI r = readPart(w, reads);
  std::unique_ptr<deduv::MoveSource> source = spareMoveSources().take();
  deduv::shapeMoveSource(r.x1, r.y1, r.x2, r.y2, *source, true);
  return source;
}

deduv::ImageWindow drawWindow(deduv::MoveSource& source) {
  deduv::ImageWindow view;
  const bool empty = source.x1 <= source.x0 || source.y1 <= source.y0 || source.pixels.empty();
  view.pixels = empty ? nullptr : source.pixels.data();
  view.x0 = source.x0;
  view.y0 = source.y0;
  view.x1 = source.x1;
  view.y1 = source.y1;
  view.stride = 4 * (source.x1 - source.x0);
  return view;
}

void applyElementMove(const OFX::RenderArguments& args, OFX::Image& output, const pka::MoveU& u,
                      const OfxRectI& reads, std::unique_ptr<deduv::MoveSource> source, bool drawn,
                      deduv::FrameHold* hold, const deduv::FrameHoldPending* pending) {
  if (u.count == 0) return;
  const OfxRectI b = output.getBounds();
  const int32_t stride = output.getRowBytes() / 4;
  float* pixels = static_cast<float*>(output.getPixelData());
  const OfxRectI part = renderPart(args, output);
  const int32_t x0 = part.x1, y0 = part.y1, x1 = part.x2, y1 = part.y2;
  if (!pixels || x0 >= x1 || y0 >= y1) return;
  float* window = pixels + int64_t(y0 - b.y1) * stride + int64_t(x0 - b.x1) * 4;

  if (args.isEnabledCudaRender) {
    void* stream = args.pCudaStream;
    const size_t bytes = size_t(b.y2 - b.y1) * size_t(stride) * sizeof(float);
    void* copy = deduv::cu::allocKeyBuffer(stream, bytes);
    const size_t offset = size_t(window - pixels) * sizeof(float);
    const bool wait = !stream || debugSwitches().wait;
    const bool ok = copy && deduv::cu::copyOnDevice(stream, copy, pixels, bytes) &&
                    deduv::cu::launchElementMove(stream, u, reinterpret_cast<const float*>(
                                                               static_cast<const char*>(copy) + offset),
                                                 window, x0, y0, x1, y1, stride, wait);
    deduv::cu::freeAsync(stream, copy);
    if (!ok) {
      diagLog("element t=%.1f: cuda move failed", args.time);
      throw OFX::Exception::Suite(kOfxStatFailed, "element cuda move failed");
    }
    return;
  }

  // The part the move reads, packed with its zero-block table (drawn
  // straight into it, or copied here from the output): the move reads this
  // copy and writes the whole window in place.
  deduv::WorkerPool& pool = deduv::workerPool();
  const OfxRectI r = readPart(part, reads);
  const bool drawnHere =
      drawn && source && source->x0 == r.x1 && source->y0 == r.y1 && source->x1 == r.x2 && source->y1 == r.y2;
  if (drawnHere) {
    deduv::markMoveSourceBlocks(*source, pool);
  } else {
    if (!source) source = spareMoveSources().take();
    const float* first = pixels + int64_t(r.y1 - b.y1) * stride + int64_t(r.x1 - b.x1) * 4;
    deduv::copyMoveSource(first, stride, r.x1, r.y1, r.x2, r.y2, *source, pool);
  }
  deduv::moveElementFromSource(u, *source, x0, y0, x1, y1, window, stride, pool);
  // The drawn rows become the held frame; the hold's old memory serves the
  // next render's copy.
  const deduv::HoldRect drawnRect{source->x0, source->y0, source->x1, source->y1};
  if (drawnHere && hold && pending && pending->pending && pending->rect == drawnRect)
    hold->swapIn(pending->key, pending->rect, source->pixels);
  spareMoveSources().give(std::move(source));
}
