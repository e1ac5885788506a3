// Which properties a host may leave out. Everything the effects and this
// layer touch in describe, describe-in-context, create-instance and render
// is either here (optional: capabilities some hosts lack, or newer than
// OpenFX 1.4) or mandatory in 1.4 and fails the action when the host
// rejects it.

#include <cstring>
#include <string_view>

#include "ofxGPURender.h"
#include "ofxParam.h"
#include "ofxResolve.h"
#include "ofxsPropertySet.h"

namespace OFX {

namespace {

// Exact names. The GPU render extensions (OpenGL, CUDA, Metal, OpenCL) are
// optional in every version; the page name is one host's own; choice order
// came with 1.5.
constexpr std::string_view kOptional[] = {
    kOfxImageEffectPropOpenGLRenderSupported,
    kOfxImageEffectPropOpenGLEnabled,
    "OfxImageEffectPropOpenGLTextureIndex",
    "OfxImageEffectPropOpenGLTextureTarget",
    kOfxImageEffectPropCudaRenderSupported,
    kOfxImageEffectPropCudaEnabled,
    kOfxImageEffectPropCudaStreamSupported,
    kOfxImageEffectPropCudaStream,
    kOfxImageEffectPropMetalRenderSupported,
    kOfxImageEffectPropMetalEnabled,
    kOfxImageEffectPropMetalCommandQueue,
    kOfxImageEffectPropOpenCLRenderSupported,
    kOfxImageEffectPropOpenCLEnabled,
    "OfxImageEffectPropOpenCLSupported",
    "OfxImageEffectPropOpenCLCommandQueue",
    "OfxImageEffectPropOpenCLImage",
    kOfxImageEffectPropResolvePage,
    kOfxParamPropChoiceOrder,
};

}  // namespace

bool isOptionalProperty(const char* name) {
  if (!name) return false;
  const std::string_view n(name);
  for (std::string_view o : kOptional)
    if (n == o) return true;
  return false;
}

}  // namespace OFX
