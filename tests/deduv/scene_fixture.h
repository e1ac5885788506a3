#pragma once
// Hand-built pieces, outlines, pictures and sheets for the scene pixel and
// draw tests (the bake is not involved).
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "deduv/picture.h"
#include "deduv/scene_blocks.h"
#include "deduv/scene_frame.h"
#include "deduv/scene_pixel.h"

namespace scene_test {

// A plain piece: centred at (cx, cy), no rotation, no tear, no shadow.
inline pk::PieceU plainPiece(float cx, float cy, float halfW, float halfH, int kind = 2) {
  pk::PieceU p{};
  p.cx = cx;
  p.cy = cy;
  p.cosA = 1;
  p.halfW = halfW;
  p.halfH = halfH;
  p.picScaleX = p.picScaleY = 1;
  p.outlineScale = 1;
  p.opacity = 1;
  p.deduvR = p.deduvG = p.deduvB = 1;
  p.radius = 2 * (halfW + halfH) + 100;
  p.kind = kind;
  p.pictureSlot = -1;
  p.animSlotA = p.animSlotB = -1;
  p.edgeUnit = 1;
  p.noiseCell = 20;
  p.foldScale = 1;
  p.foldLength = 50;
  p.foldShadeLength = 10;
  return p;
}

// A piece with a curve edge of the given octaves over a picture: margin 5,
// tear width 6, bevel reach 20 (the edge tests' common start).
inline pk::PieceU curvedPiece(float octaves, float half) {
  pk::PieceU p = plainPiece(0, 0, half, half, 0);
  p.pictureSlot = 0;
  p.margin = 5;
  p.tearWidth = 6;
  p.edgeReach = 20;
  p.edgeShade = 0.3f;
  p.edgeUnit = 1.5f;
  p.seed = 3;
  p.curveAmount = 0.5f;
  p.curveFrequency = 0.05f;
  p.curveAmplitude = 1;
  p.curveOctaves = octaves;
  return p;
}

// A named piece with the outline it is cut by (null: none).
struct EdgeCase {
  const char* name;
  pk::PieceU piece;
  const deduv::Outline* outline;
};

// An outline whose plane 0 is the distance to a disc of radius r about
// (cx, cy) in layout units; plane 1 (kind >= 1) a hole of radius hole about
// the same centre, positive inside it, minus one cell; plane 2 (kind 2) the
// constant escape level pocket.
inline std::shared_ptr<deduv::Outline> discOutline(int cells, float cellSize, float cx, float cy, float r,
                                                   int kind = 0, float hole = 0, float pocket = 1e6f) {
  auto o = std::make_shared<deduv::Outline>();
  o->cellsX = o->cellsY = cells;
  o->valid = 1;
  o->kind = kind;
  o->originX = o->originY = 0;
  o->cellSize = cellSize;
  o->invCellSize = 1 / cellSize;
  const size_t n = size_t(cells) * cells;
  o->field.assign(n * (kind + 1), 0.0f);
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const float x = (i + 0.5f) * cellSize - cx, y = (j + 0.5f) * cellSize - cy;
      const float d = std::sqrt(x * x + y * y);
      o->field[size_t(j) * cells + i] = d - r;
      if (kind >= 1) o->field[n + size_t(j) * cells + i] = hole > 0 ? hole - d - cellSize : -1e6f;
      if (kind >= 2) o->field[2 * n + size_t(j) * cells + i] = pocket;
    }
  return o;
}

inline pk::OutlineDesc outlineDesc(const deduv::Outline& o) {
  return pk::OutlineDesc{o.cellsX, o.cellsY, o.valid, o.kind, o.originX, o.originY, o.cellSize, o.invCellSize};
}

// An RGBA8 picture filled by texel(x, y) -> {r, g, b, a} (premultiplied).
template <class F>
std::shared_ptr<deduv::Picture> bytePicture(int w, int h, F texel) {
  auto p = std::make_shared<deduv::Picture>();
  p->width = w;
  p->height = h;
  p->stride = w * 4;
  p->pixels.assign(size_t(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto t = texel(x, y);
      for (int c = 0; c < 4; ++c) p->pixels[(size_t(y) * w + x) * 4 + c] = uint8_t(t[c]);
    }
  p->id = deduv::nextPictureId();
  return p;
}

// A sheet of one flat colour: grain tile with no gain, nothing else on.
inline pk::BackgroundU flatSheet(float w, float h, float r, float g, float b) {
  pk::BackgroundU bg{};
  bg.width = w;
  bg.height = h;
  bg.centreX = w / 2;
  bg.centreY = h / 2;
  bg.cosA = 1;
  bg.viewScale = 1;
  bg.deduvR = r;
  bg.deduvG = g;
  bg.deduvB = b;
  bg.grainBase = 1;
  return bg;
}

inline pk::SceneU plainScene(float w, float h) {
  pk::SceneU s{};
  s.width = w;
  s.height = h;
  s.viewX = w / 2;
  s.viewY = h / 2;
  s.viewCos = 1;
  s.viewScale = 1;
  s.deduvOn = 1;
  s.frameSlot = s.frameOverSlot = -1;
  return s;
}

// Puts a picture into the next slot of a frame with its descriptors.
inline int32_t addPicture(deduv::SceneFrame& f, const deduv::PicturePtr& p) {
  const int32_t slot = f.pictureCount++;
  f.pictures[size_t(slot)] = p;
  f.tables.pics[slot] = p->desc();
  if (p->outline) f.tables.outlines[slot] = outlineDesc(*p->outline);
  return slot;
}

// Grey tiles for the per-pixel tests: 18 tiles of 4 x 4 texels of 128.
struct TileStore {
  std::vector<uint8_t> texels = std::vector<uint8_t>(size_t(deduv::kSceneTiles) * 16, 128);
  pk::TileDesc descs[deduv::kSceneTiles];
  TileStore() {
    for (int i = 0; i < deduv::kSceneTiles; ++i) descs[i] = pk::TileDesc{4, 4, i * 16, 0};
  }
};

// Slot pointers and tables of a frame, as the draw builds them.
struct Slots {
  const void* ptr[deduv::kSlotPointers];
  deduv::Tables tables{};
  uint8_t dummyPixel[4] = {0, 0, 0, 0};
  float dummyField[1] = {1e9f};

  explicit Slots(const deduv::SceneFrame& f) {
    tables = f.tables;
    for (int i = 0; i < deduv::kSceneSlots; ++i) {
      ptr[i] = dummyPixel;
      ptr[deduv::kSceneSlots + i] = dummyField;
      const deduv::Picture* p = i < f.pictureCount ? f.pictures[size_t(i)].get() : nullptr;
      if (!p) {
        tables.pics[i] = pk::PicDesc{1, 1, 4, 0};
        continue;
      }
      ptr[i] = p->data();
      if (p->outline && p->outline->valid) ptr[deduv::kSceneSlots + i] = p->outline->field.data();
    }
  }
};

// One black ink on a white deduv, no screen, mottle or grain.
inline pk::PrintU blackInk() {
  pk::PrintU p{};
  p.on = 1;
  p.inkCount = 1;
  p.seed = 7;
  p.strength = 1;
  for (int c = 0; c < 3; ++c) p.deduvLinear[c] = 1;
  p.inkR[0] = p.inkG[0] = p.inkB[0] = 0.001f;
  const float d = -std::log(0.001f);
  for (int c = 0; c < 3; ++c) p.density[3 * c] = d;
  const float g = 3 * d * d + 0.005f;
  for (int c = 0; c < 3; ++c) p.subsetUnmix[c] = d / g;
  return p;
}

// A frame with a sheet, pictured and torn pieces, print and blur.
inline deduv::SceneFrame busyFrame(int w, int h, bool print, bool blur) {
  deduv::SceneFrame f;
  f.width = w;
  f.height = h;
  f.scene = plainScene(float(w), float(h));
  f.scene.vignette = 0.3f;
  f.scene.vignetteSoftness = 0.5f;
  f.background = flatSheet(float(w), float(h), 0.95f, 0.93f, 0.88f);
  f.background.grainGain = 0.4f;
  f.background.crinkleAmount = 0.3f;
  f.background.deduvTileScaleX = f.background.deduvTileScaleY = 0.5f;
  f.background.crinkleScaleX = f.background.crinkleScaleY = 0.25f;
  f.background.deduvTile = 9;
  for (int i = 0; i < 6; ++i) {
    auto pic = bytePicture(64, 64, [i](int x, int y) {
      const float dx = x - 31.5f, dy = y - 31.5f;
      const int a = dx * dx + dy * dy < 24 * 24 ? 255 : 0;
      return std::array<int, 4>{a * ((x + i) % 3) / 2, a * (y % 5) / 4, a / 2, a};
    });
    pic->outline = discOutline(20, 64.0f / 20, 32, 32, 24);
    pk::PieceU p = plainPiece(w * (0.15f + 0.14f * i), h * (0.3f + 0.07f * i), 20, 20, i % 3);
    p.pictureSlot = addPicture(f, pic);
    p.picScaleX = p.picScaleY = p.outlineScale = 64.0f / 40.0f;
    const float a = 0.4f * i;
    p.cosA = std::cos(a), p.sinA = std::sin(a);
    p.margin = 3;
    p.tearWidth = 3, p.edgeReach = 2, p.tearNoiseA = 1.5f, p.tearNoiseB = 0.5f, p.edgeShade = 0.4f;
    p.noiseCell = 6;
    p.seed = 11 * i;
    p.shadowOpacity = 0.5f, p.shadowDx = 3, p.shadowDy = -3, p.shadowSoftness = 2;
    p.crinkleAmount = 0.2f, p.crinkleScale = 0.5f, p.crinkleTile = 1;
    p.grainAmount = 0.1f, p.grainScale = 1, p.grainTile = 9;
    p.radius = 60;
    f.pieces.push_back(p);
  }
  f.scene.pieceCount = int32_t(f.pieces.size());
  f.links.assign(f.pieces.size(), deduv::SceneLink{});
  if (print) {
    f.print = blackInk();
    f.print.inkCount = 1;
    f.print.dotSize = 4;
    f.print.screenCos[0] = std::cos(0.26f), f.print.screenSin[0] = std::sin(0.26f);
    f.print.mottle = 0.5f, f.print.grain = 0.5f;
    f.print.shiftX[0] = 1.3f, f.print.shiftY[0] = -0.7f;
  }
  if (blur) {
    f.blur.sigma = 1.5f;
    f.blur.radius = 5;
    f.blur.vignette = f.scene.vignette;
    f.blur.vignetteSoftness = f.scene.vignetteSoftness;
    f.blur.width = float(w), f.blur.height = float(h);
    f.scene.vignette = 0;
  }
  return f;
}

}  // namespace scene_test
