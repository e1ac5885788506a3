#pragma once
// A display list drawn by the vector engine and written as a PNG.
#include <string>

#include "film/vector/draw_op.h"

namespace sl {

struct FramePngStats {
  int commands = 0;
  double prepMs = 0;
};

// width x height pixels through view; threads 0: one per hardware thread.
// False with error set when the engine or the file write fails, or when the
// frame's outlines pass the engine's point budget (nothing is written then).
bool drawListToPng(const OpList& list, const Affine& view, int width, int height, int threads,
                   const std::string& path, std::string& error, FramePngStats* stats = nullptr);

}  // namespace sl
