#pragma once
// The text macro rig the text benchmarks share: loaded once from the built
// Resources folder and kept for the process.
#include <cstdio>
#include <string>

#include "macro/text_rig.h"

namespace bench {

// `who` names the bench in the line a failed load prints.
inline macro::TextRig& loadedTextRig(const char* who) {
  static macro::TextRig* rig = [who] {
    auto* r = new macro::TextRig();
    std::string error;
    if (!r->load(VELLORA_RESOURCES_DIR, &error)) std::fprintf(stderr, "%s: %s\n", who, error.c_str());
    return r;
  }();
  return *rig;
}

}  // namespace bench
