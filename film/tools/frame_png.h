#pragma once
// A display list drawn by the vector engine and written as a PNG.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "film/vector/draw_op.h"

namespace sl {

struct FramePngStats {
  int commands = 0;
  double prepMs = 0;
};

// width x height pixels through view; threads 0: one per hardware thread.
// False with error set when the engine or the file write fails, or when the
// frame's outlines pass the engine's point budget (nothing is written then).
// writer: the command, for a name it chose itself (codec::writeOwnPngFile).
bool drawListToPng(const OpList& list, const Affine& view, int width, int height, int threads,
                   const std::string& path, std::string& error, FramePngStats* stats = nullptr,
                   std::string_view writer = {});

// Runs the frame's prep (given as the argument) where and when the caller
// wants it, e.g. in frame order. It must run it once, or throw.
using PrepRunner = std::function<void(const std::function<void()>& prep)>;

// Names what an op was drawn for from its tag ("layer 5 \"chart\""), for the
// message of a frame that must leave ops out; empty for no name.
using OpNamer = std::function<std::string(std::int32_t tag)>;

// The drawing step of drawListToPng alone: 8-bit straight RGBA, rows
// top-down, as the PNG holds them. False with error set when the engine fails.
bool drawListToRgba(const OpList& list, const Affine& view, int width, int height, int threads,
                    std::vector<std::uint8_t>& rgba, std::string& error, FramePngStats* stats = nullptr,
                    const PrepRunner& runPrep = {}, const OpNamer& whose = {});

}  // namespace sl
