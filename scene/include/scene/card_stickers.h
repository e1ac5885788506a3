#pragma once
// Stage cards drawn as stickers: a "sticker" or "printed" card (and a
// screen card of plain text) as one picture pasted on the card, or, when
// its motions move some of its parts, as sticker layers: the unmoving
// content over a cream backing, and each moving part as a clean-cut picture
// of its own lying on it.
//
// Both caches hold at most 600 entries (a fuller one is emptied) and build
// under their lock: one sticker and one sticker layer at a time in the
// process, never the same key twice.
#include <array>
#include <vector>

#include "deduv/flat_frame.h"
#include "deduv/picture.h"
#include "scene/stage.h"

namespace deduv {

struct World;

inline constexpr std::size_t kStickerCacheLimit = 600;

// A card sticker's geometry for content of these half extents: the box
// w x h (sheet units), the zoom fitting it in a 16:9 frame, pixels per sheet
// unit q, the frame W x H and the picture pw x ph centred in it.
struct StickerSize {
  double w = 0, h = 0, zoom = 1, q = 1;
  int frameWidth = 16, frameHeight = 9, width = 1, height = 1;
};
StickerSize stickerSize(double halfWidth, double halfHeight, bool screenText);

// The card's sticker, 1024 pixels along its longer side (2048 for screen
// text), with the ink line and cream band when "printed" and the caption
// halo for screen text; w and h get its size in sheet units. poseTime >= 0
// poses the content by the card's motions at that time; below 0, none.
PicturePtr makeStickerPicture(const World& world, const StageCard& card, double& w, double& h, double poseTime);

// Keeps a screen caption readable: the text recoloured (dark default text
// turns near white) over a soft glow of the opposite lightness reaching 12 %
// of the height. pixels: float RGBA, premultiplied, rows one after another.
void addCaptionHalo(float* pixels, int width, int height, const std::array<double, 3>& colour, bool colourGiven);

// One sticker layer: the group's pieces (positions in the card's piece
// list) over the cream backing of the backing's pieces, in a box centred
// on (cx, cy) of w x h sheet units; "printed" adds the ink line, and the
// cream band on the first layer.
PicturePtr makeStickerLayerPicture(const World& world, const StageCard& card, const std::vector<int>& group,
                                   const std::vector<int>& backing, double cx, double cy, double w, double h,
                                   bool printed, bool first);

// Where a layer's pieces are drawn: its box, the frame it is cut from and
// the rectangle of that frame's raster the picture covers.
struct LayerPiecesContext {
  const World* world = nullptr;
  const StageCard* card = nullptr;
  double cx = 0, cy = 0, zoom = 1;
  int frameWidth = 16, frameHeight = 9;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the picture's pixels in the frame
};
// The pieces at those positions drawn plain into out (resized to the
// rectangle, rows bottom-up, premultiplied); zeros when none is valid.
void drawLayerPieces(const LayerPiecesContext& context, const std::vector<int>& positions, std::vector<float>& out);

// Adds a card's sticker layers to its flat frame, one per call; everything
// is borrowed from the card layer builder.
struct StickerLayerBuilder {
  const StageCard& card;
  double boxWidth, boxHeight;  // 2 x half extent x 1.06, sheet units
  const World& world;
  const std::vector<int>& unmoving;  // positions of the card's unmoving pieces
  bool printed;
  int textureWidth, textureHeight;
  int cardIndex;
  FlatFrame& frame;
  std::vector<int>& indices;  // each layer's index, appended

  // index: -1 for a run of unmoving pieces, else the one moving piece's
  // position; first: the card's first layer (torn unless printed, and it
  // carries the backing of every unmoving piece).
  void addLayer(const std::vector<int>& positions, int index, bool first);
};

}  // namespace deduv
