// The outline grid on the GPU path equals the CPU grid; refusals leave the
// last error alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "deduv/picture.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/outline_grid.h"
#include "gpu/scene_draw.h"

namespace { namespace VELLORA_TEST_FILE {

namespace cu = deduv::cu;

namespace {

// A float picture whose alpha is 1 inside a disc and 0 outside.
std::shared_ptr<deduv::Picture> disc(int w, int h) {
  auto p = std::make_shared<deduv::Picture>();
  // The stride counts floats, not bytes: a 120 pixel row is 480 floats, or 1920 bytes.
  p->width = w, p->height = h, p->stride = w * 4, p->isFloat = 1;
  // Sixteen bytes per pixel are four floats. All zero bytes read as 0.0f, so colour and outside
  // alpha are already right and only channel 3 needs writing below.
  p->pixels.assign(size_t(w) * h * 16, 0);
  float* f = reinterpret_cast<float*>(p->pixels.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = x - w * 0.45f, dy = y - h * 0.55f;
      // The squared radius follows the width alone. At 120 × 90 it is 1728, a radius of about 41.6
      // around (54, 49.5), so the last rows cut the disc off.
      f[(size_t(y) * w + x) * 4 + 3] = dx * dx + dy * dy < 0.12f * w * w ? 1.0f : 0.0f;
    }
  return p;
}

TEST(OutlineGridGpu, SameCellsAsTheCpuGrid) {
  cu::setExecutionForTesting(cu::ExecutionMode::cpu);
  const auto p = disc(120, 90);
  for (double cells : {10.0, 37.0, 64.0}) {
    deduv::OutlineGrid cpu(*p, 0, 0, cells), gpu(*p, 0, 0, cells);
    p->coverageGrid(p->data(), cpu);
    // The upload is asserted, since a null pointer is one of the inputs the launch refuses.
    const void* d = cu::devicePixels(*p, true);
    ASSERT_TRUE(d) << cu::lastError();
    ASSERT_TRUE(cu::launchOutlineGrid(nullptr, d, p->desc(), gpu)) << cu::lastError();
    EXPECT_EQ(cpu.coverage, gpu.coverage) << cells;
    // Two all-zero grids would be equal too, so the sum must also show that some cells are covered
    // and not all.
    size_t set = 0;
    for (uint8_t c : gpu.coverage) set += c;
    EXPECT_GT(set, 0u);
    EXPECT_LT(set, gpu.coverage.size());
  }
}

TEST(OutlineGridGpu, RefusalsAndFailures) {
  cu::setExecutionForTesting(cu::ExecutionMode::cpu);
  const auto p = disc(32, 32);
  const void* d = cu::devicePixels(*p, true);
  ASSERT_TRUE(d);
  cu::setLastError("before", "x");
  deduv::OutlineGrid grid(*p, 0, 0, 8);
  // Only the format flag differs from the picture's real descriptor, so the refusal cannot come
  // from the size or the pointer.
  pk::PicDesc bytes = p->desc();
  bytes.isFloat = 0;
  EXPECT_FALSE(cu::launchOutlineGrid(nullptr, d, bytes, grid));  // an 8-bit picture
  EXPECT_FALSE(cu::launchOutlineGrid(nullptr, nullptr, p->desc(), grid));
  deduv::OutlineGrid empty;
  EXPECT_FALSE(cu::launchOutlineGrid(nullptr, d, p->desc(), empty));
  EXPECT_EQ(cu::lastError(), "before: x");
  for (auto [step, error] : {std::pair{cu::FailStep::alloc, "cudaMallocAsync grid: out of memory"},
                             std::pair{cu::FailStep::launch, "launch grid: unspecified launch failure"},
                             std::pair{cu::FailStep::sync, "grid sync: unspecified launch failure"}}) {
    // Unlike the refusals above, a device step that fails replaces the last error with its own
    // text.
    cu::cpuDevice().injectFailure(step);
    EXPECT_FALSE(cu::launchOutlineGrid(nullptr, d, p->desc(), grid));
    EXPECT_EQ(cu::lastError(), error);
  }
  cu::cpuDevice().clearFailures();
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
