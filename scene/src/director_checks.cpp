#include "scene/director_checks.h"

namespace deduv {

// No rule is written yet: a stage gets no advice.
std::vector<std::string> runDirectorChecks(const World&) { return {}; }

}  // namespace deduv
