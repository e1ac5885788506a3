#pragma once
// The catalogue's content, built by code; components.cpp keeps it.
#include <vector>

#include "film/document/components.h"

namespace sl {

std::vector<ComponentInfo> buildComponentTables();

}  // namespace sl
