// The fifteen effect factories and the list the host sees.
#include "background_effect.h"
#include "camera/camera_effect.h"
#include "canvasmove/canvas_move_effect.h"
#include "element/element_effect.h"
#include "emoji/emoji_effect.h"
#include "effect_table.h"
#include "letters/letters_effect.h"
#include "multiin/multi_in_effect.h"
#include "overlay/scene_overlay.h"
#include "param_helpers.h"
#include "registry.h"
#include "scene/scene_effect.h"
#include "scene/scene_params.h"
#include "text/text_effect.h"
#include "transitions/tear_effect.h"
#include "world/world_effect.h"

namespace {

void setEffectLabels(OFX::ImageEffectDescriptor& desc, const std::string& label, const std::string& description) {
  desc.setLabels(label, label, label);
  desc.setPluginDescription(description);
}

void describeCommon(OFX::ImageEffectDescriptor& desc) {
  desc.setPluginGrouping("Tolvane Vellora");
  desc.addSupportedBitDepth(OFX::eBitDepthFloat);
  desc.setSingleInstance(false);
  desc.setHostFrameThreading(false);
  desc.setSupportsMultiResolution(false);
  desc.setSupportsTiles(false);
  desc.setTemporalClipAccess(true);
  desc.setRenderTwiceAlways(false);
  desc.setSupportsMultipleClipPARs(false);
  desc.setRenderThreadSafety(OFX::eRenderFullySafe);
}

void describeEffect(OFX::ImageEffectDescriptor& desc, const char* key) {
  const EffectEntry& e = effectEntry(key);
  if (std::string(key) == "multiin") {
    desc.setProperty(kOfxPropLabel, std::string(e.label));
    desc.setProperty(kOfxPropPluginDescription, std::string(e.description));
  } else {
    setEffectLabels(desc, e.label, e.description);
  }
  for (OFX::ContextEnum c : e.contexts) desc.addSupportedContext(c);
  describeCommon(desc);
  if (e.cuda) {
    desc.setProperty(kOfxImageEffectPropCudaRenderSupported, std::string("true"));
    desc.setProperty(kOfxImageEffectPropCudaStreamSupported, std::string("true"));
  }
}

}  // namespace

class ElementFactory : public HouseFactory<ElementFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, "element"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineClip(d, kOfxImageEffectSimpleSourceClipName, false);
    defineOutputClip(d);
    describeElementParams(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createElementInstance(h);
  }
};

class BackgroundFactory : public HouseFactory<BackgroundFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, "background"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineOutputClip(d);
    describeBackgroundParams(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createBackgroundInstance(h);
  }
};

class CameraFactory : public HouseFactory<CameraFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, "camera"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineClip(d, kOfxImageEffectSimpleSourceClipName, false);
    defineOutputClip(d);
    describeCameraParams(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createCameraInstance(h);
  }
};

class CanvasMoveFactory : public HouseFactory<CanvasMoveFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, "canvasmove"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineClip(d, kOfxImageEffectTransitionSourceFromClipName, false);
    defineClip(d, kOfxImageEffectTransitionSourceToClipName, false);
    defineOutputClip(d);
    describeCanvasMoveParams(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createCanvasMoveInstance(h);
  }
};

// The four tear transitions share one instance class, told apart by kind.
template <class F, int Kind>
class TearFactory : public HouseFactory<F> {
 public:
  using HouseFactory<F>::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, key()); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineTransitionClips(d, Kind);
    describeTearParams(d, Kind);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createTearInstance(h, Kind);
  }

 private:
  static const char* key() {
    static const char* const keys[] = {"tr.edgewipe", "tr.centerpunch", "tr.curtain", "tr.edgeroll"};
    return keys[Kind];
  }
};

class EdgeWipeFactory : public TearFactory<EdgeWipeFactory, 0> {
 public:
  using TearFactory::TearFactory;
};
class CenterPunchFactory : public TearFactory<CenterPunchFactory, 1> {
 public:
  using TearFactory::TearFactory;
};
class CurtainFactory : public TearFactory<CurtainFactory, 2> {
 public:
  using TearFactory::TearFactory;
};
class EdgeRollFactory : public TearFactory<EdgeRollFactory, 3> {
 public:
  using TearFactory::TearFactory;
};

class LettersFactory : public HouseFactory<LettersFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, "letters"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineOutputClip(d);
    describeLettersParams(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createLettersInstance(h);
  }
};
class TextFactory : public HouseFactory<TextFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, "text"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineOutputClip(d);
    describeTextParams(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createTextInstance(h);
  }
};
class EmojiFactory : public HouseFactory<EmojiFactory> {
 public:
  using HouseFactory::HouseFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, "emoji"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineOutputClip(d);
    describeEmojiParams(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createEmojiInstance(h);
  }
};

class MultiInFactory : public CountedFactory<MultiInFactory> {
 public:
  using CountedFactory::CountedFactory;
  void describe(OFX::ImageEffectDescriptor& d) override { describeEffect(d, "multiin"); }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineClip(d, kOfxImageEffectSimpleSourceClipName, false);
    for (const char* name : {"Element2", "Element3", "Element4", "Element5"}) defineClip(d, name, true);
    defineOutputClip(d);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createMultiInInstance(h);
  }
};

class SceneFactory : public CountedFactory<SceneFactory> {
 public:
  using CountedFactory::CountedFactory;
  void describe(OFX::ImageEffectDescriptor& d) override {
    describeEffect(d, "scene");
    registerSceneOverlay(d);
  }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum context) override {
    if (context == OFX::eContextGeneral) defineClip(d, kOfxImageEffectSimpleSourceClipName, true);
    defineOutputClip(d);
    describeScenePieceParams(d, true);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createSceneInstance(h);
  }
};

class SceneMultiFactory : public CountedFactory<SceneMultiFactory> {
 public:
  using CountedFactory::CountedFactory;
  void describe(OFX::ImageEffectDescriptor& d) override {
    describeEffect(d, "scenemulti");
    registerSceneOverlay(d);
  }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
    defineClip(d, kOfxImageEffectSimpleSourceClipName, false);
    for (const char* name : {"Piece1", "Piece2", "Piece3"}) defineClip(d, name, true);
    defineOutputClip(d);
    describeScenePieceParams(d, false);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createSceneMultiInstance(h);
  }
};

class WorldFactory : public CountedFactory<WorldFactory> {
 public:
  using CountedFactory::CountedFactory;
  void describe(OFX::ImageEffectDescriptor& d) override {
    describeEffect(d, "world");
    registerSceneOverlay(d);
  }
  void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum context) override {
    describeWorld(d, context);
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle h, OFX::ContextEnum) override {
    return createWorldInstance(h);
  }
};

namespace {

std::string id(const char* key) { return kIdentifierPrefix + std::string(key); }

}  // namespace

// Every factory is built once, in this order; eleven are listed.
std::vector<OFX::PluginFactory*> allFactories() {
  static ElementFactory element(id("element"), 0, 1);
  static BackgroundFactory background(id("background"), 0, 1);
  static CameraFactory camera(id("camera"), 0, 1);
  static CanvasMoveFactory canvasMove(id("canvasmove"), 0, 1);
  static MultiInFactory multiIn(id("multiin"), 0, 1);
  static EdgeWipeFactory edgeWipe(id("tr.edgewipe"), 0, 1);
  static CenterPunchFactory centerPunch(id("tr.centerpunch"), 0, 1);
  static CurtainFactory curtain(id("tr.curtain"), 0, 1);
  static EdgeRollFactory edgeRoll(id("tr.edgeroll"), 0, 1);
  static LettersFactory letters(id("letters"), 0, 1);
  static TextFactory text(id("text"), 0, 1);
  static EmojiFactory emoji(id("emoji"), 0, 1);
  static SceneFactory scene(id("scene"), 0, 1);
  static SceneMultiFactory sceneMulti(id("scenemulti"), 0, 1);
  static WorldFactory world(id("world"), 0, 1);
  return {&element, &background, &camera,  &canvasMove, &edgeWipe, &centerPunch, &curtain, &edgeRoll,
          &letters, &text,       &emoji,   &multiIn,    &scene,    &sceneMulti,  &world};
}
