/*
 * Declares the two steps that build the page, where the first creates it and passes it to the
 * second, along with the group and choice builders they share.
 */
#pragma once
// The World effect's page: its file, the move buttons and the film look.
#include <string>
#include <vector>

#include "ofxsImageEffect.h"

void describeWorldParams(OFX::ImageEffectDescriptor& desc);
void describeFilmLookParams(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page);
// def is an index into options; page and group may each be null.
OFX::ChoiceParamDescriptor* defineChoiceInGroup(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                                OFX::GroupParamDescriptor* group, const std::string& name,
                                                const std::string& label, const std::vector<std::string>& options,
                                                int def, const std::string& hint);
OFX::GroupParamDescriptor* defineGroup(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                       const std::string& name, const std::string& label);
