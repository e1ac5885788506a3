// Routes the host's actions to a factory and its instances. Every action
// runs inside one guard that turns exceptions into statuses.

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "ofxsImageEffect.h"
#include "ofxsInternal.h"

namespace OFX::Private {

// Call this only from inside a catch handler: it rethrows the exception in flight to find its
// type, and a bare throw with none active ends the process. The support layer's own exceptions
// carry their status; anything else unknown, such as a std::runtime_error from an effect, becomes
// kOfxStatFailed.
OfxStatus currentExceptionStatus() noexcept {
  try {
    throw;
  } catch (const Exception::Suite& e) {
    return e.status();
  } catch (const Exception::HostInadequate& e) {
    return e.status();
  } catch (const Exception::PropertyUnknownToHost& e) {
    return e.status();
  } catch (const Exception::PropertyValueIllegalToHost& e) {
    return e.status();
  } catch (const Exception::TypeRequest& e) {
    return e.status();
  } catch (const std::bad_alloc&) {
    return kOfxStatErrMemory;
  } catch (...) {
    return kOfxStatFailed;
  }
}

namespace {

// Runs the body and returns its status, or the status of whatever it threw. The host calls through
// a C interface, so an exception must not travel past this point.
template <class F>
OfxStatus guarded(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return currentExceptionStatus();
  }
}

OfxImageEffectHandle effectHandle(const void* handle) {
  return static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
}

// Finds the C++ instance stored on the host's handle. A handle without one throws, which the guard
// reports as kOfxStatErrBadHandle, so the action branches need no null checks of their own.
ImageEffect& instanceOf(const void* handle) {
  ImageEffect* effect = retrieveImageEffectPointer(effectHandle(handle));
  if (!effect) throw Exception::Suite(kOfxStatErrBadHandle);
  return *effect;
}

// Falls back to full scale, 1 by 1, when the host gives none. Reading without the check would
// yield 0 by 0, and an effect that multiplies or divides by the scale would break.
OfxPointD readScale(const PropertySet& in) {
  OfxPointD scale{1.0, 1.0};
  if (in.propExists(kOfxImageEffectPropRenderScale)) {
    scale.x = in.propGetDouble(kOfxImageEffectPropRenderScale, 0, false);
    scale.y = in.propGetDouble(kOfxImageEffectPropRenderScale, 1, false);
  }
  return scale;
}

// All four reads throw on failure, so a rectangle is either complete or fails the action.
OfxRectI readRectI(const PropertySet& in, const char* name) {
  return OfxRectI{in.propGetInt(name, 0), in.propGetInt(name, 1), in.propGetInt(name, 2), in.propGetInt(name, 3)};
}

// A missing flag reads as 0 and so as false, which leaves features the host does not know switched
// off.
bool readFlag(const PropertySet& in, const char* name) { return in.propGetInt(name, 0, false) != 0; }

// Time and render window are required, since no frame can be rendered without them, and a failed
// read ends the action before the effect runs. The remaining values are optional: on a host
// without GPU support the flags come out false and the stream and queue pointers null.
RenderArguments readRenderArguments(const PropertySet& in) {
  RenderArguments a;
  a.time = in.propGetDouble(kOfxPropTime);
  a.renderScale = readScale(in);
  a.renderWindow = readRectI(in, kOfxImageEffectPropRenderWindow);
  a.fieldToRender = mapFieldStringToEnum(in.propGetString(kOfxImageEffectPropFieldToRender, 0, false));
  a.renderQualityDraft = readFlag(in, kOfxImageEffectPropRenderQualityDraft);
  a.sequentialRenderStatus = readFlag(in, kOfxImageEffectPropSequentialRenderStatus);
  a.interactiveRenderStatus = readFlag(in, kOfxImageEffectPropInteractiveRenderStatus);
  a.isEnabledOpenGLRender = readFlag(in, kOfxImageEffectPropOpenGLEnabled);
  a.isEnabledCudaRender = readFlag(in, kOfxImageEffectPropCudaEnabled);
  a.pCudaStream = in.propGetPointer(kOfxImageEffectPropCudaStream, 0, false);
  a.isEnabledMetalRender = readFlag(in, kOfxImageEffectPropMetalEnabled);
  a.pMetalCmdQ = in.propGetPointer(kOfxImageEffectPropMetalCommandQueue, 0, false);
  a.isEnabledOpenCLRender = readFlag(in, kOfxImageEffectPropOpenCLEnabled);
  return a;
}

BeginSequenceRenderArguments readSequenceArguments(const PropertySet& in) {
  BeginSequenceRenderArguments a;
  a.frameRange.min = in.propGetDouble(kOfxImageEffectPropFrameRange, 0, false);
  a.frameRange.max = in.propGetDouble(kOfxImageEffectPropFrameRange, 1, false);
  // Read only when present, so a host that leaves it out does not replace the struct's own value
  // with a step of 0.
  if (in.propExists(kOfxImageEffectPropFrameStep))
    a.frameStep = in.propGetDouble(kOfxImageEffectPropFrameStep, 0, false);
  a.isInteractive = readFlag(in, kOfxPropIsInteractive);
  a.renderScale = readScale(in);
  a.sequentialRenderStatus = readFlag(in, kOfxImageEffectPropSequentialRenderStatus);
  a.interactiveRenderStatus = readFlag(in, kOfxImageEffectPropInteractiveRenderStatus);
  a.isEnabledOpenGLRender = readFlag(in, kOfxImageEffectPropOpenGLEnabled);
  a.isEnabledCudaRender = readFlag(in, kOfxImageEffectPropCudaEnabled);
  a.pCudaStream = in.propGetPointer(kOfxImageEffectPropCudaStream, 0, false);
  a.isEnabledMetalRender = readFlag(in, kOfxImageEffectPropMetalEnabled);
  a.pMetalCmdQ = in.propGetPointer(kOfxImageEffectPropMetalCommandQueue, 0, false);
  return a;
}

// Writes each region straight into the action's output arguments as the effect reports it.
// didSomething_ then tells runAction whether to answer OK or leave the regions to the host's
// default.
class RoISetter : public RegionOfInterestSetter {
 public:
  explicit RoISetter(OfxPropertySetHandle out) : out_(out) {}
  void setRegionOfInterest(const Clip& clip, const OfxRectD& roi) override {
    // Each clip has its own property, named by the prefix followed by the clip name. A second call
    // for the same clip overwrites the first.
    const std::string name = std::string(kOfxImageClipPropRoI_) + clip.name();
    out_.propSetDouble(name.c_str(), roi.x1, 0);
    out_.propSetDouble(name.c_str(), roi.y1, 1);
    out_.propSetDouble(name.c_str(), roi.x2, 2);
    out_.propSetDouble(name.c_str(), roi.y2, 3);
    // Set only after all four writes succeeded; a failed write throws before reaching this line.
    didSomething_ = true;
  }
  bool didSomething() const { return didSomething_; }

 private:
  PropertySet out_;
  bool didSomething_ = false;
};

// Collects ranges first and writes them later, unlike RoISetter. One clip may be given several
// ranges over separate calls, and they all go into one property whose index must run on from range
// to range.
class FramesSetter : public FramesNeededSetter {
 public:
  void setFramesNeeded(const Clip& clip, const OfxRangeD& range) override { ranges_[clip.name()].push_back(range); }
  // Returns false and leaves the output untouched when the effect asked for nothing.
  bool write(OfxPropertySetHandle outArgs) const {
    const PropertySet out(outArgs);
    for (const auto& [clip, ranges] : ranges_) {
      const std::string name = std::string(kOfxImageClipPropFrameRange_) + clip;
      // Restarts for each clip. Ranges 1 to 3 and 5 to 5 are stored as 1, 3, 5, 5 at indices 0 to
      // 3, so even indices hold a minimum and odd ones a maximum.
      int index = 0;
      for (const OfxRangeD& r : ranges) {
        out.propSetDouble(name.c_str(), r.min, index++);
        out.propSetDouble(name.c_str(), r.max, index++);
      }
    }
    return !ranges_.empty();
  }

 private:
  std::map<std::string, std::vector<OfxRangeD>> ranges_;
};

// The context is required: a failed read throws, while text not in the table gives eContextNone.
ContextEnum contextOf(const PropertySet& props) {
  return mapContextStringToEnum(props.propGetString(kOfxImageEffectPropContext));
}

// The suite check comes first, so the factory's own load code never runs on a host that lacks a
// required suite.
OfxStatus load(PluginFactory& factory) {
  if (!getHostSuites().hasRequired()) return kOfxStatErrMissingHostFeature;
  factory.load();
  return kOfxStatOK;
}

// The context is read from the effect's own property set, not from the action's arguments, so that
// set has to be fetched first.
OfxStatus createInstance(PluginFactory& factory, const void* handle) {
  OfxPropertySetHandle propsHandle = nullptr;
  throwSuiteStatusException(effectSuite().getPropertySet(effectHandle(handle), &propsHandle));
  const ContextEnum context = contextOf(PropertySet(propsHandle));
  // The instance stores itself on the handle in ImageEffect's constructor.
  ImageEffect* instance = factory.createInstance(effectHandle(handle), context);
  // The pointer is not kept here: later actions find the instance through the handle, and the
  // destroy action deletes it. A factory that returns null makes the action fail.
  if (!instance) return kOfxStatFailed;
  return kOfxStatOK;
}

// Reason, time and scale have fallbacks, but type and name are required because they decide which
// method is called and for what. A change to anything other than a parameter or a clip is left to
// the host.
OfxStatus instanceChanged(ImageEffect& effect, const PropertySet& in) {
  InstanceChangedArgs args;
  args.reason = mapChangeReasonStringToEnum(in.propGetString(kOfxPropChangeReason, 0, false));
  args.time = in.propGetDouble(kOfxPropTime, 0, false);
  args.renderScale = readScale(in);
  const std::string type = in.propGetString(kOfxPropType);
  const std::string name = in.propGetString(kOfxPropName);
  if (type == kOfxTypeParameter) {
    effect.changedParam(args, name);
  } else if (type == kOfxTypeClip) {
    effect.changedClip(args, name);
  } else {
    return kOfxStatReplyDefault;
  }
  return kOfxStatOK;
}

// Compares the action name with each known one in turn and runs the first match. Errors leave as
// exceptions for the guard to translate. kOfxStatReplyDefault tells the host that the effect did
// not handle the action and that its default applies.
OfxStatus runAction(PluginFactory& factory, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs) {
  const PropertySet in(inArgs);
  const PropertySet out(outArgs);
  auto is = [action](const char* name) { return std::strcmp(action, name) == 0; };

  if (is(kOfxActionLoad)) return load(factory);
  if (is(kOfxActionUnload)) {
    factory.unload();
    return kOfxStatOK;
  }
  if (is(kOfxActionDescribe)) {
    // The descriptor lives on the stack and is gone when the action returns, so a factory must not
    // keep a reference to it.
    ImageEffectDescriptor desc(effectHandle(handle));
    factory.describe(desc);
    return kOfxStatOK;
  }
  if (is(kOfxImageEffectActionDescribeInContext)) {
    // Read before the descriptor is built, so a missing context fails the action without calling
    // the factory.
    const ContextEnum context = contextOf(in);
    ImageEffectDescriptor desc(effectHandle(handle));
    factory.describeInContext(desc, context);
    return kOfxStatOK;
  }
  if (is(kOfxActionCreateInstance)) return createInstance(factory, handle);
  if (is(kOfxActionDestroyInstance)) {
    // Ends the life of the object made by the create action. A handle without an instance throws
    // before the delete is reached.
    delete &instanceOf(handle);
    return kOfxStatOK;
  }

  // Everything below needs a live instance.
  if (is(kOfxImageEffectActionRender)) {
    ImageEffect& effect = instanceOf(handle);
    // The arguments are read after the instance is found, so a bad handle is reported ahead of a
    // missing property.
    effect.render(readRenderArguments(in));
    return kOfxStatOK;
  }
  if (is(kOfxImageEffectActionBeginSequenceRender)) {
    ImageEffect& effect = instanceOf(handle);
    effect.beginSequenceRender(readSequenceArguments(in));
    return kOfxStatOK;
  }
  if (is(kOfxImageEffectActionEndSequenceRender)) {
    ImageEffect& effect = instanceOf(handle);
    effect.endSequenceRender(readSequenceArguments(in));
    return kOfxStatOK;
  }
  if (is(kOfxImageEffectActionGetRegionOfDefinition)) {
    ImageEffect& effect = instanceOf(handle);
    RegionOfDefinitionArguments args;
    args.time = in.propGetDouble(kOfxPropTime, 0, false);
    args.renderScale = readScale(in);
    OfxRectD rod{0.0, 0.0, 0.0, 0.0};
    // When the effect declines, nothing is written, and the zero rectangle never reaches the host
    // as if it were an answer.
    if (!effect.getRegionOfDefinition(args, rod)) return kOfxStatReplyDefault;
    out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.x1, 0);
    out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.y1, 1);
    out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.x2, 2);
    out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.y2, 3);
    return kOfxStatOK;
  }
  if (is(kOfxImageEffectActionGetRegionsOfInterest)) {
    ImageEffect& effect = instanceOf(handle);
    RegionsOfInterestArguments args;
    args.time = in.propGetDouble(kOfxPropTime, 0, false);
    args.renderScale = readScale(in);
    args.regionOfInterest = OfxRectD{in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 0, false),
                                     in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 1, false),
                                     in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 2, false),
                                     in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 3, false)};
    RoISetter setter(outArgs);
    effect.getRegionsOfInterest(args, setter);
    // OK is returned only if the effect set at least one region.
    return setter.didSomething() ? kOfxStatOK : kOfxStatReplyDefault;
  }
  if (is(kOfxImageEffectActionGetFramesNeeded)) {
    ImageEffect& effect = instanceOf(handle);
    FramesNeededArguments args;
    args.time = in.propGetDouble(kOfxPropTime, 0, false);
    FramesSetter setter;
    effect.getFramesNeeded(args, setter);
    return setter.write(outArgs) ? kOfxStatOK : kOfxStatReplyDefault;
  }
  if (is(kOfxImageEffectActionGetClipPreferences)) {
    ImageEffect& effect = instanceOf(handle);
    ClipPreferencesSetter setter(outArgs);
    effect.getClipPreferences(setter);
    return setter.didSomething() ? kOfxStatOK : kOfxStatReplyDefault;
  }
  if (is(kOfxImageEffectActionIsIdentity)) {
    ImageEffect& effect = instanceOf(handle);
    IsIdentityArguments args;
    args.time = in.propGetDouble(kOfxPropTime, 0, false);
    args.renderScale = readScale(in);
    // Read leniently, unlike the render action: a missing window becomes zeros here instead of
    // failing the query.
    args.renderWindow = OfxRectI{in.propGetInt(kOfxImageEffectPropRenderWindow, 0, false),
                                 in.propGetInt(kOfxImageEffectPropRenderWindow, 1, false),
                                 in.propGetInt(kOfxImageEffectPropRenderWindow, 2, false),
                                 in.propGetInt(kOfxImageEffectPropRenderWindow, 3, false)};
    args.fieldToRender = mapFieldStringToEnum(in.propGetString(kOfxImageEffectPropFieldToRender, 0, false));
    Clip* clip = nullptr;
    // Starts at the requested time, so an effect that only names a clip passes on that clip's
    // frame at the same time.
    double identityTime = args.time;
    // Both a true result and a clip are needed, because the reply is the clip's name. Otherwise
    // the host goes on to render as usual.
    if (!effect.isIdentity(args, clip, identityTime) || !clip) return kOfxStatReplyDefault;
    out.propSetString(kOfxPropName, clip->name());
    out.propSetDouble(kOfxPropTime, identityTime);
    return kOfxStatOK;
  }
  if (is(kOfxImageEffectActionGetTimeDomain)) {
    ImageEffect& effect = instanceOf(handle);
    OfxRangeD range{0.0, 0.0};
    if (!effect.getTimeDomain(range)) return kOfxStatReplyDefault;
    out.propSetDouble(kOfxImageEffectPropFrameRange, range.min, 0);
    out.propSetDouble(kOfxImageEffectPropFrameRange, range.max, 1);
    return kOfxStatOK;
  }
  if (is(kOfxActionInstanceChanged)) return instanceChanged(instanceOf(handle), in);
  // Begin and end share the reading of the reason and differ only in the method called. A missing
  // reason counts as a plug-in edit.
  if (is(kOfxActionBeginInstanceChanged) || is(kOfxActionEndInstanceChanged)) {
    ImageEffect& effect = instanceOf(handle);
    const InstanceChangeReason reason = mapChangeReasonStringToEnum(in.propGetString(kOfxPropChangeReason, 0, false));
    if (is(kOfxActionBeginInstanceChanged))
      effect.beginChanged(reason);
    else
      effect.endChanged(reason);
    return kOfxStatOK;
  }
  if (is(kOfxActionBeginInstanceEdit)) {
    instanceOf(handle).beginEdit();
    return kOfxStatOK;
  }
  if (is(kOfxActionEndInstanceEdit)) {
    instanceOf(handle).endEdit();
    return kOfxStatOK;
  }
  if (is(kOfxActionPurgeCaches)) {
    instanceOf(handle).purgeCaches();
    return kOfxStatOK;
  }
  if (is(kOfxActionSyncPrivateData)) {
    instanceOf(handle).syncPrivateData();
    return kOfxStatOK;
  }
  // Actions not listed above get the default reply rather than an error, so a host may send ones
  // this code does not know.
  return kOfxStatReplyDefault;
}

}  // namespace

// The entry that each factory type's mainEntry forwards to. The factory is null while none is
// registered, that is, before its constructor has run or after its destructor. The action is
// checked too, because strcmp on a null pointer is undefined.
OfxStatus dispatchAction(PluginFactory* factory, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs) noexcept {
  if (!factory || !action) return kOfxStatFailed;
  return guarded([&] { return runAction(*factory, action, handle, inArgs, outArgs); });
}

}  // namespace OFX::Private
