#pragma once
// For tests that hand a FIFO to a reader that must refuse it. Should the
// reader block opening or reading it instead (the fault looked for), the
// guard opens the write end and leaves at once, so the reader sees the end of
// the file and returns: the test then fails instead of hanging.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace fifoguard {

// Runs fn on its own thread; true when it returned within the grace period
// without help.
template <class F>
bool finishesAlone(const std::string& fifo, F&& fn, std::chrono::seconds grace = std::chrono::seconds(20)) {
  auto job = std::async(std::launch::async, std::forward<F>(fn));
  if (job.wait_for(grace) == std::future_status::ready) {
    job.get();
    return true;
  }
  while (job.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    // Succeeds only while a reader has the FIFO open (or is waiting in open).
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  job.get();
  return false;
}

}  // namespace fifoguard
