// The Scene and Scene Multi instances: what fills the picture slots, the
// render of the flat frame, and what the overlay asks of them.
#include "scene/scene_effect.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "clip_prefs.h"
#include "deduv/maths.h"
#include "diagnostics.h"
#include "render_dispatch.h"
#include "scene/scene_params.h"
#include "scene_base.h"
#include "world/world_claim.h"

namespace scene {

void loadDebugPictures(const std::map<std::string, std::string>& options, std::array<deduv::PicturePtr, 3>& slots) {
  for (int k = 0; k < 3; ++k) {
    auto it = options.find(scenePieceName(k, "file"));
    if (it == options.end()) continue;
    const std::string path = world::trimScenePath(it->second);
    if (!path.empty()) slots[size_t(k)] = deduv::loadPicture(path);
  }
}

namespace {

bool readPair(const std::map<std::string, std::string>& options, const std::string& key, double& x, double& y) {
  auto it = options.find(key);
  if (it == options.end()) return false;
  double a = 0, b = 0;
  if (std::sscanf(it->second.c_str(), "%lf,%lf", &a, &b) != 2) return false;
  x = a;
  y = b;
  return true;
}

}  // namespace

void applyDebugKeys(const std::map<std::string, std::string>& options, deduv::FlatFrame& flat) {
  if (options.empty()) return;
  for (deduv::FlatItem& item : flat.items) {
    const int index = item.pieceIndex;
    const std::string key = index == kSceneTextIndex ? "textpos" : scenePieceName(index, "pos");
    if (index >= 0) readPair(options, key, item.x, item.y);
  }
  if (auto it = options.find("camendzoom"); it != options.end()) flat.viewTo[2] = world::leadingNumber(it->second);
  if (auto it = options.find("camstartzoom"); it != options.end())
    flat.viewFrom[2] = world::leadingNumber(it->second);
  readPair(options, "camend", flat.viewTo[0], flat.viewTo[1]);
  readPair(options, "camstart", flat.viewFrom[0], flat.viewFrom[1]);
}

std::string statusText(int index, const std::array<std::string, 3>& paths, const std::string& text) {
  if (index >= 0 && index < 3) {
    const std::string path = world::trimScenePath(paths[size_t(index)]);
    return "Piece " + std::to_string(index + 1) + ": " + (path.empty() ? "(no picture)" : world::fileNameOfPath(path));
  }
  if (index == kSceneTextIndex) return "Text: " + text;
  return {};
}

}  // namespace scene

namespace {

constexpr int kSceneMultiCounter = 14;  // "scenemulti" in the statistics file

// What both Scene effects share: the page's handles, the overlay's position
// parameters, and a fresh draw after any change.
class SceneEffectBase : public SceneBase {
 public:
  SceneEffectBase(OfxImageEffectHandle handle, bool withFiles) : SceneBase(handle) {
    outputClip_ = fetchClip(kOfxImageEffectOutputClipName);
    readScenePieceParams(params_, *this, withFiles);
  }

  void changedParam(const OFX::InstanceChangedArgs&, const std::string&) override { frameHold().clear(); }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::Opaque, *this, prefs);
  }

  OFX::Double2DParam* positionParam(int index) override {
    if (index >= 0 && index < 3) return params_.pieces[size_t(index)].position;
    if (index == kSceneTextIndex) return params_.textPosition;
    if (index == 4) return params_.cameraStart;
    if (index == 5) return params_.cameraEnd;
    return nullptr;
  }

 protected:
  std::string text() const {
    std::string v;
    if (params_.text) params_.text->getValue(v);
    return v;
  }

  std::unique_ptr<OFX::Image> outputImage(const OFX::RenderArguments& args) {
    std::unique_ptr<OFX::Image> out(outputClip_->fetchImage(args.time));
    if (!out) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(out.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");
    return out;
  }

  ScenePieceParams params_;
};

class ScenePlugin : public SceneEffectBase {
 public:
  explicit ScenePlugin(OfxImageEffectHandle handle) : SceneEffectBase(handle, true) {}

  void render(const OFX::RenderArguments& args) override {
    timedRender("scene", args, [&] { renderScene(args); });
  }

  deduv::FlatFrame buildScene(double time, int frameHeight) override {
    deduv::FlatFrame flat;
    fill(flat, time, frameHeight, nullptr);
    return flat;
  }

  std::string statusText(int index) override {
    std::array<std::string, 3> paths;
    for (int k = 0; k < 3; ++k)
      if (params_.pieces[size_t(k)].file) params_.pieces[size_t(k)].file->getValue(paths[size_t(k)]);
    return scene::statusText(index, paths, text());
  }

 private:
  void fill(deduv::FlatFrame& flat, double time, int frameHeight, std::string* status) {
    std::array<deduv::PicturePtr, 3> pictures;
    const auto options = debugOptions();
    scene::loadDebugPictures(options, pictures);
    buildScenePieces(params_, flat, time, frameHeight, pictures, status);
    scene::applyDebugKeys(options, flat);
  }

  void renderScene(const OFX::RenderArguments& args) {
    std::unique_ptr<OFX::Image> out = outputImage(args);
    int width = 0, height = 0;
    renderPixelSize(outputClip_, args, out.get(), width, height);
    deduv::FlatFrame flat;
    std::string status;
    fill(flat, args.time, height, &status);
    if (!status.empty()) diagLog("scene status: %s", status.c_str());
    renderFlatFrame(*this, args, *out, flat, 0, -1e30);
  }
};

// An input's outline, kept while its sizes stay.
struct OutlineEntry {
  deduv::OutlinePtr outline;
  int32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0;
};

class SceneMultiPlugin : public SceneEffectBase {
 public:
  explicit SceneMultiPlugin(OfxImageEffectHandle handle) : SceneEffectBase(handle, false) {
    sourceClip_ = fetchClip(kOfxImageEffectSimpleSourceClipName);
    for (int k = 0; k < 3; ++k) pieceClips_[size_t(k)] = fetchClip("Piece" + std::to_string(k + 1));
  }

  void render(const OFX::RenderArguments& args) override {
    timedRender("scenemulti", args, [&] { renderSceneMulti(args); });
  }

  // The overlay's frame: the sizes of the inputs the last render saw, never
  // the host's images.
  deduv::FlatFrame buildScene(double time, int frameHeight) override {
    std::array<deduv::PicturePtr, 3> shapes;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      shapes = inputShapes_;
    }
    deduv::FlatFrame flat;
    buildScenePieces(params_, flat, time, frameHeight, shapes, nullptr);
    return flat;
  }

  std::string statusText(int index) override {
    if (index >= 0 && index < 3) {
      const std::string n = std::to_string(index + 1);
      return "Piece " + n + " (Piece" + n + " input)";
    }
    if (index == kSceneTextIndex) return "Text: " + text();
    return {};
  }

  bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) override {
    try {
      if (sourceClip_ && sourceClip_->isConnected()) {
        const OfxRectD r = sourceClip_->getRegionOfDefinition(args.time);
        if (r.x2 > r.x1 && r.y2 > r.y1) {
          rod = r;
          return true;
        }
      }
    } catch (...) {
    }
    try {
      const OfxPointD size = getProjectSize();
      const OfxPointD offset = getProjectOffset();
      if (size.x > 0 && size.y > 0) {
        rod = {offset.x, offset.y, offset.x + size.x, offset.y + size.y};
        return true;
      }
    } catch (...) {
    }
    return false;
  }

  // Each picture is laid out whole, so each input is read whole.
  void getRegionsOfInterest(const OFX::RegionsOfInterestArguments& args, OFX::RegionOfInterestSetter& rois) override {
    for (OFX::Clip* clip : pieceClips_) {
      if (!clip || !clip->isConnected()) continue;
      OfxRectD roi = args.regionOfInterest;
      try {
        roi = clip->getRegionOfDefinition(args.time);
      } catch (...) {
      }
      rois.setRegionOfInterest(*clip, roi);
    }
  }

 private:
  deduv::OutlinePtr inputOutline(int k, const deduv::Picture& picture) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    OutlineEntry& entry = outlineCache_[size_t(k)];
    if (entry.outline && entry.width == picture.width && entry.height == picture.height &&
        entry.fullWidth == picture.layoutWidth && entry.fullHeight == picture.layoutHeight)
      return entry.outline;
    deduv::OutlinePtr outline;
    if (picture.data())
      outline = deduv::makeOutline(picture, picture.data(), picture.layoutWidth, picture.layoutHeight, 320.0);
    entry = {outline, picture.width, picture.height, picture.layoutWidth, picture.layoutHeight};
    diagLog("scenemulti: outline for input %d (%dx%d) %s", k + 1, picture.width, picture.height,
            outline && outline->valid ? "ok" : "none");
    return outline;
  }

  // Input k's picture over the host's pixels (valid while image lives), or
  // none when the input has nothing to show.
  std::shared_ptr<deduv::Picture> wrapInput(int k, OFX::Clip* clip, const OFX::Image& image, double time) {
    const OfxRectI b = image.getBounds();
    const OfxRectI ir = image.getRegionOfDefinition();
    OfxRectD cr{0, 0, 0, 0};
    try {
      cr = clip->getRegionOfDefinition(time);
    } catch (...) {
    }
    double clipPar = 0;
    try {
      clipPar = clip->getPixelAspectRatio();
    } catch (...) {
    }
    diagLog("scenemulti input %d: bounds %d,%d,%d,%d image-rod %d,%d,%d,%d clip-rod %.1f,%.1f,%.1f,%.1f par clip "
            "%.3f image %.3f",
            k + 1, b.x1, b.y1, b.x2, b.y2, ir.x1, ir.y1, ir.x2, ir.y2, cr.x1, cr.y1, cr.x2, cr.y2, clipPar,
            image.getPixelAspectRatio());
    const int w = b.x2 - b.x1, h = b.y2 - b.y1;
    if (w < 1 || h < 1) return nullptr;
    auto picture = std::make_shared<deduv::Picture>();
    picture->width = w;
    picture->height = h;
    picture->stride = image.getRowBytes() / 4;
    picture->isFloat = 1;
    picture->hostPixels = image.getPixelData();
    const long fw = std::lround(cr.x2 - cr.x1), fh = std::lround(cr.y2 - cr.y1);
    if (fw > 0 && fh > 0 && (fw != w || fh != h)) {
      picture->layoutWidth = int32_t(fw);
      picture->layoutHeight = int32_t(fh);
    }
    picture->outline = inputOutline(k, *picture);
    const int64_t record[3] = {k, int64_t(std::llround(time * 1000)), int64_t(w) * 100003 + h};
    picture->id = int64_t(deduv::fnv1a64(record, sizeof record, deduv::kHashStart) | 1ull);
    picture->source = statusText(k);
    return picture;
  }

  void renderSceneMulti(const OFX::RenderArguments& args) {
    std::unique_ptr<OFX::Image> out = outputImage(args);
    int width = 0, height = 0;
    renderPixelSize(outputClip_, args, out.get(), width, height);
    std::array<std::unique_ptr<OFX::Image>, 3> images;  // live until the draw is done
    std::array<deduv::PicturePtr, 3> pictures;
    std::array<deduv::PicturePtr, 3> shapes;
    for (int k = 0; k < 3; ++k) {
      OFX::Clip* clip = pieceClips_[size_t(k)];
      if (!clip || !clip->isConnected()) continue;
      images[size_t(k)].reset(clip->fetchImage(args.time));
      if (!images[size_t(k)] || !checkRgbaFloat(images[size_t(k)].get())) continue;
      std::shared_ptr<deduv::Picture> picture = wrapInput(k, clip, *images[size_t(k)], args.time);
      if (!picture) continue;
      auto shape = std::make_shared<deduv::Picture>();
      shape->width = picture->width;
      shape->height = picture->height;
      shape->stride = picture->stride;
      shape->isFloat = 1;
      shape->layoutWidth = picture->layoutWidth;
      shape->layoutHeight = picture->layoutHeight;
      shapes[size_t(k)] = std::move(shape);
      pictures[size_t(k)] = std::move(picture);
    }
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      inputShapes_ = shapes;
    }
    deduv::FlatFrame flat;
    buildScenePieces(params_, flat, args.time, height, pictures, nullptr);
    renderCounters[kSceneMultiCounter].fetch_add(1);
    renderFlatFrame(*this, args, *out, flat, 3, -1e30);
  }

  OFX::Clip* sourceClip_ = nullptr;
  std::array<OFX::Clip*, 3> pieceClips_{};
  std::mutex stateMutex_;
  std::array<OutlineEntry, 3> outlineCache_;            // under stateMutex_
  std::array<deduv::PicturePtr, 3> inputShapes_;  // under stateMutex_: sizes only
};

}  // namespace

OFX::ImageEffect* createSceneInstance(OfxImageEffectHandle handle) { return new ScenePlugin(handle); }
OFX::ImageEffect* createSceneMultiInstance(OfxImageEffectHandle handle) { return new SceneMultiPlugin(handle); }
