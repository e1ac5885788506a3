#include "film/frames/frame_hooks.h"

#include "film/document/components.h"

namespace sl {


V2 componentBox(const std::string& component, const Json& dials) {
  V2 box{600, 400};
  if (const ComponentInfo* info = findComponent(component)) box = {info->width, info->height};
  box.x = jsonNumber(dials, "w", box.x);
  box.y = jsonNumber(dials, "h", box.y);
  return box;
}

}  // namespace sl
