#pragma once
// The static bake cache: runs of draw ops that did not change (or moved
// together) between frames are drawn once into cells of a process-wide
// picture atlas and then shown as one aliased picture op per cell.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "film/vector/draw_op.h"
#include "film/vector/tile_frame.h"

namespace sl {

// 64-bit FNV-1a over the key's bytes.
template <class T>
struct BakeKeyHash {
  std::size_t operator()(const T& v) const noexcept {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};
template <class K, class V>
using BakeMap = std::unordered_map<K, V, BakeKeyHash<K>>;

struct PathKey {
  std::weak_ptr<const Path> path;
  std::uint64_t key = 0;
  PathBounds bounds;
};

// A number naming one shared object (a deduv buffer, a picture) for as long
// as it lives; a later object at the same address gets a new number.
struct BakeIdentity {
  std::weak_ptr<const void> object;
  std::uint64_t serial = 0;
};

struct BakePartKeys {
  std::vector<std::uint64_t> keys;
  std::int32_t seen = 0;
};

constexpr int kAtlasSide = 4096;
constexpr int kAtlasTile = 256;
constexpr int kAtlasCell = 252;
constexpr int kAtlasTiles = (kAtlasSide / kAtlasTile) * (kAtlasSide / kAtlasTile);

struct BakeCache {
  std::mutex mutex;  // held for the whole of each bake
  // RGBA8 premultiplied, rows top-down; set once, never moved.
  std::atomic<std::uint8_t*> atlas{nullptr};
  void* atlasBlock = nullptr;  // the allocation atlas is aligned within
  std::uint64_t atlasBytes = 0;
  std::vector<std::uint64_t> tileOwner;  // cell key per tile, 0 free
  std::vector<std::int32_t> tileUsed;    // bake number when last drawn or shown
  // Frames that sample a tile and have not been dropped yet; such a tile is
  // never given to another cell.
  std::array<std::atomic<std::int32_t>, kAtlasTiles> tilePins{};
  BakeMap<std::uint64_t, std::int32_t> cellTiles;
  BakeMap<std::uint64_t, std::int32_t> segSeen;
  BakeMap<std::uint64_t, std::int32_t> runSeen;
  BakeMap<std::uint64_t, std::int32_t> runLevel;
  // Cells found fully transparent, with the bake number when last met.
  BakeMap<std::uint64_t, std::int32_t> emptyCells;
  BakeMap<std::uint64_t, V2> segOrigin;
  BakeMap<std::int32_t, BakePartKeys> partKeys;
  BakeMap<const Path*, PathKey> pathKeys;
  BakeMap<const void*, BakeIdentity> identities;
  std::uint64_t nextIdentity = 1;
  std::int32_t frameNo = 0;

  // Allocates and clears the atlas on first use; false only when that fails.
  bool allocateAtlas();
  // Serial of a shared object, 0 for none. Caller holds mutex.
  std::uint64_t identityOf(const std::shared_ptr<const void>& object);
  // Drops records not met for 60 bakes and the keys of dead paths and
  // objects. Caller holds mutex.
  void purge();
  // Drops every record and cell, as a process that has baked nothing holds
  // them (the atlas stays; identities keep counting up, never reused). A
  // tile some frame still samples stays pinned until the frame lets go.
  // Caller holds mutex.
  void forget();
};

// The process-wide cache, made on first use and kept to the end.
BakeCache& bakeCache();
// Its forget(), under its mutex: for a caller that draws unrelated lists one
// after another and wants each drawn as in a fresh process.
void forgetBakes();

// One group (or part of a group) of bakeable ops in a frame.
struct BakeSegment {
  std::size_t first = 0, end = 0;
  std::uint64_t key = 0;
  double originX = 0, originY = 0;
  std::int32_t group = 0;
  bool stable = false;
  double moveX = 0, moveY = 0;
};

struct BakeRun {
  std::size_t first = 0, end = 0;
  std::uint64_t key = 0;
};

// What one bake works on.
struct BakeContext {
  BakeCache& cache;
  const OpList& list;
  Affine view;
  double scale = 1, resScale = 1;
  std::vector<BakeSegment> segments;
};

// A run being placed: its key, ops, origin and box in list units.
struct BakeRunPlace {
  std::uint64_t key = 0;
  std::size_t first = 0, end = 0;
  double originX = 0, originY = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::int32_t tag = -1;
};

std::uint64_t bakeCombine(std::uint64_t h, std::uint64_t v);

bool isBakeable(const DrawOp& op);
// Caller holds the cache's mutex (path keys and identities are cached).
const PathKey& pathGeometryKey(BakeCache& cache, const std::shared_ptr<const Path>& path);
std::uint64_t opBakeKey(BakeCache& cache, const DrawOp& op, double originX, double originY, double scale,
                        double resScale);
bool opBakeBounds(BakeCache& cache, const DrawOp& op, double scale, PathBounds& box);
std::uint64_t atlasCellKey(std::uint64_t runKey, int level, std::int64_t cx, std::int64_t cy);
void keyBakeRun(BakeContext& ctx, std::size_t first, std::size_t end, bool parts);
// Appends the picture ops that show run from the atlas at level and pins
// their tiles into pins; false (nothing appended) when a cell is missing.
bool emitAtlasCells(BakeContext& ctx, const BakeRunPlace& run, int level, std::vector<DrawOp>& out,
                    std::vector<std::int32_t>& pins);

// Fills baked with list's runs replaced by atlas pictures and sets frame's
// bake fields; false (baked left empty) when nothing changed. New cells are
// drawn on prepThreadCount() threads started by start (as prepDrawItems'
// are); throws std::system_error when one is refused.
bool bakeStaticItems(const OpList& list, const Affine& view, int width, int height, OpList& baked, TileFrame& frame,
                     const deduv::ThreadStarter& start = {});

// True while this thread runs the bake's own prep.
bool bakeNested();
// SL_BAKE_ONETAP, read at program start (1.35 unless set): atlas pixels per
// output pixel below which an atlas op takes one sample a pixel.
double bakeOneTapFactor();

}  // namespace sl
