#pragma once
// What the bake's files share and the prep does not see.
#include <cstdint>
#include <vector>

namespace sl {

// Raised while the bake runs its own prep on this thread.
struct BakeNesting {
  BakeNesting();
  ~BakeNesting();
  BakeNesting(const BakeNesting&) = delete;
  BakeNesting& operator=(const BakeNesting&) = delete;
};

// The atlas tiles one frame samples; released when the frame lets go.
struct BakePins {
  std::vector<std::int32_t> tiles;
  ~BakePins();
};

}  // namespace sl
