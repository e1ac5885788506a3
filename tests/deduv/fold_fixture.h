#pragma once
// Fold pose files for the fold tests: pose j of a kind is a grey rectangle
// centred in the 960 x 540 image, growing with j; its matte is the same
// rectangle from pose `firstMatte` on (none before).
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "deduv/piece_motion.h"
#include "platform/picture_codec.h"

namespace fold_fixture {

// Half sizes of pose j's rectangle among n poses.
inline int halfWidth(int j, int n) { return 470 * (j + 1) / n; }
inline int halfHeight(int j, int n) { return 260 * (j + 1) / n; }

inline void writeRgba(const std::string& path, int w, int h, const std::vector<uint8_t>& px) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string error;
  if (!codec::writePngFile(path, px.data(), w, h, 4, 8, &error))
    throw std::runtime_error("cannot write " + path + ": " + error);
}

// Writes every pose pair of `kind` under folder (ending in '/'). Pose
// `oddPose` is written at oddW x oddH instead.
inline void writeKind(const std::string& folder, int kind, int firstMatte = 0, int oddPose = -1, int oddW = 961,
                      int oddH = 540) {
  const int n = deduv::foldAnimFrames(kind) - 1;
  for (int j = 0; j < n; ++j) {
    const int w = j == oddPose ? oddW : 960, h = j == oddPose ? oddH : 540;
    std::vector<uint8_t> ring(std::size_t(w) * h * 4, 0), matte(ring.size(), 0);
    const int a = halfWidth(j, n), b = halfHeight(j, n);
    for (int y = 270 - b; y < 270 + b && y < h; ++y) {
      for (int x = 480 - a; x < 480 + a && x < w; ++x) {
        uint8_t* r = &ring[(std::size_t(y) * w + x) * 4];
        r[0] = r[1] = r[2] = 200;
        r[3] = 255;
        if (j >= firstMatte) {
          uint8_t* m = &matte[(std::size_t(y) * w + x) * 4];
          m[0] = m[1] = m[2] = m[3] = 255;
        }
      }
    }
    writeRgba(deduv::foldPosePath(folder, kind, j, false), w, h, ring);
    writeRgba(deduv::foldPosePath(folder, kind, j, true), w, h, matte);
  }
}

}  // namespace fold_fixture
