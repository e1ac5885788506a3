// A probe bundle built on the effects core: its effects write what the core's
// helpers answered into their output pixels, so a host test can read them.
#include <string>

#include "param_helpers.h"
#include "registry.h"
#include "render_dispatch.h"

namespace {

void describeProbe(OFX::ImageEffectDescriptor& d, const char* label, OFX::ContextEnum context,
                   bool multiResolution = false) {
  d.setLabels(label, label, label);
  d.addSupportedContext(context);
  d.addSupportedBitDepth(OFX::eBitDepthFloat);
  d.setSupportsTiles(false);
  d.setSupportsMultiResolution(multiResolution);
  d.setRenderThreadSafety(OFX::eRenderFullySafe);
}

float* outputPixels(OFX::ImageEffect& fx, double t, std::unique_ptr<OFX::Image>& hold) {
  hold.reset(fx.fetchClip(kOfxImageEffectOutputClipName)->fetchImage(t));
  if (!hold) throw OFX::Exception::Suite(kOfxStatFailed);
  return static_cast<float*>(hold->getPixelAddress(hold->getBounds().x1, hold->getBounds().y1));
}

// Keeps the page name it saw while being created.
class PageProbe : public OFX::ImageEffect {
 public:
  explicit PageProbe(OfxImageEffectHandle h) : OFX::ImageEffect(h), page_(pageNameOfCreate.str()) {}
  void render(const OFX::RenderArguments& args) override {
    std::unique_ptr<OFX::Image> out;
    float* p = outputPixels(*this, args.time, out);
    // pixel 0: page length, the page name on this thread now; then one char a pixel
    p[0] = static_cast<float>(page_.size());
    p[1] = static_cast<float>(pageNameOfCreate.size());
    for (size_t i = 0; i < page_.size() && i + 1 < 16; ++i) p[4 * (i + 1)] = static_cast<unsigned char>(page_[i]);
  }

 private:
  std::string page_;
};

class PageProbeFactory : public HouseFactory<PageProbeFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override {
    describeProbe(d, "Page Probe", OFX::eContextGenerator);
  }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override { defineOutputClip(d); }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override { return new PageProbe(h); }
};

// Answers the render helpers for its Source clip.
class HelperProbe : public OFX::ImageEffect {
 public:
  using OFX::ImageEffect::ImageEffect;
  void render(const OFX::RenderArguments& args) override {
    OFX::Clip* src = fetchClip(kOfxImageEffectSimpleSourceClipName);
    std::unique_ptr<OFX::Image> srcImage(src->fetchImage(args.time));
    std::unique_ptr<OFX::Image> out;
    float* p = outputPixels(*this, args.time, out);
    int w = 0, h = 0;
    renderPixelSize(src, args, srcImage.get(), w, h);
    double first = 0, last = 0;
    clipTimeSpan(this, src, first, last);
    const float values[8] = {float(w),
                             float(h),
                             float(clipFrameRate(src, this)),
                             float(clampToClipRange(src, args.time)),
                             float(first),
                             float(last),
                             checkRgbaFloat(srcImage.get()) ? 1.f : 0.f,
                             0.f};
    for (int i = 0; i < 8; ++i) p[i] = values[i];
  }
};

class HelperProbeFactory : public OFX::PluginFactoryHelper<HelperProbeFactory> {
 public:
  using PluginFactoryHelper::PluginFactoryHelper;
  void describe(OFX::ImageEffectDescriptor& d) override { describeProbe(d, "Helper Probe", OFX::eContextFilter, true); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineClip(d, kOfxImageEffectSimpleSourceClipName, false);
    defineOutputClip(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override { return new HelperProbe(h); }
};

}  // namespace

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static PageProbeFactory page("com.vellora.probe.page", 1, 0);
  static HelperProbeFactory helpers("com.vellora.probe.helpers", 1, 0);
  ids.push_back(&page);
  ids.push_back(&helpers);
}
