#pragma once
// Parameter and clip definition helpers shared by every effect's pages: one
// text for all three labels, the script name is the parameter's name, and a
// numeric range is also its slider range unless the page narrows it.
#include <optional>
#include <string>
#include <vector>

#include "ofxsImageEffect.h"

OFX::BooleanParamDescriptor* defineBoolParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                             const std::string& name, const std::string& label, bool def,
                                             const std::string& hint);
OFX::ChoiceParamDescriptor* defineChoiceParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                              const std::string& name, const std::string& label,
                                              const std::vector<std::string>& options, int def,
                                              const std::string& hint);
OFX::DoubleParamDescriptor* defineDoubleParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                              const std::string& name, const std::string& label, double def,
                                              double min, double max, const std::string& hint);
OFX::IntParamDescriptor* defineIntParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                        const std::string& name, const std::string& label, int def, int min, int max,
                                        const std::string& hint);
// A group without a hint has no hint property at all.
OFX::GroupParamDescriptor* defineGroupParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                            const std::string& name, const std::string& label,
                                            const std::optional<std::string>& hint, bool hidden);

void setAllLabels(OFX::ParamDescriptor& param, const std::string& label);

// Input clip: RGBA only, temporal access, no tiles, not a mask.
OFX::ClipDescriptor* defineClip(OFX::ImageEffectDescriptor& desc, const std::string& name, bool optional);
OFX::ClipDescriptor* defineOutputClip(OFX::ImageEffectDescriptor& desc);
// "SourceFrom", "SourceTo", "Output" and the standard "Transition" parameter
// of a tear transition (kind 0 edge wipe .. 3 edge roll).
void defineTransitionClips(OFX::ImageEffectDescriptor& desc, int tearKind);

// The page-local helpers: a page keeps its page and the group new rows join.
// The members differ slightly per page; each page calls the ones it needs.
struct PageScope {
  OFX::ImageEffectDescriptor& desc;
  OFX::PageParamDescriptor* page = nullptr;
  OFX::GroupParamDescriptor* group = nullptr;  // the current group

  // Background and element pages: returns the group (added when a page is given).
  OFX::GroupParamDescriptor* addGroup(const std::string& name, const std::string& label);
  // Letters and text pages: the new group also becomes the current group.
  OFX::GroupParamDescriptor* addCurrentGroup(const std::string& name, const std::string& label);
  // Joins the current group, which the page must have set.
  OFX::PushButtonParamDescriptor* addButton(const std::string& name, const std::string& label,
                                            const std::string& hint);
  // Background page: joins the group passed in; no hint.
  OFX::RGBParamDescriptor* addRgb(const std::string& name, const std::string& label, double r, double g, double b,
                                  OFX::GroupParamDescriptor* parent);
  // Text page: joins the current group when there is one (set after adding).
  OFX::RGBParamDescriptor* addRgb(const std::string& name, const std::string& label, double r, double g,
                                  double b);
  // Text page: single-line string with a default.
  OFX::StringParamDescriptor* addText(const std::string& name, const std::string& label, const std::string& def,
                                      const std::string& hint);
  // Emoji page: empty default, the current group (required) set before adding.
  OFX::StringParamDescriptor* addTextInGroup(const std::string& name, const std::string& label,
                                             const std::string& hint);
};

// Letters and text pages: rows joining the scope's current group (which must
// be set). Numeric rows take min..max as their range and narrow the slider
// to dmin..dmax; no hint when hint is null.
struct NumberRow {
  const char* name;
  const char* label;
  double def, min, max, dmin, dmax;
  const char* hint;
};
void addDoubleRow(PageScope& scope, const NumberRow& r);
void addIntRow(PageScope& scope, const NumberRow& r);
void addBoolRow(PageScope& scope, const char* name, const char* label, bool def, const char* hint = "");
void addChoiceRow(PageScope& scope, const char* name, const char* label, const std::vector<std::string>& options,
                  int def, const char* hint = "");

// Letters and text pages: the Move In / Move Out rows with their time and
// stop motion, and the crinkle texture choice (`def` = the crinkle shown).
void addMoveInOutRows(PageScope& scope);
void addCrinkleTextureRow(PageScope& scope, int def);
