/*
 * Loads the pictures and step tables of the chapter transitions that are drawn from numbered frame
 * files. A kind is first turned into a slot number, which picks both its constant table and its
 * cache record. The loader then decodes a sheet and a matte for each frame, shrinks the mattes,
 * and crops, tints and premultiplies the sheets. Rows are flipped on the way, so files run
 * top-down and the finished pictures bottom-up. The cache runs the loader at most once a slot,
 * under one mutex, and hands out references that outlive the lock.
 */
#include "deduv/transition_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "deduv/asset_root.h"
#include "platform/picture_codec.h"

namespace deduv {

namespace {

constexpr int kFrameW = kTransitionFrameWidth;
constexpr int kFrameH = kTransitionFrameHeight;

// Steps whose zoom or position differ from 1.0 / 0.5 are listed per table.
constexpr TransitionTable makeTable(const char* folder, int32_t frameCount,
                                    const int32_t (&frames)[kTransitionSteps]) {
  TransitionTable t{folder, frameCount, {}, {}, {}};
  for (int i = 0; i < kTransitionSteps; ++i) {
    // Frame files are numbered from 1 to frameCount, so 0 and frameCount + 1 in a list name no
    // file. A list shorter than kTransitionSteps still compiles and leaves its last steps at 0.
    t.stepFrame[i] = frames[i];
    t.stepScale[i] = 1.0;
    t.stepOffsetX[i] = 0.5;
  }
  return t;
}

constexpr TransitionTable curtainTable() {
  TransitionTable t = makeTable(
      "curtain", 6, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 7});
  // Steps 18 to 24 all hold frame 6, so from step 20 on only the zoom and position change; step 25
  // moves to 7 and is back at 1.0 and 0.5.
  t.stepScale[20] = t.stepScale[21] = 1.22;
  t.stepScale[22] = t.stepScale[23] = t.stepScale[24] = 1.42;
  t.stepOffsetX[20] = t.stepOffsetX[21] = 0.489;
  t.stepOffsetX[22] = t.stepOffsetX[23] = t.stepOffsetX[24] = 0.479;
  return t;
}

constexpr TransitionTable edgeWipeTable() {
  TransitionTable t = makeTable(
      "edgewipe", 8, {0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6, 6, 6, 7, 7, 8, 8, 8, 8, 8, 8, 9});
  t.stepOffsetX[21] = t.stepOffsetX[22] = 0.605;
  t.stepOffsetX[23] = t.stepOffsetX[24] = 0.7285;
  return t;
}

constexpr TransitionTable centreTable() {
  TransitionTable t = makeTable(
      "center", 8, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 9});
  t.stepScale[23] = t.stepScale[24] = 2.02;
  return t;
}

constexpr TransitionTable edgeRollTable() {
  // Unlike the other tables, this one stays within 1 to 12, so each step has a frame file.
  return makeTable("edgerollfree", 12,
                   {1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9, 10, 10, 11, 11, 11, 12});
}

constexpr TransitionTable kCurtain = curtainTable();
constexpr TransitionTable kEdgeWipe = edgeWipeTable();
constexpr TransitionTable kCentre = centreTable();
constexpr TransitionTable kEdgeRoll = edgeRollTable();

// Slot of a kind in the cache, -1 for kinds without frames.
int recordIndex(int kind) {
  // These numbers index the cache's records and are repeated in transitionTable's switch and the
  // loader's centre test, so change them together. Two kinds share slot 2 and therefore one table
  // and one loaded record.
  switch (kind) {
    case kTransitionCurtain: return 0;
    case kTransitionEdgeWipe: return 1;
    case kTransitionCentrePunch:
    case kTransitionFlyThrough: return 2;
    case kTransitionEdgeRoll: return 3;
    default: return -1;
  }
}

using Pixels = std::vector<std::uint8_t>;

// Decodes to `channels`; empty unless the file is exactly w x h.
Pixels decodeSized(const std::string& path, int channels, int w, int h) {
  codec::DecodeOptions options;
  options.channels = channels;
  options.maxPixels = int64_t(w) * h;
  options.accept = codec::Accept::PngOnly;
  codec::Decoded px;
  std::string why;
  // The limit above counts pixels only, so a picture of the right area but another shape is caught
  // here. Missing, damaged and wrongly sized files all give the same empty result.
  if (!codec::decodeFile(path, options, &px, &why) || px.width != w || px.height != h) return {};
  return std::move(px.pixels);
}

// Half-size 8-bit picture of the file's colour channels (a grey file gives
// grey colour): rounded 2 x 2 means, alpha 255, rows bottom-up.
std::shared_ptr<Picture> halfPicture(const std::uint8_t* px, int channels, int w, int h, const std::string& source) {
  auto pic = std::make_shared<Picture>();
  // An odd last column or row is dropped.
  const int hw = w / 2, hh = h / 2;
  pic->width = hw;
  pic->height = hh;
  pic->stride = hw * 4;
  pic->pixels.resize(std::size_t(hw) * std::size_t(hh) * 4);
  const std::size_t srcStride = std::size_t(w) * std::size_t(channels);
  for (int r = 0; r < hh; ++r) {
    // Output row 0 takes the lowest source pair: with hh = 4 it averages source rows 6 and 7, and
    // row 3 averages rows 0 and 1.
    const std::uint8_t* top = px + std::size_t(2 * (hh - 1 - r)) * srcStride;
    const std::uint8_t* bottom = top + srcStride;
    std::uint8_t* out = pic->pixels.data() + std::size_t(r) * std::size_t(pic->stride);
    for (int x = 0; x < hw; ++x) {
      const std::size_t a = std::size_t(2 * x) * std::size_t(channels), b = a + std::size_t(channels);
      for (int c = 0; c < 3; ++c) {
        // One channel is repeated for all three colours; with four, the alpha is never read.
        const std::size_t k = std::size_t(std::min(c, channels - 1));
        // Adding 2 rounds halves up: 10, 10, 11, 11 sum to 42, and 44 / 4 gives 11.
        out[4 * x + c] = std::uint8_t((top[a + k] + top[b + k] + bottom[a + k] + bottom[b + k] + 2) / 4);
      }
      out[4 * x + 3] = 255;
    }
  }
  pic->id = nextPictureId();
  pic->source = source;
  return pic;
}

// Factors applied after the multiply by the texture, which alone could only darken.
struct Tint {
  double gain[3];
};

// The sheet picture cropped to the texels whose alpha is not 0, premultiplied
// and tinted by the sheet texture (when there is one). Empty when nothing shows.
void cropSheet(const std::uint8_t* px, const std::uint8_t* texture, const Tint& tint, const std::string& source,
               TransitionFrame& frame) {
  int minX = kFrameW, maxX = -1, minY = kFrameH, maxY = -1;
  for (int y = 0; y < kFrameH; ++y) {
    const std::uint8_t* row = px + std::size_t(y) * kFrameW * 4;
    for (int x = 0; x < kFrameW; ++x) {
      if (row[4 * x + 3] == 0) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = y;
    }
  }
  // The frame's sheet picture stays unset, but the caller still keeps the frame for its matte.
  if (maxX < 0) return;

  auto pic = std::make_shared<Picture>();
  pic->width = maxX - minX + 1;
  pic->height = maxY - minY + 1;
  pic->stride = pic->width * 4;
  pic->pixels.resize(std::size_t(pic->stride) * std::size_t(pic->height));
  for (int r = 0; r < pic->height; ++r) {
    const int y = maxY - r;  // stored bottom row first
    std::uint8_t* out = pic->pixels.data() + std::size_t(r) * std::size_t(pic->stride);
    for (int i = 0; i < pic->width; ++i) {
      const std::size_t at = std::size_t(y) * kFrameW + std::size_t(minX + i);
      const std::uint8_t* s = px + at * 4;
      const double a = s[3] / 255.0;
      for (int c = 0; c < 3; ++c) {
        double v = s[c];
        // The texture is read at the full-frame position, so cropping does not shift its pattern.
        // With a gain of 1.42903 a texel of about 178 leaves the colour nearly unchanged. The
        // clamp comes before the multiply by alpha, so no colour exceeds its alpha: a full 255 at
        // alpha 128 gives 128, not 183.
        if (texture) v = std::min(255.0, v * texture[at * 3 + std::size_t(c)] / 255.0 * tint.gain[c]);
        out[4 * i + c] = std::uint8_t(std::round(a * v));
      }
      out[4 * i + 3] = s[3];
    }
  }
  pic->id = nextPictureId();
  pic->source = source;
  frame.deduv = std::move(pic);
  frame.cropX = minX;
  // Counted from the bottom edge to match the row order: if the lowest visible row is the file's
  // last, this is 0.
  frame.cropY = kFrameH - 1 - maxY;
}

}  // namespace

bool isDeduvChapterTransition(int kind) { return recordIndex(kind) >= 0; }

const TransitionTable* transitionTable(int kind) {
  switch (recordIndex(kind)) {
    case 0: return &kCurtain;
    case 1: return &kEdgeWipe;
    case 2: return &kCentre;
    case 3: return &kEdgeRoll;
    default: return nullptr;
  }
}

TransitionTextures loadTransitionTextures(int kind, const std::string& root) {
  TransitionTextures out;
  const TransitionTable* table = transitionTable(kind);
  if (!table) return out;
  const bool centre = recordIndex(kind) == 2;

  const std::string transitions = assetPathIn(root, "transitions");
  // The path must end in its separator, which is reused here and relied on when names are
  // appended.
  const char sep = transitions.back();
  const std::string folder = transitions + table->folder + sep;
  const std::string texFolder = transitions + "tex" + sep;

  const Pixels texture =
      decodeSized(texFolder + (centre ? "center_texture.png" : "deduv_texture2.png"), 3, kFrameW, kFrameH);
  const Tint tint = centre ? Tint{{1.42903, 1.4281, 1.45601}} : Tint{{1.18771, 1.18601, 1.21563}};

  // The centre kinds use their colour texture as relief too; the others have a file of their own.
  if (centre) {
    if (!texture.empty()) out.relief = halfPicture(texture.data(), 3, kFrameW, kFrameH, "relief");
  } else if (const Pixels relief = decodeSized(texFolder + "deduv_texture2_relief.png", 3, kFrameW, kFrameH);
             !relief.empty()) {
    out.relief = halfPicture(relief.data(), 3, kFrameW, kFrameH, "relief");
  }

  if (kind == kTransitionCurtain) {
    const std::string maps = transitions + "maps_l4c" + sep;
    // The map is square, frame width both ways, unlike the other pictures.
    if (const Pixels map = decodeSized(maps + "displace2.png", 1, kFrameW, kFrameW); !map.empty())
      out.displace = halfPicture(map.data(), 1, kFrameW, kFrameW, "displace2");
  }

  for (int k = 1; k <= table->frameCount; ++k) {
    char number[16];
    std::snprintf(number, sizeof number, "p%02d", k);
    const std::string name = folder + table->folder + "_" + number;
    const std::string sheetPath = name + "_deduv.png", mattePath = name + "_mattes.png";
    const Pixels sheet = decodeSized(sheetPath, 4, kFrameW, kFrameH);
    const Pixels matte = sheet.empty() ? Pixels() : decodeSized(mattePath, 4, kFrameW, kFrameH);
    // Also true when the sheet failed, since the matte is then not decoded. Relief and
    // displacement stay loaded.
    if (matte.empty()) {
      out.frames.clear();  // a sequence with a gap is not shown at all
      break;
    }
    TransitionFrame frame;
    frame.matte = halfPicture(matte.data(), 4, kFrameW, kFrameH, mattePath);
    cropSheet(sheet.data(), texture.empty() ? nullptr : texture.data(), tint, sheetPath, frame);
    // Added even when the sheet is blank, so frames[k - 1] always belongs to file k.
    out.frames.push_back(std::move(frame));
  }
  return out;
}

TransitionTextureCache::TransitionTextureCache(std::function<std::string()> root) : root_(std::move(root)) {}

const TransitionTextures& TransitionTextureCache::get(int kind) {
  static const TransitionTextures empty;
  const int index = recordIndex(kind);
  if (index < 0) return empty;
  // Held for the whole load: the first caller pays, everyone else waits.
  std::lock_guard<std::mutex> lock(mutex_);
  TransitionTextures& record = records_[index];
  if (record.loaded) return record;
  // Set before loading, so a load that found nothing is not repeated.
  record.loaded = true;
  TransitionTextures fresh = loadTransitionTextures(kind, root_ ? root_() : std::string());
  // Moved field by field because the loader leaves its own loaded flag unset; assigning the whole
  // struct would lose the mark. A new field needs its own line here.
  record.frames = std::move(fresh.frames);
  record.relief = std::move(fresh.relief);
  record.displace = std::move(fresh.displace);
  return record;
}

const TransitionTextures& transitionTextures(int kind) {
  static TransitionTextureCache cache([] { return assetRoot(); });
  return cache.get(kind);
}

}  // namespace deduv
