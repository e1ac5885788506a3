#pragma once
// The engine's own threads: the caller works too, every started thread is
// joined before return, and a refused thread throws std::system_error.
#include <functional>

#include "deduv/thread_start.h"

namespace sl {

void runDrawThreads(int threads, const deduv::ThreadStarter& start, const std::function<void()>& worker);

}  // namespace sl
