// A one-effect plug-in that tells whether a host's reload starts it afresh:
// its description carries how many load actions this copy of the binary has
// seen. Built twice: with VH_STICKY_TLS its main entry keeps the action name
// in a thread-local std::string, as the bundle's dispatch once kept the page
// name. The string's destructor is registered on the host's thread, and the
// loader then never unmaps the binary at dlclose. The other build keeps the
// name in a plain character array, which needs no destructor.

#include <cstdio>
#include <cstring>
#include <string>

#include "ofxImageEffect.h"
#include "ofxProperty.h"

namespace {

OfxHost* gHost = nullptr;
const OfxPropertySuiteV1* gProp = nullptr;
const OfxImageEffectSuiteV1* gFx = nullptr;
int gLoads = 0;

#ifdef VH_STICKY_TLS
thread_local std::string tAction;
void remember(const char* action) { tAction = action; }
#else
thread_local char tAction[64];
void remember(const char* action) {
  std::strncpy(tAction, action, sizeof tAction - 1);
  tAction[sizeof tAction - 1] = 0;
}
#endif

OfxStatus describe(OfxImageEffectHandle fx) {
  OfxPropertySetHandle p;
  gFx->getPropertySet(fx, &p);
  char text[64];
  std::snprintf(text, sizeof text, "loads=%d", gLoads);
  gProp->propSetString(p, kOfxPropLabel, 0, "Unload Probe");
  gProp->propSetString(p, kOfxPropPluginDescription, 0, text);
  gProp->propSetString(p, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextGenerator);
  gProp->propSetString(p, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthFloat);
  return kOfxStatOK;
}

OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (!action) return kOfxStatFailed;
  remember(action);
  if (std::strcmp(action, kOfxActionLoad) == 0) {
    gProp = static_cast<const OfxPropertySuiteV1*>(gHost->fetchSuite(gHost->host, kOfxPropertySuite, 1));
    gFx = static_cast<const OfxImageEffectSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxImageEffectSuite, 1));
    if (!gProp || !gFx) return kOfxStatErrMissingHostFeature;
    ++gLoads;
    return kOfxStatOK;
  }
  if (std::strcmp(action, kOfxActionDescribe) == 0)
    return describe(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)));
  return kOfxStatReplyDefault;
}

void setHost(OfxHost* h) { gHost = h; }

OfxPlugin gPlugin = {kOfxImageEffectPluginApi, 1, "com.vellora.unloadprobe", 1, 0, setHost, mainEntry};

}  // namespace

OfxExport int OfxGetNumberOfPlugins(void) { return 1; }
OfxExport OfxPlugin* OfxGetPlugin(int nth) { return nth == 0 ? &gPlugin : nullptr; }
