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
#include "gpu/cuda_services.h"
#include "element/element_move.h"
#include "element/element_outline.h"
#include "element/element_params.h"
#include "element/element_presets.h"
#include "element/keyer.h"
#include "element/source_signature.h"
#include "render_dispatch.h"
#include "scene_base.h"

namespace {

struct TransitionSettings {
  int32_t kind = 0;  // 0 none, 1..7 the photographed folds
  double angle = 0;
  bool flipH = false, flipV = false;
};

const std::array<double, 3> kAutoDeduv = {1, 0.9803921568627, 0.956862745098};
const std::array<std::array<double, 3>, 11> kDeduvColors = {{
    kAutoDeduv,
    kAutoDeduv,  // Custom: replaced by the parameter
    {1, 1, 1},
    {0.9647, 0.9333, 0.8627},
    {0.9843, 0.8863, 0.4784},
    {0.9686, 0.7765, 0.8157},
    {0.7882, 0.8667, 0.949},
    {0.8118, 0.9098, 0.7686},
    {0.7882, 0.6549, 0.4863},
    {0.8235, 0.8235, 0.8157},
    {0.149, 0.149, 0.149},
}};

void setElementTransition(deduv::FlatFrame& frame, const TransitionSettings& tr, double deduvSize, int W,
                          double first) {
  if (tr.kind < 1 || tr.kind > 7 || frame.items.empty()) return;
  deduv::FlatItem& item = frame.items.front();
  item.enterAt = first;
  item.foldIn = tr.kind - 1;
  item.foldMode = 0;
  item.foldInPace = 5;
  item.foldRotation = tr.angle;
  item.foldFlipX = tr.flipH;
  item.foldFlipY = tr.flipV;
  item.foldSize = std::max(deduvSize, 0.0) * 1.4 * W;
}

void setElementDeduvColor(deduv::FlatFrame& frame, int choice, const OfxRGBColourD& custom) {
  std::array<double, 3> rgb = choice >= 0 && choice <= 10 ? kDeduvColors[size_t(choice)] : kAutoDeduv;
  if (choice == 1) rgb = {custom.r, custom.g, custom.b};
  for (deduv::FlatItem& item : frame.items) item.deduvColor = rgb;
}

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
    deduv_ = readElementDeduvGroup(*this);
    keyer_ = readElementKeyerGroup(*this);
    move_ = readElementMoveGroup(*this);
    transition_ = readElementTransitionGroup(*this);
    color_ = readElementColorGroup(*this);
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
    if (applyBuiltinPreset(*this, args, name)) return;
    frameHold().clear();
  }

 private:
  ElementSettings readElementSettings(double t) const {
    ElementSettings s;
    const ElementDeduvParams& p = deduv_;
    s.deduvSize = p.deduvSize->getValueAtTime(t);
    s.positionX = p.positionX->getValueAtTime(t);
    s.positionY = p.positionY->getValueAtTime(t);
    s.deduvAngle = p.deduvAngle->getValueAtTime(t);
    s.edgeThickness = p.edgeThickness->getValueAtTime(t);
    s.edgeRoughness = p.edgeRoughness->getValueAtTime(t);
    s.edgeWaviness = p.edgeWaviness->getValueAtTime(t);
    s.edgeSeed = int32_t(std::nearbyint(p.edgeRandomize->getValueAtTime(t) * 100.0));  // ties to even
    s.crinkle = p.deduvTexture->getValueAtTime(t) + 1;
    s.textureAmount = p.textureAmount->getValueAtTime(t);
    s.grain = p.grain->getValueAtTime(t);
    s.textureSize = p.textureSize->getValueAtTime(t);
    s.textureFlicker = p.textureFlicker->getValueAtTime(t);
    s.shadowStrength = p.shadowStrength->getValueAtTime(t);
    s.shadowAngle = p.shadowAngle->getValueAtTime(t);
    s.shadowDistance = p.shadowDistance->getValueAtTime(t);
    s.shadowBlur = p.shadowBlur->getValueAtTime(t);
    s.wiggle = p.wiggle->getValueAtTime(t);
    s.wander = p.wander->getValueAtTime(t);
    s.variation = p.variation->getValueAtTime(t);
    s.deduvStopMotion = p.deduvStopMotion->getValueAtTime(t);
    s.clipStopMotion = p.clipStopMotion->getValueAtTime(t);
    s.canvasMode = p.canvasMode->getValueAtTime(t);
    s.draft = p.draft->getValueAtTime(t);
    return s;
  }

  MoveSettings readMoveSettings(double t, const ElementSettings& e) const {
    MoveSettings m;
    m.moveIn = move_.moveIn->getValueAtTime(t);
    m.moveOut = move_.moveOut->getValueAtTime(t);
    m.moveTime = move_.moveTime->getValueAtTime(t);
    m.moveStopMotion = move_.moveStopMotion->getValueAtTime(t);
    m.canvasMode = e.canvasMode;
    m.positionX = e.positionX;
    m.positionY = e.positionY;
    m.deduvSize = e.deduvSize;
    return m;
  }

  KeySettings readKeySettings(double t) const {
    KeySettings k;
    k.mode = keyer_.keyer->getValueAtTime(t);
    const OfxRGBColourD c = keyer_.keyColor->getValueAtTime(t);
    k.keyColor = {c.r, c.g, c.b};
    k.gain = keyer_.screenGain->getValueAtTime(t);
    k.balance = keyer_.screenBalance->getValueAtTime(t);
    k.erode = keyer_.screenErode->getValueAtTime(t);
    return k;
  }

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

    deduv::FlatFrame frame = deduv::elementFlatFrame(settings, picture, W, H);
    double first = 0, last = 119;
    clipTimeSpan(this, outputClip_, first, last);
    TransitionSettings tr;
    tr.kind = transition_.transition->getValueAtTime(t);
    tr.angle = transition_.transitionAngle->getValueAtTime(t);
    tr.flipH = transition_.transitionFlipH->getValueAtTime(t);
    tr.flipV = transition_.transitionFlipV->getValueAtTime(t);
    setElementTransition(frame, tr, settings.deduvSize, W, first);
    setElementDeduvColor(frame, color_.deduvColorChoice->getValueAtTime(t), color_.customDeduvColor->getValueAtTime(t));

    // Keys only when the scene is really drawn: a held frame costs no key.
    const FrameHook hook = [&](deduv::SceneFrame& baked) {
      if (!picture || picture->hostPixels || picture->devicePixels) return true;
      if (!applyElementKeyer(ctx, *picture)) return false;
      for (int i = 0; i < baked.pictureCount && i < deduv::kSceneSlots; ++i)
        if (baked.pictures[size_t(i)].get() == picture.get()) baked.tables.pics[i] = picture->desc();
      return true;
    };
    renderFlatFrame(*this, args, *output, frame, 0, -1e30, hook);

    applyElementMove(args, first, last, *output, readMoveSettings(t, settings), fps, W, H);
  }

  // The element picture of source time s: its size, its outline (made or
  // reused) and an id that names the source content, the key and this
  // instance. Null when the source has no pixels.
  std::shared_ptr<deduv::Picture> makeElementPicture(KeyerContext& ctx, double s, uint64_t keyHash,
                                                     const OFX::RenderArguments& args) {
    ctx.image = fetchSource(s);
    if (!ctx.image) return nullptr;
    const OfxRectI b = ctx.image->getBounds();
    const int w = b.x2 - b.x1, h = b.y2 - b.y1;
    if (w < 1 || h < 1) return nullptr;
    auto picture = std::make_shared<deduv::Picture>();
    picture->isFloat = 1;
    picture->width = w;
    picture->height = h;
    picture->stride = 4 * w;
    uint64_t content = 0;
    if (!sourceSignature(static_cast<const float*>(ctx.image->getPixelData()), w, h, ctx.image->getRowBytes() / 4,
                         ctx.cuda, args.pCudaStream, content)) {
      diagLog("element t=%.1f: cuda source signature failed: %s", args.time, deduv::cu::lastError().c_str());
      throw OFX::Exception::Suite(kOfxStatFailed, "element cuda source signature failed");
    }
    const uint64_t words[2] = {keyHash, content};
    const uint64_t matteKey = deduv::fnv1a64(words, sizeof words, deduv::kHashStart);
    if (!outlines_.lookup(s, matteKey, w, h, picture->outline)) {
      if (applyElementKeyer(ctx, *picture)) picture->outline = elementOutline(outlines_, *picture, s, args, matteKey);
    }
    const uint64_t record[6] = {0x454C454Dull,
                                uint64_t(int64_t(std::nearbyint(s * 1000.0))),
                                uint64_t(w) * 100003ull + uint64_t(h),
                                keyHash,
                                content,
                                serial_};
    picture->id = int64_t(deduv::fnv1a64(record, sizeof record, deduv::kHashStart) | 1ull);
    picture->source = "Element source";
    return picture;
  }

  const uint64_t serial_;
  OFX::Clip* sourceClip_ = nullptr;
  ElementDeduvParams deduv_{};
  ElementKeyerParams keyer_{};
  ElementMoveParams move_{};
  ElementTransitionParams transition_{};
  ElementColorParams color_{};
  ElementOutlineCache outlines_;
};

}  // namespace

OFX::ImageEffect* createElementInstance(OfxImageEffectHandle handle) { return new ElementPlugin(handle); }

void describeElementParams(OFX::ImageEffectDescriptor& desc) { defineElementPage(desc); }
