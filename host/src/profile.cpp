// The strict host profile.

#include "profile.h"

#include <dirent.h>
#include <sys/sysmacros.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "ofxGPURender.h"
#include "ofxResolve.h"

namespace vh::detail {

namespace {

// Not in a 1.4 host without GPU render: the GPU render extensions, one
// host's page name, and what 1.5 added.
const char* const kOutsideProfile[] = {
    kOfxImageEffectPropOpenGLRenderSupported, kOfxImageEffectPropOpenGLEnabled,
    kOfxImageEffectPropCudaRenderSupported,   kOfxImageEffectPropCudaStreamSupported,
    kOfxImageEffectPropCudaEnabled,           kOfxImageEffectPropCudaStream,
    kOfxImageEffectPropMetalRenderSupported,  kOfxImageEffectPropMetalEnabled,
    kOfxImageEffectPropMetalCommandQueue,     kOfxImageEffectPropOpenCLRenderSupported,
    kOfxImageEffectPropOpenCLEnabled,         kOfxImageEffectPropResolvePage,
    kOfxParamPropChoiceOrder,
};

// Quiet NaNs with payloads no arithmetic produces.
constexpr std::uint32_t kFillBits = 0x7fc0f111u;
constexpr std::uint32_t kGuardBits = 0x7fc0a5a5u;

float fromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::uint32_t bitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

bool isStrict(const HostOptions& options) { return options.profile == HostProfile::Strict; }

void stripToProfile(const BundleState& bundle, PropertySet& ps) {
  if (!isStrict(bundle)) return;
  for (const char* name : kOutsideProfile) ps.remove(name);
}

bool typeOutsideProfile(const BundleState& bundle, const std::string& paramType) {
  return isStrict(bundle) && paramType == kOfxParamTypeStrChoice;
}

int processThreadCount() {
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return -1;
  int n = 0;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') ++n;
  ::closedir(dir);
  return n;
}

bool fileMapped(unsigned long long dev, unsigned long long ino, const std::string& canonicalPath) {
  FILE* f = std::fopen("/proc/self/maps", "re");
  if (!f) return false;
  bool found = false;
  // start-end perms offset major:minor inode path; paths longer than the
  // buffer arrive in pieces, and a piece never starts like a maps line.
  char line[4096 + 256];
  while (!found && std::fgets(line, sizeof line, f)) {
    unsigned long long start, end, offset, inode;
    unsigned major, minor;
    char perms[8];
    int pathAt = 0;
    if (std::sscanf(line, "%llx-%llx %7s %llx %x:%x %llu %n", &start, &end, perms, &offset, &major, &minor, &inode,
                    &pathAt) < 7)
      continue;
    if (inode != 0 && inode == ino && makedev(major, minor) == dev) {
      found = true;
      break;
    }
    std::string path = line + pathAt;
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    found = !canonicalPath.empty() && path == canonicalPath;
  }
  std::fclose(f);
  return found;
}

GuardedImage::GuardedImage(const OfxRectI& bounds) : bounds_(bounds) {
  width_ = std::max(0, bounds.x2 - bounds.x1);
  height_ = std::max(0, bounds.y2 - bounds.y1);
  stride_ = (width_ + 2 * kGuard + kRowPad) * 4;
  buf_.assign(static_cast<size_t>(stride_) * (height_ + 2 * kGuard), fromBits(kGuardBits));
  for (int y = 0; y < height_; ++y) {
    float* row = data() + static_cast<size_t>(y) * stride_;
    std::fill(row, row + static_cast<size_t>(width_) * 4, fromBits(kFillBits));
  }
}

size_t GuardedImage::firstPixel() const { return static_cast<size_t>(kGuard) * stride_ + kGuard * 4; }

std::shared_ptr<GuardedImage> GuardedImage::copyOf(const Image& image) {
  auto out = std::make_shared<GuardedImage>(image.bounds);
  for (int y = 0; y < out->height_; ++y)
    std::memcpy(out->data() + static_cast<size_t>(y) * out->stride_,
                image.pixels.data() + static_cast<size_t>(y) * out->width_ * 4,
                static_cast<size_t>(out->width_) * 4 * sizeof(float));
  return out;
}

GuardedImage::Findings GuardedImage::check(const OfxRectI& window) const {
  Findings f;
  const int rows = height_ + 2 * kGuard;
  for (int by = 0; by < rows; ++by) {
    const float* row = buf_.data() + static_cast<size_t>(by) * stride_;
    const int y = bounds_.y1 + by - kGuard;
    for (int bx = 0; bx < stride_ / 4; ++bx) {
      const float* px = row + static_cast<size_t>(bx) * 4;
      const int x = bounds_.x1 + bx - kGuard;
      const bool inBounds = by >= kGuard && by < kGuard + height_ && bx >= kGuard && bx < kGuard + width_;
      if (!inBounds) {
        for (int c = 0; c < 4; ++c)
          if (bitsOf(px[c]) != kGuardBits) {
            ++f.outsideBounds;
            break;
          }
        continue;
      }
      bool untouched = true;
      for (int c = 0; c < 4; ++c) untouched = untouched && bitsOf(px[c]) == kFillBits;
      const bool inWindow = x >= window.x1 && x < window.x2 && y >= window.y1 && y < window.y2;
      if (inWindow && untouched) ++f.unwritten;
      if (!inWindow && !untouched) ++f.outsideWindow;
    }
  }
  return f;
}

Image GuardedImage::toImage() const {
  Image out = Image::make(bounds_);
  for (int y = 0; y < height_; ++y) {
    const float* src = buf_.data() + firstPixel() + static_cast<size_t>(y) * stride_;
    float* dst = out.pixels.data() + static_cast<size_t>(y) * width_ * 4;
    for (int i = 0; i < width_ * 4; ++i) dst[i] = bitsOf(src[i]) == kFillBits ? 0.0f : src[i];
  }
  return out;
}

}  // namespace vh::detail
