/*
 * Builds OFX parameter and clip descriptors with the same conventions everywhere. The free define
 * functions create a parameter, name it, set its default and add it to a page, and leave grouping
 * to the caller. PageScope carries the descriptor, the page and a current group through a describe
 * action, and the row functions place their parameters in that group. So a group has to be made
 * current before any row is added.
 */
#include "param_helpers.h"

#include <stdexcept>

// The normal, short and long label are all the same text, so it does not depend on which one the
// host shows.
void setAllLabels(OFX::ParamDescriptor& param, const std::string& label) { param.setLabels(label, label, label); }

namespace {

// Returns the concrete descriptor type, so the caller can go on with setters that the base class
// lacks. The script name equals the parameter name.
template <class D>
D* named(D* p, const std::string& name, const std::string& label) {
  setAllLabels(*p, label);
  p->setScriptName(name);
  return p;
}

// Without a page the parameter is still defined; it is just not listed on one.
void addToPage(OFX::PageParamDescriptor* page, OFX::ParamDescriptor* p) {
  if (page) page->addChild(*p);
}

}  // namespace

OFX::BooleanParamDescriptor* defineBoolParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                             const std::string& name, const std::string& label, bool def,
                                             const std::string& hint) {
  auto* p = named(desc.defineBooleanParam(name), name, label);
  p->setHint(hint);
  p->setDefault(def);
  addToPage(page, p);
  return p;
}

OFX::ChoiceParamDescriptor* defineChoiceParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                              const std::string& name, const std::string& label,
                                              const std::vector<std::string>& options, int def,
                                              const std::string& hint) {
  auto* p = named(desc.defineChoiceParam(name), name, label);
  p->setHint(hint);
  // The value of a choice is the option's position, counted from 0, and def is such a position.
  // Inserting or reordering options changes the meaning of values already saved in projects.
  for (const std::string& o : options) p->appendOption(o);
  p->setDefault(def);
  addToPage(page, p);
  return p;
}

OFX::DoubleParamDescriptor* defineDoubleParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                              const std::string& name, const std::string& label, double def,
                                              double min, double max, const std::string& hint) {
  auto* p = named(desc.defineDoubleParam(name), name, label);
  p->setHint(hint);
  p->setDefault(def);
  p->setRange(min, max);
  // The slider covers the full allowed range at first; a caller that wants a narrower one sets the
  // display range again afterwards.
  p->setDisplayRange(min, max);
  p->setDoubleType(OFX::eDoubleTypePlain);
  addToPage(page, p);
  return p;
}

OFX::IntParamDescriptor* defineIntParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                        const std::string& name, const std::string& label, int def, int min, int max,
                                        const std::string& hint) {
  auto* p = named(desc.defineIntParam(name), name, label);
  p->setHint(hint);
  p->setDefault(def);
  p->setRange(min, max);
  p->setDisplayRange(min, max);
  addToPage(page, p);
  return p;
}

OFX::GroupParamDescriptor* defineGroupParam(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                            const std::string& name, const std::string& label,
                                            const std::optional<std::string>& hint, bool hidden) {
  auto* g = desc.defineGroupParam(name);
  setAllLabels(*g, label);
  // With no hint given the property is left untouched, which differs from setting an empty one.
  if (hint) g->setHint(*hint);
  g->setOpen(true);
  if (hidden) g->setIsSecret(true);
  addToPage(page, g);
  return g;
}

// Inputs allow access to frames at other times and refuse tiles, so render code may fetch
// neighbouring frames and expect whole images. Only RGBA is declared.
OFX::ClipDescriptor* defineClip(OFX::ImageEffectDescriptor& desc, const std::string& name, bool optional) {
  OFX::ClipDescriptor* c = desc.defineClip(name);
  c->addSupportedComponent(OFX::ePixelComponentRGBA);
  c->setTemporalClipAccess(true);
  c->setSupportsTiles(false);
  c->setIsMask(false);
  c->setOptional(optional);
  return c;
}

OFX::ClipDescriptor* defineOutputClip(OFX::ImageEffectDescriptor& desc) {
  OFX::ClipDescriptor* c = desc.defineClip(kOfxImageEffectOutputClipName);
  c->addSupportedComponent(OFX::ePixelComponentRGBA);
  c->setSupportsTiles(false);
  return c;
}

// The clip and parameter names are the ones OFX prescribes for the transition context. The host
// drives the transition parameter itself, so it gets no label, page or default here. Both sources
// are mandatory.
void defineTransitionClips(OFX::ImageEffectDescriptor& desc, int tearKind) {
  defineClip(desc, kOfxImageEffectTransitionSourceFromClipName, false);
  defineClip(desc, kOfxImageEffectTransitionSourceToClipName, false);
  defineOutputClip(desc);
  desc.defineDoubleParam(kOfxImageEffectTransitionParamName);
}

// Does not touch the current group: rows added afterwards still go where they went before.
OFX::GroupParamDescriptor* PageScope::addGroup(const std::string& name, const std::string& label) {
  auto* g = desc.defineGroupParam(name);
  setAllLabels(*g, label);
  g->setOpen(true);
  addToPage(page, g);
  return g;
}

// Every later row, button or text that uses the current group lands here until the next call.
OFX::GroupParamDescriptor* PageScope::addCurrentGroup(const std::string& name, const std::string& label) {
  group = addGroup(name, label);
  return group;
}

OFX::PushButtonParamDescriptor* PageScope::addButton(const std::string& name, const std::string& label,
                                                     const std::string& hint) {
  // Checked before anything is defined, so a wrong call order shows up at describe time and leaves
  // no stray parameter behind.
  if (!group) throw std::logic_error("addButton needs a current group: " + name);
  auto* p = named(desc.definePushButtonParam(name), name, label);
  p->setHint(hint);
  p->setParent(*group);
  addToPage(page, p);
  return p;
}

// This overload ignores the current group: the parent is exactly what the caller passes, and null
// puts the colour at the top level.
OFX::RGBParamDescriptor* PageScope::addRgb(const std::string& name, const std::string& label, double r, double g,
                                           double b, OFX::GroupParamDescriptor* parent) {
  auto* p = named(desc.defineRGBParam(name), name, label);
  p->setDefault(r, g, b);
  if (parent) p->setParent(*parent);
  addToPage(page, p);
  return p;
}

// Uses the current group if there is one; otherwise the colour stays at the top level.
OFX::RGBParamDescriptor* PageScope::addRgb(const std::string& name, const std::string& label, double r, double g,
                                           double b) {
  auto* p = named(desc.defineRGBParam(name), name, label);
  p->setDefault(r, g, b);
  addToPage(page, p);
  if (group) p->setParent(*group);
  return p;
}

// The group is optional here, while addTextInGroup throws without one.
OFX::StringParamDescriptor* PageScope::addText(const std::string& name, const std::string& label,
                                               const std::string& def, const std::string& hint) {
  auto* p = named(desc.defineStringParam(name), name, label);
  p->setHint(hint);
  p->setDefault(def);
  p->setStringType(OFX::eStringTypeSingleLine);
  addToPage(page, p);
  if (group) p->setParent(*group);
  return p;
}

OFX::StringParamDescriptor* PageScope::addTextInGroup(const std::string& name, const std::string& label,
                                                      const std::string& hint) {
  if (!group) throw std::logic_error("addTextInGroup needs a current group: " + name);
  auto* p = named(desc.defineStringParam(name), name, label);
  p->setHint(hint);
  p->setDefault(std::string());
  p->setStringType(OFX::eStringTypeSingleLine);
  p->setParent(*group);
  addToPage(page, p);
  return p;
}

void addDoubleRow(PageScope& scope, const NumberRow& r) {
  auto* p = defineDoubleParam(scope.desc, scope.page, r.name, r.label, r.def, r.min, r.max, r.hint ? r.hint : "");
  // Replaces the display range that defineDoubleParam set to the hard limits, so it has to come
  // after that call. Typed values may still go beyond the slider, up to min and max.
  p->setDisplayRange(r.dmin, r.dmax);
  p->setParent(*scope.group);
}

// The row holds its numbers in a type shared with the double rows; the casts cut off fractions, so
// 2.9 would become 2.
void addIntRow(PageScope& scope, const NumberRow& r) {
  auto* p = defineIntParam(scope.desc, scope.page, r.name, r.label, int(r.def), int(r.min), int(r.max),
                           r.hint ? r.hint : "");
  p->setDisplayRange(int(r.dmin), int(r.dmax));
  p->setParent(*scope.group);
}

void addBoolRow(PageScope& scope, const char* name, const char* label, bool def, const char* hint) {
  defineBoolParam(scope.desc, scope.page, name, label, def, hint)->setParent(*scope.group);
}

void addChoiceRow(PageScope& scope, const char* name, const char* label, const std::vector<std::string>& options,
                  int def, const char* hint) {
  defineChoiceParam(scope.desc, scope.page, name, label, options, def, hint)->setParent(*scope.group);
}

// The two lists are paired by position, mostly with opposite directions: position 4 is Slide Left
// on the way in and Slide Right on the way out. Keep them in step when adding a move. Position 0
// means no move and is the default for both.
void addMoveInOutRows(PageScope& scope) {
  addChoiceRow(scope, "MoveIn", "Move In",
            {"None", "Slide Up · Bounce", "Slide Up · Glide", "Slide Down · Bounce", "Slide Left · Bounce",
             "Slide Right · Bounce", "Drop In · Bounce", "Pop · Bounce", "Swing In", "Slide In · Spin"},
            0);
  addChoiceRow(scope, "MoveOut", "Move Out",
            {"None", "Slide Down · Bounce", "Slide Down · Glide", "Slide Up · Bounce", "Slide Right · Bounce",
             "Slide Left · Bounce", "Drop Out · Bounce", "Pop Out · Bounce", "Swing Out", "Slide Out · Spin"},
            0);
  addDoubleRow(scope, {"MoveTime", "Move Time", 0.75, 0.2, 2, 0.2, 2, nullptr});
  addIntRow(scope, {"MoveStopMotion", "Move Stop Motion", 5, 1, 12, 1, 12, nullptr});
}

// def counts from 0 while the labels count from 1, so 2 selects "Crinkle 3"; valid values are 0 to
// 8.
void addCrinkleTextureRow(PageScope& scope, int def) {
  addChoiceRow(scope, "DeduvTexture", "Dorud Texture",
            {"Crinkle 1", "Crinkle 2", "Crinkle 3", "Crinkle 4", "Crinkle 5", "Crinkle 6", "Crinkle 7", "Crinkle 8",
             "Crinkle 9"},
            def);
}
