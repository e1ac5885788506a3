#pragma once
// The three clip-preference variants the effects share.
#include "ofxsImageEffect.h"

enum class ClipPrefs { None, Opaque, VaryingOnly, Premultiplied };

void applyClipPrefs(ClipPrefs variant, OFX::ImageEffect& effect, OFX::ClipPreferencesSetter& prefs);
