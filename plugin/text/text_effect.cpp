// Vellora Text: the instance, its settings and its render. The card is drawn
// by the instance's macro rig and composited on the CPU or the GPU.
#include "text/text_effect.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "assets/font_list.h"
#include "deduv/asset_root.h"
#include "deduv/worker_pool.h"
#include "clip_prefs.h"
#include "diagnostics.h"
#include "deduv/image_window.h"
#include "gpu/cuda_rig.h"
#include "gpu/cuda_services.h"
#include "house/panel.h"
#include "house/preset_store.h"
#include "house/spec.h"
#include "macro/text_controls.h"
#include "macro/text_gpu.h"
#include "macro/text_rig.h"
#include "platform/clock.h"
#include "registry.h"
#include "render_dispatch.h"

namespace {

// Runs one instance of the text card. The constructor fetches the parameters into maps keyed by
// name, readTextSettings samples them at a frame time, and renderText passes the result to the
// instance's macro rig and composites the frame it returns on CUDA or the CPU. Renders and the
// idle sweep share the rig and the device cache, so both touch them under renderMutex. The macro
// is read by the first render, not on construction, and a failed read is remembered with the
// file's stamp. An instance joins a global list when built and leaves it before it is torn down.
const char* const kStrings[] = {"Line1", "Line2", "FontName", "FontStyle"};
// These tables drive the constructor's fetches, and readTextSettings looks the names up with at().
// A setting that is read there but left out here throws std::out_of_range at render time.
const char* const kTextBools[] = {"Draft", "WriteOn", "OwnEdge", "DropShadow", "CanvasMode"};
const char* const kTextDoubles[] = {
    "TailPosition",   "DeduvSize",     "Rotation", "BuildInLength", "WriteSpeed",   "WriteDelay",     "BuildOutLength",
    "MoveTime",       "TextureAmount", "Grain",    "TextureSize",   "Edge",         "ShadowStrength", "ShadowAngle",
    "ShadowDistance", "ShadowBlur",    "BoxWidth", "BoxHeight",     "DeduvPadding", "HandJitter",     "Wiggle",
    "Wander",         "Padding",       "Mess",     "TextSize"};
const char* const kTextInts[] = {"MoveStopMotion", "TextureFlicker", "Variation", "DeduvStopMotion", "StopMotion"};
// Font is fetched with the others, but its index is not stored in the settings: readTextSettings
// turns it into a family and a style.
const char* const kTextChoices[] = {"Type",   "Alignment", "TextStyle",    "InkMode",        "DeduvType", "DeduvColor",
                                    "Tape",   "TapeStyle", "TailSide",     "PositionPreset", "BuildIn",   "BuildOut",
                                    "MoveIn", "MoveOut",   "DeduvTexture", "EdgeColor",      "BoxSize",   "Font"};

// Everything before the asset root's last separator: the Resources folder.
std::string resourcesFolder() {
  const std::string& root = deduv::assetRoot();
  // Both kinds of separator count. A root of "/a/b" gives "/a", while "/a/b/" loses just its last
  // character and gives "/a/b".
  const size_t at = root.find_last_of("/\\");
  return at == std::string::npos ? std::string(".") : root.substr(0, at);
}

// What a macro file looked like when it was read, so that a failed load is
// tried again once the file is put right (or appears).
struct FileStamp {
  bool exists = false;
  uintmax_t size = 0;
  std::filesystem::file_time_type written{};
  // Compares all three fields. Two stamps of a missing file are equal, so a file that is still
  // missing does not count as changed.
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
  std::error_code ec;
  FileStamp s;
  s.size = std::filesystem::file_size(path, ec);
  // A fresh stamp is returned rather than s, because file_size leaves the largest uintmax_t in
  // s.size on failure. That way every kind of failure yields the same stamp.
  if (ec) return {};
  s.written = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  s.exists = true;
  return s;
}

int64_t steadyMs() { return platform::steadyNowNs() / 1000000; }

// The global list holds pointers to the TextInstanceEntry base, not owners, so the instance has to
// take itself off the list before it dies.
class TextPlugin : public OFX::ImageEffect, public TextInstanceEntry {
 public:
  explicit TextPlugin(OfxImageEffectHandle handle) : OFX::ImageEffect(handle), rig_(std::make_unique<macro::TextRig>()) {
    // Starts parked because nothing has been rendered yet; renderText clears the flag.
    parked.store(true);
    liveInstanceCounts().m.fetch_add(1);
    {
      TextInstanceList& list = textInstanceList();
      std::lock_guard<std::mutex> lock(list.mutex);
      list.instances.push_back(this);
    }
    locateResources();
    assets::setSuiteFontFolder(resourcesFolder() + "/vellora-text-fonts");
    output_ = fetchClip(kOfxImageEffectOutputClipName);
    ink_ = fetchRGBParam("InkColor");
    customDeduv_ = fetchRGBParam("CustomDeduvColor");
    position_ = fetchDouble2DParam("Position");
    // The fetched pointers stay owned by the OFX base class, so nothing here deletes them.
    for (const char* n : kStrings) strings_[n] = fetchStringParam(n);
    for (const char* n : kTextBools) bools_[n] = fetchBooleanParam(n);
    for (const char* n : kTextDoubles) doubles_[n] = fetchDoubleParam(n);
    for (const char* n : kTextInts) ints_[n] = fetchIntParam(n);
    for (const char* n : kTextChoices) choices_[n] = fetchChoiceParam(n);
    // Has to follow the fetches, since it looks its parameters up in the maps. The two name fields
    // are described as disabled, so a project saved with a typed font needs them enabled here.
    updateFontFields();
    house_.attach();
  }

  ~TextPlugin() override {
    // Off the list first, so the idle sweep never visits a dying instance.
    {
      TextInstanceList& list = textInstanceList();
      std::lock_guard<std::mutex> lock(list.mutex);
      auto& v = list.instances;
      // The instance has two bases, so the address of its TextInstanceEntry part may differ from
      // this; the cast gives the value that was stored.
      v.erase(std::remove(v.begin(), v.end(), static_cast<TextInstanceEntry*>(this)), v.end());
    }
    liveInstanceCounts().m.fetch_sub(1);
    // Without this line house_ would be destroyed before the rig, as members go in reverse order
    // of declaration.
    rig_.reset();
  }

  void render(const OFX::RenderArguments& args) override {
    timedRender("text", args, [&] { renderText(args); });
  }

  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    // The house panel sees each change first, and one that it claims goes no further.
    if (house_.changedParam(args, name)) return;
    if (name == "Font") updateFontFields();
  }

  bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments&, OfxRectD& rod) override {
    return projectRegionOfDefinition(*this, rod);
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::RgbaPremultiplied, *this, prefs);
  }

  // Called by the idle sweep holding renderMutex.
  void releaseGpu() override {
    // This calls the rig's own reset and keeps the object. Writing rig_.reset() would delete it,
    // and the next render would use a null rig, because rigLoaded_ stays true.
    if (rig_) rig_->reset();
    deviceCache_.release();
  }

  // Samples every parameter at t, the host's timeline time, so keyframes count. The rig is given
  // clip-local time separately.
  macro::TextSettings readTextSettings(double t) const {
    macro::TextSettings s;
    // The lambdas use at() because operator[] is not const and would insert a null pointer for an
    // unknown name.
    auto str = [&](const char* n) {
      std::string v;
      strings_.at(n)->getValueAtTime(t, v);
      return v;
    };
    auto b = [&](const char* n) { return bools_.at(n)->getValueAtTime(t); };
    auto d = [&](const char* n) { return doubles_.at(n)->getValueAtTime(t); };
    auto i = [&](const char* n) { return ints_.at(n)->getValueAtTime(t); };
    auto c = [&](const char* n) { return choices_.at(n)->getValueAtTime(t); };
    s.line1 = str("Line1");
    s.line2 = str("Line2");
    s.draft = b("Draft");
    s.writeOn = b("WriteOn");
    s.ownEdge = b("OwnEdge");
    s.dropShadow = b("DropShadow");
    s.canvasMode = b("CanvasMode");
    s.tailPosition = d("TailPosition");
    s.deduvSize = d("DeduvSize");
    s.rotation = d("Rotation");
    s.buildInLength = d("BuildInLength");
    s.writeSpeed = d("WriteSpeed");
    s.writeDelay = d("WriteDelay");
    s.buildOutLength = d("BuildOutLength");
    s.moveTime = d("MoveTime");
    s.textureAmount = d("TextureAmount");
    s.grain = d("Grain");
    s.textureSize = d("TextureSize");
    s.edge = d("Edge");
    s.shadowStrength = d("ShadowStrength");
    s.shadowAngle = d("ShadowAngle");
    s.shadowDistance = d("ShadowDistance");
    s.shadowBlur = d("ShadowBlur");
    s.boxWidth = d("BoxWidth");
    s.boxHeight = d("BoxHeight");
    s.deduvPadding = d("DeduvPadding");
    s.handJitter = d("HandJitter");
    s.wiggle = d("Wiggle");
    s.wander = d("Wander");
    s.padding = d("Padding");
    s.mess = d("Mess");
    s.textSize = d("TextSize");
    s.moveStopMotion = i("MoveStopMotion");
    s.textureFlicker = i("TextureFlicker");
    s.variation = i("Variation");
    s.deduvStopMotion = i("DeduvStopMotion");
    s.stopMotion = i("StopMotion");
    // Choices go to the rig as bare option indices, so the order of the options in
    // describeTextParams matters: an alignment of 2 means Right.
    s.type = c("Type");
    s.alignment = c("Alignment");
    s.textStyle = c("TextStyle");
    s.inkMode = c("InkMode");
    s.deduvType = c("DeduvType");
    s.deduvColor = c("DeduvColor");
    s.tape = c("Tape");
    s.tapeStyle = c("TapeStyle");
    s.tailSide = c("TailSide");
    s.positionPreset = c("PositionPreset");
    s.buildIn = c("BuildIn");
    s.buildOut = c("BuildOut");
    s.moveIn = c("MoveIn");
    s.moveOut = c("MoveOut");
    s.deduvTexture = c("DeduvTexture");
    s.edgeColor = c("EdgeColor");
    s.boxSize = c("BoxSize");
    const OfxRGBColourD ink = ink_->getValueAtTime(t);
    s.inkColor[0] = ink.r, s.inkColor[1] = ink.g, s.inkColor[2] = ink.b;
    const OfxRGBColourD deduv = customDeduv_->getValueAtTime(t);
    s.customDeduvColor[0] = deduv.r, s.customDeduvColor[1] = deduv.g, s.customDeduvColor[2] = deduv.b;
    const OfxPointD at = position_->getValueAtTime(t);
    s.position[0] = at.x, s.position[1] = at.y;
    const int font = c("Font");
    std::string name, style;
    // The typed fields are read just for "Other font..."; for the other choices both strings stay
    // empty.
    if (font == kTextOtherFontIndex) name = str("FontName"), style = str("FontStyle");
    // Font 0 gives two empty strings, which leaves the text style's own font. Font 3 gives the
    // third suite family with "Regular".
    std::tie(s.fontOverride, s.fontOverrideStyle) = resolveTextFont(font, name, style, assets::findFont);
    return s;
  }

 private:
  // FontName and FontStyle only matter for "Other font...".
  void updateFontFields() {
    int font = 0;
    try {
      // If the choice cannot be read the fields stay as they are. The constructor calls this too,
      // and an exception let through there would stop the instance from being created.
      font = choices_.at("Font")->getValue();
    } catch (...) {
      return;
    }
    try {
      const bool other = font == kTextOtherFontIndex;
      strings_.at("FontName")->setEnabled(other);
      strings_.at("FontStyle")->setEnabled(other);
    } catch (...) {
    }
  }

  // The macro is read on the first render. A failed read fails every render
  // with its reason and is tried again when the macro file changes.
  void ensureRigLoaded() {
    const std::string folder = resourcesFolder();
    const std::string path = folder + macro::kTextMacroPath;
    if (rigLoaded_) {
      // An empty loadError_ is what marks success, since rigLoaded_ says no more than that a load
      // was tried.
      if (loadError_.empty()) return;
      const FileStamp now = stampOf(path);
      // The file is as the failed load found it, so the stored reason is thrown again without
      // another read.
      if (now == failedStamp_) throw OFX::Exception::Suite(kOfxStatFailed, "text: init failed: " + loadError_);
      rig_ = std::make_unique<macro::TextRig>();  // a fresh rig: nothing of the failed read stays
    }
    rigLoaded_ = true;
    // Stamped before the read, so a file that is rewritten while it is being loaded differs from
    // the stamp and is tried again.
    failedStamp_ = stampOf(path);
    std::string error;
    if (rig_->load(folder, &error)) {
      loadError_.clear();
      return;
    }
    // The fallback text keeps loadError_ from being empty, which the next render would take for a
    // loaded rig.
    loadError_ = error.empty() ? "the text macro could not be read" : error;
    diagLog("text: init failed: %s", loadError_.c_str());
    throw OFX::Exception::Suite(kOfxStatFailed, "text: init failed: " + loadError_);
  }

  void renderText(const OFX::RenderArguments& args) {
    const double t = args.time;
    GeneratorOutput g = fetchGeneratorOutput(this, "text", output_, args);
    // Owning the image here releases it on every way out, including the throws below.
    const std::unique_ptr<OFX::Image> out = std::move(g.image);
    const double start = g.start, duration = g.duration, fps = g.fps;
    const int width = g.width, height = g.height;
    // Read before renderMutex is taken, so the parameter calls into the host run without that
    // lock.
    const macro::TextSettings settings = readTextSettings(t);

    const OfxRectI bounds = out->getBounds();
    // The part to draw is the overlap of image and render window, with the far edges exclusive:
    // bounds 0 to 1920 and a window of -10 to 500 give 0 to 500.
    const int x0 = std::max(bounds.x1, args.renderWindow.x1), y0 = std::max(bounds.y1, args.renderWindow.y1);
    const int x1 = std::min(bounds.x2, args.renderWindow.x2), y1 = std::min(bounds.y2, args.renderWindow.y2);
    countRender(8);

    std::lock_guard<std::mutex> lock(renderMutex);
    // Declared outside the if so that the lock, once taken, lasts to the end of the function. The
    // CUDA rig is shared and setStream changes it, so the lock must cover everything from there to
    // the launch. CPU renders leave it alone.
    std::unique_lock<std::mutex> gpuLock;
    if (args.isEnabledCudaRender) gpuLock = std::unique_lock<std::mutex>(deduv::cu::rigMutex());
    parked.exchange(false);
    lastRenderMs.exchange(steadyMs());
    ensureRigLoaded();

    if (args.isEnabledCudaRender) {
      deduv::cu::CudaRig& gpu = deduv::cu::CudaRig::instance();
      gpu.setStream(static_cast<deduv::cu::Stream>(args.pCudaStream));
      rig_->setBackend(&gpu);
    } else {
      // Set on every CPU render, because an earlier render of this instance may have left the CUDA
      // backend in place.
      rig_->setBackend(nullptr);  // the CPU rig
    }
    macro::TextRenderInfo info;
    // The rig works in clip-local time: at t = 112 in a clip that starts at 100 it gets 12. The
    // frame pointer is not freed here and is used while renderMutex is still held.
    const macro::TextFrame* frame =
        rig_->render(settings, t - start, duration, fps, width, height, &info, &deduv::workerPool());
    if (debugSwitches().diag) {
      // The space goes in just when both parts exist: "a" and "b" give "a b", and an empty note
      // gives "b".
      const std::string note = info.warning.empty() ? info.note : info.note + (info.note.empty() ? "" : " ") + info.warning;
      diagLog("text t=%.2f local=%.2f end=%.0f fps=%.3f %dx%d font %s/%s held %d %.1f ms note [%s] lua errors %d cuda=%d",
              t, t - start, duration, fps, width, height, info.fontFamily.c_str(), info.fontStyle.c_str(),
              info.reused ? 1 : 0, info.elapsedMs, note.c_str(), info.errorCount, args.isEnabledCudaRender ? 1 : 0);
    }
    if (!frame) throw OFX::Exception::Suite(kOfxStatFailed, "text: no card");
    // A window of 2000 to 2100 on an image ending at 1920 gives x0 = 2000 and x1 = 1920, so there
    // is nothing to draw.
    if (!(x0 < x1 && y0 < y1)) return;  // settings and timing were still evaluated

    float* pixels = static_cast<float*>(out->getPixelData());
    // Floats per row, such as 30720 bytes / 4 = 7680 for 1920 RGBA pixels. Row bytes may be
    // negative, and without the signed cast the division would be unsigned and give a huge stride.
    const ptrdiff_t stride = out->getRowBytes() / ptrdiff_t(sizeof(float));
    if (args.isEnabledCudaRender) {
      countRender(10);
      // Without a stream from the host there is nothing for the host to wait on, so the launch is
      // made synchronous.
      const bool sync = debugSwitches().wait || !args.pCudaStream;
      deduv::ImageWindow view{pixels, bounds.x1, bounds.y1, bounds.x2, bounds.y2, int32_t(stride)};
      if (!deduv::cu::launchVelloraText(args.pCudaStream, *frame, deviceCache_, pixels, view.desc(), x0, y0, x1, y1,
                                        sync)) {
        const std::string error = deduv::cu::lastError();
        diagLog("text cuda failed: %s", error.c_str());
        throw OFX::Exception::Suite(kOfxStatFailed, "text cuda failed: " + error);
      }
      return;
    }
    // The CPU path wants the address of the first pixel to draw. With bounds from 0, x0 = 10, y0 =
    // 2 and a stride of 7680 that is 2 * 7680 + 10 * 4 = 15400 floats in. The CUDA path passes the
    // image start and its bounds instead.
    float* first = pixels + ptrdiff_t(y0 - bounds.y1) * stride + ptrdiff_t(x0 - bounds.x1) * 4;
    frame->compositeOnto(first, x0, y0, x1, y1, stride, deduv::workerPool());
  }

  OFX::Clip* output_ = nullptr;
  OFX::RGBParam* ink_ = nullptr;
  OFX::RGBParam* customDeduv_ = nullptr;
  OFX::Double2DParam* position_ = nullptr;
  std::map<std::string, OFX::StringParam*> strings_;
  std::map<std::string, OFX::BooleanParam*> bools_;
  std::map<std::string, OFX::DoubleParam*> doubles_;
  std::map<std::string, OFX::IntParam*> ints_;
  std::map<std::string, OFX::ChoiceParam*> choices_;
  bool rigLoaded_ = false;  // the load was tried
  std::string loadError_;   // why the last load failed; empty when the rig is loaded
  FileStamp failedStamp_;   // the macro file as that failed load found it
  deduv::cu::TextDeviceCache deviceCache_;
  // Set from the constructor to the destructor; ensureRigLoaded swaps in a new one after a failed
  // load.
  std::unique_ptr<macro::TextRig> rig_;
  // Built with the other members, but attach() waits until the end of the constructor, when the
  // parameters have been fetched.
  house::HouseInstance house_{*this, house::textHouseSpec(), &house::textPresetStore()};
};

}  // namespace

OFX::ImageEffect* createTextInstance(OfxImageEffectHandle handle) { return new TextPlugin(handle); }
