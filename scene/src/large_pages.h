#pragma once
// Memory for the reader's large, short-lived buffers (the value tree's
// arena, the pieces list): a scene of a few MB fills tens of MB afresh on
// every read, and at a fault per 4 KB page the faults cost as much as the
// reading. Asked for in 2 MB pages where the system gives them.
#include <cstddef>

namespace deduv {

// Below this a block is an ordinary allocation.
inline constexpr std::size_t kLargeBlockBytes = std::size_t(2) << 20;

// A block of at least bytes, aligned to 2 MB when it is large; freed by
// freeLargeBlock with the same bytes. A large block freed is kept a while
// for the next one of its size (a bounded few, the system free to reclaim
// their pages): what comes back holds whatever was last written there.
// Thread-safe. Throws std::bad_alloc.
void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block, std::size_t bytes) noexcept;

// Asks for 2 MB pages over the whole 2 MB spans within [data, data + bytes)
// of memory not yet touched; nothing when there are none. Only a hint.
void adviseLargePages(void* data, std::size_t bytes) noexcept;

}  // namespace deduv
