// "Test Generator": a horizontal ramp of colour * gain.

#include <algorithm>
#include <memory>

#include "common.h"

namespace {

// Draws a left-to-right ramp of one colour and offers it to the host as a generator. The factory
// declares the output clip and the two parameters, and the effect it creates fetches those
// parameters by the same names, so the strings in describeInContext and in the constructor must
// agree. A render reads both values at the requested time and fills the part of the image that the
// render window covers.
class GeneratorEffect : public OFX::ImageEffect {
 public:
  explicit GeneratorEffect(OfxImageEffectHandle handle)
      : ImageEffect(handle), colour_(fetchRGBParam("colour")), gain_(fetchDoubleParam("gain")) {}

  // Reads everything per call and keeps nothing, so any number of threads
  // may render this instance at once.
  void render(const OFX::RenderArguments& args) override {
    std::unique_ptr<OFX::Image> out(vtest::fetchOutput(*this, args.time));
    const OfxRGBColourD colour = colour_->getValueAtTime(args.time);
    const double gain = gain_->getValueAtTime(args.time);
    const OfxRectI bounds = out->getBounds();
    // At least 1, so empty bounds cannot put a zero under the division below.
    const double width = std::max(1, bounds.x2 - bounds.x1);
    const OfxRectI& w = args.renderWindow;
    // Clipped to the image, so pixelAt is asked only for pixels inside its bounds; if the two do
    // not overlap, nothing is written.
    for (int y = std::max(w.y1, bounds.y1); y < std::min(w.y2, bounds.y2); ++y) {
      for (int x = std::max(w.x1, bounds.x1); x < std::min(w.x2, bounds.x2); ++x) {
        // Sampled at pixel centres and counted from the image's left edge: bounds 0 to 4 with gain
        // 1 give 0.125, 0.375, 0.625 and 0.875. With gain 2 the last becomes 1.75, which is not
        // clamped.
        const double ramp = gain * ((x + 0.5 - bounds.x1) / width);
        float* p = vtest::pixelAt(*out, x, y);
        p[0] = static_cast<float>(colour.r * ramp);
        p[1] = static_cast<float>(colour.g * ramp);
        p[2] = static_cast<float>(colour.b * ramp);
        p[3] = 1.0f;
      }
    }
  }

 private:
  OFX::RGBParam* colour_;
  OFX::DoubleParam* gain_;
};

class GeneratorFactory : public OFX::PluginFactoryHelper<GeneratorFactory> {
 public:
  GeneratorFactory() : PluginFactoryHelper("com.vellora.test.generator", 1, 0) {}

  void describe(OFX::ImageEffectDescriptor& desc) override {
    vtest::describeCommon(desc, "Test Generator");
    desc.setPluginDescription("A ramp of colour times gain.");
    desc.addSupportedContext(OFX::eContextGenerator);
    desc.setProperty(kOfxImageEffectPropCudaRenderSupported, "true");
    desc.setProperty(kOfxImageEffectPropCudaStreamSupported, "true");
  }

  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    vtest::defineOutputClip(desc);
    OFX::PageParamDescriptor* page = desc.definePageParam("Controls");

    OFX::RGBParamDescriptor* colour = desc.defineRGBParam("colour");
    colour->setLabels("Colour", "Colour", "Colour");
    colour->setScriptName("colour");
    colour->setDefault(1.0, 0.5, 0.25);
    page->addChild(*colour);

    OFX::DoubleParamDescriptor* gain = desc.defineDoubleParam("gain");
    gain->setLabels("Gain", "Gain", "Gain");
    gain->setScriptName("gain");
    gain->setDefault(1.0);
    gain->setRange(0.0, 2.0);
    gain->setDisplayRange(0.0, 2.0);
    page->addChild(*gain);
  }

  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new GeneratorEffect(handle);
  }
};

}  // namespace

// Built on the first call; later calls return the same object.
OFX::PluginFactory& vtest::generatorFactory() {
  static GeneratorFactory factory;
  return factory;
}
