#pragma once
// The process-wide list of hold slots that hold (or held) a copy.
#include <mutex>
#include <vector>

namespace deduv::cu {

class HoldSlot;

struct HoldList {
  std::mutex mutex;
  std::vector<HoldSlot*> slots;
};

HoldList& holdList();

}  // namespace deduv::cu
