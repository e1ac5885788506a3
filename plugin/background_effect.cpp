/*
 * Describes, creates and renders an effect that draws a background picture from its controls
 * alone, with no source image. describeBackgroundParams defines the controls by script name and
 * the plugin's constructor fetches handles by the same names, so the two lists of strings have to
 * agree. For each render the plugin samples the controls at the frame's time into a SceneStyle,
 * turns that into a FlatFrame and passes it to renderFlatFrame. The preset table sits beside this
 * path: applying a preset copies its numbers into the ordinary controls, and rendering reads those
 * controls, not the table.
 */
#include "background_effect.h"

#include <array>
#include <cmath>
#include <memory>

#include "clip_prefs.h"
#include "deduv/flat_frame.h"
#include "diagnostics.h"
#include "house/panel.h"
#include "house/params.h"
#include "param_helpers.h"
#include "render_dispatch.h"
#include "scene_base.h"

namespace {

// Tells applyBackgroundPreset how to write a preset number: Choice rounds it to an option index,
// Number stores it as it is, and Red, Green and Blue each replace one channel of an RGB parameter
// and keep the other two.
enum class BackgroundKeyType { Choice, Number, Red, Green, Blue };

// Links one preset value to the parameter that receives it. A colour takes three entries that
// share a param and differ in type, because each entry carries a single number.
struct BackgroundPresetKey {
  const char* key;
  const char* param;
  BackgroundKeyType type;
};

// The order of the rows is a contract with presetValues: value i is written to row i, so 5 is
// lineSpacing here and p.spacing there. Adding, removing or moving a row needs the same change in
// presetValues and, if the number of rows changes, in kBackgroundPresetKeyCount. Too few rows
// would still compile and leave entries whose names are null.
const std::array<BackgroundPresetKey, kBackgroundPresetKeyCount>& backgroundPresetKeys() {
  static const std::array<BackgroundPresetKey, kBackgroundPresetKeyCount> keys = {{
      {"DeduvType", "deduvType", BackgroundKeyType::Choice},
      {"DeduvColorR", "deduvColor", BackgroundKeyType::Red},
      {"DeduvColorG", "deduvColor", BackgroundKeyType::Green},
      {"DeduvColorB", "deduvColor", BackgroundKeyType::Blue},
      {"Lines", "lineKind", BackgroundKeyType::Choice},
      {"LineSpacing", "lineSpacing", BackgroundKeyType::Number},
      {"LineColorR", "lineColor", BackgroundKeyType::Red},
      {"LineColorG", "lineColor", BackgroundKeyType::Green},
      {"LineColorB", "lineColor", BackgroundKeyType::Blue},
      {"LineOpacity", "lineOpacity", BackgroundKeyType::Number},
      {"MarginColorR", "marginColor", BackgroundKeyType::Red},
      {"MarginColorG", "marginColor", BackgroundKeyType::Green},
      {"MarginColorB", "marginColor", BackgroundKeyType::Blue},
      {"DeduvTexture", "deduvTexture", BackgroundKeyType::Choice},
      {"TextureAmount", "textureAmount", BackgroundKeyType::Number},
      {"Vignette", "vignette", BackgroundKeyType::Number},
      {"VignetteSoftness", "vignetteSoftness", BackgroundKeyType::Number},
      {"Dust", "dust", BackgroundKeyType::Number},
      {"Scratches", "scratches", BackgroundKeyType::Number},
      {"Stains", "stains", BackgroundKeyType::Number},
      {"Mottle", "mottle", BackgroundKeyType::Number},
  }};
  return keys;
}

struct Preset {
  const char* name;
  double type;
  double colour[3];
  double lines, spacing;
  double lineColour[3];
  double lineOpacity, texture, textureAmount, vignette, softness, dust, scratches, stains, mottle;
};

// Level 15 of 255 as a fraction, about 0.059. Using it for all three channels gives a neutral dark
// grey.
constexpr double kCharcoal = 15.0 / 255.0;

// Rows are filled by position, so a number left out shifts the ones after it without an error. Row
// 0, "Plain", repeats the defaults set in describeBackgroundParams, so applying it puts these
// controls back to their starting values. Movement, zoom, blur, flicker, canvas mode and draft
// have no column and keep the user's settings when a preset is applied.
const std::array<Preset, kBackgroundPresetCount> kPresets = {{
    {"Plain", 0, {1, 1, 1}, 0, 0.08333, {0.45, 0.62, 0.86}, 0.8, 1, 0, 0, 0.5, 0, 0, 0, 0},
    {"School Notebook", 0, {1, 1, 1}, 2, 0.08333, {0.45, 0.62, 0.86}, 0.8, 1, 0.15, 0.3, 0.8, 0.05, 0, 0, 0},
    {"Graph Dorud", 0, {1, 1, 1}, 5, 0.05, {0.55, 0.75, 0.92}, 0.8, 1, 0.15, 0.3, 0.8, 0.05, 0, 0, 0},
    {"Engineering Dorud", 0, {0.88, 0.96, 0.86}, 5, 0.05, {0.3, 0.62, 0.42}, 0.8, 1, 0.15, 0.35, 0.8, 0.05, 0, 0, 0},
    {"Legal Pad", 0, {1, 0.94, 0.58}, 6, 0.102, {0.4, 0.58, 0.84}, 0.8, 1, 0.2, 0.35, 0.8, 0.05, 0, 0, 0},
    {"Sticky Note", 0, {1, 0.92, 0.42}, 0, 0.08333, {0.45, 0.62, 0.86}, 0.8, 1, 0.2, 0.35, 0.7, 0.05, 0, 0, 0},
    {"Index Card", 2, {1, 1, 1}, 7, 0.08333, {0.45, 0.62, 0.86}, 0.8, 1, 0.15, 0.3, 0.8, 0.05, 0, 0, 0},
    {"Dot-Grid Journal", 0, {0.97, 0.95, 0.89}, 4, 0.05, {0.5, 0.5, 0.5}, 0.8, 1, 0.15, 0.35, 0.8, 0.05, 0, 0, 0},
    {"Handwriting Practice", 0, {1, 1, 1}, 8, 0.08333, {0.4, 0.55, 0.85}, 0.85, 1, 0.15, 0.3, 0.8, 0.05, 0, 0, 0},
    {"Music Dorud", 0, {0.99, 0.97, 0.92}, 9, 0.06, {0.25, 0.25, 0.25}, 0.9, 1, 0.15, 0.35, 0.8, 0.05, 0, 0, 0},
    {"Kraft Notes", 6, {1, 1, 1}, 1, 0.08333, {0.22, 0.16, 0.1}, 0.7, 1, 0.3, 0.45, 0.8, 0.1, 0, 0, 0},
    {"Plain Kraft", 6, {1, 1, 1}, 0, 0.08333, {0.45, 0.62, 0.86}, 0.8, 1, 0.6, 0.45, 0.8, 0.1, 0, 0, 0},
    {"Blueprint", 0, {0.446, 0.658, 0.933}, 10, 0.0253, {0.63, 0.78, 0.96}, 0.66, 1, 0.15, 0.7, 1, 0.05, 0, 0, 0.29},
    {"Greenprint", 0, {0.279, 0.762, 0.5}, 10, 0.0253, {0.53, 0.85, 0.67}, 0.66, 1, 0.15, 0.7, 1, 0.05, 0, 0, 0.29},
    {"Pink Grid", 0, {0.938, 0.517, 0.875}, 10, 0.0253, {0.96, 0.69, 0.94}, 0.66, 1, 0.15, 0.7, 1, 0.05, 0, 0, 0.29},
    {"Bold Yellow", 0, {1, 0.8, 0.1}, 10, 0.0253, {1, 0.93, 0.55}, 0.6, 1, 0.15, 0.6, 1, 0.05, 0, 0, 0.29},
    {"Chalkboard", 0, {0.13, 0.2, 0.17}, 3, 0.08333, {0.92, 0.92, 0.86}, 0.3, 2, 0.35, 0.6, 0.9, 0, 0.25, 0, 0},
    {"Midnight", 0, {0.1, 0.13, 0.32}, 4, 0.05, {0.35, 0.85, 0.95}, 0.85, 1, 0.15, 0.6, 0.9, 0, 0, 0, 0},
    {"Charcoal", 0, {kCharcoal, kCharcoal, kCharcoal}, 0, 0.08333, {0.92, 0.92, 0.86}, 0.3, 2, 0.252, 0.6, 0.9,
     0.417, 0.417, 0.181, 0},
    {"Tangerine", 0, {1, 0.55, 0.16}, 3, 0.04, {1, 0.93, 0.8}, 0.55, 1, 0.15, 0.5, 0.9, 0.05, 0, 0, 0},
    {"Mint", 0, {0.66, 0.93, 0.8}, 1, 0.08333, {1, 1, 1}, 0.7, 1, 0.15, 0.45, 0.9, 0.05, 0, 0, 0},
}};

// The preset's 21 values in key order; the margin colour is the same in every row.
std::array<double, kBackgroundPresetKeyCount> presetValues(const Preset& p) {
  // Slots 10 to 12 hold the fixed margin colour 0.86, 0.36, 0.36, the same as the default of
  // marginColor. Applying any preset therefore also resets a margin colour the user has changed.
  return {p.type,          p.colour[0],   p.colour[1],   p.colour[2],   p.lines,     p.spacing,
          p.lineColour[0], p.lineColour[1], p.lineColour[2], p.lineOpacity, 0.86,        0.36,
          0.36,            p.texture,     p.textureAmount, p.vignette,  p.softness,  p.dust,
          p.scratches,     p.stains,      p.mottle};
}

// Takes its common behaviour from SceneBase but builds its picture by its own route: render leads
// to renderBackground, which uses readStyle. The scene, status text and overlay hooks are
// overridden with empty answers.
class BackgroundPlugin : public SceneBase {
 public:
  // The parameter pointers have no initial value, so each one that readStyle uses must be fetched
  // here. A new control needs four matching edits: its definition, a field, a fetch in this
  // constructor and a line in readStyle.
  explicit BackgroundPlugin(OfxImageEffectHandle handle) : SceneBase(handle, 2) {
    liveInstanceCounts().b.fetch_add(1);
    diagLog("create background context=%d", static_cast<int>(getContext()));
    outputClip_ = fetchClip(kOfxImageEffectOutputClipName);
    deduvColor_ = fetchRGBParam("deduvColor");
    lineColor_ = fetchRGBParam("lineColor");
    marginColor_ = fetchRGBParam("marginColor");
    textureAmount_ = fetchDoubleParam("textureAmount");
    mottle_ = fetchDoubleParam("mottle");
    lineOpacity_ = fetchDoubleParam("lineOpacity");
    vignette_ = fetchDoubleParam("vignette");
    vignetteSoftness_ = fetchDoubleParam("vignetteSoftness");
    stopMotion_ = fetchDoubleParam("stopMotion");
    wiggle_ = fetchDoubleParam("wiggle");
    wander_ = fetchDoubleParam("wander");
    zoom_ = fetchDoubleParam("zoom");
    lineSpacing_ = fetchDoubleParam("lineSpacing");
    stains_ = fetchDoubleParam("stains");
    scratches_ = fetchDoubleParam("scratches");
    dust_ = fetchDoubleParam("dust");
    backgroundBlur_ = fetchDoubleParam("backgroundBlur");
    grainBoil_ = fetchDoubleParam("grainBoil");
    canvasMode_ = fetchBooleanParam("canvasMode");
    draft_ = fetchBooleanParam("draft");
    deduvType_ = fetchChoiceParam("deduvType");
    lineKind_ = fetchChoiceParam("lineKind");
    deduvTexture_ = fetchChoiceParam("deduvTexture");
    textureFlicker_ = fetchIntParam("textureFlicker");
    house_.attach();
  }

  // Balances the fetch_add in the constructor, so the counter follows the number of living
  // instances.
  ~BackgroundPlugin() override { liveInstanceCounts().b.fetch_sub(1); }

  // Returns an empty frame because the sheet does not come through this hook; renderBackground
  // makes its own frame from the style.
  deduv::FlatFrame buildScene(double, int) override { return deduv::FlatFrame{}; }
  std::string statusText(int) override { return std::string(); }
  bool overlayActive(const OFX::InteractArgs&) override { return false; }

  void render(const OFX::RenderArguments& args) override {
    timedRender("background", args, [&] { renderBackground(args); });
  }

  // With no source clip to copy an extent from, the picture covers the project: an offset of 0,0
  // and a size of 1920 by 1080 gives 0,0,1920,1080. If the host cannot supply the size or offset,
  // rod is left untouched and false tells the host to use its default region.
  bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) override {
    try {
      const OfxPointD size = getProjectSize();
      const OfxPointD offset = getProjectOffset();
      rod = {offset.x, offset.y, offset.x + size.x, offset.y + size.y};
    } catch (...) {
      diagLog("rod background t=%.1f: project size unknown", args.time);
      return false;
    }
    diagLog("rod background t=%.1f %.0f,%.0f,%.0f,%.0f", args.time, rod.x1, rod.y1, rod.x2, rod.y2);
    return true;
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::Opaque, *this, prefs);
  }

  // The house sees each change first and receives applyBackgroundPreset as a callback. When
  // house_.changedParam returns true the method ends there; the frame hold is cleared only for the
  // remaining changes.
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    if (house_.changedParam(args, name, [&] { return applyBackgroundPreset(args, name); })) return;
    frameHold().clear();
  }

  // Samples the controls at the same time t, so animated ones agree with each other within a
  // frame. Nothing is kept between calls, and a SceneStyle field not assigned here keeps its own
  // default.
  deduv::SceneStyle readStyle(double t) const {
    deduv::SceneStyle s;
    const OfxRGBColourD c = deduvColor_->getValueAtTime(t);
    s.deduvColor = {c.r, c.g, c.b};
    s.textureAmount = textureAmount_->getValueAtTime(t);
    s.mottle = mottle_->getValueAtTime(t);
    s.lineOpacity = lineOpacity_->getValueAtTime(t);
    s.vignette = vignette_->getValueAtTime(t);
    s.vignetteSoftness = vignetteSoftness_->getValueAtTime(t);
    s.stopMotion = stopMotion_->getValueAtTime(t);
    s.wiggle = wiggle_->getValueAtTime(t);
    s.wander = wander_->getValueAtTime(t);
    s.zoom = zoom_->getValueAtTime(t);
    s.canvasMode = canvasMode_->getValueAtTime(t);
    s.draft = draft_->getValueAtTime(t);
    s.deduvType = deduvType_->getValueAtTime(t);
    s.lineKind = lineKind_->getValueAtTime(t);
    // Fixed off, not read from a control. The line pattern travels in lineKind instead, where 0
    // means none, and the hidden "lines" parameter is not consulted.
    s.ruled = false;
    s.lineSpacing = lineSpacing_->getValueAtTime(t);
    const OfxRGBColourD lc = lineColor_->getValueAtTime(t);
    s.lineColor = {lc.r, lc.g, lc.b};
    // Also fixed: the page offers a margin colour but no switch for the margin itself.
    s.margin = true;
    const OfxRGBColourD mc = marginColor_->getValueAtTime(t);
    s.marginColor = {mc.r, mc.g, mc.b};
    s.deduvTexture = deduvTexture_->getValueAtTime(t);
    s.textureFlicker = static_cast<double>(textureFlicker_->getValueAtTime(t));
    s.stains = stains_->getValueAtTime(t);
    s.scratches = scratches_->getValueAtTime(t);
    s.dust = dust_->getValueAtTime(t);
    s.backgroundBlur = backgroundBlur_->getValueAtTime(t);
    s.grainBoil = grainBoil_->getValueAtTime(t);
    s.fromBackground = true;
    return s;
  }

 private:
  // The result says whether the change belonged to the Apply Preset button, not whether anything
  // was written. A change not made by the user and an index outside the table both return true and
  // leave the controls alone.
  bool applyBackgroundPreset(const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (name != "applyPreset") return false;
    // Only a press by the user may overwrite the controls; changes reported for other reasons,
    // such as a write by the plug-in or a move in time, stop here.
    if (args.reason != OFX::eChangeUserEdit) return true;
    const int index = fetchChoiceParam("deduvPreset")->getValueAtTime(args.time);
    // Guards the table lookup below. The valid positions are 0 to 20, so 21 is already one past
    // the last row.
    if (index < 0 || index >= kBackgroundPresetCount) return true;
    const std::array<double, kBackgroundPresetKeyCount> values = presetValues(kPresets[index]);
    // The edit block groups the many writes into one undo step, as the button's hint promises. If
    // the host refuses it, the exception is dropped so that the preset is still applied, just
    // without the grouping.
    try {
      beginEditBlock("Apply Preset");
    } catch (...) {
    }
    const auto& keys = backgroundPresetKeys();
    for (int i = 0; i < kBackgroundPresetKeyCount; ++i) {
      const BackgroundPresetKey& k = keys[i];
      const double v = values[i];
      switch (k.type) {
        case BackgroundKeyType::Choice:
          // Adding 0.5 before floor rounds to the nearest option: 2.0 becomes floor(2.5) = 2, and
          // a value of 1.9999 would also give 2, where a bare cast would cut it to 1.
          fetchChoiceParam(k.param)->setValue(static_cast<int>(std::floor(v + 0.5)));
          break;
        case BackgroundKeyType::Number:
          fetchDoubleParam(k.param)->setValue(v);
          break;
        default: {
          OFX::RGBParam* p = fetchRGBParam(k.param);
          // Reads the present colour so that the other two channels survive the write. Over three
          // rows, "Legal Pad" turns white 1,1,1 into 1,1,1, then 1,0.94,1, then 1,0.94,0.58, each
          // step building on the one before.
          OfxRGBColourD c = p->getValue();
          (k.type == BackgroundKeyType::Red ? c.r : k.type == BackgroundKeyType::Green ? c.g : c.b) = v;
          p->setValue(c.r, c.g, c.b);
        }
      }
    }
    try {
      // A failure to close the block is ignored as well: by now the values are set, and the block
      // may never have been opened.
      endEditBlock();
    } catch (...) {
    }
    return true;
  }

  // Problems with the output image are reported by throwing a status. The unique_ptr releases the
  // host image on those exits as well as on the normal one.
  void renderBackground(const OFX::RenderArguments& args) {
    std::unique_ptr<OFX::Image> out(outputClip_->fetchImage(args.time));
    if (!out) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(out.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");
    deduv::FlatFrame flat = deduv::backgroundFlatFrame(readStyle(args.time));
    renderFlatFrame(*this, args, *out, flat, 0, -1e30);
  }

  // These point to parameters owned by the effect's parameter set, so the destructor does not
  // delete them.
  OFX::RGBParam *deduvColor_, *lineColor_, *marginColor_;
  OFX::DoubleParam *textureAmount_, *mottle_, *lineOpacity_, *vignette_, *vignetteSoftness_, *stopMotion_, *wiggle_,
      *wander_, *zoom_, *lineSpacing_, *stains_, *scratches_, *dust_, *backgroundBlur_, *grainBoil_;
  OFX::BooleanParam *canvasMode_, *draft_;
  OFX::ChoiceParam *deduvType_, *lineKind_, *deduvTexture_;
  OFX::IntParam* textureFlicker_;
  // Constructed before the constructor's body runs, while the pointers above are still unset.
  // attach() is called at the end of that body, once they have been fetched.
  house::HouseInstance house_{*this, house::backgroundHouseSpec(), &house::backgroundPresetStore()};
};

}  // namespace

// Any index outside the table gives an empty string, not null, so the result can be printed or
// compared directly. The names are string literals and must not be freed.
const char* backgroundPresetName(int index) {
  return index >= 0 && index < kBackgroundPresetCount ? kPresets[index].name : "";
}

// The support library takes over the new instance and deletes it when the host destroys the
// effect.
OFX::ImageEffect* createBackgroundInstance(OfxImageEffectHandle handle) { return new BackgroundPlugin(handle); }

// Script names identify the controls in saved projects and in the constructor's fetches, so
// changing one breaks both. Labels and hints can be reworded freely.
void describeBackgroundParams(OFX::ImageEffectDescriptor& desc) {
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  PageScope scope{desc, page};
  house::defineHouseHeaderParams(desc, page, house::backgroundHouseSpec());

  scope.group = scope.addGroup("bgPresetsGroup", "Presets");
  {
    OFX::ChoiceParamDescriptor* p = desc.defineChoiceParam("deduvPreset");
    setAllLabels(*p, "Dorud Preset");
    p->setScriptName("deduvPreset");
    // Options are added in table order, which makes the chosen option index equal to the row that
    // applyBackgroundPreset looks up.
    for (int i = 0; i < kBackgroundPresetCount; ++i) p->appendOption(kPresets[i].name);
    p->setDefault(0);
    p->setHint("A deduv. Press Apply Preset to set its deduv type, colour, lines, texture, vignette and "
               "imperfections.");
    p->setParent(*scope.group);
    page->addChild(*p);
  }
  scope.addButton("applyPreset", "Apply Preset", "Sets the chosen preset's controls (one undo step).");
  house::defineMyPresetParams(desc, page, scope.group, true, "this deduv");

  auto* deduv = scope.addGroup("bgDeduvGroup", "Dorud");
  scope.addRgb("deduvColor", "Dorud Color", 1, 1, 1, deduv);
  defineChoiceParam(desc, page, "deduvType", "Dorud Type",
                    {"White", "Canvas", "Card Stock", "Construction Dorud", "Copy Dorud 1", "Copy Dorud 2", "Kraft",
                     "Heavy Brown"},
                    0, "")
      ->setParent(*deduv);
  defineChoiceParam(desc, page, "lineKind", "Lines",
                    {"None", "Ruled", "Blue-lined", "Grid", "Dot Grid", "Graph (bold every 5)", "Double Margin",
                     "Header Line", "Handwriting", "Music Staff", "Graph (bold every 10)"},
                    0, "")
      ->setParent(*deduv);
  // The limits are 0.002 to 10, while the slider covers only 0.01 to 0.2; values beyond the slider
  // can still be typed. The lower limit keeps the spacing above zero.
  auto* spacing = defineDoubleParam(desc, page, "lineSpacing", "Line Spacing", 0.08333, 0.002, 10, "");
  spacing->setDisplayRange(0.01, 0.2);
  spacing->setParent(*deduv);
  scope.addRgb("lineColor", "Line Color", 0.45, 0.62, 0.86, deduv);
  defineDoubleParam(desc, page, "lineOpacity", "Line Opacity", 0.8, 0, 1, "")->setParent(*deduv);
  scope.addRgb("marginColor", "Margin Color", 0.86, 0.36, 0.36, deduv);
  // Retired: kept so old projects load, never shown or read.
  defineBoolParam(desc, nullptr, "lines", "Lines (old)", false, "")->setIsSecret(true);

  auto* texture = scope.addGroup("bgTextureGroup", "Dorud Texture");
  defineChoiceParam(desc, page, "deduvTexture", "Dorud Texture", {"Crinkled 1", "Crinkled 2", "Crinkled 3"}, 1, "")
      ->setParent(*texture);
  defineDoubleParam(desc, page, "textureAmount", "Texture Amount", 0, 0, 2, "")->setParent(*texture);
  defineIntParam(desc, page, "textureFlicker", "Texture Flicker", 0, 0, 24,
                 "How often the crinkle texture changes: the number of frames between changes (measured at 24 fps; "
                 "same speed at any frame rate). 0 = it never changes.")
      ->setParent(*texture);
  defineDoubleParam(desc, page, "mottle", "Mottle", 0, 0, 1, "")->setParent(*texture);

  auto* wear = scope.addGroup("bgImperfectionsGroup", "Imperfections");
  for (const char* name : {"stains", "scratches", "dust"}) {
    std::string label = name;
    // Makes the label from the script name by raising its first letter: 's' - 'a' + 'A' is 'S', so
    // "stains" shows as "Stains". This holds only for names that begin with a plain lowercase
    // letter.
    label[0] = static_cast<char>(label[0] - 'a' + 'A');
    defineDoubleParam(desc, page, name, label, 0, 0, 1, "")->setParent(*wear);
  }

  auto* screen = scope.addGroup("bgScreenGroup", "Screen");
  defineDoubleParam(desc, page, "vignette", "Vignette", 0, 0, 1, "")->setParent(*screen);
  defineDoubleParam(desc, page, "vignetteSoftness", "Vignette Softness", 0.5, 0, 1, "")->setParent(*screen);
  auto* blur = defineDoubleParam(desc, page, "backgroundBlur", "Background Blur", 0, 0, 1000, "");
  blur->setDisplayRange(0, 20);
  blur->setParent(*screen);

  auto* movement = scope.addGroup("bgMovementGroup", "Movement");
  // Defined as a double because the constructor fetches it with fetchDoubleParam. The increment of
  // 1 and zero digits below make it step and display as a whole number of frames.
  auto* stop = defineDoubleParam(desc, page, "stopMotion", "Stop Motion", 5, 0, 1000,
                                 "Frames held; higher = choppier. How many frames the wiggle, wander and grain boil "
                                 "hold each position (measured at 24 fps; same speed at any frame rate). 0 = a new "
                                 "position 24 times a second.");
  stop->setDisplayRange(0, 30);
  stop->setIncrement(1);
  stop->setDigits(0);
  stop->setParent(*movement);
  auto* wiggle = defineDoubleParam(desc, page, "wiggle", "Wiggle", 2, 0, 1000, "");
  wiggle->setDisplayRange(0, 5);
  wiggle->setParent(*movement);
  auto* wander = defineDoubleParam(desc, page, "wander", "Wander", 0.1, 0, 1000, "");
  wander->setDisplayRange(0, 0.2);
  wander->setParent(*movement);
  auto* boil = defineDoubleParam(desc, page, "grainBoil", "Grain Boil", 0, 0, 10, "");
  boil->setDisplayRange(0, 1);
  boil->setParent(*movement);

  auto* canvas = scope.addGroup("bgCanvasGroup", "Canvas");
  // The lower limit of 0.01 keeps the zoom above zero. The slider runs from a quarter to four
  // times, equally far from 1 in both directions as a ratio.
  auto* zoom = defineDoubleParam(desc, page, "zoom", "Zoom", 1, 0.01, 100, "");
  zoom->setDisplayRange(0.25, 4);
  zoom->setParent(*canvas);
  defineBoolParam(desc, page, "canvasMode", "Canvas Mode", false,
                  "Seamless deduv for Canvas Moves. The Vellora Camera adds the vignette and wiggle.")
      ->setParent(*canvas);

  auto* speed = scope.addGroup("bgSpeedGroup", "Speed");
  defineBoolParam(desc, page, "draft", "Draft (fast preview)", false,
                  "Draft: a fast preview while you build the scene. Shows the deduv as a flat sheet of its own colour "
                  "(lines and margin kept) and skips the deduv texture, the crinkle relief, stains / scratches / dust "
                  "/ mottle and the background blur; timing is unchanged. Untick before you export.")
      ->setParent(*speed);
  house::defineHouseFooterParams(desc, page, house::backgroundHouseSpec().pageCount());
}
