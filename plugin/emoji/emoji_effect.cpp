// Vellora Emojis: the chosen sheet's frame for the time (12 frames a second),
// keyed when asked, drawn through the element's scene render; a labelled text
// piece stands in when the catalogue, the library or a strip is missing.
#include "emoji/emoji_effect.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "assets/emoji_library.h"
#include "clip_prefs.h"
#include "deduv/maths.h"
#include "deduv/text_picture.h"
#include "diagnostics.h"
#include "element/element_params.h"
#include "element/element_presets.h"
#include "element/element_render.h"
#include "house/panel.h"
#include "param_helpers.h"
#include "registry.h"
#include "render_dispatch.h"
#include "scene_base.h"

namespace emojis = deduv::emojis;

namespace {

constexpr const char* kDefaultEmoji = "1f4a1";

deduv::PicturePtr labelPicture(const std::string& text) {
  return deduv::makeTextPicture(text, 96, 0.08, 0.08, 0.08, 0);
}

void defineEmojiGroup(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page) {
  locateResources();
  PageScope scope{desc, page};
  scope.group = scope.addGroup("emojiGroup", "Emoji");
  const emojis::EmojiCatalog& cat = emojis::emojiCatalog();
  const bool installed = emojis::emojiLibraryInstalled();
  std::vector<std::string> options;
  for (const emojis::EmojiMenuItem& item : cat.items) options.push_back(emojiMenuLabel(item, installed));
  if (options.empty()) options.push_back("(emoji catalog missing from the plugin)");
  auto* emoji = defineChoiceParam(desc, page, "emoji", "Emoji", options, 0,
                                  "The 100 Starter emoji, then the Vellora Emojis Library's 611 (a separate "
                                  "download). A saved project keeps the emoji itself, not its place in this list.");
  emoji->setParent(*scope.group);
  emoji->setAnimates(false);
  defineChoiceParam(desc, page, "skinTone", "Skin Tone (hands and people)",
                    {"Default (yellow)", "Light", "Medium-light", "Medium", "Medium-dark", "Dark"}, 0,
                    "For the hands and people that have skin tones; the others ignore it.")
      ->setParent(*scope.group);
  scope.addText("search", "Search", "",
                "Type a word (fire, idea, yes...) with Pick by = Search: the best match is shown.")
      ->setAnimates(false);
  defineChoiceParam(desc, page, "pickBy", "Pick by", {"List", "Search"}, 1,
                    "List = the Emoji list; Search = the best match for Search (empty Search: the list).")
      ->setParent(*scope.group);
  auto* showing = scope.addText("showing", "Showing", emojis::emojiLabel(kDefaultEmoji, 0), "The emoji being shown.");
  showing->setEnabled(false);
  showing->setEvaluateOnChange(false);
  showing->setAnimates(false);
  defineChoiceParam(desc, page, "play", "Play", {"Auto", "Loop", "Play Once & Hold", "Play Once"}, 0,
                    "Auto = the emoji's own way (most loop; a few play once and hold).")
      ->setParent(*scope.group);
  auto* code = scope.addText("emojiCode", "Emoji Code", kDefaultEmoji, "");
  code->setIsSecret(true);
  code->setAnimates(false);
}

class EmojiPlugin : public SceneBase {
 public:
  explicit EmojiPlugin(OfxImageEffectHandle handle) : SceneBase(handle, 1) {
    liveInstanceCounts().e.fetch_add(1);
    outputClip_ = fetchClip(kOfxImageEffectOutputClipName);
    h_ = readElementHandles(*this);
    emoji_ = fetchChoiceParam("emoji");
    skinTone_ = fetchChoiceParam("skinTone");
    pickBy_ = fetchChoiceParam("pickBy");
    play_ = fetchChoiceParam("play");
    search_ = fetchStringParam("search");
    showing_ = fetchStringParam("showing");
    emojiCode_ = fetchStringParam("emojiCode");
    try {
      checkEmojiCode();
      updateShowing(0);
    } catch (...) {
    }
    house_.attach();
  }

  ~EmojiPlugin() override { liveInstanceCounts().e.fetch_sub(1); }

  deduv::FlatFrame buildScene(double, int) override { return deduv::FlatFrame{}; }
  std::string statusText(int) override { return std::string(); }
  bool overlayActive(const OFX::InteractArgs&) override { return false; }

  void render(const OFX::RenderArguments& args) override {
    timedRender("emoji", args, [&] { renderEmoji(args); });
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::Premultiplied, *this, prefs);
  }

  bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments&, OfxRectD& rod) override {
    return projectRegionOfDefinition(*this, rod);
  }

  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    if (house_.changedParam(args, name, [&] { return applyBuiltinPreset(*this, args, name); })) return;
    if (name == "emoji" && args.reason == OFX::eChangeUserEdit) {
      const emojis::EmojiCatalog& cat = emojis::emojiCatalog();
      const int index = emoji_->getValueAtTime(args.time);
      if (index >= 0 && size_t(index) < cat.items.size()) emojiCode_->setValue(cat.items[size_t(index)].sheet);
    }
    if (name == "emoji" || name == "skinTone" || name == "search" || name == "pickBy" || name == "play") {
      try {
        updateShowing(args.time);
      } catch (...) {
      }
    }
    if (name == "showing") return;
    frameHold().clear();
  }

 private:
  // A saved project names its emoji by code; the list position follows it.
  void checkEmojiCode() {
    const emojis::EmojiCatalog& cat = emojis::emojiCatalog();
    std::string code;
    emojiCode_->getValue(code);
    int index = 0;
    emoji_->getValue(index);
    const bool valid = index >= 0 && size_t(index) < cat.items.size();
    if (code.empty()) {
      if (valid) emojiCode_->setValue(cat.items[size_t(index)].sheet);
      return;
    }
    if (!emojis::findEmoji(code)) return;
    if (valid && cat.items[size_t(index)].sheet == code) return;
    const int found = emojis::emojiIndex(code);
    if (found >= 0) emoji_->setValue(found);
  }

  std::string chosenEmoji(double t, int* used = nullptr) {
    const int tone = skinTone_->getValueAtTime(t);
    const int mode = pickBy_->getValueAtTime(t);
    std::string text, code;
    search_->getValueAtTime(t, text);
    emojiCode_->getValue(code);
    int index = code.empty() ? -1 : emojis::emojiIndex(code);
    if (index < 0) index = emoji_->getValueAtTime(t);
    return emojis::pickEmoji(index, mode, text, tone, used);
  }

  void updateShowing(double t) {
    const std::string label = emojis::emojiLabel(chosenEmoji(t), play_->getValueAtTime(t));
    std::string current;
    showing_->getValue(current);
    if (current != label) showing_->setValue(label);
  }

  // The emoji frame keyed with the instance's keyer, one cached result.
  deduv::PicturePtr keyedEmojiPicture(const deduv::PicturePtr& picture, const KeySettings& key) {
    if (!picture || key.mode == 0) return picture;
    const uint64_t h = keySettingsHash(key);
    std::lock_guard<std::mutex> lock(keyMutex_);
    if (keyed_ && keyedSource_ == picture->id && keyedHash_ == h) return keyed_;
    const int w = picture->width, ht = picture->height;
    std::vector<float> src(size_t(w) * size_t(ht) * 4);
    for (int y = 0; y < ht; ++y) {
      const uint8_t* row = picture->pixels.data() + size_t(y) * size_t(picture->stride);
      for (size_t k = 0; k < size_t(w) * 4; ++k) src[size_t(y) * size_t(w) * 4 + k] = row[k] / 255.f;
    }
    KeyBuffers buffers;
    const float* out = runKeyer(buffers, keyParams(key, w), src.data(), w, ht, 4 * w, false, nullptr);
    if (!out) return picture;
    auto pic = std::make_shared<deduv::Picture>();
    pic->width = w;
    pic->height = ht;
    pic->stride = picture->stride;
    pic->isFloat = picture->isFloat;
    pic->pixels.resize(size_t(w) * size_t(ht) * 4);
    for (int y = 0; y < ht; ++y)
      for (size_t k = 0; k < size_t(w) * 4; ++k)
        pic->pixels[size_t(y) * size_t(pic->stride) + k] =
            uint8_t(std::round(std::clamp(out[size_t(y) * size_t(w) * 4 + k], 0.f, 1.f) * 255.f));
    pic->outline = deduv::makeOutline(*pic, pic->pixels.data(), 0, 0,
                                      std::min(std::max(std::max(w, ht) / 2.5, 48.0), 320.0));
    pic->contentU0 = picture->contentU0;
    pic->contentU1 = picture->contentU1;
    pic->contentV0 = picture->contentV0;
    pic->contentV1 = picture->contentV1;
    pic->id = deduv::nextPictureId();
    pic->source = picture->source + " keyed";
    keyedSource_ = picture->id;
    keyedHash_ = h;
    keyed_ = pic;
    return keyed_;
  }

  void renderEmoji(const OFX::RenderArguments& args) {
    const double t = args.time;
    writeRanges(this, "emoji", t, outputClip_, nullptr);
    std::unique_ptr<OFX::Image> output(outputClip_->fetchImage(t));
    if (!output) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(output.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");

    const ElementSettings settings = readElementSettings(h_.deduv, t);
    const double fps = clipFrameRate(outputClip_, this);
    int W = 0, H = 0;
    renderPixelSize(outputClip_, args, output.get(), W, H);
    double start = 0;
    try {
      const OfxRangeD r = outputClip_->getFrameRange();
      if (r.max >= r.min && r.max - r.min < 1e7) start = r.min;
    } catch (...) {
    }
    const double st =
        clampToClipRange(outputClip_, deduv::stopMotionTime(t, fps, settings.clipStopMotion));

    const std::string sheet = chosenEmoji(st);
    const emojis::EmojiEntry* entry = emojis::findEmoji(sheet);
    const int mode = play_->getValueAtTime(st);
    deduv::PicturePtr picture;
    if (!entry) {
      picture = labelPicture("Vellora Emojis: the emoji catalog is missing from the plugin");
    } else if (!entry->starter && !emojis::emojiLibraryInstalled()) {
      picture = emojis::emojiNotInstalledPicture();
    } else {
      const int f = entry->frameAt(mode, st - start, fps);
      if (f >= 0) {
        std::string error;
        picture = emojis::emojiFrame(sheet, f, &error);
        if (picture) {
          picture = keyedEmojiPicture(picture, readKeySettings(h_.keyer, t));
        } else {
          diagLog("emoji t=%.1f: %s", t, error.c_str());
          picture = labelPicture("Vellora Emojis: emoji file missing (" + sheet + ")");
        }
      }
    }
    if (debugSwitches().diag)
      diagLog("emoji t=%.1f st=%.1f sheet=%s pic=%s %dx%d", t, st, sheet.c_str(),
              picture ? picture->source.c_str() : "-", W, H);
    renderElementScene(*this, args, *output, h_, settings, picture, fps, W, H);
  }

  ElementHandles h_{};
  OFX::ChoiceParam *emoji_ = nullptr, *skinTone_ = nullptr, *pickBy_ = nullptr, *play_ = nullptr;
  OFX::StringParam *search_ = nullptr, *showing_ = nullptr, *emojiCode_ = nullptr;
  std::mutex keyMutex_;
  int64_t keyedSource_ = 0;
  uint64_t keyedHash_ = 0;
  deduv::PicturePtr keyed_;
  house::HouseInstance house_{*this, house::emojiHouseSpec(), &house::emojiPresetStore()};
};

}  // namespace

std::string emojiMenuLabel(const emojis::EmojiMenuItem& item, bool libraryInstalled) {
  if (item.starter) return item.label;
  std::string text = item.gen + " \xC2\xB7 " + item.label;
  const emojis::EmojiEntry* entry = emojis::findEmoji(item.sheet);
  if (!libraryInstalled && !(entry && entry->starter)) text += "  (Library not installed)";
  return text;
}

OFX::ImageEffect* createEmojiInstance(OfxImageEffectHandle handle) { return new EmojiPlugin(handle); }

void describeEmojiParams(OFX::ImageEffectDescriptor& desc) {
  // The element's Save hint: both save the same rows.
  defineElementPage(desc, defineEmojiGroup, house::emojiHouseSpec());
}
