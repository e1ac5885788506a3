// Every script name here is read back by the instance and the film look
// reader, and choices store the option's index: names and orders are fixed.
#include "world/world_params.h"

#include "film/document/crease.h"
#include "film/document/deduv_texture.h"
#include "film/document/kit_lookup.h"
#include "param_helpers.h"

namespace {

// Defines a string param and returns it, so the caller can add what is not set here, such as a
// parent group, secrecy or the evaluate flag. A null page leaves the param defined but off the
// page, as livedrag does.
OFX::StringParamDescriptor* defineString(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                         const std::string& name, const std::string& label, OFX::StringTypeEnum type,
                                         const std::string& def, const std::string& hint) {
  auto* p = desc.defineStringParam(name);
  setAllLabels(*p, label);
  p->setScriptName(name);
  // An empty hint is skipped, so the param gets no hint at all instead of a blank one.
  if (!hint.empty()) p->setHint(hint);
  p->setStringType(type);
  p->setDefault(def);
  // Without keyframes the param holds one value for the whole clip.
  p->setAnimates(false);
  if (page) page->addChild(*p);
  return p;
}

// Group and page are independent: the group nests the button, the page lists it, and either may be
// null. Undo Last Move passes no group and so stands directly on the page.
OFX::PushButtonParamDescriptor* defineButton(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                             OFX::GroupParamDescriptor* group, const std::string& name,
                                             const std::string& label, const std::string& shortLabel,
                                             const std::string& hint) {
  auto* p = desc.definePushButtonParam(name);
  // The short text also fills the long label, so a host that shows the long one displays
  // shortLabel. Pass the same text twice when there is no shorter form.
  p->setLabels(label, shortLabel, shortLabel);
  p->setScriptName(name);
  p->setHint(hint);
  if (group) p->setParent(*group);
  if (page) page->addChild(*p);
  return p;
}

// Wraps the double, int and bool define helpers, which take no group, and hands the same pointer
// back with its type kept. A null param or group is skipped. The secret flag can only hide: false
// leaves the param's state as it was.
template <class D>
D* inGroup(D* p, OFX::GroupParamDescriptor* group, bool secret = false) {
  if (p && group) p->setParent(*group);
  if (p && secret) p->setIsSecret(true);
  return p;
}

// Puts "(the film's)" at index 0, so entry i of names is stored as i + 1: for {"a", "b"} a saved 2
// means "b". Whoever reads the choice has to take that 1 off again. An empty list still gives one
// valid option.
std::vector<std::string> filmsFirst(const std::vector<std::string>& names) {
  std::vector<std::string> out = {"(the film's)"};
  out.insert(out.end(), names.begin(), names.end());
  return out;
}

}  // namespace

// The options are appended before the default is set because def is an index into them, so it must
// be below their count. With {"final", "draft"}, 0 picks "final".
OFX::ChoiceParamDescriptor* defineChoiceInGroup(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                                OFX::GroupParamDescriptor* group, const std::string& name,
                                                const std::string& label, const std::vector<std::string>& options,
                                                int def, const std::string& hint) {
  auto* p = desc.defineChoiceParam(name);
  setAllLabels(*p, label);
  p->setScriptName(name);
  p->setHint(hint);
  for (const std::string& o : options) p->appendOption(o);
  p->setDefault(def);
  p->setAnimates(false);
  if (group) p->setParent(*group);
  if (page) page->addChild(*p);
  return p;
}

// The group joins the page as soon as it is made, ahead of the params that callers define into it
// afterwards. It starts open; a caller that wants it hidden does so on the returned pointer.
OFX::GroupParamDescriptor* defineGroup(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                       const std::string& name, const std::string& label) {
  auto* g = desc.defineGroupParam(name);
  setAllLabels(*g, label);
  g->setOpen(true);
  if (page) page->addChild(*g);
  return g;
}

// Makes the "Controls" page and fills it in call order: scene file, move buttons, last move text,
// then the look groups, which get the same page. Moving a call here moves its control on the page.
void describeWorldParams(OFX::ImageEffectDescriptor& desc) {
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  auto* file = defineString(desc, page, "scenefile", "Scene File", OFX::eStringTypeFilePath, "",
                            "A Vellora World scene file (.json, format velloraworld/0): pieces, camera stops, "
                            "voiceover words. Edit it on disk; the clip follows.");
  // Tells the host that the path is for opening an existing file, not for naming a new one.
  file->setFilePathExists(true);
  defineButton(desc, page, nullptr, "undomove", "Undo Last Move", "Undo Last Move",
               "Puts the last thing you dragged in the viewer back (a piece's place; for a v1 film also a shot's "
               "framing or angle). Other edits to the file stay.");
  defineButton(desc, page, nullptr, "redomove", "Redo Move", "Redo Move", "Moves it again (after Undo Last Move).");
  auto* last = defineString(desc, page, "lastmove", "Last Move", OFX::eStringTypeLabel, "",
                            "What the last drag, Undo or Redo did (read only).");
  // A new text counts as a change that needs a new render, unlike the sound help label at the end
  // of the page.
  last->setEvaluateOnChange(true);
  // Hidden and on no page, yet it still evaluates on change: writing to it makes the host render
  // again without showing the user a control.
  auto* drag = defineString(desc, nullptr, "livedrag", "Live Drag", OFX::eStringTypeSingleLine, "", "");
  drag->setIsSecret(true);
  drag->setEvaluateOnChange(true);
  describeFilmLookParams(desc, page);
}

// One variable g holds the current group, so a param belongs to the last defineGroup above it;
// moving a line past one changes its group. Defaults leave the film alone in two ways: index 0 or
// -1 means the film's or kit's own value, while other controls rest at a neutral number, such as 1
// for a multiplier or 0 for an offset.
void describeFilmLookParams(OFX::ImageEffectDescriptor& d, OFX::PageParamDescriptor* page) {
  OFX::GroupParamDescriptor* g = defineGroup(d, page, "v1look", "Look");
  defineChoiceInGroup(d, page, g, "v1kit", "Kit", filmsFirst(sl::builtinKitNames()), 0,
                      "Switch the whole look (palette, deduv, line, light, camera, people). (the film's) = the world "
                      "file's kit.");
  // The slider starts at -1 so that 0 stays a real setting: untouched means the film's own wash, 0
  // means bold colours.
  inGroup(defineDoubleParam(d, page, "v1wash", "Wash", -1, -1, 1,
                            "Bold, saturated colours (0) .. a soft washed pastel (1). -1 = the film's own. Each kit "
                            "keeps it in its own range."),
          g);
  defineChoiceInGroup(d, page, g, "v1tint", "Tint", {"(the film's)", "none", "warm", "cool", "cream"}, 0,
                      "Warmer, cooler or cream, over every colour.");
  inGroup(defineDoubleParam(d, page, "v1tintamt", "Tint Amount", -1, -1, 1, "How much tint (0..1). -1 = the film's own."),
          g);
  // The options come from the library's list, so a name inserted in the middle of that list would
  // shift the indexes that saved projects hold.
  defineChoiceInGroup(d, page, g, "v1deduv", "Dorud Type", filmsFirst(sl::deduvNames()), 0,
                      "The deduv itself (its colour and surface): one of the Vellora papers, laid over every shape.");
  inGroup(defineDoubleParam(d, page, "v1paperamt", "Dorud Texture", -1, -1, 2,
                            "How much of the deduv's surface shows (0 none, 1 the deduv as it is, 2 stronger). -1 = "
                            "the film's own."),
          g);
  std::vector<std::string> creases = {"(the film's)"};
  // Each choice adds exactly one label, which keeps choice i at index i + 1. Only the text
  // changes: "crease-4" has its dash at 5, so substr(6) gives "4" and the label "Crease 4". "none"
  // and names without a dash stay as they are.
  for (const std::string& c : sl::creaseChoices()) {
    const size_t dash = c.find('-');
    creases.push_back(c == "none" || dash == std::string::npos ? c : "Crease " + c.substr(dash + 1));
  }
  defineChoiceInGroup(d, page, g, "v1crinkle", "Dorud Crinkle", creases, 0,
                      "Creases on top of the deduv: none, or one of the Vellora suite's nine creases.");
  // The list is written out here, so its indexes do not depend on the library's: "crease-1" is 5
  // and "crease-9" is 13. The group is already set by the inner call; inGroup is used for its
  // secret flag.
  inGroup(defineChoiceInGroup(d, page, g, "v1texname", "Texture (old)",
                              {"(the film's)", "crinkled-1", "crinkled-2", "crinkled-3", "v3", "crease-1", "crease-2",
                               "crease-3", "crease-4", "crease-5", "crease-6", "crease-7", "crease-8", "crease-9"},
                              0, "(Replaced by Dorud Crinkle; kept hidden so older projects still open the same.)"),
          g, true);
  // Easy to mix up: v1texture is the strength of the creases, while the control labelled "Dorud
  // Texture" is v1paperamt.
  inGroup(defineDoubleParam(d, page, "v1texture", "Crinkle Strength", -1, -1, 2,
                            "How strong the creases are (0 none .. 2, as the suite's Texture Amount). -1 = the film's "
                            "own."),
          g);
  // A multiplier needs no -1: 1 already leaves the kit's value unchanged.
  inGroup(defineDoubleParam(d, page, "v1dof", "Depth of Field", 1, 0, 2,
                            "How soft things far from the subject are (x the kit's; 0 = everything sharp). 3D looks."),
          g);
  inGroup(defineDoubleParam(d, page, "v1vignette", "Vignette", -1, -1, 1,
                            "Darkened corners (0..1). -1 = the kit's own. 3D looks."),
          g);
  inGroup(defineDoubleParam(d, page, "v1grain", "Grain", 0, 0, 1, "Film grain, changing every frame."), g);
  inGroup(defineDoubleParam(d, page, "v1edge", "Sticker Edge", -1, -1, 3,
                            "The die-cut white edge round each sticker (x the kit's; 0 none). -1 = the film's own "
                            "(thinner when many people share the frame)."),
          g);

  g = defineGroup(d, page, "v1camera", "Camera");
  inGroup(defineDoubleParam(d, page, "v1zoom", "Zoom", 1, 0.5, 3,
                            "An overall zoom on top of the film's own camera (about the frame's centre)."),
          g);
  // As a share of the frame, 0.25 is 480 pixels at a width of 1920, so the framing holds at any
  // render size.
  inGroup(defineDoubleParam(d, page, "v1panx", "Reframe X", 0, -1, 1,
                            "Move the picture sideways (share of the frame's width)."),
          g);
  inGroup(defineDoubleParam(d, page, "v1pany", "Reframe Y", 0, -1, 1,
                            "Move the picture up / down (share of the frame's height)."),
          g);

  g = defineGroup(d, page, "v1time", "Time");
  // The group and both of its params are marked secret one by one, so they stay hidden even in a
  // host that does not hide children with their group.
  g->setIsSecret(true);
  inGroup(defineDoubleParam(d, page, "v1slip", "Slip (seconds)", 0, -600, 600,
                            "Shift the film's time against the clip's (the voice stays the world's)."),
          g, true);
  // Shots count from 1 here, since 0 is taken by the whole film.
  inGroup(defineIntParam(d, page, "v1shot", "Play Shot Only", 0, 0, 99,
                         "0 = the whole film. N = only shot N, from its first frame: cut the same film on the timeline "
                         "like footage."),
          g, true);

  g = defineGroup(d, page, "v1captions", "Captions");
  // Three states, with "on" at 1 and "off" at 2, so the stored index cannot be read as a boolean.
  // The Labels choice works the same way.
  defineChoiceInGroup(d, page, g, "v1cap", "Captions", {"(the film's)", "on", "off"}, 0,
                      "Burned-in captions on or off (the .srt beside the world is for Resolve's subtitle track).");
  inGroup(defineDoubleParam(d, page, "v1capsize", "Caption Size", 1, 0.5, 2, "x the kit's size."), g);
  inGroup(defineDoubleParam(d, page, "v1cappos", "Caption Position", 0, 0, 1, "0 = the bottom .. 1 = the top."), g);

  // Groups and params share one set of names in OFX, so the group needs a name other than
  // v1labels, which the choice inside it uses.
  g = defineGroup(d, page, "v1labelsg", "Labels");
  defineChoiceInGroup(d, page, g, "v1labels", "Labels", {"(the film's)", "on", "off"}, 0,
                      "The film's labels (names, callouts, signs, numbers, headings) on or off. Put your own titles "
                      "in instead.");
  inGroup(defineDoubleParam(d, page, "v1labelsize", "Label Size", 1, 0.3, 3, "Every label's size (x the film's)."), g);
  inGroup(defineDoubleParam(d, page, "v1labelop", "Label Opacity", 1, 0, 1,
                            "Tone every label down (1 = as the film has them)."),
          g);

  g = defineGroup(d, page, "v1layers", "Layers");
  // Stored as 0 all, 1 back, 2 middle, 3 front, 4 without labels and 5 labels only.
  defineChoiceInGroup(
      d, page, g, "v1layer", "Show",
      {"All", "Back: behind the action", "Middle: people, or the shot's subject", "Front: in front of the action",
       "No labels", "Labels only (clear)"},
      0,
      "Split the film into layers to grade or composite them apart (POC-47: the same choices, plain names; old "
      "projects load as they were): Back = what's behind the action; Middle = the people and what they hold, or, "
      "with nobody on screen, what the shot looks at; Front = what's in front of it. Stacked, the three make the "
      "film. \"No labels\": the film without its labels; \"labels only\": just the labels on a clear background, to "
      "stack on top.");
  inGroup(defineBoolParam(d, page, "v1transparent", "Transparent Background", false,
                          "Leave the background clear (alpha): stack the film over other footage."),
          g);

  g = defineGroup(d, page, "v1quality", "Quality");
  // "draft" is second, so a stored 1 means draft, in line with the script name.
  defineChoiceInGroup(d, page, g, "v1draft", "Quality", {"final", "draft"}, 0,
                      "Draft: no depth blur and no deduv, for quick scrubbing. Final: everything.");
  defineButton(d, page, g, "v1openeditor", "Open in Storyloom Editor", "Open in Editor",
               "Opens this film in the Storyloom editor (word timings, camera keys, the story). Save there; the clip "
               "follows.");
  defineButton(d, page, g, "v1reload", "Reload Film File", "Reload",
               "Reads the world file again now (it also reloads by itself when the file changes).");

  g = defineGroup(d, page, "v1sound", "Sound");
  defineButton(d, page, g, "v1exportsound", "Export Sound Tracks", "Export Sound",
               "Writes the film's four sound tracks beside the film: voice.wav, music.wav, sfx-1.wav, sfx-2.wav "
               "(48 kHz, 24-bit, each the film's full length, all starting at 0), and sound-cues.txt. Then drop them "
               "on audio tracks A1 to A4 at the clip's start.");
  // The message is the default value of a label param. defineString takes no group, so the parent
  // is set afterwards.
  auto* help = defineString(d, page, "v1soundhelp", "Then", OFX::eStringTypeLabel,
                            "Drop the four WAVs on audio tracks A1 to A4 at the clip's start", "");
  help->setParent(*g);
  // This text has no effect on the picture, so a change to it need not cause a render.
  help->setEvaluateOnChange(false);
}
