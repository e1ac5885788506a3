// Card layer records: the texture sizing rule, the card's flat frame, the
// pixel boxes and content keys of baked pieces, and cutting one layer.
#include "scene/card_layers.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "deduv/maths.h"
#include "scene/world.h"
#include "scene/world_frame.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Sizes a card's texture, prepares its flat frame, and cuts a baked frame into layers with a pixel
// box, a content key and a place in card units. cutCardLayer does the cutting: it boxes the chosen
// pieces, shares or copies the frame, then hashes what the layer holds. The box is part of the
// hash, so it must be known first. The hash helpers chain, each taking the running value and
// returning the next, so the order of the calls is part of the key.
uint64_t hashInt(uint64_t h, int32_t v) {
  const uint8_t bytes[4] = {uint8_t(uint32_t(v)), uint8_t(uint32_t(v) >> 8), uint8_t(uint32_t(v) >> 16),
                            uint8_t(uint32_t(v) >> 24)};
  return fnv1a64(bytes, sizeof bytes, h);
}

// The bytes are taken by shifting, lowest first, so the result does not depend on the machine's
// byte order.
uint64_t hashSerial(uint64_t h, uint64_t v) {
  uint8_t bytes[8];
  for (int k = 0; k < 8; ++k) bytes[k] = uint8_t(v >> (8 * k));
  return fnv1a64(bytes, sizeof bytes, h);
}

// Undoes the view to get pixels, then widens by the radius plus 2 pixels on each side. With width
// 1200, viewX 600, view scale 2, cx 800 and radius 100, px is 700 and r is 52, so x runs from 648
// to 752.
void growBox(const SceneFrame& f, const pk::PieceU& p, double& minX, double& maxX, double& minY, double& maxY) {
  const double s = f.scene.viewScale != 0 ? double(f.scene.viewScale) : 1.0;
  const double px = (double(p.cx) - f.scene.viewX) / s + f.width / 2.0;
  const double py = (double(p.cy) - f.scene.viewY) / s + f.height / 2.0;
  const double r = double(p.radius) / s + 2;
  minX = std::min(minX, px - r), maxX = std::max(maxX, px + r);
  minY = std::min(minY, py - r), maxY = std::max(maxY, py + r);
}

bool finishBox(double minX, double maxX, double minY, double maxY, PixelBox& box) {
  // Rejects a box that no piece has grown, which still runs from 1e300 down to -1e300. Rounding
  // below goes outward: 10.2 to 19.5 becomes 10 to 20.
  if (!(minX < maxX) || !(minY < maxY)) return false;
  const double lo = -1e9, hi = 1e9;  // far beyond any texture; keeps the ints defined
  box.x0 = int(std::floor(std::clamp(minX, lo, hi)));
  box.y0 = int(std::floor(std::clamp(minY, lo, hi)));
  box.x1 = int(std::ceil(std::clamp(maxX, lo, hi)));
  box.y1 = int(std::ceil(std::clamp(maxY, lo, hi)));
  return true;
}

}  // namespace

CardTextureSize cardTextureSize(double halfWidth, double halfHeight, double density) {
  CardTextureSize out;
  // The constant 0.01 keeps the divisors above zero for a card of no size.
  const double margin = 2 * (0.08 * std::max(halfWidth, halfHeight) + 0.01);
  // The tighter side decides, and the cap of 1 stops small cards being enlarged. 0.5175 is 0.92 x
  // 9 / 16, the same share of a 16:9 frame's height. Half sizes 0.5 and 0.25 give margin 0.1 and
  // scale 0.92 / 1.1 = 0.836; density 1000 then gives 1196 x 673.
  out.scale = std::min({0.5175 / (2 * halfHeight + margin), 0.92 / (2 * halfWidth + margin), 1.0});
  out.width = std::max(16, roundToInt(density / out.scale));
  out.height = std::max(9, roundToInt(out.width * 9.0 / 16.0));
  return out;
}

FlatFrame cardFlatFrame(const World& world, double frameTime, double fps, int width, int height, bool hideCutText) {
  FlatFrame frame = buildWorldFrame(world, frameTime, fps, width, height, hideCutText);
  frame.print.on = false;
  return frame;
}

void stripSheetLook(FlatFrame& frame) {
  frame.deduvOn = false;
  frame.shadowStrength = 0;
  frame.vignette = 0;
  frame.depthBlur = 0;
  frame.lightStrength = 0;
  frame.draftLabel = false;  // the frame's label is not the card's content
  // Items carry their own shadow strength, so clearing the frame's value alone would not cover
  // them.
  for (FlatItem& item : frame.items) item.shadowStrength = 0;
}

bool isScreenTextCard(const World& world, const StageCard& card) {
  if (!card.screen || card.pieces.empty()) return false;
  for (const int32_t k : card.pieces) {
    // One piece that is out of range, or fails the text test below, disqualifies the whole card.
    if (k < 0 || std::size_t(k) >= world.pieces.size()) return false;
    const Piece& p = world.pieces[std::size_t(k)];
    if (p.text.empty() || p.captionStyle != 0 || p.letters) return false;
  }
  return true;
}

// Indices outside the frame are skipped. If none is left the result is false and the box is
// untouched.
bool piecesPixelBox(const SceneFrame& frame, const std::vector<int>& chosen, PixelBox& box) {
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const int k : chosen)
    if (k >= 0 && std::size_t(k) < frame.pieces.size()) growBox(frame, frame.pieces[std::size_t(k)], minX, maxX, minY, maxY);
  return finishBox(minX, maxX, minY, maxY, box);
}

bool allPiecesPixelBox(const SceneFrame& frame, PixelBox& box) {
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const pk::PieceU& p : frame.pieces) growBox(frame, p, minX, maxX, minY, maxY);
  return finishBox(minX, maxX, minY, maxY, box);
}

// Covers the texture size, the box, every piece record and the ids of the pictures in use.
// Pictures count by id, not by pixels, so the same image under a new id gives a new key.
uint64_t layerContentHash(const SceneFrame& frame, int width, int height, const PixelBox& box, bool zeroLinks) {
  uint64_t h = kHashStart;
  for (const int32_t v : {width, height, box.x0, box.y0, box.x1, box.y1}) h = hashInt(h, v);
  for (const pk::PieceU& piece : frame.pieces) {
    pk::PieceU p = piece;  // every field is 32 bits wide: no padding bytes to hash
    if (zeroLinks) p.childA = p.childB = 0;
    h = fnv1a64(&p, sizeof p, h);
  }
  const int used = std::clamp(frame.pictureCount, 0, kSceneSlots);
  for (int i = 0; i < used; ++i)
    if (const PicturePtr& pic = frame.pictures[std::size_t(i)]) h = hashSerial(h, uint64_t(pic->id));
  return h;
}

std::string hexKey(uint64_t hash) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

void cutCardLayer(const std::shared_ptr<const SceneFrame>& frame, const std::vector<int>& chosen, int index,
                  int width, int height, double pixelsPerUnit, PaintSet& set) {
  if (!frame || chosen.empty()) return;
  PixelBox box;
  if (!piecesPixelBox(*frame, chosen, box)) return;
  StageCardLayer layer;
  // A full choice shares the baked frame; this compares counts only, so the chosen indices must be
  // distinct.
  if (chosen.size() >= frame->pieces.size()) {
    layer.frame = frame;
  } else {
    auto copy = std::make_shared<SceneFrame>(*frame);
    copy->pieces.clear();
    copy->links.clear();
    for (const int k : chosen) {
      if (k < 0 || std::size_t(k) >= frame->pieces.size()) continue;
      copy->pieces.push_back(frame->pieces[std::size_t(k)]);
      // Links run parallel to pieces, so both are filtered by the same index to stay in step.
      if (std::size_t(k) < frame->links.size()) copy->links.push_back(frame->links[std::size_t(k)]);
    }
    // The scene keeps its own count, which must follow the shortened list.
    copy->scene.pieceCount = int32_t(copy->pieces.size());
    layer.frame = std::move(copy);
  }
  // Hashes the cut frame, not the full one, so a change confined to other pieces' records leaves
  // this key alone.
  layer.key = hexKey(layerContentHash(*layer.frame, width, height, box, false));
  layer.x0 = box.x0, layer.y0 = box.y0, layer.x1 = box.x1, layer.y1 = box.y1;
  layer.width = width, layer.height = height;
  const double ppu = pixelsPerUnit != 0 ? pixelsPerUnit : 1;
  layer.cardX0 = (box.x0 - width / 2.0) / ppu;
  layer.cardX1 = (box.x1 - width / 2.0) / ppu;
  layer.cardY0 = (box.y0 - height / 2.0) / ppu;
  layer.cardY1 = (box.y1 - height / 2.0) / ppu;
  layer.index = index;
  layer.pixelsPerUnit = pixelsPerUnit;
  set.layers.push_back(std::move(layer));
}

}  // namespace deduv
