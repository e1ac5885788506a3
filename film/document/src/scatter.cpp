#include "film/document/scatter.h"

namespace sl {

bool readScatter(const Json&, Json&, std::vector<int>&, std::vector<std::string>&) { return false; }

}  // namespace sl
