// Accounts of device memory and the GPU statistics.
#include "gpu/memory.h"

#include "gpu/cuda_services.h"
#include "gpu/device.h"

namespace deduv::cu {

Accounts& accounts() {
  static Accounts a;
  return a;
}

int64_t totalBytes() {
  const Accounts& a = accounts();
  return a.holdBytes[0].load() + a.holdBytes[1].load() + a.holdBytes[2].load() + a.trackedBytes.load() +
         a.sharedBytes.load() + a.rigBytes.load();
}

GpuStats snapshotStats(bool withDeviceTotals) {
  GpuStats s;
  const Accounts& a = accounts();
  for (int i = 0; i < 3; ++i) {
    s.holdBytes[i] = a.holdBytes[i].load();
    s.holdCount[i] = a.holdCount[i].load();
  }
  s.uploadBytes = a.trackedBytes.load();
  s.uploadCount = a.trackedCount.load();
  s.sharedBytes = a.sharedBytes.load();
  s.textRigBytes = a.rigBytes.load();
  s.rigPoolBytes = a.rigPoolBytes.load();
  s.bakeBytes = a.rigBakeBytes.load();
  s.trimCount = a.rigTrims.load();
  s.textDropCount = a.parkedText.load();
  s.freedUploadCount = a.trackedEvictions.load();
  s.evictionCount = a.holdEvictions.load();
  s.storeCount = a.holdStores.load();
  s.missCount = a.holdMisses.load();
  s.allocCount = a.holdAllocs.load();
  s.overCapCount = a.overCap.load();
  if (withDeviceTotals) {
    size_t freeBytes = 0, total = 0;
    if (device().memGetInfo(&freeBytes, &total) == 0) {
      s.deviceFreeBytes = int64_t(freeBytes);
      s.deviceTotalBytes = int64_t(total);
    }
  }
  return s;
}

}  // namespace deduv::cu
