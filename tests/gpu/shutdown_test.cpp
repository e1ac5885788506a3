// After the module's unload began, nothing touches the device: its own
// program, since the shutdown flag is never cleared.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/picture.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/memory.h"
#include "gpu/scene_draw.h"

namespace { namespace VELLORA_TEST_FILE {

namespace cu = deduv::cu;

TEST(Shutdown, NoDeviceCallAfterTheUnloadBegan) {
  deduv::setAssetRoot(VELLORA_TILES_DIR);
  cu::setExecutionForTesting(cu::ExecutionMode::cpu);
  ASSERT_TRUE(cu::ensureTilesOnDevice()) << cu::lastError();  // installs the picture hooks
  void* src = nullptr;
  // All set-up that needs the device stands before beginShutdown, because the flag cannot be taken
  // back within this process.
  ASSERT_EQ(cu::device().malloc(&src, 256), 0);
  auto slot = std::make_unique<cu::HoldSlot>(2);
  deduv::FrameHoldKey k;
  slot->store(nullptr, k, src, 256, true);
  auto picture = std::make_shared<deduv::Picture>();
  picture->width = picture->height = 4, picture->stride = 16;
  picture->pixels.assign(64, 9);
  ASSERT_TRUE(cu::devicePixels(*picture, true));
  std::vector<unsigned char> host(64, 1);
  void* tracked = cu::uploadTracked(host.data(), host.size(), false);
  ASSERT_TRUE(tracked);
  ASSERT_EQ(cu::device().free(src), 0);

  EXPECT_FALSE(cu::beginShutdown());
  EXPECT_TRUE(cu::beginShutdown());  // the old value
  // The count is taken after the flag is set, so the calls made during set-up do not matter.
  const int64_t calls = cu::cpuDevice().callCount();
  // Four release paths follow: the slot's destructor, the last reference to the picture, a direct
  // free, and a free through an atomic owner. Each runs during unload and must return without a
  // device call.
  slot.reset();
  picture.reset();
  cu::freeTracked(tracked);
  // The owner holds the same pointer that was just passed to freeTracked.
  std::atomic<void*> owner{tracked};
  cu::freeTrackedSlot(&owner);
  EXPECT_EQ(cu::cpuDevice().callCount(), calls);
}

}}  // namespace VELLORA_TEST_FILE
