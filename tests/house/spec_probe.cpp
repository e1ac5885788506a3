// A probe bundle whose two generators carry the element's and the letters'
// governing rows (and leave some out), so the house predicates can be
// driven through a host apart from the effects' own panels and renders.
#include <memory>
#include <string>

#include "house/panel.h"
#include "house/params.h"
#include "ofxsImageEffect.h"

namespace {

// Lets a host load the house panel code without any effect's rendering. Each factory puts plain
// parameters between the header and footer built from its house spec, and the instance it creates
// hands parameter changes to a house object made with that same spec. The host describes the
// plugin first, then its context, and only then creates an instance, so the rows exist by the time
// the house object attaches to them.
void describeProbe(OFX::ImageEffectDescriptor& d, const char* label) {
  d.setLabels(label, label, label);
  d.addSupportedContext(OFX::eContextGenerator);
  d.addSupportedBitDepth(OFX::eBitDepthFloat);
}

// Values run from 0 to options - 1. The labels are only fillers, since a stored choice is an
// index.
void addChoice(OFX::ImageEffectDescriptor& d, OFX::PageParamDescriptor* page, const char* name, int options) {
  OFX::ChoiceParamDescriptor* p = d.defineChoiceParam(name);
  for (int i = 0; i < options; ++i) p->appendOption("option " + std::to_string(i));
  page->addChild(*p);
}

// A template, so it takes the pointer returned by whichever define call made the parameter.
template <class P>
void add(OFX::PageParamDescriptor* page, P* p) {
  page->addChild(*p);
}

class SpecProbe : public OFX::ImageEffect {
 public:
  // The base class is constructed before house_, so the effect handed over is already usable.
  // Attaching waits for the body, when house_ is complete.
  SpecProbe(OfxImageEffectHandle h, const house::HouseSpec& spec) : OFX::ImageEffect(h), house_(*this, spec, nullptr) {
    house_.attach();
  }
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    // Passed on unchanged, since the probe has no reactions of its own to a change.
    house_.changedParam(args, name);
  }
  // The base class requires a render. This one writes no pixels, so the output image means nothing
  // in a test.
  void render(const OFX::RenderArguments&) override {}

 private:
  house::HouseInstance house_;
};

class ElementRowsFactory : public OFX::PluginFactoryHelper<ElementRowsFactory> {
 public:
  using PluginFactoryHelper::PluginFactoryHelper;
  void describe(OFX::ImageEffectDescriptor& d) override { describeProbe(d, "Element rows"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    // A generator has no source, but it still has to define its output clip.
    d.defineClip(kOfxImageEffectOutputClipName)->addSupportedComponent(OFX::ePixelComponentRGBA);
    OFX::PageParamDescriptor* page = d.definePageParam("Controls");
    // Rows join the page in the order they are added, so the header call comes first and the
    // footer call last.
    house::defineHouseHeaderParams(d, page, house::elementHouseSpec());
    addChoice(d, page, "keyer", 4);
    addChoice(d, page, "deduvColorChoice", 3);
    add(page, d.defineRGBParam("keyColor"));
    add(page, d.defineRGBParam("customDeduvColor"));
    for (const char* n : {"screenGain", "screenBalance", "screenErode", "wiggle"}) add(page, d.defineDoubleParam(n));
    add(page, d.defineBooleanParam("canvasMode"));
    add(page, d.defineIntParam("variation"));
    house::defineHouseFooterParams(d, page, house::elementHouseSpec().pageCount());
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    // The support library deletes the instance when the host destroys it. The spec has to be the
    // one used to describe the rows above.
    return new SpecProbe(h, house::elementHouseSpec());
  }
};

// No TintAmount, no ShadowOn, no CanvasMode: their dependents follow the
// readers' answers for a missing row.
class LettersRowsFactory : public OFX::PluginFactoryHelper<LettersRowsFactory> {
 public:
  using PluginFactoryHelper::PluginFactoryHelper;
  void describe(OFX::ImageEffectDescriptor& d) override { describeProbe(d, "Letters rows"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    d.defineClip(kOfxImageEffectOutputClipName)->addSupportedComponent(OFX::ePixelComponentRGBA);
    OFX::PageParamDescriptor* page = d.definePageParam("Controls");
    house::defineHouseHeaderParams(d, page, house::lettersHouseSpec());
    addChoice(d, page, "SizeStyle", 5);
    for (const char* n : {"BuildIn", "BuildOut"}) add(page, d.defineBooleanParam(n));
    // ShadowStrength is here without ShadowOn, and Tint below without TintAmount, so both are rows
    // whose governing row is missing.
    for (const char* n : {"SizeVar", "BulgeCentre", "Stagger", "ShadowStrength", "Wiggle"})
      add(page, d.defineDoubleParam(n));
    add(page, d.defineRGBParam("Tint"));
    house::defineHouseFooterParams(d, page, house::lettersHouseSpec().pageCount());
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return new SpecProbe(h, house::lettersHouseSpec());
  }
};

}  // namespace

// The factories are static because the list keeps only their addresses, which are used long after
// this function returns. Their identifiers must differ, since a host tells plugins apart by them.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static ElementRowsFactory element("com.vellora.probe.house.element", 1, 0);
  static LettersRowsFactory letters("com.vellora.probe.house.letters", 1, 0);
  ids.push_back(&element);
  ids.push_back(&letters);
}
