// The crowd component's own layout, placing nobody until it arrives.
#include "film/frames/crowd_place.h"

namespace sl {

std::vector<CrowdSpot> layoutCrowd(const Json&, V2) { return {}; }

}  // namespace sl
