#pragma once
// One text effect instance's macro runtime: the sandbox, the macro's tool
// literals and spline keys, the rig backend and the cached card. Every
// operation holds the rig's mutex for its whole run.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/rig.h"
#include "macro/lua_bridge.h"
#include "macro/scanner.h"
#include "macro/text_plane.h"

namespace macro {

struct TextLayer {
  int32_t x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<float> rgba;
};

// One rendered card as the compositor consumes it. Moved, never copied.
struct TextFrame {
  int32_t frameWidth = 0, frameHeight = 0;
  bool empty = true;
  int32_t x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<float> rgba;  // the own copy, four floats a pixel, premultiplied
  deduv::RImgPtr rigImage;  // used instead of the own copy when present
  bool rigImageOnGpu = false;
  uint64_t imageStamp = 0;
  double m00 = 1, m01 = 0, m10 = 0, m11 = 1, tx = 0, ty = 0;  // picture pixel -> frame
  TextLayer layers[2];
  int32_t layerCount = 0;
  uint64_t layersStamp = 0;

  TextFrame() = default;
  TextFrame(TextFrame&&) = default;
  TextFrame& operator=(TextFrame&&) = default;
  TextFrame(const TextFrame&) = delete;
  TextFrame& operator=(const TextFrame&) = delete;
};

struct TextRigState {
  std::mutex mutex;
  std::string macroFolder;
  std::string lastLoadError;
  LuaBridge bridge;
  bool loaded = false;
  std::vector<std::array<std::string, 3>> fontEntries;
  TextFrame frame;
  std::string frameKey;
  ToolLiterals toolLiterals;
  deduv::RigBackend* backend = nullptr;  // none: the CPU rig
  deduv::RImgPtr heldBody;
  std::string heldBodyKey;
  deduv::RigBackend* heldBodyRig = nullptr;
  std::string inkKey;
  std::vector<float> heldInk;
  std::string bodyKey;
  RgbaPlane bodyPlane;  // the last body without lines and margin
  SplineKeys splineKeys;
};

// The macro's place under the Resources folder.
inline const char kTextMacroPath[] = "/vellora-text-1.1.1/Vellora Text.setting";

class TextRig {
 public:
  TextRig();
  ~TextRig();
  TextRig(const TextRig&) = delete;
  TextRig& operator=(const TextRig&) = delete;

  // folder: the Resources folder (the suite's fonts lie in its
  // "vellora-text-fonts"). False with the error text when the macro could
  // not be set up. The sandbox may read the process font list's files.
  bool load(const std::string& folder, std::string* errorOut = nullptr);
  void setBackend(deduv::RigBackend* backend);
  // Drops the cached rig images so device memory goes back; keeps the macro.
  void reset();
  // Runs fn with the state under the rig's mutex.
  template <class F>
  auto withState(F&& fn) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return fn(*state_);
  }

 private:
  std::unique_ptr<TextRigState> state_;
};

// Appends text and one NUL to a cache key.
void appendKeyText(std::string& key, const std::string& text);

}  // namespace macro
