// The device layer in the CPU execution mode: memory, copies, the launch
// convention, failure injection and the error text.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/launch.h"
#include "test_kernels.h"

namespace { namespace VELLORA_TEST_FILE {

namespace cu = deduv::cu;

namespace {

// Failures are cleared at both ends so that an injection a test leaves unused, say after an ASSERT
// stops it early, can't hit the test that follows. The execution mode is set here but not put
// back, so a test that changes it has to restore it itself.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cu::setExecutionForTesting(cu::ExecutionMode::cpu);
    cu::cpuDevice().clearFailures();
  }
  void TearDown() override { cu::cpuDevice().clearFailures(); }
};

// The stride counts elements, not bytes; runMark multiplies by the element size itself. For the
// window 3,5 to 40,70 with one element per pixel the stride is 37, and 65 rows make 2405 elements.
pk::ImgDesc denseDesc(int x0, int y0, int x1, int y1, int perPixel) {
  pk::ImgDesc d{};
  d.x0 = x0;
  d.y0 = y0;
  d.x1 = x1;
  d.y1 = y1;
  d.stride = (x1 - x0) * perPixel;
  return d;
}

// Runs markKernel over window w of a grid described by d, on "device" buffers.
struct MarkRun {
  std::vector<int32_t> hits;
  std::vector<float> values;
  bool ok = false;
};

// The buffers cover the whole grid of d, while x0..y1 may name a smaller window. That lets a
// caller see the elements outside the window as well. The result of the launch goes into ok for
// the caller to assert.
MarkRun runMark(const pk::ImgDesc& d, int x0, int y0, int x1, int y1) {
  cu::Device& dev = cu::device();
  const size_t n = size_t(d.stride) * size_t(d.y1 - d.y0);
  void* hits = nullptr;
  void* values = nullptr;
  MarkRun r;
  // These start values are uploaded before the launch, so an element the kernel never reached
  // comes back as 0 hits and -1, a value outside the 0 to 1 range of the lerp.
  r.hits.assign(n, 0);
  r.values.assign(n, -1.0f);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns a MarkRun.
  EXPECT_EQ(dev.malloc(&hits, n * sizeof(int32_t)), 0);
  EXPECT_EQ(dev.malloc(&values, n * sizeof(float)), 0);
  EXPECT_TRUE(cu::upload(hits, r.hits.data(), n * sizeof(int32_t)));
  EXPECT_TRUE(cu::upload(values, r.values.data(), n * sizeof(float)));
  r.ok = cu::launchWindow(cu::testing::markKernelRef(), nullptr, "launch mark", x0, y0, x1, y1, 0.0f, 1.0f,
                          static_cast<int32_t*>(hits), static_cast<float*>(values), d);
  EXPECT_EQ(dev.copy(r.hits.data(), hits, n * sizeof(int32_t), cu::CopyKind::deviceToHost), 0);
  EXPECT_EQ(dev.copy(r.values.data(), values, n * sizeof(float), cu::CopyKind::deviceToHost), 0);
  EXPECT_EQ(dev.free(hits), 0);
  EXPECT_EQ(dev.free(values), 0);
  return r;
}

TEST_F(DeviceTest, WindowLaunchWritesEveryPixelOnce) {
  struct Case {
    int x0, y0, x1, y1;
    // Blocks are rounded up in each direction and counted from the window's corner. 37 x 65 pixels
    // need 3 x 5 blocks, or 3840 threads; -8,-2 to 8,14 is 16 x 16 and needs just one block,
    // although it straddles zero.
    int64_t threads;  // 16 x 16 blocks over the window
  };
  const Case cases[] = {
      {0, 0, 17, 1, 512},      // 2 x 1 blocks, 17 of 512 threads write
      {3, 5, 40, 70, 3 * 5 * 256},
      {-8, -2, 8, 14, 256},    // negative frame coordinates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
    const pk::ImgDesc d = denseDesc(c.x0, c.y0, c.x1, c.y1, 1);
    // The counter keeps running across launches, so only the difference belongs to this case.
    const int64_t before = cu::cpuDevice().threadsRun();
    const MarkRun r = runMark(d, c.x0, c.y0, c.x1, c.y1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(cu::cpuDevice().threadsRun() - before, c.threads);
    for (size_t i = 0; i < r.hits.size(); ++i) ASSERT_EQ(r.hits[i], 1) << i;
    // The shared maths ran on the kernel side: lerp(0, 1, column / width).
    const int w = c.x1 - c.x0;
    // Only the first row is compared. The column counts from the window's left edge, not from
    // frame zero: in the third case frame column -8 gives 0 and column 0 gives 8 / 16 = 0.5.
    for (int x = 0; x < w; ++x) EXPECT_FLOAT_EQ(r.values[size_t(x)], float(x) / float(w));
  }
}

TEST_F(DeviceTest, PartWindowLeavesTheRestAlone) {
  const pk::ImgDesc d = denseDesc(0, 0, 20, 20, 1);
  // One row of 16 pixels inside a 20 x 20 grid: 16 elements must be hit once and the other 384
  // must stay at 0.
  const MarkRun r = runMark(d, 2, 3, 18, 4);
  ASSERT_TRUE(r.ok);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(r.hits[size_t(y * 20 + x)], (y == 3 && x >= 2 && x < 18) ? 1 : 0);
}

TEST_F(DeviceTest, EmptyWindowLaunchesNothing) {
  // A known text is planted first, to show that an empty window neither reports an error nor wipes
  // an earlier one.
  cu::setLastError("earlier", "text");
  const int64_t launches = cu::cpuDevice().launchCount();
  // x0 equals x1, so the window is empty despite its 10 rows. It counts as success, and the null
  // buffers and zeroed descriptor do no harm because no launch is made.
  EXPECT_TRUE(cu::launchWindow(cu::testing::markKernelRef(), nullptr, "launch mark", 4, 0, 4, 10, 0.0f, 1.0f,
                               static_cast<int32_t*>(nullptr), static_cast<float*>(nullptr), pk::ImgDesc{}));
  EXPECT_EQ(cu::cpuDevice().launchCount(), launches);
  EXPECT_EQ(cu::lastError(), "earlier: text");
}

TEST_F(DeviceTest, ErrorTextIsStepAndDescription) {
  EXPECT_TRUE(cu::check(0, "upload"));
  cu::setLastError("first", "x");
  EXPECT_TRUE(cu::check(0, "upload"));
  EXPECT_EQ(cu::lastError(), "first: x");  // success leaves it alone
  EXPECT_FALSE(cu::check(cu::kDeviceOutOfMemory, "cudaMalloc"));
  EXPECT_EQ(cu::lastError(), "cudaMalloc: out of memory");
  EXPECT_FALSE(cu::check(cu::kDeviceLaunchFailure, "launch print"));
  EXPECT_EQ(cu::lastError(), "launch print: unspecified launch failure");  // the second replaces the first
}

TEST_F(DeviceTest, InjectedFailuresAtEachStep) {
  cu::CpuDevice& dev = cu::cpuDevice();
  void* p = nullptr;

  // With only the step given, the next call of that step fails, once.
  dev.injectFailure(cu::FailStep::alloc);
  EXPECT_FALSE(cu::check(dev.malloc(&p, 64), "cudaMalloc"));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(cu::lastError(), "cudaMalloc: out of memory");
  ASSERT_EQ(dev.malloc(&p, 64), 0);  // one failure only

  const char host[64] = {};
  // The second argument is how many calls pass before the failure: one upload succeeds, the next
  // fails and the third succeeds again.
  dev.injectFailure(cu::FailStep::upload, 1);  // the second upload fails
  EXPECT_TRUE(cu::upload(p, host, sizeof host));
  EXPECT_FALSE(cu::upload(p, host, sizeof host));
  EXPECT_EQ(cu::lastError(), "upload: invalid argument");
  EXPECT_TRUE(cu::upload(p, host, sizeof host));

  // The third argument is how many calls fail in a row, here two, starting with the first.
  dev.injectFailure(cu::FailStep::sync, 0, 2);
  EXPECT_FALSE(cu::syncStream(nullptr));
  EXPECT_FALSE(cu::syncStream(nullptr));
  EXPECT_TRUE(cu::syncStream(nullptr));
  dev.injectFailure(cu::FailStep::launch);
  const pk::ImgDesc d = denseDesc(0, 0, 4, 4, 1);
  // p stands in for both buffers; 4 x 4 elements of 4 bytes are exactly its 64 bytes. launchWindow
  // picks up the launch error and turns it into the text, which is why lastLaunchError reads 0
  // afterwards.
  EXPECT_FALSE(cu::launchWindow(cu::testing::markKernelRef(), nullptr, "launch mark", 0, 0, 4, 4, 0.0f, 1.0f,
                                static_cast<int32_t*>(p), static_cast<float*>(p), d));
  EXPECT_EQ(cu::lastError(), "launch mark: unspecified launch failure");
  EXPECT_EQ(dev.lastLaunchError(), 0);  // read once, then cleared
  EXPECT_EQ(dev.free(p), 0);
}

TEST_F(DeviceTest, RefusedConfigurationAndBadPointers) {
  cu::Device& dev = cu::device();
  void* args[1] = {nullptr};
  // 64 x 32 is 2048 threads in one block, above CUDA's limit of 1024. Launching on the device
  // directly, without launchWindow, leaves the error for lastLaunchError to return.
  EXPECT_EQ(dev.launch(cu::testing::markKernelRef().ref, cu::Dim3{1, 1, 1}, cu::Dim3{64, 32, 1}, nullptr, args),
            cu::kDeviceInvalidConfiguration);
  EXPECT_EQ(dev.lastLaunchError(), cu::kDeviceInvalidConfiguration);
  int local = 0;
  EXPECT_EQ(dev.free(&local), cu::kDeviceInvalidPointer);  // never allocated here
  // Live bytes are compared with this starting value, so memory held from elsewhere doesn't
  // matter. The 1000 bytes are counted as requested, without rounding.
  const int64_t live = cu::cpuDevice().liveBytes();
  void* p = nullptr;
  ASSERT_EQ(dev.malloc(&p, 1000), 0);
  EXPECT_EQ(cu::cpuDevice().liveBytes(), live + 1000);
  EXPECT_EQ(dev.free(p), 0);
  EXPECT_EQ(dev.free(p), cu::kDeviceInvalidPointer);  // a double free is caught
  EXPECT_EQ(cu::cpuDevice().liveBytes(), live);
}

TEST(DeviceRuntime, RuntimeWithoutDriverFailsWithAClearText) {
  // No GPU (or no nvcc) on the machines the tests run on: the runtime device
  // must fail its calls, never pretend.
  cu::setExecutionForTesting(cu::ExecutionMode::cuda);
  void* p = nullptr;
  const int status = cu::device().malloc(&p, 16);
  // The CPU mode comes back before the skip below can leave the test, otherwise later tests would
  // start on the runtime device. The describe call further down therefore asks the CPU device
  // about the saved status.
  cu::setExecutionForTesting(cu::ExecutionMode::cpu);
  if (status == 0) GTEST_SKIP() << "a CUDA device is present";
  EXPECT_EQ(p, nullptr);
  EXPECT_FALSE(cu::device().describe(status).empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
