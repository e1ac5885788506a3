// Which properties each host object has, with types, dimensions and
// defaults. Names outside these sets answer kOfxStatErrUnknown.

#include <cfloat>
#include <climits>

#include "ofxGPURender.h"
#include "objects.h"

namespace vh::detail {

namespace {
using S = std::vector<std::string>;

void defineLabels(PropertySet& ps, const std::string& label) {
  ps.defineString(kOfxPropLabel, {label});
  ps.defineString(kOfxPropShortLabel, {label});
  ps.defineString(kOfxPropLongLabel, {label});
}
}  // namespace

void defineHostProps(PropertySet& ps) {
  ps.defineString(kOfxPropType, {kOfxTypeImageEffectHost});
  ps.defineString(kOfxPropName, {"VelloraHost"});
  ps.defineString(kOfxPropLabel, {"Vellora Host"});
  ps.defineInt(kOfxPropVersion, {0, 1, 0}, 0);
  ps.defineString(kOfxPropVersionLabel, {"0.1"});
  ps.defineInt(kOfxPropAPIVersion, {1, 4}, 0);
  ps.defineInt(kOfxImageEffectHostPropIsBackground, {0});
  ps.defineInt(kOfxImageEffectPropSupportsOverlays, {1});
  ps.defineInt(kOfxImageEffectPropSupportsMultiResolution, {1});
  ps.defineInt(kOfxImageEffectPropSupportsTiles, {1});
  ps.defineInt(kOfxImageEffectPropTemporalClipAccess, {1});
  ps.defineString(kOfxImageEffectPropSupportedComponents, {kOfxImageComponentRGBA}, 0);
  ps.defineString(kOfxImageEffectPropSupportedPixelDepths, {kOfxBitDepthFloat}, 0);
  ps.defineString(kOfxImageEffectPropSupportedContexts,
                  {kOfxImageEffectContextGenerator, kOfxImageEffectContextFilter, kOfxImageEffectContextTransition,
                   kOfxImageEffectContextGeneral},
                  0);
  ps.defineInt(kOfxImageEffectPropSupportsMultipleClipDepths, {0});
  ps.defineInt(kOfxImageEffectPropSupportsMultipleClipPARs, {0});
  ps.defineInt(kOfxImageEffectPropSetableFrameRate, {0});
  ps.defineInt(kOfxImageEffectPropSetableFielding, {0});
  ps.defineInt(kOfxImageEffectInstancePropSequentialRender, {0});
  ps.defineString(kOfxImageEffectHostPropNativeOrigin, {kNativeOriginBottomLeft});
  ps.defineInt(kOfxParamHostPropSupportsCustomInteract, {0});
  ps.defineInt(kOfxParamHostPropSupportsStringAnimation, {1});
  ps.defineInt(kOfxParamHostPropSupportsChoiceAnimation, {1});
  ps.defineInt(kOfxParamHostPropSupportsBooleanAnimation, {1});
  ps.defineInt(kOfxParamHostPropSupportsCustomAnimation, {0});
  ps.defineInt(kOfxParamHostPropMaxParameters, {-1});
  ps.defineInt(kOfxParamHostPropMaxPages, {0});
  ps.defineInt(kOfxParamHostPropPageRowColumnCount, {0, 0});
  ps.definePointer(kOfxPropHostOSHandle, {nullptr});
  ps.defineString(kOfxImageEffectPropOpenGLRenderSupported, {"false"});
  ps.defineString(kOfxImageEffectPropCudaRenderSupported, {"false"});
  ps.defineString(kOfxImageEffectPropCudaStreamSupported, {"false"});
  ps.defineString(kOfxImageEffectPropMetalRenderSupported, {"false"});
  ps.defineString(kOfxImageEffectPropOpenCLRenderSupported, {"false"});
}

void defineEffectDescriptor(PropertySet& ps, const std::string& filePath) {
  ps.defineString(kOfxPropType, {kOfxTypeImageEffect});
  defineLabels(ps, "");
  ps.defineInt(kOfxPropVersion, {0}, 0);
  ps.defineString(kOfxPropVersionLabel, {""});
  ps.defineString(kOfxPropPluginDescription, {""});
  ps.defineString(kOfxPropIcon, {"", ""});
  ps.defineString(kOfxImageEffectPropSupportedContexts, {}, 0);
  ps.defineString(kOfxImageEffectPluginPropGrouping, {""});
  ps.defineInt(kOfxImageEffectPluginPropSingleInstance, {0});
  ps.defineString(kOfxImageEffectPluginRenderThreadSafety, {kOfxImageEffectRenderInstanceSafe});
  ps.defineInt(kOfxImageEffectPluginPropHostFrameThreading, {1});
  ps.definePointer(kOfxImageEffectPluginPropOverlayInteractV1, {nullptr});
  ps.defineInt(kOfxImageEffectPropSupportsMultiResolution, {1});
  ps.defineInt(kOfxImageEffectPropSupportsTiles, {1});
  ps.defineInt(kOfxImageEffectPropTemporalClipAccess, {0});
  ps.defineString(kOfxImageEffectPropSupportedPixelDepths, {}, 0);
  ps.defineInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, {1});
  ps.defineInt(kOfxImageEffectPropSupportsMultipleClipDepths, {0});
  ps.defineInt(kOfxImageEffectPropSupportsMultipleClipPARs, {0});
  ps.defineString(kOfxImageEffectPropClipPreferencesSlaveParam, {}, 0);
  ps.defineString(kOfxPluginPropFilePath, {filePath});
  ps.defineString(kOfxImageEffectPropOpenGLRenderSupported, {"false"});
  ps.defineString(kOfxImageEffectPropCudaRenderSupported, {"false"});
  ps.defineString(kOfxImageEffectPropCudaStreamSupported, {"false"});
  ps.defineString(kOfxImageEffectPropMetalRenderSupported, {"false"});
  ps.defineString(kOfxImageEffectPropOpenCLRenderSupported, {"false"});
}

void defineEffectInstance(PropertySet& ps) {
  ps.defineString(kOfxPropType, {kOfxTypeImageEffectInstance});
  ps.defineString(kOfxImageEffectPropContext, {""});
  ps.definePointer(kOfxPropInstanceData, {nullptr});
  ps.defineDouble(kOfxImageEffectPropProjectSize, {1920, 1080});
  ps.defineDouble(kOfxImageEffectPropProjectOffset, {0, 0});
  ps.defineDouble(kOfxImageEffectPropProjectExtent, {1920, 1080});
  ps.defineDouble(kOfxImageEffectPropProjectPixelAspectRatio, {1});
  ps.defineDouble(kOfxImageEffectInstancePropEffectDuration, {120});
  ps.defineInt(kOfxImageEffectInstancePropSequentialRender, {0});
  ps.defineDouble(kOfxImageEffectPropFrameRate, {24});
  ps.defineInt(kOfxPropIsInteractive, {0});
  ps.defineString(kOfxImageEffectPropOpenGLEnabled, {"false"});
}

void defineClipDescriptor(PropertySet& ps, const std::string& name) {
  ps.defineString(kOfxPropType, {kOfxTypeClip});
  ps.defineString(kOfxPropName, {name});
  defineLabels(ps, name);
  ps.defineString(kOfxImageEffectPropSupportedComponents, {}, 0);
  ps.defineInt(kOfxImageEffectPropTemporalClipAccess, {0});
  ps.defineInt(kOfxImageClipPropOptional, {0});
  ps.defineString(kOfxImageClipPropFieldExtraction, {kOfxImageFieldDoubled});
  ps.defineInt(kOfxImageClipPropIsMask, {0});
  ps.defineInt(kOfxImageEffectPropSupportsTiles, {1});
}

void defineClipInstance(PropertySet& ps) {
  ps.defineString(kOfxImageEffectPropPixelDepth, {kOfxBitDepthFloat});
  ps.defineString(kOfxImageEffectPropComponents, {kOfxImageComponentRGBA});
  ps.defineString(kOfxImageClipPropUnmappedPixelDepth, {kOfxBitDepthFloat});
  ps.defineString(kOfxImageClipPropUnmappedComponents, {kOfxImageComponentRGBA});
  ps.defineString(kOfxImageEffectPropPreMultiplication, {kOfxImagePreMultiplied});
  ps.defineDouble(kOfxImagePropPixelAspectRatio, {1});
  ps.defineDouble(kOfxImageEffectPropFrameRate, {24});
  ps.defineDouble(kOfxImageEffectPropFrameRange, {0, 119});
  ps.defineString(kOfxImageClipPropFieldOrder, {kOfxImageFieldNone});
  ps.defineInt(kOfxImageClipPropConnected, {0});
  ps.defineDouble(kOfxImageEffectPropUnmappedFrameRange, {0, 119});
  ps.defineDouble(kOfxImageEffectPropUnmappedFrameRate, {24});
  ps.defineInt(kOfxImageClipPropContinuousSamples, {0});
}

void defineParamSetProps(PropertySet& ps) { ps.defineString(kOfxPluginPropParamPageOrder, {}, 0); }

bool defineParamDescriptor(PropertySet& ps, const std::string& type, const std::string& name) {
  const ParamTypeInfo* info = paramTypeInfo(type);
  if (!info || type != info->type) return false;
  ps.defineString(kOfxPropType, {kOfxTypeParameter});
  ps.defineString(kOfxPropName, {name});
  defineLabels(ps, name);
  ps.defineString(kOfxParamPropType, {type});
  ps.defineInt(kOfxParamPropSecret, {0});
  ps.defineString(kOfxParamPropHint, {""});
  ps.defineString(kOfxParamPropScriptName, {name});
  ps.defineString(kOfxParamPropParent, {""});
  ps.defineInt(kOfxParamPropEnabled, {1});
  ps.definePointer(kOfxParamPropDataPtr, {nullptr});
  ps.defineString(kOfxPropIcon, {"", ""});
  ps.definePointer(kOfxParamPropInteractV1, {nullptr});
  ps.defineDouble(kOfxParamPropInteractSize, {0, 0});
  ps.defineInt(kOfxParamPropUseHostOverlayHandle, {0});

  if (type == kOfxParamTypeGroup) {
    ps.defineInt(kOfxParamPropGroupOpen, {1});
    return true;
  }
  if (type == kOfxParamTypePage) {
    ps.defineString(kOfxParamPropPageChild, {}, 0);
    return true;
  }
  ps.defineInt(kOfxParamPropEvaluateOnChange, {1});
  ps.defineInt(kOfxParamPropCanUndo, {1});
  ps.defineString(kOfxParamPropCacheInvalidation, {"OfxParamInvalidateValueChange"});
  if (type == kOfxParamTypePushButton) return true;

  bool animates = info->kind != ValueKind::String && type != kOfxParamTypeCustom;
  ps.defineInt(kOfxParamPropAnimates, {animates ? 1 : 0});
  ps.defineInt(kOfxParamPropPersistant, {1});
  ps.defineInt(kOfxParamPropPluginMayWrite, {0});
  int n = info->dims;
  if (info->kind == ValueKind::Int) {
    ps.defineInt(kOfxParamPropDefault, std::vector<int>(n, 0));
    if (type != kOfxParamTypeBoolean && type != kOfxParamTypeChoice) {
      ps.defineInt(kOfxParamPropMin, std::vector<int>(n, INT_MIN));
      ps.defineInt(kOfxParamPropMax, std::vector<int>(n, INT_MAX));
      ps.defineInt(kOfxParamPropDisplayMin, std::vector<int>(n, INT_MIN));
      ps.defineInt(kOfxParamPropDisplayMax, std::vector<int>(n, INT_MAX));
    }
  } else if (info->kind == ValueKind::Double) {
    bool colour = type == kOfxParamTypeRGB || type == kOfxParamTypeRGBA;
    ps.defineDouble(kOfxParamPropDefault, std::vector<double>(n, 0.0));
    ps.defineDouble(kOfxParamPropMin, std::vector<double>(n, colour ? 0.0 : -DBL_MAX));
    ps.defineDouble(kOfxParamPropMax, std::vector<double>(n, colour ? 1.0 : DBL_MAX));
    ps.defineDouble(kOfxParamPropDisplayMin, std::vector<double>(n, colour ? 0.0 : -DBL_MAX));
    ps.defineDouble(kOfxParamPropDisplayMax, std::vector<double>(n, colour ? 1.0 : DBL_MAX));
    if (!colour) {
      ps.defineDouble(kOfxParamPropIncrement, {1});
      ps.defineInt(kOfxParamPropDigits, {2});
      ps.defineString(kOfxParamPropDoubleType, {kOfxParamDoubleTypePlain});
      ps.defineString(kOfxParamPropDefaultCoordinateSystem, {kOfxParamCoordinatesCanonical});
      ps.defineInt(kOfxParamPropShowTimeMarker, {0});
    }
  } else {
    ps.defineString(kOfxParamPropDefault, {""});
  }
  if (n > 1) {
    S labels = n == 2 ? S{"x", "y"} : type == kOfxParamTypeRGB ? S{"r", "g", "b"}
               : type == kOfxParamTypeRGBA                     ? S{"r", "g", "b", "a"}
                                                               : S{"x", "y", "z"};
    ps.defineString(kOfxParamPropDimensionLabel, labels);
  }
  if (type == kOfxParamTypeChoice || type == kOfxParamTypeStrChoice) {
    ps.defineString(kOfxParamPropChoiceOption, {}, 0);
    ps.defineInt(kOfxParamPropChoiceOrder, {}, 0);
  }
  if (type == kOfxParamTypeString) {
    ps.defineString(kOfxParamPropStringMode, {kOfxParamStringIsSingleLine});
    ps.defineInt(kOfxParamPropStringFilePathExists, {1});
  }
  return true;
}

void defineParamInstanceExtras(PropertySet& ps) {
  if (!ps.has(kOfxParamPropAnimates)) return;
  ps.defineInt(kOfxParamPropIsAnimating, {0});
  ps.defineInt(kOfxParamPropIsAutoKeying, {0});
}

void defineImageProps(PropertySet& ps) {
  ps.defineString(kOfxPropType, {kOfxTypeImage});
  ps.defineString(kOfxImageEffectPropPixelDepth, {kOfxBitDepthFloat});
  ps.defineString(kOfxImageEffectPropComponents, {kOfxImageComponentRGBA});
  ps.defineString(kOfxImageEffectPropPreMultiplication, {kOfxImagePreMultiplied});
  ps.defineDouble(kOfxImageEffectPropRenderScale, {1, 1});
  ps.defineDouble(kOfxImagePropPixelAspectRatio, {1});
  ps.definePointer(kOfxImagePropData, {nullptr});
  ps.defineInt(kOfxImagePropBounds, {0, 0, 0, 0});
  ps.defineInt(kOfxImagePropRegionOfDefinition, {0, 0, 0, 0});
  ps.defineInt(kOfxImagePropRowBytes, {0});
  ps.defineString(kOfxImagePropField, {kOfxImageFieldNone});
  ps.defineString(kOfxImagePropUniqueIdentifier, {""});
}

void defineInteractDescriptor(PropertySet& ps) {
  ps.defineInt(kOfxInteractPropHasAlpha, {0});
  ps.defineInt(kOfxInteractPropBitDepth, {8});
}

void defineInteractInstance(PropertySet& ps) {
  defineInteractDescriptor(ps);
  ps.definePointer(kOfxPropEffectInstance, {nullptr});
  ps.definePointer(kOfxPropInstanceData, {nullptr});
  ps.defineDouble(kOfxInteractPropPixelScale, {1, 1});
  ps.defineDouble(kOfxInteractPropBackgroundColour, {0, 0, 0});
  ps.defineDouble(kOfxInteractPropViewportSize, {1920, 1080});
  ps.defineDouble(kOfxInteractPropSuggestedColour, {1, 1, 1});
  ps.defineString(kOfxInteractPropSlaveToParam, {}, 0);
}

}  // namespace vh::detail
