// Instance services: messages, progress, time line, edit blocks, clips,
// images, parameter fetching and overlays.

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "fixture.h"
#include "ofxGPURender.h"
#include "ofxResolve.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Services = HostFixture;

// Walks from no message suite over V1 to V2, reinstalling after each change of the flags so the
// suites are fetched again. The fake host records which suite it was called through, and its
// prepared reply checks the mapping back to the enum.
TEST_F(Services, MessagesPreferV2AndMapReplies) {
  fake::Effect& effect = newEffect();
  probe::Effect* e = create(effect);
  ASSERT_NE(e, nullptr);
  using namespace OFX::Message;

  // With no message suite a question simply reports failure. The extra true argument in the next
  // call asks for an exception instead.
  EXPECT_EQ(e->sendMessage(eMessageQuestion, "ask", "Proceed?"), eMessageReplyFailed);
  EXPECT_THROW(e->sendMessage(eMessageError, "id", "x", true), OFX::Exception::HostInadequate);

  host.offerMessageV1 = true;
  reinstall();
  host.messageReply = kOfxStatReplyNo;
  EXPECT_EQ(e->sendMessage(eMessageQuestion, "ask", "Proceed?"), eMessageReplyNo);
  EXPECT_EQ(host.messageSuiteUsed, "V1");

  // V1 stays on offer, so a call that arrives as V2 shows a real preference and not just the only
  // choice left.
  host.offerMessageV2 = true;
  reinstall();
  host.messageReply = kOfxStatReplyYes;
  // The text is passed as data, never as a format.
  EXPECT_EQ(e->sendMessage(eMessageQuestion, "ask", "100%d %s"), eMessageReplyYes);
  EXPECT_EQ(host.messageSuiteUsed, "V2");
  EXPECT_EQ(host.messageType, kOfxMessageQuestion);
  EXPECT_EQ(host.messageId, "ask");
  // The fake host expands its format with vsnprintf, so text handed over as the format would
  // arrive changed. An exact match means it travelled as an argument.
  EXPECT_EQ(host.messageText, "100%d %s");

  host.messageReply = kOfxStatOK;
  EXPECT_EQ(e->setPersistentMessage(eMessageWarning, "w", "careful"), eMessageReplyOK);
  EXPECT_EQ(host.messageSuiteUsed, "V2 persistent");
  EXPECT_EQ(host.messageType, kOfxMessageWarning);
}

TEST_F(Services, ProgressPrefersV2AndReportsCancel) {
  fake::Effect& effect = newEffect();
  probe::Effect* e = create(effect);
  e->progressStart("working");  // no suite: nothing happens
  // Without a suite nobody can ask to stop, so an update must answer true and let the work go on.
  EXPECT_TRUE(e->progressUpdate(0.5));
  // Both versions are offered at once, otherwise V2 being used would say nothing about preference.
  host.offerProgressV1 = host.offerProgressV2 = true;
  reinstall();
  e->progressStart("working", "w");
  EXPECT_EQ(host.progressSuiteUsed, "V2");
  EXPECT_FALSE(e->progressUpdate(0.5)) << "the fake host always asks to stop";
  e->progressEnd();
}

TEST_F(Services, TimeLineNeedsItsSuite) {
  fake::Effect& effect = newEffect();
  probe::Effect* e = create(effect);
  // Written as try and catch because the status inside the exception matters, not only its type.
  try {
    e->timeLineGetTime();
    FAIL() << "no exception";
  } catch (const OFX::Exception::Suite& ex) {
    EXPECT_EQ(ex.status(), kOfxStatErrMissingHostFeature);
  }
  host.offerTimeLine = true;
  reinstall();
  e->timeLineGotoTime(17.0);
  EXPECT_EQ(e->timeLineGetTime(), 17.0);
  double first = 0, last = 0;
  e->timeLineGetBounds(first, last);
  // The bounds 10 and 50 are fixed in the fake host's time line suite and don't depend on the time
  // set above.
  EXPECT_EQ(first, 10.0);
  EXPECT_EQ(last, 50.0);
}

TEST_F(Services, EditBlockEndsAlsoWhenAChangeThrows) {
  fake::Effect& effect = newEffect();
  probe::Effect* e = create(effect);
  try {
    // The block lives on the stack, so the throw below unwinds it and its destructor has to close
    // the edit. The recorded list must therefore hold both the begin and the end, in that order.
    OFX::EditBlock block(*e, "Apply");
    throw std::runtime_error("change failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(effect.edits, (std::vector<std::string>{"begin:Apply", "end"}));
}

TEST_F(Services, ParamsAreFetchedOnceAndTypeChecked) {
  fake::Effect& effect = newEffect();
  OfxPropertySetHandle ignored = nullptr;
  // Defines the parameter straight through the host suite, without a descriptor. The cast works
  // because the fake host treats a parameter set handle as the address of the effect itself.
  ASSERT_EQ(OFX::getHostSuites().parameter->paramDefine(reinterpret_cast<OfxParamSetHandle>(&effect),
                                                          kOfxParamTypeDouble, "gain", &ignored),
            kOfxStatOK);
  probe::Effect* e = create(effect);
  OFX::DoubleParam* gain = e->fetchDoubleParam("gain");
  // The same pointer must come back, so callers can fetch again without getting a second wrapper
  // for one parameter.
  EXPECT_EQ(e->fetchDoubleParam("gain"), gain);
  EXPECT_EQ(gain->getName(), "gain");
  EXPECT_THROW(e->fetchIntParam("gain"), OFX::Exception::TypeRequest);
  EXPECT_TRUE(e->paramExists("gain"));
  EXPECT_FALSE(e->paramExists("missing"));
  EXPECT_THROW(e->fetchBooleanParam("missing"), OFX::Exception::Suite);
}

TEST_F(Services, ClipsAreSharedAcrossRenderThreads) {
  fake::Effect& effect = newEffect();
  effect.clip("Source");
  probe::Effect* e = create(effect);
  // Sized before the threads start, so each thread writes its own element and the vector never
  // moves its storage under them.
  std::vector<OFX::Clip*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = e->fetchClip("Source"); });
  for (auto& t : threads) t.join();
  // Eight threads asking for one name must share one clip object, hence a set of size 1. A second
  // wrapper created in a race would raise the count.
  EXPECT_EQ(std::set<OFX::Clip*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(seen[0]->name(), "Source");
  EXPECT_THROW(e->fetchClip("Nope"), OFX::Exception::Suite);
}

TEST_F(Services, ImagesAreReadAndGivenBack) {
  fake::Effect& effect = newEffect();
  fake::Clip& clip = effect.clip("Source");
  probe::Effect* e = create(effect);
  OFX::Clip* source = e->fetchClip("Source");

  // A plain failure means that there is no picture at this time and yields null, while other error
  // codes, such as the bad handle below, become exceptions.
  clip.imageStatus = kOfxStatFailed;
  EXPECT_EQ(source->fetchImage(0.0), nullptr) << "no image is not an error";
  clip.imageStatus = kOfxStatErrBadHandle;
  EXPECT_THROW(source->fetchImage(0.0), OFX::Exception::Suite);
  clip.imageStatus = kOfxStatOK;

  // Room for 3 by 2 pixels of 4 floats each, 24 floats in all.
  std::vector<float> pixels(4 * 3 * 2, 0.0f);
  fake::Props& img = clip.image;
  img.set(kOfxImagePropData, static_cast<void*>(pixels.data()));
  const int bounds[4] = {-1, 5, 2, 7};  // 3 x 2 pixels
  for (int i = 0; i < 4; ++i) img.set(kOfxImagePropBounds, bounds[i], i);
  // One row is 3 pixels of 16 bytes, since 4 float components take 16 bytes, so rows follow each
  // other without padding.
  img.set(kOfxImagePropRowBytes, 3 * 16);
  img.set(kOfxImageEffectPropPixelDepth, std::string(kOfxBitDepthFloat));
  img.set(kOfxImageEffectPropComponents, std::string(kOfxImageComponentRGBA));
  img.set(kOfxImageEffectPropPreMultiplication, std::string(kOfxImagePreMultiplied));
  img.set(kOfxImagePropUniqueIdentifier, std::string("frame-1"));
  {
    // The inner scope decides when the image goes back: the count is still 0 inside it and must be
    // 1 once the pointer has been destroyed.
    std::unique_ptr<OFX::Image> image(source->fetchImage(1.0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getPixelDepth(), OFX::eBitDepthFloat);
    EXPECT_EQ(image->getPixelComponents(), OFX::ePixelComponentRGBA);
    EXPECT_EQ(image->getPreMultiplication(), OFX::eImagePreMultiplied);
    EXPECT_EQ(image->getBounds().x1, -1);
    EXPECT_EQ(image->getRegionOfDefinition().y2, 7) << "falls back to the bounds";
    EXPECT_EQ(image->getRenderScale().x, 1.0);
    EXPECT_EQ(image->getUniqueIdentifier(), "frame-1");
    EXPECT_EQ(image->getPixelAddress(-1, 5), pixels.data());
    // Row 6 is one row above y1 = 5, which skips 4 * 3 floats, and x = 1 is two pixels right of x1
    // = -1, which skips 4 * 2 more, so the address is 20 floats in.
    EXPECT_EQ(image->getPixelAddress(1, 6), pixels.data() + 4 * 3 + 4 * 2);
    // The upper bounds are exclusive: x2 is 2, so x = 2 is already outside and gives null, just as
    // y = 4 lies below y1.
    EXPECT_EQ(image->getPixelAddress(2, 6), nullptr);
    EXPECT_EQ(image->getPixelAddress(0, 4), nullptr);
    EXPECT_EQ(clip.released, 0);
  }
  EXPECT_EQ(clip.released, 1);
}

// A minimal overlay that records what it was given. The alive counter lets the test see that
// destroying the interact really deletes the object.
class Overlay : public OFX::OverlayInteract {
 public:
  Overlay(OfxInteractHandle handle, OFX::ImageEffect* effect) : OverlayInteract(handle), given(effect) { ++alive; }
  ~Overlay() override { --alive; }
  // The result depends on the time, so the test can choose between a handled draw and the default
  // reply just by changing one argument.
  bool draw(const OFX::DrawArgs& args) override {
    last = args;
    return args.time > 0.0;
  }
  OFX::ImageEffect* given;
  OFX::DrawArgs last;
  static inline int alive = 0;
};

// The base template takes this class and the overlay type, which ties the entry point the host
// receives to the creation of Overlay objects.
class OverlayDescriptor : public OFX::DefaultEffectOverlayDescriptor<OverlayDescriptor, Overlay> {
 public:
  void describe() override { setHasAlpha(true); }
};

// Goes the way a host does: describe the plugin, take the overlay entry point from its properties,
// then describe, create, draw and destroy an interact through that entry point alone.
TEST_F(Services, OverlayActionsReachTheirInstance) {
  host.offerInteract = true;
  reinstall();
  fake::Effect desc;
  probe::hooks().describe = [](OFX::ImageEffectDescriptor& d) {
    d.setOverlayInteractDescriptor(new OverlayDescriptor);
  };
  ASSERT_EQ(call(kOfxActionDescribe, desc.handle()), kOfxStatOK);
  // The entry point travels as an untyped pointer property, so it has to be cast back to the
  // function type before it can be called.
  auto* entry =
      reinterpret_cast<OfxPluginEntryPoint*>(desc.props.getPointer(kOfxImageEffectPluginPropOverlayInteractV1));
  ASSERT_NE(entry, nullptr);

  fake::Interact interactDesc;
  ASSERT_EQ(entry(kOfxActionDescribe, interactDesc.handle(), nullptr, nullptr), kOfxStatOK);
  EXPECT_EQ(interactDesc.props.getInt(kOfxInteractPropHasAlpha), 1);

  fake::Effect& effect = newEffect();
  probe::Effect* instance = create(effect);
  fake::Interact interact;
  // Set before the create action, because this handle is how the new overlay finds the effect
  // instance it belongs to.
  interact.props.set(kOfxPropEffectInstance, static_cast<void*>(effect.handle()));
  ASSERT_EQ(entry(kOfxActionCreateInstance, interact.handle(), nullptr, nullptr), kOfxStatOK);
  auto* overlay = static_cast<Overlay*>(interact.props.getPointer(kOfxPropInstanceData));
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->given, instance);
  EXPECT_EQ(overlay->getEffect(), instance);

  fake::Props in;
  int context = 0;
  in.set(kOfxPropTime, 4.0);
  in.set(kOfxInteractPropPixelScale, 2.0, 0);
  in.set(kOfxInteractPropPixelScale, 3.0, 1);
  in.set(kOfxInteractPropDrawContext, static_cast<void*>(&context));
  EXPECT_EQ(entry(kOfxInteractActionDraw, interact.handle(), in.handle(), nullptr), kOfxStatOK);
  EXPECT_EQ(overlay->last.pixelScale.y, 3.0);
  EXPECT_EQ(static_cast<void*>(overlay->last.drawContext), &context);
  // Time 0 makes draw return false, which must turn into the default reply. The draw context is
  // erased rather than set to null, to show that an absent property also reads as null.
  in.set(kOfxPropTime, 0.0);
  in.values.erase(kOfxInteractPropDrawContext);
  EXPECT_EQ(entry(kOfxInteractActionDraw, interact.handle(), in.handle(), nullptr), kOfxStatReplyDefault);
  EXPECT_EQ(overlay->last.drawContext, nullptr);

  EXPECT_EQ(entry(kOfxActionDestroyInstance, interact.handle(), nullptr, nullptr), kOfxStatOK);
  EXPECT_EQ(Overlay::alive, 0);
  // The arguments are the same as before, so the bad handle can only come from the instance having
  // been destroyed.
  EXPECT_EQ(entry(kOfxInteractActionDraw, interact.handle(), in.handle(), nullptr), kOfxStatErrBadHandle);
}

}  // namespace

namespace {

// A host that does not define a property: an optional one reads as its
// zero default, a mandatory one still fails loudly.
TEST_F(Services, OptionalPropertiesReadAsDefaultsMandatoryOnesThrow) {
  // Every lookup in this empty set gives kOfxStatErrUnknown, so whether a default or an exception
  // comes back is decided by the wrapper from the property name alone.
  fake::Props empty;
  const OFX::PropertySet props(empty.handle());
  EXPECT_EQ(props.propGetString(kOfxImageEffectPropResolvePage), "");
  EXPECT_EQ(props.propGetPointer(kOfxImageEffectPropCudaStream), nullptr);
  EXPECT_EQ(props.propGetInt(kOfxImageEffectPropMetalEnabled), 0);
  EXPECT_EQ(props.propGetString(kOfxImageEffectPropOpenCLRenderSupported), "");
  EXPECT_THROW(props.propGetDouble(kOfxImageEffectPropProjectSize), OFX::Exception::PropertyUnknownToHost);
  EXPECT_THROW(props.propGetString(kOfxPropLabel), OFX::Exception::PropertyUnknownToHost);
  EXPECT_TRUE(OFX::isOptionalProperty(kOfxImageEffectPropCudaRenderSupported));
  EXPECT_FALSE(OFX::isOptionalProperty(kOfxImageEffectPluginRenderThreadSafety));
  // A null name counts as not optional and must not be dereferenced.
  EXPECT_FALSE(OFX::isOptionalProperty(nullptr));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
