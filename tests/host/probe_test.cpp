// The host end to end against a plug-in written on the bare C API, which
// reports what it sees in log messages.

#include <gtest/gtest.h>

#include <algorithm>

#include "ofxGPURender.h"
#include "ofxMessage.h"
#include "vellora_host/bundle.h"
#include "vellora_host/instance.h"
#include "vellora_host/overlay.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Settings for tests that care about the project size and at times the context; the other fields
// keep their defaults.
vh::InstanceSettings sized(double w, double h, const char* context = "") {
  vh::InstanceSettings s;
  s.width = w;
  s.height = h;
  s.context = context;
  return s;
}

// Must match the identifier in the probe's first OfxPlugin struct, or no instance can be made.
const char* kProbe = "com.vellora.hostprobe";

// Opens the probe bundle anew for each test, so queued answers, messages and options do not leak
// from one to the next. A test that needs other host options resets bundle, changes options and
// calls SetUp() again, because options are read when the bundle is opened.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    bundle = vh::Bundle::open(VH_PROBE_BUNDLE, &err, options);
    ASSERT_TRUE(bundle) << err;
  }
  // Uses EXPECT because an ASSERT may only stand in a function returning void. On failure the test
  // is marked failed and the caller gets a null pointer.
  std::unique_ptr<vh::Instance> make(vh::InstanceSettings s = {}) {
    std::string err;
    auto inst = vh::Instance::create(*bundle, kProbe, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }
  // The text of the last log message starting with prefix.
  static std::string logged(const std::vector<vh::MessageRecord>& ms, const std::string& prefix) {
    // Walks backwards to find the newest match, so a test can repeat an action without clearing
    // the log. rfind with position 0 matches only at the start of the text.
    for (auto it = ms.rbegin(); it != ms.rend(); ++it)
      if (it->text.rfind(prefix, 0) == 0) return it->text;
    return "(none)";
  }
  vh::HostOptions options;
  std::unique_ptr<vh::Bundle> bundle;
};

TEST_F(ProbeTest, DescribesAndRefusesUnknownNamesAndDuplicates) {
  std::string err;
  const vh::PluginDescription* d = bundle->describe(kProbe, &err);
  ASSERT_TRUE(d) << err;
  EXPECT_EQ(d->label, "Host Probe");
  EXPECT_EQ(d->info.major, 1u);
  EXPECT_EQ(d->contexts, (std::vector<std::string>{kOfxImageEffectContextGeneral, kOfxImageEffectContextFilter}));
  EXPECT_TRUE(d->overlay);
  const vh::ContextDescription* c = bundle->describeInContext(kProbe, "filter", &err);
  ASSERT_TRUE(c) << err;
  ASSERT_TRUE(c->clip("Source"));
  // The same clip is required in Filter and optional in General, which shows that each context is
  // described separately.
  EXPECT_FALSE(c->clip("Source")->optional);
  EXPECT_TRUE(bundle->describeInContext(kProbe, "general", &err)->clip("Source")->optional);
  const vh::ParamDescription* gain = c->param("gain");
  ASSERT_TRUE(gain);
  EXPECT_EQ(gain->shortType, "Double");
  EXPECT_EQ(gain->defaultValue.number(), 1.0);
  EXPECT_EQ(gain->max, (std::vector<double>{4.0}));
  EXPECT_EQ(gain->page, "Main");
  // "probe" is defined but not listed among the page's children, so it belongs to no page.
  EXPECT_EQ(c->param("probe")->page, "");
  EXPECT_EQ(c->param("note")->defaultValue.str(), "hi");
  // The first plug-in declares only General and Filter, so the host has to refuse with a reason
  // and not describe it anyway.
  EXPECT_FALSE(bundle->describeInContext(kProbe, "transition", &err));
  EXPECT_NE(err.find("does not support the transition context"), std::string::npos) << err;

  auto ms = bundle->messages();
  // The plug-in logged the statuses it received, so these lines check the host's answers as seen
  // from the other side of the C API.
  EXPECT_EQ(logged(ms, "unknown set="), "unknown set=" + std::to_string(kOfxStatErrUnknown));
  EXPECT_EQ(logged(ms, "duplicate define="), "duplicate define=" + std::to_string(kOfxStatErrExists));
  auto diags = bundle->diagnostics();
  EXPECT_TRUE(std::any_of(diags.begin(), diags.end(),
                          [](auto& s) { return s.find("ProbeNoSuchProperty") != std::string::npos; }));
}

TEST_F(ProbeTest, LenientHostsDefineUnknownDescriptorProperties) {
  // The bundle from the automatic SetUp() was opened with strict options, so it is dropped and
  // opened again after the option changes.
  bundle.reset();
  options.lenientDescriptors = true;
  SetUp();
  std::string err;
  ASSERT_TRUE(bundle->describe(kProbe, &err)) << err;
  // 0 is kOfxStatOK: the same unknown property that a strict host refuses is accepted here.
  EXPECT_EQ(logged(bundle->messages(), "unknown set="), "unknown set=0");
}

TEST_F(ProbeTest, CreateInstanceCarriesTheResolvePage) {
  struct Case {
    // No value means the argument set exists but lacks the page property. That differs from
    // nullArgs, where there is no argument set at all; the last row shows that nullArgs wins over
    // a page name.
    std::optional<std::string> page;
    bool nullArgs;
    std::string want;
  } cases[] = {
      {std::string("Edit"), false, "page=Edit"},
      {std::string("Fusion"), false, "page=Fusion"},
      {std::nullopt, false, "page=(absent " + std::to_string(kOfxStatErrUnknown) + ")"},
      {std::string("Edit"), true, "page=(null args)"},
  };
  for (auto& c : cases) {
    vh::InstanceSettings s;
    s.resolvePage = c.page;
    s.nullCreateArgs = c.nullArgs;
    auto inst = make(s);
    ASSERT_TRUE(inst);
    EXPECT_EQ(logged(inst->messages(), "page="), c.want);
  }
}

TEST_F(ProbeTest, ButtonEditsAreOneUndoStepAndComeBackAsPluginEdits) {
  auto inst = make();
  // Drops the records of instance creation, so the list of actions below starts with the button
  // press.
  inst->clearRecords();
  ASSERT_EQ(inst->pressButton("poke"), kOfxStatOK);
  vh::ParamValue gain, note;
  inst->getParam("gain", gain);
  inst->getParam("note", note);
  EXPECT_EQ(gain.number(), 2.0);
  EXPECT_EQ(note.str(), "poked");
  auto undo = inst->undoSteps();
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0].name, "Poke");
  // block marks a step that came from an edit begin and end pair, here the one around the two sets
  // in the probe's "poke" branch.
  EXPECT_TRUE(undo[0].block);
  EXPECT_EQ(undo[0].params, (std::vector<std::string>{"gain", "note"}));

  std::vector<std::string> seen;
  for (auto& a : inst->actions()) seen.push_back(a.action + " " + a.detail);
  // The plug-in's own edits are held until the user's change has ended, then delivered together
  // inside one begin and end pair with the plug-in as the reason. Delivering them at once would
  // nest them inside the button's change.
  std::vector<std::string> want = {
      "OfxActionBeginInstanceChanged OfxChangeUserEdited",  "OfxActionInstanceChanged poke",
      "OfxActionEndInstanceChanged OfxChangeUserEdited",    "OfxActionBeginInstanceChanged OfxChangePluginEdited",
      "OfxActionInstanceChanged gain",                      "OfxActionInstanceChanged note",
      "OfxActionEndInstanceChanged OfxChangePluginEdited",
  };
  EXPECT_EQ(seen, want);
  EXPECT_EQ(logged(inst->messages(), "changed note"), "changed note OfxChangePluginEdited");
  EXPECT_EQ(logged(inst->messages(), "changed poke"), "changed poke OfxChangeUserEdited");
}

// Presses "ask" three times, and the answer is read back through the note parameter, where the
// plug-in stores "yes" or "no". The sources of an answer are tried in turn: one queued reply, then
// the default, then a callback.
TEST_F(ProbeTest, QuestionsTakeQueuedCallbackAndDefaultAnswers) {
  auto inst = make();
  auto note = [&] {
    vh::ParamValue v;
    inst->getParam("note", v);
    return v.str();
  };
  bundle->queueAnswer(kOfxStatReplyNo);
  inst->pressButton("ask");
  EXPECT_EQ(note(), "no");
  inst->pressButton("ask");
  EXPECT_EQ(note(), "yes");  // the queue is used up: default yes
  std::string asked;
  bundle->setAnswerCallback([&](const vh::MessageRecord& m) {
    asked = m.text;
    return kOfxStatReplyNo;
  });
  inst->pressButton("ask");
  EXPECT_EQ(note(), "no");
  EXPECT_EQ(asked, "Proceed?");
  auto ms = inst->messages();
  auto q = std::count_if(ms.begin(), ms.end(), [](auto& m) { return m.type == kOfxMessageQuestion; });
  // One question for each press: those answered from the queue or by default are recorded as well,
  // not just the one the callback saw.
  EXPECT_EQ(q, 3);
}

// The first row is the plain answer and the others make one query fail. A "Source:" or "Output:"
// prefix limits the failure to that clip, so failing the Output rate leaves the Source rate at 24.
// A failed query must leave its outputs alone, so the probe's presets show through, as in
// "rate=1:-1".
TEST_F(ProbeTest, FailingKeysFailExactlyTheNamedQuery) {
  struct Case {
    const char* key;
    OfxStatus status;
    const char* want;
  } cases[] = {
      {nullptr, 0, "probe rate=0:24 range=0:0,119 rod=0:0,0,8,4 bounds=0:0,119 image=0"},
      {"Source:OfxImageEffectPropFrameRate", kOfxStatFailed, "probe rate=1:-1 range=0:0,119"},
      {"Output:OfxImageEffectPropFrameRate", kOfxStatFailed, "probe rate=0:24 "},
      {"OfxImageEffectPropFrameRange", kOfxStatErrUnknown, "probe rate=0:24 range=3:-1,-1"},
      {"clipGetRegionOfDefinition", kOfxStatFailed, "probe rate=0:24 range=0:0,119 rod=1:0,0,0,0"},
      {"getTimeBounds", kOfxStatFailed, "probe rate=0:24 range=0:0,119 rod=0:0,0,8,4 bounds=1:-1,-1"},
      {"Source:clipGetImage", kOfxStatErrMemory, "probe rate=0:24 range=0:0,119 rod=0:0,0,8,4 bounds=0:0,119 image=8"},
  };
  for (auto& c : cases) {
    vh::InstanceSettings s;
    if (c.key) s.fail(c.key, c.status);
    auto inst = make(s);
    // The 8 by 4 image is what makes the clip's region of definition read 0,0,8,4.
    inst->setClipImage("Source", vh::Image::make(8, 4));
    inst->pressButton("probe");
    std::string got = logged(inst->messages(), "probe ");
    // Compares only as many characters as want has, so a row can stop after the field it is about.
    EXPECT_EQ(got.substr(0, std::string(c.want).size()), c.want) << (c.key ? c.key : "none");
  }
}

TEST_F(ProbeTest, ClipAndTimeLineSettingsReachThePlugin) {
  vh::InstanceSettings s;
  s.clips["Source"].frameRate = 25;
  s.clips["Source"].frameRange = OfxRangeD{10, 50};
  s.clips["Source"].regionOfDefinition = OfxRectD{-1, -2, 3, 4};
  // Unconnected, the clip still answers with its rate, range and region; only fetching an image
  // fails, seen as image=1.
  s.clips["Source"].connected = false;
  s.timeLineFirst = 5;
  s.timeLineLast = 6;
  auto inst = make(s);
  inst->pressButton("probe");
  EXPECT_EQ(logged(inst->messages(), "probe "),
            "probe rate=0:25 range=0:10,50 rod=0:-1,-2,3,4 bounds=0:5,6 image=1");
}

TEST_F(ProbeTest, AHostWithoutTheTimeLineSuite) {
  bundle.reset();
  // The plug-in still loads, because its load action does not require this suite.
  options.withheldSuites = {"OfxTimeLineSuite"};
  SetUp();
  auto inst = make();
  inst->pressButton("probe");
  // -1 is what the probe logs when it has no timeline suite, as opposed to a status from the host.
  EXPECT_NE(logged(inst->messages(), "probe ").find("bounds=-1:"), std::string::npos);
  auto req = bundle->suiteRequests();
  EXPECT_TRUE(std::any_of(req.begin(), req.end(),
                          [](auto& r) { return r.name == "OfxTimeLineSuite" && !r.provided; }));
}

TEST_F(ProbeTest, RendersBottomUpWithTheArgumentsAsked) {
  vh::InstanceSettings s;
  s.width = 40;
  s.height = 30;
  auto inst = make(s);
  inst->clearRecords();
  // An empty request renders the full 40 by 30 frame at time 0 with CUDA off.
  vh::RenderResult r = inst->render({});
  ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
  ASSERT_EQ(r.image.width(), 40);
  ASSERT_EQ(r.image.height(), 30);
  EXPECT_FLOAT_EQ(r.image.at(7, 5)[0], 7 / 255.0f);
  EXPECT_FLOAT_EQ(r.image.at(7, 5)[1], 5 / 255.0f);  // row 5 from the bottom
  // Blue is gain / 4, and the default gain is 1.
  EXPECT_FLOAT_EQ(r.image.at(7, 5)[2], 0.25f);
  EXPECT_EQ(r.imagesNotReleased, 0);
  // "(nil)" is how glibc prints a null pointer with %p, so this expectation is tied to that
  // library.
  EXPECT_EQ(logged(inst->messages(), "render "), "render t=0 cuda=0 stream=(nil)");
  std::vector<std::string> seen;
  for (auto& a : inst->actions()) seen.push_back(a.action);
  // The exact order of actions around one frame; a missing, extra or swapped action makes the
  // comparison fail.
  std::vector<std::string> want = {kOfxImageEffectActionGetClipPreferences,   kOfxImageEffectActionGetRegionOfDefinition,
                                   kOfxImageEffectActionGetRegionsOfInterest, kOfxImageEffectActionGetFramesNeeded,
                                   kOfxImageEffectActionBeginSequenceRender,  kOfxImageEffectActionRender,
                                   kOfxImageEffectActionEndSequenceRender};
  EXPECT_EQ(seen, want);

  vh::RenderRequest req;
  req.time = 3;
  req.cudaEnabled = true;
  // An arbitrary value that is only passed through: the probe prints the stream pointer and does
  // not follow it.
  req.cudaStream = reinterpret_cast<void*>(0x1234);
  req.window = OfxRectI{10, 10, 20, 15};
  r = inst->render(req);
  ASSERT_EQ(r.status, kOfxStatOK);
  EXPECT_EQ(logged(inst->messages(), "render "), "render t=3 cuda=1 stream=0x1234");
  EXPECT_EQ(r.image.bounds.x1, 10);
  // The image covers just the window: rows 10 up to but not including 15, so 5 of them.
  EXPECT_EQ(r.image.height(), 5);
  // at() takes frame coordinates, not offsets into the window, so row 11 still gives 11/255.
  EXPECT_FLOAT_EQ(r.image.at(12, 11)[1], 11 / 255.0f);
}

TEST_F(ProbeTest, InputsAreScaledWithTheRender) {
  auto inst = make(sized(64, 32, "filter"));
  vh::Image src = vh::Image::make(64, 32);
  // A uniform source makes the result independent of how the host resamples it when it halves the
  // size.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      float* p = src.at(x, y);
      p[0] = 0.25f, p[3] = 0.5f;
    }
  inst->setClipImage("Source", src);
  inst->setParam("gain", 2.0);
  vh::RenderRequest req;
  req.scale = {0.5, 0.5};
  vh::RenderResult r = inst->render(req);
  ASSERT_EQ(r.status, kOfxStatOK);
  EXPECT_EQ(r.image.width(), 32);
  EXPECT_EQ(r.image.height(), 16);
  // 0.25 times gain 2 gives 0.5. Alpha on the next line was 0.5 from the start and is not touched
  // by gain.
  EXPECT_FLOAT_EQ(r.image.at(3, 3)[0], 0.5f);
  EXPECT_FLOAT_EQ(r.image.at(3, 3)[3], 0.5f);
}

TEST_F(ProbeTest, RenderStatusesComeBackUnchanged) {
  auto inst = make();
  // The probe's render action returns kOfxStatErrUnsupported when steps is 9.
  ASSERT_EQ(inst->setParam("steps", 9), kOfxStatOK);
  vh::RenderResult r = inst->render({});
  EXPECT_EQ(r.status, kOfxStatErrUnsupported);
  EXPECT_EQ(r.failedAction, kOfxImageEffectActionRender);
  EXPECT_EQ(inst->lastStatus(kOfxImageEffectActionRender), kOfxStatErrUnsupported);
  // The sequence is closed even after a failed render. The probe has no case for that action, so
  // its answer is the default reply.
  EXPECT_EQ(inst->lastStatus(kOfxImageEffectActionEndSequenceRender), kOfxStatReplyDefault);
}

TEST_F(ProbeTest, ConcurrentRendersAreIdentical) {
  auto inst = make(sized(300, 200));
  // Gain runs from 0 at time 0 to 4 at time 10, so the renders at time 5 depend on interpolation
  // giving 2, and 2 / 4 is the 0.5 expected in blue.
  inst->setParamAtTime("gain", 0, 0.0);
  inst->setParamAtTime("gain", 10, 4.0);
  vh::RenderRequest req;
  req.time = 5;
  auto results = inst->renderConcurrent(req, 8);
  ASSERT_EQ(results.size(), 8u);
  for (auto& r : results) {
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_TRUE(r.image.sameAs(results[0].image));
    EXPECT_EQ(r.imagesNotReleased, 0);
  }
  EXPECT_FLOAT_EQ(results[0].image.at(0, 0)[2], 0.5f);  // gain 2 halfway between the keys
  auto actions = inst->actions();
  // The eight renders share one begin-sequence action instead of opening a sequence each.
  EXPECT_EQ(std::count_if(actions.begin(), actions.end(),
                          [](auto& a) { return a.action == kOfxImageEffectActionBeginSequenceRender; }),
            1);
}

// The upper limit itself is allowed (4.0 for gain, 10 for steps) and a value above it is refused,
// not clamped. A fraction for an Integer is a value error too. A push button holds no value, so
// setting it is unsupported, whereas an unknown name has a status of its own.
TEST_F(ProbeTest, UserEditsAreCheckedAgainstTypeAndRange) {
  auto inst = make();
  struct {
    const char* name;
    vh::ParamValue v;
    OfxStatus want;
  } cases[] = {
      {"gain", vh::ParamValue(4.0), kOfxStatOK},       {"gain", vh::ParamValue(4.5), kOfxStatErrValue},
      {"gain", vh::ParamValue("x"), kOfxStatErrValue}, {"gain", vh::ParamValue({1.0, 2.0}), kOfxStatErrValue},
      {"steps", vh::ParamValue(2.5), kOfxStatErrValue}, {"steps", vh::ParamValue(10), kOfxStatOK},
      {"note", vh::ParamValue(1.0), kOfxStatErrValue}, {"poke", vh::ParamValue(1), kOfxStatErrUnsupported},
      {"nothing", vh::ParamValue(1), kOfxStatErrUnknown},
  };
  for (auto& c : cases) EXPECT_EQ(inst->setParam(c.name, c.v), c.want) << c.name << " " << c.v.toString();
  // The name exists but is no push button, hence a value error and not an unknown name.
  EXPECT_EQ(inst->pressButton("gain"), kOfxStatErrValue);
  EXPECT_EQ(inst->pressButton("nothing"), kOfxStatErrUnknown);
}

TEST_F(ProbeTest, KeyframesFromTheUser) {
  auto inst = make();
  inst->setParamAtTime("steps", 0, 1);
  inst->setParamAtTime("steps", 10, 5);
  vh::ParamValue v;
  inst->getParamAtTime("steps", 9, v);
  // Integers hold a key's value until the next key: at time 9 it is still 1, with no value in
  // between on the way to 5.
  EXPECT_EQ(v.integer(), 1);  // integers step
  inst->getParamAtTime("steps", 10, v);
  EXPECT_EQ(v.integer(), 5);
  EXPECT_EQ(inst->keyTimes("steps"), (std::vector<double>{0, 10}));
  EXPECT_EQ(inst->paramProperties("steps")->intOr(kOfxParamPropIsAnimating), 1);
  // There is no key at time 3; deleting needs a key at that time and reports a bad index
  // otherwise.
  EXPECT_EQ(inst->deleteKey("steps", 3), kOfxStatErrBadIndex);
  EXPECT_EQ(inst->deleteKey("steps", 10), kOfxStatOK);
  EXPECT_EQ(inst->deleteAllKeys("steps"), kOfxStatOK);
  // Once the last key is gone, the property the plug-in can read has to say so as well.
  EXPECT_EQ(inst->paramProperties("steps")->intOr(kOfxParamPropIsAnimating), 0);
}

TEST_F(ProbeTest, OverlayDrawsAreRecordedAndPenEditsDelivered) {
  auto inst = make();
  std::string err;
  auto overlay = inst->createOverlay(&err);
  ASSERT_TRUE(overlay) << err;
  ASSERT_EQ(overlay->draw(), kOfxStatOK);
  auto calls = overlay->drawCalls();
  // One call each for colour, line width, line and text, in the order the plug-in makes them; the
  // checks below rely on these indices.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].op, vh::DrawCall::SetColour);
  EXPECT_EQ(calls[0].colour.r, 1.0f);
  EXPECT_EQ(calls[1].width, 2.0f);
  EXPECT_EQ(calls[2].op, vh::DrawCall::Draw);
  EXPECT_EQ(calls[2].code, kOfxDrawPrimitiveLines);
  ASSERT_EQ(calls[2].points.size(), 2u);
  // The line ends at gain * 100, and gain still has its default of 1.
  EXPECT_EQ(calls[2].points[1].x, 100.0);
  EXPECT_EQ(calls[3].text, "gain");

  inst->clearRecords();
  // The overlay turns x = 300 into gain 3. The edit then reaches the plug-in marked as its own,
  // not as the user's.
  ASSERT_EQ(overlay->penDown(300, 0), kOfxStatOK);
  EXPECT_EQ(logged(inst->messages(), "changed gain"), "changed gain OfxChangePluginEdited");
  overlay->draw();
  // Index 2 is again the line, so drawCalls() holds only the latest draw and does not add to the
  // earlier one.
  EXPECT_EQ(overlay->drawCalls()[2].points[1].x, 300.0);
  // The overlay has no case for pen up, so the host must pass its default reply back as it is.
  EXPECT_EQ(overlay->penUp(0, 0), kOfxStatReplyDefault);
}

// Reads the properties the host shows to plug-ins. A change to the host's name, origin or number
// of contexts has to be matched here.
TEST_F(ProbeTest, HostPropertiesDescribeThisHost) {
  vh::PropertySet& h = bundle->hostProperties();
  EXPECT_EQ(h.stringOr(kOfxPropName), "VelloraHost");
  EXPECT_EQ(h.stringOr(kOfxImageEffectHostPropNativeOrigin), "kOfxImageEffectHostPropNativeOriginBottomLeft");
  EXPECT_EQ(h.intOr(kOfxImageEffectPropSupportsOverlays), 1);
  EXPECT_EQ(h.strings(kOfxImageEffectPropSupportedContexts).size(), 4u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
