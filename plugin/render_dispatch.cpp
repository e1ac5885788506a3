#include "render_dispatch.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "diagnostics.h"
#include "gpu/cuda_services.h"
#include "platform/clock.h"

namespace {

std::atomic<int64_t> g_sweepStampMs{0};

bool cudaStreamGiven(const OFX::RenderArguments& args) { return args.isEnabledCudaRender && args.pCudaStream; }

double elapsedMs(int64_t startNs) { return (platform::steadyNowNs() - startNs) / 1e6; }

}  // namespace

void guardedRender(const char* renderKey, const OFX::RenderArguments& args, const RenderBody& body) {
  try {
    body();
  } catch (const std::exception& e) {
    diagLog("FAIL %s t=%.1f: %s", renderKey, args.time, e.what());
    throw;
  } catch (...) {
    diagLog("FAIL %s t=%.1f: unknown", renderKey, args.time);
    throw;
  }
}

void exitStep(const char* renderKey, const OFX::RenderArguments& args, int64_t startNs, bool failed) {
  if (cudaStreamGiven(args)) deduv::cu::syncStream(args.pCudaStream);
  timingLine(renderKey, args, elapsedMs(startNs), failed);
  if (memorySwitch()) memoryLine(renderKey, args);
}

void timedRender(const char* renderKey, const OFX::RenderArguments& args, const RenderBody& body) {
  trimGpuPool();
  diagLog("enter %s t=%.1f metal=%d q=%p scale=%.3f win=%d,%d,%d,%d", renderKey, args.time,
          args.isEnabledMetalRender ? 1 : 0, args.pMetalCmdQ, args.renderScale.x, args.renderWindow.x1,
          args.renderWindow.y1, args.renderWindow.x2, args.renderWindow.y2);
  if (timingSwitch()) {
    renderFlags = 0;
    const int64_t start = platform::steadyNowNs();
    try {
      guardedRender(renderKey, args, body);
    } catch (...) {
      exitStep(renderKey, args, start, true);
      throw;
    }
    // The time includes the queued GPU work; GPU work that failed fails the
    // render instead of being reported as a finished frame.
    if (cudaStreamGiven(args) && !deduv::cu::syncStream(args.pCudaStream)) {
      const std::string error = deduv::cu::lastError();
      diagLog("%s cuda failed: %s", renderKey, error.c_str());
      timingLine(renderKey, args, elapsedMs(start), true);
      if (memorySwitch()) memoryLine(renderKey, args);
      throw OFX::Exception::Suite(kOfxStatFailed, std::string(renderKey) + " cuda failed: " + error);
    }
    timingLine(renderKey, args, elapsedMs(start), false);
  } else {
    try {
      guardedRender(renderKey, args, body);
    } catch (...) {
      if (memorySwitch()) memoryLine(renderKey, args);
      throw;
    }
  }
  if (memorySwitch()) memoryLine(renderKey, args);
}

TextInstanceList& textInstanceList() {
  static TextInstanceList list;
  return list;
}

void trimGpuPool() {
  const int64_t now = platform::steadyNowNs() / 1000000;
  int64_t stamp = g_sweepStampMs.load();
  if (now - stamp < 1000) return;
  if (!g_sweepStampMs.compare_exchange_strong(stamp, now)) return;
  std::unique_lock<std::mutex> rig(deduv::cu::rigMutex(), std::try_to_lock);
  if (!rig.owns_lock()) return;
  {
    TextInstanceList& list = textInstanceList();
    std::lock_guard<std::mutex> listLock(list.mutex);
    for (TextInstanceEntry* inst : list.instances) {
      if (inst->parked.load() || now - inst->lastRenderMs.load() < 10000) continue;
      std::unique_lock<std::mutex> render(inst->renderMutex, std::try_to_lock);
      if (!render.owns_lock()) continue;
      inst->releaseGpu();
      inst->parked.exchange(true);
      deduv::cu::countParkedText();
    }
  }
  deduv::cu::trimRig(10000);
}

bool checkRgbaFloat(const OFX::Image* image) {
  if (!image || image->getPixelDepth() != OFX::eBitDepthFloat) {
    diagLog("not float: img=%p depth=%d", static_cast<const void*>(image),
            image ? static_cast<int>(image->getPixelDepth()) : -1);
    return false;
  }
  const int components = static_cast<int>(image->getPixelComponents());
  if (components == OFX::ePixelComponentRGBA) return true;
  const OfxRectI b = image->getBounds();
  const int width = b.x2 - b.x1;
  const bool accepted = (components == 0 || components == 4) && image->getRowBytes() >= 16 * width;
  diagLog("components %d (row bytes %d, width %d): %s", components, image->getRowBytes(), width,
          accepted ? "used as RGBA" : "refused");
  return accepted;
}

void renderPixelSize(OFX::Clip* clip, const OFX::RenderArguments& args, const OFX::Image* image, int& width,
                     int& height) {
  OfxRectD rod{0, 0, 0, 0};
  try {
    if (clip) rod = clip->getRegionOfDefinition(args.time);
  } catch (...) {
    rod = OfxRectD{0, 0, 0, 0};
  }
  width = static_cast<int>(std::floor((rod.x2 - rod.x1) * args.renderScale.x + 0.5));
  height = static_cast<int>(std::floor((rod.y2 - rod.y1) * args.renderScale.y + 0.5));
  if ((width <= 0 || height <= 0) && image) {
    const OfxRectI b = image->getBounds();
    width = b.x2 - b.x1;
    height = b.y2 - b.y1;
  }
}

double clipFrameRate(OFX::Clip* clip, OFX::ImageEffect* effect) {
  auto usable = [](double fps) { return fps > 1 && fps < 1000; };
  double fps = 0;
  if (clip) {
    try {
      fps = clip->getFrameRate();
    } catch (...) {
      fps = 0;
    }
  }
  if (!usable(fps) && effect) {
    try {
      fps = effect->getFrameRate();
    } catch (...) {
      return 24;
    }
  }
  return usable(fps) ? fps : 24;
}

double clampToClipRange(OFX::Clip* clip, double t) {
  if (!clip) return t;
  try {
    const OfxRangeD r = clip->getFrameRange();
    if (r.max < r.min || r.max - r.min > 10000000) return t;
    const double lower = t > r.min ? t : r.min;
    return std::min(lower, r.max);
  } catch (...) {
    return std::max(t, 0.0);
  }
}

void clipTimeSpan(OFX::ImageEffect* effect, OFX::Clip* clip, double& first, double& last) {
  first = 0;
  last = 119;
  if (clip) {
    try {
      const OfxRangeD r = clip->getFrameRange();
      if (r.max >= r.min && r.max - r.min < 10000000) {
        first = r.min;
        last = r.max;
      }
    } catch (...) {
    }
  }
  // Without a time line (no suite, or a failing query) the clip's span stands.
  if (!effect) return;
  double c = 0, d = 0;
  try {
    effect->timeLineGetBounds(c, d);
  } catch (...) {
    return;
  }
  if (std::isfinite(c) && std::isfinite(d) && d >= c && c >= first - 0.5 && d <= last + 0.5) {
    first = c;
    last = d;
  }
}

// Layer by layer over a row held in cache: the same operations per pixel as
// stacking each pixel's layers in turn, in runs the compiler can vectorise.
void composeMultiInRows(const MultiInJob& job, int first, int end) {
  const int width = job.x1 - job.x0;
  if (width <= 0) return;
  for (int y = first; y < end; ++y) {
    float* row = job.out + static_cast<ptrdiff_t>(y - job.y0) * job.stride;
    std::fill(row, row + static_cast<ptrdiff_t>(width) * 4, 0.0f);
    for (const MultiInLayer& l : job.layers) {
      if (!l.used || y < l.y0 || y >= l.y1) continue;
      const int xs = std::max(job.x0, l.x0), xe = std::min(job.x1, l.x1);
      if (xs >= xe) continue;
      const float* __restrict p =
          l.pixels + static_cast<ptrdiff_t>(xs - l.x0) * 4 + static_cast<ptrdiff_t>(y - l.y0) * l.stride;
      float* __restrict o = row + static_cast<ptrdiff_t>(xs - job.x0) * 4;
      for (int i = 0; i < xe - xs; ++i, p += 4, o += 4) {
        const float keep = 1.0f - p[3];
        for (int c = 0; c < 4; ++c) o[c] = o[c] * keep + p[c];
      }
    }
  }
}

GeneratorOutput fetchGeneratorOutput(OFX::ImageEffect* effect, const char* renderKey, OFX::Clip* output,
                                     const OFX::RenderArguments& args) {
  const double t = args.time;
  if (debugSwitches().ranges) writeRanges(effect, renderKey, t, output, nullptr);
  GeneratorOutput g;
  g.image.reset(output->fetchImage(t));
  if (!g.image) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
  if (!checkRgbaFloat(g.image.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");
  double end = 0;
  clipTimeSpan(effect, output, g.start, end);
  g.duration = end - g.start;
  g.fps = clipFrameRate(output, effect);
  renderPixelSize(output, args, g.image.get(), g.width, g.height);
  return g;
}
