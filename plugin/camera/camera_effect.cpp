// Vellora Camera: reads five parameters into the camera block and draws the
// source through it on the CPU rows or the GPU launcher.
#include "camera/camera_effect.h"

#include <memory>
#include <string>

#include "camera/image_views.h"
#include "deduv/camera.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "gpu/camera_draw.h"
#include "gpu/cuda_services.h"
#include "house/panel.h"
#include "house/params.h"
#include "param_helpers.h"
#include "registry.h"
#include "render_dispatch.h"

namespace {

// Shared by the definitions and the constructor's fetches, so the two cannot drift apart. The text
// itself is what saved projects refer to and has to stay as it is, even if a constant is renamed.
const char* const kVignette = "vignette";
const char* const kVignetteSoftness = "vignetteSoftness";
const char* const kStopMotion = "stopMotion";
const char* const kWiggle = "wiggle";
const char* const kWander = "wander";

// A position in renderCounters that has to differ from the one used by the canvas move effect, 20,
// or their GPU renders would be counted together.
constexpr int kCameraGpuCounter = 19;

// A filter with one source. Each render reads the settings, packs them into one parameter block
// and gives that block, the image views and the window to either the GPU launcher or the CPU rows,
// so both draw from the same inputs.
class CameraPlugin : public OFX::ImageEffect {
 public:
  explicit CameraPlugin(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {
    liveInstanceCounts().c.fetch_add(1);
    locateResources();
    outputClip_ = fetchClip(kOfxImageEffectOutputClipName);
    sourceClip_ = fetchClip(kOfxImageEffectSimpleSourceClipName);
    vignette_ = fetchDoubleParam(kVignette);
    vignetteSoftness_ = fetchDoubleParam(kVignetteSoftness);
    stopMotion_ = fetchDoubleParam(kStopMotion);
    wiggle_ = fetchDoubleParam(kWiggle);
    wander_ = fetchDoubleParam(kWander);
    house_.attach();
  }

  ~CameraPlugin() override { liveInstanceCounts().c.fetch_sub(1); }

  void render(const OFX::RenderArguments& args) override {
    timedRender("camera", args, [&] { renderCamera(args); });
  }

  // With camroi on the whole source is asked for, so a large shake reads real
  // pixels instead of the repeated edge of the default region.
  void getRegionsOfInterest(const OFX::RegionsOfInterestArguments& args, OFX::RegionOfInterestSetter& rois) override {
    if (!debugSwitches().camroi || !sourceClip_) return;
    OfxRectD roi = args.regionOfInterest;
    try {
      // If the source's extent cannot be read, the request falls back to the region the host asked
      // for.
      roi = sourceClip_->getRegionOfDefinition(args.time);
    } catch (...) {
      roi = args.regionOfInterest;
    }
    rois.setRegionOfInterest(*sourceClip_, roi);
  }

  // The movement depends on time, so the output can change while the source and the controls stand
  // still. Without this flag a host may reuse one rendered frame across a still image.
  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override { prefs.setOutputFrameVarying(true); }

  // Only the house reacts: every render reads the parameters afresh.
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    house_.changedParam(args, name);
  }

 private:
  // An exception from the host counts as not connected, so renderCamera ends with its own "no
  // source image" error.
  bool sourceConnected() const {
    try {
      return sourceClip_ && sourceClip_->isConnected();
    } catch (...) {
      return false;
    }
  }

  deduv::CameraSettings readSettings(double t) const {
    deduv::CameraSettings s;
    s.vignette = vignette_->getValueAtTime(t);
    s.vignetteSoftness = vignetteSoftness_->getValueAtTime(t);
    s.stopMotion = stopMotion_->getValueAtTime(t);
    s.wiggle = wiggle_->getValueAtTime(t);
    s.wander = wander_->getValueAtTime(t);
    return s;
  }

  // Both images are fetched and checked before any drawing, and their unique_ptrs release them on
  // each way out, including the throws.
  void renderCamera(const OFX::RenderArguments& args) {
    std::unique_ptr<OFX::Image> out(outputClip_->fetchImage(args.time));
    if (!out) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(out.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");
    std::unique_ptr<OFX::Image> src;
    if (sourceConnected()) src.reset(sourceClip_->fetchImage(args.time));
    // One test covers two cases: a source that is not connected and a connected one that delivers
    // no image for this time.
    if (!src) throw OFX::Exception::Suite(kOfxStatFailed, "no source image");
    if (!checkRgbaFloat(src.get())) throw OFX::Exception::Suite(kOfxStatFailed, "source is not float RGBA");

    const deduv::CameraSettings settings = readSettings(args.time);
    int width = 0, height = 0;
    renderPixelSize(outputClip_, args, out.get(), width, height);
    const deduv::ImageWindow outView = outputView(*out);
    const deduv::SourceView srcView = sourceView(*src);
    // Stop Motion counts frames at 24 fps, so the clip's real rate has to go into the block
    // together with the frame time.
    const double fps = clipFrameRate(sourceClip_, this);
    pk::CameraU block;
    deduv::makeCameraParams(block, settings, args.time, fps, width, height);
    // The overlap of the output's bounds and the render window: bounds of 0 to 1080 and a window
    // of 540 to 1200 in y leave 540 to 1080.
    const deduv::RenderRect window = renderRect(*out, args);

    if (args.isEnabledCudaRender) {
      renderCounters[kCameraGpuCounter].fetch_add(1);
      countRender(10);
      // Without a stream from the host there is nothing to order later work behind this draw, so
      // the launch is asked to wait for completion.
      const bool sync = debugSwitches().wait || !args.pCudaStream;
      if (!deduv::cu::launchCamera(args.pCudaStream, block, srcView.pixels, srcView.desc, outView.pixels,
                                   outView.desc(), window.x0, window.y0, window.x1, window.y1, sync)) {
        const std::string error = deduv::cu::lastError();
        diagLog("camera cuda failed: %s", error.c_str());
        // A failed launch ends the render and does not fall through to the CPU rows: in a CUDA
        // render the host's image pointers refer to device memory, which those rows cannot read.
        throw OFX::Exception::Suite(kOfxStatFailed, "camera cuda failed: " + error);
      }
      return;
    }
    countRender(6);
    deduv::cameraRowsCpu(block, srcView, outView, window, deduv::workerPool());
  }

  OFX::Clip *outputClip_ = nullptr, *sourceClip_ = nullptr;
  OFX::DoubleParam *vignette_, *vignetteSoftness_, *stopMotion_, *wiggle_, *wander_;
  // The null third argument is where the background effect passes its preset store; this effect
  // has none to pass.
  house::HouseInstance house_{*this, house::cameraHouseSpec(), nullptr};
};

}  // namespace

OFX::ImageEffect* createCameraInstance(OfxImageEffectHandle handle) { return new CameraPlugin(handle); }

void describeCameraParams(OFX::ImageEffectDescriptor& desc) {
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  house::defineHouseHeaderParams(desc, page, house::cameraHouseSpec());
  auto* vignette = defineGroupParam(desc, page, "camVignetteGroup", "Vignette", std::nullopt, false);
  defineDoubleParam(desc, page, kVignette, "Vignette", 0.3, 0, 1, "")->setParent(*vignette);
  defineDoubleParam(desc, page, kVignetteSoftness, "Vignette Softness", 0.8, 0, 1, "")->setParent(*vignette);

  auto* movement = defineGroupParam(desc, page, "camMovementGroup", "Movement", std::nullopt, false);
  // The three movement defaults match the background effect's, but the limits are tighter: Stop
  // Motion ends at 30 here and at 1000 there.
  defineDoubleParam(desc, page, kStopMotion, "Stop Motion", 5, 0, 30,
                    "Frames (at 24 fps) each pose is held; 0 = every frame.")
      ->setParent(*movement);
  defineDoubleParam(desc, page, kWiggle, "Wiggle", 2, 0, 10, "Stepped rocking of the whole scene.")
      ->setParent(*movement);
  defineDoubleParam(desc, page, kWander, "Wander", 0.1, 0, 2, "Stepped drifting of the whole scene.")
      ->setParent(*movement);
  house::defineHouseFooterParams(desc, page, house::cameraHouseSpec().pageCount());
}
