#pragma once
// The house rows of a listed effect's page: header rows and a page menu at
// the top, My Preset rows in the presets group, a footer row at the bottom.
// Their labels are "vlp:" markers that the panel dresser finds and covers.
//
// How an effect adds them, in its describe-in-context action:
//
//   OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
//   house::defineHouseHeaderParams(desc, page, house::elementHouseSpec());   // first
//   ... the effect's own groups and rows; in its presets group:
//   house::defineMyPresetParams(desc, page, presetsGroup, true,
//                               "this clip's look, screen controls and movement");
//   house::defineHouseFooterParams(desc, page, house::elementHouseSpec().pageCount());  // last
//
// and in its instance: a house::HouseInstance member (panel.h).
#include <string>

#include "house/spec.h"
#include "ofxsImageEffect.h"

namespace house {

void defineHouseHeaderParams(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                             const HouseSpec& spec);
void defineHouseFooterParams(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page, int pageCount);

// My Preset: slot chooser, name field, Load / Save / Rename / Delete, the
// dresser's button-row marker (when row is true) and the hidden resync row.
// saveText completes the Save button's hint: "Save " + saveText + " (...)".
void defineMyPresetParams(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                          OFX::GroupParamDescriptor* group, bool row, const std::string& saveText);

// A push button whose three labels are label; page, group and hint optional.
OFX::PushButtonParamDescriptor* definePushButtonParam(OFX::ImageEffectDescriptor& desc,
                                                      OFX::PageParamDescriptor* page,
                                                      OFX::GroupParamDescriptor* group, const std::string& name,
                                                      const std::string& label, const char* hint, bool hidden);

// "LOOK page (showing)" or "Show the LOOK page".
std::string pageChoiceLabel(const HouseSpec& spec, int page, bool showing);
// Caption j of the effect's art row with each "\n" pair made one blank.
std::string pageButtonHint(const HouseSpec& spec, int page);

constexpr const char* kPresetRowMarker = "vlp:btns Save=Save Preset|Rename=Rename Preset|Delete=Delete Preset";

}  // namespace house
