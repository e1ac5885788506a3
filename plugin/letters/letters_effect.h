#pragma once
// Vellora Letters: a word of magazine cut-out letters over a transparent frame.
#include "ofxsImageEffect.h"

void describeLettersParams(OFX::ImageEffectDescriptor& desc);
OFX::ImageEffect* createLettersInstance(OfxImageEffectHandle handle);
