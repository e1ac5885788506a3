// Vellora's instance: settings, source time, the keyed element picture with
// its outline, the flat frame through the common scene render, then the move.
#include "element/element_effect.h"

#include <atomic>
#include <cmath>
#include <memory>

#include "clip_prefs.h"
#include "deduv/element_settings.h"
#include "deduv/flat_frame.h"
#include "deduv/maths.h"
#include "diagnostics.h"
#include "house/panel.h"
#include "element/element_move.h"
#include "element/element_outline.h"
#include "element/element_params.h"
#include "element/element_presets.h"
#include "element/element_render.h"
#include "element/keyer.h"
#include "render_dispatch.h"
#include "scene_base.h"

namespace {

std::atomic<uint64_t> g_instanceSerial{0};

// What the keyer step needs during one render.
struct KeyerContext {
  OFX::Clip* source = nullptr;
  std::unique_ptr<OFX::Image> image;
  double sourceTime = 0;
  const OFX::RenderArguments* args = nullptr;
  bool cuda = false;
  KeySettings settings;
  KeyBuffers buffers;
};

class ElementPlugin : public SceneBase {
 public:
  explicit ElementPlugin(OfxImageEffectHandle handle)
      : SceneBase(handle, 1), serial_(g_instanceSerial.fetch_add(1) + 1) {
    liveInstanceCounts().e.fetch_add(1);
    outputClip_ = fetchClip(kOfxImageEffectOutputClipName);
    sourceClip_ = fetchClip(kOfxImageEffectSimpleSourceClipName);
    h_ = readElementHandles(*this);
    house_.attach();
  }

  ~ElementPlugin() override { liveInstanceCounts().e.fetch_sub(1); }

  deduv::FlatFrame buildScene(double, int) override { return deduv::FlatFrame{}; }
  std::string statusText(int) override { return std::string(); }
  bool overlayActive(const OFX::InteractArgs&) override { return false; }

  void render(const OFX::RenderArguments& args) override {
    timedRender("element", args, [&] { renderElement(args); });
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::Premultiplied, *this, prefs);
  }

  void getFramesNeeded(const OFX::FramesNeededArguments& args, OFX::FramesNeededSetter& frames) override {
    const double s = sourceTime(args.time, readElementSettings(args.time));
    frames.setFramesNeeded(*sourceClip_, OfxRangeD{s, s});
  }

  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    if (house_.changedParam(args, name, [&] { return applyBuiltinPreset(*this, args, name); })) return;
    frameHold().clear();
  }

 private:
  ElementSettings readElementSettings(double t) const { return ::readElementSettings(h_.deduv, t); }
  KeySettings readKeySettings(double t) const { return ::readKeySettings(h_.keyer, t); }

  // The source frame shown at output time t: held for Clip Stop Motion frames.
  double sourceTime(double t, const ElementSettings& settings) {
    const double fps = clipFrameRate(sourceClip_, this);
    return clampToClipRange(sourceClip_, deduv::stopMotionTime(t, fps, settings.clipStopMotion));
  }

  std::unique_ptr<OFX::Image> fetchSource(double s) {
    std::unique_ptr<OFX::Image> image(sourceClip_->fetchImage(s));
    renderFlags |= kFlagSourceFetched;
    if (image && !checkRgbaFloat(image.get()))
      throw OFX::Exception::Suite(kOfxStatErrImageFormat, "source is not float RGBA");
    return image;
  }

  // Points the picture at the source's pixels, keyed when keying is on.
  bool applyElementKeyer(KeyerContext& ctx, deduv::Picture& picture) {
    if (!ctx.image) ctx.image = fetchSource(ctx.sourceTime);
    if (!ctx.image) return false;
    const OfxRectI b = ctx.image->getBounds();
    const int w = b.x2 - b.x1, h = b.y2 - b.y1;
    if (w != picture.width || h != picture.height) {
      diagLog("element t=%.1f: source %dx%d, picture %dx%d (size changed since the outline was made)",
              ctx.args->time, w, h, picture.width, picture.height);
      return false;
    }
    const int stride = ctx.image->getRowBytes() / 4;
    void* pixels = ctx.image->getPixelData();
    picture.stride = stride;
    if (ctx.cuda) {
      picture.devicePixels = pixels;
      picture.hostPixels = nullptr;
    } else {
      picture.hostPixels = pixels;
    }
    if (ctx.settings.mode == 0) return true;
    const pkk::KeyerU u = keyParams(ctx.settings, picture.width);
    const float* out = runKeyer(ctx.buffers, u, static_cast<const float*>(pixels), w, h, stride, ctx.cuda,
                                ctx.args->pCudaStream);
    if (!out) {
      diagLog("element t=%.1f: keyer failed", ctx.args->time);
      return false;
    }
    picture.stride = 4 * picture.width;
    if (ctx.cuda) {
      picture.devicePixels = const_cast<float*>(out);
    } else {
      picture.hostPixels = out;
      picture.devicePixels = nullptr;
    }
    return true;
  }

  void renderElement(const OFX::RenderArguments& args) {
    const double t = args.time;
    writeRanges(this, "element", t, outputClip_, sourceClip_);
    std::unique_ptr<OFX::Image> output(outputClip_->fetchImage(t));
    if (!output) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(output.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");

    const ElementSettings settings = readElementSettings(t);
    const double fps = clipFrameRate(sourceClip_, this);
    int W = 0, H = 0;
    renderPixelSize(outputClip_, args, output.get(), W, H);
    const double s = sourceTime(t, settings);

    KeyerContext ctx;
    ctx.source = sourceClip_;
    ctx.sourceTime = s;
    ctx.args = &args;
    ctx.cuda = args.isEnabledCudaRender;
    ctx.settings = readKeySettings(t);
    const uint64_t keyHash = keySettingsHash(ctx.settings);

    std::shared_ptr<deduv::Picture> picture;
    if (sourceClip_->isConnected()) picture = makeElementPicture(ctx, s, keyHash, args);

    // Keys only when the scene is really drawn: a held frame costs no key.
    const FrameHook hook = [&](deduv::SceneFrame& baked) {
      if (!picture || picture->hostPixels || picture->devicePixels) return true;
      if (!applyElementKeyer(ctx, *picture)) return false;
      for (int i = 0; i < baked.pictureCount && i < deduv::kSceneSlots; ++i)
        if (baked.pictures[size_t(i)].get() == picture.get()) baked.tables.pics[i] = picture->desc();
      return true;
    };
    renderElementScene(*this, args, *output, h_, settings, picture, fps, W, H, hook);
  }

  // The element picture of source time s: its size, its outline (made or
  // reused) and an id that names the source time, size, key and this
  // instance. While the outline of s can be reused, the source is not
  // fetched here: the hook fetches it only when the frame is really drawn,
  // so a held frame costs no fetch. Null when the source has no pixels.
  std::shared_ptr<deduv::Picture> makeElementPicture(KeyerContext& ctx, double s, uint64_t keyHash,
                                                     const OFX::RenderArguments& args) {
    int w = 0, h = 0;
    deduv::OutlinePtr outline;
    const SourceSize expected = expectedSourceSize(s, args);
    const bool reused = outlines_.lookup(s, keyHash, expected.width, expected.height, outline);
    if (reused) {
      w = expected.width;
      h = expected.height;
    } else {
      ctx.image = fetchSource(s);
      if (!ctx.image) return nullptr;
      const OfxRectI b = ctx.image->getBounds();
      w = b.x2 - b.x1;
      h = b.y2 - b.y1;
    }
    if (w < 1 || h < 1) return nullptr;
    auto picture = std::make_shared<deduv::Picture>();
    picture->isFloat = 1;
    picture->width = w;
    picture->height = h;
    picture->stride = 4 * w;
    if (reused) {
      picture->outline = std::move(outline);
    } else if (applyElementKeyer(ctx, *picture)) {
      picture->outline = elementOutline(outlines_, *picture, s, args, keyHash);
    }
    const uint64_t record[5] = {0x454C454Dull, uint64_t(int64_t(std::nearbyint(s * 1000.0))),
                                uint64_t(w) * 100003ull + uint64_t(h), keyHash, serial_};
    picture->id = int64_t(deduv::fnv1a64(record, sizeof record, deduv::kHashStart) | 1ull);
    picture->source = "Element source";
    return picture;
  }

  // The source frame's size at s as the host will hand it: its region of
  // definition at the render scale; 0 x 0 when the host cannot say.
  struct SourceSize {
    int width = 0, height = 0;
  };
  SourceSize expectedSourceSize(double s, const OFX::RenderArguments& args) const {
    OfxRectD rod{0, 0, 0, 0};
    try {
      rod = sourceClip_->getRegionOfDefinition(s);
    } catch (...) {
      return {};
    }
    return {int(std::floor((rod.x2 - rod.x1) * args.renderScale.x + 0.5)),
            int(std::floor((rod.y2 - rod.y1) * args.renderScale.y + 0.5))};
  }

  const uint64_t serial_;
  OFX::Clip* sourceClip_ = nullptr;
  ElementHandles h_{};
  house::HouseInstance house_{*this, house::elementHouseSpec(), &house::elementPresetStore()};
  ElementOutlineCache outlines_;
};

}  // namespace

OFX::ImageEffect* createElementInstance(OfxImageEffectHandle handle) { return new ElementPlugin(handle); }

void describeElementParams(OFX::ImageEffectDescriptor& desc) { defineElementPage(desc); }
