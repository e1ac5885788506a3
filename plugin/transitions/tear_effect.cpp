// Vellora Edge Wipe, Center Punch, Curtain and Edge Roll: the old shot tears
// away on torn paper. The look comes from the style's macro (macro/); this
// file is the page, the edit reactions and the render.
#include "tear_effect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "camera/image_views.h"
#include "clip_prefs.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "gpu/edge_wipe_launch.h"
#include "gpu/cuda_services.h"
#include "house/panel.h"
#include "house/params.h"
#include "macro/edge_wipe.h"
#include "macro/transition_styles.h"
#include "param_helpers.h"
#include "registry.h"
#include "render_dispatch.h"

namespace {

// Draws four torn-paper transitions with one class, told apart by a kind from 0 to 3 that picks
// the style family, the panel key and the optional parameters. describeTearParams defines the
// page, and the plugin fetches the same names under the same conditions. A render reads the
// parameters, works out which frame of the transition it is on, lets planEdgeWipe turn both into a
// plan and passes that to the CUDA or the CPU renderer. For the Edge Roll, effectiveStyle folds a
// visible and a hidden style choice into one index.
constexpr int kEdgeRoll = 3;
// Also used as a lower bound: the kinds from here up, Curtain and Edge Roll, have the RippleDir
// parameter.
constexpr int kCurtain = 2;

// Parameter names are the macros' control names.
const char* const kStyle = "Style";
const char* const kRollStyle = "RollStyle";
const char* const kMirror = "Mirror";
const char* const kShadowAmount = "ShadowAmount";
const char* const kShadowBlur = "ShadowBlur";
const char* const kTearTexture = "TearTexture";
const char* const kBackgroundTexture = "BackgroundTexture";
const char* const kTearTint = "TearTint";
const char* const kTintAmount = "TintAmount";
const char* const kRippleAmount = "RippleAmount";
const char* const kRippleShape = "RippleShape";
const char* const kRippleMap = "RippleMap";
const char* const kRippleDir = "RippleDir";
const char* const kRippleSpeed = "RippleSpeed";
const char* const kRippleStepped = "RippleStepped";

// Panel keys of the four kinds.
const char* const kPanelKeys[] = {"edgewipe", "centerpunch", "curtain", "edgeroll"};

// Ripple Map options for kind 1. The chosen position goes to the planner as rippleMap, so the
// order must stay as it is: 0 is Auto, 1 is "center displace1" and 4 is "angle1".
const char* const kCentreMaps[] = {
    "Auto (per style)", "center displace1", "center displace2", "center displace3", "angle1", "angle2", "angle3",
    "angle4", "diamond1", "diamond2", "diamond3", "diamond4", "diamond5", "diamond6", "displace1", "displace2",
    "displace3", "displace4", "displace5", "displace6", "lines1", "lines2", "radial 5", "radial1", "radial10",
    "radial11", "radial2", "radial3", "radial4", "radial6", "radial7", "radial8", "radial9", "reflected1",
    "reflected2", "speed lines1", "speed lines2", "speed lines3", "speed lines4"};

// The options are appended before setDefault, so def refers to an entry that already exists.
OFX::ChoiceParamDescriptor* choiceOnPage(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                         OFX::GroupParamDescriptor* group, const std::string& name,
                                         const std::string& label, const std::vector<std::string>& options, int def,
                                         const std::string& hint) {
  OFX::ChoiceParamDescriptor* p = desc.defineChoiceParam(name);
  setAllLabels(*p, label);
  p->setScriptName(name);
  for (const std::string& o : options) p->appendOption(o);
  p->setDefault(def);
  p->setHint(hint);
  p->setParent(*group);
  page->addChild(*p);
  return p;
}

// min and max limit what can be entered, while the display pair sets just the slider. Ripple
// Speed, for one, accepts 0.01 to 100 and shows 0.25 to 4.
OFX::DoubleParamDescriptor* doubleIn(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                     OFX::GroupParamDescriptor* group, const std::string& name,
                                     const std::string& label, double def, double min, double max, double displayMin,
                                     double displayMax) {
  OFX::DoubleParamDescriptor* p = defineDoubleParam(desc, page, name, label, def, min, max, "");
  p->setDisplayRange(displayMin, displayMax);
  p->setParent(*group);
  return p;
}

class EdgeWipePlugin : public OFX::ImageEffect {
 public:
  // kind indexes kPanelKeys without a check, so it must be 0 to 3. There is no preset store here,
  // hence the null pointer.
  EdgeWipePlugin(OfxImageEffectHandle handle, int kind)
      : OFX::ImageEffect(handle), kind_(kind), house_(*this, house::tearHouseSpec(kPanelKeys[kind]), nullptr) {
    liveInstanceCounts().m.fetch_add(1);
    locateResources();
    output_ = fetchClip(kOfxImageEffectOutputClipName);
    from_ = fetchClip(kOfxImageEffectTransitionSourceFromClipName);
    to_ = fetchClip(kOfxImageEffectTransitionSourceToClipName);
    // The host drives this standard parameter itself, taking it from 0 to 1 over the transition.
    transition_ = fetchDoubleParam(kOfxImageEffectTransitionParamName);
    shadowAmount_ = fetchDoubleParam(kShadowAmount);
    shadowBlur_ = fetchDoubleParam(kShadowBlur);
    tearTexture_ = fetchDoubleParam(kTearTexture);
    backgroundTexture_ = fetchDoubleParam(kBackgroundTexture);
    tintAmount_ = fetchDoubleParam(kTintAmount);
    rippleAmount_ = fetchDoubleParam(kRippleAmount);
    rippleSpeed_ = fetchDoubleParam(kRippleSpeed);
    style_ = fetchChoiceParam(kStyle);
    rippleShape_ = fetchChoiceParam(kRippleShape);
    rippleMap_ = fetchChoiceParam(kRippleMap);
    mirror_ = fetchBooleanParam(kMirror);
    rippleStepped_ = fetchBooleanParam(kRippleStepped);
    tearTint_ = fetchRGBParam(kTearTint);
    // These conditions must match the ones in describeTearParams, because fetching a parameter
    // that was not defined throws. For the other kinds the pointers stay null.
    if (kind_ >= kCurtain) rippleDir_ = fetchChoiceParam(kRippleDir);
    if (kind_ == kEdgeRoll) rollStyle_ = fetchChoiceParam(kRollStyle);
    // Comes after the fetches it relies on, and sets the row's visibility for a project opened
    // with a saved style.
    updateRippleDirVisibility();
    house_.attach();
  }

  ~EdgeWipePlugin() override { liveInstanceCounts().m.fetch_sub(1); }

  // For the Edge Roll a Style of 0 means that RollStyle decides: RollStyle 0 gives 0 and RollStyle
  // 1 gives 2. A Style other than 0 wins, so an older project with Style 2 still gets 2 before it
  // is converted. The other kinds use Style as it stands.
  int effectiveStyle(double t) const {
    const int s = style_->getValueAtTime(t);
    if (kind_ == kEdgeRoll && rollStyle_ && s == 0) return rollStyle_->getValueAtTime(t) == 1 ? 2 : 0;
    return s;
  }

  void updateRippleDirVisibility() {
    // The Curtain kind has this row as well, but there it stays visible whatever the style.
    if (kind_ != kEdgeRoll || !rippleDir_) return;
    rippleDir_->setIsSecret(deduv::styleName(kEdgeRoll, effectiveStyle(0)) != "Curtain");
  }

  // Projects saved with the old single Style choice of the Edge Roll.
  void beginEdit() override {
    if (kind_ != kEdgeRoll || !rollStyle_) return;
    // A keyframed Style is left alone, since effectiveStyle still honours it. After the conversion
    // Style is 0, so running this again changes nothing.
    if (style_->getValue() == 2 && rollStyle_->getValue() == 0 && style_->getNumKeys() == 0) {
      // RollStyle is set first so that the effective style is 2 at every step. Clearing Style
      // first would pass through 0 and 0, which is a different look.
      rollStyle_->setValue(1);
      style_->setValue(0);
    }
  }

  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    if (house_.changedParam(args, name)) return;
    if (name != kStyle && name != kRollStyle) return;
    // Values that the plugin sets itself, here or in beginEdit, arrive with another reason, so
    // they neither clear Style nor overwrite Mirror.
    const bool byUser = args.reason == OFX::eChangeUserEdit;
    // A Style left at another value would override the RollStyle just picked.
    if (name == kRollStyle && byUser && style_->getValue() != 0) style_->setValue(0);
    updateRippleDirVisibility();
    // Picking a style resets Mirror to what suits that style, replacing an earlier setting of the
    // user.
    if (byUser) mirror_->setValue(deduv::styleMirrors(kind_, effectiveStyle(args.time)));
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::Premultiplied, *this, prefs);
  }

  void render(const OFX::RenderArguments& args) override {
    timedRender("transition", args, [&] { renderTear(args); });
  }

 private:
  // Style numbers have meaning just within their family, so family and style travel together, and
  // style is the effective one rather than the raw choice.
  deduv::EdgeWipeParams readParams(double t) const {
    deduv::EdgeWipeParams p;
    p.family = kind_;
    p.style = effectiveStyle(t);
    p.mirror = mirror_->getValueAtTime(t);
    p.shadowAmount = shadowAmount_->getValueAtTime(t);
    p.shadowBlur = shadowBlur_->getValueAtTime(t);
    p.tearTexture = tearTexture_->getValueAtTime(t);
    p.backgroundTexture = backgroundTexture_->getValueAtTime(t);
    const OfxRGBColourD tint = tearTint_->getValueAtTime(t);
    p.tearTint[0] = tint.r;
    p.tearTint[1] = tint.g;
    p.tearTint[2] = tint.b;
    p.tintAmount = tintAmount_->getValueAtTime(t);
    p.rippleAmount = rippleAmount_->getValueAtTime(t);
    p.rippleShape = rippleShape_->getValueAtTime(t);
    p.rippleMap = rippleMap_->getValueAtTime(t);
    // Kinds without the parameter get direction 0.
    p.rippleDir = rippleDir_ ? rippleDir_->getValueAtTime(t) : 0;
    p.rippleSpeed = rippleSpeed_->getValueAtTime(t);
    p.rippleStepped = rippleStepped_->getValueAtTime(t);
    return p;
  }

  // Samples the progress one frame to either side so that transitionFrameFrom can tell the length
  // from the step. The output's frame range is the fallback, and if it cannot be read it becomes 0
  // to 0, which counts as a single frame.
  TransitionFrame transitionFrame(double t) {
    double first = 0, last = 0;
    try {
      const OfxRangeD r = output_->getFrameRange();
      first = r.min;
      last = r.max;
    } catch (...) {
      first = last = 0;
    }
    return transitionFrameFrom(transition_->getValueAtTime(t - 1), transition_->getValueAtTime(t),
                               transition_->getValueAtTime(t + 1), first, last);
  }

  // Used for the diagnostic line, so a clip that cannot give its range yields 0 to 0 instead of
  // failing the render.
  static OfxRangeD rangeOf(OFX::Clip* clip) {
    try {
      return clip->getFrameRange();
    } catch (...) {
      return OfxRangeD{0, 0};
    }
  }

  void renderTear(const OFX::RenderArguments& args) {
    const double t = args.time;
    writeRanges(this, "transition", t, output_, from_);
    std::unique_ptr<OFX::Image> out(output_->fetchImage(t));
    if (!out) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(out.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");

    // A clip that is not connected gives a null image here, which the next steps replace with the
    // other side.
    std::unique_ptr<OFX::Image> from(from_->isConnected() ? from_->fetchImage(t) : nullptr);
    std::unique_ptr<OFX::Image> to(to_->isConnected() ? to_->fetchImage(t) : nullptr);
    if (!from) {
      if (!to) throw OFX::Exception::Suite(kOfxStatFailed, "no source images");
      // The other clip's image is fetched a second time rather than shared, because each
      // unique_ptr deletes the image it holds.
      from.reset(to_->fetchImage(t));
    }
    // If this is reached without a second image, the first one came from from_, so that clip can
    // be asked again.
    if (!to) to.reset(from_->fetchImage(t));
    if (!from || !to || !checkRgbaFloat(from.get()) || !checkRgbaFloat(to.get()))
      throw OFX::Exception::Suite(kOfxStatErrImageFormat, "a source is not float RGBA");

    const deduv::EdgeWipeParams params = readParams(t);
    const TransitionFrame frame = transitionFrame(t);
    int width = 0, height = 0;
    renderPixelSize(output_, args, out.get(), width, height);
    // Both renderers work from this one plan, so style and timing are settled before the paths
    // part.
    const deduv::EdgeWipePlan plan = deduv::planEdgeWipe(params, frame.k, frame.length, width, height);

    const std::string& familyName = deduv::styleFamilyName(kind_);
    if (debugSwitches().diag) {
      const OfxRangeD outRange = rangeOf(output_), fromRange = rangeOf(from_);
      diagLog("transition %s/%s t=%.2f progress=%.6f k=%d L=%d pose=%d %dx%d out-range %.1f-%.1f from-range "
              "%.1f-%.1f cuda=%d %s",
              familyName.c_str(), deduv::styleName(kind_, params.style).c_str(), t, frame.progress, frame.k,
              frame.length, plan.pose, width, height, outRange.min, outRange.max, fromRange.min, fromRange.max,
              args.isEnabledCudaRender ? 1 : 0, plan.text.c_str());
    }
    // For an invalid plan, text carries the reason, which goes to the log and into the exception.
    if (!plan.valid) {
      diagLog("transition %s: %s", familyName.c_str(), plan.text.c_str());
      throw OFX::Exception::Suite(kOfxStatFailed, "transition " + familyName + ": " + plan.text);
    }

    const pk::ImgDesc outDesc = imageDesc(*out), fromDesc = imageDesc(*from), toDesc = imageDesc(*to);
    deduv::RenderRect window = renderRect(*out, args);
    const float* fromPixels = static_cast<const float*>(from->getPixelData());
    const float* toPixels = static_cast<const float*>(to->getPixelData());
    float* outPixels = static_cast<float*>(out->getPixelData());

    if (args.isEnabledCudaRender) {
      countRender(10);
      // Without a stream from the host, or with the debug wait switch on, the launch is made
      // synchronous.
      const bool sync = debugSwitches().wait || !args.pCudaStream;
      if (!deduv::cu::launchEdgeWipe(args.pCudaStream, plan.block, plan.pictures, fromPixels, fromDesc, toPixels,
                                     toDesc, outPixels, outDesc, window.x0, window.y0, window.x1, window.y1, sync)) {
        const std::string error = deduv::cu::lastError();
        diagLog("edgewipe cuda failed: %s", error.c_str());
        throw OFX::Exception::Suite(kOfxStatFailed, "edgewipe cuda failed: " + error);
      }
      if (memorySwitch()) memoryLine("edgewipe", args);
      return;
    }
    countRender(8);
    deduv::renderEdgeWipeCpu(plan, fromPixels, fromDesc, toPixels, toDesc, outputView(*out), window,
                             deduv::workerPool());
  }

  int kind_;
  // The clip and parameter pointers are owned by the OFX base class and are not deleted here.
  OFX::Clip *output_, *from_, *to_;
  OFX::DoubleParam *transition_, *shadowAmount_, *shadowBlur_, *tearTexture_, *backgroundTexture_, *tintAmount_,
      *rippleAmount_, *rippleSpeed_;
  OFX::ChoiceParam *style_, *rippleShape_, *rippleMap_;
  // Null for kinds 0 and 1; readParams and updateRippleDirVisibility check for that.
  OFX::ChoiceParam* rippleDir_ = nullptr;
  OFX::ChoiceParam* rollStyle_ = nullptr;
  OFX::BooleanParam *mirror_, *rippleStepped_;
  OFX::RGBParam* tearTint_;
  house::HouseInstance house_;
};

}  // namespace

// Finds the zero-based frame k and the length in frames from three progress samples, falling back
// on the frame range first to last. Whatever the input, length is at least 1 and k lies in 0 to
// length - 1.
TransitionFrame transitionFrameFrom(double before, double now, double after, double first, double last) {
  TransitionFrame f;
  f.progress = now;
  // The larger of the two differences is taken because progress may stand still on one side at the
  // ends: samples of 0, 0 and 0.04 still give a step of 0.04.
  const double step = std::max(now - before, after - now);
  // A step near zero or below means that progress is held or runs backwards, and one above 1
  // cannot be a share of the transition. Both go to the fallback.
  if (step > 1e-6 && step <= 1.000001) {
    // Rounds to the nearest whole length: a step of 0.04 gives 25 frames.
    const double n = std::floor(1.0 / step + 0.5);
    f.length = std::max(int(n), 1);
    // With 25 frames, progress 0.5 gives floor(12.5) = 12. Progress 1 would give 25, one past the
    // end, so it is clamped to 24.
    f.k = std::clamp(int(std::floor(f.length * now)), 0, f.length - 1);
    // A length of 1 is checked against the frame range before it is accepted.
    if (f.length != 1) return f;
  }
  f.k = 0;
  f.length = 1;
  // Both ends of the range count, so 0 to 24 gives 25 frames. An unknown range of 0 to 0 gives 1
  // and leaves the result at a single frame.
  const double m = std::floor(last - first + 0.5) + 1;
  // The upper limit keeps out endless or huge ranges before the conversion to int.
  if (m > 1 && m < 100000) {
    f.length = int(m);
    // Here progress 1 falls on the last frame, so it is spread over length - 1 steps: with 25
    // frames, 0.5 gives floor(24 * 0.5 + 0.5) = 12 and 1 gives 24.
    const double k = std::floor((f.length - 1) * now + 0.5);
    // Converting NaN or infinity to int is undefined, so those become 0, and the clamp is done in
    // double before the cast.
    f.k = std::isfinite(k) ? int(std::clamp(k, 0.0, double(f.length - 1))) : 0;
  }
  return f;
}

// Every name that the constructor fetches for a kind must be defined here for that kind. kind has
// to be 0 to 3, as it indexes kPanelKeys.
void describeTearParams(OFX::ImageEffectDescriptor& desc, int kind) {
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  PageScope scope{desc, page};
  const std::string family = deduv::styleFamilyName(kind);
  const house::HouseSpec& spec = house::tearHouseSpec(kPanelKeys[kind]);
  house::defineHouseHeaderParams(desc, page, spec);

  OFX::GroupParamDescriptor* tear = scope.addGroup("trTearGroup", "Tear");
  // For the Edge Roll this is the row the user sees as Style; the real Style row below carries the
  // same label but is hidden.
  if (kind == kEdgeRoll)
    choiceOnPage(desc, page, tear, kRollStyle, "Style", {"Edge Wipe", "Curtain"}, 0,
                 "Which Edge Roll: the roll across the page (Edge Wipe) or from the middle out (Curtain).");
  OFX::ChoiceParamDescriptor* style =
      choiceOnPage(desc, page, tear, kStyle, "Style", deduv::styleFamily(kind).styles, deduv::styleDefaultIndex(kind),
                   "Which " + family + " (each of the Vellora Transitions " + family + " macros).");
  // Hidden but still defined, because the constructor fetches it, effectiveStyle reads it and
  // older projects store their choice in it.
  if (kind == kEdgeRoll) style->setIsSecret(true);
  defineBoolParam(desc, page, kMirror, "Mirror", false, "")->setParent(*tear);

  OFX::GroupParamDescriptor* paper = scope.addGroup("trDeduvGroup", "Dorud");
  doubleIn(desc, page, paper, kShadowAmount, "Shadow Strength", 0.75, 0, 2, 0, 1);
  doubleIn(desc, page, paper, kShadowBlur, "Shadow Blur", 0, 0, 5, 0, 1);
  doubleIn(desc, page, paper, kTearTexture, "Tear Texture", 0.5, 0, 1, 0, 1);
  doubleIn(desc, page, paper, kBackgroundTexture, "Background Texture", 0.75, 0, 1, 0, 1);
  {
    OFX::RGBParamDescriptor* tint = desc.defineRGBParam(kTearTint);
    setAllLabels(*tint, "Tear Tint");
    tint->setScriptName(kTearTint);
    // A white tint goes with a Tint Amount of 0 by default.
    tint->setDefault(1, 1, 1);
    tint->setParent(*paper);
    page->addChild(*tint);
  }
  doubleIn(desc, page, paper, kTintAmount, "Tint Amount", 0, 0, 1, 0, 1);

  OFX::GroupParamDescriptor* ripple = desc.defineGroupParam("RippleNest");
  setAllLabels(*ripple, "Ripple");
  ripple->setOpen(true);
  page->addChild(*ripple);
  doubleIn(desc, page, ripple, kRippleAmount, "Ripple Amount", 0.5, 0, 4, 0, 2);
  const bool punch = kind == 1;
  // The wording differs for kind 1, but the order is the same, so an index means the same shape in
  // every kind.
  choiceOnPage(desc, page, ripple, kRippleShape, "Ripple Shape",
               punch ? std::vector<std::string>{"Build up", "Burst then settle"}
                     : std::vector<std::string>{"Build up (recommended)", "Burst then settle"},
               0, "");
  // Both branches define the same parameter name with different lists. Index 2 is "center
  // displace2" for kind 1 and "Type 3" elsewhere, so rippleMap has to be read together with the
  // family.
  if (punch)
    choiceOnPage(desc, page, ripple, kRippleMap, "Ripple Map",
                 std::vector<std::string>(std::begin(kCentreMaps), std::end(kCentreMaps)), 0, "");
  else
    choiceOnPage(desc, page, ripple, kRippleMap, "Ripple Type", {"Type 1", "Type 2", "Type 3"}, 0, "");
  // The same condition guards the fetch in the constructor, so the two must change together.
  if (kind >= kCurtain)
    choiceOnPage(desc, page, ripple, kRippleDir, "Ripple Direction",
                 {"Sideways (recommended)", "Out from the split"}, 0, "");
  doubleIn(desc, page, ripple, kRippleSpeed, "Ripple Speed", 1, 0.01, 100, 0.25, 4);
  defineBoolParam(desc, page, kRippleStepped, "Ripple on pose rhythm", true, "")->setParent(*ripple);
  house::defineHouseFooterParams(desc, page, spec.pageCount());
}

// The caller takes ownership of the new instance.
OFX::ImageEffect* createTearInstance(OfxImageEffectHandle handle, int kind) { return new EdgeWipePlugin(handle, kind); }
