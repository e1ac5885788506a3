// The host pointer, its suites and its description.

#include <algorithm>
#include <mutex>

#include "ofxsInternal.h"
#include "ofxsPropertySet.h"

namespace OFX {

namespace {

// Keeps the host pointer, the suites fetched from it and a description read from its properties,
// and hands them to the rest of the library. Private::setHost fills these globals in a fixed
// order: pointer, suites, then description, since reading the description needs the property
// suite. The getters return the globals themselves and take no lock; the mutex only keeps two
// setHost calls apart. Code that cannot work without a suite goes through propSuite, effectSuite
// or paramSuite, which throw when it is absent.
std::mutex gHostMutex;
OfxHost* gHost = nullptr;
HostSuites gSuites;
ImageEffectHostDescription gDescription;

// Returns null when there is no host or it has no fetchSuite function, so callers test the result
// rather than the host. T must be the struct that belongs to the name and version, as the cast
// cannot check it.
template <class T>
const T* fetchOptional(OfxHost* host, const char* name, int version) {
  if (!host || !host->fetchSuite) return nullptr;
  return static_cast<const T*>(host->fetchSuite(host->host, name, version));
}

void readDescription(OfxHost* host, ImageEffectHostDescription& d) {
  // Starting from the defaults drops whatever an earlier host reported.
  d = ImageEffectHostDescription();
  // With no host property set or no property suite nothing can be read, and the defaults stand.
  if (!host || !host->host || !gSuites.property) return;
  const PropertySet props(host->host);
  // A property the host lacks leaves the default in place, which differs from reading it as 0. If
  // present, 0 gives false and any other number true.
  auto flag = [&](const char* name, bool& out) {
    if (props.propExists(name)) out = props.propGetInt(name, 0, false) != 0;
  };
  auto number = [&](const char* name, int index, int& out) {
    if (props.propExists(name)) out = props.propGetInt(name, index, false);
  };
  d.hostName = props.propGetString(kOfxPropName, 0, false);
  d.hostLabel = props.propGetString(kOfxPropLabel, 0, false);
  flag(kOfxImageEffectHostPropIsBackground, d.hostIsBackground);
  flag(kOfxImageEffectPropSupportsOverlays, d.supportsOverlays);
  flag(kOfxImageEffectPropSupportsMultiResolution, d.supportsMultiResolution);
  flag(kOfxImageEffectPropSupportsTiles, d.supportsTiles);
  flag(kOfxImageEffectPropTemporalClipAccess, d.temporalClipAccess);
  flag(kOfxImageEffectPropSupportsMultipleClipDepths, d.supportsMultipleClipDepths);
  flag(kOfxImageEffectPropSupportsMultipleClipPARs, d.supportsMultipleClipPARs);
  flag(kOfxImageEffectPropSetableFrameRate, d.supportsSetableFrameRate);
  flag(kOfxImageEffectPropSetableFielding, d.supportsSetableFielding);
  flag(kOfxParamHostPropSupportsStringAnimation, d.supportsStringAnimation);
  flag(kOfxParamHostPropSupportsCustomInteract, d.supportsCustomInteract);
  flag(kOfxParamHostPropSupportsChoiceAnimation, d.supportsChoiceAnimation);
  flag(kOfxParamHostPropSupportsBooleanAnimation, d.supportsBooleanAnimation);
  flag(kOfxParamHostPropSupportsCustomAnimation, d.supportsCustomAnimation);
  number(kOfxParamHostPropMaxParameters, 0, d.maxParameters);
  number(kOfxParamHostPropMaxPages, 0, d.maxPages);
  number(kOfxParamHostPropPageRowColumnCount, 0, d.pageRowCount);
  // One property carries both page sizes: index 0 is the row count and index 1 the column count.
  number(kOfxParamHostPropPageRowColumnCount, 1, d.pageColumnCount);
  // The dimension is read once, before the loop, and each string is mapped to its enum in the
  // host's order.
  for (int i = 0, n = props.propGetDimension(kOfxImageEffectPropSupportedContexts, false); i < n; ++i)
    d.supportedContexts.push_back(
        mapContextStringToEnum(props.propGetString(kOfxImageEffectPropSupportedContexts, i, false)));
  for (int i = 0, n = props.propGetDimension(kOfxImageEffectPropSupportedPixelDepths, false); i < n; ++i)
    d.supportedPixelDepths.push_back(
        mapBitDepthStringToEnum(props.propGetString(kOfxImageEffectPropSupportedPixelDepths, i, false)));
  for (int i = 0, n = props.propGetDimension(kOfxImageEffectPropSupportedComponents, false); i < n; ++i)
    d.supportedComponents.push_back(
        mapPixelComponentStringToEnum(props.propGetString(kOfxImageEffectPropSupportedComponents, i, false)));
}

}  // namespace

bool ImageEffectHostDescription::supportsContext(ContextEnum context) const {
  return std::find(supportedContexts.begin(), supportedContexts.end(), context) != supportedContexts.end();
}

bool ImageEffectHostDescription::supportsBitDepth(BitDepthEnum depth) const {
  return std::find(supportedPixelDepths.begin(), supportedPixelDepths.end(), depth) != supportedPixelDepths.end();
}

const HostSuites& getHostSuites() { return gSuites; }

OfxHost* getHost() { return gHost; }

// The address stays the same for the life of the module; a later setHost changes the contents
// behind it.
const ImageEffectHostDescription* getImageEffectHostDescription() { return &gDescription; }

// Asks the current host directly instead of looking in gSuites, so it also serves suites and
// versions that setHost does not fetch.
void* fetchSuite(const char* suiteName, int suiteVersion, bool optional) {
  const void* suite = fetchOptional<void>(gHost, suiteName, suiteVersion);
  // The fallback word avoids passing on a null name.
  if (!suite && !optional) throwHostMissingSuiteException(suiteName ? suiteName : "suite");
  return const_cast<void*>(suite);
}

namespace Private {

// The host calls this for every plug-in before loading it, normally from one
// thread; each call refetches so a host may change what it offers.
void setHost(OfxHost* host) {
  std::lock_guard<std::mutex> lock(gHostMutex);
  gHost = host;
  // The suites are collected in a local and copied to gSuites together once all have been asked
  // for.
  HostSuites s;
  s.property = fetchOptional<OfxPropertySuiteV1>(host, kOfxPropertySuite, 1);
  s.imageEffect = fetchOptional<OfxImageEffectSuiteV1>(host, kOfxImageEffectSuite, 1);
  s.parameter = fetchOptional<OfxParameterSuiteV1>(host, kOfxParameterSuite, 1);
  s.memory = fetchOptional<OfxMemorySuiteV1>(host, kOfxMemorySuite, 1);
  s.multiThread = fetchOptional<OfxMultiThreadSuiteV1>(host, kOfxMultiThreadSuite, 1);
  // Message and progress suites are kept in both versions, as a host may offer only one;
  // ImageEffect tries V2 before V1.
  s.messageV1 = fetchOptional<OfxMessageSuiteV1>(host, kOfxMessageSuite, 1);
  s.messageV2 = fetchOptional<OfxMessageSuiteV2>(host, kOfxMessageSuite, 2);
  s.progressV1 = fetchOptional<OfxProgressSuiteV1>(host, kOfxProgressSuite, 1);
  s.progressV2 = fetchOptional<OfxProgressSuiteV2>(host, kOfxProgressSuite, 2);
  s.timeLine = fetchOptional<OfxTimeLineSuiteV1>(host, kOfxTimeLineSuite, 1);
  s.interact = fetchOptional<OfxInteractSuiteV1>(host, kOfxInteractSuite, 1);
  s.draw = fetchOptional<OfxDrawSuiteV1>(host, kOfxDrawSuite, 1);
  gSuites = s;
  // This runs as a call from the host, so no exception from reading the description may leave it.
  // A partly filled description is replaced by the defaults, while the suites already stored stay
  // usable.
  try {
    readDescription(host, gDescription);
  } catch (...) {
    gDescription = ImageEffectHostDescription();
  }
}

// The reference points into the host's own table, so it should be fetched for each use and not
// kept across a setHost call.
const OfxPropertySuiteV1& propSuite() {
  if (!gSuites.property) throwHostMissingSuiteException(kOfxPropertySuite);
  return *gSuites.property;
}

const OfxImageEffectSuiteV1& effectSuite() {
  if (!gSuites.imageEffect) throwHostMissingSuiteException(kOfxImageEffectSuite);
  return *gSuites.imageEffect;
}

const OfxParameterSuiteV1& paramSuite() {
  if (!gSuites.parameter) throwHostMissingSuiteException(kOfxParameterSuite);
  return *gSuites.parameter;
}

}  // namespace Private
}  // namespace OFX
