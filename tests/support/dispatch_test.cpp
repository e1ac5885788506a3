// The action dispatcher: exceptions to statuses, the load check, describe
// actions and the instance actions with their in- and out-arguments.

#include <functional>
#include <new>
#include <stdexcept>

#include "fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Dispatch = HostFixture;

// One row pairs a callable that throws with the status the action must answer with. The what text
// serves only as the trace label, so a failing check names its row.
struct Thrower {
  const char* what;
  std::function<void()> raise;
  OfxStatus expected;
};

// The table is a function-local static, so the reference stays valid for callers that keep
// pointing into it, as the hooks set in the next test do. Row choice matters: std::bad_alloc also
// derives from std::exception yet must give the memory status and not the general failure, and the
// thrown int derives from nothing, so only a catch-all handler can turn it into kOfxStatFailed.
const std::vector<Thrower>& throwers() {
  static const std::vector<Thrower> table = {
      {"suite status", [] { throw OFX::Exception::Suite(kOfxStatErrUnsupported); }, kOfxStatErrUnsupported},
      {"suite image format", [] { OFX::throwSuiteStatusException(kOfxStatErrImageFormat); }, kOfxStatErrImageFormat},
      {"suite failed", [] { OFX::throwSuiteStatusException(kOfxStatFailed); }, kOfxStatFailed},
      {"host inadequate", [] { throw OFX::Exception::HostInadequate("x"); }, kOfxStatErrMissingHostFeature},
      {"property unknown", [] { throw OFX::Exception::PropertyUnknownToHost("x"); }, kOfxStatErrUnknown},
      {"property value", [] { throw OFX::Exception::PropertyValueIllegalToHost("x"); }, kOfxStatErrValue},
      {"type request", [] { throw OFX::Exception::TypeRequest("x"); }, kOfxStatErrValue},
      {"bad_alloc", [] { throw std::bad_alloc(); }, kOfxStatErrMemory},
      {"memory status", [] { OFX::throwSuiteStatusException(kOfxStatErrMemory); }, kOfxStatErrMemory},
      {"runtime_error", [] { throw std::runtime_error("boom"); }, kOfxStatFailed},
      {"int", [] { throw 42; }, kOfxStatFailed},
  };
  return table;
}

// Each row goes through three kinds of action: one without a handle, one on a descriptor and one
// on a live instance. That way a kind of action that let an exception escape, or mapped it
// differently, would show up.
TEST_F(Dispatch, ExceptionsBecomeTheirStatusInEveryKindOfAction) {
  fake::Effect descriptor;
  fake::Effect& instance = newEffect();
  // Render needs an instance behind the handle. Without it the action answers
  // kOfxStatErrBadHandle, as UnknownAndMissingActions checks, and the hook would never get to
  // throw.
  ASSERT_NE(create(instance), nullptr);
  fake::Props in = renderArgs(1.0, {0, 0, 4, 4});
  for (const Thrower& t : throwers()) {
    SCOPED_TRACE(t.what);
    // The load hook takes no arguments, so the callable fits as it is. The other two hooks receive
    // an argument and need a lambda around it. All three are replaced on every pass, so no row
    // sees the callable of the row before.
    probe::hooks().load = t.raise;
    probe::hooks().describe = [&](OFX::ImageEffectDescriptor&) { t.raise(); };
    probe::hooks().render = [&](const OFX::RenderArguments&) { t.raise(); };
    EXPECT_EQ(call(kOfxActionLoad), t.expected);
    EXPECT_EQ(call(kOfxActionDescribe, descriptor.handle()), t.expected);
    EXPECT_EQ(call(kOfxImageEffectActionRender, instance.handle(), &in), t.expected);
  }
}

// Takes the required suites away one at a time and expects the load action to refuse each time,
// then checks that it succeeds again once all are back.
TEST_F(Dispatch, LoadNeedsTheThreeRequiredSuites) {
  EXPECT_EQ(call(kOfxActionLoad), kOfxStatOK);  // no optional suite offered
  // Pointers to the flag members let one loop body switch off a different suite on each pass
  // through host.*offer.
  bool fake::Host::*required[] = {&fake::Host::offerProperty, &fake::Host::offerImageEffect,
                                  &fake::Host::offerParameter};
  for (auto offer : required) {
    host.*offer = false;
    // The fake host looks at its flags only when a suite is asked for, so changing a flag does
    // nothing to a suite already fetched. The reinstall has to stand between the change and the
    // load call.
    reinstall();
    EXPECT_EQ(call(kOfxActionLoad), kOfxStatErrMissingHostFeature);
    // Restored before the next pass, so exactly one suite is missing at a time. Otherwise the
    // second and third pass would fail because of the first suite and prove nothing about their
    // own.
    host.*offer = true;
  }
  // The last pass gave its flag back after its own reinstall, so one more is needed before load
  // can find all three suites.
  reinstall();
  int loads = 0;
  // The counter is attached only now, so the earlier load calls don't count. A good status alone
  // would not show that the hook was reached, nor that it ran just once.
  probe::hooks().load = [&] { ++loads; };
  EXPECT_EQ(call(kOfxActionLoad), kOfxStatOK);
  EXPECT_EQ(loads, 1);
}

// Three cases that must stay apart: an action name the plugin doesn't know gets the default reply,
// a null name is a failure, and a known action on an effect without an instance is a bad handle.
TEST_F(Dispatch, UnknownAndMissingActions) {
  EXPECT_EQ(call("OfxActionSomethingNew"), kOfxStatReplyDefault);
  EXPECT_EQ(call(nullptr), kOfxStatFailed);
  // This effect never went through create, so its handle is real but has no instance attached. The
  // render arguments are filled in as usual, which leaves the missing instance as the reason for
  // the status.
  fake::Effect noInstance;
  fake::Props in = renderArgs(0.0, {0, 0, 1, 1});
  EXPECT_EQ(call(kOfxImageEffectActionRender, noInstance.handle(), &in), kOfxStatErrBadHandle);
}

// The hook talks to the descriptor wrapper, while the checks read the raw properties of the fake
// effect. This pins down which property each setter writes, and in which type, since the typed
// getters throw when the stored type differs.
TEST_F(Dispatch, DescribeWritesPluginProperties) {
  probe::hooks().describe = [](OFX::ImageEffectDescriptor& d) {
    d.setLabels("Probe", "Pr", "Probe Long");
    d.setPluginGrouping("Tests");
    // Repeated calls append rather than replace, in call order: the filter context is read back at
    // index 0 and the general one at index 1.
    d.addSupportedContext(OFX::eContextFilter);
    d.addSupportedContext(OFX::eContextGeneral);
    d.addSupportedBitDepth(OFX::eBitDepthFloat);
    d.setTemporalClipAccess(true);
    d.setRenderThreadSafety(OFX::eRenderFullySafe);
    d.setProperty(kOfxImageEffectPropCudaRenderSupported, "true");
    d.setSupportsCudaStream(true);
  };
  fake::Effect desc;
  // A fatal check, because the getters below throw on a property that was never written and would
  // bury the real cause.
  ASSERT_EQ(call(kOfxActionDescribe, desc.handle()), kOfxStatOK);
  const fake::Props& p = desc.props;
  EXPECT_EQ(p.getString(kOfxPropLabel), "Probe");
  EXPECT_EQ(p.getString(kOfxPropShortLabel), "Pr");
  EXPECT_EQ(p.getString(kOfxPropLongLabel), "Probe Long");
  EXPECT_EQ(p.getString(kOfxImageEffectPluginPropGrouping), "Tests");
  ASSERT_EQ(p.dim(kOfxImageEffectPropSupportedContexts), 2);
  EXPECT_EQ(p.getString(kOfxImageEffectPropSupportedContexts, 0), kOfxImageEffectContextFilter);
  EXPECT_EQ(p.getString(kOfxImageEffectPropSupportedContexts, 1), kOfxImageEffectContextGeneral);
  EXPECT_EQ(p.getString(kOfxImageEffectPropSupportedPixelDepths, 0), kOfxBitDepthFloat);
  EXPECT_EQ(p.getInt(kOfxImageEffectPropTemporalClipAccess), 1);
  EXPECT_EQ(p.getString(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderFullySafe);
  EXPECT_EQ(p.getString(kOfxImageEffectPropCudaRenderSupported), "true");
  // The setter takes a bool, but the property holds the string "true", unlike the temporal access
  // flag above, which is stored as the int 1.
  EXPECT_EQ(p.getString(kOfxImageEffectPropCudaStreamSupported), "true");
}

// Defines clips and parameters inside the hook and then inspects what arrived in the fake effect.
// Some settings are left out on purpose, since a property nobody set must be told apart from one
// set to an empty value.
TEST_F(Dispatch, DescribeInContextDefinesClipsAndParameters) {
  // Starts at a value the host doesn't send here, so the later check fails if the hook never ran
  // or the context string was not translated.
  OFX::ContextEnum seen = OFX::eContextNone;
  probe::hooks().describeInContext = [&](OFX::ImageEffectDescriptor& d, OFX::ContextEnum context) {
    seen = context;
    OFX::ClipDescriptor* source = d.defineClip("Source");
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    source->setOptional(true);
    source->setIsMask(false);
    OFX::PageParamDescriptor* page = d.definePageParam("Controls");
    OFX::GroupParamDescriptor* group = d.defineGroupParam("detailsGroup");
    group->setLabels("Details", "Details", "Details");
    group->setOpen(true);
    page->addChild(*group);
    OFX::ChoiceParamDescriptor* mode = d.defineChoiceParam("mode");
    mode->setHint("pick one");
    mode->appendOption("One");
    mode->appendOption("Two");
    // The default is an index into the options in the order they were appended, so 1 selects
    // "Two".
    mode->setDefault(1);
    mode->setParent(*group);
    page->addChild(*mode);
    OFX::DoubleParamDescriptor* amount = d.defineDoubleParam("amount");
    // An explicit empty hint. It must reach the host as a present but empty property, whereas the
    // group, which sets no hint, must have no hint property at all.
    amount->setHint("");
    amount->setRange(0.0, 10.0);
    amount->setDisplayRange(0.0, 5.0);
    page->addChild(*amount);
    // This parameter is defined but never added to the page, so the page ends up with three
    // children although four parameters besides the page exist.
    d.defineDoubleParam("retired")->setIsSecret(true);
    // Defining again hands back the same descriptor; another type is refused.
    EXPECT_EQ(d.defineDoubleParam("amount"), amount);
    EXPECT_THROW(d.defineIntParam("amount"), OFX::Exception::TypeRequest);
  };
  fake::Effect desc;
  fake::Props in;
  in.set(kOfxImageEffectPropContext, std::string(kOfxImageEffectContextGeneral));
  ASSERT_EQ(call(kOfxImageEffectActionDescribeInContext, desc.handle(), &in), kOfxStatOK);
  EXPECT_EQ(seen, OFX::eContextGeneral);

  const fake::Props& source = desc.clips.at("Source")->props;
  EXPECT_EQ(source.getString(kOfxImageEffectPropSupportedComponents), kOfxImageComponentRGBA);
  EXPECT_EQ(source.getInt(kOfxImageClipPropOptional), 1);

  const fake::Props& group = desc.params.at("detailsGroup")->props;
  EXPECT_EQ(desc.params.at("detailsGroup")->type, kOfxParamTypeGroup);
  EXPECT_FALSE(group.has(kOfxParamPropHint)) << "a hint nobody set must stay absent";
  EXPECT_EQ(group.getInt(kOfxParamPropGroupOpen), 1);

  const fake::Props& mode = desc.params.at("mode")->props;
  EXPECT_EQ(mode.getString(kOfxParamPropHint), "pick one");
  ASSERT_EQ(mode.dim(kOfxParamPropChoiceOption), 2);
  EXPECT_EQ(mode.getString(kOfxParamPropChoiceOption, 1), "Two");
  EXPECT_EQ(mode.getInt(kOfxParamPropDefault), 1);
  // The link to the group is stored as the name of the parent, not as a handle.
  EXPECT_EQ(mode.getString(kOfxParamPropParent), "detailsGroup");

  const fake::Props& amount = desc.params.at("amount")->props;
  EXPECT_TRUE(amount.has(kOfxParamPropHint));
  EXPECT_EQ(amount.getString(kOfxParamPropHint), "");
  EXPECT_EQ(amount.getDouble(kOfxParamPropMax), 10.0);
  EXPECT_EQ(amount.getDouble(kOfxParamPropDisplayMax), 5.0);
  // Nothing in the hook asked for a double type, so the wrapper must not write one by itself.
  EXPECT_FALSE(amount.has(kOfxParamPropDoubleType));

  EXPECT_EQ(desc.params.at("retired")->props.getInt(kOfxParamPropSecret), 1);
  const fake::Props& page = desc.params.at("Controls")->props;
  // Children are listed by name in the order of the addChild calls: the group first, then mode,
  // then amount.
  ASSERT_EQ(page.dim(kOfxParamPropPageChild), 3);
  EXPECT_EQ(page.getString(kOfxParamPropPageChild, 0), "detailsGroup");
  EXPECT_EQ(page.getString(kOfxParamPropPageChild, 1), "mode");
  EXPECT_EQ(page.getString(kOfxParamPropPageChild, 2), "amount");
}

// Follows one instance through its life. The counter shows that the object is really built and
// destroyed, and the handle must lead back to the very same object while it lives.
TEST_F(Dispatch, InstanceLivesFromCreateToDestroy) {
  fake::Effect& effect = newEffect();
  probe::Effect* instance = create(effect, kOfxImageEffectContextGeneral);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(probe::Effect::alive, 1);
  EXPECT_EQ(instance->getContext(), OFX::eContextGeneral);
  EXPECT_EQ(OFX::retrieveImageEffectPointer(effect.handle()), instance);
  EXPECT_EQ(call(kOfxActionDestroyInstance, effect.handle()), kOfxStatOK);
  EXPECT_EQ(probe::Effect::alive, 0);
  // getPointer throws if the property is gone, so this also requires that destroy leaves the
  // property in place and sets it to null. That null is what makes the second destroy below answer
  // with a bad handle instead of deleting twice.
  EXPECT_EQ(effect.props.getPointer(kOfxPropInstanceData), nullptr);
  EXPECT_EQ(call(kOfxActionDestroyInstance, effect.handle()), kOfxStatErrBadHandle);
}

// Nothing is added to what renderArgs fills in, so the flags, pointers and field below show the
// values a plugin sees when the host stays silent about them.
TEST_F(Dispatch, RenderArgumentsWithoutOptionalProperties) {
  fake::Effect& effect = newEffect();
  probe::Effect* instance = create(effect);
  fake::Props in = renderArgs(7.0, {1, 2, 30, 40});
  ASSERT_EQ(call(kOfxImageEffectActionRender, effect.handle(), &in), kOfxStatOK);
  const OFX::RenderArguments& a = instance->lastRender;
  EXPECT_EQ(a.time, 7.0);
  // The window is given as x1, y1, x2, y2 with four different numbers, so picking x1 = 1 and y2 =
  // 40 would expose a swapped or shifted index.
  EXPECT_EQ(a.renderWindow.x1, 1);
  EXPECT_EQ(a.renderWindow.y2, 40);
  EXPECT_EQ(a.renderScale.x, 1.0);
  EXPECT_EQ(a.renderScale.y, 1.0);
  EXPECT_EQ(a.fieldToRender, OFX::eFieldNone);
  EXPECT_FALSE(a.isEnabledCudaRender);
  EXPECT_EQ(a.pCudaStream, nullptr);
  EXPECT_FALSE(a.isEnabledMetalRender);
  EXPECT_EQ(a.pMetalCmdQ, nullptr);
  EXPECT_FALSE(a.isEnabledOpenGLRender);
  EXPECT_FALSE(a.renderQualityDraft);
}

TEST_F(Dispatch, RenderArgumentsWithEveryProperty) {
  fake::Effect& effect = newEffect();
  probe::Effect* instance = create(effect);
  fake::Props in = renderArgs(2.0, {0, 0, 8, 8});
  // Only the addresses of these two ints matter. They stand for the device objects of the host and
  // differ from each other, so a mix-up of stream and queue would be noticed.
  int stream = 0, queue = 0;
  // Index 0 is the x scale and index 1 the y scale. The two values differ so that reading one
  // index twice can't pass.
  in.set(kOfxImageEffectPropRenderScale, 0.5, 0);
  in.set(kOfxImageEffectPropRenderScale, 0.25, 1);
  in.set(kOfxImageEffectPropFieldToRender, std::string(kOfxImageFieldLower));
  in.set(kOfxImageEffectPropRenderQualityDraft, 1);
  in.set(kOfxImageEffectPropSequentialRenderStatus, 1);
  in.set(kOfxImageEffectPropInteractiveRenderStatus, 1);
  in.set(kOfxImageEffectPropCudaEnabled, 1);
  in.set(kOfxImageEffectPropCudaStream, static_cast<void*>(&stream));
  in.set(kOfxImageEffectPropMetalEnabled, 1);
  in.set(kOfxImageEffectPropMetalCommandQueue, static_cast<void*>(&queue));
  ASSERT_EQ(call(kOfxImageEffectActionRender, effect.handle(), &in), kOfxStatOK);
  const OFX::RenderArguments& a = instance->lastRender;
  EXPECT_EQ(a.renderScale.x, 0.5);
  EXPECT_EQ(a.renderScale.y, 0.25);
  EXPECT_EQ(a.fieldToRender, OFX::eFieldLower);
  EXPECT_TRUE(a.renderQualityDraft);
  EXPECT_TRUE(a.sequentialRenderStatus);
  EXPECT_TRUE(a.interactiveRenderStatus);
  EXPECT_TRUE(a.isEnabledCudaRender);
  EXPECT_EQ(a.pCudaStream, &stream);
  EXPECT_TRUE(a.isEnabledMetalRender);
  EXPECT_EQ(a.pMetalCmdQ, &queue);
}

// Only the time is supplied. The fake host answers a lookup of an absent property with
// kOfxStatErrUnknown, and that same status has to come out of the action, with no exception
// crossing the call.
TEST_F(Dispatch, RenderWithoutItsWindowFailsWithStatus) {
  fake::Effect& effect = newEffect();
  ASSERT_NE(create(effect), nullptr);
  fake::Props in;
  in.set(kOfxPropTime, 1.0);
  EXPECT_EQ(call(kOfxImageEffectActionRender, effect.handle(), &in), kOfxStatErrUnknown);
}

TEST_F(Dispatch, InstanceChangedReachesParamOrClip) {
  fake::Effect& effect = newEffect();
  probe::Effect* instance = create(effect);
  // Each row gives the strings the host sends, followed by the entry the probe should record and
  // the enum value the reason should become. The rows cover both target types and three different
  // reasons.
  const struct {
    const char* type;
    const char* name;
    const char* reason;
    double time;
    const char* recorded;
    OFX::InstanceChangeReason expected;
  } cases[] = {
      {kOfxTypeParameter, "gain", kOfxChangeUserEdited, 12.0, "param:gain", OFX::eChangeUserEdit},
      {kOfxTypeParameter, "apply", kOfxChangePluginEdited, 3.0, "param:apply", OFX::eChangePluginEdit},
      {kOfxTypeClip, "Source", kOfxChangeTime, 5.0, "clip:Source", OFX::eChangeTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    fake::Props in;
    in.set(kOfxPropType, std::string(c.type));
    in.set(kOfxPropName, std::string(c.name));
    in.set(kOfxPropChangeReason, std::string(c.reason));
    in.set(kOfxPropTime, c.time);
    ASSERT_EQ(call(kOfxActionInstanceChanged, effect.handle(), &in), kOfxStatOK);
    // The instance is shared by all rows and its list keeps growing, so the newest entry is the
    // one that belongs to this row.
    EXPECT_EQ(instance->changes.back(), c.recorded);
    EXPECT_EQ(instance->lastChange.reason, c.expected);
    EXPECT_EQ(instance->lastChange.time, c.time);
  }
  // Three actions must leave three entries. More would mean that one change had been reported
  // twice, for example both as a parameter and as a clip.
  EXPECT_EQ(instance->changes.size(), 3u);
}

// Without a hook the action must give the default reply and leave the out-arguments untouched, so
// the host can work out the region itself. Once the hook returns true, its rectangle is written.
TEST_F(Dispatch, RegionOfDefinitionOnlyWhenTheEffectGivesOne) {
  fake::Effect& effect = newEffect();
  ASSERT_NE(create(effect), nullptr);
  fake::Props in, out;
  in.set(kOfxPropTime, 0.0);
  EXPECT_EQ(call(kOfxImageEffectActionGetRegionOfDefinition, effect.handle(), &in, &out), kOfxStatReplyDefault);
  EXPECT_FALSE(out.has(kOfxImageEffectPropRegionOfDefinition));
  probe::hooks().regionOfDefinition = [](OFX::ImageEffect&, OfxRectD& rod) {
    rod = OfxRectD{-1.0, -2.0, 30.0, 40.0};
    return true;
  };
  EXPECT_EQ(call(kOfxImageEffectActionGetRegionOfDefinition, effect.handle(), &in, &out), kOfxStatOK);
  // The rectangle is one property with four doubles in the order x1, y1, x2, y2, so index 0 holds
  // -1 and index 3 holds 40.
  ASSERT_EQ(out.dim(kOfxImageEffectPropRegionOfDefinition), 4);
  EXPECT_EQ(out.getDouble(kOfxImageEffectPropRegionOfDefinition, 0), -1.0);
  EXPECT_EQ(out.getDouble(kOfxImageEffectPropRegionOfDefinition, 3), 40.0);
}

TEST_F(Dispatch, ClipActionsWriteNamedOutArguments) {
  fake::Effect& effect = newEffect();
  // Both clips must exist before a hook fetches them, because the fake host reports an unknown
  // name instead of creating the clip.
  effect.clip("Source");
  effect.clip("Output");
  ASSERT_NE(create(effect), nullptr);
  fake::Props in, out;
  in.set(kOfxPropTime, 3.0);

  EXPECT_EQ(call(kOfxImageEffectActionGetClipPreferences, effect.handle(), &in, &out), kOfxStatReplyDefault);
  probe::hooks().clipPreferences = [](OFX::ImageEffect& e, OFX::ClipPreferencesSetter& prefs) {
    prefs.setClipComponents(*e.fetchClip("Output"), OFX::ePixelComponentRGBA);
    prefs.setClipBitDepth(*e.fetchClip("Source"), OFX::eBitDepthFloat);
    prefs.setOutputPremultiplication(OFX::eImagePreMultiplied);
    prefs.setOutputFrameVarying(true);
  };
  ASSERT_EQ(call(kOfxImageEffectActionGetClipPreferences, effect.handle(), &in, &out), kOfxStatOK);
  // The name of the out-argument is built from a fixed prefix and the clip name, so each clip has
  // its own entry and one out set can serve all three actions below.
  EXPECT_EQ(out.getString("OfxImageClipPropComponents_Output"), kOfxImageComponentRGBA);
  EXPECT_EQ(out.getString("OfxImageClipPropDepth_Source"), kOfxBitDepthFloat);
  EXPECT_EQ(out.getString(kOfxImageEffectPropPreMultiplication), kOfxImagePreMultiplied);
  EXPECT_EQ(out.getInt(kOfxImageEffectFrameVarying), 1);

  probe::hooks().regionsOfInterest = [](OFX::ImageEffect& e, OFX::RegionOfInterestSetter& rois) {
    rois.setRegionOfInterest(*e.fetchClip("Source"), OfxRectD{0, 0, 10, 20});
  };
  ASSERT_EQ(call(kOfxImageEffectActionGetRegionsOfInterest, effect.handle(), &in, &out), kOfxStatOK);
  ASSERT_EQ(out.dim("OfxImageClipPropRoI_Source"), 4);
  EXPECT_EQ(out.getDouble("OfxImageClipPropRoI_Source", 3), 20.0);

  // Two ranges for the same clip must be collected and not overwrite each other. They come out
  // flat as 1, 2, 8, 9, which gives dimension 4 and the start of the second range at index 2.
  probe::hooks().framesNeeded = [](OFX::ImageEffect& e, OFX::FramesNeededSetter& frames) {
    frames.setFramesNeeded(*e.fetchClip("Source"), OfxRangeD{1, 2});
    frames.setFramesNeeded(*e.fetchClip("Source"), OfxRangeD{8, 9});
  };
  ASSERT_EQ(call(kOfxImageEffectActionGetFramesNeeded, effect.handle(), &in, &out), kOfxStatOK);
  ASSERT_EQ(out.dim("OfxImageClipPropFrameRange_Source"), 4);
  EXPECT_EQ(out.getDouble("OfxImageClipPropFrameRange_Source", 2), 8.0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
