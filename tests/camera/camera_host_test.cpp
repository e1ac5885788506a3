// Vellora Camera through the host: the source given back when nothing moves,
// poses held for whole steps, its failures, and the same frame on many threads.
#include "host_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Runs the camera effect inside a test host and compares whole rendered frames. Cases call make
// for an instance with a test picture on its Source clip, set parameters by name, render at chosen
// times and compare the image with the source, an earlier render or a stored reference. The
// failure cases build their own instance, because the fault must be in the settings before create
// runs. An instance may be null, so each case asserts it before use.
const char* kCamera = "com.tolvane.vellora.camera";

class Camera : public HostEffect {
 protected:
  // Gives the project and the Source clip the same frame rate, so a case sets one number for both.
  // Returns null when create fails. The check inside is EXPECT because gtest's ASSERT macros need
  // a function that returns void.
  std::unique_ptr<vh::Instance> make(int w, int h, double fps = 24) {
    vh::InstanceSettings s;
    s.width = w;
    s.height = h;
    s.frameRate = fps;
    s.clips["Source"].frameRate = fps;
    auto inst = create(kCamera, s);
    if (inst) {
      EXPECT_EQ(inst->setClipImage("Source", picture(w, h, 1)), kOfxStatOK);
    }
    return inst;
  }
};

TEST_F(Camera, StillCameraGivesTheSourceBack) {
  auto inst = make(96, 54);
  ASSERT_TRUE(inst);
  for (const char* name : {"wiggle", "wander", "vignette"}) ASSERT_EQ(inst->setParam(name, 0.0), kOfxStatOK);
  for (double t : {0.0, 7.0, 31.0}) {
    const vh::RenderResult r = render(*inst, t);
    EXPECT_TRUE(r.image.sameAs(picture(96, 54, 1))) << "frame " << t;
  }
}

TEST_F(Camera, DefaultLookMatchesTheReferenceFrame) {
  auto inst = make(96, 54);
  ASSERT_TRUE(inst);
  expectGolden("camera-default", render(*inst, 7).image);
}

// Stop motion counts frames at 24 fps: at 48 fps a hold of 5 lasts 10 frames.
TEST_F(Camera, PoseChangesOnlyOnHeldSteps) {
  // The step is the larger of stopMotion and 1, times fps / 24: 5 at 48 fps gives 10, 0 at 30 fps
  // gives 1.25 and 2 at 25 fps gives 2.0833.
  const struct {
    double fps, stopMotion;
    double step;  // frames per pose
  } cases[] = {{24, 5, 5}, {48, 5, 10}, {24, 12, 12}, {24, 0, 1}, {30, 0, 1.25}, {25, 2, 2.0833}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stopMotion " << c.stopMotion << " at " << c.fps << " fps");
    auto inst = make(64, 36, c.fps);
    ASSERT_TRUE(inst);
    ASSERT_EQ(inst->setParam("stopMotion", c.stopMotion), kOfxStatOK);
    ASSERT_EQ(inst->setParam("wiggle", 10.0), kOfxStatOK);
    ASSERT_EQ(inst->setParam("wander", 1.0), kOfxStatOK);
    vh::Image previous;
    vh::RenderRequest req;
    // The end time covers four poses, rounded up: a step of 2.0833 gives ceil(8.33) = 9. Frames
    // must arrive in order, since each is compared with the one before.
    const OfxStatus st = inst->renderSequence(0, std::ceil(4 * c.step), req, [&](double t, vh::RenderResult& r) {
      if (t > 0) {
        // A pose starts where the whole part of t / step grows. With a step of 1.25, frames 0 and
        // 1 share a pose and frames 2, 3 and 4 each start one. The 1e-6 keeps a quotient that
        // rounding leaves just under a whole number from counting as the earlier pose.
        const bool newPose = std::floor(t / c.step + 1e-6) != std::floor((t - 1) / c.step + 1e-6);
        EXPECT_EQ(!r.image.sameAs(previous), newPose) << "frame " << t;
      }
      previous = r.image;
    });
    EXPECT_EQ(st, kOfxStatOK);
  }
}

// A Source that is missing or not float fails the render with its FAIL line.
TEST_F(Camera, SourceProblemsFailTheRender) {
  const struct {
    const char* name;
    bool picture;
    const char* failure;  // host query that fails
    const char* depth;
    const char* line;
  } cases[] = {
      {"unconnected", false, nullptr, nullptr, "FAIL camera t=2.0: no source image"},
      {"no image", true, "Source:clipGetImage", nullptr, "FAIL camera t=2.0: no source image"},
      {"bytes", true, nullptr, kOfxBitDepthByte, "FAIL camera t=2.0: source is not float RGBA"},
      {"shorts", true, nullptr, kOfxBitDepthShort, "FAIL camera t=2.0: source is not float RGBA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vh::InstanceSettings s;
    s.width = 32;
    s.height = 18;
    if (c.failure) s.fail(c.failure);
    auto inst = create(kCamera, s);
    ASSERT_TRUE(inst);
    if (c.picture) {
      ASSERT_EQ(inst->setClipImage("Source", picture(32, 18, 1)), kOfxStatOK);
    }
    if (c.depth) {
      ASSERT_EQ(inst->clipProperties("Source")->setString(kOfxImageEffectPropPixelDepth, 0, c.depth), kOfxStatOK);
    }
    // The first two rows expect the same line, so the test looks for growth by one, not for a
    // total. The lines carry t=2.0 and match only a render at time 2.
    const size_t before = diagLinesStarting(c.line);
    render(*inst, 2, kOfxStatFailed);
    EXPECT_EQ(diagLinesStarting(c.line), before + 1);
  }
}

TEST_F(Camera, RenderWindowIsTheOnlyPartWritten) {
  auto inst = make(96, 54);
  ASSERT_TRUE(inst);
  vh::RenderRequest full;
  full.time = 9;
  const vh::RenderResult whole = inst->render(full);
  ASSERT_EQ(whole.status, kOfxStatOK);
  // Copying the full request keeps time 9, so the two renders differ only in the window. Its upper
  // bounds are exclusive: x runs from 10 to 49 and y from 5 to 39.
  vh::RenderRequest part = full;
  part.window = OfxRectI{10, 5, 50, 40};
  const vh::RenderResult r = inst->render(part);
  ASSERT_EQ(r.status, kOfxStatOK);
  for (int y = 5; y < 40; ++y)
    for (int x = 10; x < 50; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(r.image.at(x, y)[c], whole.image.at(x, y)[c]) << x << "," << y;
}

TEST_F(Camera, GpuFramesEqualCpuFrames) {
  auto inst = make(150, 90);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("wiggle", 7.0), kOfxStatOK);
  ASSERT_EQ(inst->setParam("vignette", 0.9), kOfxStatOK);
  for (double t : {0.0, 12.0}) {
    const vh::RenderResult cpu = render(*inst, t);
    const vh::RenderResult gpu = render(*inst, t, kOfxStatOK, true);
    EXPECT_TRUE(gpu.image.sameAs(cpu.image)) << "frame " << t;
  }
}

TEST_F(Camera, ManyThreadsRenderIdenticalFrames) {
  auto inst = make(320, 180);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("wiggle", 6.0), kOfxStatOK);
  vh::RenderRequest req;
  req.time = 13;
  const std::vector<vh::RenderResult> results = inst->renderConcurrent(req, 8);
  ASSERT_EQ(results.size(), 8u);
  for (const vh::RenderResult& r : results) {
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_TRUE(r.image.sameAs(results[0].image));
  }
  // Eight equal frames would also come from an effect that only copied its input, so the result
  // must differ from the source too.
  EXPECT_FALSE(results[0].image.sameAs(picture(320, 180, 1)));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
