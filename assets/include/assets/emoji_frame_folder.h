#pragma once
// Folders of numbered PNG frames (0001.png, 0002.png, ...) as little
// animations: listed in number order, listed again when the folder's time
// changes, with a small per-folder cache of recent frame pictures.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deduv/picture.h"

namespace deduv {

struct FrameFolder {
  std::vector<std::string> frames;  // full paths, by frame number
  int32_t width = 0, height = 0;    // of the first frame; 0 when unreadable
  std::string error;                // empty when usable
};

// The number of a frame file's name (the last run of digits before ".png").
bool frameNumber(const std::string& fileName, int32_t& number);
std::shared_ptr<const FrameFolder> listFrameFolder(const std::string& folder);
// The picture of frame index (clamped to the listing), at most maxSide;
// keep bounds this folder's cached pictures.
PicturePtr frameFolderFrame(const std::string& folder, int32_t index, int32_t maxSide, int32_t keep);

}  // namespace deduv
