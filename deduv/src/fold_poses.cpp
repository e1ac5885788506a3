// Fold pose pictures: loading and cropping them, the per-kind cache, and the
// two cached fits that place a piece's picture on a fold.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include "deduv/asset_root.h"
#include "deduv/diag_hook.h"
#include "deduv/maths.h"
#include "deduv/piece_edges.h"
#include "deduv/piece_motion.h"
#include "platform/picture_codec.h"

namespace deduv {

namespace {

constexpr int kPoseW = kFoldPoseWidth, kPoseH = kFoldPoseHeight;
constexpr double kFoldOutlineCells = 320;

using PosePixels = std::vector<uint8_t>;

// An RGBA pose image of exactly 960 x 540, else empty.
PosePixels decodePose(const std::string& path) {
  codec::DecodeOptions options;
  options.channels = 4;
  options.maxPixels = int64_t(kPoseW) * kPoseH;
  options.accept = codec::Accept::PngOnly;
  codec::Decoded rgba;
  std::string why;
  if (!codec::decodeFile(path, options, &rgba, &why)) {
    diagf("deduv folds: can't read %s: %s", path.c_str(), why.c_str());
    return {};
  }
  // The pixel cap alone does not settle the shape, since 540 x 960 has the same count. The crop
  // steps through rows of kPoseW pixels, so another size has to stop here.
  if (rgba.width != kPoseW || rgba.height != kPoseH) {
    diagf("deduv folds: %s is %dx%d, not %dx%d", path.c_str(), rgba.width, rgba.height, kPoseW, kPoseH);
    return {};
  }
  // The move is spelled out because a member of a local is not moved implicitly on return.
  return std::move(rgba.pixels);
}

// The raw bits of v, so that cache keys tell apart values a rounded form would merge.
uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Continues the hash h over the bytes of v, so the order of calls matters and T must have no
// padding.
template <class T>
uint64_t hashOn(uint64_t h, const T& v) {
  return fnv1a64(&v, sizeof v, h);
}

}  // namespace

// For a kind named N, pose 3 and no matte, this gives folder + "N_ring/N_p03_ring.png". The folder
// is used as given, so it must bring its own trailing separator; a backslash anywhere in it
// selects backslashes. An unknown kind gives an empty path.
std::string foldPosePath(const std::string& folder, int kind, int pose, bool matte) {
  const char* name = foldKindName(kind);
  if (!name) return {};
  const char sep = folder.find('\\') != std::string::npos ? '\\' : '/';
  char nn[16];
  std::snprintf(nn, sizeof nn, "p%02d", pose);
  const char* part = matte ? "matte" : "ring";
  return folder + name + "_" + part + sep + name + "_" + nn + "_" + part + ".png";
}

// Copies a rectangle of a pose image, given in top-down coordinates, into a picture whose row 0 is
// the bottom row. Only the width is checked against the image, so the caller must keep y + h
// within its rows.
PicturePtr cropFoldPicture(const uint8_t* pixels, int x, int y, int w, int h, bool alphaOnly,
                           const std::string& source) {
  if (!pixels || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > kPoseW) return nullptr;
  auto pic = std::make_shared<Picture>();
  pic->width = w;
  pic->height = h;
  pic->stride = 4 * w;
  pic->isFloat = 0;
  pic->pixels.assign(std::size_t(w) * std::size_t(h) * 4, 0);
  for (int r = 0; r < h; ++r) {
    const uint8_t* src = pixels + (std::size_t(y + h - 1 - r) * kPoseW + std::size_t(x)) * 4;
    uint8_t* dst = pic->pixels.data() + std::size_t(r) * std::size_t(pic->stride);
    for (int c = 0; c < w; ++c, src += 4, dst += 4) {
      const uint8_t a = src[3];
      if (alphaOnly) {
        dst[0] = dst[1] = dst[2] = dst[3] = a;
      } else {
        // Colour is multiplied by alpha here: 200 at alpha 128 becomes 100.
        for (int k = 0; k < 3; ++k) dst[k] = uint8_t(std::lround(src[k] * a / 255.0));
        dst[3] = a;
      }
    }
  }
  pic->id = nextPictureId();
  pic->source = source;
  // The outline is made from the finished pixels, so this has to follow the loop above. Mattes go
  // without one.
  if (!alphaOnly) pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kFoldOutlineCells);
  return pic;
}

// Loads poses 0 to count - 2, so a count of 8 gives seven. The slot is marked loaded even when it
// ends up empty, which means tried without success rather than not tried yet.
FoldSlot loadFoldFrom(int kind, const std::string& folder) {
  FoldSlot slot;
  slot.loaded = true;
  const int count = foldAnimFrames(kind);
  for (int j = 0; j + 2 <= count; ++j) {
    const std::string ringPath = foldPosePath(folder, kind, j, false);
    const std::string mattePath = foldPosePath(folder, kind, j, true);
    const PosePixels ring = decodePose(ringPath);
    // The matte is not opened once the ring has failed, so a bad pose is reported once.
    const PosePixels matte = ring.empty() ? PosePixels() : decodePose(mattePath);
    if (ring.empty() || matte.empty()) {
      slot.poses.clear();  // one bad pose disables the whole kind
      break;
    }
    // The box starts inside out, and right stays -1 if no pixel has alpha.
    int left = kPoseW, right = -1, top = kPoseH, bottom = -1;
    bool hasMatte = false;
    for (int yy = 0; yy < kPoseH; ++yy) {
      const uint8_t* r = ring.data() + std::size_t(yy) * kPoseW * 4;
      const uint8_t* m = matte.data() + std::size_t(yy) * kPoseW * 4;
      for (int xx = 0; xx < kPoseW; ++xx) {
        const uint8_t ra = r[4 * xx + 3], ma = m[4 * xx + 3];
        // Matte alpha from 1 to 8 still widens the box below but does not count as having a matte.
        if (ma >= 9) hasMatte = true;
        if (ra == 0 && ma == 0) continue;
        left = std::min(left, xx);
        right = std::max(right, xx);
        top = std::min(top, yy);
        bottom = std::max(bottom, yy);
      }
    }
    // A fully transparent pose still needs a box that can be cropped: the centre pixel, which the
    // next step widens to 3 x 3.
    if (right < 0) left = right = kPoseW / 2, top = bottom = kPoseH / 2;
    left = std::max(left - 1, 0);
    right = std::min(right + 1, kPoseW - 1);
    top = std::max(top - 1, 0);
    bottom = std::min(bottom + 1, kPoseH - 1);
    const int w = right - left + 1, h = bottom - top + 1;
    FoldPose pose;
    // Ring and matte are cut with the same rectangle, so their pixels line up and one set of
    // bounds serves both.
    pose.ring = cropFoldPicture(ring.data(), left, top, w, h, false, ringPath);
    pose.matte = cropFoldPicture(matte.data(), left, top, w, h, true, mattePath);
    // The stored bounds count y from the bottom and exclude x1 and y1. Rows 100 to 199 from the
    // top become y0 = 340 and y1 = 440, which keeps the height of 100.
    pose.x0 = left;
    pose.x1 = right + 1;
    pose.y0 = kPoseH - 1 - bottom;
    pose.y1 = kPoseH - top;
    pose.hasMatte = hasMatte;
    slot.poses.push_back(std::move(pose));
  }
  // With no matte in the list, firstMatte stays equal to the number of poses, so check it before
  // using it as an index.
  slot.firstMatte = int32_t(slot.poses.size());
  for (std::size_t i = 0; i < slot.poses.size(); ++i) {
    if (slot.poses[i].hasMatte) {
      slot.firstMatte = int32_t(i);
      break;
    }
  }
  return slot;
}

FoldCache::FoldCache(std::function<std::string()> folder) : folder_(std::move(folder)) {}

// Loads a kind on its first request, while other threads asking for it wait. The reference points
// into the cache and must not outlive it; a kind out of range gets one shared empty slot.
const FoldSlot& FoldCache::get(int kind) {
  static const FoldSlot kNone{};
  if (kind < 0 || kind >= kFoldKinds) return kNone;
  const std::size_t k = std::size_t(kind);
  // An exception leaving call_once would leave the flag unset and the next call would load again,
  // which is why it is caught inside.
  std::call_once(once_[k], [&] {
    try {
      slots_[k] = loadFoldFrom(kind, folder_ ? folder_() : std::string());
    } catch (...) {
      // Never retried: the kind stays without poses and pieces show plainly.
      slots_[k] = FoldSlot{};
      slots_[k].loaded = true;
    }
  });
  return slots_[k];
}

// One cache serves the whole process. The asset folder is looked up at a kind's first load, not
// when the cache is built.
const FoldSlot& loadFold(int kind) {
  static FoldCache cache([] { return assetPath("folds"); });
  return cache.get(kind);
}

// Finds how much the fold must be enlarged for the matte of its last pose to cover the picture's
// ink, from 1 to 1.8. Pictures without 8-bit pixels at hand, and folds without a matte, get 1.
double foldFitScale(const std::vector<FoldPose>& poses, const PicturePtr& picture, int kind, double halfW, double mx,
                    double my, double u, double v, double s0) {
  if (!picture || picture->hostPixels || picture->isFloat || picture->pixels.empty() || poses.empty()) return 1;
  const Picture& pic = *picture;
  if (pic.width <= 0 || pic.height <= 0 || pic.pixels.size() < std::size_t(pic.stride) * std::size_t(pic.height))
    return 1;
  const FoldPose& last = poses.back();
  if (!last.matte) return 1;

  // The poses themselves are not in the key; kind stands for them, so a kind must always come with
  // the same poses.
  uint64_t key = uint64_t(pic.id) * 0x9e3779b97f4a7c15ull + uint64_t(int64_t(kind) + 1);
  for (double n : {halfW, mx, my, u, v, s0}) key = (key ^ bitsOf(n)) * 0x100000001b3ull;

  // The lock covers only the lookup and the store. Two threads may work out the same key at once,
  // but they store the same answer.
  static std::mutex mutex;
  static std::unordered_map<uint64_t, double> cache;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }

  // Ink cells: coarse cells whose centre pixel is at least half opaque.
  const int cell = std::max(1, (std::max(pic.width, pic.height) + 159) / 160);
  // Rounding up keeps the longer side within 160 cells: 1000 pixels give cells of 7 and 143 of
  // them, the last one partial.
  const int cw = (pic.width + cell - 1) / cell, ch = (pic.height + cell - 1) / cell;
  std::vector<int32_t> label(std::size_t(cw) * std::size_t(ch), -1);
  std::vector<uint8_t> ink(label.size(), 0);
  std::vector<float> cellX(label.size()), cellY(label.size());
  int inkCount = 0;
  for (int j = 0; j < ch; ++j) {
    for (int i = 0; i < cw; ++i) {
      // The centre of a partial last cell can fall outside the picture, hence the clamp.
      const int px = std::min(i * cell + cell / 2, pic.width - 1);
      const int py = std::min(j * cell + cell / 2, pic.height - 1);
      const std::size_t c = std::size_t(j) * std::size_t(cw) + std::size_t(i);
      ink[c] = pic.pixels[std::size_t(py) * std::size_t(pic.stride) + std::size_t(px) * 4 + 3] >= 128;
      cellX[c] = float(px + 0.5);
      cellY[c] = float(py + 0.5);
      inkCount += ink[c];
    }
  }
  // 4-connected components; only those with 0.2 % of the ink count.
  std::vector<std::vector<int32_t>> components;
  std::vector<int32_t> stack;
  for (std::size_t c0 = 0; c0 < ink.size(); ++c0) {
    if (!ink[c0] || label[c0] >= 0) continue;
    std::vector<int32_t> members;
    // Cells are labelled when pushed, not when popped, so none enters the stack twice. The
    // explicit stack also avoids deep recursion on large shapes.
    label[c0] = int32_t(components.size());
    stack.assign(1, int32_t(c0));
    while (!stack.empty()) {
      const int32_t c = stack.back();
      stack.pop_back();
      members.push_back(c);
      const int i = c % cw, j = c / cw;
      const int nb[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
      for (const auto& n : nb) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= cw || n[1] >= ch) continue;
        const int32_t d = n[1] * cw + n[0];
        if (!ink[std::size_t(d)] || label[std::size_t(d)] >= 0) continue;
        label[std::size_t(d)] = label[c0];
        stack.push_back(d);
      }
    }
    // With 10000 ink cells a component needs 20 to count, so stray specks can't decide the scale.
    if (double(members.size()) >= 0.002 * inkCount) components.push_back(std::move(members));
    else components.emplace_back();  // keeps labels aligned; empty means ignored
  }

  const Picture& matte = *last.matte;
  const double halfH = pic.height / (2 * v);
  // Gives the covered share of the worst component, so one letter left outside is not averaged
  // away by the rest. A picture without ink gives 1 and is not scaled.
  const auto coverage = [&](double z) {
    double worst = 1;
    for (const auto& members : components) {
      if (members.empty()) continue;
      int on = 0;
      for (int32_t c : members) {
        const double lx = cellX[std::size_t(c)] / u - halfW, ly = cellY[std::size_t(c)] / v - halfH;
        // Dividing by z shrinks the picture instead of growing the matte. 480 and 270 are the
        // centre of the pose image, and x0 and y0 move the point into the crop, whose rows also
        // run from the bottom.
        const double X = (lx - mx) * s0 / z + 480 - last.x0, Y = (ly - my) * s0 / z + 270 - last.y0;
        // Written as a negation so that NaN is skipped too, before the conversion to int.
        if (!(X >= 0 && Y >= 0 && X < matte.width && Y < matte.height)) continue;
        const std::size_t at = std::size_t(int(Y)) * std::size_t(matte.stride) + std::size_t(int(X)) * 4 + 3;
        on += matte.pixels[at] >= 128;
      }
      worst = std::min(worst, double(on) / double(members.size()));
    }
    return worst;
  };
  double scale = 1;
  // Coverage of 0.6 is enough to stay at 1, but an enlarged fold has to reach 0.7. Steps of 0.04
  // are tried from 1.04, and the first that fits wins; if none does, 1.8 stands.
  if (coverage(1) < 0.6) {
    scale = 1.8;
    for (int k = 1;; ++k) {
      const double z = 1 + 0.04 * k;
      if (!(z < 1.8)) break;
      if (coverage(z) >= 0.7) {
        scale = z;
        break;
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (cache.size() > 512) cache.clear();
  cache[key] = scale;
  return scale;
}

namespace {
constexpr std::size_t kTightBoxCacheEntries = 4096;
}  // namespace

// Replaces the given box with the extent where the edge distance is zero or less, found by
// sampling. The search starts outside the box, so the result can be larger as well as smaller.
void tightPieceBounds(const pk::PieceU& piece, const PicturePtr& picture, double& x0, double& x1, double& y0,
                      double& y1) {
  if (piece.tearWidth <= 0 && (!picture || piece.kind == 2)) return;

  // Besides the listed fields, everything else the edge distance reads and
  // the box itself go into the key, so different edges never share a box.
  uint64_t key = kHashStart;
  for (float f : {piece.halfW, piece.halfH, piece.margin, piece.outlineScale, piece.tearWidth, piece.noiseCell,
                  piece.edgeUnit, piece.picScaleX, piece.picScaleY, piece.curveAmount, piece.curveFrequency,
                  piece.curveAmplitude, piece.curveOctaves, piece.rimMargin, piece.rimCurve, piece.edgeReach})
    key = hashOn(key, f);
  for (int32_t i : {piece.seed, piece.kind, piece.flags}) key = hashOn(key, i);
  // Only the picture's id goes in, so a changed outline needs a new id or the old box comes back.
  key = hashOn(key, picture ? picture->id : int64_t(0));
  for (double d : {x0, x1, y0, y1}) key = hashOn(key, d);

  struct Box {
    double x0, x1, y0, y1;
  };
  static std::mutex mutex;
  static std::unordered_map<uint64_t, Box> cache;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = cache.find(key);
    if (it != cache.end()) {
      x0 = it->second.x0, x1 = it->second.x1, y0 = it->second.y0, y1 = it->second.y1;
      return;
    }
  }

  pk::PieceU q = piece;
  pk::OutlineDesc od{};
  // Without a usable outline the distance function is handed this single large value and a zeroed
  // description.
  static const float kNoField = 1e9f;
  const float* field = &kNoField;
  if (picture) {
    q.pictureSlot = std::max(q.pictureSlot, 0);  // the slot is only a flag to the distance
    if (const auto& o = picture->outline; o && o->valid && !o->field.empty()) {
      od = pk::OutlineDesc{o->cellsX, o->cellsY, o->valid, o->kind, o->originX, o->originY, o->cellSize,
                           o->invCellSize};
      field = o->field.data();
    }
  }
  const auto inside = [&](double x, double y) {
    return pieceEdgeDistance(q, field, od, float(x), float(y)) <= 0;
  };

  // A tear width of 5 starts the search 8 units outside the box on all four sides.
  const double g = piece.tearWidth + 3;
  const double L = x0 - g, R = x1 + g, B = y0 - g, T = y1 + g;
  const double inf = std::numeric_limits<double>::infinity();
  // Each side walks inwards on lines one unit apart; a line stops at the best
  // hit so far, since it can no longer improve on it.
  double left = inf, right = -inf, bottom = inf, top = -inf;
  for (double y = B; y <= T; y += 1) {
    for (double x = L; x <= R && x < left; x += 0.5)
      if (inside(x, y)) {
        left = x;
        break;
      }
    for (double x = R; x >= L && x > right; x -= 0.5)
      if (inside(x, y)) {
        right = x;
        break;
      }
  }
  // The rows above are a whole unit apart, too coarse for top and bottom, so columns are walked as
  // well in half-unit steps along y.
  for (double x = L; x <= R; x += 1) {
    for (double y = B; y <= T && y < bottom; y += 0.5)
      if (inside(x, y)) {
        bottom = y;
        break;
      }
    for (double y = T; y >= B && y > top; y -= 0.5)
      if (inside(x, y)) {
        top = y;
        break;
      }
  }
  // The box is cached even when nothing was found, which saves repeating the full search for the
  // same piece.
  Box box{x0, x1, y0, y1};
  if (left <= right && bottom <= top) box = Box{left, right, bottom, top};  // else nothing shows: keep the box

  std::lock_guard<std::mutex> lock(mutex);
  // Bounded like the fold scale cache above: a long session of edited pieces
  // would otherwise keep every box it ever measured.
  if (cache.size() >= kTightBoxCacheEntries) cache.clear();
  cache[key] = box;
  x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
}

}  // namespace deduv
