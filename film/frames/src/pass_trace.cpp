#include "film/frames/pass_trace.h"

namespace sl {

namespace {
thread_local std::vector<std::string>* openTrace = nullptr;
}  // namespace

void notePass(std::string_view name) {
  if (openTrace) openTrace->emplace_back(name);
}

PassTrace::PassTrace() : outer_(openTrace) { openTrace = &passes; }

PassTrace::~PassTrace() { openTrace = outer_; }

}  // namespace sl
