#pragma once
// Services the film reader calls that come with the drawing reader, built
// beside this reader. Until it is merged, pending_services.cpp answers with
// plain stand-ins; merging replaces that file by its own and this header by
// its headers.
#include <string>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/json.h"

namespace sl {

struct World;

// One entry of "drawings".
void readDrawingEntry(const std::string& name, const Json& value, Drawing& drawing, std::vector<std::string>& errors);
// A layer's picture or video: the name of the drawing registered for it, or
// empty with message set.
std::string readPictureSource(World& film, const std::string& source, bool isVideo, bool noDiecut,
                              std::string& message);

}  // namespace sl
