/*
 * Routes the plug-in's actions to whichever callbacks a test has put in one shared hook table, and
 * records render and change arguments on the effect instance. The factory registered at the end
 * creates that effect. An empty hook leaves its action a no-op, so a test sets just the ones it
 * watches.
 */
#include "probe.h"

namespace probe {

namespace {

class Factory : public OFX::PluginFactoryHelper<Factory> {
 public:
  Factory() : PluginFactoryHelper("com.vellora.test.probe", 2, 3) {}
  void load() override {
    if (hooks().load) hooks().load();
  }
  void describe(OFX::ImageEffectDescriptor& desc) override {
    if (hooks().describe) hooks().describe(desc);
  }
  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override {
    if (hooks().describeInContext) hooks().describeInContext(desc, context);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new Effect(handle);
  }
};

}  // namespace

// One table for the whole process, returned by reference so that a test can assign a fresh Hooks
// to clear every callback at once.
Hooks& hooks() {
  static Hooks h;
  return h;
}

void Effect::render(const OFX::RenderArguments& args) {
  // Stored before the hook runs, so the arguments stay readable even when the hook throws.
  lastRender = args;
  if (hooks().render) hooks().render(args);
}

bool Effect::getRegionOfDefinition(const OFX::RegionOfDefinitionArguments&, OfxRectD& rod) {
  // With no hook the answer is false and rod is left untouched.
  return hooks().regionOfDefinition ? hooks().regionOfDefinition(*this, rod) : false;
}

void Effect::getClipPreferences(OFX::ClipPreferencesSetter& prefs) {
  if (hooks().clipPreferences) hooks().clipPreferences(*this, prefs);
}

void Effect::getRegionsOfInterest(const OFX::RegionsOfInterestArguments&, OFX::RegionOfInterestSetter& rois) {
  if (hooks().regionsOfInterest) hooks().regionsOfInterest(*this, rois);
}

void Effect::getFramesNeeded(const OFX::FramesNeededArguments&, OFX::FramesNeededSetter& frames) {
  if (hooks().framesNeeded) hooks().framesNeeded(*this, frames);
}

void Effect::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
  // Clip changes join the same list, which keeps the order between both kinds.
  changes.push_back("param:" + name);
  lastChange = args;
}

void Effect::changedClip(const OFX::InstanceChangedArgs& args, const std::string& name) {
  changes.push_back("clip:" + name);
  lastChange = args;
}

OfxPlugin& plugin() { return *OfxGetPlugin(0); }

}  // namespace probe

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  // Static because the array keeps its address after this call returns.
  static probe::Factory factory;
  ids.push_back(&factory);
}
