/*
 * Turns a press of the Apply Preset button into parameter changes. applyBuiltinPreset reads the
 * chosen look's index, gets its key and value pairs, and looks up each key in the table to learn
 * which parameter to set and how. All the sets happen inside one edit block.
 */
#include "element/element_presets.h"

#include <array>
#include <cmath>

// The letter follows the type the parameter has on the page: c choice, n double, b boolean, i
// integer, and R, G or B for one channel of a colour, which is why customDeduvColor has three
// rows. The table is built once and never changed, so pointers into it stay valid.
const std::vector<PresetKey>& presetKeyTable() {
  static const std::vector<PresetKey> table = {
      {"TransitionCombo", "transition", 'c'},
      {"MoveIn", "moveIn", 'c'},
      {"MoveOut", "moveOut", 'c'},
      {"MoveTime", "moveTime", 'n'},
      {"MoveStopMotion", "moveStopMotion", 'n'},
      {"TransitionAngle", "transitionAngle", 'n'},
      {"TransitionFlipH", "transitionFlipH", 'b'},
      {"TransitionFlipV", "transitionFlipV", 'b'},
      {"Crinkle", "deduvTexture", 'c'},
      {"TextureAmount", "textureAmount", 'n'},
      {"Grain", "grain", 'n'},
      {"TextureSize", "textureSize", 'n'},
      {"TextureFlicker", "textureFlicker", 'n'},
      {"EdgeThickness", "edgeThickness", 'n'},
      {"EdgeRoughness", "edgeRoughness", 'n'},
      {"EdgeWaviness", "edgeWaviness", 'n'},
      {"EdgeRandomize", "edgeRandomize", 'n'},
      {"ShadowStrength", "shadowStrength", 'n'},
      {"ShadowAngle", "shadowAngle", 'n'},
      {"ShadowDistance", "shadowDistance", 'n'},
      {"ShadowBlur", "shadowBlur", 'n'},
      {"WiggleAmt", "wiggle", 'n'},
      {"Wander", "wander", 'n'},
      {"Seed", "variation", 'i'},
      {"DeduvFrameRepeat", "deduvStopMotion", 'n'},
      {"MasterFrameRepeat", "clipStopMotion", 'n'},
      {"DeduvColor", "deduvColorChoice", 'c'},
      {"CustomDeduvRed", "customDeduvColor", 'R'},
      {"CustomDeduvGreen", "customDeduvColor", 'G'},
      {"CustomDeduvBlue", "customDeduvColor", 'B'},
  };
  return table;
}

const PresetKey* findPresetKey(const std::string& key) {
  for (const PresetKey& row : presetKeyTable())
    if (key == row.presetKey) return &row;
  return nullptr;
}

bool applyBuiltinPreset(OFX::ImageEffect& effect, const OFX::InstanceChangedArgs& args, const std::string& name) {
  if (name != "applyPreset") return false;
  // Changes that do not come from the user are reported as handled but apply nothing.
  if (args.reason != OFX::eChangeUserEdit) return true;
  const int index = effect.fetchChoiceParam("deduvPreset")->getValueAtTime(args.time);
  // An index outside 0..5 gives no pairs, so nothing is set.
  const auto pairs = builtinPresetValues(index);
  // The block is closed even when a set throws, so the host's undo stays whole.
  struct EditBlock {
    OFX::ImageEffect& effect;
    explicit EditBlock(OFX::ImageEffect& e) : effect(e) {
      try {
        effect.beginEditBlock("Apply Preset");
      } catch (...) {
      }
    }
    // Runs on a normal return and while an exception unwinds. A destructor that let a second
    // exception out would end the process, so failures stop here.
    ~EditBlock() {
      try {
        effect.endEditBlock();
      } catch (...) {
      }
    }
  } block(effect);
  // A key without a row in the table is skipped and the remaining pairs still apply.
  for (const auto& [key, value] : pairs)
    if (const PresetKey* row = findPresetKey(key)) applyPresetValue(effect, *row, value);
  return true;
}
