// edgeWipeKernel through the device layer's CPU execution mode gives the
// CPU path's pixels, and its launcher's failures carry their texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "deduv/worker_pool.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/edge_wipe_launch.h"
#include "macro/edge_wipe.h"
#include "macro/transition_styles.h"

namespace { namespace VELLORA_TEST_FILE {

namespace cu = deduv::cu;

namespace {

// Holds one pair of source images and one descriptor that launch() and cpu() both read, so a
// difference between their results can only come from the rendering path.
class EdgeWipeGpu : public ::testing::Test {
 protected:
  static constexpr int W = 160, H = 90;
  void SetUp() override {
    cu::setExecutionForTesting(cu::ExecutionMode::cpu);
    cu::cpuDevice().clearFailures();
    deduv::setTransitionsFolderForTesting(std::string(VELLORA_RESOURCES) + "/vellora-transitions-1.0.0/");
    deduv::resetTransitionCachesForTesting();
    from.resize(size_t(W) * H * 4);
    to.resize(from.size());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        float* f = &from[(size_t(y) * W + x) * 4];
        float* t = &to[(size_t(y) * W + x) * 4];
        // Pixels are four floats, row by row: x=2, y=1 starts at float (1 * 160 + 2) * 4 = 648.
        f[0] = float(x) / W, f[1] = float(y) / H, f[2] = 0.8f, f[3] = 1;
        // The half value in the fourth channel covers columns 0 to 9, so the kernel test's window,
        // which starts at column 3, takes in both values.
        t[0] = 0.9f, t[1] = float(x % 7) / 7, t[2] = 0.1f, t[3] = x < 10 ? 0.5f : 1.0f;
      }
    // x0 and y0 stay zero from the member's initializer. The stride counts floats, not bytes: 160
    // * 4 = 640.
    desc.x1 = W;
    desc.y1 = H;
    desc.stride = W * 4;
  }
  void TearDown() override {
    cu::cpuDevice().clearFailures();
    deduv::setTransitionsFolderForTesting("");
    deduv::resetTransitionCachesForTesting();
  }

  // The launch on "device" copies of the images; empty when it failed.
  std::vector<float> launch(const deduv::EdgeWipePlan& plan, deduv::RenderRect window) {
    cu::Device& dev = cu::device();
    const size_t bytes = from.size() * sizeof(float);
    void *f = nullptr, *t = nullptr, *o = nullptr;
    EXPECT_EQ(dev.malloc(&f, bytes), 0);
    EXPECT_EQ(dev.malloc(&t, bytes), 0);
    EXPECT_EQ(dev.malloc(&o, bytes), 0);
    // No source pixel holds -7, and cpu() starts from the same fill. A write outside the window on
    // one path alone therefore shows up in the comparison.
    std::vector<float> out(from.size(), -7.0f);
    cu::upload(f, from.data(), bytes);
    cu::upload(t, to.data(), bytes);
    cu::upload(o, out.data(), bytes);
    // The result is kept rather than returned at once, because the three buffers must be freed on
    // failure too.
    const bool ok = cu::launchEdgeWipe(nullptr, plan.block, plan.pictures, static_cast<float*>(f), desc,
                                       static_cast<float*>(t), desc, static_cast<float*>(o), desc, window.x0,
                                       window.y0, window.x1, window.y1, true);
    dev.copy(out.data(), o, bytes, cu::CopyKind::deviceToHost);
    dev.free(f);
    dev.free(t);
    dev.free(o);
    // Emptiness is the failure signal; a successful launch returns 160 * 90 * 4 = 57600 floats.
    if (!ok) out.clear();
    return out;
  }

  std::vector<float> cpu(const deduv::EdgeWipePlan& plan, deduv::RenderRect window) {
    std::vector<float> out(from.size(), -7.0f);
    deduv::ImageWindow view{out.data(), 0, 0, W, H, W * 4};
    deduv::renderEdgeWipeCpu(plan, from.data(), desc, to.data(), desc, view, window, deduv::workerPool());
    return out;
  }

  std::vector<float> from, to;
  pk::ImgDesc desc{};
};

TEST_F(EdgeWipeGpu, KernelGivesTheCpuPixels) {
  // A style of each family, plus ripple, relief, flap and texture-switch styles.
  const int styles[][2] = {{0, 0}, {0, 1}, {0, 4}, {0, 9}, {1, 2}, {1, 3}, {2, 3}, {2, 7}, {3, 1}, {3, 2}};
  for (const auto& s : styles) {
    for (int k : {0, 30, 61, 119}) {
      SCOPED_TRACE(deduv::styleFamilyName(s[0]) + " - " + deduv::styleName(s[0], s[1]) + " k=" + std::to_string(k));
      deduv::EdgeWipeParams p;
      p.family = s[0];
      p.style = s[1];
      p.rippleAmount = 1.5;
      p.shadowBlur = 0.5;
      const deduv::EdgeWipePlan plan = deduv::planEdgeWipe(p, k, 120, W, H);
      ASSERT_TRUE(plan.valid) << plan.text;
      // The ends are exclusive: columns 3 to 157 and rows 5 to 89 are drawn, which leaves a border
      // on three sides to check for stray writes.
      const deduv::RenderRect window{3, 5, W - 2, H};  // a window not on the block grid
      const std::vector<float> gpu = launch(plan, window);
      // Must come before the memcmp, which would otherwise read past the end of an empty vector.
      ASSERT_FALSE(gpu.empty()) << cu::lastError();
      const std::vector<float> want = cpu(plan, window);
      // Compares bits with no tolerance, so even 0.0 against -0.0 fails.
      ASSERT_EQ(std::memcmp(gpu.data(), want.data(), want.size() * sizeof(float)), 0);
    }
  }
}

TEST_F(EdgeWipeGpu, FailuresCarryTheirStep) {
  deduv::EdgeWipeParams p;
  const deduv::EdgeWipePlan plan = deduv::planEdgeWipe(p, 60, 120, W, H);
  ASSERT_TRUE(plan.valid);
  // An empty window launches nothing, whatever is wrong.
  cu::cpuDevice().injectFailure(cu::FailStep::launch);
  const int64_t launches = cu::cpuDevice().launchCount();
  // x0 and x1 are both 4, so the window has no width although it spans five rows. The null images
  // are never needed.
  EXPECT_TRUE(cu::launchEdgeWipe(nullptr, plan.block, plan.pictures, nullptr, desc, nullptr, desc, nullptr, desc, 4,
                                 4, 4, 9, true));
  EXPECT_EQ(cu::cpuDevice().launchCount(), launches);
  // The injected launch failure is still armed, since the empty window didn't use it up, and it
  // hits this full-size launch.
  EXPECT_TRUE(launch(plan, {0, 0, W, H}).empty());
  EXPECT_EQ(cu::lastError().rfind("launch edge wipe: ", 0), 0u) << cu::lastError();

  cu::cpuDevice().clearFailures();
  deduv::resetTransitionCachesForTesting();  // fresh pictures need fresh uploads
  const deduv::EdgeWipePlan fresh = deduv::planEdgeWipe(p, 60, 120, W, H);
  // launch() itself makes three uploads, which pass; the fourth, made inside launchEdgeWipe,
  // fails.
  cu::cpuDevice().injectFailure(cu::FailStep::upload, 3);  // after the three images
  EXPECT_TRUE(launch(fresh, {0, 0, W, H}).empty());
  EXPECT_EQ(cu::lastError().rfind("upload: ", 0), 0u) << cu::lastError();

  cu::cpuDevice().clearFailures();
  deduv::EdgeWipePlan holed = fresh;
  // Nothing is injected any more, so the missing picture alone has to make the launch fail.
  holed.pictures[pk::kWipeRelief].reset();
  EXPECT_TRUE(launch(holed, {0, 0, W, H}).empty());
  // The first failure's text stays; the launcher's own text comes only first.
  EXPECT_EQ(cu::lastError().rfind("upload: ", 0), 0u) << cu::lastError();
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
