// "Test Filter": copies Source to Output, optionally inverting colour.

#include <algorithm>
#include <memory>

#include "common.h"

namespace {

// The clip and parameter are fetched once, when the instance is made, and each render reads their
// values at its own time. Their names must match those defined in describeInContext.
class FilterEffect : public OFX::ImageEffect {
 public:
  explicit FilterEffect(OfxImageEffectHandle handle)
      : ImageEffect(handle),
        source_(fetchClip(kOfxImageEffectSimpleSourceClipName)),
        invert_(fetchBooleanParam("invert")) {}

  void render(const OFX::RenderArguments& args) override {
    // Both images are held by unique_ptr, so they go back to the host on every way out, throws
    // included.
    std::unique_ptr<OFX::Image> src(source_->fetchImage(args.time));
    if (!src) OFX::throwSuiteStatusException(kOfxStatFailed);
    if (!vtest::isFloatRgba(*src)) OFX::throwSuiteStatusException(kOfxStatErrImageFormat);
    std::unique_ptr<OFX::Image> out(vtest::fetchOutput(*this, args.time));
    const bool invert = invert_->getValueAtTime(args.time);
    const OfxRectI ob = out->getBounds();
    const OfxRectI& w = args.renderWindow;
    // The window is cut to the output's bounds, so d always points at a real pixel. With a window
    // of 0 to 100 and bounds of 10 to 90, the loop covers 10 to 89.
    for (int y = std::max(w.y1, ob.y1); y < std::min(w.y2, ob.y2); ++y) {
      for (int x = std::max(w.x1, ob.x1); x < std::min(w.x2, ob.x2); ++x) {
        float* d = vtest::pixelAt(*out, x, y);
        const float* s = vtest::pixelAt(*src, x, y);
        // The source may cover less than the output; where it has no pixel the result is
        // transparent black.
        if (!s) {
          std::fill(d, d + 4, 0.0f);
          continue;
        }
        // Premultiplied: inverting colour under alpha a is a - rgb.
        for (int c = 0; c < 3; ++c) d[c] = invert ? s[3] - s[c] : s[c];
        // Alpha is never inverted, so inverting twice restores the picture: under alpha 0.5 a red
        // of 0.2 becomes 0.3, then 0.2 again.
        d[3] = s[3];
      }
    }
  }

 private:
  OFX::Clip* source_;
  OFX::BooleanParam* invert_;
};

class FilterFactory : public OFX::PluginFactoryHelper<FilterFactory> {
 public:
  FilterFactory() : PluginFactoryHelper("com.vellora.test.filter", 1, 0) {}

  void describe(OFX::ImageEffectDescriptor& desc) override {
    vtest::describeCommon(desc, "Test Filter");
    desc.setPluginDescription("Copies its source, optionally inverted.");
    desc.addSupportedContext(OFX::eContextFilter);
  }

  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    OFX::ClipDescriptor* source = desc.defineClip(kOfxImageEffectSimpleSourceClipName);
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    source->setTemporalClipAccess(false);
    source->setSupportsTiles(false);
    source->setIsMask(false);
    // A required source, though render still checks for a missing image.
    source->setOptional(false);
    vtest::defineOutputClip(desc);

    OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
    OFX::BooleanParamDescriptor* invert = desc.defineBooleanParam("invert");
    invert->setLabels("Invert", "Invert", "Invert");
    invert->setScriptName("invert");
    invert->setDefault(false);
    page->addChild(*invert);
  }

  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new FilterEffect(handle);
  }
};

}  // namespace

OFX::PluginFactory& vtest::filterFactory() {
  // The static keeps the factory alive after the call, as getPluginIDs stores its address.
  static FilterFactory factory;
  return factory;
}
