#pragma once
// The GPU rig: the rig's image operations as kernels on one stream, with a
// pool of float buffers reused between renders and one device copy of each
// baked bitmap per owner. One instance per process; the text render holds
// rigMutex() (gpu/cuda_services.h) while it uses it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "deduv/rig.h"
#include "gpu/device.h"

namespace deduv::cu {

class CudaRig final : public RigBackend {
 public:
  CudaRig();
  ~CudaRig() override;
  static CudaRig& instance();

  void setStream(Stream stream) { stream_ = stream; }
  // A buffer of at least n floats and its block size, or null.
  float* acquire(uint64_t n, uint64_t& blockSize);
  void release(float* pointer, uint64_t blockSize);
  // Frees pool blocks and bakes idle for at least idleMs.
  void trim(int64_t idleMs);
  // Free blocks in the pool (for tests).
  size_t poolSize();
  int64_t totalBytes() const { return total_.load(); }

  bool isGpu() const override { return true; }
  RImgPtr makeImage(int32_t fullWidth, int32_t fullHeight, int32_t x0, int32_t y0, int32_t width, int32_t height,
                    bool clear) override;
  RImgPtr upload(const float* rgba, int32_t fullWidth, int32_t fullHeight, int32_t x0, int32_t y0, int32_t width,
                 int32_t height) override;
  RImgPtr bake(std::shared_ptr<const void> owner, const uint8_t* rgba, int32_t width, int32_t height,
               int32_t stride) override;
  void download(const RImg& img, float* rgba) override;
  void back(const pk::RBackU& u, const pk::RView& mask, RImg& out) override;
  void rect(const pk::RRectU& u, const pk::RView& mask, RImg& out) override;
  void bit(const pk::RBitU& u, const pk::RView& src, RImg& out) override;
  void merge(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
             RImg& out) override;
  void gain(const pk::RGainU& u, const pk::RView& src, const pk::RView& mask, RImg& out) override;
  void crop(const pk::RCropU& u, const pk::RView& src, RImg& out) override;
  void scale(const pk::RScaleU& u, const pk::RView& src, RImg& out) override;
  void corner(const pk::RCornerU& u, const pk::RView& src, RImg& out) override;
  void blur(int32_t r0, int32_t r1, int32_t r2, RImg& img) override;
  void shadowSource(const pk::RShSrcU& u, const pk::RView& src, RImg& out) override;
  void shadowComposite(const pk::RShCompU& u, const pk::RView& base, const float* shadow, const pk::RView& fg,
                       RImg& out) override;
  bool finish() override;

 private:
  struct FreeBlock {
    float* pointer;
    int64_t releasedMs;
  };
  struct BakeEntry {
    std::shared_ptr<const void> owner;
    uint8_t* pointer;
    int64_t bytes;
    int64_t lastUseMs;
  };
  void freeDevice(void* p, int64_t bytes);

  Stream stream_ = nullptr;
  std::mutex mutex_;
  std::multimap<uint64_t, FreeBlock> pool_;
  std::map<const void*, BakeEntry> bakes_;
  std::atomic<int64_t> total_{0};
};

// The pool's fit factor from VELLORA_SUITE_RIG_FIT (read once; 2 by default).
uint64_t rigFitFactor();

}  // namespace deduv::cu
