#pragma once
// Vellora Multi-Input: a probe of what a host hands an effect with several
// inputs. It stacks Source and Element2..Element5 (premultiplied over,
// Source at the bottom) and logs what each input delivers.
#include "ofxsImageEffect.h"

OFX::ImageEffect* createMultiInInstance(OfxImageEffectHandle handle);

// The pixels a render writes: the render window clipped to the output's
// bounds (empty, x1 <= x0 or y1 <= y0, when they do not meet).
OfxRectI multiInWindow(const OfxRectI& outputBounds, const OfxRectI& renderWindow);
