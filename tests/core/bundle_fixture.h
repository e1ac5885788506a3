#pragma once
// Pieces the host tests share: a test with its own temporary folder and the
// bundle opened, the "what=" of the bundle's timing lines, a bundle opened
// in a host profile, this process's thread count, and how far a frame is
// from its reference picture (and the check against it).
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

// Opens the bundle at `path`; a failure fails the test with the host's reason.
inline std::unique_ptr<vh::Bundle> openTestBundle(const std::string& path,
                                                  vh::HostProfile profile = vh::HostProfile::Default) {
  std::string err;
  vh::HostOptions o;
  o.profile = profile;
  auto b = vh::Bundle::open(path, &err, o);
  EXPECT_TRUE(b) << err;
  return b;
}

// Threads of this process; the first call starts and joins one so that
// runtime helpers it brings (a sanitizer's own thread) are in every count.
inline int threadsNow() {
  static const bool warm = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warm;
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

// "what=" of every timing line in the folder's diagnostics file.
inline std::vector<std::string> timingWhats(const TempDir& dir) {
  std::vector<std::string> out;
  for (const std::string& l : dir.lines("VelloraSuite-diag.txt")) {
    const size_t at = l.find(" what=");
    if (l.rfind("T ", 0) == 0 && at != std::string::npos)
      out.push_back(l.substr(at + 6, l.find(' ', at + 6) - at - 6));
  }
  return out;
}

// An opaque picture of one colour.
inline vh::Image solidImage(int w, int h, float r, float g, float b) {
  vh::Image img = vh::Image::make(w, h);
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    img.pixels[i] = r;
    img.pixels[i + 1] = g;
    img.pixels[i + 2] = b;
    img.pixels[i + 3] = 1;
  }
  return img;
}

// The largest and the mean difference of a frame, clamped to [0, 1] as a
// PNG stores it, from its reference picture of the same size.
struct FrameDistance {
  double worst = 0, mean = 0;
};
inline FrameDistance frameDistance(const vh::Image& frame, const vh::Image& golden) {
  FrameDistance out;
  double sum = 0;
  for (size_t i = 0; i < golden.pixels.size(); ++i) {
    const double v = std::min(1.0f, std::max(0.0f, frame.pixels[i]));
    const double d = std::abs(v - golden.pixels[i]);
    sum += d;
    out.worst = std::max(out.worst, d);
  }
  if (!golden.pixels.empty()) out.mean = sum / double(golden.pixels.size());
  return out;
}

// A frame against its reference picture at `path`: within 3/255 at every
// value and 1/255 on average. With VELLORA_UPDATE_GOLDEN set the frame is
// written there instead.
inline void expectMatchesGolden(const vh::Image& frame, const std::string& path) {
  std::string err;
  if (std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(vh::writePng(path, frame, err)) << err;
    return;
  }
  vh::Image golden;
  ASSERT_TRUE(vh::readImageFile(path, golden, err)) << err;
  ASSERT_EQ(golden.width(), frame.width());
  ASSERT_EQ(golden.height(), frame.height());
  const FrameDistance d = frameDistance(frame, golden);
  EXPECT_LE(d.worst, 3.0 / 255.0);
  EXPECT_LE(d.mean, 1.0 / 255.0);
}

// For one test: GPU renders run the kernels in the device layer's CPU
// execution mode (chosen at the module's first GPU call), and TEMP is given
// back as the test found it, so the next test's own folder is made under the
// temporary folder the program started with.
class GpuOnCpuForTest {
 public:
  GpuOnCpuForTest() {
    if (const char* old = std::getenv("TEMP")) oldTemp_ = old;
    ::setenv("VELLORA_SUITE_GPU_EXEC", "cpu", 1);
  }
  ~GpuOnCpuForTest() {
    ::unsetenv("VELLORA_SUITE_GPU_EXEC");
    if (oldTemp_.empty()) {
      ::unsetenv("TEMP");
    } else {
      ::setenv("TEMP", oldTemp_.c_str(), 1);
    }
  }
  GpuOnCpuForTest(const GpuOnCpuForTest&) = delete;
  GpuOnCpuForTest& operator=(const GpuOnCpuForTest&) = delete;

 private:
  std::string oldTemp_;
};

// A test with its own temporary folder, timing lines on, and the bundle at
// `path` opened.
class BundleTest : public ::testing::Test {
 protected:
  void openWithTiming(const std::string& path) {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "timing");
    std::string err;
    bundle = vh::Bundle::open(path, &err);
    ASSERT_TRUE(bundle) << err;
  }

  std::vector<std::string> whats() const { return timingWhats(dir); }

  // An instance of `id` in the opened bundle; a failure fails the test.
  std::unique_ptr<vh::Instance> create(const char* id, const vh::InstanceSettings& s) {
    std::string err;
    auto inst = vh::Instance::create(*bundle, id, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }

  // One render at `t`, of the whole frame or of `window`, expected to succeed.
  static vh::RenderResult render(vh::Instance& inst, double t = 0, std::optional<OfxRectI> window = {}) {
    vh::RenderRequest req;
    req.time = t;
    req.window = window;
    vh::RenderResult r = inst.render(req);
    EXPECT_EQ(r.status, kOfxStatOK) << r.failedAction;
    return r;
  }

  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
};
