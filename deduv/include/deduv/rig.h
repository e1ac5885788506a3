#pragma once
// Image operations of the text macro's tool graph behind one interface, so
// the same evaluation runs on the CPU rig (row loops on a worker pool) or on
// the GPU rig. Images are float RGBA, premultiplied, with pixels over a data
// window of a larger frame; operations write every pixel of their output's
// window. Reads outside a view's data are transparent.
#include <cstdint>
#include <functional>
#include <memory>

#include "deduv/pixel/rig_blocks.h"

namespace deduv {

class WorkerPool;

struct RImg {
  int32_t fullWidth = 0, fullHeight = 0;  // the frame the window belongs to
  int32_t x0 = 0, y0 = 0;                 // frame position of the first pixel
  int32_t width = 0, height = 0;          // the data window
  bool empty = false;                     // transparent everywhere, no pixels
  bool failed = false;                    // the backend had no memory for it
  float* pixels = nullptr;                // width * height * 4 floats, rows from y0
  const uint8_t* bitmap = nullptr;        // baked 8-bit RGBA over the full size
  int32_t bitmapStride = 0;               // bytes per bitmap row
  std::shared_ptr<const void> owner;      // keeps the pixels or the bitmap alive
};
using RImgPtr = std::shared_ptr<RImg>;

// The view operations read; a null image gives an all-zero view (no data,
// not empty), which masks read as "no mask connected".
pk::RView rigView(const RImg* img);
inline pk::RView rigView(const RImgPtr& img) { return rigView(img.get()); }

class RigBackend {
 public:
  virtual ~RigBackend() = default;
  virtual bool isGpu() const = 0;
  virtual RImgPtr makeImage(int32_t fullWidth, int32_t fullHeight, int32_t x0, int32_t y0, int32_t width,
                            int32_t height, bool clear) = 0;
  virtual RImgPtr upload(const float* rgba, int32_t fullWidth, int32_t fullHeight, int32_t x0, int32_t y0,
                         int32_t width, int32_t height) = 0;
  // The bitmap belongs to owner and is taken to be unchanged while it lives.
  virtual RImgPtr bake(std::shared_ptr<const void> owner, const uint8_t* rgba, int32_t width, int32_t height,
                       int32_t stride) = 0;
  virtual void download(const RImg& img, float* rgba) = 0;
  virtual void back(const pk::RBackU& u, const pk::RView& mask, RImg& out) = 0;
  virtual void rect(const pk::RRectU& u, const pk::RView& mask, RImg& out) = 0;
  virtual void bit(const pk::RBitU& u, const pk::RView& src, RImg& out) = 0;
  virtual void merge(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
                     RImg& out) = 0;
  virtual void gain(const pk::RGainU& u, const pk::RView& src, const pk::RView& mask, RImg& out) = 0;
  virtual void crop(const pk::RCropU& u, const pk::RView& src, RImg& out) = 0;
  virtual void scale(const pk::RScaleU& u, const pk::RView& src, RImg& out) = 0;
  virtual void corner(const pk::RCornerU& u, const pk::RView& src, RImg& out) = 0;
  virtual void blur(int32_t r0, int32_t r1, int32_t r2, RImg& img) = 0;
  virtual void shadowSource(const pk::RShSrcU& u, const pk::RView& src, RImg& out) = 0;
  // shadowSource, with side run once meanwhile (on one of the threads the
  // operation's rows run on, or before or after them): work of the caller's
  // that neither reads nor writes these images nor uses the rig. By default
  // it runs after the operation.
  virtual void shadowSourceAlongside(const pk::RShSrcU& u, const pk::RView& src, RImg& out,
                                     const std::function<void()>& side) {
    shadowSource(u, src, out);
    if (side) side();
  }
  // shadow: the shadow image's float pixels (size and origin in the block).
  virtual void shadowComposite(const pk::RShCompU& u, const pk::RView& base, const float* shadow,
                               const pk::RView& fg, RImg& out) = 0;
  // An operation, then `gain` (no mask) over its result: the pixels of the
  // two in turn. Backends that can do both in one pass over the rows
  // override these; by default the operation goes to an image of its own.
  virtual void mergeGain(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
                         const pk::RGainU& gain, RImg& out);
  virtual void cornerGain(const pk::RCornerU& u, const pk::RView& src, const pk::RGainU& gain, RImg& out);
  virtual void shadowCompositeGain(const pk::RShCompU& u, const pk::RView& base, const float* shadow,
                                   const pk::RView& fg, const pk::RGainU& gain, RImg& out);
  // Waits for queued work; false when it failed.
  virtual bool finish() = 0;
  // img's pixels were written outside the rig, and outside the frame span
  // [x0, x1) x [y0, y1) every float of them is +0 (a bound, perhaps loose):
  // a backend that skips clear pixels may take it instead of scanning.
  virtual void wroteOutside(const RImg& img, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    (void)img, (void)x0, (void)y0, (void)x1, (void)y1;
  }

 protected:
  // An image over out's window for an operation's result on its way to out.
  RImgPtr stepImage(const RImg& out) {
    return makeImage(out.fullWidth, out.fullHeight, out.x0, out.y0, out.width, out.height, false);
  }
};

// The frame pixels [x0, x1) x [y0, y1) a merge can make differ from its
// background: for a plain Over of fg (normal apply, no identity, canvas
// edges) through a plain turn and scale, the points sampling within three
// texels of fg's data, plus three pixels. False when no such bound is known.
bool rigMergeReach(const pk::RMergeU& u, const pk::RView& fg, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

// The CPU rig bound to a pool; created on first request, kept until unload.
RigBackend& cpuRigFor(WorkerPool& pool);

struct BlurRadii {
  int32_t r[3];
};
// Three box radii whose passes approximate a Gaussian of this sigma.
BlurRadii boxBlurRadii(double sigma);

}  // namespace deduv
