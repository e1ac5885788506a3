// vellora-scene card: a stage card's pictures written as PNGs (straight
// alpha, the top row first), each through a temporary name.
#include "card_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "command_line.h"
#include "deduv/worker_pool.h"
#include "platform/command_line.h"
#include "platform/picture_codec.h"
#include "scene/card_content.h"
#include "scene/card_layer_key.h"
#include "scene/card_layers.h"
#include "scene/card_motions.h"
#include "scene/card_pictures.h"
#include "scene/card_stickers.h"
#include "scene/fields.h"
#include "picture_bytes.h"

namespace vellora_scene_tool {

namespace {

namespace fs = std::filesystem;

// The card's texture is drawn this many pixels across.
constexpr double kCardPixels = 1280;
// Piece pictures are drawn at this many pixels per sheet unit.
constexpr double kPieceDensity = 1600;

// Premultiplied RGBA, rows bottom-up, to a PNG.
bool writePremultiplied(const std::string& path, int width, int height, bool (*read)(const void*, std::size_t, float*),
                        const void* data) {
  // Four bytes a pixel with no padding between rows, which is the layout the output offsets below
  // count on.
  std::vector<uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float p[4];
      read(data, std::size_t(y) * std::size_t(width) + std::size_t(x), p);
      // The rows are turned over here: with a height of 3, source row 0 lands in output row 2 and
      // source row 2 in output row 0.
      uint8_t* o = rgba.data() + (std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4;
      const double a = std::clamp(double(p[3]), 0.0, 1.0);
      // Dividing by alpha undoes the premultiplication: a stored 0.25 at alpha 0.5 becomes 0.5,
      // byte 128. A clear pixel is written as black, which keeps the division away from zero, and
      // toByte clamps a colour larger than its alpha to 255.
      for (int c = 0; c < 3; ++c) o[c] = a > 0 ? toByte(p[c] / a) : 0;
      o[3] = toByte(a);
    }
  std::string error;
  if (!codec::writeOwnPngFile(kCardWriter, path, rgba.data(), width, height, 4, 8, &error)) {
    // The path goes in front only when the codec's message doesn't hold it already, so the line
    // names the file without repeating it.
    platform::cli::failed("vellora-scene", error.find(path) == std::string::npos ? path + ": " + error : error);
    return false;
  }
  platform::cli::printLine(stdout, "", path + ": " + std::to_string(width) + "x" + std::to_string(height));
  return true;
}

bool writePicture(const std::string& path, const deduv::PicturePtr& picture) {
  // A null, float or zero-sized picture is skipped and still counts as success: no file is written
  // for it and the exit status doesn't change.
  if (!picture || picture->isFloat || picture->width <= 0 || picture->height <= 0) return true;
  // The reader is a plain function pointer, so its lambda can't capture the picture; the pointer
  // travels through the void* argument instead. source lives on this stack frame, which outlasts
  // the call.
  struct Source {
    const deduv::Picture* p;
  } source{picture.get()};
  return writePremultiplied(
      path, picture->width, picture->height,
      [](const void* d, std::size_t i, float* out) {
        const deduv::Picture& p = *static_cast<const Source*>(d)->p;
        // The flat index is split into row and column because stride is in bytes and may be more
        // than width * 4. At width 10, index 23 is row 2, column 3.
        const std::size_t row = i / std::size_t(p.width), col = i % std::size_t(p.width);
        const uint8_t* q = p.pixels.data() + row * std::size_t(p.stride) + col * 4;
        for (int c = 0; c < 4; ++c) out[c] = q[c] / 255.0f;
        return true;
      },
      &source);
}

// pixels must hold width * height * 4 floats, premultiplied, bottom row first and without row
// padding, since the index is used directly.
bool writeBuffer(const std::string& path, const std::vector<float>& pixels, int width, int height) {
  return writePremultiplied(
      path, width, height,
      [](const void* d, std::size_t i, float* out) {
        const float* p = static_cast<const float*>(d) + i * 4;
        std::copy(p, p + 4, out);
        return true;
      },
      pixels.data());
}

// The card's flat frame drawn whole, as its layer set bakes it.
bool writeFrame(const std::string& path, const deduv::World& world, deduv::FlatFrame flat, double frameTime,
                int width, int height) {
  // flat came in by value, so stripping its look leaves the caller's frame as it was.
  deduv::stripSheetLook(flat);
  deduv::SceneFrame baked;
  baked.bake(flat, frameTime, world.fps, width, height);
  std::vector<float> pixels(std::size_t(width) * std::size_t(height) * 4, 0.0f);
  deduv::ImageWindow window;
  window.pixels = pixels.data();
  // The stride counts floats, four to a pixel, so the rows lie packed as writeBuffer reads them.
  window.x1 = width, window.y1 = height, window.stride = width * 4;
  baked.drawCpu(window, deduv::RenderRect{0, 0, width, height}, deduv::workerPool());
  return writeBuffer(path, pixels, width, height);
}

}  // namespace

bool isCardPictureName(const std::string& name) {
  if (name == "sticker.png" || name == "card.png") return true;
  // The number and the ending after a prefix: "layer-", then digits, then ".png" ...
  const auto numbered = [&](const std::string& prefix, std::size_t from, const std::string& ending) {
    // For "piece-12-face.png" the prefix ends at 6, the digits run to 8 and the rest must equal
    // "-face.png" exactly. "layer-.png" fails for want of a digit and "layer-3.png.bak" for its
    // longer ending.
    if (name.compare(from, prefix.size(), prefix) != 0) return std::string::npos;
    std::size_t at = from + prefix.size();
    const std::size_t start = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
    return at > start && name.compare(at, std::string::npos, ending) == 0 ? at : std::string::npos;
  };
  return numbered("layer-", 0, ".png") != std::string::npos ||
         numbered("piece-", 0, "-backing.png") != std::string::npos ||
         numbered("piece-", 0, "-face.png") != std::string::npos;
}

int writeCardPictures(const deduv::World& world, const std::string& name, double time, const std::string& folder) {
  // Stays -1 when there is no stage or no card matches. The search doesn't stop at a match, so of
  // two cards with one name the later is drawn.
  int index = -1;
  if (world.stage)
    for (std::size_t k = 0; k < world.stage->cards.size(); ++k)
      if (world.stage->cards[k].name == name) index = int(k);
  if (index < 0) {
    std::string names;
    if (world.stage)
      for (const deduv::StageCard& c : world.stage->cards) names += (names.empty() ? "" : ", ") + c.name;
    return usageMistake("no stage card called \"" + name + "\" (" +
                        (names.empty() ? "the scene has no stage cards" : names) + ")");
  }
  const deduv::StageCard& card = world.stage->cards[std::size_t(index)];
  // create_directories returns false for a folder that already exists, so its result isn't used;
  // what counts is whether a folder stands there afterwards.
  std::error_code error;
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error))
    return platform::cli::failed("vellora-scene", "can't make the folder " + folder +
                                                      (error ? ": " + error.message() : ": something else stands there"));
  const auto in = [&](const std::string& file) { return (fs::path(folder) / file).string(); };
  // -1 means that no part of the card moves; the poseT >= 0 test further down relies on it.
  const double poseT = deduv::cardMovesParts(card) ? deduv::poseTime(time) : -1;
  // Seconds become host frames, 2 s at 24 fps being frame 48. Without boil each time gives frame
  // 0.
  const double frameTime = world.stage->boil ? time * world.fps : 0;
  const double hw = card.boundsHalfWidth, hh = card.boundsHalfHeight;
  // The inner call is made only for its scale, which multiplies the 1280 asked of the outer one: a
  // scale of 0.5 would ask for 640.
  const deduv::CardTextureSize size = deduv::cardTextureSize(hw, hh, kCardPixels * deduv::cardTextureSize(hw, hh, 1).scale);
  const bool printed = card.deduv == "printed";
  // Each write stands before "&& ok", so it still runs after an earlier one has failed, and one
  // failure is enough to make the exit status 1.
  bool ok = true;

  // The sticker, and the card as its layer set bakes it.
  double sw = 0, sh = 0;
  const deduv::PicturePtr sticker = deduv::makeStickerPicture(world, card, sw, sh, poseT);
  ok = writePicture(in("sticker.png"), sticker) && ok;
  // The card's world without its pieces: the frames made from it are the ground that layers are
  // added to, here and for layer-0.png below.
  auto empty = deduv::cardContentWorld(world, {}, card.boundsCentreX, card.boundsCentreY, size.scale);
  deduv::FlatFrame flat = deduv::cardFlatFrame(*empty, frameTime, world.fps, size.width, size.height, false);
  const double aspect = double(size.width) / size.height;
  std::vector<int> indices;
  if (deduv::cardSplitsMovingParts(card)) {
    // A run of unmoving pieces, then each moving one alone.
    std::vector<bool> moving(card.pieces.size(), false);
    // A motion with no part name, or with an index outside the card's pieces, marks no piece as
    // moving.
    for (const deduv::CardMotion& m : card.motions)
      if (!m.part.empty() && m.partIndex >= 0 && std::size_t(m.partIndex) < card.pieces.size())
        moving[std::size_t(m.partIndex)] = true;
    std::vector<int> unmoving;
    for (std::size_t u = 0; u < card.pieces.size(); ++u)
      if (!moving[u]) unmoving.push_back(int(u));
    deduv::StickerLayerBuilder builder{card, 2 * hw * 1.06, 2 * hh * 1.06, world, unmoving, printed,
                                       size.width, size.height, index, flat, indices};
    std::vector<int> run;
    for (std::size_t u = 0; u < card.pieces.size(); ++u) {
      if (!moving[u]) {
        run.push_back(int(u));
        continue;
      }
      // The waiting run goes in before the moving piece, which keeps the pieces in their order.
      // Pieces 0, 1 and 3 still with 2 moving give the layers {0, 1}, {2}, {3}. If piece 0 moves,
      // an empty run is added first, so the first layer is a run and not a moving piece.
      if (!run.empty() || indices.empty()) builder.addLayer(run, -1, indices.empty());
      run.clear();
      builder.addLayer({int(u)}, int(u), false);
    }
    // Adds the still pieces after the last moving one, and gives a card without pieces its one
    // layer.
    if (!run.empty() || indices.empty()) builder.addLayer(run, -1, indices.empty());
    for (std::size_t k = 0; k < flat.items.size(); ++k)
      ok = writePicture(in("layer-" + std::to_string(k) + ".png"), flat.items[k].picture) && ok;
  } else if (printed || card.deduv == "sticker" || deduv::isScreenTextCard(world, card)) {
    deduv::FlatItem item;
    item.picture = sticker;
    item.x = card.boundsCentreX + 0.5;
    // Places are fractions of the texture from its corner, so 0.5 moves the origin from the
    // centre, and y is scaled by the aspect: at 1280x640 a centre of 0.1 becomes 0.1 * 2 + 0.5 =
    // 0.7.
    item.y = card.boundsCentreY * aspect + 0.5;
    item.size = std::max(sw, sh) * aspect;
    item.kind = printed || deduv::isScreenTextCard(world, card) ? 1 : 0;
    item.edgeScale = item.kind == 1 ? 0 : 1;
    item.lift = 0.5;
    // Depends only on the card's place in the stage, so repeated runs agree and cards differ:
    // index 2 gives 69.
    item.seed = 31 * index + 7;
    if (deduv::isScreenTextCard(world, card)) {
      item.noDeduv = item.bare = true;
      item.lift = 0;
    }
    flat.items.push_back(item);
  } else {
    auto content = deduv::cardContentWorld(world, card.pieces, card.boundsCentreX, card.boundsCentreY, size.scale);
    flat = deduv::cardFlatFrame(*content, frameTime, world.fps, size.width, size.height, false);
    // Needs the frame that holds the pieces, so it comes after flat is replaced.
    if (poseT >= 0) deduv::applyCardMotions(flat, card, poseT);
  }
  ok = writeFrame(in("card.png"), world, flat, frameTime, size.width, size.height) && ok;

  // The layers the card would get as a sticker with nothing moving: the
  // unmoving run over its cream backing.
  if (!deduv::cardSplitsMovingParts(card) && !card.pieces.empty()) {
    std::vector<int> all(card.pieces.size());
    for (std::size_t u = 0; u < all.size(); ++u) all[u] = int(u);
    deduv::FlatFrame layered = deduv::cardFlatFrame(*empty, frameTime, world.fps, size.width, size.height, false);
    std::vector<int> layerIndices;
    deduv::StickerLayerBuilder builder{card, 2 * hw * 1.06, 2 * hh * 1.06, world, all, printed,
                                       size.width, size.height, index, layered, layerIndices};
    builder.addLayer(all, -1, true);
    // The splitting branch writes this name too, but the two conditions exclude each other, so
    // neither overwrites the other's picture.
    ok = writePicture(in("layer-0.png"), layered.items[0].picture) && ok;
  }

  // Every piece's backing and face.
  const double border = (card.deduv == "printed" || card.deduv == "sticker") ? 2 * hh * 0.022 : 0;
  for (std::size_t u = 0; u < card.pieces.size(); ++u) {
    deduv::PiecePicturePair pair;
    // A piece without a picture pair is passed over and doesn't count as a failure.
    if (!deduv::piecePicturePairCached(world, card, int(u), kPieceDensity, frameTime, border, pair)) continue;
    ok = writePicture(in("piece-" + std::to_string(u) + "-backing.png"), pair.pictures[0]) && ok;
    ok = writePicture(in("piece-" + std::to_string(u) + "-face.png"), pair.pictures[1]) && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace vellora_scene_tool
