// The host against the test plug-in bundle (built on the Support layer):
// listing, describing, parameters, edit blocks, questions, threaded renders,
// failure statuses and the command line's error lines.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ofxGPURender.h"
#include "ofxMessage.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

vh::InstanceSettings sized(double w, double h, const char* context = "") {
  vh::InstanceSettings s;
  s.width = w;
  s.height = h;
  s.context = context;
  return s;
}

namespace fs = std::filesystem;

const char* kGen = "com.vellora.test.generator";
const char* kFilter = "com.vellora.test.filter";
const char* kParams = "com.vellora.test.params";
const char* kThrows = "com.vellora.test.throws";

bool bundlePresent() {
#ifdef VH_TEST_PLUGIN_BUILT
  return true;  // built with these tests: a missing bundle is a failure
#else
  return fs::exists(VH_TEST_BUNDLE);
#endif
}

class TestPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bundlePresent()) GTEST_SKIP() << "the test plug-in is not part of this build";
    std::string err;
    bundle = vh::Bundle::open(VH_TEST_BUNDLE, &err);
    ASSERT_TRUE(bundle) << err;
  }
  std::unique_ptr<vh::Instance> make(const char* id, vh::InstanceSettings s = {}) {
    std::string err;
    auto inst = vh::Instance::create(*bundle, id, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }
  vh::ParamValue get(vh::Instance& inst, const std::string& name) {
    vh::ParamValue v;
    EXPECT_EQ(inst.getParam(name, v), kOfxStatOK) << name;
    return v;
  }
  std::unique_ptr<vh::Bundle> bundle;
};

TEST_F(TestPlugin, ListsItsEffectsInOrder) {
  struct {
    const char* id;
    const char* label;
    const char* context;
  } want[] = {{kGen, "Test Generator", kOfxImageEffectContextGenerator},
              {kFilter, "Test Filter", kOfxImageEffectContextFilter},
              {kParams, "Test Params", kOfxImageEffectContextGeneral},
              {kThrows, "Test Throws", kOfxImageEffectContextGenerator},
              {"com.vellora.test.byteinvert", "Test Byte Invert", kOfxImageEffectContextFilter},
              {"com.vellora.test.rectangle", "Test Rectangle", kOfxImageEffectContextGenerator},
              {"com.vellora.test.careless", "Test Careless", kOfxImageEffectContextGenerator}};
  ASSERT_EQ(bundle->plugins().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(bundle->plugins()[i].id, want[i].id);
    std::string err;
    const vh::PluginDescription* d = bundle->describe(want[i].id, &err);
    ASSERT_TRUE(d) << err;
    EXPECT_EQ(d->label, want[i].label);
    EXPECT_EQ(d->contexts, std::vector<std::string>{want[i].context});
    EXPECT_EQ(d->renderThreadSafety, kOfxImageEffectRenderFullySafe);
  }
  EXPECT_EQ(bundle->describe(kGen, nullptr)->props.stringOr(kOfxImageEffectPropCudaRenderSupported), "true");
}

TEST_F(TestPlugin, DescribesEveryParameterKind) {
  std::string err;
  const vh::ContextDescription* c = bundle->describeInContext(kParams, "general", &err);
  ASSERT_TRUE(c) << err;
  struct {
    const char* name;
    const char* type;
    const char* label;
    vh::ParamValue def;
  } want[] = {
      {"flag", "Boolean", "Flag", vh::ParamValue(true)},
      {"mode", "Choice", "Mode", vh::ParamValue(1)},
      {"amount", "Double", "Amount", vh::ParamValue(2.5)},
      {"position", "Double2D", "Position", vh::ParamValue({0.5, 0.5})},
      {"count", "Integer", "Count", vh::ParamValue(7)},
      {"tint", "RGB", "Tint", vh::ParamValue({0.2, 0.4, 0.6})},
      {"label", "String", "Label", vh::ParamValue("hello")},
      {"apply", "PushButton", "Apply", vh::ParamValue()},
      {"ask", "PushButton", "Ask", vh::ParamValue()},
      {"detailsGroup", "Group", "Details", vh::ParamValue()},
      {"secretThing", "Double", "Secret Thing", vh::ParamValue(0.0)},
  };
  for (auto& w : want) {
    const vh::ParamDescription* p = c->param(w.name);
    ASSERT_TRUE(p) << w.name;
    EXPECT_EQ(p->shortType, w.type) << w.name;
    EXPECT_EQ(p->label, w.label) << w.name;
    if (p->hasValue) {
      EXPECT_EQ(p->defaultValue.isText, w.def.isText) << w.name;
      if (w.def.isText) {
        EXPECT_EQ(p->defaultValue.str(), w.def.str()) << w.name;
      }
      for (size_t i = 0; i < w.def.numbers.size(); ++i)
        EXPECT_NEAR(p->defaultValue.number(i), w.def.number(i), 1e-12) << w.name;
    }
  }
  const vh::ParamDescription* amount = c->param("amount");
  EXPECT_EQ(amount->min, std::vector<double>{0.0});
  EXPECT_EQ(amount->max, std::vector<double>{10.0});
  EXPECT_EQ(amount->displayMax, std::vector<double>{5.0});
  EXPECT_EQ(c->param("count")->max, std::vector<double>{100.0});
  EXPECT_EQ(c->param("mode")->options, (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(c->param("mode")->hint, "pick one");
  EXPECT_EQ(c->param("mode")->scriptName, "mode");
  EXPECT_EQ(c->param("count")->parent, "detailsGroup");
  EXPECT_EQ(c->param("tint")->parent, "detailsGroup");
  EXPECT_EQ(c->param("detailsGroup")->children, (std::vector<std::string>{"count", "tint"}));
  EXPECT_EQ(c->param("flag")->page, "Controls");
  EXPECT_TRUE(c->param("secretThing")->secret);
  EXPECT_EQ(c->param("secretThing")->page, "");
  EXPECT_FALSE(c->param("amount")->secret);
}

TEST_F(TestPlugin, ParametersRoundTripAndKeyframesInterpolate) {
  auto inst = make(kParams);
  ASSERT_TRUE(inst);
  struct {
    const char* name;
    vh::ParamValue v;
  } sets[] = {
      {"flag", vh::ParamValue(false)},   {"mode", vh::ParamValue(2)},
      {"amount", vh::ParamValue(7.5)},   {"position", vh::ParamValue({1.0, -2.0})},
      {"count", vh::ParamValue(42)},     {"tint", vh::ParamValue({0.1, 0.2, 0.3})},
      {"label", vh::ParamValue("abc")},
  };
  for (auto& s : sets) {
    ASSERT_EQ(inst->setParam(s.name, s.v), kOfxStatOK) << s.name;
    EXPECT_EQ(get(*inst, s.name), s.v) << s.name;
    EXPECT_EQ(inst->lastStatus(kOfxActionInstanceChanged), kOfxStatOK) << s.name;
  }
  EXPECT_EQ(inst->setParam("amount", 11.0), kOfxStatErrValue);
  EXPECT_EQ(inst->setParam("mode", 3), kOfxStatErrValue);

  inst->setParamAtTime("amount", 0, 0.0);
  inst->setParamAtTime("amount", 10, 10.0);
  vh::ParamValue v;
  inst->getParamAtTime("amount", 2.5, v);
  EXPECT_DOUBLE_EQ(v.number(), 2.5);
  inst->setParamAtTime("count", 0, 1);
  inst->setParamAtTime("count", 10, 9);
  inst->getParamAtTime("count", 9.5, v);
  EXPECT_EQ(v.integer(), 1);
  // The plug-in reads the animated value at the render's time.
  vh::RenderRequest req;
  req.time = 5;
  inst->setParam("tint", vh::ParamValue({1.0, 1.0, 1.0}));
  vh::RenderResult r = inst->render(req);
  ASSERT_EQ(r.status, kOfxStatOK);
  EXPECT_NEAR(r.image.at(0, 0)[0], 0.5f, 1e-6);
}

TEST_F(TestPlugin, ApplyIsOneEditBlock) {
  auto inst = make(kParams);
  ASSERT_TRUE(inst);
  inst->clearRecords();
  ASSERT_EQ(inst->pressButton("apply"), kOfxStatOK);
  EXPECT_EQ(get(*inst, "count").integer(), 8);
  EXPECT_EQ(get(*inst, "amount").number(), 5.0);
  auto undo = inst->undoSteps();
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0].name, "Apply");
  EXPECT_TRUE(undo[0].block);
  EXPECT_EQ(undo[0].params, (std::vector<std::string>{"count", "amount"}));
  // The plug-in's own changes come back to it as plug-in edits.
  auto actions = inst->actions();
  auto pluginEdited = std::count_if(actions.begin(), actions.end(), [](auto& a) {
    return a.action == kOfxActionBeginInstanceChanged && a.detail == kOfxChangePluginEdited;
  });
  EXPECT_EQ(pluginEdited, 1);
  for (auto& a : actions) EXPECT_TRUE(a.status == kOfxStatOK || a.status == kOfxStatReplyDefault) << a.action;
  inst->pressButton("apply");
  EXPECT_EQ(get(*inst, "count").integer(), 9);
  EXPECT_EQ(inst->undoSteps().size(), 2u);
}

TEST_F(TestPlugin, QuestionsAreAnsweredAndRecorded) {
  auto inst = make(kParams);
  ASSERT_TRUE(inst);
  bundle->queueAnswer(kOfxStatReplyNo);
  inst->pressButton("ask");
  EXPECT_EQ(get(*inst, "label").str(), "no");
  inst->pressButton("ask");
  EXPECT_EQ(get(*inst, "label").str(), "yes");
  auto ms = inst->messages();
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0].type, kOfxMessageQuestion);
  EXPECT_EQ(ms[0].text, "Proceed?");
  EXPECT_EQ(ms[0].reply, kOfxStatReplyNo);
  EXPECT_EQ(ms[1].reply, kOfxStatReplyYes);
}

TEST_F(TestPlugin, ParamsAreReadableAsProperties) {
  auto inst = make(kParams);
  ASSERT_TRUE(inst);
  vh::PropertySet* p = inst->paramProperties("secretThing");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->intOr(kOfxParamPropSecret), 1);
  EXPECT_EQ(inst->paramProperties("amount")->intOr(kOfxParamPropEnabled), 1);
  EXPECT_EQ(inst->paramProperties("amount")->stringOr(kOfxPropLabel), "Amount");
}

TEST_F(TestPlugin, ThreadedRendersGiveIdenticalPixels) {
  auto inst = make(kGen, sized(320, 180));
  ASSERT_TRUE(inst);
  inst->setParam("gain", 2.0);
  vh::RenderRequest req;
  req.cudaStream = reinterpret_cast<void*>(0x10);  // passed along, not enabled
  auto results = inst->renderConcurrent(req, 8);
  ASSERT_EQ(results.size(), 8u);
  for (auto& r : results) {
    ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
    EXPECT_EQ(r.imagesNotReleased, 0);
    EXPECT_TRUE(r.image.sameAs(results[0].image));
  }
  const vh::Image& img = results[0].image;
  ASSERT_EQ(img.width(), 320);
  double ramp = 2.0 * (100 + 0.5) / 320;
  EXPECT_NEAR(img.at(100, 7)[0], 1.0 * ramp, 1e-5);
  EXPECT_NEAR(img.at(100, 7)[1], 0.5 * ramp, 1e-5);
  EXPECT_NEAR(img.at(100, 7)[2], 0.25 * ramp, 1e-5);
  EXPECT_EQ(img.at(100, 7)[3], 1.0f);
}

TEST_F(TestPlugin, FilterInvertsItsSource) {
  auto inst = make(kFilter, sized(8, 4));
  ASSERT_TRUE(inst);
  vh::Image src = vh::Image::make(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      float* p = src.at(x, y);
      p[0] = 0.1f * x / 8, p[1] = 0.2f, p[2] = 0.0f, p[3] = 0.5f;
    }
  ASSERT_EQ(inst->setClipImage("Source", src), kOfxStatOK);
  ASSERT_EQ(inst->setParam("invert", true), kOfxStatOK);
  vh::RenderResult r = inst->render({});
  ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
  EXPECT_NEAR(r.image.at(4, 2)[0], 0.5f - 0.05f, 1e-6);
  EXPECT_NEAR(r.image.at(4, 2)[1], 0.3f, 1e-6);
  EXPECT_EQ(r.image.at(4, 2)[3], 0.5f);
  // Without its required input the render fails.
  inst->clearClipImages("Source");
  EXPECT_NE(inst->render({}).status, kOfxStatOK);
}

TEST_F(TestPlugin, ThrownExceptionsArriveAsStatuses) {
  struct {
    int mode;
    OfxStatus want;
  } cases[] = {{0, kOfxStatErrUnsupported}, {2, kOfxStatFailed}};
  for (auto& c : cases) {
    auto inst = make(kThrows, sized(16, 16));
    ASSERT_TRUE(inst);
    ASSERT_EQ(inst->setParam("mode", c.mode), kOfxStatOK);
    vh::RenderResult r = inst->render({});
    EXPECT_EQ(r.status, c.want) << "mode " << c.mode;
    EXPECT_EQ(r.failedAction, kOfxImageEffectActionRender);
  }
  auto inst = make(kThrows, sized(16, 16));
  inst->setParam("mode", 1);
  EXPECT_NE(inst->render({}).status, kOfxStatOK);
}

// ---- the command line against the test plug-in

struct RunResult {
  int code = -1;
  std::string out, err;
};

class TestPluginCli : public TestPlugin {
 protected:
  void SetUp() override {
    TestPlugin::SetUp();
    if (IsSkipped()) return;
    dir = fs::temp_directory_path() / ("vh_tpcli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  RunResult run(const std::vector<std::string>& args) {
    std::string cmd = std::string("'") + VH_HOST_EXE + "'";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
    int rc = std::system(cmd.c_str());
    return RunResult{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir / "stdout"), slurp(dir / "stderr")};
  }
  std::string path(const std::string& n) { return (dir / n).string(); }
  fs::path dir;
};

TEST_F(TestPluginCli, ListDescribeAndRender) {
  RunResult r = run({"list", VH_TEST_BUNDLE});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "com.vellora.test.generator\tTest Generator\tgenerator\n"
            "com.vellora.test.filter\tTest Filter\tfilter\n"
            "com.vellora.test.params\tTest Params\tgeneral\n"
            "com.vellora.test.throws\tTest Throws\tgenerator\n"
            "com.vellora.test.byteinvert\tTest Byte Invert\tfilter\n"
            "com.vellora.test.rectangle\tTest Rectangle\tgenerator\n"
            "com.vellora.test.careless\tTest Careless\tgenerator\n");
  r = run({"describe", VH_TEST_BUNDLE, kParams});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* s : {"\"name\": \"secretThing\"", "\"options\": [", "\"Three\"", "\"parent\": \"detailsGroup\"",
                        "\"default\": \"hello\"", "\"displayMax\": 5", "\"type\": \"PushButton\""})
    EXPECT_NE(r.out.find(s), std::string::npos) << s;

  vh::Image in = vh::Image::make(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) in.at(x, y)[1] = 1.0f, in.at(x, y)[3] = 1.0f;
  std::string err;
  ASSERT_TRUE(vh::writePng(path("green.png"), in, err));
  r = run({"render", VH_TEST_BUNDLE, kFilter, "--size", "8x8", "--clip", "Source=" + path("green.png"), "--param",
           "invert=on", "--threads", "4", "--out", path("inv.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  vh::Image out;
  ASSERT_TRUE(vh::readImageFile(path("inv.png"), out, err)) << err;
  EXPECT_NEAR(out.at(3, 3)[0], 1.0f, 1e-6);
  EXPECT_NEAR(out.at(3, 3)[1], 0.0f, 1e-6);

  r = run({"render", VH_TEST_BUNDLE, kParams, "--size", "4x4", "--param", "mode=Three", "--press", "apply", "--param",
           "tint=1,1,1", "--out", path("p.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(vh::readImageFile(path("p.png"), out, err));
  EXPECT_NEAR(out.at(0, 0)[0], 0.5f, 1.0f / 255);  // apply set amount to 5
}

TEST_F(TestPluginCli, ErrorsAreOneClearLine) {
  const std::string b = VH_TEST_BUNDLE;
  std::ofstream(path("bad.jpg")) << "nope";
  // 2: what the command line names is not in the bundle, or not a value the
  // parameter takes; 1: a file, or the effect, failed.
  struct {
    std::vector<std::string> args;
    int code;
    std::string error;
  } cases[] = {
      {{"describe", b, "com.vellora.test.nothing"}, 2, "unknown effect com.vellora.test.nothing"},
      {{"render", b, kParams, "--param", "speed=1", "--out", path("o.png")}, 2, "unknown parameter speed"},
      {{"render", b, kParams, "--param", "count=abc", "--out", path("o.png")}, 2, "--param count: expected an integer"},
      {{"render", b, kParams, "--param", "amount=11", "--out", path("o.png")}, 2, "outside the range 0..10"},
      {{"render", b, kParams, "--param", "mode=Four", "--out", path("o.png")}, 2, "'Four' is not an option"},
      {{"render", b, kParams, "--param", "flag=perhaps", "--out", path("o.png")}, 2, "expected true/false"},
      {{"render", b, kFilter, "--clip", "Matte=x.png", "--out", path("o.png")}, 2, "unknown input clip Matte"},
      {{"render", b, kFilter, "--clip", "Source=" + path("bad.jpg"), "--out", path("o.png")}, 1, "cannot read"},
      // The effect's status alone does not say what is missing.
      {{"render", b, kFilter, "--size", "8x8", "--out", path("o.png")}, 1,
       "failed in OfxImageEffectActionRender: kOfxStatFailed; no picture was given for the input clip Source "
       "(--clip Source=FILE)"},
      {{"render", b, kFilter, "--context", "generator", "--out", path("o.png")}, 2,
       "does not support the generator context"},
      {{"render", b, kThrows, "--size", "8x8", "--out", path("o.png")}, 1,
       "failed in OfxImageEffectActionRender: kOfxStatErrUnsupported"},
      {{"render", b, kThrows, "--size", "8x8", "--param", "mode=unknown", "--out", path("o.png")}, 1,
       "failed in OfxImageEffectActionRender: kOfxStatFailed"},
  };
  for (auto& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.error << ": " << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << "got: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(path("o.png")));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
