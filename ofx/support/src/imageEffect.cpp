// ImageEffect instances: host queries, messages, progress and time line,
// and the default actions.

#include "ofxsImageEffect.h"
#include "ofxsInternal.h"

namespace OFX {

namespace {

// Ties a plug-in instance to the host's handle for it and turns its queries, messages, progress
// and time line calls into suite calls. The ImageEffect constructor stores the object's address in
// the host's instance data, retrieveImageEffectPointer reads it back from a handle, and the
// destructor clears it. Missing optional suites are handled by kind: messages return a failed
// reply or throw on request, progress does nothing, and the time line throws. The default actions
// let a plug-in override just what it needs, and ClipPreferencesSetter collects clip preferences
// in the action's out arguments.
Message::MessageReplyEnum replyOf(OfxStatus status) {
  switch (status) {
    case kOfxStatOK: return Message::eMessageReplyOK;
    case kOfxStatReplyYes: return Message::eMessageReplyYes;
    case kOfxStatReplyNo: return Message::eMessageReplyNo;
    default: return Message::eMessageReplyFailed;
  }
}

// Looked up on each call, because setHost may replace the suites. The exception carries the
// missing-feature status, so an entry point can report that to the host.
const OfxTimeLineSuiteV1& timeLine() {
  const OfxTimeLineSuiteV1* suite = getHostSuites().timeLine;
  if (!suite) throw Exception::Suite(kOfxStatErrMissingHostFeature, "host has no " kOfxTimeLineSuite);
  return *suite;
}

}  // namespace

// Gives null instead of throwing for a null handle, a missing suite, a failed lookup or instance
// data that was not set, so callers must test the result.
ImageEffect* retrieveImageEffectPointer(OfxImageEffectHandle handle) {
  const OfxImageEffectSuiteV1* suite = getHostSuites().imageEffect;
  if (!handle || !suite) return nullptr;
  OfxPropertySetHandle props = nullptr;
  if (suite->getPropertySet(handle, &props) != kOfxStatOK || !props) return nullptr;
  // The cast is sound because the constructor stores its this pointer as an ImageEffect*, before
  // any derived type is involved. Storing a derived pointer instead could give a wrong address
  // under multiple inheritance.
  return static_cast<ImageEffect*>(PropertySet(props).propGetPointer(kOfxPropInstanceData, 0, false));
}

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle) {
  OfxPropertySetHandle props = nullptr;
  throwSuiteStatusException(Private::effectSuite().getPropertySet(handle, &props));
  props_.propSetHandle(props);
  OfxParamSetHandle paramSet = nullptr;
  throwSuiteStatusException(Private::effectSuite().getParamSet(handle, &paramSet));
  // Hands the parameter set to the base that fetches parameters, so a derived constructor can
  // already use them.
  setParamSetHandle(paramSet);
  context_ = mapContextStringToEnum(props_.propGetString(kOfxImageEffectPropContext, 0, false));
  // Done last: if an earlier step throws, the destructor will not run, and the host would be left
  // with the address of an object that was never built.
  props_.propSetPointer(kOfxPropInstanceData, this);
}

// The final false asks the property call not to throw, since an exception leaving a destructor
// would end the program.
ImageEffect::~ImageEffect() {
  // Never leave the host pointing at a dead instance.
  props_.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
}

// Each name gets one Clip, made on first request and owned by clips_; later requests return the
// same pointer, which the caller must not delete.
Clip* ImageEffect::fetchClip(const std::string& name) {
  // Held across the host call as well, so two threads asking for the same new name cannot both
  // create a Clip.
  std::lock_guard<std::mutex> lock(clipsMutex_);
  auto found = clips_.find(name);
  if (found != clips_.end()) return found->second.get();
  OfxImageClipHandle clip = nullptr;
  OfxPropertySetHandle props = nullptr;
  // A name the host refuses throws before anything is stored, so clips_ keeps no empty entry.
  throwSuiteStatusException(Private::effectSuite().clipGetHandle(handle_, name.c_str(), &clip, &props));
  auto owned = std::make_unique<Clip>(name, clip, props);
  Clip* result = owned.get();
  clips_.emplace(name, std::move(owned));
  return result;
}

// Index 0 of the property is x and index 1 is y; the offset and extent below are laid out the same
// way.
OfxPointD ImageEffect::getProjectSize() const {
  return OfxPointD{props_.propGetDouble(kOfxImageEffectPropProjectSize, 0),
                   props_.propGetDouble(kOfxImageEffectPropProjectSize, 1)};
}

OfxPointD ImageEffect::getProjectOffset() const {
  return OfxPointD{props_.propGetDouble(kOfxImageEffectPropProjectOffset, 0),
                   props_.propGetDouble(kOfxImageEffectPropProjectOffset, 1)};
}

OfxPointD ImageEffect::getProjectExtent() const {
  return OfxPointD{props_.propGetDouble(kOfxImageEffectPropProjectExtent, 0),
                   props_.propGetDouble(kOfxImageEffectPropProjectExtent, 1)};
}

double ImageEffect::getProjectPixelAspectRatio() const {
  return props_.propGetDouble(kOfxImageEffectPropProjectPixelAspectRatio);
}

double ImageEffect::getEffectDuration() const {
  return props_.propGetDouble(kOfxImageEffectInstancePropEffectDuration);
}

double ImageEffect::getFrameRate() const { return props_.propGetDouble(kOfxImageEffectPropFrameRate); }

bool ImageEffect::isInteractive() const { return props_.propGetInt(kOfxPropIsInteractive) != 0; }

void ImageEffect::setSequentialRender(bool sequential) {
  props_.propSetInt(kOfxImageEffectInstancePropSequentialRender, sequential ? 1 : 0);
}

// Tries the V2 suite, then V1. With neither, throwIfMissing decides between an exception and
// eMessageReplyFailed, the same value a failing host gives.
Message::MessageReplyEnum ImageEffect::sendMessage(Message::MessageTypeEnum type, const std::string& id,
                                                   const std::string& message, bool throwIfMissing) {
  const HostSuites& s = getHostSuites();
  const char* typeText = Message::mapMessageTypeEnumToString(type);
  // "%s" keeps the text from being read as a format.
  if (s.messageV2)
    return replyOf(s.messageV2->message(handle_, typeText, id.c_str(), "%s", message.c_str()));
  if (s.messageV1)
    return replyOf(s.messageV1->message(handle_, typeText, id.c_str(), "%s", message.c_str()));
  if (throwIfMissing) throwHostMissingSuiteException(kOfxMessageSuite);
  return Message::eMessageReplyFailed;
}

Message::MessageReplyEnum ImageEffect::setPersistentMessage(Message::MessageTypeEnum type, const std::string& id,
                                                            const std::string& message, bool throwIfMissing) {
  // Persistent messages exist only in V2 of the suite, so here there is no V1 to fall back to.
  const OfxMessageSuiteV2* suite = getHostSuites().messageV2;
  if (!suite) {
    if (throwIfMissing) throwHostMissingSuiteException(kOfxMessageSuite " V2");
    return Message::eMessageReplyFailed;
  }
  return replyOf(suite->setPersistentMessage(handle_, Message::mapMessageTypeEnumToString(type), id.c_str(), "%s",
                                             message.c_str()));
}

Message::MessageReplyEnum ImageEffect::clearPersistentMessage(bool throwIfMissing) {
  const OfxMessageSuiteV2* suite = getHostSuites().messageV2;
  if (!suite) {
    if (throwIfMissing) throwHostMissingSuiteException(kOfxMessageSuite " V2");
    return Message::eMessageReplyFailed;
  }
  return replyOf(suite->clearPersistentMessage(handle_));
}

// Without a progress suite this does nothing, so a plug-in need not test for one. The V1 call has
// no place for messageId, which is dropped there.
void ImageEffect::progressStart(const std::string& message, const std::string& messageId) {
  const HostSuites& s = getHostSuites();
  if (s.progressV2)
    s.progressV2->progressStart(handle_, message.c_str(), messageId.c_str());
  else if (s.progressV1)
    s.progressV1->progressStart(handle_, message.c_str());
}

// Returns true to carry on. Only kOfxStatReplyNo gives false, so an error status or a host without
// a progress suite does not stop the work.
bool ImageEffect::progressUpdate(double t) {
  const HostSuites& s = getHostSuites();
  OfxStatus status = kOfxStatOK;
  if (s.progressV2)
    status = s.progressV2->progressUpdate(handle_, t);
  else if (s.progressV1)
    status = s.progressV1->progressUpdate(handle_, t);
  return status != kOfxStatReplyNo;
}

// Picks the suite by the same order as progressStart, so that start, update and end reach the same
// version.
void ImageEffect::progressEnd() {
  const HostSuites& s = getHostSuites();
  if (s.progressV2)
    s.progressV2->progressEnd(handle_);
  else if (s.progressV1)
    s.progressV1->progressEnd(handle_);
}

double ImageEffect::timeLineGetTime() {
  double time = 0.0;
  throwSuiteStatusException(timeLine().getTime(handle_, &time));
  return time;
}

void ImageEffect::timeLineGotoTime(double t) { throwSuiteStatusException(timeLine().gotoTime(handle_, t)); }

void ImageEffect::timeLineGetBounds(double& t1, double& t2) {
  // Read into locals first, so t1 and t2 keep their old values if the host call fails and throws.
  double first = 0.0;
  double last = 0.0;
  throwSuiteStatusException(timeLine().getTimeBounds(handle_, &first, &last));
  t1 = first;
  t2 = last;
}

// Meant to be polled during long work: any nonzero answer from the host means stop.
bool ImageEffect::abort() const { return Private::effectSuite().abort(handle_) != 0; }

// The one default that fails: a plug-in that renders must override it, or the action ends with the
// unsupported status.
void ImageEffect::render(const RenderArguments&) { throw Exception::Suite(kOfxStatErrUnsupported); }
void ImageEffect::beginSequenceRender(const BeginSequenceRenderArguments&) {}
void ImageEffect::endSequenceRender(const EndSequenceRenderArguments&) {}
// The defaults that return false leave their output references untouched, so a caller must not
// read those after a false.
bool ImageEffect::isIdentity(const IsIdentityArguments&, Clip*&, double&) { return false; }
bool ImageEffect::getRegionOfDefinition(const RegionOfDefinitionArguments&, OfxRectD&) { return false; }
void ImageEffect::getRegionsOfInterest(const RegionsOfInterestArguments&, RegionOfInterestSetter&) {}
void ImageEffect::getFramesNeeded(const FramesNeededArguments&, FramesNeededSetter&) {}
void ImageEffect::getClipPreferences(ClipPreferencesSetter&) {}
bool ImageEffect::getTimeDomain(OfxRangeD&) { return false; }
void ImageEffect::changedParam(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::changedClip(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::beginChanged(InstanceChangeReason) {}
void ImageEffect::endChanged(InstanceChangeReason) {}
void ImageEffect::beginEdit() {}
void ImageEffect::endEdit() {}
void ImageEffect::purgeCaches() {}
void ImageEffect::syncPrivateData() {}

// Clip preferences

void ClipPreferencesSetter::setClipComponents(const Clip& clip, PixelComponentEnum components) {
  // The property name is the prefix joined to the clip's name, so each clip has its own entry: a
  // clip called "Source" gets the prefix followed by "Source". The depth and aspect ratio setters
  // build theirs the same way.
  const std::string name = std::string(kOfxImageClipPropComponents_) + clip.name();
  outArgs_.propSetString(name.c_str(), mapPixelComponentEnumToString(components));
  // Records that at least one preference was written. It comes after the write, so a write that
  // throws does not count.
  didSomething_ = true;
}

void ClipPreferencesSetter::setClipBitDepth(const Clip& clip, BitDepthEnum depth) {
  const std::string name = std::string(kOfxImageClipPropDepth_) + clip.name();
  outArgs_.propSetString(name.c_str(), mapBitDepthEnumToString(depth));
  didSomething_ = true;
}

void ClipPreferencesSetter::setPixelAspectRatio(const Clip& clip, double par) {
  const std::string name = std::string(kOfxImageClipPropPAR_) + clip.name();
  outArgs_.propSetDouble(name.c_str(), par);
  didSomething_ = true;
}

// This and the setters below describe the output, so they take no clip and use fixed property
// names.
void ClipPreferencesSetter::setOutputFrameRate(double fps) {
  outArgs_.propSetDouble(kOfxImageEffectPropFrameRate, fps);
  didSomething_ = true;
}

void ClipPreferencesSetter::setOutputPremultiplication(PreMultiplicationEnum premult) {
  outArgs_.propSetString(kOfxImageEffectPropPreMultiplication, mapPreMultiplicationEnumToString(premult));
  didSomething_ = true;
}

void ClipPreferencesSetter::setOutputFielding(FieldEnum field) {
  outArgs_.propSetString(kOfxImageClipPropFieldOrder, mapFieldEnumToString(field));
  didSomething_ = true;
}

void ClipPreferencesSetter::setOutputFrameVarying(bool varying) {
  outArgs_.propSetInt(kOfxImageEffectFrameVarying, varying ? 1 : 0);
  didSomething_ = true;
}

void ClipPreferencesSetter::setOutputHasContinousSamples(bool continuous) {
  outArgs_.propSetInt(kOfxImageClipPropContinuousSamples, continuous ? 1 : 0);
  didSomething_ = true;
}

}  // namespace OFX
