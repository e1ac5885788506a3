// "Test Params": one parameter of every kind, two buttons that change others.

#include <algorithm>
#include <memory>

#include "common.h"

namespace {

// Offers the host an effect with many kinds of parameter, fills the image with one flat colour and
// answers two buttons. The factory declares the parameters, and the effect fetches back by name
// just the four it uses. Tint and amount decide the colour, while count and label serve the
// buttons. Button presses reach changedParam, which writes parameters; since one of them sets
// amount, it also changes what the next render draws.
class ParamsEffect : public OFX::ImageEffect {
 public:
  explicit ParamsEffect(OfxImageEffectHandle handle)
      : ImageEffect(handle),
        amount_(fetchDoubleParam("amount")),
        count_(fetchIntParam("count")),
        tint_(fetchRGBParam("tint")),
        label_(fetchStringParam("label")) {}

  void render(const OFX::RenderArguments& args) override {
    std::unique_ptr<OFX::Image> out(vtest::fetchOutput(*this, args.time));
    const OfxRGBColourD tint = tint_->getValueAtTime(args.time);
    // Amount is limited to 0 to 10, so k runs from 0 to 1. With the defaults, 2.5 gives 0.25, and
    // the tint 0.2, 0.4, 0.6 is drawn as 0.05, 0.1, 0.15.
    const double k = amount_->getValueAtTime(args.time) / 10.0;
    // Worked out once because it is the same for the whole image. Alpha stays 1 whatever amount
    // is.
    const float colour[4] = {static_cast<float>(tint.r * k), static_cast<float>(tint.g * k),
                             static_cast<float>(tint.b * k), 1.0f};
    const OfxRectI b = out->getBounds();
    const OfxRectI& w = args.renderWindow;
    for (int y = std::max(w.y1, b.y1); y < std::min(w.y2, b.y2); ++y)
      for (int x = std::max(w.x1, b.x1); x < std::min(w.x2, b.x2); ++x)
        std::copy(colour, colour + 4, vtest::pixelAt(*out, x, y));
  }

  // Values set in here may be reported back as changes of their own, under the names count, amount
  // or label. Neither branch matches those names, so one press cannot set off another.
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    if (name == "apply" && args.reason == OFX::eChangeUserEdit) {
      // Groups both writes until the block goes out of scope, so the host can undo them as one
      // step.
      OFX::EditBlock block(*this, "Apply");
      count_->setValue(count_->getValue() + 1);
      amount_->setValue(5.0);
    } else if (name == "ask") {
      const auto reply = sendMessage(OFX::Message::eMessageQuestion, "ask", "Proceed?");
      // Any reply other than yes is stored as "no", so a question that got no proper answer counts
      // as a refusal.
      label_->setValue(reply == OFX::Message::eMessageReplyYes ? "yes" : "no");
    }
  }

 private:
  OFX::DoubleParam* amount_;
  OFX::IntParam* count_;
  OFX::RGBParam* tint_;
  OFX::StringParam* label_;
};

// Sets the labels, makes the parameter's own name its script name and hands the same pointer back,
// so a definition can be wrapped in the call. Keeping the type D leaves the setters of that kind
// usable on the result.
template <class D>
D* named(D* param, const char* label) {
  param->setLabels(label, label, label);
  param->setScriptName(param->getName());
  return param;
}

class ParamsFactory : public OFX::PluginFactoryHelper<ParamsFactory> {
 public:
  ParamsFactory() : PluginFactoryHelper("com.vellora.test.params", 1, 0) {}

  void describe(OFX::ImageEffectDescriptor& desc) override {
    vtest::describeCommon(desc, "Test Params");
    desc.setPluginDescription("One parameter of every kind.");
    desc.addSupportedContext(OFX::eContextGeneral);
  }

  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    OFX::ClipDescriptor* source = desc.defineClip(kOfxImageEffectSimpleSourceClipName);
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    // Render does not read the source, so the effect can work with nothing connected.
    source->setOptional(true);
    vtest::defineOutputClip(desc);

    OFX::PageParamDescriptor* page = desc.definePageParam("Controls");

    auto* flag = named(desc.defineBooleanParam("flag"), "Flag");
    flag->setDefault(true);
    page->addChild(*flag);

    auto* mode = named(desc.defineChoiceParam("mode"), "Mode");
    mode->setHint("pick one");
    mode->appendOption("One");
    mode->appendOption("Two");
    mode->appendOption("Three");
    // Options count from 0 in the order they were appended, so this selects "Two".
    mode->setDefault(1);
    page->addChild(*mode);

    auto* amount = named(desc.defineDoubleParam("amount"), "Amount");
    amount->setDefault(2.5);
    amount->setRange(0.0, 10.0);
    // Narrower than the range above: 8 is a legal value but lies beyond the span suggested for the
    // slider.
    amount->setDisplayRange(0.0, 5.0);
    page->addChild(*amount);

    auto* position = named(desc.defineDouble2DParam("position"), "Position");
    position->setDefault(0.5, 0.5);
    page->addChild(*position);

    OFX::GroupParamDescriptor* group = desc.defineGroupParam("detailsGroup");
    group->setLabels("Details", "Details", "Details");
    group->setOpen(true);
    page->addChild(*group);

    auto* count = named(desc.defineIntParam("count"), "Count");
    count->setDefault(7);
    count->setRange(0, 100);
    count->setDisplayRange(0, 100);
    // Needs the group's descriptor, so the group has to be defined before its members.
    count->setParent(*group);
    page->addChild(*count);

    auto* tint = named(desc.defineRGBParam("tint"), "Tint");
    tint->setDefault(0.2, 0.4, 0.6);
    tint->setParent(*group);
    page->addChild(*tint);

    auto* label = named(desc.defineStringParam("label"), "Label");
    label->setDefault("hello");
    label->setStringType(OFX::eStringTypeSingleLine);
    page->addChild(*label);

    page->addChild(*named(desc.definePushButtonParam("apply"), "Apply"));
    page->addChild(*named(desc.definePushButtonParam("ask"), "Ask"));

    // Defined so projects keep it, shown nowhere.
    auto* secret = named(desc.defineDoubleParam("secretThing"), "Secret Thing");
    secret->setIsSecret(true);
  }

  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new ParamsEffect(handle);
  }
};

}  // namespace

OFX::PluginFactory& vtest::paramsFactory() {
  static ParamsFactory factory;
  return factory;
}
