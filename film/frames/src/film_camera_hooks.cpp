// Each transition's plain length.
#include "film/frames/camera_hooks.h"

#include "film/document/timeline.h"

namespace sl {

// A positive enterFor wins over the word in enter; any word not listed, the empty one included,
// gets 0.5.
double transitionLength(const Shot& shot) {
  if (shot.enterFor > 0) return shot.enterFor;
  const std::string& e = shot.enter;
  if (e == "push") return 0.55;
  if (e == "whip") return 0.3;
  if (e == "iris" || e == "zoom-through") return 0.8;
  if (e == "fade") return 0.6;
  if (e == "page-turn") return 0.9;
  return 0.5;
}

}  // namespace sl
