// Vellora Canvas Move through the host: the transition clock, the old shot
// leaving as the new one follows, missing sources, the samples switch and
// the same frame on many threads.
#include "host_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Renders a move from one shot to another inside a test host. make and makeWith create an instance
// with a different picture on each source clip, and at sets the Transition parameter and renders
// one frame. The cases then compare the image with the source pictures, with other renders or with
// stored references, or read the text lines that the render logs. Transition stays set on the
// instance, so a later render without at uses the last value given.
const char* kCanvasMove = "com.tolvane.vellora.canvasmove";
constexpr int kW = 128, kH = 72;

class CanvasMove : public HostEffect {
 protected:
  std::unique_ptr<vh::Instance> make(double duration = 20, bool from = true, bool to = true) {
    vh::InstanceSettings s;
    s.width = kW;
    s.height = kH;
    s.duration = duration;
    return makeWith(s, from, to);
  }
  // Takes prepared settings, for cases that need a host failure or an odd duration in place before
  // create. Leaving out from or to keeps that clip without an image. Pictures 1 and 2 differ, so a
  // frame shows which shot it came from. A failed create returns null for the caller to assert.
  std::unique_ptr<vh::Instance> makeWith(vh::InstanceSettings s, bool from = true, bool to = true) {
    auto inst = create(kCanvasMove, s);
    if (!inst) return inst;
    if (from) {
      EXPECT_EQ(inst->setClipImage("SourceFrom", picture(kW, kH, 1)), kOfxStatOK);
    }
    if (to) {
      EXPECT_EQ(inst->setClipImage("SourceTo", picture(kW, kH, 2)), kOfxStatOK);
    }
    return inst;
  }
  // The default time of 3 is the t=3.000 in the expected clock lines, so changing it means
  // changing those too.
  static vh::Image at(vh::Instance& inst, double transition, double t = 3) {
    EXPECT_EQ(inst.setParam("Transition", transition), kOfxStatOK);
    return render(inst, t).image;
  }
};

// The clock: t = Transition x duration - 0.5 within 0 .. N, N = duration - 1.
TEST_F(CanvasMove, ClockFollowsTheTransitionAndClamps) {
  // Worked values: 0.5 x 10 - 0.5 = 4.5; at 0 the result -0.5 is raised to 0; at 1 the result 9.5
  // is cut to N = 9. A duration of 1 still has N = 1, not 0, which leaves 0.25 as it is. Durations
  // of 0.5 and 1e8, and one the host fails to report, are replaced by 24: 0.5 x 24 - 0.5 = 11.5
  // with N = 23.
  const struct {
    double duration;
    bool unreported;
    double transition;
    const char* line;
  } cases[] = {
      {10, false, 0.5, "canvasmove clock t=3.000 progress=0.500000 dur=10.000 tl=4.5000 N=9.0"},
      {10, false, 0.0, "canvasmove clock t=3.000 progress=0.000000 dur=10.000 tl=0.0000 N=9.0"},
      {10, false, 1.0, "canvasmove clock t=3.000 progress=1.000000 dur=10.000 tl=9.0000 N=9.0"},
      {1, false, 0.75, "canvasmove clock t=3.000 progress=0.750000 dur=1.000 tl=0.2500 N=1.0"},
      {0.5, false, 0.5, "canvasmove clock t=3.000 progress=0.500000 dur=24.000 tl=11.5000 N=23.0"},
      {1e8, false, 0.5, "canvasmove clock t=3.000 progress=0.500000 dur=24.000 tl=11.5000 N=23.0"},
      {10, true, 0.5, "canvasmove clock t=3.000 progress=0.500000 dur=24.000 tl=11.5000 N=23.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    vh::InstanceSettings s;
    s.width = kW;
    s.height = kH;
    s.duration = c.duration;
    if (c.unreported) s.fail("OfxImageEffectInstancePropEffectDuration");
    auto inst = makeWith(s);
    ASSERT_TRUE(inst);
    // The last three rows expect the same line, so only the growth during this render tells
    // whether the row passed.
    const size_t before = diagLinesStarting(c.line);
    const size_t rangesBefore = countPrefix(dir.lines("VelloraSuite-ranges.txt"), "canvasmove inst=");
    at(*inst, c.transition);
    EXPECT_EQ(diagLinesStarting(c.line), before + 1);
    // Every render also leaves its clip ranges line.
    EXPECT_EQ(countPrefix(dir.lines("VelloraSuite-ranges.txt"), "canvasmove inst="), rangesBefore + 1);
  }
}

// Start shows From, end shows To; half way (Smooth ease, 11 frames so the
// clock lands on 5 of 10) the right half of From leaves on the left while
// the left half of To follows on the right: one sheet.
TEST_F(CanvasMove, OldShotLeavesAndNewOneFollowsOnOneSheet) {
  const vh::Image from = picture(kW, kH, 1), to = picture(kW, kH, 2);
  auto inst = make(11);
  ASSERT_TRUE(inst);
  EXPECT_TRUE(at(*inst, 0).sameAs(from));
  EXPECT_TRUE(at(*inst, 1).sameAs(to));
  // The two end frames above are checked with the default ease, and only the half-way frame needs
  // this one.
  ASSERT_EQ(inst->setParam("easeMode", 0), kOfxStatOK);
  const vh::Image middle = at(*inst, 0.5);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The sheet has moved by half the width, 64 pixels: column 0 shows column 64 of From, and
      // column 64 shows column 0 of To. The shift is a whole number of pixels, so values can be
      // compared exactly.
      const float* want = x < kW / 2 ? from.at(x + kW / 2, y) : to.at(x - kW / 2, y);
      for (int c = 0; c < 4; ++c) ASSERT_EQ(middle.at(x, y)[c], want[c]) << x << "," << y;
    }
}

TEST_F(CanvasMove, LooksMatchTheReferenceFrames) {
  // Parameters not listed keep their defaults. With the default 20 frames from make, the
  // transitions 0.3, 0.45, 0.5 and 0.4 put the clock at 5.5, 8.5, 9.5 and 7.5.
  const struct {
    const char* name;
    double transition;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
  } cases[] = {
      {"canvasmove-kinetic", 0.3, {}},
      {"canvasmove-swing-blur", 0.45, {{"move", 1}, {"swingAngle", 10.0}, {"motionBlur", true}, {"direction", 4}}},
      {"canvasmove-elements", 0.5, {{"layer", 1}, {"move", 1}, {"travel", 1.5}, {"direction", 3}}},
      {"canvasmove-draft", 0.4, {{"draft", true}, {"direction", 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inst = make();
    ASSERT_TRUE(inst);
    for (const auto& [name, value] : c.params) ASSERT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
    expectGolden(c.name, at(*inst, c.transition));
  }
}

// A missing side shows the other; with neither the render fails.
TEST_F(CanvasMove, MissingSourcesAndWrongDepths) {
  {
    auto onlyTo = make(20, false, true);
    ASSERT_TRUE(onlyTo);
    // Transition 0 would show From, so getting To here proves that it stands in for the missing
    // side.
    EXPECT_TRUE(at(*onlyTo, 0).sameAs(picture(kW, kH, 2)));
    // To slides onto itself: the move of To over To.
    auto toTwice = make(20, false, true);
    ASSERT_TRUE(toTwice);
    ASSERT_EQ(toTwice->setClipImage("SourceFrom", picture(kW, kH, 2)), kOfxStatOK);
    const vh::Image moved = at(*onlyTo, 0.4);
    EXPECT_TRUE(moved.sameAs(at(*toTwice, 0.4)));
    EXPECT_FALSE(moved.sameAs(picture(kW, kH, 2)));
  }
  {
    auto onlyFrom = make(20, true, false);
    ASSERT_TRUE(onlyFrom);
    EXPECT_TRUE(at(*onlyFrom, 1).sameAs(picture(kW, kH, 1)));
  }
  {
    auto none = make(20, false, false);
    ASSERT_TRUE(none);
    render(*none, 4, kOfxStatFailed);
    // Time 4 is used by no other render in this test, so the line can be counted outright.
    EXPECT_EQ(diagLinesStarting("FAIL canvasmove t=4.0: no source images"), 1u);
  }
  // One clip of the wrong depth is enough to fail the render even when the other is good, and the
  // status differs from the one for having no sources.
  for (const char* clip : {"SourceFrom", "SourceTo"}) {
    auto inst = make();
    ASSERT_TRUE(inst);
    ASSERT_EQ(inst->clipProperties(clip)->setString(kOfxImageEffectPropPixelDepth, 0, kOfxBitDepthByte), kOfxStatOK);
    render(*inst, 5, kOfxStatErrImageFormat);
  }
}

// VELLORA_CM_SAMPLES is read on every render: below 2 or not a number gives
// one tap (the unblurred frame); above 16 gives 16.
TEST_F(CanvasMove, SamplesSwitchSetsTheMotionBlurTaps) {
  // The environment belongs to the whole process, so the destructor unsets the variable even when
  // an ASSERT leaves the test early. Otherwise later tests would render with the last sample
  // count.
  struct Env {
    ~Env() { ::unsetenv("VELLORA_CM_SAMPLES"); }
  } restore;
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("easeMode", 0), kOfxStatOK);
  ASSERT_EQ(inst->setParam("blurAmount", 1.0), kOfxStatOK);
  // Changes the variable between renders of one instance, so a count kept from an earlier render
  // would show up as a wrong frame. A null argument removes the variable.
  auto frame = [&](const char* samples) {
    if (samples)
      ::setenv("VELLORA_CM_SAMPLES", samples, 1);
    else
      ::unsetenv("VELLORA_CM_SAMPLES");
    return at(*inst, 0.4);
  };
  const vh::Image sharp = frame(nullptr);  // motion blur still off
  ASSERT_EQ(inst->setParam("motionBlur", true), kOfxStatOK);
  // With the variable unset the blur uses nine taps, as the comparison with "9" at the end
  // confirms.
  const vh::Image nine = frame(nullptr);
  const vh::Image sixteen = frame("16");
  EXPECT_FALSE(nine.sameAs(sharp));
  EXPECT_FALSE(nine.sameAs(sixteen));
  // A single tap must equal the frame rendered with motion blur off, not merely come close to it.
  for (const char* one : {"1", "0", "x", "-3"}) EXPECT_TRUE(frame(one).sameAs(sharp)) << one;
  EXPECT_TRUE(frame("40").sameAs(sixteen));
  EXPECT_TRUE(frame("9").sameAs(nine));
}

TEST_F(CanvasMove, GpuFramesEqualCpuFrames) {
  auto inst = make();
  ASSERT_TRUE(inst);
  for (const auto& [name, value] : std::vector<std::pair<std::string, vh::ParamValue>>{
           {"move", 1}, {"motionBlur", true}, {"direction", 7}, {"travel", 2.0}})
    ASSERT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
  // Covers the start, where the clock is held at 0, and two moments within the move, at 5.5 and
  // 15.5 of 19.
  for (double transition : {0.0, 0.3, 0.8}) {
    ASSERT_EQ(inst->setParam("Transition", transition), kOfxStatOK);
    const vh::RenderResult cpu = render(*inst, 4);
    const vh::RenderResult gpu = render(*inst, 4, kOfxStatOK, true);
    EXPECT_TRUE(gpu.image.sameAs(cpu.image)) << "transition " << transition;
  }
}

TEST_F(CanvasMove, ManyThreadsRenderIdenticalFrames) {
  vh::InstanceSettings s;
  s.width = 320;
  s.height = 180;
  auto inst = create(kCanvasMove, s);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setClipImage("SourceFrom", picture(320, 180, 1)), kOfxStatOK);
  // To is smaller than the 320 x 180 frame, so the threads also share a render whose sources
  // differ in size. make isn't used because its pictures are fixed at 128 x 72.
  ASSERT_EQ(inst->setClipImage("SourceTo", picture(200, 120, 2)), kOfxStatOK);
  for (const auto& [name, value] : std::vector<std::pair<std::string, vh::ParamValue>>{
           {"move", 1}, {"motionBlur", true}, {"direction", 6}, {"Transition", 0.35}})
    ASSERT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
  vh::RenderRequest req;
  req.time = 5;
  // All eight renders use the same instance and request, so any state they share and change could
  // show as a differing frame. The status is asserted before the images are compared.
  const std::vector<vh::RenderResult> results = inst->renderConcurrent(req, 8);
  ASSERT_EQ(results.size(), 8u);
  for (const vh::RenderResult& r : results) {
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_TRUE(r.image.sameAs(results[0].image));
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
