#pragma once
// The library's people, made with the stock person generator.
#include "shapes.h"

namespace libgen {

void addStockPeople(Library& lib);  // 21 people and a baby

}  // namespace libgen
