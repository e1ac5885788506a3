// The shelf of scratch blocks the row jobs share: a block given back is the
// next one taken, no more than the shelf's room are kept, and threads taking
// and giving back at once never share a block.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "scratch_shelf.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::rows::ScratchShelf;

struct Block {
  int owner = -1;
  int uses = 0;
};

TEST(ScratchShelf, GivenBackBlocksAreTakenAgainUpToItsRoom) {
  ScratchShelf<Block, 2> shelf;
  Block* first = nullptr;
  {
    auto a = shelf.take();
    EXPECT_EQ(a->uses, 0);  // a new block starts cleared
    a->uses = 5;
    first = a.get();
  }
  EXPECT_EQ(shelf.kept(), 1u);
  {
    auto a = shelf.take();
    EXPECT_EQ(a.get(), first);
    EXPECT_EQ(a->uses, 5);  // what the last job left
    EXPECT_EQ(shelf.kept(), 0u);
    auto b = shelf.take(), c = shelf.take(), d = shelf.take();
    std::set<Block*> blocks{a.get(), b.get(), c.get(), d.get()};
    EXPECT_EQ(blocks.size(), 4u);
  }
  EXPECT_EQ(shelf.kept(), 2u);  // the two past its room were freed
}

TEST(ScratchShelf, ThreadsNeverShareABlock) {
  ScratchShelf<Block, 3> shelf;
  std::atomic<int> clashes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&shelf, &clashes, t] {
      for (int i = 0; i < 2000; ++i) {
        auto b = shelf.take();
        if (b->owner != -1) ++clashes;
        b->owner = t;
        ++b->uses;
        if (b->owner != t) ++clashes;
        b->owner = -1;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_LE(shelf.kept(), 3u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
