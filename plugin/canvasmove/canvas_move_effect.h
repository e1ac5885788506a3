#pragma once
// Vellora Canvas Move: a transition that slides from one screen of a deduv
// sheet to the next, the outgoing shot leaving as the incoming one follows.
#include "ofxsImageEffect.h"

void describeCanvasMoveParams(OFX::ImageEffectDescriptor& desc);
OFX::ImageEffect* createCanvasMoveInstance(OfxImageEffectHandle handle);

// Motion-blur taps for the text of VELLORA_CM_SAMPLES (null: unset keeps
// fallback): read as a decimal integer, text that is no number reads as 0,
// and anything below 2 gives one tap.
int canvasMoveSamples(const char* text, int fallback);
