#pragma once
// The small shapes flow marks are drawn with: one shared, never changed path
// per mark word and size (in tenths), kept for the process.
#include <cstddef>
#include <memory>
#include <string>

#include "film/vector/path.h"

namespace sl {

// The shape for the word at size, centred on the origin with +x along the
// travel; stroked tells whether it is stroked (else filled). Words it does
// not know, "dots" among them, give a filled circle of radius size / 2.
// Sizes that round to the same tenth share one shape. Safe from any thread.
std::shared_ptr<const Path> flowMarkShape(const std::string& word, double size, bool& stroked);

// Shapes held by the cache.
std::size_t flowMarkShapesCached();

}  // namespace sl
