// The camera and canvas-move kernels in the device layer's CPU execution
// mode give the CPU rows' bytes, and their launchers report failures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "deduv/camera.h"
#include "deduv/worker_pool.h"
#include "gpu/camera_draw.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "test_picture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace cu = deduv::cu;

namespace {

// A "device" copy of host floats; freed on scope exit.
struct DeviceBuffer {
  void* ptr = nullptr;
  size_t floats = 0;
  explicit DeviceBuffer(const std::vector<float>& host) : floats(host.size()) {
    EXPECT_EQ(cu::device().malloc(&ptr, floats * sizeof(float)), 0);
    EXPECT_TRUE(cu::upload(ptr, host.data(), floats * sizeof(float)));
  }
  ~DeviceBuffer() { cu::device().free(ptr); }
  float* data() const { return static_cast<float*>(ptr); }
  std::vector<float> read() const {
    std::vector<float> out(floats);
    EXPECT_EQ(cu::device().copy(out.data(), ptr, floats * sizeof(float), cu::CopyKind::deviceToHost), 0);
    return out;
  }
};

pk::ImgDesc desc(int x0, int y0, int x1, int y1) { return pk::ImgDesc{x0, y0, x1, y1, (x1 - x0) * 4, {0, 0, 0}}; }

class GpuDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    cu::setExecutionForTesting(cu::ExecutionMode::cpu);
    cu::cpuDevice().clearFailures();
  }
  void TearDown() override { cu::cpuDevice().clearFailures(); }
};

// Windows that cover the output, cut into it, or are not multiples of 16.
const deduv::RenderRect kWindows[] = {{0, 0, 150, 90}, {7, 3, 133, 77}, {40, 50, 41, 51}};

TEST_F(GpuDraw, CameraKernelGivesTheCpuRowsBytes) {
  const std::vector<float> source = testpic::pixels(120, 80, 1);
  const pk::ImgDesc srcDesc = desc(10, 5, 130, 85);  // placed off the origin, smaller than the frame
  const DeviceBuffer src(source);
  for (double wiggle : {0.0, 3.0, 10.0}) {
    deduv::CameraSettings s;
    s.wiggle = wiggle;
    s.wander = wiggle / 5;
    s.vignette = wiggle / 10;
    pk::CameraU block;
    deduv::makeCameraParams(block, s, 13, 24, 150, 90);
    for (const deduv::RenderRect& w : kWindows) {
      SCOPED_TRACE(testing::Message() << "wiggle " << wiggle << " window " << w.x0 << "," << w.y0);
      const std::vector<float> start(150 * 90 * 4, -2.0f);
      std::vector<float> cpu = start;
      const deduv::ImageWindow view{cpu.data(), 0, 0, 150, 90, 150 * 4};
      deduv::cameraRowsCpu(block, deduv::SourceView{source.data(), srcDesc}, view, w, deduv::workerPool());
      const DeviceBuffer out(start);
      ASSERT_TRUE(cu::launchCamera(nullptr, block, src.data(), srcDesc, out.data(), view.desc(), w.x0, w.y0, w.x1,
                                   w.y1, true))
          << cu::lastError();
      const std::vector<float> gpu = out.read();
      EXPECT_EQ(0, std::memcmp(cpu.data(), gpu.data(), cpu.size() * sizeof(float)));
    }
  }
}

TEST_F(GpuDraw, CanvasMoveKernelGivesTheCpuRowsBytes) {
  const std::vector<float> fromPx = testpic::pixels(150, 90, 1), toPx = testpic::pixels(97, 61, 2);
  const pk::ImgDesc fromDesc = desc(0, 0, 150, 90), toDesc = desc(-3, 4, 94, 65);
  const DeviceBuffer from(fromPx), to(toPx);
  const struct {
    int layer, direction, move;
    bool blur, draft;
  } looks[] = {{deduv::kCanvasBackgrounds, deduv::kCanvasRight, deduv::kCanvasSlide, false, false},
               {deduv::kCanvasBackgrounds, deduv::kCanvasUpLeft, deduv::kCanvasSwing, true, false},
               {deduv::kCanvasElements, deduv::kCanvasDown, deduv::kCanvasSwing, true, false},
               {deduv::kCanvasBackgrounds, deduv::kCanvasDownRight, deduv::kCanvasSlide, false, true}};
  for (const auto& look : looks) {
    deduv::CanvasMoveSettings s;
    s.layer = look.layer;
    s.direction = look.direction;
    s.move = look.move;
    s.motionBlur = look.blur;
    s.draft = look.draft;
    s.travel = 1.7;
    pk::CanvasMoveU block;
    deduv::makeCanvasMoveParams(block, s, 8, 19, 24, 150, 90);
    for (const deduv::RenderRect& w : kWindows) {
      SCOPED_TRACE(testing::Message() << "layer " << look.layer << " direction " << look.direction << " window "
                                      << w.x0 << "," << w.y0);
      const std::vector<float> start(150 * 90 * 4, -2.0f);
      std::vector<float> cpu = start;
      const deduv::ImageWindow view{cpu.data(), 0, 0, 150, 90, 150 * 4};
      deduv::canvasMoveRowsCpu(block, deduv::SourceView{fromPx.data(), fromDesc},
                               deduv::SourceView{toPx.data(), toDesc}, view, w, deduv::workerPool());
      const DeviceBuffer out(start);
      ASSERT_TRUE(cu::launchCanvasMove(nullptr, block, from.data(), fromDesc, to.data(), toDesc, out.data(),
                                       view.desc(), w.x0, w.y0, w.x1, w.y1, true))
          << cu::lastError();
      const std::vector<float> gpu = out.read();
      EXPECT_EQ(0, std::memcmp(cpu.data(), gpu.data(), cpu.size() * sizeof(float)));
    }
  }
}

TEST_F(GpuDraw, LaunchersReportTheFailingStep) {
  const std::vector<float> px = testpic::pixels(16, 16, 1);
  const DeviceBuffer a(px), out(px);
  const pk::ImgDesc d = desc(0, 0, 16, 16);
  pk::CameraU camera;
  deduv::makeCameraParams(camera, deduv::CameraSettings{}, 0, 24, 16, 16);
  pk::CanvasMoveU canvas;
  deduv::makeCanvasMoveParams(canvas, deduv::CanvasMoveSettings{}, 0, 10, 24, 16, 16);
  const struct {
    cu::FailStep step;
    bool sync;
    const char* cameraError;
    const char* canvasError;
  } cases[] = {{cu::FailStep::launch, false, "launch camera: ", "launch canvas move: "},
               {cu::FailStep::sync, true, "sync: ", "sync: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cameraError);
    cu::cpuDevice().injectFailure(c.step);
    EXPECT_FALSE(cu::launchCamera(nullptr, camera, a.data(), d, out.data(), d, 0, 0, 16, 16, c.sync));
    EXPECT_EQ(cu::lastError().rfind(c.cameraError, 0), 0u) << cu::lastError();
    cu::cpuDevice().injectFailure(c.step);
    EXPECT_FALSE(cu::launchCanvasMove(nullptr, canvas, a.data(), d, a.data(), d, out.data(), d, 0, 0, 16, 16, c.sync));
    EXPECT_EQ(cu::lastError().rfind(c.canvasError, 0), 0u) << cu::lastError();
  }
  // An empty window needs no device at all.
  cu::cpuDevice().injectFailure(cu::FailStep::launch, 0, 100);
  const int64_t launches = cu::cpuDevice().launchCount();
  EXPECT_TRUE(cu::launchCamera(nullptr, camera, a.data(), d, out.data(), d, 5, 5, 5, 9, true));
  EXPECT_TRUE(cu::launchCanvasMove(nullptr, canvas, a.data(), d, a.data(), d, out.data(), d, 3, 8, 9, 8, true));
  EXPECT_EQ(cu::cpuDevice().launchCount(), launches);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
