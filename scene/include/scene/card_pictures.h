#pragma once
// Pictures cut from a stage card's content: left-right mirrored pictures
// (crowd people facing the other way), the 3-4 chamfer distance transform,
// figure part pictures (ink line, plain, or cream backing), the ink line
// itself, and the backing and face picture pair of one piece of a card.
// Made pictures are 8-bit premultiplied RGBA with rows bottom-up, as the
// scene frame's CPU draw writes them, so no row is ever flipped.
//
// Caches are process-wide, each under its own mutex; a miss that finds a
// cache over its limit empties it first. Any render thread may call.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "deduv/picture.h"
#include "deduv/scene_frame.h"
#include "scene/card_layers.h"
#include "scene/stage.h"

namespace deduv {

struct World;

inline constexpr std::size_t kMirroredPictureLimit = 3000;
inline constexpr std::size_t kFigurePartPictureLimit = 3000;
inline constexpr std::size_t kPiecePicturePairLimit = 20000;

// The picture with every row reversed: a new serial and an outline traced
// from its own pixels. One copy per source serial while cached (the lock is
// held for the whole build, so a source is never mirrored twice at once).
PicturePtr mirroredPicture(const PicturePtr& picture);

// Rewrites the grid (width x height floats, row after row): seeds hold 0,
// everything else a large value; afterwards every cell holds about 3 times
// its distance in pixels to the nearest seed (3 a straight step, 4 a
// diagonal one). Two passes.
void chamferDistance(std::vector<float>& grid, int width, int height);

// Modes of a figure part picture (part of its key).
enum : int { kPartInkLine = 0, kPartPlain = 1, kPartBacking = 2 };

// The region rect of the baked frame's raster, grown by growth pixels on
// every side, drawn and finished by mode (border: the backing's width in
// pixels), cropped to its content (alpha above 0.004) plus one pixel.
// Cached by key (the caller's content hash + "|" + mode + "|" + int(4 x
// border)); built outside the lock. Empty, and nothing cached, for a region
// under 2 x 2 pixels or without content; outRect then stays as it was,
// else it gets the picture's rectangle in raster pixels.
PicturePtr makeFigurePartPicture(const SceneFrame& frame, PixelBox rect, int mode, double border, int growth,
                                 const std::string& key, PixelBox& outRect);

// A dark ink line along the content's outline and along every colour
// boundary inside it, and with withBorder a cream band around the content.
// pixels: width x height float RGBA, premultiplied, rows one after another.
void inkOutline(float* pixels, int width, int height, bool withBorder);

// The backing (0) and face (1) pictures of one piece of a card, with each
// picture's centre and size on the sheet (sheet units).
struct PiecePicturePair {
  std::array<PicturePtr, 2> pictures;
  std::array<double, 2> x{}, y{}, w{}, h{};
};

// The frame a piece picture pair draws in: zoom (scale) fitting the piece,
// its margin and border (sheet units) in a 16:9 frame, at most 1; frame
// width density / zoom (at least 16), height 9/16 of it (at least 9).
CardTextureSize piecePairFrame(double halfWidth, double halfHeight, double density, double border);

// The piece at `position` of the card's piece list, at density pixels per
// sheet unit and frameTime (frames at the world's rate); border in sheet
// units. The face has an ink line on "printed" cards. False (out partly
// written) when the piece draws nothing.
bool makePiecePicturePair(const World& world, const StageCard& card, int position, double density,
                          double frameTime, double border, PiecePicturePair& out);
// The same through a cache keyed by the world's path and generation, the
// card and the arguments. Failures are not cached.
bool piecePicturePairCached(const World& world, const StageCard& card, int position, double density,
                            double frameTime, double border, PiecePicturePair& out);

}  // namespace deduv
