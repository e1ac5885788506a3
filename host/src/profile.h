#pragma once
// The strict host profile: an OpenFX 1.4 host without GPU render or time
// line, whose images have padded rows and guarded edges, and which checks
// what a careless effect gets away with elsewhere.

#include <memory>
#include <string>
#include <vector>

#include "objects.h"

namespace vh::detail {

bool isStrict(const HostOptions& options);
inline bool isStrict(const BundleState& bundle) { return isStrict(bundle.options); }

// Strict profile: drops every property a 1.4 host without GPU render does
// not define, so that the plug-in's get or set of one fails as it would there.
void stripToProfile(const BundleState& bundle, PropertySet& ps);
// A parameter type the profile does not know (the string choice came after 1.4).
bool typeOutsideProfile(const BundleState& bundle, const std::string& paramType);

// Threads of this process now (Linux: /proc/self/task); -1 when unknown.
int processThreadCount();

// Whether a file is mapped into this process (Linux: /proc/self/maps), told
// by device and inode or by canonical path; false when the maps cannot be read.
bool fileMapped(unsigned long long dev, unsigned long long ino, const std::string& canonicalPath);

// A float RGBA picture in a buffer with rows padded beyond the width and
// guard pixels on every side. The picture starts as NaN of one payload and
// the guard of another, so writes can be told from untouched memory.
class GuardedImage {
 public:
  static constexpr int kGuard = 3;    // pixels on each side
  static constexpr int kRowPad = 5;   // extra pixels at the end of each row

  explicit GuardedImage(const OfxRectI& bounds);
  // A padded copy of an input picture (its guard still checked).
  static std::shared_ptr<GuardedImage> copyOf(const Image& image);

  const OfxRectI& bounds() const { return bounds_; }
  float* data() { return buf_.data() + firstPixel(); }
  int rowBytes() const { return stride_ * static_cast<int>(sizeof(float)); }

  struct Findings {
    long unwritten = 0;       // pixels of the window still as handed out
    long outsideWindow = 0;   // pixels inside the bounds but outside the window that changed
    long outsideBounds = 0;   // guard and padding values that changed
  };
  Findings check(const OfxRectI& window) const;
  // The picture; pixels never written become transparent black.
  Image toImage() const;

 private:
  size_t firstPixel() const;
  OfxRectI bounds_;
  int width_ = 0, height_ = 0, stride_ = 0;  // stride in floats
  std::vector<float> buf_;
};

}  // namespace vh::detail
