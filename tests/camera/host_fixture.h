#pragma once
// The bundle opened per test with its own temporary folder (so the switch
// file and diagnostics are fresh), made pictures as host images, and the
// small golden-frame check shared by the camera and canvas-move tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "ofxImageEffect.h"
#include "bundle_fixture.h"
#include "test_picture.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

class HostEffect : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag ranges");
    std::string err;
    bundle = vh::Bundle::open(VELLORA_BUNDLE, &err);
    ASSERT_TRUE(bundle) << err;
  }

  void TearDown() override { bundle.reset(); }

  static vh::Image picture(int w, int h, uint32_t seed) {
    vh::Image img = vh::Image::make(w, h);
    img.pixels = testpic::pixels(w, h, seed);
    return img;
  }

  std::unique_ptr<vh::Instance> create(const char* id, vh::InstanceSettings s) {
    std::string err;
    auto inst = vh::Instance::create(*bundle, id, std::move(s), &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }

  static vh::RenderResult render(vh::Instance& inst, double t, OfxStatus want = kOfxStatOK, bool gpu = false) {
    vh::RenderRequest req;
    req.time = t;
    req.cudaEnabled = gpu;  // no stream: the effect waits for its GPU work
    vh::RenderResult r = inst.render(req);
    EXPECT_EQ(r.status, want) << r.failedAction;
    return r;
  }

  size_t diagLinesStarting(const std::string& prefix) const {
    return countPrefix(dir.lines("VelloraSuite-diag.txt"), prefix);
  }

  // Compares with tests/camera/golden/<name>.png; VELLORA_UPDATE_GOLDEN=1 rewrites it.
  static void expectGolden(const std::string& name, const vh::Image& image) {
    const std::string path = std::string(VELLORA_CAMERA_GOLDEN_DIR) + "/" + name + ".png";
    std::string err;
    if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
      ASSERT_TRUE(vh::writePng(path, image, err)) << err;
      return;
    }
    vh::Image golden;
    ASSERT_TRUE(vh::readImageFile(path, golden, err)) << err;
    ASSERT_EQ(golden.width(), image.width());
    ASSERT_EQ(golden.height(), image.height());
    EXPECT_LE(frameDistance(image, golden).worst, 3.0 / 255.0) << name;
  }

  GpuOnCpuForTest gpuOnCpu;
  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
};
