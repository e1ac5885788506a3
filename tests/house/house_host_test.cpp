// The panel house and My Preset through the host: page switching,
// predicates, the dressed look (stand-in dresser), scripted preset
// sessions and two processes writing one presets file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "../core/test_files.h"
#include "ofxParam.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

namespace {

const char* kBackground = "com.tolvane.vellora.background";

class HouseHost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    ::setenv("APPDATA", dir.path.c_str(), 1);
    ::setenv("VELLORA_MYPRESET_DIR", dir.file("presets").c_str(), 1);
    ::setenv("VELLORA_PRESET_DIR", dir.file("old").c_str(), 1);
    ::setenv("STANDIN_LOG", dir.file("standin.log").c_str(), 1);
    dir.write("VelloraSuite-debug.txt", "house diag");
  }
  void TearDown() override {
    for (const char* v : {"APPDATA", "VELLORA_MYPRESET_DIR", "VELLORA_PRESET_DIR", "STANDIN_LOG"}) ::unsetenv(v);
  }

  std::unique_ptr<vh::Instance> make(const char* bundlePath, std::optional<std::string> page = "Edit",
                                     const char* effect = kBackground) {
    std::string err;
    if (!bundle) bundle = vh::Bundle::open(bundlePath, &err);
    EXPECT_TRUE(bundle) << err;
    if (!bundle) return nullptr;
    vh::InstanceSettings s;
    s.width = 64;
    s.height = 36;
    s.resolvePage = page;
    auto inst = vh::Instance::create(*bundle, effect, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }

  static bool hidden(vh::Instance& inst, const std::string& param) {
    return inst.paramProperties(param)->intOr(kOfxParamPropSecret) != 0;
  }
  static std::string label(vh::Instance& inst, const std::string& param) {
    return inst.paramProperties(param)->stringOr(kOfxPropLabel);
  }
  static std::string text(vh::Instance& inst, const std::string& param) {
    vh::ParamValue v;
    inst.getParam(param, v);
    return v.text;
  }
  static std::string option(vh::Instance& inst, int i) {
    return inst.paramProperties("myPreset")->stringOr(kOfxParamPropChoiceOption, "", i);
  }
  std::string presetsText() const { return dir.read("presets/Vellora Backgrounds/presets.txt"); }
  std::vector<std::string> diagLines() const { return dir.lines("VelloraSuite-diag.txt"); }

  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
};

const char* const kGroups[] = {"bgPresetsGroup", "bgDeduvGroup",    "bgTextureGroup", "bgImperfectionsGroup",
                               "bgScreenGroup",  "bgMovementGroup", "bgCanvasGroup",  "bgSpeedGroup"};
const int kGroupPage[] = {0, 0, 0, 1, 1, 2, 2, 3};

TEST_F(HouseHost, PageButtonsShowOnePageOfGroupsAtATime) {
  auto inst = make(VELLORA_BUNDLE);
  ASSERT_TRUE(inst);
  // Without a dresser beside the plug-in: the plain look.
  for (const char* row : {"houseHeader", "houseHdr1", "houseHdr6", "houseFooter", "houseFtr", "housePresetRow"})
    EXPECT_TRUE(hidden(*inst, row)) << row;
  for (const char* row : {"housePage1", "housePage4", "savePreset", "renamePreset", "deletePreset"})
    EXPECT_FALSE(hidden(*inst, row)) << row;
  for (int page : {0, 2, 1, 3}) {
    SCOPED_TRACE(page);
    ASSERT_EQ(inst->pressButton("housePage" + std::to_string(page + 1)), kOfxStatOK);
    for (int g = 0; g < 8; ++g) EXPECT_EQ(hidden(*inst, kGroups[g]), kGroupPage[g] != page) << kGroups[g];
    vh::ParamValue v;
    inst->getParam("housePage", v);
    EXPECT_EQ(v.numbers.at(0), page);
    const char* names[] = {"LOOK", "WEAR", "MOTION", "SETUP"};
    for (int j = 0; j < 4; ++j) {
      const std::string want =
          j == page ? std::string(names[j]) + " page (showing)" : std::string("Show the ") + names[j] + " page";
      EXPECT_EQ(label(*inst, "housePage" + std::to_string(j + 1)), want);
    }
    EXPECT_NE(label(*inst, "houseHdr1").find(" seed=000000 page=" + std::to_string(page) + " compact=0"),
              std::string::npos)
        << label(*inst, "houseHdr1");
  }
  // The menu button does nothing in the plain look.
  ASSERT_EQ(inst->pressButton("houseMenu"), kOfxStatOK);
  vh::ParamValue compact;
  inst->getParam("houseCompact", compact);
  EXPECT_EQ(compact.numbers.at(0), 0);
  EXPECT_FALSE(hidden(*inst, "housePage2"));
}

TEST_F(HouseHost, DependentRowsFollowTheirGoverningRows) {
  auto inst = make(VELLORA_BUNDLE);
  ASSERT_TRUE(inst);
  const struct {
    int lineKind;
    bool lines, margin;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, true, false},
               {5, true, false},  {6, true, true},  {7, true, true}, {10, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lineKind);
    ASSERT_EQ(inst->setParam("lineKind", c.lineKind), kOfxStatOK);
    for (const char* p : {"lineSpacing", "lineColor", "lineOpacity"}) EXPECT_EQ(hidden(*inst, p), !c.lines) << p;
    EXPECT_EQ(hidden(*inst, "marginColor"), !c.margin);
  }
  ASSERT_EQ(inst->setParam("lineKind", 0), kOfxStatOK);
  ASSERT_EQ(inst->setParamAtTime("lineKind", 10, 4), kOfxStatOK);  // keyframed: everything in use
  ASSERT_EQ(inst->setParam("canvasMode", true), kOfxStatOK);
  for (const char* p : {"lineSpacing", "marginColor"}) EXPECT_FALSE(hidden(*inst, p)) << p;
  for (const char* p : {"wiggle", "wander", "vignette", "vignetteSoftness"}) EXPECT_TRUE(hidden(*inst, p)) << p;
  ASSERT_EQ(inst->setParam("canvasMode", false), kOfxStatOK);
  for (const char* p : {"wiggle", "wander", "vignette", "vignetteSoftness"}) EXPECT_FALSE(hidden(*inst, p)) << p;
}

TEST_F(HouseHost, DressedPanelShowsItsMarkersAndCompactMenu) {
  auto inst = make(HOUSE_PROBE_BUNDLE);
  ASSERT_TRUE(inst);
  for (const char* row : {"houseHeader", "houseHdr1", "houseFooter", "houseFtr", "housePresetRow"})
    EXPECT_FALSE(hidden(*inst, row)) << row;
  for (const char* row : {"savePreset", "renamePreset", "deletePreset"}) EXPECT_TRUE(hidden(*inst, row)) << row;
  const std::string data = label(*inst, "houseHdr1");
  ASSERT_EQ(data.rfind("vlp:data key=background id=", 0), 0u) << data;
  const std::string id = data.substr(27, 8);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(id, "00000000");
  EXPECT_EQ(label(*inst, "houseMenu"), "vlp:menu id=" + id);
  EXPECT_EQ(label(*inst, "houseFtr"), "vlp:ftr id=" + id);
  EXPECT_EQ(label(*inst, "presetResync"), "vlp:slot id=" + id);

  ASSERT_EQ(inst->pressButton("houseMenu"), kOfxStatOK);
  for (int j = 2; j <= 4; ++j) EXPECT_TRUE(hidden(*inst, "housePage" + std::to_string(j)));
  EXPECT_FALSE(hidden(*inst, "housePage1"));
  EXPECT_NE(label(*inst, "houseHdr1").find("compact=1"), std::string::npos);
  ASSERT_EQ(inst->pressButton("houseMenu"), kOfxStatOK);
  EXPECT_FALSE(hidden(*inst, "housePage3"));

  // Saving changes a slot label: the dresser is asked to press the slot row.
  ASSERT_EQ(inst->pressButton("savePreset"), kOfxStatOK);
  const std::vector<std::string> calls = dir.lines("standin.log");
  const std::string want = "cmd clicklater 250\tvlp:slot id=" + id + "\tvlp:slot id=" + id;
  EXPECT_NE(std::find(calls.begin(), calls.end(), want), calls.end());
  ASSERT_EQ(inst->pressButton("presetResync"), kOfxStatOK);

  // A press that reaches a covered row means the covers are missing.
  ASSERT_EQ(inst->pressButton("houseOff"), kOfxStatOK);
  EXPECT_TRUE(hidden(*inst, "houseHeader"));
  EXPECT_FALSE(hidden(*inst, "savePreset"));
}

TEST_F(HouseHost, FusionPageInstancesKeepThePlainLook) {
  auto dressed = make(HOUSE_PROBE_BUNDLE);
  auto fusion = make(HOUSE_PROBE_BUNDLE, std::string("Fusion"));
  ASSERT_TRUE(dressed && fusion);
  EXPECT_FALSE(hidden(*dressed, "houseHeader"));
  EXPECT_TRUE(hidden(*fusion, "houseHeader"));
  EXPECT_FALSE(hidden(*fusion, "savePreset"));
  bool plainLogged = false;
  for (const std::string& l : diagLines())
    plainLogged |= l.find("house background") != std::string::npos &&
                   l.find(": page 'Fusion', helper loaded, look plain") != std::string::npos;
  EXPECT_TRUE(plainLogged);
}

// Save, rename, load and delete as a user would, answering the questions.
TEST_F(HouseHost, ScriptedPresetSessionLeavesTheExpectedFile) {
  auto inst = make(VELLORA_BUNDLE);
  ASSERT_TRUE(inst);
  EXPECT_EQ(option(*inst, 0), "1: (empty)");
  ASSERT_EQ(inst->setParam("deduvPreset", 16), kOfxStatOK);  // Chalkboard
  ASSERT_EQ(inst->pressButton("applyPreset"), kOfxStatOK);
  ASSERT_EQ(inst->setParam("myPreset", 1), kOfxStatOK);
  ASSERT_EQ(inst->pressButton("savePreset"), kOfxStatOK);  // empty name: "Preset 2"
  EXPECT_EQ(text(*inst, "presetName"), "Preset 2");
  EXPECT_EQ(option(*inst, 1), "2: Preset 2");

  ASSERT_EQ(inst->setParam("presetName", "Chalk\nboard"), kOfxStatOK);
  ASSERT_EQ(inst->pressButton("renamePreset"), kOfxStatOK);
  EXPECT_EQ(option(*inst, 1), "2: Chalk board");

  ASSERT_EQ(inst->setParam("myPreset", 4), kOfxStatOK);
  EXPECT_EQ(text(*inst, "presetName"), "");
  ASSERT_EQ(inst->setParam("deduvPreset", 0), kOfxStatOK);
  ASSERT_EQ(inst->pressButton("applyPreset"), kOfxStatOK);
  ASSERT_EQ(inst->setParam("presetName", "Plain"), kOfxStatOK);
  ASSERT_EQ(inst->pressButton("savePreset"), kOfxStatOK);

  // Replacing a used slot asks first; "no" keeps the file.
  const std::string beforeNo = presetsText();
  bundle->queueAnswer(kOfxStatReplyNo);
  ASSERT_EQ(inst->pressButton("savePreset"), kOfxStatOK);
  EXPECT_EQ(presetsText(), beforeNo);
  inst->clearRecords();

  // Load slot 2 back: one undo step, the Chalkboard look returns.
  ASSERT_EQ(inst->setParam("myPreset", 1), kOfxStatOK);
  EXPECT_EQ(text(*inst, "presetName"), "Chalk board");
  ASSERT_EQ(inst->pressButton("loadPreset"), kOfxStatOK);
  vh::ParamValue colour;
  inst->getParam("deduvColor", colour);
  EXPECT_EQ(colour.numbers, (std::vector<double>{0.13, 0.2, 0.17}));
  const auto steps = inst->undoSteps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().name, "Load preset");

  // Delete slot 5 after a yes.
  ASSERT_EQ(inst->setParam("myPreset", 4), kOfxStatOK);
  bundle->queueAnswer(kOfxStatReplyYes);
  ASSERT_EQ(inst->pressButton("deletePreset"), kOfxStatOK);
  EXPECT_EQ(option(*inst, 4), "5: (empty)");
  bool askedPlain = false;
  for (const vh::MessageRecord& m : inst->messages())
    askedPlain |= m.type == "OfxMessageQuestion" && m.text == "Delete Preset 5 (\"Plain\")?";
  EXPECT_TRUE(askedPlain);

  EXPECT_EQ(presetsText(),
            "# Vellora Backgrounds presets (Tolvane). Saved from the plugin's Presets section.\n"
            "[slot 2]\n"
            "name=Chalk board\n"
            "DeduvType=0\n"
            "DeduvColorR=0.13\n"
            "DeduvColorG=0.20000000000000001\n"
            "DeduvColorB=0.17000000000000001\n"
            "Lines=3\n"
            "LineSpacing=0.083330000000000001\n"
            "LineColorR=0.92000000000000004\n"
            "LineColorG=0.92000000000000004\n"
            "LineColorB=0.85999999999999999\n"
            "LineOpacity=0.29999999999999999\n"
            "MarginColorR=0.85999999999999999\n"
            "MarginColorG=0.35999999999999999\n"
            "MarginColorB=0.35999999999999999\n"
            "DeduvTexture=2\n"
            "TextureAmount=0.34999999999999998\n"
            "Vignette=0.59999999999999998\n"
            "VignetteSoftness=0.90000000000000002\n"
            "Dust=0\n"
            "Scratches=0.25\n"
            "Stains=0\n"
            "Mottle=0\n");
  bool logged = false;
  for (const std::string& l : diagLines())
    logged |= l.find("My Preset Vellora Backgrounds: deletePreset slot 5: presets.txt written") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(HouseHost, EmptySlotsAnswerWithMessages) {
  auto inst = make(VELLORA_BUNDLE);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("myPreset", 6), kOfxStatOK);
  for (const char* b : {"loadPreset", "renamePreset", "deletePreset"}) ASSERT_EQ(inst->pressButton(b), kOfxStatOK);
  std::vector<std::string> texts;
  for (const vh::MessageRecord& m : inst->messages()) texts.push_back(m.type + ": " + m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"OfxMessageMessage: That slot is empty.",
                                             "OfxMessageMessage: That slot is empty: Save something into it first.",
                                             "OfxMessageMessage: That slot is already empty."}));
  EXPECT_FALSE(fs::exists(dir.file("presets/Vellora Backgrounds/presets.txt")));
}

// Another process writes while this instance waits for its answer: the
// answer's change is made on a fresh read and keeps the other write.
TEST_F(HouseHost, ChangesMadeWhileAQuestionIsOpenAreKept) {
  auto a = make(VELLORA_BUNDLE);
  ASSERT_TRUE(a);
  for (int slot : {0, 1}) {
    ASSERT_EQ(a->setParam("myPreset", slot), kOfxStatOK);
    ASSERT_EQ(a->pressButton("savePreset"), kOfxStatOK);
  }
  int asked = 0;
  bundle->setAnswerCallback([&](const vh::MessageRecord&) {
    dir.write("presets/Vellora Backgrounds/presets.txt",
              presetsText() + "[slot " + std::to_string(8 + asked) + "]\nname=other " + std::to_string(asked) + "\n");
    ++asked;
    return kOfxStatReplyYes;
  });
  ASSERT_EQ(a->setParam("myPreset", 0), kOfxStatOK);
  ASSERT_EQ(a->setParam("presetName", "replaced"), kOfxStatOK);
  ASSERT_EQ(a->pressButton("savePreset"), kOfxStatOK);
  ASSERT_EQ(a->setParam("myPreset", 1), kOfxStatOK);
  ASSERT_EQ(a->pressButton("deletePreset"), kOfxStatOK);
  bundle->setAnswerCallback({});
  const std::string t = presetsText();
  EXPECT_NE(t.find("[slot 1]\nname=replaced\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("[slot 2]"), std::string::npos) << t;
  EXPECT_EQ(asked, 2);
  EXPECT_NE(t.find("[slot 8]\nname=other 0\n"), std::string::npos) << t;
  EXPECT_NE(t.find("[slot 9]\nname=other 1\n"), std::string::npos) << t;
  EXPECT_EQ(option(*a, 8), "9: other 1");
}

// A presets.txt that is there but cannot be read (a folder, a pipe) or holds
// no slot that can be read: every button says so, asks nothing, and leaves
// the file as it is. A Load never answers "That slot is empty." for it.
TEST_F(HouseHost, AnUnreadablePresetsFileIsReportedAndKept) {
  const std::string path = dir.file("presets/Vellora Backgrounds/presets.txt");
  const struct {
    const char* name;
    const char* reason;
  } kinds[] = {{"folder", "not a regular file"}, {"pipe", "not a regular file"},
               {"unknown form", "no slot can be read from it"}};
  for (const auto& k : kinds) {
    fs::remove_all(dir.file("presets"));
    fs::create_directories(dir.file("presets/Vellora Backgrounds"));
    const std::string kind = k.name;
    if (kind == "folder") fs::create_directories(path);
    if (kind == "pipe") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    if (kind == "unknown form") dir.write("presets/Vellora Backgrounds/presets.txt", "{slot 1}\nname=Mine\n");
    auto inst = make(VELLORA_BUNDLE);
    ASSERT_TRUE(inst);
    for (const char* button : {"loadPreset", "savePreset", "renamePreset", "deletePreset"}) {
      SCOPED_TRACE(kind + " " + button);
      inst->clearRecords();
      ASSERT_EQ(inst->pressButton(button), kOfxStatOK);
      std::vector<std::string> texts;
      for (const vh::MessageRecord& m : inst->messages()) texts.push_back(m.type + ": " + m.text);
      EXPECT_EQ(texts, std::vector<std::string>{"OfxMessageError: Vellora Backgrounds couldn't read its presets file:\n" +
                                                path + "\n" + k.reason});
    }
    if (kind == "unknown form") EXPECT_EQ(presetsText(), "{slot 1}\nname=Mine\n");
    else EXPECT_FALSE(fs::is_regular_file(path));
    bool logged = false;
    for (const std::string& l : diagLines())
      logged |= l.find("savePreset slot 1: presets.txt cannot be read: " + std::string(k.reason)) != std::string::npos;
    EXPECT_TRUE(logged) << kind;
  }
}

// A failed write says why, in one line after the path: here the file
// system refuses to let the file grow (as a full disk would).
TEST_F(HouseHost, AFailedSaveSaysWhy) {
  auto inst = make(VELLORA_BUNDLE);
  ASSERT_TRUE(inst);
  const std::string path = dir.file("presets/Vellora Backgrounds/presets.txt");
  inst->clearRecords();
  rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const OfxStatus pressed = inst->pressButton("savePreset");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(pressed, kOfxStatOK);
  std::vector<std::string> errors;
  for (const vh::MessageRecord& m : inst->messages())
    if (m.type == "OfxMessageError") errors.push_back(m.text);
  ASSERT_EQ(errors.size(), 1u);
  const std::string head = "Vellora Backgrounds couldn't write its presets file:\n" + path + "\n";
  ASSERT_EQ(errors[0].compare(0, head.size(), head), 0) << errors[0];
  const std::string reason = errors[0].substr(head.size());
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  EXPECT_EQ(reason.rfind("cannot write " + path + ": ", 0), 0u) << reason;
  EXPECT_NE(reason.find(": File too large"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(path));
}

// presets.txt is text from outside: nan, inf and numbers past the int range
// set nothing (and never reach a cast to int, whose result a host would
// clamp into range); the good values of the slot load.
TEST_F(HouseHost, LoadSkipsValuesThatAreNoNumberOrOutOfRange) {
  const struct {
    const char* effect;
    const char* product;
    const char* entries;
    std::vector<const char*> untouched;
    const char* loaded;
  } cases[] = {
      {kBackground, "Vellora Backgrounds",
       "DeduvTexture=nan\nLines=1e300\nDeduvType=-3e9\nVignette=inf\nMottle=-nan\nDeduvColorR=-inf\nDust=0.25\n",
       {"deduvTexture", "lineKind", "deduvType", "vignette", "mottle", "deduvColor"}, "dust"},
      {"com.tolvane.vellora.text", "Vellora Text",
       "TextureFlicker=nan\nDeduvStopMotion=1e300\nStopMotion=-3e9\nVariation=inf\nGrain=0.25\n",
       {"TextureFlicker", "DeduvStopMotion", "StopMotion", "Variation"}, "Grain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    fs::create_directories(dir.file(std::string("presets/") + c.product));
    dir.write(std::string("presets/") + c.product + "/presets.txt", std::string("[slot 1]\nname=odd\n") + c.entries);
    auto inst = make(VELLORA_BUNDLE, "Edit", c.effect);
    ASSERT_TRUE(inst);
    std::vector<std::vector<double>> before;
    for (const char* p : c.untouched) {
      vh::ParamValue v;
      ASSERT_EQ(inst->getParam(p, v), kOfxStatOK) << p;
      before.push_back(v.numbers);
    }
    ASSERT_EQ(inst->pressButton("loadPreset"), kOfxStatOK);
    for (size_t i = 0; i < c.untouched.size(); ++i) {
      vh::ParamValue v;
      ASSERT_EQ(inst->getParam(c.untouched[i], v), kOfxStatOK);
      EXPECT_EQ(v.numbers, before[i]) << c.untouched[i];
    }
    vh::ParamValue loaded;
    inst->getParam(c.loaded, loaded);
    EXPECT_EQ(loaded.numbers, std::vector<double>{0.25});
    EXPECT_EQ(text(*inst, "presetName"), "odd");
  }
}

TEST_F(HouseHost, OldSlotFilesMoveIntoANewPresetsFileOnce) {
  fs::create_directories(dir.file("old"));
  dir.write("old/Slot 1.txt", "Vignette=0.4\nDeduvTexture=0\n");
  auto inst = make(VELLORA_BUNDLE);
  ASSERT_TRUE(inst);
  EXPECT_EQ(option(*inst, 0), "1: Slot 1");
  EXPECT_NE(presetsText().find("[slot 1]\nname=Slot 1\nDeduvTexture=1\nVignette=0.40000000000000002\n"),
            std::string::npos);
}

std::unique_ptr<vh::Instance> makeProbe(std::unique_ptr<vh::Bundle>& bundle, const char* id) {
  std::string err;
  if (!bundle) bundle = vh::Bundle::open(HOUSE_SPEC_PROBE_BUNDLE, &err);
  EXPECT_TRUE(bundle) << err;
  if (!bundle) return nullptr;
  auto inst = vh::Instance::create(*bundle, id, vh::InstanceSettings{}, &err);
  EXPECT_TRUE(inst) << err;
  return inst;
}

TEST_F(HouseHost, ElementKeyerRowsFollowTheKeyer) {
  auto inst = makeProbe(bundle, "com.vellora.probe.house.element");
  ASSERT_TRUE(inst);
  const struct {
    int keyer;
    bool screen, keyColour;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, false}, {3, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyer);
    ASSERT_EQ(inst->setParam("keyer", c.keyer), kOfxStatOK);
    for (const char* p : {"screenGain", "screenBalance", "screenErode"}) EXPECT_EQ(hidden(*inst, p), !c.screen) << p;
    EXPECT_EQ(hidden(*inst, "keyColor"), !c.keyColour);
  }
  ASSERT_EQ(inst->setParam("keyer", 0), kOfxStatOK);
  ASSERT_EQ(inst->setParamAtTime("keyer", 5, 1), kOfxStatOK);  // keyframed: all four show
  for (const char* p : {"screenGain", "screenBalance", "screenErode", "keyColor"}) EXPECT_FALSE(hidden(*inst, p)) << p;
  EXPECT_TRUE(hidden(*inst, "customDeduvColor"));
  ASSERT_EQ(inst->setParam("deduvColorChoice", 1), kOfxStatOK);
  EXPECT_FALSE(hidden(*inst, "customDeduvColor"));
  ASSERT_EQ(inst->setParam("canvasMode", true), kOfxStatOK);
  EXPECT_TRUE(hidden(*inst, "wiggle"));
  EXPECT_TRUE(hidden(*inst, "variation"));

  // The variation row seeds the data marker, clamped to six digits.
  const struct {
    int value;
    const char* seed;
  } seeds[] = {{1234567, "999999"}, {42, "000042"}, {-5, "000000"}};
  for (const auto& s : seeds) {
    ASSERT_EQ(inst->setParam("variation", s.value), kOfxStatOK);
    EXPECT_NE(label(*inst, "houseHdr1").find(std::string(" seed=") + s.seed + " "), std::string::npos)
        << label(*inst, "houseHdr1");
  }
  // Three pages: three buttons; the stored page still allows 0 to 2.
  EXPECT_EQ(inst->paramProperties("housePage4"), nullptr);
  EXPECT_EQ(inst->paramProperties("housePage")->intOr(kOfxParamPropMax), 2);
}

TEST_F(HouseHost, MissingGoverningRowsReadAsTheirDefaults) {
  auto inst = makeProbe(bundle, "com.vellora.probe.house.letters");
  ASSERT_TRUE(inst);
  // No TintAmount: Tint counts as in use. No ShadowOn: its rows are off.
  // No CanvasMode: Wiggle shows.
  EXPECT_FALSE(hidden(*inst, "Tint"));
  EXPECT_TRUE(hidden(*inst, "ShadowStrength"));
  EXPECT_FALSE(hidden(*inst, "Wiggle"));
  EXPECT_TRUE(hidden(*inst, "SizeVar"));
  EXPECT_TRUE(hidden(*inst, "BulgeCentre"));
  ASSERT_EQ(inst->setParam("SizeStyle", 2), kOfxStatOK);
  EXPECT_FALSE(hidden(*inst, "SizeVar"));
  EXPECT_FALSE(hidden(*inst, "BulgeCentre"));
  EXPECT_TRUE(hidden(*inst, "Stagger"));
  ASSERT_EQ(inst->setParam("BuildOut", true), kOfxStatOK);
  EXPECT_FALSE(hidden(*inst, "Stagger"));
  EXPECT_EQ(inst->paramProperties("housePage")->intOr(kOfxParamPropMax), 3);
}

int runHost(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string program = VELLORA_HOST_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command-line host saves under the data folder the environment names,
// and a second run loads the slot back.
TEST_F(HouseHost, CommandLineSaveThenLoadInAnotherRun) {
  ::unsetenv("VELLORA_MYPRESET_DIR");
  ::unsetenv("APPDATA");
  ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  const std::string bundlePath = VELLORA_BUNDLE;
  ASSERT_EQ(runHost({"render", bundlePath, kBackground, "--size", "48x27", "--time", "2", "--param", "deduvPreset=12",
                     "--press", "applyPreset", "--param", "myPreset=3", "--press", "savePreset", "--answer", "yes",
                     "--out", dir.file("saved.png")}),
            0);
  const std::string presets = dir.file("config/Tolvane/Vellora/Presets/Vellora Backgrounds/presets.txt");
  ASSERT_TRUE(fs::exists(presets));
  ASSERT_EQ(runHost({"render", bundlePath, kBackground, "--size", "48x27", "--time", "2", "--param", "myPreset=3",
                     "--press", "loadPreset", "--out", dir.file("loaded.png")}),
            0);
  ASSERT_EQ(
      runHost({"render", bundlePath, kBackground, "--size", "48x27", "--time", "2", "--out", dir.file("plain.png")}),
      0);
  ::unsetenv("XDG_CONFIG_HOME");
  vh::Image saved, loaded, plain;
  std::string err;
  ASSERT_TRUE(vh::readImageFile(dir.file("saved.png"), saved, err)) << err;
  ASSERT_TRUE(vh::readImageFile(dir.file("loaded.png"), loaded, err)) << err;
  ASSERT_TRUE(vh::readImageFile(dir.file("plain.png"), plain, err)) << err;
  EXPECT_TRUE(saved.sameAs(loaded));
  EXPECT_FALSE(saved.sameAs(plain));
}

// Two host processes save different slots at the same moment, many times.
TEST_F(HouseHost, TwoProcessesSavingDifferentSlotsLoseNeither) {
  const std::string bundlePath = VELLORA_BUNDLE;
  auto args = [&](int first) {
    std::vector<std::string> a = {"render", bundlePath, kBackground, "--size", "8x8"};
    for (int s = first; s < first + 5; ++s)
      for (int round = 0; round < 6; ++round) {
        a.push_back("--param");
        a.push_back("myPreset=" + std::to_string(s));
        a.push_back("--param");
        a.push_back("presetName=p" + std::to_string(s) + "r" + std::to_string(round));
        a.push_back("--press");
        a.push_back("savePreset");
      }
    a.push_back("--out");
    a.push_back(dir.file("p" + std::to_string(first) + ".png"));
    return a;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    fs::remove_all(dir.file("presets"));
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(runHost(args(0)));
    const int mine = runHost(args(5));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(mine, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string t = presetsText();
    for (int s = 0; s < 10; ++s)
      EXPECT_NE(t.find("[slot " + std::to_string(s + 1) + "]\nname=p" + std::to_string(s) + "r5\n"), std::string::npos)
          << "slot " << s + 1 << "\n"
          << t;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
