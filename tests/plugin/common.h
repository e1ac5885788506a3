#pragma once
// Shared pieces of the test plug-in's effects.

#include "ofxsImageEffect.h"

namespace vtest {

// Label, grouping, float-only and fully safe rendering.
void describeCommon(OFX::ImageEffectDescriptor& desc, const char* label);

// "Output", RGBA only.
void defineOutputClip(OFX::ImageEffectDescriptor& desc);

// The output image for a render: throws kOfxStatFailed without one and
// kOfxStatErrUnsupported when it is not float RGBA. The caller deletes it.
OFX::Image* fetchOutput(OFX::ImageEffect& effect, double time);

bool isFloatRgba(const OFX::Image& image);

// Pixel (x, y) of a float RGBA image.
inline float* pixelAt(const OFX::Image& image, int x, int y) {
  return static_cast<float*>(image.getPixelAddress(x, y));
}

// Factories, one per effect, built on first use.
OFX::PluginFactory& generatorFactory();
OFX::PluginFactory& filterFactory();
OFX::PluginFactory& paramsFactory();
OFX::PluginFactory& throwsFactory();
OFX::PluginFactory& byteInvertFactory();
OFX::PluginFactory& rectangleFactory();
OFX::PluginFactory& carelessFactory();

}  // namespace vtest
