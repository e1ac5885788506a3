// A test bundle: the text effect as the suite builds it, plus a control effect
// through which a host test sets this module's steady clock, so that the idle
// sweep sees an instance idle without the test waiting (and however slowly a
// busy machine renders).
#include <atomic>
#include <cstring>
#include <sstream>
#include <string>

#include "effect_table.h"
#include "param_helpers.h"
#include "platform/clock.h"
#include "registry.h"

namespace {

std::atomic<int64_t> g_nowMs{0};

class ClockControl : public OFX::ImageEffect {
 public:
  using OFX::ImageEffect::ImageEffect;
  // "at N": the module's clock reads N ms, and stays there until the next command.
  void render(const OFX::RenderArguments&) override {
    std::string command;
    fetchStringParam("command")->getValue(command);
    std::istringstream in(command);
    std::string verb;
    int64_t ms = 0;
    in >> verb >> ms;
    if (verb != "at") throw OFX::Exception::Suite(kOfxStatErrValue, "unknown command");
    g_nowMs.store(ms);
    static const bool installed = [] {
      platform::setSteadyClockForTesting([] { return g_nowMs.load() * 1000000; });
      return true;
    }();
    (void)installed;
  }
};

class ClockControlFactory : public HouseFactory<ClockControlFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override {
    d.setLabels("Clock Control", "Clock Control", "Clock Control");
    d.addSupportedContext(OFX::eContextGenerator);
    d.addSupportedBitDepth(OFX::eBitDepthFloat);
    d.setSupportsTiles(false);
    d.setRenderThreadSafety(OFX::eRenderUnsafe);
  }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineOutputClip(d);
    d.defineStringParam("command");
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override { return new ClockControl(h); }
};

}  // namespace

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static ClockControlFactory control("com.vellora.probe.clock", 1, 0);
  const std::vector<OFX::PluginFactory*> all = allFactories();
  for (size_t i = 0; i < all.size(); ++i)
    if (std::strcmp(effectTable()[i].key, "text") == 0) ids.push_back(all[i]);
  ids.push_back(&control);
}
