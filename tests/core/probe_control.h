#pragma once
// What the probe bundles share: one effect of the suite as it builds it,
// beside a control effect, a generator with one "command" string that the
// host test sets before each render.
#include <cstring>
#include <vector>

#include "effect_table.h"
#include "param_helpers.h"
#include "registry.h"

// `Control` is the control's instance; it names itself in `kLabel`.
template <class Control>
class ProbeControlFactory : public HouseFactory<ProbeControlFactory<Control>> {
 public:
  using Base = HouseFactory<ProbeControlFactory<Control>>;
  using Base::Base;
  void describe(OFX::ImageEffectDescriptor& d) override {
    d.setLabels(Control::kLabel, Control::kLabel, Control::kLabel);
    d.addSupportedContext(OFX::eContextGenerator);
    d.addSupportedBitDepth(OFX::eBitDepthFloat);
    d.setSupportsTiles(false);
    d.setRenderThreadSafety(OFX::eRenderUnsafe);
  }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineOutputClip(d);
    d.defineStringParam("command");
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override { return new Control(h); }
};

// The suite's effect of table key `effectKey`, then the control.
inline void addProbePlugins(OFX::PluginFactoryArray& ids, const char* effectKey, OFX::PluginFactory* control) {
  const std::vector<OFX::PluginFactory*> all = allFactories();
  for (size_t i = 0; i < all.size(); ++i)
    if (std::strcmp(effectTable()[i].key, effectKey) == 0) ids.push_back(all[i]);
  ids.push_back(control);
}
