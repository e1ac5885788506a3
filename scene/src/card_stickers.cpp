// Card stickers, caption halos and sticker layers.
#include "scene/card_stickers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "card_picture_steps.h"
#include "scene/card_content.h"
#include "scene/card_motions.h"
#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Turns a card's pieces into sticker pictures, whole or layer by layer, and keeps them in two
// shared caches. Both makers follow the same path: build a key, lock the cache, return a hit, or
// else bake the pieces into a 16:9 frame, cut out a centred box and finish the pixels with ink,
// halo or backing. StickerLayerBuilder::addLayer picks the box for one layer, fetches its picture
// and adds it to the frame as an item. The limit here bounds the sides that the rounding helpers
// return.
constexpr int kMaxStickerSide = 16384;

// Clamping before rounding keeps a huge value from overflowing int.
int roundHalfAway(double v) { return int(std::lround(std::clamp(v, 0.0, double(kMaxStickerSide)))); }

// The upper limit is applied before the cast, as a value too large for int can't be converted;
// least keeps tiny pictures from having no pixels.
int ceilSide(double v, int least) { return std::clamp(int(std::ceil(std::min(v, double(kMaxStickerSide)))), least, kMaxStickerSide); }

// The world piece indices of the card's positions that name one.
std::vector<int32_t> piecesAt(const World& world, const StageCard& card, const std::vector<int>& positions) {
  // Positions outside the card and indices outside the world are dropped quietly. Order and
  // duplicates are kept.
  std::vector<int32_t> out;
  for (const int u : positions) {
    if (u < 0 || std::size_t(u) >= card.pieces.size()) continue;
    const int32_t k = card.pieces[std::size_t(u)];
    if (k >= 0 && std::size_t(k) < world.pieces.size()) out.push_back(k);
  }
  return out;
}

// A picture's pixels placed centred in a W x H frame.
PixelBox centredBox(int W, int H, int pw, int ph) {
  // Each half is rounded down on its own: a 50 wide picture in a 101 wide frame spans 25 to 75.
  const int x0 = W / 2 - pw / 2, y0 = H / 2 - ph / 2;
  return PixelBox{x0, y0, x0 + pw, y0 + ph};
}

}  // namespace

// One cache for the whole process, made on first use. Callers must hold its mutex while they touch
// the entries.
CardCache<std::string, StickerEntry>& stickerCache() {
  static CardCache<std::string, StickerEntry> cache;
  return cache;
}

CardCache<std::string, PicturePtr>& stickerLayerCache() {
  static CardCache<std::string, PicturePtr> cache;
  return cache;
}

StickerSize stickerSize(double halfWidth, double halfHeight, bool screenText) {
  StickerSize s;
  s.w = 2 * std::max(halfWidth, 0.001) * (screenText ? 1.12 : 1.06);
  s.h = 2 * std::max(halfHeight, 0.001) * (screenText ? 1.5 : 1.06);
  // 0.5175 is 92% of a 16:9 frame's height at width 1, so the sticker fills at most about 92% of
  // the frame either way and the centred box fits inside it.
  s.zoom = std::min(0.5175 / s.h, 0.92 / s.w);
  // q is pixels per world unit, set by the longer side. Half sizes 0.5 and 0.25 without screen
  // text give w = 1.06, q about 966, zoom about 0.868 and a frame of 1113 by 626.
  s.q = (screenText ? 2048 : 1024) / std::max(s.w, s.h);
  s.frameWidth = std::max(roundHalfAway(s.q / s.zoom), 16);
  s.frameHeight = std::max(roundHalfAway(s.frameWidth * 9.0 / 16.0), 9);
  s.width = ceilSide(s.q * s.w, 1);
  s.height = ceilSide(s.q * s.h, 1);
  return s;
}

PicturePtr makeStickerPicture(const World& world, const StageCard& card, double& outW, double& outH, double poseTime) {
  std::string key = world.path + "|" + std::to_string(world.generation) + "|" + card.piece + "|" + card.deduv;
  if (card.screen) key += "|screen";
  // A posed picture depends on the card's own motions, so its key adds the card's name and the
  // time. Plain pictures leave both out and can be shared by cards with the same piece and deduv.
  if (poseTime >= 0) key.append("|").append(card.name).append("|").append(fixed(poseTime));
  auto& cache = stickerCache();
  // The lock is held through the drawing, so two threads asking for the same sticker don't both
  // draw it; the others wait, even for a different one.
  std::lock_guard<std::mutex> lock(cache.mutex);
  // Clearing comes before the lookup, so once the cache is over its limit even a stored sticker is
  // drawn again.
  if (cache.entries.size() > kStickerCacheLimit) cache.entries.clear();
  if (const auto it = cache.entries.find(key); it != cache.entries.end()) {
    outW = it->second.w;
    outH = it->second.h;
    return it->second.picture;
  }

  const bool screenText = isScreenTextCard(world, card);
  const StickerSize size = stickerSize(card.boundsHalfWidth, card.boundsHalfHeight, screenText);
  const double w = size.w, h = size.h, zoom = size.zoom;
  const int W = size.frameWidth, H = size.frameHeight, pw = size.width, ph = size.height;

  auto content = cardContentWorld(world, card.pieces, card.boundsCentreX, card.boundsCentreY, zoom);
  FlatFrame flat = plainCardFlatFrame(world, *content, 0, W, H, false);
  // Motions have to change the flat frame before it is baked, since the pixels come from the baked
  // frame.
  if (poseTime >= 0) applyCardMotions(flat, card, poseTime);
  const auto baked = bakeCardFrame(world, flat, 0, W, H);

  std::vector<float> px = drawFrameRegion(*baked, centredBox(W, H, pw, ph));
  if (card.deduv == "printed") inkOutline(px.data(), pw, ph, true);
  if (screenText) {
    const Piece& first = world.pieces[std::size_t(card.pieces.front())];
    addCaptionHalo(px.data(), pw, ph, first.color, first.hasColor);
  }
  PicturePtr picture = pictureFromBuffer(px, pw, 0, 0, pw, ph, std::string("stage sticker: ").append(card.piece));
  cache.entries[key] = StickerEntry{picture, w, h};
  outW = w;
  outH = h;
  return picture;
}

void addCaptionHalo(float* pixels, int width, int height, const std::array<double, 3>& colour, bool colourGiven) {
  if (!pixels || width <= 0 || height <= 0) return;
  const double luma = 0.2126 * colour[0] + 0.7152 * colour[1] + 0.0722 * colour[2];
  const bool dark = luma < 0.5;
  // Dark text without a given colour turns cream on a dark halo; dark text with one keeps it and
  // gets a pale halo; light text keeps its colour on a dark halo.
  const std::array<double, 3> text = dark && !colourGiven ? std::array<double, 3>{1.0, 0.98, 0.95} : colour;
  const std::array<double, 3> halo =
      dark && colourGiven ? std::array<double, 3>{0.97, 0.95, 0.90} : std::array<double, 3>{0.02, 0.02, 0.03};
  const std::size_t n = std::size_t(width) * std::size_t(height);
  // Pixels more than half covered are the zero points from which the distances are measured; 1e9
  // stands for not reached yet.
  std::vector<float> grid(n, 1e9f);
  for (std::size_t i = 0; i < n; ++i)
    if (pixels[i * 4 + 3] > 0.5f) grid[i] = 0;
  chamferDistance(grid, width, height);
  const double reach = std::max(2.0, 0.12 * height);
  for (std::size_t i = 0; i < n; ++i) {
    float* p = pixels + i * 4;
    const double a = p[3];
    // For a height of 100, reach is 12 and the halo ends where the grid reads 36; at 18 its
    // strength is 0.9 * 0.5^1.1, about 0.42.
    const double t = a > 0.5 ? 0 : 0.9 * std::pow(std::max(0.0, 1 - grid[i] / 3.0 / reach), 1.1);
    // The text is laid over the halo with colours already multiplied by alpha. The old colours are
    // overwritten; only the old alpha counts.
    for (int c = 0; c < 3; ++c) p[c] = float(halo[std::size_t(c)] * t * (1 - a) + text[std::size_t(c)] * a);
    p[3] = float(t * (1 - a) + a);
  }
}

void drawLayerPieces(const LayerPiecesContext& c, const std::vector<int>& positions, std::vector<float>& out) {
  const int pw = std::max(c.x1 - c.x0, 0), ph = std::max(c.y1 - c.y0, 0);
  // The buffer is sized and cleared before the early returns, so a layer with nothing to draw
  // still comes back fully transparent and at the expected size.
  out.assign(std::size_t(pw) * std::size_t(ph) * 4, 0.0f);
  if (!c.world || !c.card || pw == 0 || ph == 0) return;
  const std::vector<int32_t> pieces = piecesAt(*c.world, *c.card, positions);
  if (pieces.empty()) return;
  auto content = cardContentWorld(*c.world, pieces, c.cx, c.cy, c.zoom);
  const FlatFrame flat = plainCardFlatFrame(*c.world, *content, 0, c.frameWidth, c.frameHeight, false);
  const auto baked = bakeCardFrame(*c.world, flat, 0, c.frameWidth, c.frameHeight);
  out = drawFrameRegion(*baked, PixelBox{c.x0, c.y0, c.x1, c.y1});
}

PicturePtr makeStickerLayerPicture(const World& world, const StageCard& card, const std::vector<int>& group,
                                   const std::vector<int>& backing, double cx, double cy, double w, double h,
                                   bool printed, bool first) {
  std::string key = world.path + "|" + std::to_string(world.generation) + "|" + card.name + "|" + card.piece + "|" +
                    card.deduv + "|L";
  for (const int u : group) key.append(",").append(std::to_string(u));
  key += "|B";
  for (const int u : backing) key.append(",").append(std::to_string(u));
  key += printed ? "|i" : "|-";
  key += first ? "b" : "-";
  auto& cache = stickerLayerCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.entries.size() > kStickerCacheLimit) cache.entries.clear();
  if (const auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;

  // q comes from the whole card, not from this layer's w and h, so the card's layers share one
  // pixel density unless a side hits its limit.
  const double q = 1024 / std::max(2 * 1.06 * card.boundsHalfWidth, 2 * 1.06 * card.boundsHalfHeight);
  const double zoom = std::min(0.5175 / h, 0.92 / w);
  const int W = std::max(roundHalfAway(q / zoom), 16), H = std::max(roundHalfAway(W * 9.0 / 16.0), 9);
  const int pw = ceilSide(q * w, 2), ph = ceilSide(q * h, 2);
  const PixelBox box = centredBox(W, H, pw, ph);
  const LayerPiecesContext context{&world, &card, cx, cy, zoom, W, H, box.x0, box.y0, box.x1, box.y1};

  std::vector<float> a;
  drawLayerPieces(context, group, a);
  if (!backing.empty()) {
    std::vector<float> b;
    drawLayerPieces(context, backing, b);
    // Backing pieces lend only their shape, filled with cream where the layer is see-through. With
    // a layer alpha of 0.25 over a solid backing, k is 0.75 and the alpha becomes 1. Both buffers
    // come from the same context, so their pixels line up.
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
      const float k = (1 - a[i + 3]) * std::min(b[i + 3], 1.0f);
      a[i + 0] += k * 1.0f;
      a[i + 1] += k * 0.98f;
      a[i + 2] += k * 0.957f;
      a[i + 3] += k;
    }
  }
  if (printed) inkOutline(a.data(), pw, ph, first);
  PicturePtr picture = pictureFromBuffer(a, pw, 0, 0, pw, ph, std::string("stage sticker layer: ").append(card.piece));
  cache.entries[key] = picture;
  return picture;
}

void StickerLayerBuilder::addLayer(const std::vector<int>& positions, int index, bool first) {
  double cx = card.boundsCentreX, cy = card.boundsCentreY, width = boxWidth, height = boxHeight;
  // A negative index means the layer takes the builder's own box around the card's centre;
  // otherwise it gets a box fitted to that one piece.
  if (index >= 0) {
    double hx = card.boundsHalfWidth, hy = card.boundsHalfHeight;
    if (std::size_t(index) < card.pieces.size()) {
      const int32_t k = card.pieces[std::size_t(index)];
      if (k >= 0 && std::size_t(k) < world.pieces.size()) world.pieces[std::size_t(k)].footprint(cx, cy, hx, hy);
    }
    // The margin leaves room around the piece: half sizes 0.5 and 0.2 give m = 0.064 and a box of
    // 1.128 by 0.528.
    const double m = 0.06 * std::max(2 * hx, 2 * hy) + 0.004;
    width = 2 * hx + 2 * m;
    height = 2 * hy + 2 * m;
  }
  static const std::vector<int> kNone;
  // Only the first layer is backed by the unmoving pieces; later ones get the empty list.
  const PicturePtr picture =
      makeStickerLayerPicture(world, card, positions, first ? unmoving : kNone, cx, cy, width, height, printed, first);
  const double aspect = double(textureWidth) / double(std::max(textureHeight, 1));
  FlatItem item;
  item.picture = picture;
  item.x = cx + 0.5;
  item.y = cy * aspect + 0.5;
  item.size = std::max(width, height) * aspect;
  // Only the first layer of an unprinted card is lifted, with a seed that stays the same for a
  // given card index. The others lie flat without an edge.
  if (first && !printed) {
    item.kind = 0;
    item.lift = 0.5;
    item.seed = cardIndex * 31 + 7;
  } else {
    item.kind = 1;
    item.edgeScale = 0;
    item.lift = 0;
    item.noDeduv = true;
    item.bare = true;
  }
  // Items and indices grow together, one of each per call, so a layer's piece can be found from
  // its place in the list.
  frame.items.push_back(std::move(item));
  indices.push_back(index);
}

}  // namespace deduv
