#pragma once
// Vellora Background: a sheet of deduv drawn by the common scene render.
#include "ofxsImageEffect.h"

void describeBackgroundParams(OFX::ImageEffectDescriptor& desc);
OFX::ImageEffect* createBackgroundInstance(OfxImageEffectHandle handle);

// The built-in deduv presets: option names and their 21 values in key order.
constexpr int kBackgroundPresetCount = 21;
constexpr int kBackgroundPresetKeyCount = 21;
const char* backgroundPresetName(int index);
