#pragma once
// Vellora (the element effect): the Source clip, optionally keyed, on a torn
// deduv card that rocks, drifts and moves in and out in stop motion.
#include "ofxsImageEffect.h"

void describeElementParams(OFX::ImageEffectDescriptor& desc);
OFX::ImageEffect* createElementInstance(OfxImageEffectHandle handle);
