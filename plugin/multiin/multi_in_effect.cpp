/*
 * Composites up to five host inputs into one float RGBA output on the CPU. A render checks the
 * output first, then records the pixels, bounds and stride of each usable input in a single job,
 * clips the render window to the output and hands the rows to the worker pool. The job holds raw
 * pointers only, so the fetched images must outlive the parallel pass.
 */
#include "multiin/multi_in_effect.h"

#include <algorithm>
#include <array>
#include <memory>

#include "clip_prefs.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "render_dispatch.h"

OfxRectI multiInWindow(const OfxRectI& b, const OfxRectI& w) {
  return {std::max(b.x1, w.x1), std::max(b.y1, w.y1), std::min(w.x2, b.x2), std::min(w.y2, b.y2)};
}

namespace {

constexpr int kMultiInCounter = 10;  // "multiin" in the statistics file

class MultiInPlugin : public OFX::ImageEffect {
 public:
  explicit MultiInPlugin(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {
    output_ = fetchClip(kOfxImageEffectOutputClipName);
    // The position in this list becomes the layer's index in the job, so changing the order
    // changes which clip feeds which layer.
    const char* names[5] = {kOfxImageEffectSimpleSourceClipName, "Element2", "Element3", "Element4", "Element5"};
    for (size_t i = 0; i < inputs_.size(); ++i) inputs_[i] = fetchClip(names[i]);
  }

  void render(const OFX::RenderArguments& args) override {
    timedRender("multiin", args, [&] { renderMultiIn(args); });
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::Premultiplied, *this, prefs);
  }

 private:
  void renderMultiIn(const OFX::RenderArguments& args) {
    std::unique_ptr<OFX::Image> out(output_->fetchImage(args.time));
    if (!out) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(out.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");

    // Images stay fetched until the rows are done; refused ones are released at once.
    std::array<std::unique_ptr<OFX::Image>, 5> images;
    MultiInJob job;
    for (size_t i = 0; i < inputs_.size(); ++i) {
      OFX::Clip* clip = inputs_[i];
      if (!clip || !clip->isConnected()) continue;
      std::unique_ptr<OFX::Image> image(clip->fetchImage(args.time));
      if (!image || !checkRgbaFloat(image.get())) continue;
      const OfxRectI b = image->getBounds();
      MultiInLayer& layer = job.layers[i];
      layer.pixels = static_cast<const float*>(image->getPixelData());
      layer.x0 = b.x1;
      layer.y0 = b.y1;
      layer.x1 = b.x2;
      layer.y1 = b.y2;
      // The stride counts floats, not bytes: a tightly packed row of 1920 RGBA pixels has 30720
      // bytes and gives 7680. The division keeps the sign if the host hands over negative row
      // bytes.
      layer.stride = image->getRowBytes() / 4;
      layer.used = layer.pixels != nullptr;
      images[i] = std::move(image);
    }
    countRender(kMultiInCounter);

    const OfxRectI ob = out->getBounds();
    const OfxRectI w = multiInWindow(ob, args.renderWindow);
    const int x0 = w.x1, x1 = w.x2, y0 = w.y1, y1 = w.y2;
    if (x0 >= x1 || y0 >= y1) return;
    // The pointer is shifted in x only, to column x0 of the first row of the bounds, which is why
    // job.y0 is ob.y1 and not y0. With bounds from 0 and a window from x = 100 it starts 400
    // floats in.
    job.out = static_cast<float*>(out->getPixelData()) + ptrdiff_t(x0 - ob.x1) * 4;
    job.x0 = x0;
    job.x1 = x1;
    job.y0 = ob.y1;
    job.stride = out->getRowBytes() / 4;
    deduv::workerPool().parallelFor(y0, y1, [&job](int first, int end) { composeMultiInRows(job, first, end); });
  }

  OFX::Clip* output_ = nullptr;
  std::array<OFX::Clip*, 5> inputs_{};
};

}  // namespace

OFX::ImageEffect* createMultiInInstance(OfxImageEffectHandle handle) { return new MultiInPlugin(handle); }
