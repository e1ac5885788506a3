#pragma once
// What the CPU row loops of a scene frame's draw share: the band of rows a
// job covers, the run length, and the instruction-set clones.
#include <stdint.h>

#include "deduv/image_window.h"
#include "deduv/row_clones.h"
#include "deduv/scene_blocks.h"
#include "deduv/scene_frame.h"
#include "deduv/tile_desc.h"

namespace deduv::rows {

struct SheetPlanes;

// Everything the scene pass reads, for one band of rows.
struct SceneRows {
  const pk::SceneU* scene;
  const pk::BackgroundU* background;
  const pk::PieceU* pieces;
  const Tables* tables;
  const void* const* slots;
  const uint8_t* tiles;
  const pk::TileDesc* tileDescs;
  const ImageWindow* out;
  RenderRect rect;
  float* mirror;  // rect's rows packed, written too when not null
  bool stream;    // rows written past the caches (streamsFrame)
  const uint8_t* overlayRed = nullptr;  // the overlay's red channel alone (Picture::redBytes), when set
  // The sheet's colour kept from an earlier frame, to copy instead of
  // working out; or planes to write this frame's into (rows of a band
  // each). Null when neither.
  const SheetPlanes* sheetRead = nullptr;
  SheetPlanes* sheetFill = nullptr;
};

// Pixels of a row a stage runs over at once: its arrays stay in the first-level cache.
constexpr int32_t kRun = 128;

inline float* pixelAt(const ImageWindow& w, int32_t x, int32_t y) {
  return w.pixels + ptrdiff_t(y - w.y0) * w.stride + ptrdiff_t(x - w.x0) * 4;
}

// A frame that is the sheet alone: no pieces, transition, lamp, label or
// parallax. Such frames take drawSheetRows.
bool sheetOnly(const pk::SceneU& sc);

// The scene pass of rows [lo, hi) of a sheetOnly frame.
void drawSheetRows(const SceneRows& job, int32_t lo, int32_t hi);

// Indices of the pieces a run of a row looks at, ascending.
struct RunPieces {
  const int32_t* ids;
  int32_t n;
  int32_t size() const { return n; }
  int32_t operator[](int32_t k) const { return ids[k]; }
};

// Of the pieces from[0 .. count) (ascending), those whose radius may reach
// a pixel of the run x0 .. x1 of row y into ids (kMaxScenePieces long, and
// may be from); their number.
int32_t listRunPiecesOf(const pk::SceneU& sc, const pk::PieceU* pieces, const int32_t* from, int32_t count,
                        int32_t x0, int32_t x1, int32_t y, int32_t* ids);

// The pieces that may reach some pixel of row y between x0 and x1: every
// piece a run of that stretch lists is among them, so its runs can be listed
// from them alone.
int32_t listRowPieces(const pk::SceneU& sc, const pk::PieceU* pieces, int32_t x0, int32_t x1, int32_t y,
                      int32_t* ids);

// A frame whose every pixel starts from the sheet's colour at the pixel's
// point through the view: a sheet, no transition, no parallax. Such frames
// take drawSheetSceneRows.
bool sheetUnder(const pk::SceneU& sc);

// The scene pass of rows [lo, hi) of a sheetUnder frame.
void drawSheetSceneRows(const SceneRows& job, int32_t lo, int32_t hi);

// A frame without a sheet or transition: its pixels start from nothing.
// Such frames take drawBareSceneRows.
bool bareScene(const pk::SceneU& sc);

// The scene pass of rows [lo, hi) of a bareScene frame.
void drawBareSceneRows(const SceneRows& job, int32_t lo, int32_t hi);

}  // namespace deduv::rows
