/*
 * Loads paper and crease photos as square RGBA tiles and combines one of each into a texture of
 * two layers, paper first and crease second. deduvTexture looks in a small cache, then asks
 * loadDeduvTile for the tiles, which finds the file, decodes it and resamples it to kDeduvSide.
 * Both caches are shared by the process and have their own mutex. Misses are remembered too, so
 * the asset root and SL_PAPERS must be set before a name is first asked for.
 */
#include "film/document/deduv_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "deduv/asset_root.h"
#include "film/document/crease.h"
#include "platform/paths.h"
#include "platform/picture_codec.h"

namespace sl {

namespace {

// Counts finished two-layer textures. Dropping one from the cache frees it only when no caller
// still holds its shared pointer.
constexpr std::size_t kTexturesKept = 6;
constexpr std::size_t kLayerBytes = std::size_t(kDeduvSide) * kDeduvSide * 4;

// The neutral values of the two layers: what the renderer reads as "no deduv"
// and "no crease".
constexpr double kFlatDeduv = 170;
constexpr std::uint8_t kFlatCrease = 128;

// Entries are never removed. std::less<> lets find take a string_view without building a string.
struct TileCache {
  std::mutex mutex;
  std::map<std::string, DeduvPixels, std::less<>> tiles;  // null: known to be missing
};

TileCache& tileCache() {
  static TileCache cache;
  return cache;
}

// order holds each key of textures exactly once; the two must change together under the mutex.
struct TextureCache {
  std::mutex mutex;
  std::map<std::string, DeduvPixels> textures;
  std::deque<std::string> order;  // first stored first
};

TextureCache& textureCache() {
  static TextureCache cache;
  return cache;
}

// The sheet folder without its trailing separator; empty until an effect (or
// a tool's --resources) has set the asset root.
std::string sheetFolder() {
  if (deduv::assetRoot().empty()) return {};
  std::string folder = deduv::assetPath("sheet");
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

// Folders are tried in this order and the first readable picture wins, so SL_PAPERS overrides the
// sheet folder, and the fixed relative folders come last.
std::vector<std::string> searchFolders(bool creaseFolders) {
  std::vector<std::string> folders;
  const auto papers = platform::getEnv("SL_PAPERS");
  const bool havePapers = papers && !papers->empty();
  if (havePapers) folders.push_back(*papers);
  const std::string sheet = sheetFolder();
  if (creaseFolders) {
    if (havePapers) folders.push_back(*papers + "/crease");
    if (!sheet.empty()) folders.push_back(sheet + "/../tiles/crease");
    folders.insert(folders.end(), {"./../papers/crease", "./../Resources/tiles/crease", "./../../Resources/tiles/crease"});
  } else {
    if (!sheet.empty()) folders.push_back(sheet);
    folders.insert(folders.end(), {"./../papers", "./../Resources/sheet", "./../../Resources/sheet"});
  }
  return folders;
}

// Box average of the source's colour over each output pixel's share of it
// (one source pixel each when enlarging), times the gains; alpha 255.
std::vector<std::uint8_t> resampleTile(const codec::Decoded& photo, const float gain[3]) {
  const int w = photo.width, h = photo.height;
  std::vector<int> x0(kDeduvSide), x1(kDeduvSide);
  for (int x = 0; x < kDeduvSide; ++x) {
    x0[x] = int(std::int64_t(x) * w / kDeduvSide);
    // At least one source pixel per output pixel, so the count divided by below is never zero,
    // even when a small photo is enlarged.
    x1[x] = std::max(int(std::int64_t(x + 1) * w / kDeduvSide), x0[x] + 1);
  }
  std::vector<std::uint8_t> out(kLayerBytes);
  for (int y = 0; y < kDeduvSide; ++y) {
    const int y0 = int(std::int64_t(y) * h / kDeduvSide);
    const int y1 = std::max(int(std::int64_t(y + 1) * h / kDeduvSide), y0 + 1);
    for (int x = 0; x < kDeduvSide; ++x) {
      double sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* row = photo.pixels.data() + (std::size_t(sy) * w) * 4;
        for (int sx = x0[x]; sx < x1[x]; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += row[std::size_t(sx) * 4 + c];
      }
      const double count = double(y1 - y0) * (x1[x] - x0[x]);
      std::uint8_t* px = out.data() + (std::size_t(y) * kDeduvSide + x) * 4;
      // Gains can push past white: 210 times 1.22112 is about 256, held to 255 before the cast,
      // which drops the fraction.
      for (int c = 0; c < 3; ++c) px[c] = std::uint8_t(std::min(sum[c] / count * gain[c], 255.0));
      px[3] = 255;
    }
  }
  return out;
}

}  // namespace

const std::vector<DeduvInfo>& deduvTable() {
  static const std::vector<DeduvInfo> table = {
      // The white photo is a little grey; its gains bring it to a white page.
      {"white", "deduv_tile_default.png", {1.22112f, 1.21944f, 1.23745f}},
      {"canvas", "canvas_2048.png", {1, 1, 1}},
      {"card-stock", "card_stock_2_2048.png", {1, 1, 1}},
      {"construction", "construction_deduv_1_2048.png", {1, 1, 1}},
      {"copy", "copy_deduv_1_2048.png", {1, 1, 1}},
      {"copy-2", "copy_deduv_2_2048.png", {1, 1, 1}},
      {"heavy-brown", "heavy_brown_2048.png", {1, 1, 1}},
      {"kraft", "kraft_light_2048.png", {1, 1, 1}},
  };
  return table;
}

std::vector<std::string> deduvNames() {
  std::vector<std::string> names;
  for (const DeduvInfo& d : deduvTable()) names.emplace_back(d.name);
  return names;
}

// Returns false with a null tile when the name is unknown or no folder has a readable picture.
// side is set either way.
bool loadDeduvTile(std::string_view name, int& side, DeduvPixels& tile) {
  TileCache& cache = tileCache();
  // Held while decoding too: each photo is decoded once per process.
  std::lock_guard<std::mutex> lock(cache.mutex);
  side = kDeduvSide;
  if (const auto it = cache.tiles.find(name); it != cache.tiles.end()) {
    tile = it->second;
    return tile != nullptr;
  }
  const char* file = nullptr;
  float gain[3] = {1, 1, 1};
  bool creaseFolders = false;
  for (const DeduvInfo& d : deduvTable())
    if (name == d.name) {
      file = d.texture;
      std::copy(d.gain, d.gain + 3, gain);
      break;
    }
  // Creases are tried only after the deduv table, so a name in both would mean the deduv. Their
  // gains stay 1.
  if (!file) {
    if (const CreaseInfo* c = findCrease(name)) {
      file = c->texture;
      creaseFolders = c->inCreaseFolders != 0;
    }
  }
  DeduvPixels made;
  if (file) {
    codec::DecodeOptions options;
    options.channels = 4;
    options.maxPixels = kDeduvMaxPhotoPixels;
    options.accept = codec::Accept::PngOnly;
    for (const std::string& folder : searchFolders(creaseFolders)) {
      codec::Decoded photo;
      std::string error;
      // A missing or unreadable file isn't an error here; the next folder gets its turn.
      if (!codec::decodeFile(folder + "/" + file, options, &photo, &error) || photo.width < 1 || photo.height < 1)
        continue;
      made = std::make_shared<const std::vector<std::uint8_t>>(resampleTile(photo, gain));
      break;
    }
  }
  // Stored even when null, so a missing picture costs one search and not one per request.
  cache.tiles.emplace(std::string(name), made);
  tile = made;
  return made != nullptr;
}

// If only one of the two tiles loads, the other layer gets its neutral value. With neither, it
// returns false and leaves texture as it was.
bool deduvTexture(std::string_view deduv, double amount, std::string_view crease, int& side, DeduvPixels& texture) {
  side = kDeduvSide;
  const bool withDeduv = amount > 0;
  char keyText[256];
  // The amount is keyed to three decimals, so 0.5001 and 0.5004 share a texture. With no amount
  // the deduv name is left out, so all such requests for one crease share an entry.
  std::snprintf(keyText, sizeof keyText, "%.*s|%.3f|%.*s", withDeduv ? int(deduv.size()) : 0, deduv.data(),
                withDeduv ? amount : 0.0, int(crease.size()), crease.data());
  const std::string key = keyText;
  TextureCache& cache = textureCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (const auto it = cache.textures.find(key); it != cache.textures.end()) {
      texture = it->second;
      return true;
    }
  }

  // The cache lock is released by now, so building a texture doesn't block lookups of finished
  // ones.
  int tileSide = 0;
  DeduvPixels paper, creaseTile;
  const bool havePaper = withDeduv && loadDeduvTile(deduv, tileSide, paper);
  const bool haveCrease = !crease.empty() && loadDeduvTile(crease, tileSide, creaseTile);
  if (!havePaper && !haveCrease) return false;

  auto made = std::make_shared<std::vector<std::uint8_t>>(2 * kLayerBytes);
  std::uint8_t* paperLayer = made->data();
  std::uint8_t* creaseLayer = made->data() + kLayerBytes;
  const std::size_t pixels = std::size_t(kDeduvSide) * kDeduvSide;
  if (havePaper) {
    const std::uint8_t* src = paper->data();
    double mean[3] = {0, 0, 0};
    for (std::size_t i = 0; i < pixels; ++i)
      for (int c = 0; c < 3; ++c) mean[c] += src[i * 4 + c];
    // The mean is kept per channel, in 0 to 1, so raising the contrast keeps the paper's tint.
    for (double& m : mean) m = m / double(pixels) / 255.0;
    // Up to an amount of 1 the photo fades in at its own contrast; above 1
    // the contrast around its mean grows, to three times at 2.
    const double contrast = std::max(std::min(amount - 1, 1.0), 0.0) * 2 + 1;
    const double blend = std::min(amount, 1.0);
    for (std::size_t i = 0; i < pixels; ++i) {
      for (int c = 0; c < 3; ++c) {
        // For a pixel of 0.6 with mean 0.8: amount 0.5 gives 0.6 * 0.5 + 0.5 = 0.8, stored as 136;
        // amount 2 gives -0.2 * 3 + 0.8 = 0.2, stored as 34. Near amount 0 it nears 1, stored as
        // the neutral 170.
        const double v = std::max((src[i * 4 + c] / 255.0 - mean[c]) * contrast + mean[c], 0.0) * blend + (1 - blend);
        paperLayer[i * 4 + c] = std::uint8_t(std::min(std::lround(v * kFlatDeduv), 255L));
      }
      paperLayer[i * 4 + 3] = 255;
    }
  } else {
    for (std::size_t i = 0; i < pixels; ++i) {
      paperLayer[i * 4 + 0] = paperLayer[i * 4 + 1] = paperLayer[i * 4 + 2] = std::uint8_t(kFlatDeduv);
      paperLayer[i * 4 + 3] = 255;
    }
  }
  if (haveCrease) {
    // The crease is copied as it is; amount acts on the paper alone.
    std::copy(creaseTile->begin(), creaseTile->end(), creaseLayer);
  } else {
    for (std::size_t i = 0; i < pixels; ++i) {
      creaseLayer[i * 4 + 0] = creaseLayer[i * 4 + 1] = creaseLayer[i * 4 + 2] = kFlatCrease;
      creaseLayer[i * 4 + 3] = 255;
    }
  }

  texture = std::move(made);
  std::lock_guard<std::mutex> lock(cache.mutex);
  // Two threads that made the same texture: the later one replaces the entry
  // without a second place in the order, so at most six are ever held.
  const auto [it, inserted] = cache.textures.insert_or_assign(key, texture);
  if (inserted) {
    cache.order.push_back(key);
    // The entry stored first goes first, however recently it was used, since a hit doesn't change
    // the order.
    if (cache.order.size() > kTexturesKept) {
      cache.textures.erase(cache.order.front());
      cache.order.pop_front();
    }
  }
  return true;
}

}  // namespace sl
