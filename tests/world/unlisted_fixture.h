#pragma once
// The Scene, Scene Multi, Multi-Input and overlay tests: the unlisted test
// bundle opened in a host profile with diagnostics on, instances of its
// effects, small pictures, the diagnostics lines, and the overlay's recorded
// boxes and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bundle_fixture.h"
#include "test_files.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"
#include "vellora_host/overlay.h"

inline const char* kScene = "com.tolvane.vellora.scene";
inline const char* kSceneMulti = "com.tolvane.vellora.scenemulti";
inline const char* kMultiIn = "com.tolvane.vellora.multiin";
inline const char* kWorldId = "com.tolvane.vellora.world";

inline const char* profileName(vh::HostProfile p) { return p == vh::HostProfile::Strict ? "Strict" : "Default"; }

class UnlistedHost : public ::testing::TestWithParam<vh::HostProfile> {
 protected:
  void SetUp() override { open(GetParam()); }

  void open(vh::HostProfile profile, const std::string& debugText = "diag", bool drawText = true,
            bool drawSuite = true) {
    ::unsetenv("TEMP");
    dir = std::make_unique<TempDir>();
    dir->useAsTemp();
    dir->write("VelloraSuite-debug.txt", debugText + "\n");
    overlay.reset();
    instance.reset();
    bundle.reset();
    vh::HostOptions o;
    o.profile = profile;
    o.drawSuiteWithoutText = !drawText;
    if (!drawSuite) o.withheldSuites.insert("OfxDrawSuite");
    std::string err;
    bundle = vh::Bundle::open(VELLORA_UNLISTED_BUNDLE, &err, o);
    ASSERT_TRUE(bundle) << err;
  }

  vh::Instance* make(const char* id, int w = 320, int h = 180, const std::string& context = "generator",
                     const std::function<void(vh::InstanceSettings&)>& tune = {}) {
    overlay.reset();
    instance.reset();
    vh::InstanceSettings s;
    s.context = context;
    s.width = w;
    s.height = h;
    if (tune) tune(s);
    std::string err;
    instance = vh::Instance::create(*bundle, id, s, &err);
    EXPECT_TRUE(instance) << err;
    return instance.get();
  }

  vh::Overlay* openOverlay() {
    std::string err;
    overlay = instance->createOverlay(&err);
    EXPECT_TRUE(overlay) << err;
    return overlay.get();
  }

  // A picture of w x h from colour(x, y) (straight RGBA), written as PNG
  // into the pictures folder; returns its path.
  std::string picture(const std::string& name, int w, int h,
                      const std::function<std::array<float, 4>(int, int)>& colour) {
    vh::Image img = image(w, h, colour);
    img.alpha = vh::Alpha::Straight;
    std::string err;
    EXPECT_TRUE(vh::writePng(pictures.file(name), img, err)) << err;
    return pictures.file(name);
  }
  static vh::Image image(int w, int h, const std::function<std::array<float, 4>(int, int)>& colour) {
    vh::Image img = vh::Image::make(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::array<float, 4> c = colour(x, y);
        float* p = img.at(x, y);
        for (int i = 0; i < 4; ++i) p[i] = c[size_t(i)];
      }
    return img;
  }
  static vh::Image plain(int w, int h, std::array<float, 4> c) {
    return image(w, h, [c](int, int) { return c; });
  }

  size_t logged(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : dir->lines("VelloraSuite-diag.txt")) n += l.find(part) != std::string::npos;
    return n;
  }

  vh::RenderResult render(double time = 0) {
    vh::RenderRequest req;
    req.time = time;
    vh::RenderResult r = instance->render(req);
    EXPECT_EQ(r.status, kOfxStatOK) << r.failedAction;
    EXPECT_EQ(r.pixelsUnwritten, 0);
    EXPECT_EQ(r.writesOutside, 0);
    EXPECT_EQ(r.imagesNotReleased, 0);
    return r;
  }

  // Keeps a picture for a reviewer when VELLORA_KEEP_PICTURES names a folder.
  static void keep(const vh::Image& image, const std::string& name) {
    if (const char* folder = std::getenv("VELLORA_KEEP_PICTURES")) {
      std::string err;
      vh::writePng(std::string(folder) + "/" + name, image, err);
    }
  }

  // The previous case's folder is gone: TempDir picks the system's.
  struct FreshTemp {
    FreshTemp() { ::unsetenv("TEMP"); }
  } freshTemp;
  TempDir pictures;  // outlives every open()
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<vh::Bundle> bundle;
  std::unique_ptr<vh::Instance> instance;
  std::unique_ptr<vh::Overlay> overlay;
};

// What one overlay draw showed: line loops with the colour they were drawn
// in, and texts.
struct DrawnLoop {
  OfxRGBAColourF colour;
  float width;
  std::vector<OfxPointD> points;
  double extent() const {  // the longer side of the loop's bounding box
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const OfxPointD& p : points) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return std::max(x1 - x0, y1 - y0);
  }
  OfxPointD centre() const {
    OfxPointD c{0, 0};
    for (const OfxPointD& p : points) c.x += p.x / double(points.size()), c.y += p.y / double(points.size());
    return c;
  }
};
struct DrawnText {
  OfxRGBAColourF colour;
  std::string text;
  OfxPointD at;
};
struct Drawn {
  std::vector<DrawnLoop> loops;
  std::vector<DrawnText> texts;
  // Piece boxes: white or yellow loops larger than the centre squares.
  std::vector<DrawnLoop> boxes() const {
    std::vector<DrawnLoop> out;
    for (const DrawnLoop& l : loops)
      if (l.colour.r == 1.0f && l.colour.g >= 0.9f && l.extent() > 13) out.push_back(l);
    return out;
  }
  std::vector<DrawnLoop> cameraFrames() const {
    std::vector<DrawnLoop> out;
    for (const DrawnLoop& l : loops)
      if (l.colour.g < 0.9f || l.colour.r < 1.0f)
        if (l.extent() > 13) out.push_back(l);
    return out;
  }
  bool hasText(const std::string& t) const {
    for (const DrawnText& d : texts)
      if (d.text == t) return true;
    return false;
  }
};

inline Drawn drawnOf(const std::vector<vh::DrawCall>& calls) {
  Drawn d;
  OfxRGBAColourF colour{0, 0, 0, 0};
  float width = 1;
  for (const vh::DrawCall& c : calls) {
    if (c.op == vh::DrawCall::SetColour) colour = c.colour;
    if (c.op == vh::DrawCall::SetLineWidth) width = c.width;
    if (c.op == vh::DrawCall::Draw && c.code == kOfxDrawPrimitiveLineLoop) d.loops.push_back({colour, width, c.points});
    if (c.op == vh::DrawCall::DrawText) d.texts.push_back({colour, c.text, c.points.at(0)});
  }
  return d;
}

// Both host profiles, named in the test names.
#define VELLORA_BOTH_PROFILES(Suite)                                                                  \
  INSTANTIATE_TEST_SUITE_P(Profiles, Suite,                                                           \
                           ::testing::Values(vh::HostProfile::Default, vh::HostProfile::Strict),      \
                           [](const ::testing::TestParamInfo<vh::HostProfile>& i) { return profileName(i.param); })
