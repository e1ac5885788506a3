// The text card's pictures, decoded once and shared, and the texture merge.
#include "macro/text_textures.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <utility>

#include "platform/picture_codec.h"
#include "text_common.h"

namespace macro {

namespace {

// Supplies the card's pictures as shared textures and merges one of them over the card.
// loadCardTexture keeps recently used pictures in a list ordered by use, while loadAnimSheet keeps
// a single sheet, decoded at most once; each has its own mutex. For drawing, mergeTextureLayer has
// textureLayerBlock turn a tool's evaluated inputs into merge parameters, bakes the texture for
// the backend and replaces the context's card with the result. Layers therefore stack in the order
// of the calls.
CardTexturePtr textureOf(const deduv::PicturePtr& pic) {
  auto tex = std::make_shared<CardTexture>();
  // Only 8-bit pictures are textures; a float one would be misread.
  if (pic && !pic->isFloat && pic->width > 0 && pic->height > 0) {
    tex->width = pic->width;
    tex->height = pic->height;
    tex->stride = pic->stride;
    tex->picture = pic;
  }
  return tex;
}

struct TextureCache {
  std::mutex mutex;
  std::list<std::pair<std::string, CardTexturePtr>> entries;  // most recent last
};

TextureCache& textureCache() {
  static TextureCache* cache = new TextureCache;  // lives past exit: pictures may hold device copies
  return *cache;
}

struct AnimSheet {
  std::mutex mutex;
  bool made = false;
  CardTexturePtr texture;
};

AnimSheet& animSheet() {
  static AnimSheet* sheet = new AnimSheet;
  return *sheet;
}

}  // namespace

std::string cardTexturePath(const std::string& macroFolder, const std::string& name) {
  return macroFolder + "/vellora-text-1.1.1/vellora_text/" + name;
}

CardTexturePtr loadCardTexture(const std::string& path) {
  TextureCache& c = textureCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
    if (it->first != path) continue;
    // splice moves the entry to the end without copying it, which marks it as the most recent. The
    // iterator stays valid but the loop returns at once.
    c.entries.splice(c.entries.end(), c.entries, it);
    return c.entries.back().second;
  }
  // Loaded under the lock, so callers racing for a new path share one decode.
  CardTexturePtr tex = textureOf(deduv::loadTexturePicture(path));
  // textureOf gives a texture object even when there is no usable picture, so a failed load is
  // stored too and is not tried again while its entry lasts.
  c.entries.emplace_back(path, tex);
  // The front is the entry unused for longest. Callers that still hold its shared pointer keep the
  // texture alive.
  if (c.entries.size() > kCardTextureCacheSize) c.entries.pop_front();
  return tex;
}

// Empties the list of card textures only; the animation sheet stays loaded.
void clearCardTextureCache() {
  TextureCache& c = textureCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.entries.clear();
}

CardTexturePtr loadAnimSheet(const std::string& path) {
  AnimSheet& s = animSheet();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.made) return s.texture;
  // Set before the decode, so a failure is remembered as well. Later calls return the first result
  // whatever path they pass.
  s.made = true;
  auto tex = std::make_shared<CardTexture>();
  codec::DecodeOptions options;
  options.channels = 4;
  options.maxPixels = kMaxAnimSheetPixels;
  codec::Decoded decoded;
  std::string error;
  if (codec::decodeFile(path, options, &decoded, &error) && decoded.width > 0 && decoded.height > 0) {
    auto pic = std::make_shared<deduv::Picture>();
    pic->width = decoded.width;
    pic->height = decoded.height;
    pic->stride = decoded.width * 4;
    pic->pixels.resize(size_t(pic->stride) * size_t(decoded.height));
    pic->id = deduv::nextPictureId();
    pic->source = path;
    for (int32_t row = 0; row < decoded.height; ++row) {
      // The file's last row becomes row 0.
      const uint8_t* in = decoded.pixels.data() + size_t(decoded.height - 1 - row) * size_t(pic->stride);
      uint8_t* out = pic->pixels.data() + size_t(row) * size_t(pic->stride);
      for (int32_t x = 0; x < decoded.width; ++x, in += 4, out += 4) {
        const uint32_t a = in[3];
        // Premultiplies the colour by alpha, with 127 added to round to the nearest step: 200 at
        // alpha 128 gives 25727 / 255 = 100. At alpha 255 the colour is unchanged.
        out[0] = uint8_t((in[0] * a + 127) / 255);
        out[1] = uint8_t((in[1] * a + 127) / 255);
        out[2] = uint8_t((in[2] * a + 127) / 255);
        out[3] = uint8_t(a);
      }
    }
    tex->width = pic->width;
    tex->height = pic->height;
    tex->stride = pic->stride;
    tex->picture = std::move(pic);
  }
  s.texture = tex;
  return tex;
}

deduv::RImgPtr bakeTexture(deduv::RigBackend& backend, const CardTexturePtr& texture) {
  if (!texture || texture->width < 1 || !texture->data()) {
    auto img = std::make_shared<deduv::RImg>();
    img->empty = true;
    return img;
  }
  // The texture's shared pointer goes along with the raw pixel address, so the backend can hold on
  // to the owner of that memory.
  return backend.bake(std::shared_ptr<const void>(texture), texture->data(), texture->width, texture->height,
                      texture->stride);
}

bool textureLayerBlock(LuaBridge& bridge, int32_t frameWidth, int32_t frameHeight, const std::string& tool,
                       const CardTexturePtr& texture, double gainFactor, int32_t applyMode, pk::RMergeU& u) {
  if (!texture || texture->width == 0) return false;
  const double blend = exprNumber(bridge, tool, "Blend", 0);
  // A blend of nearly zero would leave the card as it is, so the layer is skipped. u is untouched
  // on both early returns.
  if (std::fabs(blend) < 1e-6) return false;
  double cx = 0.5, cy = 0.5;
  // A failed read may have set one coordinate, so both go back to the middle.
  if (!exprPoint(bridge, tool, "Center", cx, cy)) cx = cy = 0.5;
  const double angle = exprNumber(bridge, tool, "Angle", 0) * kPi / 180;
  const double size = std::max(exprNumber(bridge, tool, "Size", 1), 1e-9);
  const double gain = exprNumber(bridge, tool, "Gain", 1) * gainFactor;
  const double edges = exprNumber(bridge, tool, "Edges", 0);

  u = pk::RMergeU{};
  // The centre is a fraction of the frame: 0.5 of 1920 becomes pixel 960.
  u.centreX = float(frameWidth * cx);
  u.centreY = float(frameHeight * cy);
  u.size = float(size);
  u.cosA = float(std::cos(angle));
  u.sinA = float(std::sin(angle));
  u.fgWidth = float(texture->width);
  u.fgHeight = float(texture->height);
  u.blend = float(blend);
  u.gain = float(gain);
  // Converting a double outside the int32_t range is undefined, so the value is first clamped to
  // 1e9 either way, which fits.
  u.edges = std::isfinite(edges) ? int32_t(std::clamp(edges, -1e9, 1e9)) : 0;
  u.op = pk::kOpIn;
  u.applyMode = applyMode;
  u.identity = 0;
  return true;
}

void mergeTextureLayer(TextureMergeContext& ctx, const std::string& tool, const CardTexturePtr& texture,
                       double gainFactor, int32_t applyMode) {
  if (!ctx.card) return;
  pk::RMergeU u;
  if (!textureLayerBlock(ctx.bridge, ctx.frameWidth, ctx.frameHeight, tool, texture, gainFactor, applyMode, u))
    return;
  const deduv::RImgPtr fg = bakeTexture(ctx.backend, texture);
  // The merge reads the current card, so it writes to a new image with the same box; ctx.card
  // changes only after the call.
  deduv::RImgPtr out = ctx.backend.makeImage(ctx.frameWidth, ctx.frameHeight, ctx.box.x0, ctx.box.y0,
                                             ctx.box.width(), ctx.box.height(), false);
  ctx.backend.merge(u, deduv::rigView(ctx.card), deduv::rigView(fg), deduv::rigView(static_cast<const deduv::RImg*>(nullptr)), *out);
  ctx.card = std::move(out);
}

}  // namespace macro
