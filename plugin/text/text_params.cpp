// The text effect's page: groups and rows in the order the panel shows them.
#include <string>
#include <vector>

#include "assets/font_list.h"
#include "house/params.h"
#include "house/spec.h"
#include "param_helpers.h"
#include "text/text_effect.h"

namespace {

struct Row {
  const char* name;
  const char* label;
  double def, min, max, dmin, dmax;
  const char* hint;
};

void doubleRow(PageScope& scope, const Row& r) {
  auto* p = defineDoubleParam(scope.desc, scope.page, r.name, r.label, r.def, r.min, r.max, r.hint ? r.hint : "");
  p->setDisplayRange(r.dmin, r.dmax);
  p->setParent(*scope.group);
}
void intRow(PageScope& scope, const Row& r) {
  auto* p = defineIntParam(scope.desc, scope.page, r.name, r.label, int(r.def), int(r.min), int(r.max),
                           r.hint ? r.hint : "");
  p->setDisplayRange(int(r.dmin), int(r.dmax));
  p->setParent(*scope.group);
}
void boolRow(PageScope& scope, const char* name, const char* label, bool def, const char* hint = "") {
  defineBoolParam(scope.desc, scope.page, name, label, def, hint)->setParent(*scope.group);
}
void choiceRow(PageScope& scope, const char* name, const char* label, const std::vector<std::string>& options, int def,
               const char* hint = "") {
  defineChoiceParam(scope.desc, scope.page, name, label, options, def, hint)->setParent(*scope.group);
}

const char* const kHintWriteSpeed = "Write Speed: how many characters are written per second (characters/s).";
const char* const kHintGrain = "Adds fine deduv grain, the same on every crinkle. 0 = none.";
const char* const kHintTextureSize =
    "Makes the crinkles bigger, with fewer creases, as if the deduv were a smaller sheet. 1 = finest, 2 = the "
    "default, 3 = three times as big as 1.";
const char* const kHintFlicker =
    "How often the crinkle texture changes: the number of frames between changes (measured at 24 fps; same speed at "
    "any frame rate). 0 = it never changes.";
const char* const kHintJitter = "How far each letter wanders from its line, as handwriting does. 0 = none.";
const char* const kHintFont =
    "Auto = the Text Style's own font. The 14 Vellora fonts come with the plugin. \"Other font...\": any font "
    "installed on this computer, by the name Word or Resolve shows (Font Name, and Font Style if it has one).";
const char* const kHintFontName =
    "With Font = \"Other font...\": the font's name as Word or Resolve shows it, e.g. Georgia or Segoe UI Black.";
const char* const kHintFontStyle =
    "With Font = \"Other font...\": the style (Regular, Bold, Italic...); empty = Regular.";
const char* const kHintCanvas =
    "Turns off this clip's wiggle, wander and Auto build-in / build-out: with Build In on Auto the note is there, "
    "words written, from the clip's first frame. The Vellora Camera adds movement to your scene instead.";
const char* const kHintDraft =
    "Draft: a fast preview while you build the scene. Skips the torn edge, the deduv texture and the shadow; timing, "
    "moves and transitions are unchanged. Untick before you export.";

std::vector<std::string> fontOptions() {
  std::vector<std::string> options{"Auto (Text Style)"};
  for (const char* family : assets::suiteFontFamilies()) options.emplace_back(family);
  options.emplace_back("Other font...");
  return options;
}

void positionRow(PageScope& scope) {
  OFX::Double2DParamDescriptor* p = scope.desc.defineDouble2DParam("Position");
  setAllLabels(*p, "Dorud Position");
  p->setScriptName("Position");
  p->setDefault(0.5, 0.5);
  p->setRange(-20, -20, 20, 20);
  p->setDisplayRange(-20, -20, 20, 20);
  p->setDisplayRange(-0.5, -0.5, 1.5, 1.5);
  p->setDimensionLabels("X", "Y");
  try {
    p->setDoubleType(OFX::eDoubleTypePlain);
  } catch (...) {
    // A host that refuses the plain type keeps its own; the row still works.
  }
  if (scope.page) scope.page->addChild(*p);
  p->setParent(*scope.group);
}

}  // namespace

void describeTextParams(OFX::ImageEffectDescriptor& desc) {
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  PageScope scope{desc, page};
  house::defineHouseHeaderParams(desc, page, house::textHouseSpec());

  scope.addCurrentGroup("TypeNest", "Type");
  choiceRow(scope, "Type", "Type",
            {"Dorud Strip", "Taped Note", "Speech Bubble", "Sticky Note", "Title Card", "Torn Dorud"}, 0);

  scope.addCurrentGroup("TextNest", "Text");
  scope.addText("Line1", "Line 1", "Your Name Here", "");
  scope.addText("Line2", "Line 2", "Title or subtitle", "");
  choiceRow(scope, "Alignment", "Alignment", {"Left", "Center", "Right"}, 0);
  choiceRow(scope, "TextStyle", "Text Style",
            {"Auto (Type default)", "Pen · Neat", "Pen · Cursive", "Pen · Architect", "Pen · Doodle", "Pen · Rushed",
             "Pen · Scribble", "Pen · Sloppy", "Marker · Neat", "Marker · Quick", "Marker · Sloppy", "Pencil",
             "Dry Erase · Black", "Dry Erase · Smiley", "Highlighter", "Typewriter", "Bold Sans", "Classic Serif"},
            0);
  choiceRow(scope, "InkMode", "Ink Color", {"Auto (by deduv)", "Text Style ink", "Own Ink Color"}, 0);
  scope.addRgb("InkColor", "Own Ink Color", 0.1216, 0.2275, 0.5608);

  scope.addCurrentGroup("txPresetsGroup", "Presets");
  house::defineMyPresetParams(desc, page, scope.group, true, "this deduv's look and movement");

  scope.addCurrentGroup("DeduvNest", "Dorud");
  choiceRow(scope, "DeduvType", "Dorud Type", {"Plain", "Fibre", "Ruled", "Blue-lined", "Grid", "Notepad"}, 0);
  choiceRow(scope, "DeduvColor", "Dorud Color",
            {"Auto", "Custom", "White", "Cream", "Yellow", "Pink", "Blue", "Green", "Kraft", "Grey", "Black"}, 0);
  scope.addRgb("CustomDeduvColor", "Custom Dorud Color", 1, 1, 1);
  choiceRow(scope, "Tape", "Tape", {"Auto", "None", "Top", "Corners", "Ends"}, 0);
  choiceRow(scope, "TapeStyle", "Tape Style", {"Clear", "Masking"}, 0);
  choiceRow(scope, "TailSide", "Speech Bubble Tail", {"Bottom Left", "Bottom Right", "Left", "Right"}, 0);
  doubleRow(scope, {"TailPosition", "Tail Position (along the edge)", 0.3, 0, 1, 0, 1, nullptr});

  scope.addCurrentGroup("PlaceNest", "Placement");
  choiceRow(scope, "PositionPreset", "Position Preset",
            {"Custom", "Lower Third Left", "Lower Third Center", "Lower Third Right", "Center", "Top Left",
             "Top Center"},
            1);
  doubleRow(scope, {"DeduvSize", "Dorud Size", 1, 0, 100, 0, 3, nullptr});
  positionRow(scope);
  doubleRow(scope, {"Rotation", "Dorud Angle", 0, -360, 360, -30, 30, nullptr});

  scope.addCurrentGroup("AnimNest", "Animate In / Out");
  choiceRow(scope, "BuildIn", "Build In",
            {"Auto (Type default)", "Unroll", "Fold Open", "Tri-fold", "Flat", "Crumpled", "Pop", "Slide In",
             "Tape Slap", "None"},
            9);
  doubleRow(scope, {"BuildInLength", "Build In Length (s)", 0.6, 0.04, 30, 0.1, 3, nullptr});
  boolRow(scope, "WriteOn", "Write On", false);
  doubleRow(scope, {"WriteSpeed", "Write Speed", 16, 0.5, 1000, 2, 60, kHintWriteSpeed});
  doubleRow(scope, {"WriteDelay", "Write Delay (s)", 0, 0, 60, 0, 3, nullptr});
  choiceRow(scope, "BuildOut", "Build Out",
            {"Auto (mirror Build In)", "Roll Up", "Fold Closed", "Tri-fold", "Pop", "Slide Out", "Peel Off", "None"},
            7);
  doubleRow(scope, {"BuildOutLength", "Build Out Length (s)", 0.5, 0.04, 30, 0.1, 3, nullptr});
  choiceRow(scope, "MoveIn", "Move In",
            {"None", "Slide Up · Bounce", "Slide Up · Glide", "Slide Down · Bounce", "Slide Left · Bounce",
             "Slide Right · Bounce", "Drop In · Bounce", "Pop · Bounce", "Swing In", "Slide In · Spin"},
            0);
  choiceRow(scope, "MoveOut", "Move Out",
            {"None", "Slide Down · Bounce", "Slide Down · Glide", "Slide Up · Bounce", "Slide Right · Bounce",
             "Slide Left · Bounce", "Drop Out · Bounce", "Pop Out · Bounce", "Swing Out", "Slide Out · Spin"},
            0);
  doubleRow(scope, {"MoveTime", "Move Time", 0.75, 0.2, 2, 0.2, 2, nullptr});
  intRow(scope, {"MoveStopMotion", "Move Stop Motion", 5, 1, 12, 1, 12, nullptr});

  scope.addCurrentGroup("TextureNest", "Dorud Texture");
  choiceRow(scope, "DeduvTexture", "Dorud Texture",
            {"Crinkle 1", "Crinkle 2", "Crinkle 3", "Crinkle 4", "Crinkle 5", "Crinkle 6", "Crinkle 7", "Crinkle 8",
             "Crinkle 9"},
            2);
  doubleRow(scope, {"TextureAmount", "Texture Amount", 0.75, 0, 3, 0, 3, nullptr});
  doubleRow(scope, {"Grain", "Grain", 0.25, 0, 2, 0, 2, kHintGrain});
  doubleRow(scope, {"TextureSize", "Texture Size", 2, 1, 3, 1, 3, kHintTextureSize});
  intRow(scope, {"TextureFlicker", "Texture Flicker", 8, 0, 24, 0, 24, kHintFlicker});

  scope.addCurrentGroup("EdgeNest", "Dorud Edge");
  boolRow(scope, "OwnEdge", "Own Edge (else Type default)", false);
  doubleRow(scope, {"Edge", "Edge: Scissor <-> Torn", 0.5, 0, 2, 0, 1, nullptr});
  choiceRow(scope, "EdgeColor", "Edge Color", {"Match Dorud", "Dorud Core"}, 0);

  scope.addCurrentGroup("ShadowNest", "Shadow");
  boolRow(scope, "DropShadow", "Drop Shadow", true);
  doubleRow(scope, {"ShadowStrength", "Shadow Strength", 0.802, 0, 1, 0, 1, nullptr});
  doubleRow(scope, {"ShadowAngle", "Shadow Angle", 37.5, -360, 360, -180, 180, nullptr});
  doubleRow(scope, {"ShadowDistance", "Shadow Distance", 0.015, 0, 1, 0, 0.2, nullptr});
  doubleRow(scope, {"ShadowBlur", "Shadow Blur", 0.364, 0, 1, 0, 1, nullptr});

  scope.addCurrentGroup("DimNest", "Dorud Dimensions");
  choiceRow(scope, "BoxSize", "Dorud Dimensions", {"Fit to Text", "Custom"}, 0);
  doubleRow(scope, {"BoxWidth", "Width", 0.3, 0.01, 3, 0.05, 1, nullptr});
  doubleRow(scope, {"BoxHeight", "Height", 0.12, 0.01, 3, 0.03, 1, nullptr});
  doubleRow(scope, {"DeduvPadding", "Dorud Padding", 1, 0, 10, 0, 3, nullptr});

  scope.addCurrentGroup("HandNest", "Handwriting");
  doubleRow(scope, {"HandJitter", "Handwriting Jitter", 1, 0, 1e9, 0, 3, kHintJitter});
  choiceRow(scope, "Font", "Font", fontOptions(), 0, kHintFont);
  scope.addText("FontName", "Font Name", "", kHintFontName)->setEnabled(false);
  scope.addText("FontStyle", "Font Style", "", kHintFontStyle)->setEnabled(false);

  scope.addCurrentGroup("MoveNest", "Movement");
  doubleRow(scope, {"Wiggle", "Wiggle", 2, 0, 100, 0, 5, nullptr});
  doubleRow(scope, {"Wander", "Wander", 0.1, 0, 10, 0, 0.2, nullptr});
  intRow(scope, {"Variation", "Variation", 0, 0, 1000000, 0, 100, nullptr});
  intRow(scope, {"DeduvStopMotion", "Dorud Stop Motion", 5, 1, 1000, 1, 30, nullptr});
  intRow(scope, {"StopMotion", "Stop Motion (frames held)", 2, 1, 1000, 1, 30, nullptr});

  scope.addCurrentGroup("CanvasNest", "Canvas");
  boolRow(scope, "CanvasMode", "Canvas Mode", false, kHintCanvas);

  scope.addCurrentGroup("BoxNest", "Box");
  doubleRow(scope, {"Padding", "Padding", 1, 0, 10, 0, 3, nullptr});
  doubleRow(scope, {"Mess", "Mess", 0, 0, 5, 0, 1, nullptr});
  doubleRow(scope, {"TextSize", "Size", 1, 0.05, 20, 0.2, 3, nullptr});

  scope.addCurrentGroup("txSpeedGroup", "Speed");
  boolRow(scope, "Draft", "Draft (fast preview)", false, kHintDraft);
  house::defineHouseFooterParams(desc, page, house::textHouseSpec().pageCount());
}
