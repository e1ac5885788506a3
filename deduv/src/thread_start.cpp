#include "deduv/thread_start.h"

#include <exception>

namespace deduv {

bool startThread(std::thread& out, std::function<void()> body) {
  try {
    out = std::thread(std::move(body));
    return true;
  } catch (const std::exception&) {
    // EAGAIN from the system, or no memory for the thread's state.
    return false;
  }
}

}  // namespace deduv
