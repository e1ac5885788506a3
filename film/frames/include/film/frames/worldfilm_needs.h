#pragma once
// Film services the World effect's viewer calls that other parts of the
// frame code define.
#include <string>
#include <string_view>

namespace sl {

struct World;

// The viewer's title of any id of the film (a layer, a part, a link, a flow
// or a special word such as "all").
std::string layerTitle(const World& film, std::string_view id);

}  // namespace sl
