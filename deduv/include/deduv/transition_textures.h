#pragma once
// Chapter transitions drawn from prepared 1920 x 1080 frame sequences: the
// built-in step tables, and the frame pictures and sheet textures, loaded
// once per kind and shared by every scene frame that shows them.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/picture.h"

namespace deduv {

// Chapter transition kinds, shared with the scene file reader.
enum TransitionKind : int {
  kTransitionMove = 0,
  kTransitionCurtain = 1,
  kTransitionEdgeWipe = 2,
  kTransitionCut = 3,
  kTransitionWipe = 4,
  kTransitionCentrePunch = 5,
  kTransitionEdgeRoll = 6,
  kTransitionFlyThrough = 7,  // the frames and textures of the centre punch
};

inline constexpr int kTransitionSteps = 26;
inline constexpr int kTransitionFrameWidth = 1920;
inline constexpr int kTransitionFrameHeight = 1080;

struct TransitionTable {
  const char* folder;  // folder and file prefix
  int32_t frameCount;
  int32_t stepFrame[kTransitionSteps];  // 0: none yet; frameCount + 1: finished
  double stepScale[kTransitionSteps];    // zoom of the target view
  double stepOffsetX[kTransitionSteps];  // horizontal position, fraction of the width
};

struct TransitionFrame {
  PicturePtr deduv;  // the moving sheet, cropped to its opaque box; may be empty
  PicturePtr matte;  // half size; red: old view, blue: the sheet's shade
  int32_t cropX = 0, cropY = 0;  // the crop's bottom-left texel in the frame, y up
};

struct TransitionTextures {
  bool loaded = false;
  std::vector<TransitionFrame> frames;  // index 0 = frame 1; empty when any frame file is bad
  PicturePtr relief;                    // may be empty
  PicturePtr displace;                  // curtain only; may be empty
};

// Kinds 1, 2, 5, 6 and 7.
bool isDeduvChapterTransition(int kind);
// Kinds 1, 2, 6, and the centre punch's table for 5 and 7; null otherwise.
const TransitionTable* transitionTable(int kind);

// The kind's pictures, loaded from beside the asset root on the first call
// for that kind (a failed load is not retried); kinds without a table get a
// shared empty record. One lock serialises every call.
const TransitionTextures& transitionTextures(int kind);

// One uncached load for the asset root `root` (the Resources/tiles folder);
// the loaded flag is left false. An empty record for kinds without a table.
TransitionTextures loadTransitionTextures(int kind, const std::string& root);

// The per-kind store behind transitionTextures, with its own lock; `root` is
// asked for the asset root at each first load.
class TransitionTextureCache {
public:
  explicit TransitionTextureCache(std::function<std::string()> root);
  TransitionTextureCache(const TransitionTextureCache&) = delete;
  TransitionTextureCache& operator=(const TransitionTextureCache&) = delete;

  const TransitionTextures& get(int kind);

private:
  std::function<std::string()> root_;
  std::mutex mutex_;
  TransitionTextures records_[4];  // curtain, edge wipe, centre punch, edge roll
};

}  // namespace deduv
