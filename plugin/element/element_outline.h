#pragma once
// The element piece's outline, traced from the keyed picture's coverage and
// reused: per instance by source time, size and matte key, and process-wide
// by the coverage grid itself (the 16 most recently used).
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "deduv/picture.h"
#include "ofxsImageEffect.h"

// One instance's last outline; the lock guards every field.
struct ElementOutlineCache {
  std::mutex lock;
  deduv::OutlinePtr outline;  // may be empty
  int32_t width = 0, height = 0;
  double sourceTime = -1e30;
  uint64_t key = 0;  // the matte key: key settings and source content

  // The cached outline when it belongs to this time, size and key.
  bool lookup(double s, uint64_t matteKey, int32_t w, int32_t h, deduv::OutlinePtr& out);
};

constexpr size_t kSharedOutlineLimit = 16;

// The outline of the picture's pixels (host or device); empty when it has
// none or the GPU coverage failed. Made under the cache's lock.
deduv::OutlinePtr elementOutline(ElementOutlineCache& cache, const deduv::Picture& picture, double s,
                                 const OFX::RenderArguments& args, uint64_t matteKey);
// The outline of a filled coverage grid, from the shared list or traced.
deduv::OutlinePtr sharedOutline(const deduv::OutlineGrid& grid);

// Picture::coverageGrid's cells of host pixels, rows of cells on the worker pool.
void pooledCoverageGrid(const deduv::Picture& picture, const void* pixels, deduv::OutlineGrid& grid);

size_t sharedOutlineCount();
void clearSharedOutlinesForTesting();
