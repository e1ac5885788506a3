// Vellora Canvas Move: the transition clock, the settings from the page and
// the environment, and the draw on the CPU rows or the GPU launcher.
#include "canvasmove/canvas_move_effect.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "camera/image_views.h"
#include "deduv/camera.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "gpu/camera_draw.h"
#include "gpu/cuda_services.h"
#include "house/panel.h"
#include "house/params.h"
#include "param_helpers.h"
#include "registry.h"
#include "render_dispatch.h"

namespace {

// Both the definitions and the fetches use these constants. Saved projects hold the text, so it
// must not change.
const char* const kLayer = "layer";
const char* const kDirection = "direction";
const char* const kMove = "move";
const char* const kTravel = "travel";
const char* const kSwingAngle = "swingAngle";
const char* const kEaseMode = "easeMode";
const char* const kBounce = "bounce";
const char* const kMotionBlur = "motionBlur";
const char* const kBlurAmount = "blurAmount";
const char* const kMoveStyle = "moveStyle";
const char* const kFramesHeld = "framesHeld";
const char* const kDraft = "draft";
// Environment variable that overrides the sample count. readSettings looks it up on each render,
// and it has no control on the page.
const char* const kSamplesVariable = "VELLORA_CM_SAMPLES";

// Sits next to the camera effect's 19 in renderCounters; the two must stay different to keep the
// counts apart.
constexpr int kCanvasMoveGpuCounter = 20;

// A transition between two clips. transitionClock turns the host's progress into a position in
// frames, readSettings collects the controls, and renderCanvasMove packs both into one block that
// the GPU launcher or the CPU rows draw from.
class CanvasMovePlugin : public OFX::ImageEffect {
 public:
  explicit CanvasMovePlugin(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {
    liveInstanceCounts().m.fetch_add(1);
    locateResources();
    outputClip_ = fetchClip(kOfxImageEffectOutputClipName);
    fromClip_ = fetchClip(kOfxImageEffectTransitionSourceFromClipName);
    toClip_ = fetchClip(kOfxImageEffectTransitionSourceToClipName);
    // The standard OFX transition parameter, which the host drives from 0 to 1 over the move. This
    // class only reads it.
    transition_ = fetchDoubleParam(kOfxImageEffectTransitionParamName);
    direction_ = fetchChoiceParam(kDirection);
    layer_ = fetchChoiceParam(kLayer);
    move_ = fetchChoiceParam(kMove);
    easeMode_ = fetchChoiceParam(kEaseMode);
    moveStyle_ = fetchChoiceParam(kMoveStyle);
    travel_ = fetchDoubleParam(kTravel);
    swingAngle_ = fetchDoubleParam(kSwingAngle);
    bounce_ = fetchDoubleParam(kBounce);
    blurAmount_ = fetchDoubleParam(kBlurAmount);
    draft_ = fetchBooleanParam(kDraft);
    motionBlur_ = fetchBooleanParam(kMotionBlur);
    framesHeld_ = fetchIntParam(kFramesHeld);
    house_.attach();
  }

  ~CanvasMovePlugin() override { liveInstanceCounts().m.fetch_sub(1); }

  void render(const OFX::RenderArguments& args) override {
    timedRender("canvasmove", args, [&] { renderCanvasMove(args); });
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    prefs.setOutputFrameVarying(true);
    // Declares that the colours written are already multiplied by their alpha, so the host
    // composites them without multiplying again.
    prefs.setOutputPremultiplication(OFX::eImagePreMultiplied);
  }

  // Only the house reacts: every render reads the parameters afresh.
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    house_.changedParam(args, name);
  }

  // Position t in the move and its length n, both in frames.
  void transitionClock(double time, double& t, double& n) {
    double dur = 0;
    try {
      dur = getEffectDuration();
    } catch (...) {
      dur = 0;
    }
    // Written as a negated range test so that NaN, which fails every comparison, also lands on 24,
    // along with zero, negative and absurdly large durations.
    if (!(dur >= 1 && dur < 1e7)) dur = 24;
    const double progress = transition_->getValueAtTime(time);
    // The number of steps from the first frame to the last: 24 frames give 23. The floor of 1
    // keeps a one-frame transition from having a length of zero.
    n = std::max(dur - 1, 1.0);
    // Taking off half a frame centres the clock. With 24 frames, progress 0.5 gives 11.5, the
    // middle of 0 to 23, while progress 0 gives -0.5 and progress 1 gives 23.5, which the next
    // line pulls back to 0 and 23.
    t = progress * dur - 0.5;
    // NaN is handled first because std::clamp would hand it straight back.
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, n);
    if (debugSwitches().ranges)
      diagLog("canvasmove clock t=%.3f progress=%.6f dur=%.3f tl=%.4f N=%.1f", time, progress, dur, t, n);
  }

 private:
  // A null clip and a host exception both count as not connected, so a true result also means the
  // pointer can be used.
  static bool connected(OFX::Clip* clip) {
    try {
      return clip && clip->isConnected();
    } catch (...) {
      return false;
    }
  }

  deduv::CanvasMoveSettings readSettings(double t) const {
    deduv::CanvasMoveSettings s;
    s.draft = draft_->getValueAtTime(t);
    s.layer = layer_->getValueAtTime(t);
    s.direction = direction_->getValueAtTime(t);
    s.move = move_->getValueAtTime(t);
    s.travel = travel_->getValueAtTime(t);
    s.swingAngle = swingAngle_->getValueAtTime(t);
    s.easeMode = easeMode_->getValueAtTime(t);
    s.bounce = bounce_->getValueAtTime(t);
    s.motionBlur = motionBlur_->getValueAtTime(t);
    s.blurAmount = blurAmount_->getValueAtTime(t);
    s.moveStyle = moveStyle_->getValueAtTime(t);
    s.framesHeld = static_cast<double>(framesHeld_->getValueAtTime(t));
    // s.samples still holds the struct's default when it is passed in, so that default survives if
    // the variable is not set.
    s.samples = canvasMoveSamples(std::getenv(kSamplesVariable), s.samples);
    return s;
  }

  void renderCanvasMove(const OFX::RenderArguments& args) {
    writeRanges(this, "canvasmove", args.time, outputClip_, fromClip_);
    std::unique_ptr<OFX::Image> out(outputClip_->fetchImage(args.time));
    if (!out) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(out.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");

    // A missing side shows the other: the move then slides one shot onto itself.
    const bool fromConnected = connected(fromClip_);
    std::unique_ptr<OFX::Image> from, to;
    if (fromConnected) from.reset(fromClip_->fetchImage(args.time));
    if (connected(toClip_)) to.reset(toClip_->fetchImage(args.time));
    // Past this line at least one side has an image, so at most one of the two fetches below runs,
    // and it uses the clip that has just delivered.
    if (!from && !to) throw OFX::Exception::Suite(kOfxStatFailed, "no source images");
    // Fetches the other clip's image again instead of sharing the pointer: each unique_ptr deletes
    // what it holds, so a shared image would be released twice.
    if (!from) from.reset(toClip_->fetchImage(args.time));
    if (!to) to.reset(fromClip_->fetchImage(args.time));
    if (!checkRgbaFloat(from.get()) || !checkRgbaFloat(to.get()))
      throw OFX::Exception::Suite(kOfxStatErrImageFormat, "a source is not float RGBA");

    const deduv::CanvasMoveSettings settings = readSettings(args.time);
    int width = 0, height = 0;
    renderPixelSize(outputClip_, args, out.get(), width, height);
    const deduv::ImageWindow outView = outputView(*out);
    const deduv::SourceView fromView = sourceView(*from);
    const deduv::SourceView toView = sourceView(*to);
    const deduv::RenderRect window = renderRect(*out, args);
    double t = 0, n = 1;
    transitionClock(args.time, t, n);
    // Uses the incoming side's rate only when the outgoing clip is not connected. One of the two
    // is connected here, since otherwise the missing-image check above has already thrown.
    const double fps = clipFrameRate(fromConnected ? fromClip_ : toClip_, this);
    pk::CanvasMoveU block;
    // Needs the picture size from renderPixelSize and the clock from transitionClock, so both have
    // to run before it.
    deduv::makeCanvasMoveParams(block, settings, t, n, fps, width, height);

    if (args.isEnabledCudaRender) {
      renderCounters[kCanvasMoveGpuCounter].fetch_add(1);
      countRender(10);
      // A debug switch can force the wait; a missing host stream does so too, as later work could
      // not be queued behind this draw.
      const bool sync = debugSwitches().wait || !args.pCudaStream;
      if (!deduv::cu::launchCanvasMove(args.pCudaStream, block, fromView.pixels, fromView.desc, toView.pixels,
                                       toView.desc, outView.pixels, outView.desc(), window.x0, window.y0, window.x1,
                                       window.y1, sync)) {
        const std::string error = deduv::cu::lastError();
        diagLog("canvasmove cuda failed: %s", error.c_str());
        // Stops the render with the launcher's message. Going on to the CPU rows is no option,
        // because the images of a CUDA render live in device memory.
        throw OFX::Exception::Suite(kOfxStatFailed, "canvasmove cuda failed: " + error);
      }
      return;
    }
    countRender(8);
    deduv::canvasMoveRowsCpu(block, fromView, toView, outView, window, deduv::workerPool());
  }

  OFX::Clip *outputClip_ = nullptr, *fromClip_ = nullptr, *toClip_ = nullptr;
  OFX::DoubleParam *transition_, *travel_, *swingAngle_, *bounce_, *blurAmount_;
  OFX::ChoiceParam *direction_, *layer_, *move_, *easeMode_, *moveStyle_;
  OFX::BooleanParam *draft_, *motionBlur_;
  OFX::IntParam* framesHeld_;
  house::HouseInstance house_{*this, house::canvasMoveHouseSpec(), nullptr};
};

}  // namespace

// Turns the variable's text into a sample count of at least 1. Null returns the fallback, but text
// that is set and unreadable does not: "abc" parses as 0 and gives 1, as do "1" and "-3". "16x"
// gives 16, since parsing stops at the first character that is not a digit.
int canvasMoveSamples(const char* text, int fallback) {
  if (!text) return fallback;
  const long v = std::strtol(text, nullptr, 10);  // 0 when no digits lead
  // strtol stops at the limits of long for huge numbers, and the cap at INT_MAX then keeps the
  // cast to int in range where long is wider.
  return v < 2 ? 1 : static_cast<int>(std::min<long>(v, INT_MAX));
}

OFX::ImageEffect* createCanvasMoveInstance(OfxImageEffectHandle handle) { return new CanvasMovePlugin(handle); }

void describeCanvasMoveParams(OFX::ImageEffectDescriptor& desc) {
  // A transition has to define this parameter under the standard name. It gets no label, page or
  // group, as the host sets it and not the user.
  desc.defineDoubleParam(kOfxImageEffectTransitionParamName);
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  house::defineHouseHeaderParams(desc, page, house::canvasMoveHouseSpec());

  auto* path = defineGroupParam(desc, page, "cmPathGroup", "Path", std::nullopt, false);
  // readSettings passes the option's position on as a number, 0 for "Backgrounds" and 1 for "Dorud
  // Elements", so the order of the options carries meaning.
  defineChoiceParam(desc, page, kLayer, "Layer", {"Backgrounds", "Dorud Elements"}, 0,
                    "Backgrounds on V1 (the deduv wraps, one sheet), Dorud Elements on V2 and up (the cut-outs ride "
                    "along).")
      ->setParent(*path);
  defineChoiceParam(desc, page, kDirection, "Direction",
                    {"Right", "Left", "Up", "Down", "Up-Right", "Up-Left", "Down-Right", "Down-Left"}, 0, "")
      ->setParent(*path);
  defineChoiceParam(desc, page, kMove, "Move", {"Slide", "Swing"}, 0, "")->setParent(*path);
  // The limits are 1 to 4, but the slider stops at 2; larger values have to be typed.
  auto* travel = defineDoubleParam(desc, page, kTravel, "Travel", 1, 1, 4, "");
  travel->setDisplayRange(1, 2);
  travel->setParent(*path);
  defineDoubleParam(desc, page, kSwingAngle, "Swing Angle", 6, 0, 10, "")->setParent(*path);
  // The default of 1 is "Kinetic". The hidden boolean defined last already holds the name "ease",
  // so the two script names have to stay different.
  defineChoiceParam(desc, page, kEaseMode, "Ease", {"Smooth", "Kinetic"}, 1, "")->setParent(*path);
  defineDoubleParam(desc, page, kBounce, "Bounce Amount", 0.5, 0, 1, "")->setParent(*path);

  auto* feel = defineGroupParam(desc, page, "cmFeelGroup", "Feel", std::nullopt, false);
  defineBoolParam(desc, page, kMotionBlur, "Motion Blur", false, "")->setParent(*feel);
  defineDoubleParam(desc, page, kBlurAmount, "Blur Amount", 0.5, 0, 1, "")->setParent(*feel);
  defineChoiceParam(desc, page, kMoveStyle, "Move Style", {"Smooth", "Stop-motion"}, 0, "")->setParent(*feel);
  // A whole number with a minimum of 1, so framesHeld cannot reach the stepped move as zero. The
  // slider shows 1 to 12 of the permitted 1 to 100.
  auto* held = defineIntParam(desc, page, kFramesHeld, "Frames Held", 5, 1, 100,
                              "How many frames each step of the stepped move is held (measured at 24 fps; same "
                              "speed at any frame rate).");
  held->setDisplayRange(1, 12);
  held->setParent(*feel);

  auto* speed = defineGroupParam(desc, page, "cmSpeedGroup", "Speed", std::nullopt, false);
  defineBoolParam(desc, page, kDraft, "Draft (fast preview)", false,
                  "Draft: a fast preview while you plan the move. Each scene slides as its own frame (no soft seam, "
                  "no motion blur); the path, easing, bounce and timing are unchanged. Untick before you export.")
      ->setParent(*speed);
  house::defineHouseFooterParams(desc, page, house::canvasMoveHouseSpec().pageCount());

  // Retired: kept so old projects load, never shown or read.
  defineBoolParam(desc, nullptr, "ease", "Ease (old)", true, "")->setIsSecret(true);
}
