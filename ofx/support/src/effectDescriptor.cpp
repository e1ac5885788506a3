// ImageEffectDescriptor and ClipDescriptor.

#include "ofxsImageEffect.h"
#include "ofxsInteract.h"
#include "ofxsInternal.h"

namespace OFX {

namespace {

// Builds the host's description of a plug-in, its clips and its parameters by writing properties
// into sets the host owns. The ImageEffectDescriptor constructor gets the effect's property set
// and parameter set from the handle, and nearly everything after it writes into one or the other.
// Properties that hold a list are filled one index per add call, using counters kept in the
// object, so the order of calls is the order of the list. Clips and parameters are defined in the
// host first and then recorded in maps keyed by name, which own the descriptors and make a
// repeated define return the first one.
const char* safetyText(RenderSafetyEnum safety) {
  switch (safety) {
    case eRenderUnsafe: return kOfxImageEffectRenderUnsafe;
    case eRenderInstanceSafe: return kOfxImageEffectRenderInstanceSafe;
    case eRenderFullySafe: break;
  }
  return kOfxImageEffectRenderFullySafe;
}

// The GPU render properties take these words as strings, unlike the other switches here, which are
// written as the ints 1 and 0.
const char* trueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

// Both sets must be in hand before any other method runs: the setters write through props_ and
// defineParam passes paramSet_ to the host. Each status goes through throwSuiteStatusException, so
// a failed lookup ends construction.
ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : handle_(handle) {
  OfxPropertySetHandle props = nullptr;
  throwSuiteStatusException(Private::effectSuite().getPropertySet(handle, &props));
  props_.propSetHandle(props);
  throwSuiteStatusException(Private::effectSuite().getParamSet(handle, &paramSet_));
}

ImageEffectDescriptor::~ImageEffectDescriptor() = default;

void ImageEffectDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
  props_.propSetString(kOfxPropLabel, label);
  props_.propSetString(kOfxPropShortLabel, shortLabel);
  props_.propSetString(kOfxPropLongLabel, longLabel);
}

void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
  props_.propSetString(kOfxImageEffectPluginPropGrouping, grouping);
}

void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
  props_.propSetString(kOfxPropPluginDescription, description);
}

void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
  // nContexts_ is the next free index: the first call writes index 0, the second index 1. Nothing
  // looks for duplicates, so adding the same context twice takes two entries.
  props_.propSetString(kOfxImageEffectPropSupportedContexts, mapContextEnumToString(context), nContexts_);
  // Counted only after the write, so a write that throws leaves the index free for the next call
  // and no gap in the list.
  ++nContexts_;
}

void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
  // Same scheme as the contexts but with its own counter, since each list property is indexed from
  // 0.
  props_.propSetString(kOfxImageEffectPropSupportedPixelDepths, mapBitDepthEnumToString(depth), nDepths_);
  ++nDepths_;
}

void ImageEffectDescriptor::setSingleInstance(bool single) {
  props_.propSetInt(kOfxImageEffectPluginPropSingleInstance, single ? 1 : 0);
}

void ImageEffectDescriptor::setHostFrameThreading(bool hostThreading) {
  props_.propSetInt(kOfxImageEffectPluginPropHostFrameThreading, hostThreading ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultiResolution(bool supports) {
  props_.propSetInt(kOfxImageEffectPropSupportsMultiResolution, supports ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsTiles(bool supports) {
  props_.propSetInt(kOfxImageEffectPropSupportsTiles, supports ? 1 : 0);
}

void ImageEffectDescriptor::setTemporalClipAccess(bool access) {
  props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, access ? 1 : 0);
}

void ImageEffectDescriptor::setRenderTwiceAlways(bool always) {
  props_.propSetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, always ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool supports) {
  props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipPARs, supports ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultipleClipDepths(bool supports) {
  props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipDepths, supports ? 1 : 0);
}

void ImageEffectDescriptor::setRenderThreadSafety(RenderSafetyEnum safety) {
  props_.propSetString(kOfxImageEffectPluginRenderThreadSafety, safetyText(safety));
}

void ImageEffectDescriptor::setSequentialRender(bool sequential) {
  props_.propSetInt(kOfxImageEffectInstancePropSequentialRender, sequential ? 1 : 0);
}

void ImageEffectDescriptor::addClipPreferencesSlaveParam(const ParamDescriptor& param) {
  // The link is by parameter name, so what the host receives is the string and not the descriptor.
  // Several parameters may be added, one index each.
  props_.propSetString(kOfxImageEffectPropClipPreferencesSlaveParam, param.getName(), nSlaveParams_);
  ++nSlaveParams_;
}

void ImageEffectDescriptor::setSupportsOpenGLRender(bool supports) {
  props_.propSetString(kOfxImageEffectPropOpenGLRenderSupported, trueFalse(supports));
}

void ImageEffectDescriptor::setSupportsCudaRender(bool supports) {
  props_.propSetString(kOfxImageEffectPropCudaRenderSupported, trueFalse(supports));
}

void ImageEffectDescriptor::setSupportsCudaStream(bool supports) {
  props_.propSetString(kOfxImageEffectPropCudaStreamSupported, trueFalse(supports));
}

void ImageEffectDescriptor::setSupportsMetalRender(bool supports) {
  props_.propSetString(kOfxImageEffectPropMetalRenderSupported, trueFalse(supports));
}

void ImageEffectDescriptor::setOverlayInteractDescriptor(EffectOverlayDescriptor* desc) {
  // The descriptor passes into the ownership of overlay_, which releases the one it held before;
  // the caller must not delete desc.
  overlay_.reset(desc);
  // Null has no main entry to ask for, so the call ends before the property write.
  if (!desc) return;
  // The property holds an untyped pointer, so the entry function's address has to be cast to
  // void*.
  props_.propSetPointer(kOfxImageEffectPluginPropOverlayInteractV1, reinterpret_cast<void*>(desc->getMainEntry()));
}

// The three overloads reach properties that have no setter of their own. The type of the value
// picks the property's type: 1 writes an int, 1.0 writes a double, and text writes a string, so
// the literal must match what the property expects.
void ImageEffectDescriptor::setProperty(const char* name, const std::string& value, int index) {
  props_.propSetString(name, value, index);
}

void ImageEffectDescriptor::setProperty(const char* name, int value, int index) {
  props_.propSetInt(name, value, index);
}

void ImageEffectDescriptor::setProperty(const char* name, double value, int index) {
  props_.propSetDouble(name, value, index);
}

// A name seen before returns the existing descriptor without a second clipDefine call. The pointer
// belongs to clips_, so the caller must not delete it.
ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
  auto found = clips_.find(name);
  if (found != clips_.end()) return found->second.get();
  OfxPropertySetHandle props = nullptr;
  throwSuiteStatusException(Private::effectSuite().clipDefine(handle_, name.c_str(), &props));
  auto clip = std::make_unique<ClipDescriptor>(name, props);
  // Taken before the move below, after which clip is null.
  ClipDescriptor* result = clip.get();
  clips_.emplace(name, std::move(clip));
  return result;
}

// Shared body of the typed define methods. T must be the descriptor class that goes with type,
// because the cast for a repeated name relies on that pairing.
template <class T>
T* ImageEffectDescriptor::defineParam(const std::string& name, ParamTypeEnum type) {
  auto found = params_.find(name);
  if (found != params_.end()) {
    // Defining "gain" as a double and again as a double gives the same object; asking for it as an
    // int throws here. Without this test the static_cast below would treat the stored object as a
    // class it is not.
    if (found->second->getType() != type) throw Exception::TypeRequest("parameter " + name + " defined twice");
    return static_cast<T*>(found->second.get());
  }
  OfxPropertySetHandle props = nullptr;
  // The host defines the parameter before anything is stored, so a refusal that throws leaves
  // params_ as it was and the name can be tried again.
  throwSuiteStatusException(
      Private::paramSuite().paramDefine(paramSet_, mapParamTypeEnumToString(type), name.c_str(), &props));
  auto param = std::make_unique<T>(name, props);
  // The map takes ownership on the next line, so the raw pointer has to be read while param still
  // holds it.
  T* result = param.get();
  params_.emplace(name, std::move(param));
  return result;
}

// This and the typed methods below only pair a descriptor class with its enum value. A new
// parameter type needs both to agree, or the type check in defineParam would no longer protect its
// cast.
BooleanParamDescriptor* ImageEffectDescriptor::defineBooleanParam(const std::string& name) {
  return defineParam<BooleanParamDescriptor>(name, eBooleanParam);
}
ChoiceParamDescriptor* ImageEffectDescriptor::defineChoiceParam(const std::string& name) {
  return defineParam<ChoiceParamDescriptor>(name, eChoiceParam);
}
IntParamDescriptor* ImageEffectDescriptor::defineIntParam(const std::string& name) {
  return defineParam<IntParamDescriptor>(name, eIntParam);
}
DoubleParamDescriptor* ImageEffectDescriptor::defineDoubleParam(const std::string& name) {
  return defineParam<DoubleParamDescriptor>(name, eDoubleParam);
}
Double2DParamDescriptor* ImageEffectDescriptor::defineDouble2DParam(const std::string& name) {
  return defineParam<Double2DParamDescriptor>(name, eDouble2DParam);
}
RGBParamDescriptor* ImageEffectDescriptor::defineRGBParam(const std::string& name) {
  return defineParam<RGBParamDescriptor>(name, eRGBParam);
}
RGBAParamDescriptor* ImageEffectDescriptor::defineRGBAParam(const std::string& name) {
  return defineParam<RGBAParamDescriptor>(name, eRGBAParam);
}
StringParamDescriptor* ImageEffectDescriptor::defineStringParam(const std::string& name) {
  return defineParam<StringParamDescriptor>(name, eStringParam);
}
PushButtonParamDescriptor* ImageEffectDescriptor::definePushButtonParam(const std::string& name) {
  return defineParam<PushButtonParamDescriptor>(name, ePushButtonParam);
}
GroupParamDescriptor* ImageEffectDescriptor::defineGroupParam(const std::string& name) {
  return defineParam<GroupParamDescriptor>(name, eGroupParam);
}
PageParamDescriptor* ImageEffectDescriptor::definePageParam(const std::string& name) {
  return defineParam<PageParamDescriptor>(name, ePageParam);
}

// props is the set clipDefine returned for this clip, so the setters below affect this clip alone
// even where they use the same property names as the effect.
ClipDescriptor::ClipDescriptor(const std::string& name, OfxPropertySetHandle props) : name_(name), props_(props) {}

void ClipDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void ClipDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                               const std::string& longLabel) {
  props_.propSetString(kOfxPropLabel, label);
  props_.propSetString(kOfxPropShortLabel, shortLabel);
  props_.propSetString(kOfxPropLongLabel, longLabel);
}

void ClipDescriptor::addSupportedComponent(PixelComponentEnum components) {
  // Converting to the string form keeps both overloads on the one counter. One enum call followed
  // by one string call fills indexes 0 and 1.
  addSupportedComponent(std::string(mapPixelComponentEnumToString(components)));
}

// Takes the component name as text, so a name with no PixelComponentEnum value can be added too.
void ClipDescriptor::addSupportedComponent(const std::string& components) {
  props_.propSetString(kOfxImageEffectPropSupportedComponents, components, nComponents_);
  ++nComponents_;
}

void ClipDescriptor::setTemporalClipAccess(bool access) {
  props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, access ? 1 : 0);
}

void ClipDescriptor::setSupportsTiles(bool supports) {
  props_.propSetInt(kOfxImageEffectPropSupportsTiles, supports ? 1 : 0);
}

void ClipDescriptor::setOptional(bool optional) { props_.propSetInt(kOfxImageClipPropOptional, optional ? 1 : 0); }

void ClipDescriptor::setIsMask(bool mask) { props_.propSetInt(kOfxImageClipPropIsMask, mask ? 1 : 0); }

void ClipDescriptor::setFieldExtraction(FieldExtractionEnum extraction) {
  // Single and doubled are tested by name; any other value falls through to both fields.
  const char* text = extraction == eFieldExtractSingle    ? kOfxImageFieldSingle
                     : extraction == eFieldExtractDoubled ? kOfxImageFieldDoubled
                                                          : kOfxImageFieldBoth;
  props_.propSetString(kOfxImageClipPropFieldExtraction, text);
}

}  // namespace OFX
