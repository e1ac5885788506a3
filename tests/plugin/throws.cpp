// "Test Throws": its render fails in the way `mode` picks.

#include <stdexcept>

#include "common.h"

namespace {

// Offers a generator that never finishes a render: the choice it reads at the render's time
// decides what is thrown. The choice arrives as an index, so the order in which describeInContext
// appends the options must match the case numbers in render.
class ThrowsEffect : public OFX::ImageEffect {
 public:
  explicit ThrowsEffect(OfxImageEffectHandle handle) : ImageEffect(handle), mode_(fetchChoiceParam("mode")) {}

  void render(const OFX::RenderArguments& args) override {
    switch (mode_->getValueAtTime(args.time)) {
      // Carries an OFX status, so the code that catches it can pass on that exact status.
      case 0: throw OFX::Exception::Suite(kOfxStatErrUnsupported);
      // Has a message but no OFX status.
      case 1: throw std::runtime_error("boom");
      // An int is not derived from std::exception, so handlers for that type miss it. Index 2,
      // "unknown", ends up here.
      default: throw 42;
    }
  }

 private:
  OFX::ChoiceParam* mode_;
};

class ThrowsFactory : public OFX::PluginFactoryHelper<ThrowsFactory> {
 public:
  ThrowsFactory() : PluginFactoryHelper("com.vellora.test.throws", 1, 0) {}

  void describe(OFX::ImageEffectDescriptor& desc) override {
    vtest::describeCommon(desc, "Test Throws");
    desc.setPluginDescription("Fails every render.");
    desc.addSupportedContext(OFX::eContextGenerator);
  }

  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    vtest::defineOutputClip(desc);
    OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
    OFX::ChoiceParamDescriptor* mode = desc.defineChoiceParam("mode");
    mode->setLabels("Mode", "Mode", "Mode");
    mode->setScriptName("mode");
    mode->appendOption("status");
    mode->appendOption("std");
    mode->appendOption("unknown");
    mode->setDefault(0);
    page->addChild(*mode);
  }

  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new ThrowsEffect(handle);
  }
};

}  // namespace

OFX::PluginFactory& vtest::throwsFactory() {
  static ThrowsFactory factory;
  return factory;
}
