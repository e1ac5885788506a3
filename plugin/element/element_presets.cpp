#include "element/element_presets.h"

#include <array>
#include <cmath>

namespace {

constexpr int kPresetCount = 6;
constexpr int kPresetKeyCount = 18;

const std::array<const char*, kPresetKeyCount> kLookKeys = {
    "Crinkle",        "TextureAmount", "Grain",          "TextureSize",    "TextureFlicker", "EdgeThickness",
    "EdgeRoughness",  "EdgeWaviness",  "EdgeRandomize",  "ShadowStrength", "ShadowAngle",    "ShadowDistance",
    "ShadowBlur",     "WiggleAmt",     "Wander",         "Seed",           "DeduvFrameRepeat", "MasterFrameRepeat"};

// Columns: Default, Ripped Collage, Careful Craft, Wild & Wiggly, Barely Moving, Classic Stop Motion.
const double kLookValues[kPresetKeyCount][kPresetCount] = {
    {2, 7, 0, 8, 1, 7},
    {0.75, 1.181, 0.472, 0.945, 0.898, 1.039},
    {0.25, 0.32, 0.13, 0.27, 0.17, 0.35},
    {2, 1.79, 2, 1.28, 1.81, 2.18},
    {8, 8, 8, 7, 8, 8},
    {0.015, 0.01302, 0.0137, 0.01347, 0.0135, 0.015},
    {0.65, 0.843, 0.137, 0.709, 0.601, 0.702},
    {0.22, 0.33, 0.816, 0.315, 0.299, 0.402},
    {0, 0, 0, 0, 0, 0},
    {0.6, 0.6, 0.6, 0.6, 0.6, 0.6},
    {37.5, 37.5, 37.5, 37.5, 37.5, 37.5},
    {0.015, 0.015, 0.015, 0.015, 0.015, 0.015},
    {0.4, 0.4, 0.4, 0.4, 0.4, 0.4},
    {2, 2, 1.575, 3.11, 0.472, 2},
    {0.1, 0.1, 0.0488, 0.1276, 0.0079, 0.1},
    {0, 0, 0, 0, 0, 0},
    {5, 5, 5, 5, 5, 10},
    {10, 10, 10, 10, 10, 10},
};

}  // namespace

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
    if (key == row.key) return &row;
  return nullptr;
}

std::vector<std::pair<std::string, double>> builtinPresetValues(int index) {
  std::vector<std::pair<std::string, double>> pairs;
  if (index < 0 || index >= kPresetCount) return pairs;
  for (int k = 0; k < kPresetKeyCount; ++k) pairs.emplace_back(kLookKeys[k], kLookValues[k][index]);
  return pairs;
}

void applyPresetValue(OFX::ImageEffect& effect, const PresetKey& row, double v) {
  if (!effect.paramExists(row.param)) return;
  switch (row.type) {
    case 'R':
    case 'G':
    case 'B': {
      OFX::RGBParam* p = effect.fetchRGBParam(row.param);
      OfxRGBColourD c = p->getValue();
      (row.type == 'R' ? c.r : row.type == 'G' ? c.g : c.b) = v;
      p->setValue(c.r, c.g, c.b);
      return;
    }
    case 'b':
      effect.fetchBooleanParam(row.param)->setValue(v >= 0.5);
      return;
    case 'c':
      effect.fetchChoiceParam(row.param)->setValue(static_cast<int>(std::floor(v + 0.5)));
      return;
    case 'i':
      effect.fetchIntParam(row.param)->setValue(static_cast<int>(std::floor(v + 0.5)));
      return;
    default:
      effect.fetchDoubleParam(row.param)->setValue(v);
  }
}

bool applyBuiltinPreset(OFX::ImageEffect& effect, const OFX::InstanceChangedArgs& args, const std::string& name) {
  if (name != "applyPreset") return false;
  if (args.reason != OFX::eChangeUserEdit) return true;
  const int index = effect.fetchChoiceParam("deduvPreset")->getValueAtTime(args.time);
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
    ~EditBlock() {
      try {
        effect.endEditBlock();
      } catch (...) {
      }
    }
  } block(effect);
  for (const auto& [key, value] : pairs)
    if (const PresetKey* row = findPresetKey(key)) applyPresetValue(effect, *row, value);
  return true;
}
