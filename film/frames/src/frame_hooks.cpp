#include "film/frames/frame_hooks.h"

#include "film/document/components.h"

namespace sl {

bool carryPositionAt(const World&, int, double, V2&, int* carrier) {
  if (carrier) *carrier = -1;
  return false;
}

WalkState walkStateAt(const World&, int, double) { return {}; }


bool gripTransformAt(const World&, int, double, Affine&) { return false; }

V2 componentBox(const std::string& component, const Json& dials) {
  V2 box{600, 400};
  if (const ComponentInfo* info = findComponent(component)) box = {info->width, info->height};
  box.x = jsonNumber(dials, "w", box.x);
  box.y = jsonNumber(dials, "h", box.y);
  return box;
}

}  // namespace sl

namespace sl {

int holderOf(const World&, int, double) { return -1; }

}  // namespace sl
