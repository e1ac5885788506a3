#include "film/frames/pass_trace.h"

#include <algorithm>

namespace sl {

namespace {
thread_local std::vector<std::string>* openTrace = nullptr;
// A plain buffer: a thread-local with a destructor would keep the bundle
// loaded after a host unloads it. Pass names are short; a longer one is cut.
constexpr std::size_t kLastSize = 64;
thread_local char last[kLastSize];
thread_local std::size_t lastLength = 0;
}  // namespace

void notePass(std::string_view name) {
  lastLength = std::min(name.size(), kLastSize);
  std::copy_n(name.data(), lastLength, last);
  if (openTrace) openTrace->emplace_back(name);
}

std::string lastPass() { return std::string(last, lastLength); }

PassTrace::PassTrace() : outer_(openTrace) { openTrace = &passes; }

PassTrace::~PassTrace() { openTrace = outer_; }

}  // namespace sl
