#pragma once
// A loaded transition style: the macro and the inputs the plan evaluates.
#include <memory>
#include <string>
#include <vector>

#include "macro/expression.h"
#include "macro/fusion_macro.h"

namespace deduv {

struct SwitchEntry {
  std::string file;         // first file of the Loader; empty for a background
  bool background = false;  // fed by a Background tool
  double level = 0;         // the Background's literal TopLeftRed
};

struct StyleSwitch {
  CompiledInput source;  // picks the entry
  std::vector<SwitchEntry> entries;
};

struct PlaceInputs {
  CompiledInput size, center, angle, flipHoriz, flipVert, edges;
};

struct GainInputs {
  CompiledInput red, green, blue;
};

struct StyleDef {
  FusionMacro macro;
  StyleSwitch deduvSwitch, matteSwitch, mapSwitch, textureSwitch;
  PlaceInputs deduvPlace, texPlace, tex2Place;
  GainInputs texGain, tex2Gain, tearTint;
  bool hasFlap = false;
  bool relief = false;
  std::string reliefFile;
  CompiledInput deduvTexBlend, texABlend, darkABlend, shadowBlur, mapCanvasLevel, mapSize, mapCenter, rippleType,
      rippleCenter, rippleOffset, rippleXOffset, rippleYOffset, rippleStrength, rippleXRefraction,
      rippleYRefraction, rippleSwitchSource;
  std::string error;  // empty when the style loaded completely
};

using StyleDefPtr = std::shared_ptr<const StyleDef>;

// The caller holds stylesMutex. Failed styles are cached too, until dropped.
StyleDefPtr loadStyleDef(int family, int style);
void dropStyleDef(int64_t key);

}  // namespace deduv
