#pragma once
// vellora-bake's input file: a flat frame and the size, rate and time to bake
// it at, read from strict JSON (see bake_json.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "deduv/flat_frame.h"
#include "deduv/picture.h"

namespace bakeinput {

// What the input asks for besides the flat frame.
struct Input {
  deduv::FlatFrame frame;
  int width = 0, height = 0;
  double fps = 24, time = 0;
};

// Loads an item's picture; null with a reason on failure.
using PictureLoader = std::function<deduv::PicturePtr(const std::string& file, std::string* why)>;

// Binds a document; item pictures are named relative to base (a folder
// ending in '/') or as "resources:PATH". False with the problems listed.
bool readInputText(std::string_view text, const std::string& base, const std::string& resources,
                   const PictureLoader& loadPicture, Input& in, std::vector<std::string>& problems);

// Reads the file (at most 4 MB) and binds it through the picture cache.
bool readInput(const std::string& path, const std::string& resources, Input& in, std::vector<std::string>& problems);

}  // namespace bakeinput
