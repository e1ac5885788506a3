// The text effect's page: groups and rows in the order the panel shows them.
#include <string>
#include <vector>

#include "assets/font_list.h"
#include "house/params.h"
#include "house/spec.h"
#include "param_helpers.h"
#include "text/text_effect.h"

namespace {

// Defines the text effect's parameters, group by group. addCurrentGroup opens a group and the rows
// after it land in that group, so the order of the calls is the layout of the panel. The render
// fetches these rows by name and takes choices as bare indices, which makes the names and the
// order of the options a contract with the plugin class and the rig. The font list and the
// position row have helpers of their own because they need more than a plain row call.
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

// The position in this list is the Font index that resolveTextFont expects: Auto is 0, the suite's
// families start at 1 and "Other font..." comes last. With 14 families the last index is 14 + 1 =
// 15, which is kTextOtherFontIndex. A fifteenth family would take index 15 for itself and push
// "Other font..." to 16, which resolves to no font, so the constant must change along with the
// list.
std::vector<std::string> fontOptions() {
  std::vector<std::string> options{"Auto (Text Style)"};
  for (const char* family : assets::suiteFontFamilies()) options.emplace_back(family);
  options.emplace_back("Other font...");
  return options;
}

// A group must already be open in the scope, because its pointer is dereferenced; a null page is
// allowed for and skipped.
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
  // The house rows go in before the first group so that they come first on the page. The footer
  // call at the end uses the same spec.
  house::defineHouseHeaderParams(desc, page, house::textHouseSpec());

  scope.addCurrentGroup("TypeNest", "Type");
  // The rig gets the bare index, so new options belong at the end. One inserted before Sticky Note
  // would move that from 3 to 4 and change what a stored 3 means.
  addChoiceRow(scope, "Type", "Type",
            {"Dorud Strip", "Taped Note", "Speech Bubble", "Sticky Note", "Title Card", "Torn Dorud"}, 0);

  scope.addCurrentGroup("TextNest", "Text");
  scope.addText("Line1", "Line 1", "Your Name Here", "");
  scope.addText("Line2", "Line 2", "Title or subtitle", "");
  addChoiceRow(scope, "Alignment", "Alignment", {"Left", "Center", "Right"}, 0);
  addChoiceRow(scope, "TextStyle", "Text Style",
            {"Auto (Type default)", "Pen · Neat", "Pen · Cursive", "Pen · Architect", "Pen · Doodle", "Pen · Rushed",
             "Pen · Scribble", "Pen · Sloppy", "Marker · Neat", "Marker · Quick", "Marker · Sloppy", "Pencil",
             "Dry Erase · Black", "Dry Erase · Smiley", "Highlighter", "Typewriter", "Bold Sans", "Classic Serif"},
            0);
  addChoiceRow(scope, "InkMode", "Ink Color", {"Auto (by deduv)", "Text Style ink", "Own Ink Color"}, 0);
  // As 8-bit values this default is 31, 58, 143, a dark blue.
  scope.addRgb("InkColor", "Own Ink Color", 0.1216, 0.2275, 0.5608);

  scope.addCurrentGroup("txPresetsGroup", "Presets");
  // This helper is handed the open group directly, so it has to follow the addCurrentGroup call.
  house::defineMyPresetParams(desc, page, scope.group, true, "this deduv's look and movement");

  scope.addCurrentGroup("DeduvNest", "Dorud");
  addChoiceRow(scope, "DeduvType", "Dorud Type", {"Plain", "Fibre", "Ruled", "Blue-lined", "Grid", "Notepad"}, 0);
  addChoiceRow(scope, "DeduvColor", "Dorud Color",
            {"Auto", "Custom", "White", "Cream", "Yellow", "Pink", "Blue", "Green", "Kraft", "Grey", "Black"}, 0);
  scope.addRgb("CustomDeduvColor", "Custom Dorud Color", 1, 1, 1);
  addChoiceRow(scope, "Tape", "Tape", {"Auto", "None", "Top", "Corners", "Ends"}, 0);
  addChoiceRow(scope, "TapeStyle", "Tape Style", {"Clear", "Masking"}, 0);
  addChoiceRow(scope, "TailSide", "Speech Bubble Tail", {"Bottom Left", "Bottom Right", "Left", "Right"}, 0);
  // The numbers are the default, the hard minimum and maximum, then the range that the slider
  // shows.
  addDoubleRow(scope, {"TailPosition", "Tail Position (along the edge)", 0.3, 0, 1, 0, 1, nullptr});

  scope.addCurrentGroup("PlaceNest", "Placement");
  addChoiceRow(scope, "PositionPreset", "Position Preset",
            {"Custom", "Lower Third Left", "Lower Third Center", "Lower Third Right", "Center", "Top Left",
             "Top Center"},
            1);
  // The hard range is far wider than the slider, so a size above 3 can still be typed in, up to
  // 100.
  addDoubleRow(scope, {"DeduvSize", "Dorud Size", 1, 0, 100, 0, 3, nullptr});
  positionRow(scope);
  addDoubleRow(scope, {"Rotation", "Dorud Angle", 0, -360, 360, -30, 30, nullptr});

  scope.addCurrentGroup("AnimNest", "Animate In / Out");
  // Index 9 is None, so a new card has no build-in unless one is picked.
  addChoiceRow(scope, "BuildIn", "Build In",
            {"Auto (Type default)", "Unroll", "Fold Open", "Tri-fold", "Flat", "Crumpled", "Pop", "Slide In",
             "Tape Slap", "None"},
            9);
  // The minimum of 0.04 s is one frame at 25 fps, which keeps the length above zero.
  addDoubleRow(scope, {"BuildInLength", "Build In Length (s)", 0.6, 0.04, 30, 0.1, 3, nullptr});
  addBoolRow(scope, "WriteOn", "Write On", false);
  // At the default of 16 a character comes every 0.0625 s; at the minimum of 0.5 it takes 2 s, so
  // the speed cannot reach zero.
  addDoubleRow(scope, {"WriteSpeed", "Write Speed", 16, 0.5, 1000, 2, 60, kHintWriteSpeed});
  addDoubleRow(scope, {"WriteDelay", "Write Delay (s)", 0, 0, 60, 0, 3, nullptr});
  // Index 7 is None. The indices do not line up with Build In: 6 is Pop there and Peel Off here,
  // so the two choices cannot be compared by number.
  addChoiceRow(scope, "BuildOut", "Build Out",
            {"Auto (mirror Build In)", "Roll Up", "Fold Closed", "Tri-fold", "Pop", "Slide Out", "Peel Off", "None"},
            7);
  addDoubleRow(scope, {"BuildOutLength", "Build Out Length (s)", 0.5, 0.04, 30, 0.1, 3, nullptr});
  // The plugin also fetches MoveIn, MoveOut, MoveTime and MoveStopMotion. No row on this page
  // spells them out; they come from this helper.
  addMoveInOutRows(scope);

  scope.addCurrentGroup("TextureNest", "Dorud Texture");
  // DeduvTexture, which the plugin fetches, comes from this helper.
  addCrinkleTextureRow(scope, 2);
  addDoubleRow(scope, {"TextureAmount", "Texture Amount", 0.75, 0, 3, 0, 3, nullptr});
  addDoubleRow(scope, {"Grain", "Grain", 0.25, 0, 2, 0, 2, kHintGrain});
  addDoubleRow(scope, {"TextureSize", "Texture Size", 2, 1, 3, 1, 3, kHintTextureSize});
  // A default of 8 frames at 24 fps makes 24 / 8 = 3 changes a second.
  addIntRow(scope, {"TextureFlicker", "Texture Flicker", 8, 0, 24, 0, 24, kHintFlicker});

  scope.addCurrentGroup("EdgeNest", "Dorud Edge");
  addBoolRow(scope, "OwnEdge", "Own Edge (else Type default)", false);
  // The slider stops at 1, but values up to 2 can be typed.
  addDoubleRow(scope, {"Edge", "Edge: Scissor <-> Torn", 0.5, 0, 2, 0, 1, nullptr});
  addChoiceRow(scope, "EdgeColor", "Edge Color", {"Match Dorud", "Dorud Core"}, 0);

  scope.addCurrentGroup("ShadowNest", "Shadow");
  addBoolRow(scope, "DropShadow", "Drop Shadow", true);
  addDoubleRow(scope, {"ShadowStrength", "Shadow Strength", 0.802, 0, 1, 0, 1, nullptr});
  addDoubleRow(scope, {"ShadowAngle", "Shadow Angle", 37.5, -360, 360, -180, 180, nullptr});
  addDoubleRow(scope, {"ShadowDistance", "Shadow Distance", 0.015, 0, 1, 0, 0.2, nullptr});
  addDoubleRow(scope, {"ShadowBlur", "Shadow Blur", 0.364, 0, 1, 0, 1, nullptr});

  scope.addCurrentGroup("DimNest", "Dorud Dimensions");
  addChoiceRow(scope, "BoxSize", "Dorud Dimensions", {"Fit to Text", "Custom"}, 0);
  addDoubleRow(scope, {"BoxWidth", "Width", 0.3, 0.01, 3, 0.05, 1, nullptr});
  addDoubleRow(scope, {"BoxHeight", "Height", 0.12, 0.01, 3, 0.03, 1, nullptr});
  addDoubleRow(scope, {"DeduvPadding", "Dorud Padding", 1, 0, 10, 0, 3, nullptr});

  scope.addCurrentGroup("HandNest", "Handwriting");
  // The hard maximum is so large that typed values are in effect unlimited, while the slider keeps
  // to 0 to 3.
  addDoubleRow(scope, {"HandJitter", "Handwriting Jitter", 1, 0, 1e9, 0, 3, kHintJitter});
  addChoiceRow(scope, "Font", "Font", fontOptions(), 0, kHintFont);
  // Both fields start disabled to match the Font default of 0. updateFontFields enables them when
  // "Other font..." is chosen, and also when an instance is created with that choice already set.
  scope.addText("FontName", "Font Name", "", kHintFontName)->setEnabled(false);
  scope.addText("FontStyle", "Font Style", "", kHintFontStyle)->setEnabled(false);

  scope.addCurrentGroup("MoveNest", "Movement");
  addDoubleRow(scope, {"Wiggle", "Wiggle", 2, 0, 100, 0, 5, nullptr});
  addDoubleRow(scope, {"Wander", "Wander", 0.1, 0, 10, 0, 0.2, nullptr});
  addIntRow(scope, {"Variation", "Variation", 0, 0, 1000000, 0, 100, nullptr});
  addIntRow(scope, {"DeduvStopMotion", "Dorud Stop Motion", 5, 1, 1000, 1, 30, nullptr});
  // The minimum of 1 is a new pose on every frame. The default of 2 holds each pose for two
  // frames, which is 12 poses a second at 24 fps.
  addIntRow(scope, {"StopMotion", "Stop Motion (frames held)", 2, 1, 1000, 1, 30, nullptr});

  scope.addCurrentGroup("CanvasNest", "Canvas");
  addBoolRow(scope, "CanvasMode", "Canvas Mode", false, kHintCanvas);

  scope.addCurrentGroup("BoxNest", "Box");
  // Separate from DeduvPadding in the Dimensions group: readTextSettings fills a field of its own
  // for each, so one does not stand in for the other.
  addDoubleRow(scope, {"Padding", "Padding", 1, 0, 10, 0, 3, nullptr});
  addDoubleRow(scope, {"Mess", "Mess", 0, 0, 5, 0, 1, nullptr});
  addDoubleRow(scope, {"TextSize", "Size", 1, 0.05, 20, 0.2, 3, nullptr});

  scope.addCurrentGroup("txSpeedGroup", "Speed");
  addBoolRow(scope, "Draft", "Draft (fast preview)", false, kHintDraft);
  house::defineHouseFooterParams(desc, page, house::textHouseSpec().pageCount());
}
