// Stand-ins for services that arrive with the drawing reader (see
// pending_services.h): drawings left empty, pictures refused.
#include "pending_services.h"

#include "film/document/world.h"

namespace sl {

void readDrawingEntry(const std::string& name, const Json&, Drawing& drawing, std::vector<std::string>&) {
  drawing = Drawing();
  drawing.name = name;
}

std::string readPictureSource(World&, const std::string& source, bool, bool, std::string& message) {
  message = "can't read the picture \"" + source + "\" (pictures are not read yet)";
  return {};
}

}  // namespace sl
