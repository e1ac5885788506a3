// Installs the label layout into the film reader before main runs.
#include "film/document/label_layout_hook.h"
#include "film/frames/label_layout.h"

namespace {

[[maybe_unused]] const bool kInstalled = (sl::installLabelLayout(&sl::layoutWorld), true);

}  // namespace
