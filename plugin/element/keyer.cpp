/*
 * Prepares and runs the screen key on pictures of four floats per pixel, on the GPU or the worker
 * pool. keyParams turns the user's settings into the keyer's constants, runKeyer applies them, and
 * keySettingsHash gives the settings an identity to compare. The result lies in the caller's
 * KeyBuffers, so the returned pointer is good only while that object lives.
 */
#include "element/keyer.h"

#include <algorithm>
#include <cmath>

#include "deduv/element_passes.h"
#include "deduv/maths.h"
#include "deduv/worker_pool.h"
#include "element/element_scratch.h"
#include "gpu/element_units.h"

// Zero is reserved for "keyer off", and setting the lowest bit keeps other hashes from being zero.
// The key colour counts only in custom mode, so editing it under Green or Blue leaves the hash
// alone.
uint64_t keySettingsHash(const KeySettings& s) {
  if (s.mode == 0) return 0;
  const bool custom = s.mode == 3;
  const double record[7] = {double(s.mode),
                            custom ? s.keyColor[0] : 0.0,
                            custom ? s.keyColor[1] : 0.0,
                            custom ? s.keyColor[2] : 0.0,
                            s.gain,
                            s.balance,
                            s.erode};
  return deduv::fnv1a64(record, sizeof record, 0x4B455945ull) | 1ull;
}

namespace {

// Matte gain from Screen Gain: log-linear through measured knots, the end
// segments extrapolated.
float toleranceFor(double g) {
  if (g <= 0) return 0.0f;
  static const double X[6] = {0.5, 1, 1.5, 2, 2.5, 3};
  static const double T[6] = {0.2138, 1, 2.7, 5.47, 8.49, 14.38};
  // b is the left knot of the segment used. A gain of 1.75 exceeds the knots 1 and 1.5, so b = 2,
  // and halfway between 2.7 and 5.47 on a log scale gives about 3.84.
  int b = 0;
  if (g >= 3)
    b = 4;
  else if (g > 0.5)
    for (int k = 1; k <= 4; ++k) b += g > X[k] ? 1 : 0;
  const double lt = std::log(T[b]) + (std::log(T[b + 1]) - std::log(T[b])) * (g - X[b]) / (X[b + 1] - X[b]);
  return float(std::exp(lt));
}

}  // namespace

pkk::KeyerU keyParams(const KeySettings& s, int32_t width) {
  pkk::KeyerU u{};
  u.keyR = 1.0f / 255.0f;
  u.keyG = 1.0f;
  u.keyB = 0.0f;
  u.dominant = 1;
  u.tolerance = 2.0f;
  u.balance = 0.5f;
  u.invSpread = 1.0f;
  u.weightR = u.weightG = u.weightB = 1.0f;
  u.despill = 1;
  u.erodePixels = 0;
  u.protect = 0.0f;
  u.enabled = s.mode != 0 ? 1 : 0;
  if (s.mode == 0) return u;

  if (s.mode == 1) {
    u.keyR = 1.0f / 255.0f, u.keyG = 1.0f, u.keyB = 0.0f;
  } else if (s.mode == 2) {
    u.keyR = 0.0f, u.keyG = 0.0f, u.keyB = 1.0f;
  } else {
    u.keyR = float(s.keyColor[0]), u.keyG = float(s.keyColor[1]), u.keyB = float(s.keyColor[2]);
  }
  u.weightR = u.weightB = 2.007874f;  // 255 / 127
  u.weightG = 1.0f;

  const float r = u.keyR * 2.007874f, b = u.keyB * 2.007874f, g = u.keyG;
  // Red and blue are compared after scaling. Green wins ties, and blue wins a tie with red.
  u.dominant = (g >= r && g >= b) ? 1 : (b >= r ? 2 : 0);
  u.tolerance = toleranceFor(s.gain);
  u.balance = float(deduv::clamp01(s.balance));

  float d, o1, o2;
  if (u.dominant == 0)
    d = r, o1 = g, o2 = b;
  else if (u.dominant == 1)
    d = g, o1 = r, o2 = b;
  else
    d = b, o1 = r, o2 = g;
  const float spread = d - ((1.0f - u.balance) * o2 + u.balance * o1);
  // A black key colour has no spread; the threshold gives 0 there and avoids a division by zero.
  u.invSpread = spread > 0.0001f ? 1.0f / spread : 0.0f;

  // Width 1920 with 0.01 gives 19.2, so 19 pixels.
  u.erodePixels = int32_t(std::round(double(width) * s.erode));  // halves away from zero
  // Blue uses the gain itself as tolerance, floored at 0. This must follow the general assignment
  // above, which it overrides.
  if (s.mode == 2) {
    u.protect = 1.0f;
    u.tolerance = float(std::max(s.gain, 0.0));
  }
  return u;
}

namespace {

// The 160 MiB cap fits a 4K key of about 127 MiB, but not two.
SpareList<std::vector<float>>& spareKeyBuffers() {
  // Two 1080p keys, or one 4K key; outlives late renders.
  static auto* const spares = new SpareList<std::vector<float>>(
      2, size_t(160) << 20, [](const std::vector<float>& v) { return v.capacity() * sizeof(float); });
  return *spares;
}

}  // namespace

// Device memory goes back on the stream it was allocated with; the host buffer returns to the
// spares, where null is ignored.
KeyBuffers::~KeyBuffers() {
  if (device) deduv::cu::freeAsync(stream, device);
  spareKeyBuffers().give(std::move(host));
}

const float* runKeyer(KeyBuffers& buffers, const pkk::KeyerU& u, const float* src, int32_t width, int32_t height,
                      int32_t stride, bool gpu, void* stream) {
  if (width < 1 || height < 1) return nullptr;
  const size_t n = size_t(width) * size_t(height) * 4;
  if (gpu) {
    // The first GPU call allocates and records its stream; later calls launch on that recorded
    // stream.
    if (!buffers.device) {
      buffers.stream = stream;
      buffers.device = deduv::cu::allocKeyBuffer(stream, n * sizeof(float));
      if (!buffers.device) return nullptr;
    }
    float* out = static_cast<float*>(buffers.device);
    if (!deduv::cu::launchKeyer(buffers.stream, u, src, width, height, stride, out, stream == nullptr))
      return nullptr;
    return out;
  }
  // A spare may still hold an earlier picture's values, and resize clears only what it adds, so
  // the key has to overwrite the whole buffer.
  if (!buffers.host) buffers.host = spareKeyBuffers().take();
  buffers.host->resize(n);  // the key writes every float
  deduv::keyMatteCpu(u, src, width, height, stride, buffers.host->data(), deduv::workerPool());
  return buffers.host->data();
}
