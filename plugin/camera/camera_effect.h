#pragma once
// Vellora Camera: a hand-held stop-motion camera over the whole picture
// (stepped rocking and drifting, a covering zoom, a vignette).
#include "ofxsImageEffect.h"

void describeCameraParams(OFX::ImageEffectDescriptor& desc);
OFX::ImageEffect* createCameraInstance(OfxImageEffectHandle handle);
