#include "film/document/label_layout_hook.h"

#include <atomic>

namespace sl {

namespace {

std::atomic<LabelLayoutPass>& slot() {
  static std::atomic<LabelLayoutPass> pass{nullptr};
  return pass;
}

}  // namespace

void installLabelLayout(LabelLayoutPass pass) { slot().store(pass, std::memory_order_release); }

LabelLayoutPass installedLabelLayout() { return slot().load(std::memory_order_acquire); }

}  // namespace sl
