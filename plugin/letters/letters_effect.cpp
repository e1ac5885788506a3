// Vellora Letters: the parameter page, the instance and its render, which
// plans the word and draws it on the CPU (or hands it to the GPU backend).
#include "letters/letters_effect.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "assets/letters.h"
#include "assets/letters_gpu.h"
#include "assets/letters_render.h"
#include "clip_prefs.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "gpu/cuda_services.h"
#include "house/panel.h"
#include "house/params.h"
#include "param_helpers.h"
#include "registry.h"
#include "render_dispatch.h"

namespace {

const char* const kLetterBools[] = {"Draft",   "BigFirst", "BW",       "CutFlicker",
                                    "BuildIn", "BuildOut", "ShadowOn", "CanvasMode"};
const char* const kLetterDoubles[] = {
    "Size",           "SizeVar",        "BulgeCentre", "FirstSize",   "LetterSpacing",  "WordSpacing",
    "PosX",           "PosY",           "Mess",        "TintAmount",  "Stagger",        "Bounce",
    "MoveTime",       "TextureAmount",  "Grain",       "TextureSize", "ShadowStrength", "ShadowAngle",
    "ShadowDistance", "ShadowSoftness", "Wiggle",      "Wander",      "Jitter"};
const char* const kLetterInts[] = {"Shuffle",        "RouletteSpeed",  "PopHold",
                                   "MoveStopMotion", "TextureFlicker", "FrameRepeat"};
const char* const kLetterChoices[] = {"SizeStyle", "LineUp", "MoveIn", "MoveOut", "DeduvTexture"};

class LettersPlugin : public OFX::ImageEffect {
 public:
  explicit LettersPlugin(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {
    liveInstanceCounts().m.fetch_add(1);
    locateResources();
    output_ = fetchClip(kOfxImageEffectOutputClipName);
    text_ = fetchStringParam("LetterText");
    tint_ = fetchRGBParam("Tint");
    for (const char* n : kLetterBools) bools_[n] = fetchBooleanParam(n);
    for (const char* n : kLetterDoubles) doubles_[n] = fetchDoubleParam(n);
    for (const char* n : kLetterInts) ints_[n] = fetchIntParam(n);
    for (const char* n : kLetterChoices) choices_[n] = fetchChoiceParam(n);
    house_.attach();
  }
  ~LettersPlugin() override { liveInstanceCounts().m.fetch_sub(1); }

  void render(const OFX::RenderArguments& args) override {
    timedRender("letters", args, [&] { renderLetters(args); });
  }

  // The house (page switching, My Preset) is the only reaction of this effect.
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    house_.changedParam(args, name);
  }

  bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments&, OfxRectD& rod) override {
    return projectRegionOfDefinition(*this, rod);
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::RgbaPremultiplied, *this, prefs);
  }

  assets::LettersSettings readLettersSettings(double t) const {
    assets::LettersSettings s;
    text_->getValueAtTime(t, s.text);
    auto b = [&](const char* n) { return bools_.at(n)->getValueAtTime(t); };
    auto d = [&](const char* n) { return doubles_.at(n)->getValueAtTime(t); };
    auto i = [&](const char* n) { return ints_.at(n)->getValueAtTime(t); };
    auto c = [&](const char* n) { return choices_.at(n)->getValueAtTime(t); };
    s.draft = b("Draft");
    s.bigFirst = b("BigFirst");
    s.blackWhite = b("BW");
    s.cutFlicker = b("CutFlicker");
    s.buildIn = b("BuildIn");
    s.buildOut = b("BuildOut");
    s.shadowOn = b("ShadowOn");
    s.canvasMode = b("CanvasMode");
    s.size = d("Size");
    s.sizeVariation = d("SizeVar");
    s.bulgeCentre = d("BulgeCentre");
    s.firstSize = d("FirstSize");
    s.letterSpacing = d("LetterSpacing");
    s.wordSpacing = d("WordSpacing");
    s.posX = d("PosX");
    s.posY = d("PosY");
    s.mess = d("Mess");
    s.tintAmount = d("TintAmount");
    s.stagger = d("Stagger");
    s.bounce = d("Bounce");
    s.moveTime = d("MoveTime");
    s.textureAmount = d("TextureAmount");
    s.grain = d("Grain");
    s.textureSize = d("TextureSize");
    s.shadowStrength = d("ShadowStrength");
    s.shadowAngle = d("ShadowAngle");
    s.shadowDistance = d("ShadowDistance");
    s.shadowSoftness = d("ShadowSoftness");
    s.wiggle = d("Wiggle");
    s.wander = d("Wander");
    s.jitter = d("Jitter");
    s.shuffle = i("Shuffle");
    s.rouletteSpeed = i("RouletteSpeed");
    s.popHold = i("PopHold");
    s.moveStopMotion = i("MoveStopMotion");
    s.textureFlicker = i("TextureFlicker");
    s.frameRepeat = i("FrameRepeat");
    s.sizeStyle = c("SizeStyle");
    s.lineUp = c("LineUp");
    s.moveIn = c("MoveIn");
    s.moveOut = c("MoveOut");
    s.deduvTexture = c("DeduvTexture");
    const OfxRGBColourD tint = tint_->getValueAtTime(t);
    s.tint[0] = tint.r;
    s.tint[1] = tint.g;
    s.tint[2] = tint.b;
    return s;
  }

 private:
  void renderLetters(const OFX::RenderArguments& args) {
    const double t = args.time;
    GeneratorOutput g = fetchGeneratorOutput(this, "letters", output_, args);
    const std::unique_ptr<OFX::Image> out = std::move(g.image);
    const double start = g.start, duration = g.duration, fps = g.fps;
    const int width = g.width, height = g.height;
    const assets::LettersSettings settings = readLettersSettings(t);
    const assets::LettersPlan plan = assets::planLetters(settings, t - start, duration, fps, width, height);
    if (!plan.error.empty()) diagLog("letters: %s", plan.error.c_str());

    const OfxRectI bounds = out->getBounds();
    deduv::ImageWindow view;
    view.pixels = static_cast<float*>(out->getPixelData());
    view.x0 = bounds.x1;
    view.y0 = bounds.y1;
    view.x1 = bounds.x2;
    view.y1 = bounds.y2;
    view.stride = out->getRowBytes() / 4;
    assets::LettersWindow window{std::max(bounds.x1, args.renderWindow.x1), std::max(bounds.y1, args.renderWindow.y1),
                                 std::min(bounds.x2, args.renderWindow.x2), std::min(bounds.y2, args.renderWindow.y2)};
    if (debugSwitches().diag)
      diagLog("letters t=%.2f local=%.2f source=%.0f end=%.0f fps=%.3f %dx%d cuda=%d", t, t - start, plan.sourceFrame,
              duration, fps, width, height, args.isEnabledCudaRender ? 1 : 0);

    if (args.isEnabledCudaRender) {
      countRender(10);
      const bool sync = debugSwitches().wait || !args.pCudaStream;
      // One set of device buffers for every letters instance, never freed.
      static deduv::cu::LettersDeviceCache* const deviceCache = new deduv::cu::LettersDeviceCache;
      if (!deduv::cu::launchLetters(args.pCudaStream, plan, *deviceCache, view.pixels, view.desc(), window, sync)) {
        const std::string error = deduv::cu::lastError();
        diagLog("letters cuda failed: %s", error.c_str());
        throw OFX::Exception::Suite(kOfxStatFailed, "letters cuda failed: " + error);
      }
      return;
    }
    countRender(8);
    std::lock_guard<std::mutex> lock(mutex_);
    assets::renderLettersCpu(plan, view, window, cache_, deduv::workerPool());
  }

  OFX::Clip* output_ = nullptr;
  OFX::StringParam* text_ = nullptr;
  OFX::RGBParam* tint_ = nullptr;
  std::map<std::string, OFX::BooleanParam*> bools_;
  std::map<std::string, OFX::DoubleParam*> doubles_;
  std::map<std::string, OFX::IntParam*> ints_;
  std::map<std::string, OFX::ChoiceParam*> choices_;
  std::mutex mutex_;
  assets::LettersCache cache_;
  house::HouseInstance house_{*this, house::lettersHouseSpec(), &house::lettersPresetStore()};
};

}  // namespace

OFX::ImageEffect* createLettersInstance(OfxImageEffectHandle handle) { return new LettersPlugin(handle); }

void describeLettersParams(OFX::ImageEffectDescriptor& desc) {
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  PageScope scope{desc, page};
  house::defineHouseHeaderParams(desc, page, house::lettersHouseSpec());

  scope.addCurrentGroup("TextNest", "Text");
  scope.addText("LetterText", "Text (up to 20 char.)", "VELLORA LETTERS", "")->setAnimates(false);

  scope.addCurrentGroup("SizeNest", "Size");
  addDoubleRow(scope, {"Size", "Size", 0.22, 0.001, 5, 0.02, 0.6, nullptr});
  addChoiceRow(scope, "SizeStyle", "Size Style", {"Even", "Random", "Bulge", "Grow", "Shrink"}, 1);
  addDoubleRow(scope, {"SizeVar", "Size Variation", 0.3, 0, 1, 0, 1, nullptr});
  addDoubleRow(scope, {"BulgeCentre", "Bulge Centre", 0.5, 0, 1, 0, 1, nullptr});
  addBoolRow(scope, "BigFirst", "Big First Letters", false);
  addDoubleRow(scope, {"FirstSize", "First Letter Size", 1.5, 0.1, 10, 1, 3, nullptr});
  addChoiceRow(scope, "LineUp", "Line Up", {"Baseline", "Centre", "Jumble"}, 0);

  scope.addCurrentGroup("SpacingNest", "Spacing");
  addDoubleRow(scope, {"LetterSpacing", "Letter Spacing", 0, -0.8, 5, -0.3, 1, nullptr});
  addDoubleRow(scope, {"WordSpacing", "Word Spacing", 0.6, 0, 10, 0, 2, nullptr});

  scope.addCurrentGroup("LayoutNest", "Layout");
  addDoubleRow(scope, {"PosX", "Position X", 0.5, -1e9, 1e9, 0, 1, nullptr});
  addDoubleRow(scope, {"PosY", "Position Y", 0.5, -1e9, 1e9, 0, 1, nullptr});
  addIntRow(scope, {"Shuffle", "Shuffle", 0, 0, 1000000, 0, 50, nullptr});
  addDoubleRow(scope, {"Mess", "Mess (tilt + up/down)", 0.5, 0, 5, 0, 1, nullptr});

  scope.addCurrentGroup("ltPresetsGroup", "Presets");
  house::defineMyPresetParams(desc, page, scope.group, true, "these letters' look and movement");

  scope.addCurrentGroup("LookNest", "Look");
  addBoolRow(scope, "BW", "Black & White", false);
  addDoubleRow(scope, {"TintAmount", "Tint Amount", 0, 0, 1, 0, 1, nullptr});
  scope.addRgb("Tint", "Tint", 0.62, 0.08, 0.1);

  scope.addCurrentGroup("RouletteNest", "Letter Roulette");
  addBoolRow(scope, "CutFlicker", "Letter Roulette", false,
          "Each letter keeps swapping to another of its magazine cutouts, like stop motion. Roulette Speed sets how "
          "fast.");
  addIntRow(scope, {"RouletteSpeed", "Roulette Speed", 7, 1, 8, 1, 8,
                 "How fast the letters swap, 1-8 (higher = faster): each letter swaps every (9 - speed) Frame Repeat "
                 "steps, the letters staggered by whole steps. At 8 every letter changes every step."});

  scope.addCurrentGroup("BuildNest", "Animate In / Out");
  addBoolRow(scope, "BuildIn", "Build In (Pop)", false);
  addDoubleRow(scope, {"Stagger", "Stagger (max frames)", 3, 0, 1000, 0, 12,
                    "The most frames between one letter's pop and the next (measured at 24 fps; same speed at any "
                    "frame rate)."});
  addDoubleRow(scope, {"Bounce", "Bounce", 0.6, 0, 5, 0, 1.5, nullptr});
  addBoolRow(scope, "BuildOut", "Build Out (reverse)", false);
  addIntRow(scope, {"PopHold", "Pop Stop Motion (frames held)", 2, 1, 100, 1, 12,
                 "How many frames each pose of the pop is held (measured at 24 fps; same speed at any frame rate)."});
  addMoveInOutRows(scope);

  scope.addCurrentGroup("TexNest", "Dorud Texture");
  addCrinkleTextureRow(scope, 8);
  addDoubleRow(scope, {"TextureAmount", "Texture Amount", 1.5, 0, 3, 0, 3, nullptr});
  addDoubleRow(scope, {"Grain", "Grain", 0.3, 0, 2, 0, 2, "Adds fine deduv grain, the same on every crinkle. 0 = none."});
  addDoubleRow(scope, {"TextureSize", "Texture Size", 1.5, 1, 3, 1, 3,
                    "Makes the crinkles bigger, with fewer creases, as if the deduv were a smaller sheet. 1 = finest, "
                    "1.5 = the default, 3 = three times as big as 1."});
  addIntRow(scope, {"TextureFlicker", "Texture Flicker", 8, 0, 24, 0, 24,
                 "How often the crinkle texture changes: the number of frames between changes (measured at 24 fps; "
                 "same speed at any frame rate). 0 = it never changes."});

  scope.addCurrentGroup("ShadowNest", "Shadow");
  addBoolRow(scope, "ShadowOn", "Drop Shadow", true);
  addDoubleRow(scope, {"ShadowStrength", "Shadow Strength", 0.6, 0, 1, 0, 1, nullptr});
  addDoubleRow(scope, {"ShadowAngle", "Shadow Angle", -60, -360, 360, -180, 180, nullptr});
  addDoubleRow(scope, {"ShadowDistance", "Shadow Distance", 0.008, 0, 1, 0, 0.05, nullptr});
  addDoubleRow(scope, {"ShadowSoftness", "Shadow Blur", 0.006, 0, 1, 0, 0.05, nullptr});

  scope.addCurrentGroup("MoveNest", "Movement");
  addDoubleRow(scope, {"Wiggle", "Wiggle", 2, 0, 1e9, 0, 5, nullptr});
  addDoubleRow(scope, {"Wander", "Wander", 0.1, 0, 1e9, 0, 0.2, nullptr});
  addIntRow(scope, {"FrameRepeat", "Frame Repeat", 5, 1, 1000, 1, 30, nullptr});
  addDoubleRow(scope, {"Jitter", "Letter Jitter", 0.5, 0, 1e9, 0, 2, nullptr});

  scope.addCurrentGroup("CanvasNest", "Canvas");
  addBoolRow(scope, "CanvasMode", "Canvas Mode", false,
          "Turns off this clip's wiggle and wander. The Vellora Camera adds movement to your scene instead.");

  scope.addCurrentGroup("ltSpeedGroup", "Speed");
  addBoolRow(scope, "Draft", "Draft (fast preview)", false,
          "Draft: a fast preview while you build the scene. Skips the heavy parts (the crinkle texture and the "
          "shadow); timing and moves are unchanged. Untick before you export.");
  house::defineHouseFooterParams(desc, page, house::lettersHouseSpec().pageCount());
}
