#pragma once
// The Element and Emoji effects' six built-in looks, applied in one undo step.
#include <string>
#include <utility>
#include <vector>

#include "house/panel.h"
#include "house/preset_store.h"
#include "ofxsImageEffect.h"

// Maps a stored key to a parameter: the house's row, shared with My Preset.
using PresetKey = house::PresetKey;

// The table Apply Preset searches, in order.
const std::vector<PresetKey>& presetKeyTable();
// The first row whose key equals the text exactly, or null.
const PresetKey* findPresetKey(const std::string& key);
// The 18 (key, value) pairs of a built-in look (empty outside 0..5): the
// house's table, shared with My Preset.
using house::builtinPresetValues;
// Sets one parameter from a stored value; a missing parameter is skipped.
using house::applyPresetValue;
// Handles the Apply Preset button; false for any other parameter.
bool applyBuiltinPreset(OFX::ImageEffect& effect, const OFX::InstanceChangedArgs& args, const std::string& name);
