#pragma once
// A display list prepared for the CPU rasteriser: one command per visible op,
// the pixel-space segments of their outlines, per-cell segment lists and
// per-tile command lists on 16x16 tiles.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deduv/thread_start.h"
#include "film/vector/draw_op.h"

namespace sl {

struct RampPixelCache;

struct TileCmd {
  std::int32_t stroke = 0, evenOdd = 0, firstCell = 0, tileRow0 = 0, tileRow1 = 0, paint = 0;
  float halfWidth = 0, opacity = 0, dashOn = 0, dashOff = 0, dashPhase = 0;
  float color[4] = {}, color2[4] = {};
  float gradFrom[2] = {}, gradTo[2] = {};
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float soft = 0, texAmount = 0, texScale = 0, texKind = 0;
  float texMatrix[9] = {};
  std::int32_t tileCol0 = 0, tileCols = 0;
  float creaseAmount = 0, creaseScale = 0, creaseMode = 0;
  float pictureMatrix[9] = {};
  std::int32_t pictureOffset = 0, pictureWidth = 0, pictureHeight = 0, blend = 0;
  float edgeAmount = 0, edgeB = 0, edgeC = 0, seedValue = 0, edgeWidth = 0, edgeD = 0, edgeSharp = 0;
  float pen = 0, penB = 0, penC = 0, viewScale = 0, clipCmd = 0;
  float localMatrix[6] = {};
  float atlasTaps = 0, aliased = 0, strokeStyle = 0;
  float styleParams[6] = {};
  // Edge fills: how far in px the edge ink is measured; cells carry every
  // segment this near, so the shading does not depend on the cell layout.
  float edgeReach = 0;
  // An atlas op reads only atlas pixels (atlasX, atlasY) to that plus
  // (pictureWidth, pictureHeight) - 1: its own tile, which no bake redraws
  // while the frame holds it.
  std::int32_t atlasX = 0, atlasY = 0;
  // A ramp this wide (soft at least kFieldSoftFrom) is drawn without its
  // cells' segments (fieldStep 0: through the cells), through the tree of
  // the command's segments rooted at fieldRoot in fieldBoxes and fieldLinks:
  // measured at points of the tiles and interpolated, or for marker, chalk
  // and deduv edges through a lattice of this spacing in px. Its cells are
  // one a tile row, with the segments that span the row; its segments are
  // fieldSegCount of them from fieldSegFirst.
  float fieldStep = 0;
  std::int32_t fieldRoot = 0;
  std::int32_t fieldSegFirst = 0, fieldSegCount = 0;
};

// Output window of the live rasteriser; ends exclusive, rowStride in floats.
struct RasterWindow {
  std::int32_t originX = 0, originY = 0, rowStride = 0, fromX = 0, fromY = 0, toX = 0, toY = 0;
};

// Threads of one rasterise call: 0 means one per hardware thread. The
// starter (default deduv::startThread) may refuse a thread; the call then
// throws std::system_error after joining the threads it did start.
struct RasterThreads {
  int count = 0;
  deduv::ThreadStarter start;
};

struct TileFrame {
  std::int32_t width = 0, height = 0, tilesX = 0, tilesY = 0;
  float background[3] = {1, 1, 1};
  std::vector<TileCmd> cmds;
  std::int32_t cmdCount = 0;
  std::vector<std::int32_t> tileRanges, tileCmds, cellRanges, cellSegs;
  std::vector<float> segs, segExtra;
  std::vector<std::int32_t> cmdTags;
  // The segment trees of wide soft commands: four floats (a box) and two
  // ints a node, and the segment indices the leaves hold.
  std::vector<float> fieldBoxes;
  std::vector<std::int32_t> fieldLinks, fieldOrder;
  double prepMs = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> deduv;
  std::int32_t deduvSize = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> pictures;
  float backgroundAlpha = 1;
  const std::uint8_t* bakeAtlas = nullptr;
  std::uint64_t bakeAtlasBytes = 0;
  std::int32_t bakedOps = 0, bakeCells = 0, bakeNew = 0;
  double bakeMs = 0;
  // Ops left out because their outlines would take the frame past
  // kMaxFramePoints, or their cells past kMaxFrameCellWords.
  std::int32_t opsOverBudget = 0;
  std::int32_t opsOverTileBudget = 0;
  std::int32_t firstOverTag = -1;  // the tag of the first op left out; -1 for none
  // Keeps the atlas tiles this frame samples from being redrawn until the
  // frame is dropped or prepared again.
  std::shared_ptr<const void> bakePins;
  // What the per-pixel reference (shadePixel) keeps of the frame's wide
  // ramps between its calls.
  std::shared_ptr<RampPixelCache> rampCache;

  // Premultiplied float RGBA; output row r holds frame row height - 1 - r.
  void rasterize(float* out, const RasterWindow& window, const RasterThreads& threads = {}) const;
  // width*height*4 bytes, rows top-down, premultiplied.
  void rasterizeBakes(std::vector<std::uint8_t>& out, const RasterThreads& threads = {}) const;
};

// The prep's working record for one op.
struct OpTiles {
  bool valid = false;
  TileCmd cmd;
  std::int32_t tag = -1;
  std::vector<float> segs, segExtra;
  std::vector<std::int32_t> cellRanges, cellSegs;
  std::vector<std::uint8_t> cellIsCover;
  std::int32_t tileX0 = 0, tileX1 = -1, tileY0 = 0, tileY1 = -1;
  std::vector<std::uint8_t> interior;
  // A wide soft command's segment tree; nodes and segments count from the op's own.
  std::vector<float> fieldBoxes;
  std::vector<std::int32_t> fieldLinks, fieldOrder;
};

// True when the variable exists, whatever its value.
bool envFlag(const char* name);
// False when SL_NO_CULL is set; read once per process.
bool cullEnabled();
// SL_PREP_THREADS when set, else the hardware threads; 1..16.
int prepThreadCount();

// Outlines are flattened to within this many pixels.
inline constexpr double kFlattenTolerance = 0.2;
// The points all the outlines of one frame may flatten into (some 160 MB of
// segments and cells). They are counted before any is flattened, in paint
// order, and an op that would pass the budget is left out: however many
// times a film draws a drawing, a frame stays bounded.
inline constexpr std::uint64_t kMaxFramePoints = 4000000;

// The 32-bit words of cells and tile lists all the ops of one frame may
// take (64 MB, held about twice while the prep hands them to the frame): a
// cell is a tile of 16 x 16 pixels with the op's segments there and, for
// most fills, a winding count per sample row. Counted before any outline is
// flattened; an op that would pass the budget is left out.
inline constexpr std::uint64_t kMaxFrameCellWords = 16000000;

void buildTileSegments(const DrawOp& op, const Affine& view, int width, int height, bool noDecimate,
                       bool noTileSegs, bool cull, OpTiles& out);

// In output pixels at scale s of the op's transform: half the stroke's width
// h, the soft radius r and the pen's reach p beyond the stroke. The op's
// cells reach g() beyond its outline.
struct OpReach {
  double h = 0, r = 0, p = 0;
  double g() const { return r + h + 1.5 + p; }
};
OpReach opReach(const DrawOp& op, double s);

// The ops of a frame that its budgets leave out, counted in paint order as
// the prep counts them (an op past the points first): over, when given,
// gets a 1 for each.
struct FrameBudgetTally {
  std::int32_t overPoints = 0, overCells = 0;
  std::int32_t firstTag = -1;  // the tag of the first op left out
};
FrameBudgetTally tallyFrameBudgets(const std::vector<DrawOp>& ops, const Affine& view, int width, int height,
                                   std::vector<std::uint8_t>* over = nullptr);
// "the frame's outlines come to more than 4000000 points: N shapes left out"
// (or its cells' form); empty when the tally leaves nothing out. whose, when
// given, names what the first op left out was drawn for from its tag (an
// empty name adds nothing): ", the first of them from layer 5 \"chart\"".
std::string frameBudgetProblem(const FrameBudgetTally& tally,
                               const std::function<std::string(std::int32_t tag)>& whose = {});

// The most words of cells and tile lists, less the segment indices,
// buildTileSegments can give the op in a width x height frame when its
// outline flattens to points points: from its control points' box, without
// flattening it.
std::uint64_t opCellWords(const DrawOp& op, const Affine& view, int width, int height, std::uint64_t points);

// Prepares list for a width x height frame. Throws std::system_error when a
// prep thread is refused (after joining those started).
void prepDrawItems(const OpList& list, const Affine& view, int width, int height, TileFrame& frame,
                   const deduv::ThreadStarter& start = {});

// Arrays and constants a pixel's shading reads.
struct ShadeInputs {
  std::int32_t width = 0, height = 0, tilesX = 0, tilesY = 0;
  float background[3] = {1, 1, 1};
  float deduvSize = 0, backgroundAlpha = 1;
  const TileCmd* cmds = nullptr;
  const std::int32_t *tileRanges = nullptr, *tileCmds = nullptr, *cellRanges = nullptr, *cellSegs = nullptr;
  const float *segs = nullptr, *segExtra = nullptr;
  const std::uint8_t *deduv = nullptr, *pictures = nullptr, *bakeAtlas = nullptr;
  const float* fieldBoxes = nullptr;
  const std::int32_t *fieldLinks = nullptr, *fieldOrder = nullptr;
  RampPixelCache* rampCache = nullptr;  // the frame's, when it has one
};
ShadeInputs shadeInputs(const TileFrame& frame);

struct Shade {
  float r = 0, g = 0, b = 0, a = 0;
};
Shade shadePixel(int x, int y, const ShadeInputs& in);
float clipCoverage(const TileCmd& clip, int x, int y, const ShadeInputs& in);

}  // namespace sl
