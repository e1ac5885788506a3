// The scene frame on the GPU path, run in the CPU execution mode: the same
// pixels as the CPU draw, and every failure reported with its step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/scene_frame.h"
#include "deduv/worker_pool.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/memory.h"
#include "gpu/scene_draw.h"
#include "scene_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace cu = deduv::cu;

namespace {

class SceneGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    deduv::setAssetRoot(VELLORA_TILES_DIR);
    cu::setExecutionForTesting(cu::ExecutionMode::cpu);
    cu::cpuDevice().clearFailures();
  }
  void TearDown() override { cu::cpuDevice().clearFailures(); }
};

// An output window with row padding, filled with one colour.
struct Output {
  deduv::ImageWindow win;
  std::vector<float> host;
  Output(int x0, int y0, int x1, int y1, float fill) {
    win.x0 = x0, win.y0 = y0, win.x1 = x1, win.y1 = y1;
    win.stride = (x1 - x0) * 4 + 8;
    host.assign(size_t(win.stride) * (y1 - y0), fill);
    win.pixels = host.data();
  }
};

// Draws on the GPU path into "device" memory and copies the result back;
// arm runs right before the draw.
bool drawGpu(const deduv::SceneFrame& f, Output& out, const deduv::RenderRect& rect,
             const std::function<void()>& arm = {}) {
  cu::Device& dev = cu::device();
  void* d = nullptr;
  const size_t bytes = out.host.size() * sizeof(float);
  EXPECT_EQ(dev.malloc(&d, bytes), 0);
  EXPECT_EQ(dev.copy(d, out.host.data(), bytes, cu::CopyKind::hostToDevice), 0);
  deduv::ImageWindow view = out.win;
  view.pixels = static_cast<float*>(d);
  if (arm) arm();
  const bool ok = cu::drawSceneFrame(nullptr, f, static_cast<float*>(d), view, rect, true);
  cu::cpuDevice().clearFailures();
  EXPECT_EQ(dev.copy(out.host.data(), d, bytes, cu::CopyKind::deviceToHost), 0);
  EXPECT_EQ(dev.free(d), 0);
  return ok;
}

TEST_F(SceneGpu, SameAsTheCpuDrawWithPrintAndBlur) {
  // Tolerance 1e-5 per channel; the CPU execution mode runs the same C++
  // (no FMA on either side), so its frames come out bit-identical.
  for (bool print : {false, true})
    for (bool blur : {false, true}) {
      SCOPED_TRACE(testing::Message() << "print " << print << " blur " << blur);
      const deduv::SceneFrame f = scene_test::busyFrame(200, 120, print, blur);
      const deduv::RenderRect rect{3, 2, 190, 117};
      Output cpu(-4, -2, 204, 121, 0.25f), gpu(-4, -2, 204, 121, 0.25f);
      f.drawCpu(cpu.win, rect, deduv::workerPool());
      const int64_t launches = cu::cpuDevice().launchCount();
      ASSERT_TRUE(drawGpu(f, gpu, rect)) << cu::lastError();
      EXPECT_EQ(cu::cpuDevice().launchCount() - launches, 1 + (print ? 1 : 0) + (blur ? 2 : 0));
      float worst = 0;
      for (size_t i = 0; i < cpu.host.size(); ++i) worst = std::max(worst, std::fabs(cpu.host[i] - gpu.host[i]));
      EXPECT_LE(worst, 1e-5f);
      EXPECT_EQ(std::memcmp(cpu.host.data(), gpu.host.data(), cpu.host.size() * sizeof(float)), 0);
    }
}

// A picture that lends its pixels already on the device (the element's
// source and keyed matte on a CUDA render) is drawn with them and with its
// outline, as the CPU draw draws the same pixels from the host.
TEST_F(SceneGpu, BorrowedDevicePixelsAreDrawn) {
  const deduv::SceneFrame f = scene_test::busyFrame(96, 64, false, false);
  deduv::SceneFrame lent = f;
  std::vector<void*> onDevice;
  for (int i = 0; i < f.pictureCount; ++i) {
    const deduv::Picture& p = *f.pictures[size_t(i)];
    void* d = nullptr;
    ASSERT_EQ(cu::device().malloc(&d, p.pixels.size()), 0);
    ASSERT_EQ(cu::device().copy(d, p.pixels.data(), p.pixels.size(), cu::CopyKind::hostToDevice), 0);
    onDevice.push_back(d);
    auto borrowed = std::make_shared<deduv::Picture>();
    borrowed->width = p.width, borrowed->height = p.height, borrowed->stride = p.stride, borrowed->isFloat = p.isFloat;
    borrowed->devicePixels = d;
    borrowed->outline = p.outline;
    lent.pictures[size_t(i)] = borrowed;
  }
  const deduv::RenderRect rect{0, 0, 96, 64};
  Output cpu(0, 0, 96, 64, 0), gpu(0, 0, 96, 64, 0);
  f.drawCpu(cpu.win, rect, deduv::workerPool());
  ASSERT_TRUE(drawGpu(lent, gpu, rect)) << cu::lastError();
  EXPECT_EQ(std::memcmp(cpu.host.data(), gpu.host.data(), cpu.host.size() * sizeof(float)), 0);
  lent = deduv::SceneFrame{};
  for (void* d : onDevice) EXPECT_EQ(cu::device().free(d), 0);
}

TEST_F(SceneGpu, PicturesStayOnTheDeviceAndLeaveWithTheirFrames) {
  {  // the tiles stay for the process
    std::lock_guard<std::mutex> render(cu::renderMutex());
    ASSERT_TRUE(cu::ensureTilesOnDevice()) << cu::lastError();
  }
  const int32_t tracked = cu::accounts().trackedCount.load();
  const int64_t live = cu::cpuDevice().liveBytes();
  {
    const deduv::SceneFrame f = scene_test::busyFrame(64, 48, false, false);
    Output out(0, 0, 64, 48, 0);
    ASSERT_TRUE(drawGpu(f, out, deduv::RenderRect{0, 0, 64, 48}));
    // Six pictures and their six distance fields.
    EXPECT_EQ(cu::accounts().trackedCount.load() - tracked, 12);
    const int64_t uploads = cu::accounts().trackedCount.load();
    ASSERT_TRUE(drawGpu(f, out, deduv::RenderRect{0, 0, 64, 48}));
    EXPECT_EQ(cu::accounts().trackedCount.load(), uploads);  // reused by pointer
  }
  EXPECT_EQ(cu::accounts().trackedCount.load(), tracked);
  EXPECT_EQ(cu::cpuDevice().liveBytes(), live);
}

TEST_F(SceneGpu, EveryFailedStepFailsTheDrawWithItsName) {
  {  // the tiles and fallbacks go up once, first
    const deduv::SceneFrame warm = scene_test::busyFrame(32, 32, false, false);
    Output out(0, 0, 32, 32, 0);
    ASSERT_TRUE(drawGpu(warm, out, deduv::RenderRect{0, 0, 32, 32}));
  }
  struct Case {
    cu::FailStep step;
    int after;
    const char* error;
  };
  const Case cases[] = {
      {cu::FailStep::alloc, 0, "cudaMalloc: out of memory"},    // a picture's upload
      {cu::FailStep::upload, 0, "upload: invalid argument"},   // a picture's copy: the frame fails
      {cu::FailStep::alloc, 12, "cudaMallocAsync: out of memory"},  // the per-frame tables
      {cu::FailStep::upload, 12, "tables: invalid argument"},
      {cu::FailStep::upload, 13, "pieces: invalid argument"},
      {cu::FailStep::launch, 0, "launch: unspecified launch failure"},
      {cu::FailStep::launch, 1, "launch print: unspecified launch failure"},
      {cu::FailStep::launch, 2, "launch blur: unspecified launch failure"},
      {cu::FailStep::sync, 0, "sync: unspecified launch failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const deduv::SceneFrame f = scene_test::busyFrame(48, 40, true, true);  // fresh pictures
    Output out(0, 0, 48, 40, 0);
    EXPECT_FALSE(drawGpu(f, out, deduv::RenderRect{0, 0, 48, 40},
                         [&] { cu::cpuDevice().injectFailure(c.step, c.after); }));
    EXPECT_EQ(cu::lastError(), c.error);
  }
}

TEST_F(SceneGpu, EmptyFrameAndWindowLaunchNothing) {
  deduv::SceneFrame f;
  f.scene = scene_test::plainScene(16, 16);
  f.background = scene_test::flatSheet(16, 16, 0.5f, 0.5f, 0.5f);
  Output out(0, 0, 16, 16, 0);
  ASSERT_TRUE(drawGpu(f, out, deduv::RenderRect{0, 0, 16, 16}));  // no pieces: no piece buffer
  EXPECT_NEAR(out.host[0], 0.5f, 1e-6f);
  const int64_t launches = cu::cpuDevice().launchCount();
  EXPECT_TRUE(drawGpu(f, out, deduv::RenderRect{5, 5, 5, 9}));
  EXPECT_EQ(cu::cpuDevice().launchCount(), launches);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
