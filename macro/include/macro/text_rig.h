#pragma once
// One text effect instance's macro runtime: the sandbox, the macro's tool
// literals and spline keys, the rig backend and the cached card. Every
// operation holds the rig's mutex for its whole run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/pixel/text_blocks.h"
#include "deduv/rig.h"
#include "macro/lua_bridge.h"
#include "macro/scanner.h"
#include "macro/text_plane.h"

namespace deduv {
class WorkerPool;
}

namespace macro {

struct TextSettings;

// What a text render reports to its caller; the caller zeroes the numbers
// and sets reused to false before the call.
struct TextRenderInfo {
  std::string fontFamily, fontStyle;  // the face that drew the words
  std::string note;                   // the macro's note (fourth GeoHub field)
  std::string warning;                // font or load problem; empty when all is well
  double elapsedMs = 0.0;
  int32_t errorCount = 0;  // failed expressions summed over the runs (-1 a failed run)
  bool reused = false;     // the previous frame came back unchanged
};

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

  // The composite's block: inverse placement, picture box and bounds, layers.
  void composeParams(pk::VtComposeU& out) const;
  // Writes every pixel of the window x0 <= x < x1, y0 <= y < y1 (frame
  // pixels): out addresses pixel (x0, y0), rows rowStride floats apart.
  // Transparent where neither the card nor a layer covers it.
  void compositeOnto(float* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ptrdiff_t rowStride,
                     deduv::WorkerPool& pool) const;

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
  TextRenderInfo lastInfo;
  ToolLiterals toolLiterals;
  deduv::RigBackend* backend = nullptr;  // none: the CPU rig
  deduv::RImgPtr heldBody;
  std::string heldBodyKey;
  deduv::RigBackend* heldBodyRig = nullptr;
  deduv::RImgPtr heldTape;  // the tape layer, which holds no card
  std::string heldTapeKey;
  deduv::RigBackend* heldTapeRig = nullptr;
  std::string inkKey;
  deduv::KeptFloats heldInk;
  CardBox heldInkReach;  // the part of the held ink's box that may hold ink
  int32_t heldInkRows[2] = {0, 0};  // its rows that may hold ink, relative to its box
  std::string bodyKey;
  RgbaPlane bodyPlane;  // the last body without lines and margin
  RgbaPlane texturedBody;  // the body with lines and textures, no ink (CPU rig)
  CardBox texturedLive;    // its pixels with a bit set lie in this part of the frame
  std::string texturedBodyKey;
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
  // Draws the frame at localTime (frames from the clip's start; endTime the
  // clip's length) and returns the rig's own frame, valid until the next
  // render or reset. info (may be null) receives the report; pool null: the
  // process-wide pool. Never fails: problems come back as the warning.
  const TextFrame* render(const TextSettings& settings, double localTime, double endTime, double fps, int32_t width,
                          int32_t height, TextRenderInfo* info, deduv::WorkerPool* pool = nullptr);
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
