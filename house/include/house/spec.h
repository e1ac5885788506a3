#pragma once
// How each listed effect's panel is cut into pages, and which rows show
// only while other rows make them matter. Constant tables, built once.
#include <string>
#include <vector>

namespace OFX {
class ImageEffect;
}

namespace house {

struct HouseGroup {
  const char* name;   // group parameter
  const char* label;  // as the effect labels it
  int page;           // from 0
};

using HousePredicate = bool (*)(OFX::ImageEffect& effect);

struct HouseRule {
  const char* param;
  HousePredicate inUse;
};

struct HouseSpec {
  const char* key;
  std::vector<const char*> pageNames;  // two to four, upper case
  std::vector<HouseGroup> groups;
  std::vector<HouseRule> rules;
  std::vector<const char*> watched;      // a change re-applies the page
  const char* variationParam = nullptr;  // integer shown as the seed
  const char* presetGroupName = nullptr;  // My Preset group
  const char* robotSwitch = nullptr;      // "label|page|a|b"
  int pageCount() const { return static_cast<int>(pageNames.size()); }
};

const HouseSpec& elementHouseSpec();
const HouseSpec& emojiHouseSpec();
const HouseSpec& backgroundHouseSpec();
const HouseSpec& cameraHouseSpec();
const HouseSpec& canvasMoveHouseSpec();
const HouseSpec& lettersHouseSpec();
const HouseSpec& textHouseSpec();
// "centerpunch", "curtain", "edgeroll" or (for any other key) "edgewipe".
const HouseSpec& tearHouseSpec(const std::string& key);

// The eleven specs in the order the descriptions are sent.
std::vector<const HouseSpec*> houseSpecsInOrder();

// Readers of the predicates. A keyframed row always counts as in use.
bool hasKeys(OFX::ImageEffect& effect, const char* param);
int choiceIndex(OFX::ImageEffect& effect, const char* param);  // missing 0, keyframed -1
bool switchOn(OFX::ImageEffect& effect, const char* param);    // missing false, keyframed true
bool amountPositive(OFX::ImageEffect& effect, const char* param);  // missing or keyframed true

}  // namespace house
