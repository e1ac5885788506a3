// Stand-in until the layer titles land: no title.
#include "film/frames/worldfilm_needs.h"

namespace sl {

std::string layerTitle(const World&, std::string_view) { return {}; }

}  // namespace sl
