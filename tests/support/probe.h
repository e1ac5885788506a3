#pragma once
// The test executable's own plug-in: a factory and an effect whose every
// action can be watched or made to fail.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ofxsImageEffect.h"

namespace probe {

struct Hooks {
  std::function<void()> load;
  std::function<void(OFX::ImageEffectDescriptor&)> describe;
  std::function<void(OFX::ImageEffectDescriptor&, OFX::ContextEnum)> describeInContext;
  std::function<void(const OFX::RenderArguments&)> render;
  std::function<bool(OFX::ImageEffect&, OfxRectD&)> regionOfDefinition;
  std::function<void(OFX::ImageEffect&, OFX::ClipPreferencesSetter&)> clipPreferences;
  std::function<void(OFX::ImageEffect&, OFX::RegionOfInterestSetter&)> regionsOfInterest;
  std::function<void(OFX::ImageEffect&, OFX::FramesNeededSetter&)> framesNeeded;
};

// Reset before each test.
Hooks& hooks();

class Effect : public OFX::ImageEffect {
 public:
  explicit Effect(OfxImageEffectHandle handle) : ImageEffect(handle) { ++alive; }
  ~Effect() override { --alive; }

  void render(const OFX::RenderArguments& args) override;
  bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) override;
  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override;
  void getRegionsOfInterest(const OFX::RegionsOfInterestArguments& args, OFX::RegionOfInterestSetter& rois) override;
  void getFramesNeeded(const OFX::FramesNeededArguments& args, OFX::FramesNeededSetter& frames) override;
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;
  void changedClip(const OFX::InstanceChangedArgs& args, const std::string& name) override;

  std::vector<std::string> changes;  // "param:<name>" / "clip:<name>"
  OFX::InstanceChangedArgs lastChange;
  OFX::RenderArguments lastRender;

  static inline std::atomic<int> alive{0};
};

// The plug-in's main entry and setHost, as the host would see them.
OfxPlugin& plugin();

}  // namespace probe
