#include <atomic>

#include "film/document/world.h"

namespace sl {

std::uint64_t FilmSerial::next() {
  // Films are read and copied on several threads at once.
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace sl
