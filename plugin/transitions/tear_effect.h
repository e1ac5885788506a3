#pragma once
// The four tearing transitions (Edge Wipe, Center Punch, Curtain, Edge Roll):
// one instance class told apart by its tear kind, 0 to 3, which is also the
// style family it renders.
#include "ofxsImageEffect.h"

void describeTearParams(OFX::ImageEffectDescriptor& desc, int tearKind);
OFX::ImageEffect* createTearInstance(OfxImageEffectHandle handle, int tearKind);

// Frame index k and length L of a transition from the Transition values at
// t - 1, t and t + 1; a step outside (1e-6, 1] or a length of 1 falls back
// to the output clip's frame range (first, last).
struct TransitionFrame {
  int k = 0;
  int length = 1;
  double progress = 0;
};
TransitionFrame transitionFrameFrom(double before, double now, double after, double first, double last);
