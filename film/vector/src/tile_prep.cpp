// A display list into a TileFrame: split large fills, prepare ops on worker
// threads, add clips and pictures, then assemble commands, cells and tiles.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <string>
#include <thread>

#include "draw_threads.h"
#include "film/vector/bake_cache.h"
#include "film/vector/tile_frame.h"
#include "tile_pixel.h"

namespace sl {
namespace {

// A worker claims this many neighbouring ops with one atomic step. Workers then touch the shared
// counter once per 16 ops, and one claim is still small enough to spread the ops over the threads.
constexpr int kOpsPerFetch = 16;
// Shorter lists than this are prepared on the calling thread alone, without starting any.
constexpr std::size_t kMinThreadedOps = 64;

// The static reads the environment once, at the first call. Setting or clearing the variable later
// in the process changes nothing.
bool noDecimate() {
  static const bool v = envFlag("SL_NO_DECIMATE");
  return v;
}
bool noTileSegs() {
  static const bool v = envFlag("SL_NO_TILESEGS");
  return v;
}
bool noSplit() {
  static const bool v = envFlag("SL_NO_SPLIT");
  return v;
}

// The result is 1 to 16 whatever the input. Without text the machine's thread count is used, and
// hardware_concurrency may return 0 for unknown, which the clamp raises to 1.
int parseThreadCount(const char* text) {
  if (!text) {
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(hw), 1, 16);
  }
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // strtol leaves end at text when it reads no number, so "abc" gives 1 thread. Otherwise "8x"
  // gives 8, "-3" gives 1 and "100" gives 16.
  if (end == text) return 1;
  return static_cast<int>(std::clamp(v, 1L, 16L));
}

// The 160 points are the path's stored points, control points included, before any curve is
// flattened.
bool qualifiesForSplit(const DrawOp& op) {
  return !op.stroke && op.path && op.path->points.size() > 160 && op.paint != kPaintPicture && op.feather <= 0.5 &&
         op.edgeAmount <= 0;
}

// One contour of a path as half-open ranges of its verbs and points, with its extent in x after
// the view is applied. The extent takes in control points, so a curve may reach less far than it
// says, but not farther.
struct Contour {
  std::size_t verb0, verb1, point0, point1;
  double minX, maxX;
};

// Appends op to out whole, or as one op per group of contours apart in x.
void splitOp(const DrawOp& op, const Affine& view, std::vector<DrawOp>& out) {
  const Affine m = view * op.xf;
  const Path& path = *op.path;
  std::vector<Contour> contours;
  std::size_t pi = 0;
  bool finite = true;
  for (std::size_t vi = 0; vi < path.verbs.size(); ++vi) {
    const PathVerb v = path.verbs[vi];
    // A path whose first verb is not a Move still opens a contour here, so contours.back() below
    // has something to refer to.
    if (v == PathVerb::Move || contours.empty()) {
      if (!contours.empty()) {
        contours.back().verb1 = vi;
        contours.back().point1 = pi;
      }
      // The bounds start inverted, so the first point sets both of them.
      contours.push_back({vi, vi, pi, pi, 1e300, -1e300});
    }
    // The test against points.size() stops a path with fewer points than its verbs ask for from
    // being read past its end.
    const int n = pathVerbPoints(v);
    for (int k = 0; k < n && pi < path.points.size(); ++k, ++pi) {
      const V2 p = m.apply(path.points[pi]);
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
      const double x = p.x;
      contours.back().minX = std::min(contours.back().minX, x);
      contours.back().maxX = std::max(contours.back().maxX, x);
    }
  }
  if (!contours.empty()) {
    contours.back().verb1 = path.verbs.size();
    contours.back().point1 = pi;
  }
  // An outline with a point at infinity draws nothing, whole or split; kept
  // whole, it counts once against the frame's cells, as check counts it.
  if (contours.size() < 4 || m.b != 0 || m.c != 0 || !finite) {
    out.push_back(op);
    return;
  }
  // With the contours ordered by left edge, one sweep finds the groups. The sort relies on the
  // finite test above, since a NaN edge would break the ordering it needs. Equal left edges keep
  // their path order.
  std::stable_sort(contours.begin(), contours.end(),
                   [](const Contour& a, const Contour& b) { return a.minX < b.minX; });
  // The groups point into contours, which must not be sorted or resized from here on.
  std::vector<std::vector<const Contour*>> groups;
  double groupMaxX = 0;
  for (const Contour& c : contours) {
    // A gap of more than 2 pixels starts a group. Spans 0..10, 5..20, 21..30 and 40..50 give two:
    // 5 and 21 are within 2 of the right edges 10 and 20, while 40 is beyond 30 + 2. Contours that
    // overlap in x stay in one op, so a hole is still filled together with the outline around it.
    if (groups.empty() || c.minX > groupMaxX + 2) {
      groups.emplace_back();
      groupMaxX = c.maxX;
    } else {
      // The right edge may only grow: after 0..100, a contour at 10..20 inside it must not pull
      // the edge back to 20.
      groupMaxX = std::max(groupMaxX, c.maxX);
    }
    groups.back().push_back(&c);
  }
  if (groups.size() == 1) {
    out.push_back(op);
    return;
  }
  for (const auto& group : groups) {
    auto part = std::make_shared<Path>();
    for (const Contour* c : group) {
      part->verbs.insert(part->verbs.end(), path.verbs.begin() + c->verb0, path.verbs.begin() + c->verb1);
      part->points.insert(part->points.end(), path.points.begin() + c->point0, path.points.begin() + c->point1);
    }
    // The copy carries the op's tag, paint and clip to each piece. Only the path pointer is
    // replaced, so the given op's shared path is left unchanged.
    DrawOp piece = op;
    piece.path = std::move(part);
    out.push_back(std::move(piece));
  }
}

// The packed pictures of recent frames, reused while a frame shows the same
// pictures. Kept for the process rather than per thread: a thread-local with
// a destructor would keep a plug-in that links this loaded.
struct PictureBuffer {
  // The key of an entry: picture addresses in packing order. The order matters because the byte
  // offsets given to commands follow from it.
  std::vector<const ImageRGBA*> list;
  // Holds the listed pictures alive. Without it a freed picture's address could be taken by a new
  // one, and list would match the wrong pixels.
  std::vector<std::shared_ptr<const ImageRGBA>> keep;
  // Shared with the frames that use it, so dropping the entry does not free bytes a frame still
  // holds.
  std::shared_ptr<const std::vector<std::uint8_t>> data;
};
constexpr std::size_t kPictureBuffers = 8;
std::mutex gPicturesMutex;
std::vector<PictureBuffer> gPictures;  // under gPicturesMutex, newest last

[[noreturn]] void throwRefused() {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                          "can't start a drawing thread");
}

// Runs worker on the caller and threads - 1 more threads; joins all of them
// before returning or throwing.
template <class Worker>
void runThreads(int threads, const deduv::ThreadStarter& start, Worker worker) {
  // threads counts the caller, so 4 starts three more.
  std::vector<std::thread> started;
  bool refused = false;
  for (int i = 1; i < threads; ++i) {
    std::thread t;
    const bool ok = start ? start(t, worker) : deduv::startThread(t, worker);
    // A starter that reports success but leaves t without a thread counts as a refusal too, since
    // joining such a t would throw.
    if (!ok || !t.joinable()) {
      refused = true;
      break;
    }
    started.push_back(std::move(t));
  }
  // After a refusal the caller does no work of its own, but the threads already running must still
  // be joined. They may be using the caller's data, and destroying a joinable std::thread ends the
  // process.
  if (!refused) worker();
  for (auto& t : started) t.join();
  if (refused) throwRefused();
}

}  // namespace

// Only the variable's presence counts: SL_NO_CULL=0 turns culling off just as SL_NO_CULL=1 does.
bool envFlag(const char* name) { return std::getenv(name) != nullptr; }

bool cullEnabled() {
  static const bool v = !envFlag("SL_NO_CULL");
  return v;
}

int prepThreadCount() {
  static const int v = parseThreadCount(std::getenv("SL_PREP_THREADS"));
  return v;
}

// The same start/join rules serve the rasteriser.
void runDrawThreads(int threads, const deduv::ThreadStarter& start, const std::function<void()>& worker) {
  runThreads(threads, start, worker);
}

// Runs on several threads at once over the same arguments. Each claim from next is a separate
// range of ops, so an element of tiles is written by one thread and needs no lock. over and tiles
// must already be as long as ops. With 40 ops the claims are 0..15, 16..31 and 32..39, and a claim
// starting at 48 ends its worker.
void tileSegmentsWorker(const std::vector<DrawOp>& ops, const std::vector<std::uint8_t>& over, const Affine& view,
                        int width, int height, std::atomic<std::size_t>& next, std::vector<OpTiles>& tiles) {
  const bool nd = noDecimate(), nt = noTileSegs(), cull = cullEnabled();
  for (;;) {
    const std::size_t first = next.fetch_add(kOpsPerFetch);
    if (first >= ops.size()) return;
    const std::size_t last = std::min(ops.size(), first + kOpsPerFetch);
    for (std::size_t i = first; i < last; ++i)
      if (!over[i]) buildTileSegments(ops[i], view, width, height, nd, nt, cull, tiles[i]);
  }
}

// Ops are admitted in list order while they fit. One that does not fit uses up nothing, so a
// smaller one after it can still get in. Pass a null over to get the tally without the marks.
FrameBudgetTally tallyFrameBudgets(const std::vector<DrawOp>& ops, const Affine& view, int width, int height,
                                   std::vector<std::uint8_t>* over) {
  if (over) over->assign(ops.size(), 0);
  FrameBudgetTally tally;
  std::uint64_t points = 0, words = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const DrawOp& op = ops[i];
    // Written as a negated test so that a NaN opacity is passed over too. Such ops use no budget
    // and are not marked as over.
    if (!op.path || !(op.opacity > 0.002)) continue;
    const std::uint64_t p = op.path->flattenedPoints(view * op.xf, kFlattenTolerance);
    std::uint64_t w = opCellWords(op, view, width, height, p);
    if (op.clipPath && w > 0) {  // the op's clip has cells of its own
      // Only the clip's cell words are added to the op's cost; its points do not count towards p.
      DrawOp clip;
      clip.path = op.clipPath;
      clip.xf = op.clipXf;
      w += opCellWords(clip, view, width, height, clip.path->flattenedPoints(view * clip.xf, kFlattenTolerance));
    }
    // Compared by what is left rather than by the sum. points never exceeds the limit, so the
    // subtraction cannot wrap, and a huge p cannot overflow an addition.
    if (p > kMaxFramePoints - points) {
      ++tally.overPoints;
    } else if (w > kMaxFrameCellWords - words) {
      ++tally.overCells;
    } else {
      points += p;
      words += w;
      // An admitted op skips the marking below, which is reached only by ops left out.
      continue;
    }
    // The count is 1 just after the first op is left out, so a later op cannot supply the tag,
    // even when the first one's tag is negative.
    if (tally.firstTag < 0 && tally.overPoints + tally.overCells == 1) tally.firstTag = op.tag;
    if (over) (*over)[i] = 1;
  }
  return tally;
}

// An empty result means nothing was left out. When both limits were passed, only the points are
// reported.
std::string frameBudgetProblem(const FrameBudgetTally& tally, const std::function<std::string(std::int32_t)>& whose) {
  std::string text;
  if (tally.overPoints > 0) {
    text.append("the frame's outlines come to more than ").append(std::to_string(kMaxFramePoints)).append(" points: ");
    text.append(std::to_string(tally.overPoints)).append(" shapes left out");
  } else if (tally.overCells > 0) {
    // A cell word is 4 bytes and a MB here is a million bytes, so 50,000,000 words would read as
    // 200 MB.
    text.append("the frame's shapes need more than ").append(std::to_string(kMaxFrameCellWords * 4 / 1000000));
    text.append(" MB of tile cells: ").append(std::to_string(tally.overCells)).append(" shapes left out");
  }
  if (!text.empty() && whose && tally.firstTag >= 0)
    if (const std::string name = whose(tally.firstTag); !name.empty()) text.append(", the first of them from ").append(name);
  return text;
}

// The stages depend on their order: baking and splitting settle the op list, and only then are
// over, tiles and clips made, all indexed by position in that list. frame may be one used before;
// its arrays are cleared and refilled.
void prepDrawItems(const OpList& given, const Affine& view, int width, int height, TileFrame& frame,
                   const deduv::ThreadStarter& start) {
  const auto t0 = std::chrono::steady_clock::now();
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Reset before bakeStaticItems is handed the frame; done after it, this would wipe whatever it
  // records there.
  frame.bakedOps = frame.bakeCells = frame.bakeNew = 0;
  frame.bakeMs = 0;
  frame.bakeAtlas = nullptr;
  frame.bakeAtlasBytes = 0;
  frame.bakePins.reset();

  // Runs that stood still are drawn from the bake atlas.
  OpList baked;
  // work points at given, baked or split, whichever list is current. The last two are declared at
  // function level because ops refers into them to the end.
  const OpList* work = bakeStaticItems(given, view, width, height, baked, frame, start) ? &baked : &given;
  const OpList& source = *work;
  OpList split;
  bool anyQualifies = false;
  for (const DrawOp& op : source.ops) {
    if (qualifiesForSplit(op)) {
      anyQualifies = true;
      break;
    }
  }
  if (anyQualifies && !noSplit()) {
    // Everything read through work later must be copied along with the ops; a new OpList field
    // used below has to be added here.
    split.background = source.background;
    split.deduv = source.deduv;
    split.deduvSize = source.deduvSize;
    split.ops.reserve(source.ops.size() + 64);
    for (const DrawOp& op : source.ops) {
      if (qualifiesForSplit(op)) {
        splitOp(op, view, split.ops);
      } else {
        split.ops.push_back(op);
      }
    }
    work = &split;
  }
  const std::vector<DrawOp>& ops = work->ops;
  const std::uint8_t* atlas = nullptr;
  for (const DrawOp& op : ops) {
    if (op.fromBake) {
      // Loaded once, so the whole frame uses one atlas pointer. The acquire keeps the read of
      // atlasBytes from moving ahead of it. If it is null, the baked ops are dropped further down.
      atlas = bakeCache().atlas.load(std::memory_order_acquire);
      frame.bakeAtlas = atlas;
      frame.bakeAtlasBytes = atlas ? bakeCache().atlasBytes : 0;
      break;
    }
  }

  frame.width = width;
  frame.height = height;
  // Rounds up, so a partly filled tile at the edge counts: 100 pixels give 7 tiles, 96 give 6.
  frame.tilesX = (width + kTileSize - 1) / kTileSize;
  frame.tilesY = (height + kTileSize - 1) / kTileSize;
  frame.background[0] = work->background.r;
  frame.background[1] = work->background.g;
  frame.background[2] = work->background.b;
  frame.backgroundAlpha = work->background.a;
  frame.deduv = work->deduv;
  frame.deduvSize = work->deduv ? work->deduvSize : 0;
  frame.cellRanges.clear();
  frame.cellSegs.clear();
  frame.segs.clear();
  frame.segExtra.clear();
  frame.cmdTags.clear();
  frame.fieldBoxes.clear();
  frame.fieldLinks.clear();
  frame.fieldOrder.clear();
  frame.cmds.clear();
  frame.tileRanges.clear();
  frame.tileCmds.clear();
  frame.pictures.reset();

  std::vector<std::uint8_t> over;
  const FrameBudgetTally tally = tallyFrameBudgets(ops, view, width, height, &over);
  frame.opsOverBudget = tally.overPoints;
  frame.opsOverTileBudget = tally.overCells;
  frame.firstOverTag = tally.firstTag;
  // Sized in full before any thread starts, because the workers write elements in place and the
  // vector must not grow under them.
  std::vector<OpTiles> tiles(ops.size());
  std::atomic<std::size_t> next{0};
  const int threads = prepThreadCount();
  if (ops.size() >= kMinThreadedOps && threads >= 2) {
    runThreads(threads, start, [&] { tileSegmentsWorker(ops, over, view, width, height, next, tiles); });
  } else {
    tileSegmentsWorker(ops, over, view, width, height, next, tiles);
  }

  std::vector<OpTiles> clips(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (!tiles[i].valid || !ops[i].clipPath) continue;
    DrawOp clip;
    clip.path = ops[i].clipPath;
    clip.xf = ops[i].clipXf;
    clip.evenOdd = ops[i].clipEvenOdd;
    buildTileSegments(clip, view, width, height, noDecimate(), noTileSegs(), false, clips[i]);
    if (!clips[i].valid) {
      tiles[i].valid = false;
      continue;
    }
    // Outside its clip's box an op's coverage is multiplied by 0: its own box
    // and tiles shrink to the clip's (a blurred drawing in a lens reaches far
    // past the lens).
    OpTiles& t = tiles[i];
    const TileCmd& k = clips[i].cmd;
    // Boxes are half-open, so the overlap takes the larger start and the smaller end, and is empty
    // when they meet.
    t.cmd.x0 = std::max(t.cmd.x0, k.x0);
    t.cmd.y0 = std::max(t.cmd.y0, k.y0);
    t.cmd.x1 = std::min(t.cmd.x1, k.x1);
    t.cmd.y1 = std::min(t.cmd.y1, k.y1);
    if (t.cmd.x0 >= t.cmd.x1 || t.cmd.y0 >= t.cmd.y1) {
      t.valid = false;
      continue;
    }
    // Only the box and the tile span shrink. The op's cells keep the layout they were built with,
    // and the command's tileRow0 and tileCol0 must go on describing that. interior is resized
    // below because assembly indexes it by the new span.
    t.tileX0 = t.cmd.x0 / kTileSize;
    t.tileY0 = t.cmd.y0 / kTileSize;
    // x1 is exclusive: an end at 32 gives 31 / 16 = 1, so tile 2 is not touched.
    t.tileX1 = (t.cmd.x1 - 1) / kTileSize;
    t.tileY1 = (t.cmd.y1 - 1) / kTileSize;
    // A clipped op covers no tile whole: nothing under it is dropped.
    t.interior.assign(static_cast<std::size_t>(t.tileX1 - t.tileX0 + 1) * (t.tileY1 - t.tileY0 + 1), 0);
  }
  // Atlas pictures need the atlas.
  if (!atlas)
    for (std::size_t i = 0; i < ops.size(); ++i)
      if (ops[i].fromBake) tiles[i].valid = false;

  // Pictures, in first-use order.
  std::vector<const ImageRGBA*> pictureList;
  // Runs parallel to pictureList. Pictures of 400 and 1000 bytes get offsets 0 and 400, and a
  // second use of the first gets 0 again.
  std::vector<std::int32_t> pictureOffsets;
  std::vector<std::shared_ptr<const ImageRGBA>> pictureKeep;
  std::size_t total = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (!tiles[i].valid || ops[i].paint != kPaintPicture || ops[i].fromBake || !ops[i].picture) continue;
    const ImageRGBA* p = ops[i].picture.get();
    auto it = std::find(pictureList.begin(), pictureList.end(), p);
    std::int32_t offset;
    if (it == pictureList.end()) {
      offset = static_cast<std::int32_t>(total);
      pictureList.push_back(p);
      pictureOffsets.push_back(offset);
      pictureKeep.push_back(ops[i].picture);
      total += p->pixels.size();
    } else {
      offset = pictureOffsets[static_cast<std::size_t>(it - pictureList.begin())];
    }
    tiles[i].cmd.pictureOffset = offset;
  }
  if (!pictureList.empty()) {
    {
      // Held only for the lookup; the packing below runs unlocked. Two threads that miss at the
      // same time each pack and store a buffer.
      std::lock_guard<std::mutex> lock(gPicturesMutex);
      for (auto it = gPictures.begin(); it != gPictures.end(); ++it) {
        if (it->list != pictureList) continue;
        frame.pictures = it->data;
        // Moves the hit to the end, so the entry erased when the list is full is the one unused
        // for longest. The rotation changes what it refers to, hence the break.
        std::rotate(it, it + 1, gPictures.end());
        break;
      }
    }
    if (!frame.pictures) {
      auto data = std::make_shared<std::vector<std::uint8_t>>();
      data->reserve(total);
      for (const ImageRGBA* p : pictureList) data->insert(data->end(), p->pixels.begin(), p->pixels.end());
      // The frame takes its share before data is moved into the buffer entry, which leaves data
      // null.
      frame.pictures = data;
      PictureBuffer b;
      b.list = pictureList;
      b.keep = std::move(pictureKeep);
      b.data = std::move(data);
      std::lock_guard<std::mutex> lock(gPicturesMutex);
      gPictures.push_back(std::move(b));
      if (gPictures.size() > kPictureBuffers) gPictures.erase(gPictures.begin());
    }
  }

  const std::size_t tileCount = static_cast<std::size_t>(frame.tilesX) * frame.tilesY;
  std::vector<std::vector<std::int32_t>> perTile(tileCount);
  // Appends one record to the frame's arrays and returns its command index. Indices inside a
  // record start at 0, so each is shifted by the length its array had before the append; the bases
  // must be read first. Ranges are pairs and segments four floats, hence the divisions.
  auto appendRecord = [&frame](const OpTiles& rec, TileCmd cmd) {
    cmd.firstCell = static_cast<std::int32_t>(frame.cellRanges.size() / 2);
    const std::int32_t segBase = static_cast<std::int32_t>(frame.segs.size() / 4);
    const std::int32_t cellBase = static_cast<std::int32_t>(frame.cellSegs.size());
    frame.segs.insert(frame.segs.end(), rec.segs.begin(), rec.segs.end());
    frame.segExtra.insert(frame.segExtra.end(), rec.segExtra.begin(), rec.segExtra.end());
    for (std::size_t k = 0; k < rec.cellRanges.size(); k += 2) {
      frame.cellRanges.push_back(rec.cellRanges[k] + cellBase);
      frame.cellRanges.push_back(rec.cellRanges[k + 1]);
    }
    // A cover entry is not a segment index and is kept as it is. With segBase 100, segment 3
    // becomes 103.
    for (std::size_t k = 0; k < rec.cellSegs.size(); ++k)
      frame.cellSegs.push_back(rec.cellIsCover[k] ? rec.cellSegs[k] : rec.cellSegs[k] + segBase);
    if (cmd.fieldStep > 0) {
      const std::int32_t nodeBase = static_cast<std::int32_t>(frame.fieldLinks.size() / 2);
      const std::int32_t orderBase = static_cast<std::int32_t>(frame.fieldOrder.size());
      cmd.fieldRoot = nodeBase;
      cmd.fieldSegFirst = segBase;
      cmd.fieldSegCount = static_cast<std::int32_t>(rec.segs.size() / 4);
      frame.fieldBoxes.insert(frame.fieldBoxes.end(), rec.fieldBoxes.begin(), rec.fieldBoxes.end());
      // A positive second number marks a leaf, whose first number points into fieldOrder;
      // otherwise it points at a node. With nodeBase 10 and orderBase 50, a leaf (4, 3) becomes
      // (54, 3) and an inner pair (2, 0) becomes (12, 0).
      for (std::size_t k = 0; k < rec.fieldLinks.size(); k += 2) {
        const bool leaf = rec.fieldLinks[k + 1] > 0;
        frame.fieldLinks.push_back(rec.fieldLinks[k] + (leaf ? orderBase : nodeBase));
        frame.fieldLinks.push_back(rec.fieldLinks[k + 1]);
      }
      for (const std::int32_t si : rec.fieldOrder) frame.fieldOrder.push_back(si + segBase);
    }
    frame.cmds.push_back(cmd);
    return static_cast<std::int32_t>(frame.cmds.size() - 1);
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const OpTiles& rec = tiles[i];
    if (!rec.valid) continue;
    TileCmd cmd = rec.cmd;
    if (clips[i].valid) {
      // The clip goes in first so that its index is known when the op's command is stored. No tile
      // lists it; it is reached only through clipCmd. As a float, the index is exact up to
      // 16,777,216.
      cmd.clipCmd = static_cast<float>(appendRecord(clips[i], clips[i].cmd));
      // Keeps cmdTags in step with cmds; -2 marks a clip, which the statistics below do not count.
      frame.cmdTags.push_back(-2);
    }
    const std::int32_t index = appendRecord(rec, cmd);
    frame.cmdTags.push_back(rec.tag);
    const int tw = rec.tileX1 - rec.tileX0 + 1;
    for (int ty = rec.tileY0; ty <= rec.tileY1; ++ty) {
      for (int tx = rec.tileX0; tx <= rec.tileX1; ++tx) {
        auto& list = perTile[static_cast<std::size_t>(ty) * frame.tilesX + tx];
        // The op covers this tile whole, so the commands listed before it are dropped. This relies
        // on ops being visited in drawing order.
        if (rec.interior[static_cast<std::size_t>(ty - rec.tileY0) * tw + (tx - rec.tileX0)]) list.clear();
        list.push_back(index);
      }
    }
    // The frame holds the op's cells now: its working record goes, so the
    // frame's arrays grow as the records shrink.
    tiles[i] = OpTiles{};
    // rec refers to tiles[i], which has just been emptied, so nothing may read it after this
    // point.
    clips[i] = OpTiles{};
  }
  // Taken before the placeholders below are added, so an empty frame has a count of 0 although
  // cmds holds one element.
  frame.cmdCount = static_cast<std::int32_t>(frame.cmds.size());
  frame.tileRanges.reserve(tileCount * 2);
  for (const auto& list : perTile) {
    // Each tile gets a pair: where its list starts in tileCmds, and its length.
    frame.tileRanges.push_back(static_cast<std::int32_t>(frame.tileCmds.size()));
    frame.tileRanges.push_back(static_cast<std::int32_t>(list.size()));
    frame.tileCmds.insert(frame.tileCmds.end(), list.begin(), list.end());
  }
  // From here, arrays that stayed empty get one zeroed entry, so none of them has zero length.
  if (frame.segs.empty()) frame.segs.assign(4, 0.0f);
  if (frame.segExtra.empty()) frame.segExtra.assign(2, 0.0f);
  if (frame.cellSegs.empty()) frame.cellSegs.assign(1, 0);
  if (frame.cellRanges.empty()) frame.cellRanges.assign(2, 0);
  if (frame.tileCmds.empty()) frame.tileCmds.assign(1, 0);
  if (frame.cmds.empty()) frame.cmds.assign(1, TileCmd{});
  if (frame.fieldBoxes.empty()) frame.fieldBoxes.assign(4, 0.0f);
  if (frame.fieldLinks.empty()) frame.fieldLinks.assign(2, 0);
  if (frame.fieldOrder.empty()) frame.fieldOrder.assign(1, 0);

  frame.rampCache = std::make_shared<RampPixelCache>();
  frame.prepMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // These flags are read on each call, unlike the cached switches above. The second item count is
  // taken after splitting, so it can exceed the first even when runs were baked.
  if (!bakeNested() && envFlag("SL_BAKE_STATS")) {
    std::fprintf(stderr, "bake: items %zu -> %zu (baked %d into %d tiles, %d new), bake %.1f ms, prep %.1f ms\n",
                 given.ops.size(), ops.size(), frame.bakedOps, frame.bakeCells, frame.bakeNew, frame.bakeMs,
                 frame.prepMs);
  }
  if (envFlag("SL_PREP_STATS")) {
    struct Work {
      double work = 0;
      int cmd = 0;
    };
    std::vector<Work> perCmd(static_cast<std::size_t>(frame.cmdCount));
    double classWork[3] = {0, 0, 0}, overlap = 0;
    int classCount[3] = {0, 0, 0};
    // 0 is a sharp fill, 1 a soft fill and 2 a stroke. Only a stroke value of 1 counts as a
    // stroke.
    auto classOf = [](const TileCmd& c) { return c.stroke == 1 ? 2 : (c.soft > 0.5f ? 1 : 0); };
    for (int i = 0; i < frame.cmdCount; ++i) {
      if (frame.cmdTags[static_cast<std::size_t>(i)] != -2) ++classCount[classOf(frame.cmds[static_cast<std::size_t>(i)])];
      perCmd[static_cast<std::size_t>(i)].cmd = i;
    }
    for (int ty = 0; ty < frame.tilesY; ++ty) {
      for (int tx = 0; tx < frame.tilesX; ++tx) {
        const std::size_t t = static_cast<std::size_t>(ty) * frame.tilesX + tx;
        for (std::int32_t k = 0; k < frame.tileRanges[t * 2 + 1]; ++k) {
          const std::int32_t ci = frame.tileCmds[static_cast<std::size_t>(frame.tileRanges[t * 2] + k)];
          const TileCmd& c = frame.cmds[static_cast<std::size_t>(ci)];
          // The width of the command's box within this tile: a box 10..40 over tile 1, pixels
          // 16..32, gives 32 - 16 = 16.
          const int ox = std::min(c.x1, (tx + 1) * kTileSize) - std::max(c.x0, tx * kTileSize);
          const int oy = std::min(c.y1, (ty + 1) * kTileSize) - std::max(c.y0, ty * kTileSize);
          if (ox <= 0 || oy <= 0) continue;
          const double area = static_cast<double>(ox) * oy;
          // With tileCols set, a command has one cell per tile of its grid; without it, one cell
          // spans each tile row. From firstCell 100, tileRow0 2 and tileCol0 3, tile (4, 3) is
          // cell 100 + 5 + 1 = 106 with 5 columns, and 101 with none.
          const int cell = c.firstCell + (ty - c.tileRow0) * (c.tileCols > 0 ? c.tileCols : 1) +
                           (c.tileCols > 0 ? tx - c.tileCol0 : 0);
          // A wide ramp's pixel measures the few segments nearest its lattice nodes.
          const double segsHere = c.fieldStep > 0 ? 4 : frame.cellRanges[static_cast<std::size_t>(cell) * 2 + 1];
          const int cls = classOf(c);
          // An estimate for comparing commands, not a time. A sharp fill counts fourfold: a full
          // tile with 3 segments gives 256 * 3 * 4 = 3072.
          const double w = area * segsHere * (cls == 0 ? 4 : 1);
          classWork[cls] += w;
          perCmd[static_cast<std::size_t>(ci)].work += w;
          overlap += area;
        }
      }
    }
    // Sorting breaks the match between position and command, which is why each entry carries its
    // own index.
    std::sort(perCmd.begin(), perCmd.end(), [](const Work& a, const Work& b) { return a.work > b.work; });
    std::fprintf(stderr, "  heaviest (baked %d):", frame.bakedOps);
    for (std::size_t i = 0; i < perCmd.size() && i < 6; ++i) {
      const TileCmd& c = frame.cmds[static_cast<std::size_t>(perCmd[i].cmd)];
      std::fprintf(stderr, " tag %d kind %d %.0fM box %dx%d atlas %d;", frame.cmdTags[static_cast<std::size_t>(perCmd[i].cmd)],
                   c.stroke, perCmd[i].work / 1e6, c.x1 - c.x0, c.y1 - c.y0, static_cast<int>(c.atlasTaps));
    }
    std::fprintf(stderr, "\n");
    // At least 1, so a frame without pixels does not divide by zero.
    const double pixels = std::max(1.0, static_cast<double>(width) * height);
    std::fprintf(stderr,
                 "prep stats: cmds sharp-fill %d, soft-fill %d, stroke %d; per-pixel work (px x segs, M): sharp %.1f, "
                 "soft %.1f, stroke %.1f; cmd-pixels %.1f M (%.1f per pixel)\n",
                 classCount[0], classCount[1], classCount[2], classWork[0] / 1e6, classWork[1] / 1e6,
                 classWork[2] / 1e6, overlap / 1e6, overlap / pixels);
  }
}

}  // namespace sl
