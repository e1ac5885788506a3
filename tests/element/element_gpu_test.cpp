// The element's GPU units in the CPU execution mode: the key, the erode and
// the move give the CPU passes' bytes; failures are reported and leak nothing.
#include <gtest/gtest.h>

#include <vector>

#include "deduv/element_passes.h"
#include "deduv/worker_pool.h"
#include "element/element_move.h"
#include "element/keyer.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/element_units.h"

namespace { namespace VELLORA_TEST_FILE {

namespace cu = deduv::cu;

namespace {

// Runs the GPU launches in the CPU execution mode and demands exactly the floats that the plain
// CPU passes produce. Inputs go to device memory through onDevice, results come back through
// toHost, and freeAll releases the buffers. SetUp records the device's live bytes and TearDown
// compares them again, so memory left behind by a launch, even a failed one, fails the test. The
// last test makes single steps fail on purpose and checks the reported error.
class ElementGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mode has to be chosen before the first allocation, because the baseline is measured on
    // the CPU device.
    cu::setExecutionForTesting(cu::ExecutionMode::cpu);
    cu::cpuDevice().clearFailures();
    baseline = cu::cpuDevice().liveBytes();
  }
  void TearDown() override {
    // Disarms any injected failure that did not fire, for instance after a test that stopped
    // early, so that it cannot hit the next test.
    cu::cpuDevice().clearFailures();
    EXPECT_EQ(cu::cpuDevice().liveBytes(), baseline);
  }

  // A device copy of host floats, freed with the test's buffers.
  float* onDevice(const std::vector<float>& host) {
    void* p = nullptr;
    EXPECT_EQ(cu::device().malloc(&p, host.size() * sizeof(float)), 0);
    EXPECT_TRUE(cu::upload(p, host.data(), host.size() * sizeof(float)));
    buffers.push_back(p);
    return static_cast<float*>(p);
  }
  // n counts floats, not pixels or bytes.
  std::vector<float> toHost(const float* p, size_t n) {
    std::vector<float> out(n);
    EXPECT_EQ(cu::device().copy(out.data(), p, n * sizeof(float), cu::CopyKind::deviceToHost), 0);
    return out;
  }
  void freeAll() {
    for (void* p : buffers) EXPECT_EQ(cu::device().free(p), 0);
    // Emptying the list lets freeAll run once per case without freeing a buffer twice.
    buffers.clear();
  }

  int64_t baseline = 0;
  std::vector<void*> buffers;
};

// A varied source with rows of `stride` floats (padding filled with NaN,
// which must never be read).
std::vector<float> source(int w, int h, int stride) {
  // NaN is unequal even to itself, so a padding value that reached the output would break the
  // comparison.
  std::vector<float> p(size_t(stride) * h, std::numeric_limits<float>::quiet_NaN());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* q = &p[size_t(y) * stride + x * 4];
      // Alpha runs from 0 to 1 in eighths: x=0, y=3 gives 9 % 9 = 0, and x=1, y=1 gives 8 / 8 = 1.
      const float a = ((x * 5 + y * 3) % 9) / 8.0f;
      // Blocks of 7 by 5 pixels, every third one along a row in screen green, give the key both
      // flat areas and edges.
      const bool screen = (x / 7 + y / 5) % 3 == 0;
      // The colours are multiplied by alpha, so none of them exceeds it.
      q[0] = a * (screen ? 0.05f : float(x % 11) / 10.0f);
      q[1] = a * (screen ? 0.75f : float(y % 13) / 12.0f);
      q[2] = a * (screen ? 0.1f : float((x + y) % 7) / 6.0f);
      q[3] = a;
    }
  return p;
}

TEST_F(ElementGpu, KeyEqualsTheCpuPass) {
  // A row takes 344 floats, of which 332 hold pixels; a pass that confused width and stride would
  // run into the padding.
  const int w = 83, h = 45, stride = 4 * w + 12;
  const std::vector<float> src = source(w, h, stride);
  // The last number is a share of the image width, written as n / w to mean n pixels; negative
  // values erode and positive ones dilate.
  const struct {
    const char* what;
    KeySettings s;
  } cases[] = {
      {"off", {}},
      {"green", {1, {0, 0, 0}, 2, 0.5, 0}},
      {"green, erode", {1, {0, 0, 0}, 2.5, 0.3, -3.0 / w}},
      {"green, dilate", {1, {0, 0, 0}, 1.0, 0.7, 2.0 / w}},
      {"blue", {2, {0, 0, 0}, 1.5, 0.5, 0}},
      {"custom", {3, {0.8, 0.2, 0.9}, 2, 0.5, -1.0 / w}},
  };
  const float* dsrc = onDevice(src);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pkk::KeyerU u = keyParams(c.s, w);
    std::vector<float> cpu(size_t(w) * h * 4);
    deduv::keyMatteCpu(u, src.data(), w, h, stride, cpu.data(), deduv::workerPool());
    // Filled with -1 so that a pixel the launch never wrote stands out. The output rows are
    // packed, without the source's padding.
    float* dout = onDevice(std::vector<float>(cpu.size(), -1.0f));
    ASSERT_TRUE(cu::launchKeyer(nullptr, u, dsrc, w, h, stride, dout, true)) << cu::lastError();
    EXPECT_EQ(toHost(dout, cpu.size()), cpu);
  }
  freeAll();
}

TEST_F(ElementGpu, MoveEqualsTheCpuPass) {
  const int W = 70, H = 40, stride = W * 4;
  std::vector<float> frame = source(W, H, stride);
  for (float& v : frame) v = std::isnan(v) ? 0.0f : v;
  MoveSettings smooth;
  smooth.moveIn = 9;  // slide in with a spin: nine taps, rotation
  smooth.moveStopMotion = 1;
  MoveSettings pop;
  pop.moveIn = 7;
  const struct {
    const char* what;
    pka::MoveU u;
    int x0, y0, x1, y1;
  } cases[] = {
      {"nine taps over the frame", moveTaps(smooth, 4, 119, 30, W, H), 0, 0, W, H},
      {"nine taps in a window", moveTaps(smooth, 4, 119, 30, W, H), 9, 5, 51, 33},
      {"one hidden tap", moveTaps(pop, 0, 119, 30, W, H), 0, 0, W, H},
      {"no taps", pka::MoveU{}, 3, 3, 20, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both passes expect pointers to the window's first pixel, not to the frame's. For the window
    // at 9, 5 that is 5 * 280 + 9 * 4 = 1436 floats in.
    const size_t offset = size_t(c.y0) * stride + size_t(c.x0) * 4;
    const deduv::MoveWindow win{frame.data() + offset, c.x0, c.y0, c.x1, c.y1, stride};
    // Starts as a copy of the frame, as does the device output, so the comparison also covers the
    // area around the window.
    std::vector<float> cpu = frame;
    deduv::moveElementCpu(c.u, win, cpu.data() + offset, stride, deduv::workerPool());
    const float* dsrc = onDevice(frame);
    float* dout = onDevice(frame);
    ASSERT_TRUE(cu::launchElementMove(nullptr, c.u, dsrc + offset, dout + offset, c.x0, c.y0, c.x1, c.y1, stride,
                                      true));
    EXPECT_EQ(toHost(dout, frame.size()), cpu);  // pixels outside the window untouched on both
    freeAll();
  }
}

TEST_F(ElementGpu, FailedStepsAreReportedAndFreeWhatTheyTook) {
  const int w = 16, h = 8;
  const std::vector<float> src = source(w, h, w * 4);
  KeySettings s;
  s.mode = 1;
  // An erode of two pixels is needed here, since the temporary planes and the row pass belong to
  // that step.
  s.erode = 2.0 / w;
  const pkk::KeyerU u = keyParams(s, w);
  const float* dsrc = onDevice(src);
  float* dout = onDevice(std::vector<float>(src.size(), 0.0f));

  // The second argument lets that many calls succeed first, so 1 makes the second allocation fail
  // while the first plane is already held.
  cu::cpuDevice().injectFailure(cu::FailStep::alloc, 1);  // the second plane
  EXPECT_FALSE(cu::launchKeyer(nullptr, u, dsrc, w, h, w * 4, dout, true));
  // Only the prefix naming the failed step is fixed; the text after it is left open.
  EXPECT_EQ(cu::lastError().rfind("key temp: ", 0), 0u) << cu::lastError();

  cu::cpuDevice().injectFailure(cu::FailStep::launch, 1);  // the row pass
  EXPECT_FALSE(cu::launchKeyer(nullptr, u, dsrc, w, h, w * 4, dout, true));
  EXPECT_EQ(cu::lastError().rfind("launch erode: ", 0), 0u) << cu::lastError();

  cu::cpuDevice().injectFailure(cu::FailStep::sync);
  EXPECT_FALSE(cu::launchElementMove(nullptr, moveTaps({1, 0, 0.75, 5}, 0, 119, 30, w, h), dsrc, dout, 0, 0, w, h,
                                     w * 4, true));

  // The element's key step: no buffer, no key, and it says so.
  cu::cpuDevice().injectFailure(cu::FailStep::alloc);
  {
    // The inner scope destroys the buffers before the live bytes are compared in TearDown.
    KeyBuffers buffers;
    EXPECT_EQ(runKeyer(buffers, u, dsrc, w, h, w * 4, true, nullptr), nullptr);
    EXPECT_EQ(cu::lastError().rfind("key buffer: ", 0), 0u) << cu::lastError();
  }
  cu::cpuDevice().clearFailures();
  {
    KeyBuffers buffers;  // frees its device buffer on the way out
    // The result lies in memory owned by buffers, so it must be read inside this block and is not
    // on the list for freeAll.
    const float* keyed = runKeyer(buffers, u, dsrc, w, h, w * 4, true, nullptr);
    ASSERT_NE(keyed, nullptr);
    std::vector<float> cpu(src.size());
    deduv::keyMatteCpu(u, src.data(), w, h, w * 4, cpu.data(), deduv::workerPool());
    EXPECT_EQ(toHost(keyed, cpu.size()), cpu);
  }
  // Frees only the test's own two buffers; anything a failed launch kept would still show in
  // TearDown.
  freeAll();
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
