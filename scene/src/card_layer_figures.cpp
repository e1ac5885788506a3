// Card layers of figures and crowds: a crowd gets a texture per person,
// sized and centred on that person, so a wide crowd costs many small
// textures rather than one large one; a single figure gets one per piece.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "card_layer_steps.h"
#include "scene/card_content.h"
#include "scene/card_motions.h"
#include "scene/card_pictures.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool isPrintLook(const StageCard& card) { return card.deduv == "printed" || card.deduv == "sticker"; }

const Piece* cardPiece(const World& world, const StageCard& card, std::size_t position) {
  const int32_t k = card.pieces[position];
  return k >= 0 && std::size_t(k) < world.pieces.size() ? &world.pieces[std::size_t(k)] : nullptr;
}

struct Range {
  double lo = kInf, hi = -kInf;
  void add(double a, double b) { lo = std::min({lo, a, b}), hi = std::max({hi, a, b}); }
  double size() const { return hi - lo; }
  double middle() const { return (lo + hi) / 2; }
};

// One body of a crowd: the positions of its pieces in the card's list and
// their world piece indices.
struct Person {
  std::vector<int> positions;
  std::vector<int32_t> pieces;
};

// Where a person's texture lies: centre (sheet units), fit scale, texture.
struct PersonFrame {
  double gx = 0, gy = 0, border = 0;
  CardTextureSize size;
  double pixelsPerUnit = 1;
};

double mirroredX(const FigurePartPose& p, double x) { return (x - p.turnAxisX) * p.turnScale + p.turnAxisX; }

PersonFrame personFrame(const World& world, const std::vector<FigurePartPose>& parts, const Person& person,
                        double density, bool printLook) {
  Range xs, ys, heights;
  for (const int32_t k : person.pieces) {
    const Piece& q = world.pieces[std::size_t(k)];
    const FigurePartPose& p = parts[std::size_t(q.figurePart)];
    double cx = 0, cy = 0, hx = 0, hy = 0;
    q.footprint(cx, cy, hx, hy);
    const double r = std::hypot(hx, hy), px = mirroredX(p, p.x);
    xs.add(px - r, px + r);
    ys.add(p.y - r, p.y + r);
    heights.add(cy - hy, cy + hy);
  }
  PersonFrame f;
  f.border = printLook ? heights.size() * 0.022 : 0;
  f.gx = xs.middle();
  f.gy = ys.middle();
  const double h = ys.size(), w = xs.size();
  const double margin = 2 * (0.03 * std::max(h, w) + 0.002 + 1.2 * f.border);
  const double scale = std::min({0.5175 / (h + margin), 0.92 / (w + margin), 1.0});
  f.size = textureAtScale(scale, density);
  f.pixelsPerUnit = f.size.width * scale;
  return f;
}

// A clean-cut, untextured item showing a picture as it is.
FlatItem plainPictureItem(PicturePtr picture) {
  FlatItem item;
  item.picture = std::move(picture);
  item.kind = 1;
  item.edgeScale = 0;
  item.lift = 0;
  item.noDeduv = true;
  item.bare = true;
  return item;
}

// A printed or sticker person: each piece's backing and face pictures
// placed at its posed part, every backing below every face.
std::shared_ptr<SceneFrame> printedPerson(const CardLayerBuild& b, const std::vector<FigurePartPose>& parts,
                                          const Person& person, const PersonFrame& f) {
  const World& world = b.world;
  const int W = f.size.width, H = f.size.height;
  const double aspect = double(W) / double(H);
  auto content = cardContentWorld(world, {}, f.gx, f.gy, f.size.scale);
  FlatFrame frame = cardFlatFrame(*content, 0, world.fps, W, H, false);
  std::vector<FlatItem> lists[2];
  for (std::size_t j = 0; j < person.pieces.size(); ++j) {
    const Piece& q = world.pieces[std::size_t(person.pieces[j])];
    const FigurePartPose& p = parts[std::size_t(q.figurePart)];
    PiecePicturePair pair;
    if (!piecePicturePairCached(world, b.card, person.positions[j], b.density, b.frameTime, f.border, pair)) continue;
    const double a = p.angle * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    for (std::size_t k = 0; k < 2; ++k) {
      if (!pair.pictures[k]) continue;  // an item without a picture would be a blank sheet
      const double ox = pair.x[k] - q.x, oy = pair.y[k] - q.y;
      const double rx = mirroredX(p, ox * ca - oy * sa + p.x), ry = ox * sa + oy * ca + p.y;
      FlatItem item = plainPictureItem(pair.pictures[k]);
      item.x = rx + 0.5;
      item.y = ry * aspect + 0.5;
      item.size = std::max(pair.w[k], pair.h[k]) * aspect;
      item.rotation = p.angle;
      if (p.turnScale < 0) {
        item.rotation = -item.rotation;
        item.picture = mirroredPicture(item.picture);
      }
      lists[k].push_back(std::move(item));
    }
  }
  for (std::vector<FlatItem>& list : lists)
    for (FlatItem& item : list) frame.items.push_back(std::move(item));
  if (frame.items.empty()) return nullptr;
  stripSheetLook(frame);
  auto baked = std::make_shared<SceneFrame>();
  baked->bake(frame, 0, world.fps, W, H);
  return baked;
}

// Narrows a posed piece's outline about x = 0 to `factor` of its width.
// The shape picture is fitted to the outline's longer side, so the piece's
// size follows that side: a part wider than tall keeps its height.
void narrowOutline(Piece& piece, double factor) {
  Range xs, ys;
  for (const auto& line : piece.outline)
    for (const auto& pt : line) xs.add(pt[0], pt[0]), ys.add(pt[1], pt[1]);
  for (auto& line : piece.outline)
    for (auto& pt : line) pt[0] *= factor;
  const double before = std::max(xs.size(), ys.size()), after = std::max(xs.size() * factor, ys.size());
  if (before > 0 && after > 0 && std::isfinite(before) && std::isfinite(after)) piece.size *= after / before;
}

// A plain person: its pieces posed in a content world of their own (a
// person turning round flips and narrows).
std::shared_ptr<SceneFrame> plainPerson(const CardLayerBuild& b, const std::vector<FigurePartPose>& parts,
                                        const Person& person, const PersonFrame& f) {
  const World& world = b.world;
  const int W = f.size.width, H = f.size.height;
  auto content = cardContentWorld(world, person.pieces, f.gx, f.gy, f.size.scale);
  for (std::size_t j = 0; j < content->pieces.size() && j < person.pieces.size(); ++j) {
    Piece& c = content->pieces[j];
    const FigurePartPose& p = parts[std::size_t(world.pieces[std::size_t(person.pieces[j])].figurePart)];
    c.x = mirroredX(p, p.x);
    c.y = p.y;
    c.flat.rotation += p.angle;
    if (p.turnScale < 0) {
      c.flat.rotation = -c.flat.rotation;
      for (auto& line : c.outline)
        for (auto& pt : line) pt[0] = -pt[0];
    }
    const double narrow = std::fabs(p.turnScale);
    if (narrow < 1) narrowOutline(c, narrow);
  }
  FlatFrame frame = cardFlatFrame(*content, b.frameTime, world.fps, W, H, false);
  stripSheetLook(frame);
  for (FlatItem& item : frame.items) item.lift = std::min(item.lift, 0.15);
  auto baked = std::make_shared<SceneFrame>();
  baked->bake(frame, b.frameTime, world.fps, W, H);
  return baked;
}

void addCrowdLayers(const CardLayerBuild& b, const Figure& figure, PaintSet& set) {
  const auto start = std::chrono::steady_clock::now();
  const bool debug = cardLayerDebugOn();
  const World& world = b.world;
  const StageCard& card = b.card;
  std::vector<FigurePartPose> parts;
  figure.poseAt(poseTime(b.t), true, parts);  // no travel: the card's march moves it

  // People by body; hidden parts and pieces without a part or body stay out.
  const std::size_t bodies = figure.members.size();
  std::vector<Person> people(bodies);
  for (std::size_t u = 0; u < card.pieces.size(); ++u) {
    const Piece* q = cardPiece(world, card, u);
    if (!q) continue;
    const int32_t part = q->figurePart;
    if (part < 0 || std::size_t(part) >= parts.size() || parts[std::size_t(part)].hidden) continue;
    if (std::size_t(part) >= figure.partMember.size()) continue;
    const int32_t body = figure.partMember[std::size_t(part)];
    if (body < 0 || std::size_t(body) >= bodies) continue;
    people[std::size_t(body)].positions.push_back(int(u));
    people[std::size_t(body)].pieces.push_back(card.pieces[u]);
  }

  const bool printLook = isPrintLook(card);
  for (std::size_t body = 0; body < bodies; ++body) {
    const Person& person = people[body];
    if (person.pieces.empty()) continue;
    const PersonFrame f = personFrame(world, parts, person, b.density, printLook);
    const std::shared_ptr<SceneFrame> baked =
        printLook ? printedPerson(b, parts, person, f) : plainPerson(b, parts, person, f);
    PixelBox box;
    if (!baked || baked->pieces.empty() || !allPiecesPixelBox(*baked, box)) continue;
    std::string key;
    if (printLook) {
      key = hexKey(layerContentHash(*baked, f.size.width, f.size.height, box, false)).append("|pp");
    } else {
      // Without the links, people of identical pixels share one texture.
      key = hexKey(layerContentHash(*baked, f.size.width, f.size.height, box, true)).append("|m").append(card.deduv);
      clearPieceLinks(*baked);
      if (debug && body == 0)
        std::fprintf(stderr, "crowd person tex %d x %d (D %.0f)\n", box.x1 - box.x0, box.y1 - box.y0, b.density);
    }
    set.layers.push_back(placedLayer(std::move(key), baked, box, f.size, f.pixelsPerUnit, f.gx - card.boundsCentreX,
                                     f.gy - card.boundsCentreY, -1));
  }
  if (debug) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "crowd paint set %.2f ms (%zu people)\n", ms, set.layers.size());
  }
}

// The height of body 0 of the card's figure, which sets the printed
// border; 0 without the print look or a figure.
double figureHeight(const World& world, const StageCard& card, bool printLook) {
  if (!printLook || card.figure < 0 || std::size_t(card.figure) >= world.figures.size()) return 0;
  const Figure& figure = world.figures[std::size_t(card.figure)];
  Range heights;
  for (std::size_t u = 0; u < card.pieces.size(); ++u) {
    const Piece* q = cardPiece(world, card, u);
    if (!q || q->figurePart < 0 || std::size_t(q->figurePart) >= figure.partMember.size() ||
        figure.partMember[std::size_t(q->figurePart)] != 0)
      continue;
    double cx = 0, cy = 0, hx = 0, hy = 0;
    q->footprint(cx, cy, hx, hy);
    heights.add(cy - hy, cy + hy);
  }
  return heights.size() > 0 ? heights.size() : 2 * card.boundsHalfHeight;
}

// A single figure (or a figure index that does not resolve): a layer per
// piece, or with the print look a backing and a face layer per piece, every
// backing below every face.
void addPieceLayers(const CardLayerBuild& b, PaintSet& set) {
  const World& world = b.world;
  const StageCard& card = b.card;
  const bool printLook = isPrintLook(card);
  const bool printed = card.deduv == "printed";
  const double border = figureHeight(world, card, printLook) * 0.022;
  std::vector<StageCardLayer> backings;
  for (std::size_t K = 0; K < card.pieces.size(); ++K) {
    const Piece* q = cardPiece(world, card, K);
    if (!q) continue;
    double cx = 0, cy = 0, hx = 0, hy = 0;
    q->footprint(cx, cy, hx, hy);
    const double margin = 2 * (0.08 * std::max(hx, hy) + 0.002 + 1.2 * border);
    const double scale = std::min({0.5175 / (2 * hy + margin), 0.92 / (2 * hx + margin), 1.0});
    const CardTextureSize size = textureAtScale(scale, b.density);
    const int W = size.width, H = size.height;
    const double pixelsPerUnit = W * scale;
    const double ox = cx - card.boundsCentreX, oy = cy - card.boundsCentreY;

    auto content = cardContentWorld(world, {card.pieces[K]}, cx, cy, scale);
    FlatFrame frame;
    if (printLook) {
      frame = plainCardFlatFrame(world, *content, b.frameTime, W, H, true);
    } else {
      frame = cardFlatFrame(*content, b.frameTime, world.fps, W, H, false);
      stripSheetLook(frame);
    }
    auto baked = std::make_shared<SceneFrame>();
    baked->bake(frame, b.frameTime, world.fps, W, H);
    PixelBox box;
    if (baked->pieces.empty() || !allPiecesPixelBox(*baked, box)) continue;

    if (!printLook) {
      clearPieceLinks(*baked);
      std::string key = hexKey(layerContentHash(*baked, W, H, box, false));
      set.layers.push_back(placedLayer(std::move(key), std::move(baked), box, size, pixelsPerUnit, ox, oy, int(K)));
      continue;
    }
    const std::string hash = hexKey(layerContentHash(*baked, W, H, box, false));
    // Bounded so the growth and the key's integer stay defined.
    const double wanted = pixelsPerUnit * border;
    const double bp = std::isfinite(wanted) ? std::clamp(wanted, 1.5, 65536.0) : 1.5;
    for (const int mode : {int(kPartBacking), printed ? int(kPartInkLine) : int(kPartPlain)}) {
      const int growth = mode == kPartBacking ? 2 + int(std::ceil(bp)) : 1;
      const std::string pictureKey =
          std::string(hash).append("|").append(std::to_string(mode)).append("|").append(std::to_string(int(4 * bp)));
      PixelBox rect;
      PicturePtr picture = makeFigurePartPicture(*baked, box, mode, bp, growth, pictureKey, rect);
      if (!picture) continue;
      auto empty = cardContentWorld(world, {}, cx, cy, scale);
      FlatFrame frame2 = cardFlatFrame(*empty, 0, world.fps, W, H, false);
      FlatItem item = plainPictureItem(std::move(picture));
      item.x = 0.5 + ((rect.x0 + rect.x1) / 2.0 - W / 2.0) / pixelsPerUnit + cx;
      item.y = 0.5 + (((rect.y0 + rect.y1) / 2.0 - H / 2.0) / pixelsPerUnit + cy) * W / H;
      item.size = W * (std::max(rect.x1 - rect.x0, rect.y1 - rect.y0) / pixelsPerUnit) / H;
      frame2.items.push_back(std::move(item));
      stripSheetLook(frame2);
      auto baked2 = std::make_shared<SceneFrame>();
      baked2->bake(frame2, 0, world.fps, W, H);
      StageCardLayer layer = placedLayer(std::string(hash).append("|p").append(std::to_string(mode)),
                                         std::move(baked2), rect, size, pixelsPerUnit, ox, oy, int(K));
      (mode == kPartBacking ? backings : set.layers).push_back(std::move(layer));
    }
  }
  set.layers.insert(set.layers.begin(), std::make_move_iterator(backings.begin()),
                    std::make_move_iterator(backings.end()));
}

}  // namespace

void addFigureCardLayers(const CardLayerBuild& b, PaintSet& set) {
  const int32_t index = b.card.figure;
  if (index >= 0 && std::size_t(index) < b.world.figures.size() &&
      b.world.figures[std::size_t(index)].members.size() >= 2)
    addCrowdLayers(b, b.world.figures[std::size_t(index)], set);
  else
    addPieceLayers(b, set);
}

}  // namespace deduv
