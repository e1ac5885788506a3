// The eleven panel layouts and their predicates.
#include "house/spec.h"

#include "ofxsImageEffect.h"

namespace house {

// Tells whether a parameter carries keyframes. Each supported type is fetched through its own
// typed call, then held as the common ValueParam so one getNumKeys() serves all four. A missing
// parameter, an unsupported type or an exception counts as "no keys", so callers then go on to
// read the plain value.
bool hasKeys(OFX::ImageEffect& effect, const char* param) {
  try {
    if (!effect.paramExists(param)) return false;
    const OFX::ParamTypeEnum type = effect.getParamType(param);
    OFX::ValueParam* p = nullptr;
    switch (type) {
      case OFX::eChoiceParam: p = effect.fetchChoiceParam(param); break;
      case OFX::eBooleanParam: p = effect.fetchBooleanParam(param); break;
      case OFX::eDoubleParam: p = effect.fetchDoubleParam(param); break;
      case OFX::eIntParam: p = effect.fetchIntParam(param); break;
      // Other types, such as strings or colours, report no keys even when animated; a rule that
      // hangs on one needs a new case here first.
      default: return false;
    }
    return p && p->getNumKeys() != 0;
  } catch (...) {
    return false;
  }
}

// Gives the option position of a choice parameter, or -1 when it is keyed, because one value
// cannot stand for the whole clip. A missing parameter or a failed read gives 0, the same as the
// first option. Predicates must therefore decide what -1 means: a test like "!= 0" lets it
// through, while "== 3" alone would not.
int choiceIndex(OFX::ImageEffect& effect, const char* param) {
  try {
    if (!effect.paramExists(param)) return 0;
    // Must come before the read: getValue() without a time yields a single value, which would hide
    // that the choice changes along the clip.
    if (hasKeys(effect, param)) return -1;
    return effect.fetchChoiceParam(param)->getValue();
  } catch (...) {
    return 0;
  }
}

// Reads a boolean with a leaning for the unclear cases: keyed counts as on, since it may be on at
// some frame, while missing or unreadable counts as off. Callers that negate the result turn that
// leaning round.
bool switchOn(OFX::ImageEffect& effect, const char* param) {
  try {
    if (!effect.paramExists(param)) return false;
    if (hasKeys(effect, param)) return true;
    return effect.fetchBooleanParam(param)->getValue();
  } catch (...) {
    return false;
  }
}

bool amountPositive(OFX::ImageEffect& effect, const char* param) {
  try {
    if (!effect.paramExists(param)) return true;
    if (hasKeys(effect, param)) return true;
    return effect.fetchDoubleParam(param)->getValue() > 0;
  } catch (...) {
    return true;
  }
}

namespace {

// One small function per condition; rows with the same condition share it.
bool customDeduvColourShown(OFX::ImageEffect& e) {
  // The numbers compared in these predicates are positions in the parameter's option list, so
  // inserting or reordering options means changing them here too. The -1 test keeps the control
  // available while the choice is keyed.
  const int c = choiceIndex(e, "deduvColorChoice");
  return c == -1 || c == 1;
}
// Narrower than keyerOn(), which accepts any position but 0. With keyer at 1 the three screen rows
// pass and keyColor does not; at 3, or when keyed (-1), all four pass.
bool keyColourShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "keyer");
  return c == -1 || c == 3;
}
bool keyerOn(OFX::ImageEffect& e) { return choiceIndex(e, "keyer") != 0; }
bool transitionOn(OFX::ImageEffect& e) { return choiceIndex(e, "transition") != 0; }
// Either end is enough: moveIn at 0 with moveOut at 2 passes. A keyed choice gives -1, which also
// differs from 0, so it passes without a separate test.
bool elementMoves(OFX::ImageEffect& e) { return choiceIndex(e, "moveIn") != 0 || choiceIndex(e, "moveOut") != 0; }
// Because switchOn() treats a keyed switch as on, a keyed canvasMode makes this false; a missing
// one makes it true.
bool notCanvasMode(OFX::ImageEffect& e) { return !switchOn(e, "canvasMode"); }
bool linesOn(OFX::ImageEffect& e) { return choiceIndex(e, "lineKind") != 0; }
// Holds for three line kinds out of those linesOn() accepts. With lineKind at 1 the spacing,
// colour and opacity rows pass but marginColor does not; at 6 all four pass.
bool marginShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "lineKind");
  return c == -1 || c == 2 || c == 6 || c == 7;
}
bool vignetteOn(OFX::ImageEffect& e) { return amountPositive(e, "vignette"); }
bool swingShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "move");
  return c == -1 || c == 1;
}
bool bounceShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "easeMode");
  return c == -1 || c == 1;
}
bool motionBlurOn(OFX::ImageEffect& e) { return switchOn(e, "motionBlur"); }
bool framesHeldShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "moveStyle");
  return c == -1 || c == 1;
}
bool sizeVaries(OFX::ImageEffect& e) { return choiceIndex(e, "SizeStyle") != 0; }
// A subset of sizeVaries(): SizeStyle at 1 passes there and fails here, while 2 passes both.
bool bulgeShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "SizeStyle");
  return c == -1 || c == 2;
}
bool bigFirstOn(OFX::ImageEffect& e) { return switchOn(e, "BigFirst"); }
bool tinted(OFX::ImageEffect& e) { return amountPositive(e, "TintAmount"); }
bool cutFlickerOn(OFX::ImageEffect& e) { return switchOn(e, "CutFlicker"); }
// Here BuildIn and BuildOut are read as booleans, whereas buildInLengthShown() and
// buildOutLengthShown() read the same names as choices. The two readings belong to different
// panels, letters and text, so these predicates are not interchangeable.
bool lettersBuild(OFX::ImageEffect& e) { return switchOn(e, "BuildIn") || switchOn(e, "BuildOut"); }
// Same test as elementMoves(), but parameter names are case-sensitive: the letters and text panels
// use MoveIn and MoveOut, the element and emoji panels moveIn and moveOut. With the wrong variant
// the lookup finds nothing and the test quietly stays false.
bool upperMoves(OFX::ImageEffect& e) { return choiceIndex(e, "MoveIn") != 0 || choiceIndex(e, "MoveOut") != 0; }
bool shadowOn(OFX::ImageEffect& e) { return switchOn(e, "ShadowOn"); }
bool notUpperCanvasMode(OFX::ImageEffect& e) { return !switchOn(e, "CanvasMode"); }
bool inkColourShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "InkMode");
  return c == -1 || c == 2;
}
bool textCustomColourShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "DeduvColor");
  return c == -1 || c == 1;
}
// Excludes a single position, so 0, a keyed choice and a missing parameter all pass.
bool tapeStyleShown(OFX::ImageEffect& e) { return choiceIndex(e, "Tape") != 1; }
bool tailShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "Type");
  return c == -1 || c == 2;
}
// Only position 9 hides the length; position 0 still passes. The matching exception for BuildOut
// is 7, so the two lists do not line up and neither number can be reused for the other.
bool buildInLengthShown(OFX::ImageEffect& e) { return choiceIndex(e, "BuildIn") != 9; }
bool buildOutLengthShown(OFX::ImageEffect& e) { return choiceIndex(e, "BuildOut") != 7; }
bool writeOnOn(OFX::ImageEffect& e) { return switchOn(e, "WriteOn"); }
bool ownEdgeOn(OFX::ImageEffect& e) { return switchOn(e, "OwnEdge"); }
bool dropShadowOn(OFX::ImageEffect& e) { return switchOn(e, "DropShadow"); }
bool boxSizeShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "BoxSize");
  return c == -1 || c == 1;
}
// Position 15 is tied to the length and order of the Font list; adding a font before it means
// raising this number.
bool fontNameShown(OFX::ImageEffect& e) {
  const int c = choiceIndex(e, "Font");
  return c == -1 || c == 15;
}

// Shared by the element and emoji specs, so a row added here changes both panels. A row whose
// predicate reads a new parameter also needs that name in kElementWatched.
std::vector<HouseRule> elementRules() {
  return {
      {"customDeduvColor", customDeduvColourShown},
      {"keyColor", keyColourShown},
      {"screenGain", keyerOn},
      {"screenBalance", keyerOn},
      {"screenErode", keyerOn},
      {"transitionAngle", transitionOn},
      {"transitionFlipH", transitionOn},
      {"transitionFlipV", transitionOn},
      {"moveTime", elementMoves},
      {"moveStopMotion", elementMoves},
      {"wiggle", notCanvasMode},
      {"wander", notCanvasMode},
      {"variation", notCanvasMode},
      {"deduvStopMotion", notCanvasMode},
  };
}

// The shift moves every group along by whole tabs, so one table serves two panels. With 0,
// Movement sits on tab 1, MOTION in the element list; with 1 it sits on tab 2, which is MOTION in
// the emoji list because EMOJI comes first.
std::vector<HouseGroup> elementGroups(int shift) {
  return {
      {"presetsGroup", "Presets", 0 + shift},        {"deduvColorGroup", "Dorud Color", 0 + shift},
      {"deduvTextureGroup", "Dorud Texture", 0 + shift}, {"deduvEdgeGroup", "Dorud Edge", 0 + shift},
      {"shadowGroup", "Shadow", 0 + shift},           {"animateGroup", "Animate In / Out", 1 + shift},
      {"movementGroup", "Movement", 1 + shift},       {"canvasGroup", "Canvas", 1 + shift},
      {"placementGroup", "Placement", 2 + shift},     {"screenControls", "Screen Controls", 2 + shift},
      {"speedGroup", "Speed", 2 + shift},
  };
}

// Holds exactly the parameters that the predicates in elementRules() read. It is a namespace-scope
// object, so the element and emoji specs must not be requested before this file's statics are
// initialised.
const std::vector<const char*> kElementWatched = {"deduvColorChoice", "keyer", "transition",
                                                  "moveIn",           "moveOut", "canvasMode"};

// The four tear panels differ in their key alone, so an edit here reaches all of them.
HouseSpec tearSpec(const char* key) {
  return HouseSpec{key,
                   {"TEAR", "RIPPLE"},
                   {{"trTearGroup", "Tear", 0}, {"trDeduvGroup", "Dorud", 0}, {"RippleNest", "Ripple", 1}},
                   {{"TearTint", tinted}},
                   {"TintAmount"}};
}

}  // namespace

// Built on the first call and kept for the rest of the program, so callers may hold the reference
// or its address. The other spec functions work the same way.
const HouseSpec& elementHouseSpec() {
  static const HouseSpec s{"element",   {"LOOK", "MOTION", "SETUP"}, elementGroups(0), elementRules(),
                           kElementWatched, "variation", "presetsGroup", "Keyer|2|1|0"};
  return s;
}

const HouseSpec& emojiHouseSpec() {
  // A lambda does the building because the emoji group has to be put in front of the element
  // groups, which a plain initialiser list cannot do. Shift 1 makes room for the extra EMOJI tab:
  // Presets goes from tab 0 to 1 and Speed from 2 to 3.
  static const HouseSpec s = [] {
    std::vector<HouseGroup> groups = {{"emojiGroup", "Emoji", 0}};
    for (const HouseGroup& g : elementGroups(1)) groups.push_back(g);
    return HouseSpec{"emoji",         {"EMOJI", "LOOK", "MOTION", "SETUP"}, groups, elementRules(),
                     kElementWatched, "variation", "presetsGroup", "Keyer|3|1|0"};
  }();
  return s;
}

// Both vignette rows follow canvasMode here, while the camera panel ties vignetteSoftness to the
// vignette amount. Rules belong to a panel, not to a parameter name.
const HouseSpec& backgroundHouseSpec() {
  static const HouseSpec s{"background",
                           {"LOOK", "WEAR", "MOTION", "SETUP"},
                           {{"bgPresetsGroup", "Presets", 0},
                            {"bgDeduvGroup", "Dorud", 0},
                            {"bgTextureGroup", "Dorud Texture", 0},
                            {"bgImperfectionsGroup", "Imperfections", 1},
                            {"bgScreenGroup", "Screen", 1},
                            {"bgMovementGroup", "Movement", 2},
                            {"bgCanvasGroup", "Canvas", 2},
                            {"bgSpeedGroup", "Speed", 3}},
                           {{"lineSpacing", linesOn},
                            {"lineColor", linesOn},
                            {"lineOpacity", linesOn},
                            {"marginColor", marginShown},
                            {"wiggle", notCanvasMode},
                            {"wander", notCanvasMode},
                            {"vignette", notCanvasMode},
                            {"vignetteSoftness", notCanvasMode}},
                           {"lineKind", "canvasMode"},
                           nullptr,
                           "bgPresetsGroup",
                           "Lines|0|1|0"};
  return s;
}

// The single rule drops vignetteSoftness when vignette is 0 and keeps it when the amount is keyed.
const HouseSpec& cameraHouseSpec() {
  static const HouseSpec s{"camera",
                           {"FRAME", "MOTION"},
                           {{"camVignetteGroup", "Vignette", 0}, {"camMovementGroup", "Movement", 1}},
                           {{"vignetteSoftness", vignetteOn}},
                           {"vignette"}};
  return s;
}

const HouseSpec& canvasMoveHouseSpec() {
  // Each of the four rules reads one parameter of its own, and all four are in the watched list.
  // The two nullptr entries hold their places so that the last string lands in the right member.
  static const HouseSpec s{"canvasmove",
                           {"MOVE", "FEEL"},
                           {{"cmPathGroup", "Path", 0}, {"cmFeelGroup", "Feel", 1}, {"cmSpeedGroup", "Speed", 1}},
                           {{"swingAngle", swingShown},
                            {"bounce", bounceShown},
                            {"blurAmount", motionBlurOn},
                            {"framesHeld", framesHeldShown}},
                           {"move", "easeMode", "motionBlur", "moveStyle"},
                           nullptr,
                           nullptr,
                           "Move|0|1|0"};
  return s;
}

// Group rows need not follow tab order: Layout, on tab 3, stands before Presets on tab 1. The
// number must stay below the count of tab names, here 0 to 3.
const HouseSpec& lettersHouseSpec() {
  static const HouseSpec s{"letters",
                           {"WORDS", "LOOK", "MOTION", "SETUP"},
                           {{"TextNest", "Text", 0},
                            {"SizeNest", "Size", 0},
                            {"SpacingNest", "Spacing", 0},
                            {"LayoutNest", "Layout", 3},
                            {"ltPresetsGroup", "Presets", 1},
                            {"LookNest", "Look", 1},
                            {"RouletteNest", "Letter Roulette", 0},
                            {"BuildNest", "Animate In / Out", 2},
                            {"TexNest", "Dorud Texture", 1},
                            {"ShadowNest", "Shadow", 1},
                            {"MoveNest", "Movement", 2},
                            {"CanvasNest", "Canvas", 2},
                            {"ltSpeedGroup", "Speed", 3}},
                           {{"SizeVar", sizeVaries},
                            {"BulgeCentre", bulgeShown},
                            {"FirstSize", bigFirstOn},
                            {"Tint", tinted},
                            {"RouletteSpeed", cutFlickerOn},
                            {"Stagger", lettersBuild},
                            {"Bounce", lettersBuild},
                            {"PopHold", lettersBuild},
                            {"MoveTime", upperMoves},
                            {"MoveStopMotion", upperMoves},
                            {"ShadowStrength", shadowOn},
                            {"ShadowAngle", shadowOn},
                            {"ShadowDistance", shadowOn},
                            {"ShadowSoftness", shadowOn},
                            {"Wiggle", notUpperCanvasMode},
                            {"Wander", notUpperCanvasMode}},
                           {"SizeStyle", "BigFirst", "TintAmount", "CutFlicker", "BuildIn", "BuildOut", "MoveIn",
                            "MoveOut", "ShadowOn", "CanvasMode"},
                           "Shuffle",
                           "ltPresetsGroup",
                           "Size Style|0|2|1"};
  return s;
}

// Fourteen watched names cover the 36 rules, as many rows share a predicate. The shadow rows use
// dropShadowOn(), which reads DropShadow; the letters panel's shadowOn() reads ShadowOn instead.
const HouseSpec& textHouseSpec() {
  static const HouseSpec s{"text",
                           {"WORDS", "DEDUV", "MOTION", "SETUP"},
                           {{"TypeNest", "Type", 0},
                            {"TextNest", "Text", 0},
                            {"txPresetsGroup", "Presets", 1},
                            {"DeduvNest", "Dorud", 1},
                            {"PlaceNest", "Placement", 3},
                            {"AnimNest", "Animate In / Out", 2},
                            {"TextureNest", "Dorud Texture", 1},
                            {"EdgeNest", "Dorud Edge", 1},
                            {"ShadowNest", "Shadow", 1},
                            {"DimNest", "Dorud Dimensions", 1},
                            {"HandNest", "Handwriting", 0},
                            {"MoveNest", "Movement", 2},
                            {"CanvasNest", "Canvas", 2},
                            {"BoxNest", "Box", 0},
                            {"txSpeedGroup", "Speed", 3}},
                           {{"InkColor", inkColourShown},
                            {"CustomDeduvColor", textCustomColourShown},
                            {"TapeStyle", tapeStyleShown},
                            {"TailSide", tailShown},
                            {"TailPosition", tailShown},
                            {"BuildInLength", buildInLengthShown},
                            {"BuildOutLength", buildOutLengthShown},
                            {"WriteSpeed", writeOnOn},
                            {"WriteDelay", writeOnOn},
                            {"MoveTime", upperMoves},
                            {"MoveStopMotion", upperMoves},
                            {"Edge", ownEdgeOn},
                            {"ShadowStrength", dropShadowOn},
                            {"ShadowAngle", dropShadowOn},
                            {"ShadowDistance", dropShadowOn},
                            {"ShadowBlur", dropShadowOn},
                            {"BoxWidth", boxSizeShown},
                            {"BoxHeight", boxSizeShown},
                            {"FontName", fontNameShown},
                            {"FontStyle", fontNameShown},
                            {"Wiggle", notUpperCanvasMode},
                            {"Wander", notUpperCanvasMode}},
                           {"InkMode", "DeduvColor", "Tape", "Type", "BuildIn", "BuildOut", "WriteOn", "MoveIn",
                            "MoveOut", "OwnEdge", "DropShadow", "BoxSize", "Font", "CanvasMode"},
                           "Variation",
                           "txPresetsGroup",
                           "Ink Color|0|2|0"};
  return s;
}

// An unknown key does not fail: it gets the edgewipe spec, as "edgewipe" itself does by falling
// through to the last return. All four specs are built together on the first call.
const HouseSpec& tearHouseSpec(const std::string& key) {
  static const HouseSpec specs[4] = {tearSpec("edgewipe"), tearSpec("centerpunch"), tearSpec("curtain"),
                                     tearSpec("edgeroll")};
  // These positions must match the order of the array above; swapping two entries there would hand
  // out a spec with the wrong key.
  if (key == "centerpunch") return specs[1];
  if (key == "curtain") return specs[2];
  if (key == "edgeroll") return specs[3];
  return specs[0];
}

// Asks for each spec once, so the first call builds those not built yet. Later calls return a new
// vector with the same pointers, which stay valid because the specs are function statics. The
// order is its own, with emoji last although it is defined second; a new panel has to be added
// here as well.
std::vector<const HouseSpec*> houseSpecsInOrder() {
  return {&elementHouseSpec(),        &backgroundHouseSpec(),   &tearHouseSpec("edgewipe"),
          &tearHouseSpec("centerpunch"), &tearHouseSpec("curtain"), &tearHouseSpec("edgeroll"),
          &canvasMoveHouseSpec(),     &cameraHouseSpec(),       &lettersHouseSpec(),
          &textHouseSpec(),           &emojiHouseSpec()};
}

}  // namespace house
