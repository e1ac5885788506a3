// "Test Careless": a generator that makes, on request, the mistakes a
// strict host must catch. Nothing is wrong with `fault` at "none".

#include <chrono>
#include <memory>
#include <thread>

#include "common.h"

namespace {

enum Fault { kNone, kUnwritten, kOutside, kKeepImage, kThread };

class CarelessEffect : public OFX::ImageEffect {
 public:
  explicit CarelessEffect(OfxImageEffectHandle handle) : ImageEffect(handle), fault_(fetchChoiceParam("fault")) {}

  void render(const OFX::RenderArguments& args) override {
    const int fault = fault_->getValueAtTime(args.time);
    std::unique_ptr<OFX::Image> out(vtest::fetchOutput(*this, args.time));
    const OfxRectI b = out->getBounds();
    const OfxRectI& w = args.renderWindow;
    const int lastRow = fault == kUnwritten ? w.y2 - 1 : w.y2;
    for (int y = w.y1; y < lastRow; ++y)
      for (int x = w.x1; x < w.x2; ++x) {
        float* p = vtest::pixelAt(*out, x, y);
        if (p) p[0] = p[1] = p[2] = p[3] = 0.5f;
      }
    // One pixel past the end of the first row, only where the rows are
    // padded so the host's memory stays whole.
    if (fault == kOutside && out->getRowBytes() > (b.x2 - b.x1) * 16) {
      float* p = vtest::pixelAt(*out, b.x2 - 1, b.y1) + 4;
      p[0] = 1.0f;
    }
    if (fault == kKeepImage) {
      // Straight through the suite, so that only the host holds the image.
      OfxPropertySetHandle kept = nullptr;
      OFX::getHostSuites().imageEffect->clipGetImage(fetchClip(kOfxImageEffectOutputClipName)->getHandle(),
                                                     args.time, nullptr, &kept);
    }
    if (fault == kThread) std::thread([] { std::this_thread::sleep_for(std::chrono::seconds(4)); }).detach();
  }

 private:
  OFX::ChoiceParam* fault_;
};

class CarelessFactory : public OFX::PluginFactoryHelper<CarelessFactory> {
 public:
  CarelessFactory() : PluginFactoryHelper("com.vellora.test.careless", 1, 0) {}

  void describe(OFX::ImageEffectDescriptor& desc) override {
    vtest::describeCommon(desc, "Test Careless");
    desc.addSupportedContext(OFX::eContextGenerator);
  }

  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    vtest::defineOutputClip(desc);
    OFX::ChoiceParamDescriptor* fault = desc.defineChoiceParam("fault");
    fault->setLabels("Fault", "Fault", "Fault");
    for (const char* option : {"none", "unwritten", "outside", "keepImage", "thread"}) fault->appendOption(option);
    fault->setDefault(kNone);
  }

  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new CarelessEffect(handle);
  }
};

}  // namespace

OFX::PluginFactory& vtest::carelessFactory() {
  static CarelessFactory factory;
  return factory;
}
