#pragma once
// Vellora Multi-Input: a probe of what a host hands an effect with several
// inputs. It stacks Source and Element2..Element5 (premultiplied over,
// Source at the bottom) and logs what each input delivers.
#include "ofxsImageEffect.h"

OFX::ImageEffect* createMultiInInstance(OfxImageEffectHandle handle);
