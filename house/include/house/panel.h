#pragma once
// Per-instance side of the house: the page menu and dependent rows
// (HousePanel), the ten My Preset slots (MyPresets), and HouseInstance,
// which an effect keeps as one member:
//
//   class MyPlugin : public OFX::ImageEffect {
//     house::HouseInstance house_{*this, house::elementHouseSpec(), &house::elementPresetStore()};
//     MyPlugin(OfxImageEffectHandle h) : ImageEffect(h) { /* fetch params */ house_.attach(); }
//     void changedParam(const OFX::InstanceChangedArgs& a, const std::string& n) override {
//       if (house_.changedParam(a, n, [&] { return applyMyBuiltInPreset(a, n); })) return;
//       /* the effect's own reaction, e.g. drop its held frame */
//     }
//   };
//
// Effects without presets pass nullptr as the store.
#include <functional>
#include <optional>
#include <string>

#include "house/preset_store.h"
#include "house/spec.h"
#include "ofxsImageEffect.h"

namespace house {

class HousePanel {
 public:
  HousePanel(OFX::ImageEffect& effect, const HouseSpec& spec) : effect_(effect), spec_(spec) {}

  void attach();
  // True when the house consumed the change (page buttons, menu, markers).
  bool changedParam(OFX::InstanceChangeReason reason, const std::string& name);
  void applyPage();
  int currentPage();
  void writeDataMarker();
  std::string marker(const std::string& word) const { return word + " id=" + id_; }
  // Asks the dresser to press, 250 ms later, the row carrying word's marker.
  void clickLater(const std::string& word);
  void setLabel(const std::string& param, const std::string& label);
  void setHidden(const std::string& param, bool hidden);

  bool dressed();
  const std::string& id() const { return id_; }
  const HouseSpec& spec() const { return spec_; }

 private:
  OFX::ImageEffect& effect_;
  const HouseSpec& spec_;
  std::string id_ = "00000000";
  bool plainLook_ = false;
};

class MyPresets {
 public:
  MyPresets(OFX::ImageEffect& effect, const PresetStore& store, HousePanel& house)
      : effect_(effect), store_(store), house_(house) {}

  void resync();
  // True when name is one of the My Preset rows.
  bool changedParam(const OFX::InstanceChangedArgs& args, const std::string& name);
  void slotText(int slot, bool notify);
  void resyncMenu();
  bool ask(const std::string& text);
  void tell(const std::string& text);
  int pendingSlot() const { return pending_; }

 private:
  void load(int slot);
  void save(int slot, double time);
  void rename(int slot);
  void remove(int slot);
  void finishWrite(ChangeResult result, const std::string& param, int slot, const std::string& error);
  // Reads the slots; when presets.txt is there but must be kept, says so and
  // answers false.
  bool readSlots(PresetSlots& slots, const std::string& param, int slot);
  // "<product> couldn't <verb> its presets file:", the path and the reason.
  void fileError(const char* verb, const std::string& reason);
  std::string typedName();
  void setNameField(const std::string& name);

  OFX::ImageEffect& effect_;
  const PresetStore& store_;
  HousePanel& house_;
  OFX::ChoiceParam* chooser_ = nullptr;
  OFX::StringParam* nameField_ = nullptr;
  int pending_ = -1;
};

// "3: name", "3: (no name)" or "3: (empty)" for slot index 2.
std::string slotLabel(const PresetSlots& slots, int index);
// The row's value at time; false when the effect has no such parameter.
bool readPresetValue(OFX::ImageEffect& effect, const PresetKey& row, double time, double& value);
// Sets the row's parameter from a double (no key); throws on a kind mismatch.
// nan, inf and whole numbers past the int range set nothing.
void applyPresetValue(OFX::ImageEffect& effect, const PresetKey& row, double value);

class HouseInstance {
 public:
  HouseInstance(OFX::ImageEffect& effect, const HouseSpec& spec, const PresetStore* store)
      : panel_(effect, spec) {
    if (store) presets_.emplace(effect, *store, panel_);
  }
  // After the effect fetched its parameters.
  void attach();
  // True when the house or My Preset (or ownPresets) handled the change.
  bool changedParam(const OFX::InstanceChangedArgs& args, const std::string& name,
                    const std::function<bool()>& ownPresets = {});
  HousePanel& panel() { return panel_; }
  MyPresets* presets() { return presets_ ? &*presets_ : nullptr; }

 private:
  HousePanel panel_;
  std::optional<MyPresets> presets_;
};

}  // namespace house
