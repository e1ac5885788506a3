#pragma once
// A record of the passes a frame ran, in order, for tests and diagnostics.
// The composer and the frame builder note each pass as they call it; only
// the last is kept unless a trace is open on the calling thread.
#include <string>
#include <string_view>
#include <vector>

namespace sl {

// Appends name to this thread's open trace, if any, and keeps it as the
// thread's last pass.
void notePass(std::string_view name);

// The pass this thread noted last ("layer 3", "captions"); empty before any.
// A frame that fails says with it where it was.
std::string lastPass();

// Opens a trace on this thread for its lifetime (restoring any outer one).
class PassTrace {
 public:
  PassTrace();
  ~PassTrace();
  PassTrace(const PassTrace&) = delete;
  PassTrace& operator=(const PassTrace&) = delete;

  std::vector<std::string> passes;

 private:
  std::vector<std::string>* outer_;
};

}  // namespace sl
