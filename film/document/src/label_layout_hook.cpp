/*
 * Keeps one process-wide layout pass in an atomic slot, null until one is installed; the release
 * store pairs with the acquire load.
 */
#include "film/document/label_layout_hook.h"

#include <atomic>

namespace sl {

namespace {

std::atomic<LabelLayoutPass>& passSlot() {
  static std::atomic<LabelLayoutPass> pass{nullptr};
  return pass;
}

}  // namespace

void installLabelLayout(LabelLayoutPass pass) { passSlot().store(pass, std::memory_order_release); }

LabelLayoutPass installedLabelLayout() { return passSlot().load(std::memory_order_acquire); }

}  // namespace sl
