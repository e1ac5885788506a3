#pragma once
// The clip-preference variants and the region of definition the effects share.
#include "ofxsImageEffect.h"

enum class ClipPrefs { Opaque, Premultiplied, RgbaPremultiplied };

void applyClipPrefs(ClipPrefs variant, OFX::ImageEffect& effect, OFX::ClipPreferencesSetter& prefs);
// Generators that fill the project: its rectangle; false when the host cannot say.
bool projectRegionOfDefinition(OFX::ImageEffect& effect, OfxRectD& rod);
