#pragma once
#include <functional>
#include <thread>

namespace deduv {

// Starts body on a new thread stored into out. Returns false when the system
// refused the thread (it never throws). Passed in where deduv starts threads so
// tests can make a start fail.
using ThreadStarter = std::function<bool(std::thread& out, std::function<void()> body)>;

// The default starter: std::thread, with its exception turned into false.
bool startThread(std::thread& out, std::function<void()> body);

}  // namespace deduv
