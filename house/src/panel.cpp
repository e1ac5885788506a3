// HousePanel: page switching, dependent rows and the dresser's markers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>

#include "house/helper.h"
#include "house/hooks.h"
#include "house/panel.h"
#include "house/params.h"
#include "ofxResolve.h"

namespace house {

// Keeps one effect instance's house rows in step with its page, its compact setting and its look.
// Attaching picks an id and decides the look, then applyPage works out hidden rows and labels
// again from the current parameter values; changedParam stores a user's choice in a parameter and
// runs applyPage again. The dressed look needs a loaded helper, and plainLook_ overrides it.
// HouseInstance offers each change to the panel first and to the presets after it.
bool HousePanel::dressed() {
  if (plainLook_) return false;
  return loadHouseHelper().loaded;
}

namespace {

// Any parameter of the effect by name, whatever its type; nullptr when absent.
OFX::Param* anyParam(OFX::ImageEffect& effect, const std::string& name) {
  if (!effect.paramExists(name)) return nullptr;
  switch (effect.getParamType(name)) {
    case OFX::ePushButtonParam: return effect.fetchPushButtonParam(name);
    case OFX::eGroupParam: return effect.fetchGroupParam(name);
    case OFX::eBooleanParam: return effect.fetchBooleanParam(name);
    case OFX::eChoiceParam: return effect.fetchChoiceParam(name);
    case OFX::eIntParam: return effect.fetchIntParam(name);
    case OFX::eDoubleParam: return effect.fetchDoubleParam(name);
    case OFX::eDouble2DParam: return effect.fetchDouble2DParam(name);
    case OFX::eRGBParam: return effect.fetchRGBParam(name);
    case OFX::eRGBAParam: return effect.fetchRGBAParam(name);
    case OFX::eStringParam: return effect.fetchStringParam(name);
    default: return nullptr;
  }
}

}  // namespace

// Writes only when the label differs, so repeated applyPage runs leave unchanged rows alone. A
// failure is swallowed so that one stubborn row does not stop the rows after it.
void HousePanel::setLabel(const std::string& param, const std::string& label) {
  try {
    OFX::Param* p = anyParam(effect_, param);
    if (p && p->getLabel() != label) p->setLabels(label, label, label);
  } catch (...) {
  }
}

void HousePanel::setHidden(const std::string& param, bool hidden) {
  try {
    OFX::Param* p = anyParam(effect_, param);
    if (p && p->getIsSecret() != hidden) p->setIsSecret(hidden);
  } catch (...) {
  }
}

int HousePanel::currentPage() {
  int page = 0;
  try {
    if (effect_.paramExists("housePage")) page = effect_.fetchIntParam("housePage")->getValue();
  } catch (...) {
  }
  // The stored value can exceed the real pages, since the parameter's range reaches at least 2:
  // with two pages a stored 2 becomes 1. The inner max keeps the upper bound from falling below 0
  // when there are no pages.
  return std::clamp(page, 0, std::max(spec_.pageCount() - 1, 0));
}

namespace {

bool compactOn(OFX::ImageEffect& effect) {
  try {
    return effect.paramExists("houseCompact") && effect.fetchBooleanParam("houseCompact")->getValue();
  } catch (...) {
    return false;
  }
}

}  // namespace

void HousePanel::attach() {
  try {
    std::random_device rd;
    // Mixing in the object's address keeps two live instances apart even if the random source
    // repeats itself; the shift drops low bits that alignment tends to make equal.
    const uint32_t value = static_cast<uint32_t>(rd()) ^
                           static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(this) >> 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", value);
    id_ = buf;

    std::string page = houseCreatePageName();
    if (page.empty()) {
      try {
        // Asked only when the creation hook gave no name. Its own try lets attach carry on with an
        // empty page name.
        page = effect_.getPropertySet().propGetString(kOfxImageEffectPropResolvePage, 0);
      } catch (...) {
        page.clear();
      }
    }
    // Must come before applyPage, which reads plainLook_ through dressed().
    if (page == "Fusion") plainLook_ = true;
    const HouseHelper helper = loadHouseHelper();
    setLabel("houseMenu", marker("vlp:menu"));
    setLabel("houseFtr", marker("vlp:ftr"));
    applyPage();
    houseLog("house %s %s: page '%s', helper %s, look %s", spec_.key, id_.c_str(), page.c_str(),
             helper.status.c_str(), dressed() ? "on" : "plain");
  } catch (...) {
  }
}

void HousePanel::applyPage() {
  const bool on = dressed();
  const int page = currentPage();
  const bool compact = compactOn(effect_);
  setHidden("houseHeader", !on);
  setHidden("houseFooter", !on);
  for (int i = 1; i <= 6; ++i) setHidden("houseHdr" + std::to_string(i), !on);
  setHidden("houseFtr", !on);
  // Starts at 2, so the first page button stays visible in the compact menu. The plain look
  // ignores the compact setting.
  for (int j = 2; j <= spec_.pageCount(); ++j) setHidden("housePage" + std::to_string(j), on && compact);
  for (int j = 0; j < spec_.pageCount(); ++j)
    setLabel("housePage" + std::to_string(j + 1), pageChoiceLabel(spec_, j, j == page));
  if (spec_.presetGroupName) {
    setHidden("housePresetRow", !on);
    // The dressed look shows housePresetRow in place of these three buttons; the plain look does
    // the reverse.
    setHidden("savePreset", on);
    setHidden("renamePreset", on);
    setHidden("deletePreset", on);
  }
  for (const HouseGroup& g : spec_.groups) setHidden(g.name, g.page != page);
  for (const HouseRule& r : spec_.rules) {
    if (!effect_.paramExists(r.param)) continue;
    setHidden(r.param, !r.inUse(effect_));
  }
  writeDataMarker();
}

// True means the name was one of the panel's own rows and is finished with; false lets the presets
// and the effect handle it too, even after a watched parameter has refreshed the page.
bool HousePanel::changedParam(OFX::InstanceChangeReason reason, const std::string& name) {
  const bool user = reason == OFX::eChangeUserEdit;
  for (int i = 0; i < spec_.pageCount(); ++i) {
    // Button names count from 1 and pages from 0: housePage2 stores page 1.
    if (name != "housePage" + std::to_string(i + 1)) continue;
    if (user) {
      try {
        effect_.fetchIntParam("housePage")->setValue(std::clamp(i, 0, spec_.pageCount() - 1));
      } catch (...) {
      }
      applyPage();
    }
    return true;
  }
  if (name == "houseMenu") {
    if (user && dressed()) {
      try {
        OFX::BooleanParam* c = effect_.fetchBooleanParam("houseCompact");
        c->setValue(!c->getValue());
      } catch (...) {
      }
      applyPage();
    }
    return true;
  }
  const bool coverRow = name == "houseOff" || name == "housePresetRow" || name == "houseFtr" ||
                        (name.rfind("houseHdr", 0) == 0 && name.size() == 9 && name[8] >= '1' && name[8] <= '6');
  if (coverRow) {
    if (user) {
      // A press reached a row the dresser should cover: its covers are not there.
      plainLook_ = true;
      applyPage();
    }
    return true;
  }
  // These change when the branches above set them, and those branches run applyPage themselves, so
  // the echo needs no work.
  if (name == "housePage" || name == "houseCompact") return true;
  for (const char* w : spec_.watched) {
    if (name == w) {
      applyPage();
      return false;
    }
  }
  if (spec_.variationParam && name == spec_.variationParam) writeDataMarker();
  return false;
}

void HousePanel::writeDataMarker() {
  std::string seed = "000000";
  try {
    if (spec_.variationParam && effect_.paramExists(spec_.variationParam)) {
      // Clamping keeps the seed at six digits: 42 gives 000042, and a negative value gives 000000.
      const int v = std::clamp(effect_.fetchIntParam(spec_.variationParam)->getValue(), 0, 999999);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%06d", v);
      seed = buf;
    }
  } catch (...) {
  }
  char text[128];
  std::snprintf(text, sizeof text, "vlp:data key=%s id=%s seed=%s page=%d compact=%d", spec_.key, id_.c_str(),
                seed.c_str(), currentPage(), compactOn(effect_) ? 1 : 0);
  setLabel("houseHdr1", text);
}

void HousePanel::clickLater(const std::string& word) {
  if (plainLook_) return;
  const HouseHelper h = loadHouseHelper();
  if (!h.loaded || !h.cmd) return;
  const std::string m = marker(word);
  // The command text is a temporary that lives only until this call returns.
  h.cmd(("clicklater 250\t" + m + "\t" + m).c_str());
}

void HouseInstance::attach() {
  panel_.attach();
  if (presets_) presets_->resync();
}

bool HouseInstance::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name,
                                 const std::function<bool()>& ownPresets) {
  if (panel_.changedParam(args.reason, name)) return true;
  // ownPresets runs only when the shared presets did not take the change. Either one may have
  // altered parameters that the row rules depend on, hence the applyPage below.
  bool handled = presets_ && presets_->changedParam(args, name);
  if (!handled && ownPresets) handled = ownPresets();
  if (handled) panel_.applyPage();
  return handled;
}

}  // namespace house
