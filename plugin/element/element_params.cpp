/*
 * Builds the effect's parameter page group by group, and later fetches the same parameters back as
 * typed handles. defineElementPage passes one PageScope through the group builders; most of them
 * wrap their new group in an ElementRows, whose helpers define a row and parent it in one step.
 * The read functions work on a live instance and find parameters by the name strings used here, so
 * a rename has to be made in both halves, and also in the preset key table. Choice parameters hold
 * an index, so the order of each option list is part of the contract with the code that reads it.
 */
#include "element/element_params.h"

#include <string>
#include <vector>

#include "house/params.h"
#include "param_helpers.h"

// The position in this list is the value deduvPreset holds, and applyBuiltinPreset hands it to
// builtinPresetValues unchanged. The order therefore has to match the house's table, whose valid
// range is 0..5.
const char* const kElementPresetNames[6] = {"Default",      "Ripped Collage", "Careful Craft",
                                            "Wild & Wiggly", "Barely Moving", "Classic Stop Motion"};

namespace {

// The page's rows join the group they are made for.
struct ElementRows {
  // The builders fill this struct with braces in the order desc, page, group, so the fields must
  // keep that order.
  OFX::ImageEffectDescriptor& desc;
  OFX::PageParamDescriptor* page;
  // Must not be null, because each helper dereferences it to set the parent.
  OFX::GroupParamDescriptor* group;

  // Returns the new parameter so that a caller can adjust it further, as the overload below does
  // with the display range.
  OFX::DoubleParamDescriptor* number(const char* name, const char* label, double def, double lo, double hi,
                                     const std::string& hint) {
    auto* p = defineDoubleParam(desc, page, name, label, def, lo, hi, hint);
    p->setParent(*group);
    return p;
  }
  // A double whose slider covers less than its range.
  OFX::DoubleParamDescriptor* number(const char* name, const char* label, double def, double lo, double hi,
                                     double shownLo, double shownHi, const std::string& hint) {
    // The argument count picks the overload: this call passes no shown range, so it reaches the
    // plain version. lo and hi remain the real limits and the display range only sets the slider's
    // span; Dorud Size accepts up to 100 while its slider ends at 2.
    auto* p = number(name, label, def, lo, hi, hint);
    p->setDisplayRange(shownLo, shownHi);
    return p;
  }
  // def is a zero-based index into options, not a label number: the texture row passes 2 and so
  // starts on "Crinkle 3".
  void choice(const char* name, const char* label, const std::vector<std::string>& options, int def,
              const std::string& hint) {
    defineChoiceParam(desc, page, name, label, options, def, hint)->setParent(*group);
  }
  void boolean(const char* name, const char* label, bool def, const std::string& hint) {
    defineBoolParam(desc, page, name, label, def, hint)->setParent(*group);
  }
};

// Saved projects and presets keep the index, so a new entry belongs at the end; inserting one
// earlier would change what the stored numbers mean. The space after \xB7 also matters: in
// "\xB7Bounce" the B would be read as another hex digit of the escape.
const std::vector<std::string> kMoveInOptions = {
    "None",  "Slide Up \xC2\xB7 Bounce",   "Slide Up \xC2\xB7 Glide",  "Slide Down \xC2\xB7 Bounce",
    "Slide Left \xC2\xB7 Bounce", "Slide Right \xC2\xB7 Bounce", "Drop In \xC2\xB7 Bounce", "Pop \xC2\xB7 Bounce",
    "Swing In", "Slide In \xC2\xB7 Spin"};
// Runs parallel to kMoveInOptions with the directions mirrored: index 4 is Slide Left on the way
// in and Slide Right on the way out. Keep both lists the same length and in step.
const std::vector<std::string> kMoveOutOptions = {
    "None",  "Slide Down \xC2\xB7 Bounce",  "Slide Down \xC2\xB7 Glide", "Slide Up \xC2\xB7 Bounce",
    "Slide Right \xC2\xB7 Bounce", "Slide Left \xC2\xB7 Bounce", "Drop Out \xC2\xB7 Bounce",
    "Pop Out \xC2\xB7 Bounce", "Swing Out", "Slide Out \xC2\xB7 Spin"};

void definePresetsGroup(OFX::ImageEffectDescriptor& desc, PageScope& scope, const std::string& saveText) {
  // The group is kept in the scope here, not in an ElementRows, and the preset choice and the My
  // Preset rows below take it from there.
  scope.group = scope.addGroup("presetsGroup", "Presets");
  std::vector<std::string> names(std::begin(kElementPresetNames), std::end(kElementPresetNames));
  // Picking an entry only changes the stored index. applyBuiltinPreset ignores this parameter's
  // own change and reads the index once the button below is pressed.
  defineChoiceParam(desc, scope.page, "deduvPreset", "Preset", names, 0,
                    "A look. Press Apply Preset to set its deduv texture, edge, shadow and movement.")
      ->setParent(*scope.group);
  scope.addButton("applyPreset", "Apply Preset", "Sets the chosen preset's controls (one undo step).");
  house::defineMyPresetParams(desc, scope.page, scope.group, true, saveText);
}

void definePlacementGroup(OFX::ImageEffectDescriptor& desc, PageScope& scope) {
  ElementRows rows{desc, scope.page, scope.addGroup("placementGroup", "Placement")};
  rows.number("deduvSize", "Dorud Size", 0.69, 0, 100, 0, 2,
              "One control sizes the clip, the edge, the texture and the shadow.");
  // Positions are fractions of the frame, and the range reaches half a frame past each edge, so
  // the centre can be placed outside the picture.
  rows.number("positionX", "Position X", 0.5, -0.5, 1.5, "Dorud centre, 0 = left edge, 1 = right edge.");
  rows.number("positionY", "Position Y", 0.5, -0.5, 1.5, "Dorud centre, 0 = bottom, 1 = top.");
  rows.number("deduvAngle", "Angle", 0, -180, 180, "Degrees.");
}

void defineAnimateGroup(OFX::ImageEffectDescriptor& desc, PageScope& scope) {
  ElementRows rows{desc, scope.page, scope.addGroup("animateGroup", "Animate In / Out")};
  // setElementTransition accepts indices 1..7 and passes index - 1 on as the fold, so these labels
  // must stay in fold order. A further label would be ignored there until its range check is
  // widened.
  rows.choice("transition", "Transition",
              {"None", "Flat", "Flat 2", "Flat 3", "Crumpled", "Crumpled 2", "Crumpled 3",
               "Experimental \xC2\xB7 Airplane"},
              0, "A photographed deduv transition as the clip arrives (from its first frame).");
  rows.choice("moveIn", "Move In", kMoveInOptions, 0, "How the deduv arrives at the start of the clip.");
  rows.choice("moveOut", "Move Out", kMoveOutOptions, 0, "How the deduv leaves at the end of the clip.");
  rows.number("moveTime", "Move Time", 0.75, 0.2, 2, "Seconds each move takes.");
  rows.number("moveStopMotion", "Move Stop Motion", 5, 1, 12,
              "Frames each move pose is held (at 30 fps); 1 = smooth, with motion blur.");
  rows.number("transitionAngle", "Transition Angle", 0, -180, 180, "Turns the transition's folds (degrees).");
  rows.boolean("transitionFlipH", "Flip Horizontal", false, "Mirrors the transition left to right.");
  rows.boolean("transitionFlipV", "Flip Vertical", false, "Mirrors the transition top to bottom.");
}

void defineDeduvColorGroup(OFX::ImageEffectDescriptor& desc, PageScope& scope) {
  ElementRows rows{desc, scope.page, scope.addGroup("deduvColorGroup", "Dorud Color")};
  // The index selects a row of kDeduvColors in element_render.cpp, which has the same 11 entries
  // in the same order; index 1 is replaced there by the custom colour.
  rows.choice("deduvColorChoice", "Dorud Color",
              {"Auto", "Custom", "White", "Cream", "Yellow", "Pink", "Blue", "Green", "Kraft", "Grey", "Black"}, 0,
              "Auto = the Vellora deduv. Custom uses Custom Dorud Color.");
  // The default equals the Auto colour, so switching from Auto to Custom changes nothing until the
  // user edits it.
  scope.addRgb("customDeduvColor", "Custom Dorud Color", 1, 0.9803921568627, 0.956862745098, rows.group);
}

void defineTextureGroup(OFX::ImageEffectDescriptor& desc, PageScope& scope) {
  ElementRows rows{desc, scope.page, scope.addGroup("deduvTextureGroup", "Dorud Texture")};
  std::vector<std::string> crinkles;
  // Labels count from 1 while the stored index counts from 0; readElementSettings adds the 1 back,
  // so "Crinkle 3" is index 2 and reaches the settings as 3.
  for (int i = 1; i <= 9; ++i) crinkles.push_back("Crinkle " + std::to_string(i));
  rows.choice("deduvTexture", "Dorud Texture", crinkles, 2, "Crease photo multiplied over the deduv (brightness only).");
  rows.number("textureAmount", "Texture Amount", 0.75, 0, 3, "Crease strength.");
  rows.number("grain", "Grain", 0.25, 0, 2, "Fine deduv grain over the crease.");
  rows.number("textureSize", "Texture Size", 2, 1, 3, "Crease scale (follows frame height).");
  rows.number("textureFlicker", "Texture Flicker", 8, 0, 24,
              "Frames (at 24 fps) between texture jumps; 0 = never.");
}

void defineEdgeGroup(OFX::ImageEffectDescriptor& desc, PageScope& scope) {
  ElementRows rows{desc, scope.page, scope.addGroup("deduvEdgeGroup", "Dorud Edge")};
  // The slider covers only -0.01..0.05 of the -1..1 range, which gives the small usual values a
  // fine step while larger ones can still be entered.
  rows.number("edgeThickness", "Edge Thickness", 0.015, -1, 1, -0.01, 0.05,
              "White deduv border around the clip (below 0 cuts into it).");
  rows.number("edgeRoughness", "Edge Roughness", 0.65, 0, 1, "0 = clean post-it cut; more = bigger tears.");
  rows.number("edgeWaviness", "Edge Waviness", 0.22, 0, 1, "How far the outline wanders.");
  // readElementSettings multiplies this by 100 and rounds it to a whole seed, so -5..5 yields
  // -500..500 and a change well below 0.01 may leave the tear as it was.
  rows.number("edgeRandomize", "Edge Randomize", 0, -5, 5, "A different tear.");
}

void defineShadowGroup(OFX::ImageEffectDescriptor& desc, PageScope& scope) {
  ElementRows rows{desc, scope.page, scope.addGroup("shadowGroup", "Shadow")};
  rows.number("shadowStrength", "Shadow Strength", 0.6, 0, 1, "");
  // The range allows a full turn either way, while the slider shows half a turn.
  rows.number("shadowAngle", "Shadow Angle", 37.5, -360, 360, -180, 180, "Degrees.");
  rows.number("shadowDistance", "Shadow Distance", 0.015, 0, 1, 0, 0.2, "");
  rows.number("shadowBlur", "Shadow Blur", 0.4, 0, 1, "");
}

void defineScreenControls(OFX::ImageEffectDescriptor& desc, PageScope& scope) {
  ElementRows rows{desc, scope.page, scope.addGroup("screenControls", "Screen Controls")};
  rows.choice("keyer", "Keyer", {"Off", "Green", "Blue", "Custom colour"}, 0,
              "Removes a green or blue screen behind your clip; the deduv then follows your subject.");
  // The default is the same colour keyParams uses for Keyer = Green (1/255, 1, 0), so moving from
  // Green to an untouched Custom colour keeps the key colour.
  scope.addRgb("keyColor", "Custom colour", 0.003921568859368563, 1, 0, rows.group)
      ->setHint("The screen colour for Keyer = Custom colour.");
  rows.number("screenGain", "Screen Gain", 2, 0, 100, 0, 2, "More = the screen colour is removed more strongly.");
  rows.number("screenBalance", "Screen Balance", 0.5, 0, 1,
              "How the two other colours are weighed against the screen colour (0 = their minimum, 1 = their "
              "maximum).");
  // A fraction of the picture width, which keyParams turns into whole pixels, so the same setting
  // scales with resolution.
  rows.number("screenErode", "Erode/Dilate", 0, -0.1, 0.1, -0.02, 0.02,
              "Shrinks (below 0) or grows (above 0) the keyed shape.");
}

void defineMovementGroup(OFX::ImageEffectDescriptor& desc, PageScope& scope) {
  ElementRows rows{desc, scope.page, scope.addGroup("movementGroup", "Movement")};
  rows.number("wiggle", "Wiggle", 2, 0, 100, 0, 5, "Stepped rocking.");
  rows.number("wander", "Wander", 0.1, 0, 100, 0, 0.2, "Stepped drifting.");
  // ElementRows has no integer helper, so this row is defined and parented by hand. Leaving out
  // setParent would keep it outside the Movement group.
  auto* variation =
      defineIntParam(desc, scope.page, "variation", "Variation", 0, 0, 1000000, "So stacked copies don't rock in lockstep.");
  variation->setDisplayRange(0, 100);
  variation->setParent(*rows.group);
  rows.number("deduvStopMotion", "Dorud Stop Motion", 5, 1, 30, "Frames each wiggle pose is held (at 30 fps).");
  rows.number("clipStopMotion", "Clip Stop Motion", 10, 1, 30,
              "Frames each picture of your clip is held (at 30 fps); 1 = plays smoothly.");
}

}  // namespace

void defineElementPage(OFX::ImageEffectDescriptor& desc, const PageExtra& extra, const house::HouseSpec& spec,
                       const std::string& saveText) {
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  PageScope scope{desc, page};
  house::defineHouseHeaderParams(desc, page, spec);
  definePresetsGroup(desc, scope, saveText);
  // An empty std::function throws when called, and the default argument is empty, hence the test.
  if (extra) extra(desc, page);
  definePlacementGroup(desc, scope);
  defineAnimateGroup(desc, scope);
  defineDeduvColorGroup(desc, scope);
  defineTextureGroup(desc, scope);
  defineEdgeGroup(desc, scope);
  defineShadowGroup(desc, scope);
  defineScreenControls(desc, scope);
  defineMovementGroup(desc, scope);
  // The last two groups hold one switch each and are built in place; the house footer follows them
  // so that it closes the page.
  ElementRows canvas{desc, page, scope.addGroup("canvasGroup", "Canvas")};
  canvas.boolean("canvasMode", "Canvas Mode", false,
                 "Turns off this clip's own wiggle / wander (the Vellora Camera moves the whole scene instead).");
  ElementRows speed{desc, page, scope.addGroup("speedGroup", "Speed")};
  speed.boolean("draft", "Draft", false, "Fast preview: clean cut, no texture, no shadow.");
  house::defineHouseFooterParams(desc, page, spec.pageCount());
}

// The struct's pointers start out uninitialised, so a new field needs its own fetch line here.
// Each fetch must also use the type the parameter was defined with, since the OFX support library
// throws on a mismatch. The effect owns the returned parameters, so the handles must not be
// deleted or outlive it.
ElementDeduvParams readElementDeduvGroup(OFX::ImageEffect& e) {
  ElementDeduvParams p;
  p.deduvSize = e.fetchDoubleParam("deduvSize");
  p.positionX = e.fetchDoubleParam("positionX");
  p.positionY = e.fetchDoubleParam("positionY");
  p.deduvAngle = e.fetchDoubleParam("deduvAngle");
  p.edgeThickness = e.fetchDoubleParam("edgeThickness");
  p.edgeRoughness = e.fetchDoubleParam("edgeRoughness");
  p.edgeWaviness = e.fetchDoubleParam("edgeWaviness");
  p.edgeRandomize = e.fetchDoubleParam("edgeRandomize");
  p.deduvTexture = e.fetchChoiceParam("deduvTexture");
  p.textureAmount = e.fetchDoubleParam("textureAmount");
  p.grain = e.fetchDoubleParam("grain");
  p.textureSize = e.fetchDoubleParam("textureSize");
  p.textureFlicker = e.fetchDoubleParam("textureFlicker");
  p.shadowStrength = e.fetchDoubleParam("shadowStrength");
  p.shadowAngle = e.fetchDoubleParam("shadowAngle");
  p.shadowDistance = e.fetchDoubleParam("shadowDistance");
  p.shadowBlur = e.fetchDoubleParam("shadowBlur");
  p.wiggle = e.fetchDoubleParam("wiggle");
  p.wander = e.fetchDoubleParam("wander");
  p.variation = e.fetchIntParam("variation");
  p.deduvStopMotion = e.fetchDoubleParam("deduvStopMotion");
  p.clipStopMotion = e.fetchDoubleParam("clipStopMotion");
  p.canvasMode = e.fetchBooleanParam("canvasMode");
  p.draft = e.fetchBooleanParam("draft");
  return p;
}

// The braces fill the struct by position. The three doubles share a type, so swapping two of them
// would still compile and silently cross the controls.
ElementKeyerParams readElementKeyerGroup(OFX::ImageEffect& e) {
  return {e.fetchChoiceParam("keyer"), e.fetchRGBParam("keyColor"), e.fetchDoubleParam("screenGain"),
          e.fetchDoubleParam("screenBalance"), e.fetchDoubleParam("screenErode")};
}

// Also filled by position: moveIn and moveOut have the same type and must stay in the struct's
// order.
ElementMoveParams readElementMoveGroup(OFX::ImageEffect& e) {
  return {e.fetchChoiceParam("moveIn"), e.fetchChoiceParam("moveOut"), e.fetchDoubleParam("moveTime"),
          e.fetchDoubleParam("moveStopMotion")};
}

// The two flips are interchangeable to the compiler, so horizontal has to stay before vertical, as
// in the struct.
ElementTransitionParams readElementTransitionGroup(OFX::ImageEffect& e) {
  return {e.fetchChoiceParam("transition"), e.fetchDoubleParam("transitionAngle"),
          e.fetchBooleanParam("transitionFlipH"), e.fetchBooleanParam("transitionFlipV")};
}

ElementColorParams readElementColorGroup(OFX::ImageEffect& e) {
  return {e.fetchChoiceParam("deduvColorChoice"), e.fetchRGBParam("customDeduvColor")};
}
