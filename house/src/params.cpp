// Definition of the house rows and the My Preset rows.
#include "house/params.h"

#include <algorithm>

#include "house/description.h"

namespace house {

namespace {

// Declares the house header, page buttons, footer and preset rows to the host while the effect is
// being described. Two helpers label each group or button and attach it to its page and parent.
// The names given here are the ones HousePanel later looks up, so a rename has to be made in both
// places. Rows meant for the dressed look start hidden, with "vlp:" labels, and applyPage reveals
// them per instance. The open page and the compact setting are hidden parameters that belong to no
// page or group.
void labels(OFX::ParamDescriptor& p, const std::string& label) { p.setLabels(label, label, label); }

OFX::GroupParamDescriptor* group(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                 const char* name, const char* label, const char* hint, bool hidden) {
  OFX::GroupParamDescriptor* g = desc.defineGroupParam(name);
  labels(*g, label);
  g->setScriptName(name);
  if (hint) g->setHint(hint);
  g->setOpen(true);
  if (hidden) g->setIsSecret(true);
  if (page) page->addChild(*g);
  return g;
}

}  // namespace

// The hint, parent and page may each be null and are then skipped. The returned descriptor belongs
// to desc, so callers must not delete it.
OFX::PushButtonParamDescriptor* definePushButtonParam(OFX::ImageEffectDescriptor& desc,
                                                      OFX::PageParamDescriptor* page,
                                                      OFX::GroupParamDescriptor* parent, const std::string& name,
                                                      const std::string& label, const char* hint, bool hidden) {
  OFX::PushButtonParamDescriptor* p = desc.definePushButtonParam(name);
  p->setScriptName(name);
  labels(*p, label);
  if (hint) p->setHint(hint);
  if (hidden) p->setIsSecret(true);
  if (parent) p->setParent(*parent);
  if (page) page->addChild(*p);
  return p;
}

// Pages count from 0, and one out of range gives an empty name. For a page named Edges the result
// is "Edges page (showing)" or "Show the Edges page". applyPage calls this again on each refresh
// to move the "showing" mark.
std::string pageChoiceLabel(const HouseSpec& spec, int page, bool showing) {
  const std::string name = page >= 0 && page < spec.pageCount() ? spec.pageNames[page] : "";
  return showing ? name + " page (showing)" : "Show the " + name + " page";
}

std::string pageButtonHint(const HouseSpec& spec, int page) {
  const HouseArt& art = houseArt(spec.key);
  // Only the first four pages have a caption to read; a later page gets an empty hint.
  const char* caption = page >= 0 && page < 4 ? art.explain[page] : nullptr;
  if (!caption) return std::string();
  std::string out;
  for (const char* c = caption; *c; ++c) {
    // Captions hold a line break as two characters, a backslash and an n; the pair becomes one
    // space. Looking at c[1] stays inside the string, since at the last character it is the
    // terminator.
    if (c[0] == '\\' && c[1] == 'n') {
      out += ' ';
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

void defineHouseHeaderParams(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                             const HouseSpec& spec) {
  OFX::GroupParamDescriptor* header = group(desc, page, "houseHeader", "vlp:header", "Vellora", true);
  // No instance exists yet, so this label has no id and a zero seed; writeDataMarker replaces it
  // once the panel is attached.
  definePushButtonParam(desc, page, header, "houseHdr1",
                        std::string("vlp:data key=") + spec.key + " seed=000000", nullptr, true);
  // Together with houseHdr1 this makes six rows, the count that applyPage and changedParam also
  // use.
  for (int i = 2; i <= 6; ++i)
    definePushButtonParam(desc, page, header, "houseHdr" + std::to_string(i), "vlp:hdr", nullptr, true);
  OFX::GroupParamDescriptor* pages =
      group(desc, page, "housePages", "Choose a page", "Show one page of controls at a time.", false);
  for (int j = 0; j < spec.pageCount(); ++j) {
    const std::string hint = pageButtonHint(spec, j);
    definePushButtonParam(desc, page, pages, "housePage" + std::to_string(j + 1), pageChoiceLabel(spec, j, false),
                          hint.c_str(), false);
  }
  definePushButtonParam(desc, page, pages, "houseMenu", "vlp:menu", nullptr, true);
  definePushButtonParam(desc, page, pages, "houseOff", "vlp:off", nullptr, true);
}

void defineHouseFooterParams(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page, int pageCount) {
  OFX::GroupParamDescriptor* footer = group(desc, page, "houseFooter", "vlp:footer", "Tolvane", true);
  definePushButtonParam(desc, page, footer, "houseFtr", "vlp:ftr", nullptr, true);

  OFX::IntParamDescriptor* open = desc.defineIntParam("housePage");
  labels(*open, "Open Page");
  open->setScriptName("housePage");
  open->setDefault(0);
  // The range covers at least three pages: one page still gives a top of 2, five pages give 4.
  // currentPage clamps the value to the pages that exist.
  const int top = std::max(pageCount - 1, 2);
  open->setRange(0, top);
  open->setDisplayRange(0, top);
  open->setAnimates(false);
  open->setIsSecret(true);
  // Turning a page only rearranges controls, so it should not make the host render again.
  open->setEvaluateOnChange(false);

  OFX::BooleanParamDescriptor* compact = desc.defineBooleanParam("houseCompact");
  labels(*compact, "Compact Menu");
  compact->setScriptName("houseCompact");
  compact->setDefault(false);
  compact->setAnimates(false);
  compact->setIsSecret(true);
  compact->setEvaluateOnChange(false);
}

void defineMyPresetParams(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                          OFX::GroupParamDescriptor* parent, bool row, const std::string& saveText) {
  OFX::ChoiceParamDescriptor* slot = desc.defineChoiceParam("myPreset");
  labels(*slot, "My Preset");
  slot->setScriptName("myPreset");
  slot->setHint("Which of your 10 slots Save, Load, Rename and Delete use. Picking a slot shows its name below.");
  // Ten options match the ten slots that readPresetText accepts. The option index counts from 0
  // while the text counts from 1, so index 0 reads "1: (empty)".
  for (int i = 1; i <= 10; ++i) slot->appendOption(std::to_string(i) + ": (empty)");
  slot->setDefault(0);
  slot->setAnimates(false);
  slot->setEvaluateOnChange(false);
  if (parent) slot->setParent(*parent);
  if (page) page->addChild(*slot);

  OFX::StringParamDescriptor* name = desc.defineStringParam("presetName");
  labels(*name, "Preset Name");
  name->setScriptName("presetName");
  name->setHint("The slot's name. Type a new one, then Save (settings and name) or Rename (name only).");
  name->setDefault("");
  name->setStringType(OFX::eStringTypeSingleLine);
  name->setAnimates(false);
  name->setEvaluateOnChange(false);
  if (parent) name->setParent(*parent);
  if (page) page->addChild(*name);

  definePushButtonParam(desc, page, parent, "loadPreset", "Load Preset", "Set this clip's controls from the slot.",
                        false);
  // Placed between Load and Save, and hidden until applyPage swaps it with Save, Rename and Delete
  // in the dressed look.
  if (row) definePushButtonParam(desc, page, parent, "housePresetRow", kPresetRowMarker, nullptr, true);
  // saveText completes the sentence, so it has to be a phrase that fits after "Save".
  const std::string saveHint =
      "Save " + saveText + " (and the name) into the slot. Asks first if the slot is already used.";
  definePushButtonParam(desc, page, parent, "savePreset", "Save Preset", saveHint.c_str(), false);
  definePushButtonParam(desc, page, parent, "renamePreset", "Rename Preset",
                        "Give the slot the name in Preset Name, without changing its settings.", false);
  definePushButtonParam(desc, page, parent, "deletePreset", "Delete Preset", "Empty the slot (asks first).", false);
  definePushButtonParam(desc, page, parent, "presetResync", "vlp:slot", nullptr, true);
}

}  // namespace house
