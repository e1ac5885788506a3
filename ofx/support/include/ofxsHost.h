#pragma once
// The host as the plug-in sees it: the suites fetched at setHost and a
// description of what the host supports.

#include <string>
#include <vector>

#include "ofxCore.h"
#include "ofxDrawSuite.h"
#include "ofxImageEffect.h"
#include "ofxInteract.h"
#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"
#include "ofxParam.h"
#include "ofxProgress.h"
#include "ofxProperty.h"
#include "ofxTimeLine.h"
#include "ofxsCore.h"

namespace OFX {

// Null members are suites the host did not give us. The first three are
// required: without them the load action fails.
struct HostSuites {
  const OfxPropertySuiteV1* property = nullptr;
  const OfxImageEffectSuiteV1* imageEffect = nullptr;
  const OfxParameterSuiteV1* parameter = nullptr;
  const OfxMemorySuiteV1* memory = nullptr;
  const OfxMultiThreadSuiteV1* multiThread = nullptr;
  const OfxMessageSuiteV1* messageV1 = nullptr;
  const OfxMessageSuiteV2* messageV2 = nullptr;
  const OfxProgressSuiteV1* progressV1 = nullptr;
  const OfxProgressSuiteV2* progressV2 = nullptr;
  const OfxTimeLineSuiteV1* timeLine = nullptr;
  const OfxInteractSuiteV1* interact = nullptr;
  const OfxDrawSuiteV1* draw = nullptr;

  bool hasRequired() const { return property && imageEffect && parameter; }
};

const HostSuites& getHostSuites();

// The host handed to setHost, or null before that.
OfxHost* getHost();

// Fetches any suite from the host. A missing suite is null when optional,
// otherwise Exception::HostInadequate.
void* fetchSuite(const char* suiteName, int suiteVersion, bool optional = false);

// What the host said about itself at setHost; missing properties keep the
// defaults below.
struct ImageEffectHostDescription {
  std::string hostName;
  std::string hostLabel;
  bool hostIsBackground = false;
  bool supportsOverlays = false;
  bool supportsMultiResolution = false;
  bool supportsTiles = false;
  bool temporalClipAccess = false;
  bool supportsMultipleClipDepths = false;
  bool supportsMultipleClipPARs = false;
  bool supportsSetableFrameRate = false;
  bool supportsSetableFielding = false;
  bool supportsStringAnimation = false;
  bool supportsCustomInteract = false;
  bool supportsChoiceAnimation = false;
  bool supportsBooleanAnimation = false;
  bool supportsCustomAnimation = false;
  int maxParameters = -1;
  int maxPages = 0;
  int pageRowCount = 0;
  int pageColumnCount = 0;
  std::vector<ContextEnum> supportedContexts;
  std::vector<BitDepthEnum> supportedPixelDepths;
  std::vector<PixelComponentEnum> supportedComponents;

  bool supportsContext(ContextEnum context) const;
  bool supportsBitDepth(BitDepthEnum depth) const;
};

const ImageEffectHostDescription* getImageEffectHostDescription();

}  // namespace OFX
