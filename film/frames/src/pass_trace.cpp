#include "film/frames/pass_trace.h"

namespace sl {

namespace {
thread_local std::vector<std::string>* openTrace = nullptr;
thread_local std::string last;
}  // namespace

void notePass(std::string_view name) {
  last.assign(name);
  if (openTrace) openTrace->emplace_back(name);
}

const std::string& lastPass() { return last; }

PassTrace::PassTrace() : outer_(openTrace) { openTrace = &passes; }

PassTrace::~PassTrace() { openTrace = outer_; }

}  // namespace sl
