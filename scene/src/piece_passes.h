#pragma once
// Passes over every piece of a large scene.
#include <cstddef>
#include <vector>

#include "scene/world.h"

namespace deduv {

// A pass over tens of thousands of pieces reads a line or two of each, a
// record apart: the first lines of the piece a few places ahead (where the
// fields such passes read lie, see Piece) are asked for while this one is
// looked at, so the pass doesn't wait on memory a piece at a time. Only a
// hint: it changes nothing.
inline void prefetchPieceAhead(const PieceList& pieces, const Piece& at) {
  constexpr std::size_t kAhead = 6;
  const std::size_t next = std::size_t(&at - pieces.data()) + kAhead;
  if (next >= pieces.size()) return;
  const char* p = reinterpret_cast<const char*>(pieces.data() + next);
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
  __builtin_prefetch(p + 128);
}

}  // namespace deduv
