#pragma once
// How pieces come and go: entrance and exit motions (slides, pop, drop, fade,
// stamp), and deduv folds, either played from pose pictures (a sheet that
// opens pose by pose, or a paper airplane that flies in and unfolds) or drawn
// procedurally as a note opening along two fold lines.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/flat_frame.h"
#include "deduv/picture.h"
#include "deduv/scene_blocks.h"

namespace deduv {

struct SceneFrame;

inline constexpr int kFoldKinds = 7;
inline constexpr int kAirplaneFold = 6;
inline constexpr int kFoldPoseWidth = 960;
inline constexpr int kFoldPoseHeight = 540;

// Motion state of a piece while it is baked.
struct PieceMotion {
  bool visible = true;
  double dx = 0, dy = 0;  // pixels
  double scale = 1;
  double alpha = 1;
  double lift = 0;  // extra lift, raises the shadow
};

// Motion kind 1..8 at progress p (other kinds do nothing). x0, x1, y0, y1:
// the view circle's extent; x, y: the piece centre; rad: its unscaled radius.
void applyPieceMotion(int kind, double p, double overshoot, double x0, double x1, double y0, double y1, double x,
                      double y, double rad, PieceMotion& state);

// The fold shown at a time. pose -1: none, -2: folded away. progress >= 0
// selects the procedural fold.
struct FoldTime {
  int pose = -1;
  int kind = -1;
  double progress = -1;
  double elapsed = -1;  // poses since the fold started
};
FoldTime foldPoseAt(const FlatItem& item, double t, double fps);

// Poses of a fold kind including the final plain piece (0 outside 0..6).
int foldAnimFrames(int kind);
double foldAnimSeconds(int kind);
// "flat", "flat2", "flat3", "crumpled", "crumpled2", "crumpled3", "airplane";
// null outside 0..6.
const char* foldKindName(int kind);

struct FoldPose {
  PicturePtr ring;   // the folded sheet, premultiplied, with an outline
  PicturePtr matte;  // where the flat front shows, alpha in all channels
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // crop in the pose image, y up, ends exclusive
  bool hasMatte = false;
};

struct FoldSlot {
  bool loaded = false;
  std::vector<FoldPose> poses;  // empty when any pose picture was missing or wrongly sized
  int32_t firstMatte = 0;       // first pose with a matte (the airplane lands there)
};

// "<folder><name>_ring<sep><name>_pNN_ring.png" and the same with "matte";
// folder ends in its separator.
std::string foldPosePath(const std::string& folder, int kind, int pose, bool matte);

// One uncached load of a kind's poses from a folds folder (ending in its
// separator). The loaded flag is set.
FoldSlot loadFoldFrom(int kind, const std::string& folder);

// A per-kind store of loaded folds. Each kind is loaded once, by the first
// caller; others asking for that kind wait for it, other kinds don't.
class FoldCache {
public:
  // folder: asked at each first load for the folds folder.
  explicit FoldCache(std::function<std::string()> folder);
  FoldCache(const FoldCache&) = delete;
  FoldCache& operator=(const FoldCache&) = delete;
  // An empty slot for kinds outside 0..6.
  const FoldSlot& get(int kind);

private:
  std::function<std::string()> folder_;
  std::array<std::once_flag, kFoldKinds> once_;
  std::array<FoldSlot, kFoldKinds> slots_;
};

// The process-wide cache, reading the "folds" folder beside the asset root.
const FoldSlot& loadFold(int kind);

// A w x h picture cropped at (x, y) (top-left, rows top first) from a
// 960-wide RGBA image; rows stored bottom-up. Premultiplied with an outline,
// or alphaOnly: the alpha in all four channels and no outline.
PicturePtr cropFoldPicture(const uint8_t* pixels, int x, int y, int w, int h, bool alphaOnly,
                           const std::string& source);

// How much to shrink a picture so its ink lands on the matte of the kind's
// last pose (>= 1). halfW, u, v: the piece block's halfW, picScaleX and
// picScaleY; mx, my: the fold centre; s0: pose pixels per piece unit. Cached.
double foldFitScale(const std::vector<FoldPose>& poses, const PicturePtr& picture, int kind, double halfW, double mx,
                    double my, double u, double v, double s0);

// Shrinks a box in piece units to the part where the torn piece is visible.
// Cached.
void tightPieceBounds(const pk::PieceU& piece, const PicturePtr& picture, double& x0, double& x1, double& y0,
                      double& y1);

// The slot already holding the picture, else a new one; -1 when none is left
// (or no picture).
int addPictureSlot(SceneFrame& frame, const PicturePtr& picture);

// What the piece bake knows about a piece's fold when it fills the block.
struct PieceFold {
  FoldTime time;
  const FoldSlot* slot = nullptr;  // the poses of time.kind
  int32_t airplaneFirstMatte = 0;
  bool flying = false;
  double halfW = 0, halfH = 0, margin = 0;  // unscaled piece units
  double scale = 1;                         // motion scale
};

// A fold is shown: the procedural one, or a pose that has a picture.
bool foldShown(const PieceFold& fold);

// Fills the fold fields of a finished piece block (animation map, slots,
// procedural fold), moving a flying airplane and raising the radius.
void fillPieceFold(SceneFrame& frame, pk::PieceU& piece, const FlatItem& item, const PieceFold& fold);

}  // namespace deduv
