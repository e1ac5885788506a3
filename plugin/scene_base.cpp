/*
 * Renders a flat scene for the effects built on SceneBase, reusing a held copy when the same frame
 * is asked for again. renderFlatFrame bakes the scene, makes a key from the result and the
 * output's layout, and then fetches from the hold or draws and stores. The GPU and CPU branches
 * follow this same order but use separate holds. The key must describe the exact rectangle and row
 * layout drawn, so the CPU branch makes its own after it has settled both.
 */
#include "scene_base.h"

#include <algorithm>

#include "deduv/maths.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "gpu/cuda_services.h"
#include "registry.h"
#include "render_dispatch.h"

SceneBase::SceneBase(OfxImageEffectHandle handle, int holdKind) : OFX::ImageEffect(handle), gpuHold_(holdKind) {
  locateResources();
}

SceneBase::~SceneBase() = default;

double SceneBase::durationFrames() {
  if (!outputClip_) return 120;
  try {
    const OfxRangeD r = outputClip_->getFrameRange();
    // Both ends count, so 0 to 99 gives 100. An empty, single-frame or enormous range falls
    // through to 120, as does a host that throws.
    if (r.max > r.min && r.max - r.min < 1000000) return r.max - r.min + 1;
  } catch (...) {
  }
  return 120;
}

deduv::FrameHoldKey sceneHoldKey(const deduv::SceneFrame& frame, const deduv::RenderRect& rect, int strideFloats,
                                 int boundsY1) {
  // The layout is hashed in because held rows are copied back as they lie: the same scene in
  // another window or stride must not match.
  const int32_t layout[6] = {rect.x0, rect.y0, rect.x1, rect.y1, strideFloats, boundsY1};
  deduv::FrameHoldKey key;
  key.words[0] = deduv::fnv1a64(layout, sizeof layout, frame.contentHash);
  key.words[1] = frame.keyWords[0];
  key.words[2] = frame.keyWords[1];
  key.words[3] = frame.keyWords[2];
  key.time = frame.keyTime;
  key.width = frame.width;
  key.height = frame.height;
  return key;
}

namespace {

// Empties the flat frame's items however the render leaves.
struct ItemsRelease {
  deduv::FlatFrame& flat;
  ~ItemsRelease() { flat.items.clear(); }
};

}  // namespace

bool renderFlatFrame(SceneBase& instance, const OFX::RenderArguments& args, OFX::Image& output,
                     deduv::FlatFrame& flat, int sceneIndex, double sceneTime, const FrameHook& frameHook,
                     const OfxRectI* reads, const deduv::ImageWindow* into, deduv::FrameHoldPending* handOver) {
  // Declared before anything can throw, so the failure paths below release the items too.
  ItemsRelease release{flat};
  // Stays empty unless the draw below meets the packed condition, so a caller can test it after
  // any return.
  if (handOver) *handOver = deduv::FrameHoldPending{};
  if (sceneTime < -1e29) sceneTime = args.time;
  const double fps = clipFrameRate(instance.outputClip(), &instance);
  int width = 0, height = 0;
  renderPixelSize(instance.outputClip(), args, &output, width, height);
  // Must come before bake, which works from what flat holds at that moment.
  flat.duration = instance.durationFrames();

  deduv::SceneFrame frame;
  frame.bake(flat, sceneTime, fps, width, height);

  const OfxRectI b = output.getBounds();
  deduv::ImageWindow view;
  view.pixels = static_cast<float*>(output.getPixelData());
  view.x0 = b.x1;
  view.y0 = b.y1;
  view.x1 = b.x2;
  view.y1 = b.y2;
  // Bytes to floats: 1920 RGBA float pixels are 30720 bytes, a stride of 7680.
  view.stride = output.getRowBytes() / 4;
  deduv::RenderRect rect;
  rect.x0 = std::max(b.x1, args.renderWindow.x1);
  rect.y0 = std::max(b.y1, args.renderWindow.y1);
  rect.x1 = std::min(b.x2, args.renderWindow.x2);
  rect.y1 = std::min(b.y2, args.renderWindow.y2);
  const deduv::FrameHoldKey key = sceneHoldKey(frame, rect, view.stride, b.y1);
  bool drewInto = false;

  diagLog("scene%d t=%.1f (scene %.1f) %dx%d pieces=%d pics=%d len=%.0f", sceneIndex, args.time, sceneTime, width,
          height, static_cast<int>(frame.pieces.size()), frame.pictureCount, flat.duration);

  if (args.isEnabledCudaRender) {
    const bool wait = debugSwitches().wait || !args.pCudaStream;
    // The GPU hold takes the whole output buffer, not just rect. This branch also ignores reads
    // and into, so it returns false.
    const int64_t bytes = int64_t(b.y2 - b.y1) * view.stride * 4;
    if (instance.gpuHold().fetch(args.pCudaStream, key, view.pixels, bytes, wait)) {
      renderFlags |= kFlagHeld;
      countRender(13);
      countRender(18);
    } else {
      countRender(11 + (sceneIndex == 0 ? 1 : sceneIndex));
      countRender(17);
      renderFlags |= kFlagDrawn;
      // Runs only for a frame drawn afresh, after the key was made. What the hook changes must
      // therefore already follow from the key, or a held frame would differ from a drawn one.
      if (frameHook && !frameHook(frame)) throw OFX::Exception::Suite(kOfxStatFailed, "frame hook refused the frame");
      if (!deduv::cu::drawSceneFrame(args.pCudaStream, frame, view.pixels, view, rect, wait)) {
        const std::string error = deduv::cu::lastError();
        diagLog("scene cuda failed: %s", error.c_str());
        // The host shows the effect's own line; no CPU retry, nothing held.
        instance.setPersistentMessage(OFX::Message::eMessageError, "", "scene cuda failed: " + error);
        instance.gpuFailureShown().store(true);
        throw OFX::Exception::Suite(kOfxStatFailed, "scene cuda failed: " + error);
      }
      // exchange lets just one render clear the message after a failure.
      if (instance.gpuFailureShown().exchange(false)) instance.clearPersistentMessage();
      instance.gpuHold().store(args.pCudaStream, key, view.pixels, bytes, wait);
    }
  } else {
    if (reads && !(frame.blur.sigma > 0.0f) && frame.print.on == 0) {
      // Pixels no one reads need no drawing (blur and print read neighbours:
      // with them the whole window is drawn).
      const deduv::RenderRect part{std::max(rect.x0, reads->x1), std::max(rect.y0, reads->y1),
                                   std::min(rect.x1, reads->x2), std::min(rect.y1, reads->y2)};
      // If reads misses the window altogether, rect keeps its full size.
      if (part.x0 < part.x1 && part.y0 < part.y1) rect = part;
    }
    // into must cover all of rect, since the draw writes every pixel of it there.
    if (into && into->pixels && rect.x0 >= into->x0 && rect.y0 >= into->y0 && rect.x1 <= into->x1 &&
        rect.y1 <= into->y1) {
      view = *into;
      drewInto = true;
    }
    // rect and the stride may have changed since the first key.
    const deduv::FrameHoldKey cpuKey = sceneHoldKey(frame, rect, view.stride, b.y1);
    const deduv::HoldRect holdRect{rect.x0, rect.y0, rect.x1, rect.y1};
    if (instance.frameHold().fetch(cpuKey, view.pixels, view.desc(), holdRect, &deduv::workerPool())) {
      renderFlags |= kFlagHeld;
      countRender(13);
    } else {
      countRender(11 + sceneIndex);
      renderFlags |= kFlagDrawn;
      if (frameHook && !frameHook(frame)) throw OFX::Exception::Suite(kOfxStatFailed, "frame hook refused the frame");
      // Packed means no gaps: a rect 100 pixels wide needs a stride of exactly 400 floats.
      if (handOver && drewInto && view.x0 == rect.x0 && view.y0 == rect.y0 && view.x1 == rect.x1 &&
          view.y1 == rect.y1 && view.stride == 4 * (rect.x1 - rect.x0)) {
        // into is rect's rows packed: the caller hands them to the hold.
        frame.drawCpu(view, rect, deduv::workerPool());
        *handOver = deduv::FrameHoldPending{true, cpuKey, holdRect};
      } else {
        // The held copy is written as the draw finishes each band of rows.
        deduv::HeldFloats held = instance.frameHold().take(holdRect);
        // An empty buffer from take means drawing without a held copy.
        frame.drawCpu(view, rect, deduv::workerPool(), held.empty() ? nullptr : held.data());
        instance.frameHold().put(cpuKey, holdRect, std::move(held));
      }
    }
  }
  countRender(10);
  // Also true when a held frame was copied into into; handOver is then still empty.
  return drewInto;
}
