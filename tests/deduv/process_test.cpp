// Process-wide state: runs in its own executable so nothing else has set the
// asset root or loaded the tile library before.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The library's reader may run on whichever caller thread loads first, so the counts need a lock.
std::mutex gReadLock;
std::map<std::string, int> gReads;

// The order matters, because root and library are set once per process: the unset root is checked
// first, and the read hook goes in before the first tileLibrary() call. The root stays set after
// this test, so a later one here cannot choose another.
TEST(DeduvProcess, AssetRootFirstNonEmptyWinsAndTilesLoadOnce) {
  EXPECT_EQ(deduv::assetRoot(), "");
  EXPECT_EQ(deduv::assetPath("letters"), "./letters/");

  deduv_test::TempDir resources;
  const std::string root = resources.str() + "/tiles";
  deduv_test::writeGreyPng(root + "/grain/grain.png", 3, 2, {10, 20, 30, 40, 50, 60});

  deduv::TileLoadOptions options;
  options.read = [](const std::string& path, std::vector<unsigned char>& bytes) {
    {
      std::lock_guard<std::mutex> lock(gReadLock);
      ++gReads[path];
    }
    // Slow reads keep the other first callers waiting inside the load.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return deduv::readTileFile(path, bytes);
  };
  deduv::setTileLibraryOptions(options);

  // An empty root is ignored and does not use up the single chance to set it. The later calls, one
  // of them with the root's own value, change nothing.
  deduv::setAssetRoot("");
  EXPECT_EQ(deduv::assetRoot(), "");
  deduv::setAssetRoot(root);
  deduv::setAssetRoot("/elsewhere/Resources/tiles");
  deduv::setAssetRoot(deduv::assetRoot());
  EXPECT_EQ(deduv::assetRoot(), root);
  // Other asset folders are found beside the root folder: ".../tiles" leads to ".../letters/".
  EXPECT_EQ(deduv::assetPath("letters"), resources.str() + "/letters/");
  EXPECT_EQ(deduv::assetPathFor("emoji"), resources.str() + "/emoji/");

  constexpr int kCallers = 8;
  // The latch holds the threads until all eight have started, so that they reach the first load
  // together.
  std::latch go(kCallers);
  std::vector<const deduv::TileLibrary*> got(kCallers, nullptr);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i)
    callers.emplace_back([&, i] {
      go.arrive_and_wait();
      // Each thread writes its own element, and join() makes the results visible here, so no lock
      // is needed.
      got[std::size_t(i)] = &deduv::tileLibrary();
    });
  for (auto& t : callers) t.join();

  for (const auto* lib : got) EXPECT_EQ(lib, got[0]);
  EXPECT_EQ(&deduv::tileLibrary(), got[0]);
  {
    std::lock_guard<std::mutex> lock(gReadLock);
    // The hook counts a read before trying it, so tiles with no file count too.
    EXPECT_EQ(gReads.size(), std::size_t(deduv::kTileCount));
    for (const auto& [path, count] : gReads) EXPECT_EQ(count, 1) << path;
  }

  const deduv::TileLibrary& lib = *got[0];
  EXPECT_FALSE(lib.allLoaded);
  EXPECT_EQ(lib.error, "missing tile " + root + "/types/heavy-brown.png");
  const pk::TileDesc& grain = lib.tiles[9];
  ASSERT_EQ(grain.width, 3);
  ASSERT_EQ(grain.height, 2);
  // Texels are stored bottom row first, the reverse of the file, so 40, 50, 60 comes before 10,
  // 20, 30.
  EXPECT_EQ(std::vector<std::uint8_t>(lib.texels.begin() + grain.offset, lib.texels.begin() + grain.offset + 6),
            (std::vector<std::uint8_t>{40, 50, 60, 10, 20, 30}));
}

// The ranges handed out must cover 0 to 100000 without overlap. That is what lets the workers
// raise hits without a lock, and a skipped or repeated index shows up as a count other than 1.
TEST(DeduvProcess, OneSharedWorkerPool) {
  deduv::WorkerPool& pool = deduv::workerPool();
  EXPECT_EQ(&pool, &deduv::workerPool());
  EXPECT_EQ(pool.threadCount(), deduv::workerPoolThreadCount(std::thread::hardware_concurrency()));

  std::vector<int> hits(100000, 0);
  pool.parallelFor(0, 100000, [&](std::int32_t lo, std::int32_t hi) {
    for (std::int32_t i = lo; i < hi; ++i) ++hits[std::size_t(i)];
  });
  int wrong = 0;
  for (int h : hits) wrong += h != 1;
  EXPECT_EQ(wrong, 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
