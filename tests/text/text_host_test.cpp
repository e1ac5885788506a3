// Vellora Text through the host: its page, the font fields, the macro load
// and its retry, idle parking, the GPU path and small reference frames.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bundle_fixture.h"
#include "ofxImageEffect.h"
#include "ofxParam.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// A whole-frame render request at time t.
vh::RenderRequest at(double t) {
  vh::RenderRequest r;
  r.time = t;
  return r;
}

namespace fs = std::filesystem;

const char* kText = "com.tolvane.vellora.text";

double alphaSum(const vh::Image& img) {
  double sum = 0;
  for (size_t i = 3; i < img.pixels.size(); i += 4) sum += img.pixels[i];
  return sum;
}

// The previous test's temporary folder is gone when several tests run in one
// process: each starts from the system's one.
struct FreshTemp {
  FreshTemp() { ::unsetenv("TEMP"); }
};

class TextHost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag timing");
    bundle = openTestBundle(VELLORA_BUNDLE, profile);
    ASSERT_TRUE(bundle);
  }

  std::unique_ptr<vh::Instance> make(int w = 320, int h = 180) {
    vh::InstanceSettings s;
    s.width = w;
    s.height = h;
    std::string err;
    auto inst = vh::Instance::create(*bundle, kText, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }

  size_t linesFrom(const std::string& prefix) const { return countPrefix(dir.lines("VelloraSuite-diag.txt"), prefix); }

  FreshTemp freshTemp_;
  TempDir dir;
  vh::HostProfile profile = vh::HostProfile::Default;
  std::unique_ptr<vh::Bundle> bundle;

  const vh::ContextDescription& page() {
    std::string err;
    const vh::ContextDescription* cd = bundle->describeInContext(kText, "generator", &err);
    EXPECT_TRUE(cd) << err;
    return *cd;
  }

  static bool enabled(vh::Instance& inst, const std::string& param) {
    const vh::PropertySet* p = inst.paramProperties(param);
    return p && p->intOr(kOfxParamPropEnabled, 1) != 0;
  }
};

TEST_F(TextHost, PageGroupsRowsAndDefaults) {
  const vh::ContextDescription& cd = page();
  ASSERT_EQ(cd.clips.size(), 1u);
  EXPECT_EQ(cd.clips[0].name, kOfxImageEffectOutputClipName);

  // Groups in order, each holding its rows in order.
  std::vector<std::string> groups;
  for (const vh::ParamDescription& p : cd.params)
    if (p.type == kOfxParamTypeGroup && (p.name.find("Nest") != std::string::npos || p.name.rfind("tx", 0) == 0))
      groups.push_back(p.name);
  const std::vector<std::string> wantGroups = {"TypeNest",    "TextNest",   "txPresetsGroup", "DeduvNest",
                                               "PlaceNest",   "AnimNest",   "TextureNest",    "EdgeNest",
                                               "ShadowNest",  "DimNest",    "HandNest",       "MoveNest",
                                               "CanvasNest",  "BoxNest",    "txSpeedGroup"};
  EXPECT_EQ(groups, wantGroups);

  const struct {
    const char* name;
    const char* group;
    const char* label;
    vh::ParamValue def;
  } rows[] = {
      {"Type", "TypeNest", "Type", 0},
      {"Line1", "TextNest", "Line 1", vh::ParamValue("Your Name Here")},
      {"Line2", "TextNest", "Line 2", vh::ParamValue("Title or subtitle")},
      {"InkColor", "TextNest", "Own Ink Color", {0.1216, 0.2275, 0.5608}},
      {"DeduvType", "DeduvNest", "Dorud Type", 0},
      {"CustomDeduvColor", "DeduvNest", "Custom Dorud Color", {1, 1, 1}},
      {"TailPosition", "DeduvNest", "Tail Position (along the edge)", 0.3},
      {"PositionPreset", "PlaceNest", "Position Preset", 1},
      {"Position", "PlaceNest", "Dorud Position", {0.5, 0.5}},
      {"BuildIn", "AnimNest", "Build In", 9},
      {"WriteSpeed", "AnimNest", "Write Speed", 16.0},
      {"BuildOut", "AnimNest", "Build Out", 7},
      {"MoveStopMotion", "AnimNest", "Move Stop Motion", 5},
      {"DeduvTexture", "TextureNest", "Dorud Texture", 2},
      {"DropShadow", "ShadowNest", "Drop Shadow", true},
      {"ShadowStrength", "ShadowNest", "Shadow Strength", 0.802},
      {"BoxHeight", "DimNest", "Height", 0.12},
      {"Font", "HandNest", "Font", 0},
      {"FontName", "HandNest", "Font Name", vh::ParamValue("")},
      {"StopMotion", "MoveNest", "Stop Motion (frames held)", 2},
      {"CanvasMode", "CanvasNest", "Canvas Mode", false},
      {"TextSize", "BoxNest", "Size", 1.0},
      {"Draft", "txSpeedGroup", "Draft (fast preview)", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const vh::ParamDescription* p = cd.param(r.name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->parent, r.group);
    EXPECT_EQ(p->label, r.label);
    EXPECT_EQ(p->scriptName, r.name);
    EXPECT_EQ(p->defaultValue.isText, r.def.isText);
    if (r.def.isText)
      EXPECT_EQ(p->defaultValue.text, r.def.text);
    else
      EXPECT_EQ(p->defaultValue.numbers, r.def.numbers);
  }

  // Both option lists of the build end with "None", their default.
  for (const char* name : {"BuildIn", "BuildOut"}) {
    const vh::ParamDescription* p = cd.param(name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->options.back(), "None");
    EXPECT_EQ(p->defaultValue.numbers[0], double(p->options.size() - 1));
  }
  const vh::ParamDescription* font = cd.param("Font");
  ASSERT_TRUE(font);
  ASSERT_EQ(font->options.size(), 16u);
  EXPECT_EQ(font->options[0], "Auto (Text Style)");
  EXPECT_EQ(font->options[1], "Vellora Neat");
  EXPECT_EQ(font->options[3], "Vellora Architect");
  EXPECT_EQ(font->options[14], "Vellora Highlighter");
  EXPECT_EQ(font->options[15], "Other font...");
  EXPECT_EQ(cd.param("TextStyle")->options.size(), 18u);
  EXPECT_FALSE(cd.param("FontName")->enabled);
  EXPECT_FALSE(cd.param("FontStyle")->enabled);
  EXPECT_EQ(cd.param("WriteSpeed")->hint,
            "Write Speed: how many characters are written per second (characters/s).");
  const vh::ParamDescription* pos = cd.param("Position");
  EXPECT_EQ(pos->min, (std::vector<double>{-20, -20}));
  EXPECT_EQ(pos->displayMax, (std::vector<double>{1.5, 1.5}));
  EXPECT_EQ(cd.param("Rotation")->displayMin, std::vector<double>{-30});
  EXPECT_EQ(cd.param("Rotation")->min, std::vector<double>{-360});
}

// New cards keep their big buffers for the next frame; the unload gives them
// back, as a host that unloads and reloads expects.
TEST_F(TextHost, UnloadGivesBackTheBuffersKeptForNewCards) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers keep their own heap";
#endif
  const auto inUse = [] { return mallinfo2().uordblks; };
  const size_t before = inUse();
  {
    auto inst = make(1920, 1080);
    ASSERT_TRUE(inst);
    for (double t : {12.0, 13.0}) ASSERT_EQ(inst->render(at(t)).status, kOfxStatOK);
  }
  const size_t kept = inUse();
  std::string err;
  ASSERT_TRUE(bundle->unload(&err)) << err;
  const size_t after = inUse();
  ASSERT_GT(kept, before + (32u << 20)) << "the cards kept nothing: this test no longer shows the unload";
  // Fonts, textures and the like stay while the binary does; the card buffers go.
  EXPECT_LT(after, before + (kept - before) / 2) << "kept " << (kept - before) / 1024 << " KiB, after unload "
                                                 << (after > before ? (after - before) / 1024 : 0) << " KiB";
}

TEST_F(TextHost, FontNameAndStyleAreEnabledOnlyForOtherFont) {
  auto inst = make();
  ASSERT_TRUE(inst);
  EXPECT_FALSE(enabled(*inst, "FontName"));
  EXPECT_FALSE(enabled(*inst, "FontStyle"));
  for (const auto& [font, on] : std::vector<std::pair<int, bool>>{{15, true}, {3, false}, {15, true}, {0, false}}) {
    ASSERT_EQ(inst->setParam("Font", font), kOfxStatOK);
    EXPECT_EQ(enabled(*inst, "FontName"), on) << font;
    EXPECT_EQ(enabled(*inst, "FontStyle"), on) << font;
  }
}

TEST_F(TextHost, AFreshInstanceDrawsItsCardAndReusesItForAnUnchangedFrame) {
  auto inst = make();
  ASSERT_TRUE(inst);
  const vh::RenderResult first = inst->render(at(12.0));
  ASSERT_EQ(first.status, kOfxStatOK) << first.failedAction;
  const vh::Image& img = first.image;
  EXPECT_GT(alphaSum(img), 320 * 180 * 0.02);  // a card, not a speck
  EXPECT_LT(alphaSum(img), 320 * 180 * 0.6);   // over a transparent frame
  const vh::RenderResult second = inst->render(at(12.0));
  ASSERT_EQ(second.status, kOfxStatOK);
  EXPECT_TRUE(second.image.sameAs(first.image));
  EXPECT_EQ(linesFrom("text t=12.00 "), 2u);
  EXPECT_EQ(countPrefix(dir.lines("VelloraSuite-diag.txt"), "text t=12.00 local=12.00 end=119 fps=24.000 320x180 font "),
            2u);
  size_t held = 0;
  for (const std::string& l : dir.lines("VelloraSuite-diag.txt"))
    held += l.rfind("text t=", 0) == 0 && l.find(" held 1 ") != std::string::npos;
  EXPECT_EQ(held, 1u);
  // A change of words draws a new card.
  ASSERT_EQ(inst->setParam("Line1", "Another name"), kOfxStatOK);
  const vh::RenderResult third = inst->render(at(12.0));
  ASSERT_EQ(third.status, kOfxStatOK);
  EXPECT_FALSE(third.image.sameAs(first.image));
}

TEST_F(TextHost, ThreadsWindowsAndTheStrictHostGiveTheSameFrame) {
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("Line1", "Threads"), kOfxStatOK);
  const vh::RenderResult whole = inst->render(at(5.0));
  ASSERT_EQ(whole.status, kOfxStatOK);
  vh::RenderRequest req;
  req.time = 5;
  for (const vh::RenderResult& r : inst->renderConcurrent(req, 8)) {
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_TRUE(r.image.sameAs(whole.image));
  }
  // A window: its pixels are the whole frame's.
  vh::RenderRequest part;
  part.time = 5;
  part.window = OfxRectI{40, 30, 250, 120};
  part.fullFrameOutput = true;
  const vh::RenderResult w = inst->render(part);
  ASSERT_EQ(w.status, kOfxStatOK);
  EXPECT_EQ(w.writesOutside, 0);
  for (int y = 30; y < 120; ++y)
    for (int x = 40; x < 250; ++x)
      for (int c = 0; c < 4; ++c) {
        const size_t i = (size_t(y) * 320 + size_t(x)) * 4 + size_t(c);
        ASSERT_EQ(w.image.pixels[i], whole.image.pixels[i]) << x << "," << y;
      }

  auto strict = openTestBundle(VELLORA_BUNDLE, vh::HostProfile::Strict);
  ASSERT_TRUE(strict);
  vh::InstanceSettings s;
  s.width = 320;
  s.height = 180;
  std::string err;
  auto other = vh::Instance::create(*strict, kText, s, &err);
  ASSERT_TRUE(other) << err;
  ASSERT_EQ(other->setParam("Line1", "Threads"), kOfxStatOK);
  const vh::RenderResult r = other->render(at(5.0));
  ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
  EXPECT_EQ(r.pixelsUnwritten, 0);
  EXPECT_EQ(r.writesOutside, 0);
  EXPECT_TRUE(r.image.sameAs(whole.image));
}

// The face that drew the words and the warning, as the render's diagnostics line reports them.
TEST_F(TextHost, FontChoiceReachesTheRigAndAMissingFontIsReported) {
  const struct {
    int font;
    const char* name;
    const char* style;
    const char* drawn;  // "family/style" in the line
    const char* note;
  } cases[] = {
      {0, "", "", " font Vellora Neat/Regular ", "note []"},
      {3, "Ignored Name", "", " font Vellora Architect/Regular ", "note []"},
      {15, "  Vellora Sloppy Regular ", "", " font Vellora Sloppy/Regular ", "note []"},
      {15, "Nowhere Sans", "Bold", " font Vellora Neat/Regular ",
       "note [font not supported: Nowhere Sans Bold -- using Vellora Neat]"},
  };
  double t = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawn);
    auto inst = make(160, 90);
    ASSERT_TRUE(inst);
    ASSERT_EQ(inst->setParam("Font", c.font), kOfxStatOK);
    ASSERT_EQ(inst->setParam("FontName", c.name), kOfxStatOK);
    ASSERT_EQ(inst->setParam("FontStyle", c.style), kOfxStatOK);
    t += 1;
    ASSERT_EQ(inst->render(at(t)).status, kOfxStatOK);
    std::string line;
    for (const std::string& l : dir.lines("VelloraSuite-diag.txt"))
      if (l.rfind("text t=", 0) == 0) line = l;
    EXPECT_NE(line.find(c.drawn), std::string::npos) << line;
    EXPECT_NE(line.find(c.note), std::string::npos) << line;
  }
}

// Small reference frames guard the look. Set VELLORA_UPDATE_GOLDEN=1 to
// rewrite them after an intended change of the card.
TEST_F(TextHost, LooksMatchTheReferenceFrames) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
  } cases[] = {
      {"lower-third", {{"Line1", "Ada Lovelace"}, {"Line2", "First programmer"}, {"PositionPreset", 1}}},
      {"title-card",
       {{"Type", 4}, {"Line1", "Chapter One"}, {"Line2", "The torn page"}, {"Alignment", 1}, {"PositionPreset", 4}}},
      {"draft", {{"Line1", "Draft look"}, {"Draft", true}}},
      // Every card Type in its own look (the lower third above is the strip).
      {"taped-note", {{"Type", 1}, {"Line1", "Buy milk"}, {"Line2", "and eggs"}}},
      {"speech-bubble", {{"Type", 2}, {"Line1", "Hello there!"}, {"Line2", ""}}},
      {"sticky-note", {{"Type", 3}, {"Line1", "Call Ada"}, {"Line2", "at noon"}}},
      {"torn", {{"Type", 5}, {"Line1", "Torn from a page"}, {"Line2", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inst = make(240, 135);
    ASSERT_TRUE(inst);
    for (const auto& [name, value] : c.params) ASSERT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
    const vh::RenderResult r = inst->render(at(40.0));
    ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
    const std::string path = std::string(VELLORA_GOLDEN_DIR) + "/text-" + c.name + ".png";
    expectMatchesGolden(r.image, path);
  }
}

// How much ink a frame holds: the default ink is a dark blue over a cream
// card, so blue above red, summed (premultiplied, so faint edges count less).
double inkAmount(const vh::Image& img) {
  double sum = 0;
  for (size_t i = 0; i + 3 < img.pixels.size(); i += 4) sum += std::max(0.0f, img.pixels[i + 2] - img.pixels[i]);
  return sum;
}

TEST_F(TextHost, WordsWriteOnLetterByLetter) {
  auto inst = make(960, 540);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("Line1", "Hello"), kOfxStatOK);
  ASSERT_EQ(inst->setParam("Line2", "world"), kOfxStatOK);
  ASSERT_EQ(inst->setParam("WriteOn", true), kOfxStatOK);
  // 16 characters a second at 24 fps: about 0, 3, 5, 8 and all 10 letters.
  std::vector<double> ink;
  for (double t : {0.0, 4.0, 8.0, 12.0, 36.0}) {
    const vh::RenderResult r = inst->render(at(t));
    ASSERT_EQ(r.status, kOfxStatOK) << t;
    EXPECT_GT(alphaSum(r.image), 1000.0) << "the card is there from the first frame, t=" << t;
    ink.push_back(inkAmount(r.image));
  }
  const double blank = ink[0];  // the card's own tint
  for (size_t i = 1; i < ink.size(); ++i) EXPECT_GT(ink[i], ink[i - 1] + 0.1 * (ink[4] - blank)) << i;
  // Without write-on the words are all there at once.
  ASSERT_EQ(inst->setParam("WriteOn", false), kOfxStatOK);
  const vh::RenderResult whole = inst->render(at(0.0));
  EXPECT_NEAR(inkAmount(whole.image) - blank, ink[4] - blank, 0.1 * (ink[4] - blank));
}

// Where the card covers the frame: its covered box and, in two columns a
// quarter in from its sides, the top covered row (rows count upward).
struct Cover {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, topLeft = -1, topRight = -1;
};

Cover coverOf(const vh::Image& img) {
  const int w = img.width(), h = img.height();
  auto covered = [&](int x, int y) { return img.pixels[(size_t(y) * w + x) * 4 + 3] > 0.95f; };
  Cover c;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (covered(x, y)) {
        c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x);
        c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
      }
  if (c.x1 < 0) return c;
  const int left = c.x0 + (c.x1 - c.x0) / 4, right = c.x1 - (c.x1 - c.x0) / 4;
  for (int y = 0; y < h; ++y) {
    if (covered(left, y)) c.topLeft = y;
    if (covered(right, y)) c.topRight = y;
  }
  return c;
}

// Red label pixels in the top right corner, where the DRAFT label sits.
int redInCorner(const vh::Image& img) {
  const int w = img.width(), h = img.height();
  int n = 0;
  for (int y = h * 3 / 4; y < h; ++y)
    for (int x = w * 3 / 4; x < w; ++x) {
      const float* p = &img.pixels[(size_t(y) * w + x) * 4];
      if (p[3] > 0.3f && p[0] > 0.6f * p[3] && p[1] < 0.35f * p[3]) ++n;
    }
  return n;
}

TEST_F(TextHost, RotationTurnsTheCardAboutItsCentreAndDraftDrawsTheLabel) {
  auto inst = make(320, 180);
  ASSERT_TRUE(inst);
  std::vector<Cover> covers;
  for (double turn : {0.0, 15.0, -15.0}) {
    ASSERT_EQ(inst->setParam("Rotation", turn), kOfxStatOK);
    const vh::RenderResult r = inst->render(at(40.0));
    ASSERT_EQ(r.status, kOfxStatOK) << turn;
    covers.push_back(coverOf(r.image));
    ASSERT_GE(covers.back().x1, 0) << "no card at rotation " << turn;
    EXPECT_EQ(redInCorner(r.image), 0) << "no label without Draft";
  }
  const Cover& flat = covers[0];
  const double span = 0.5 * (flat.x1 - flat.x0);
  EXPECT_LE(std::abs(flat.topRight - flat.topLeft), 3) << "an unturned card has a level top";
  for (size_t i = 1; i < covers.size(); ++i) {
    SCOPED_TRACE(i);
    const Cover& c = covers[i];
    // Turned: taller than the flat card, and its top edge slopes the way of the turn.
    EXPECT_GT(c.y1 - c.y0, flat.y1 - flat.y0 + 10);
    const double slope = (c.topRight - c.topLeft) / span;
    if (i == 1) EXPECT_GT(slope, 0.15);  // counter-clockwise
    else EXPECT_LT(slope, -0.15);
    // About the card's own centre: the covered box stays centred where it was.
    EXPECT_NEAR(0.5 * (c.x0 + c.x1), 0.5 * (flat.x0 + flat.x1), 4.0);
    EXPECT_NEAR(0.5 * (c.y0 + c.y1), 0.5 * (flat.y0 + flat.y1), 4.0);
  }
  ASSERT_EQ(inst->setParam("Rotation", 0.0), kOfxStatOK);
  ASSERT_EQ(inst->setParam("Draft", true), kOfxStatOK);
  const vh::RenderResult draft = inst->render(at(40.0));
  ASSERT_EQ(draft.status, kOfxStatOK);
  EXPECT_GT(redInCorner(draft.image), 10) << "Draft draws the DRAFT label";
}

// A copy of the bundle whose text macro the test controls: every Resources
// folder is linked from the build, except the macro file.
class TextMacroBundle : public ::testing::Test {
 protected:
  FreshTemp freshTemp_;
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag timing");
    const fs::path from = VELLORA_BUNDLE;
    root = dir.path / "VelloraSuite.ofx.bundle";
    fs::create_directories(root / "Contents" / "Linux-x86-64");
    // A copy, not a link: a module already loaded from the build is not this one.
    fs::copy_file(from / "Contents" / "Linux-x86-64" / "VelloraSuite.ofx",
                  root / "Contents" / "Linux-x86-64" / "VelloraSuite.ofx");
    const fs::path resources = root / "Contents" / "Resources";
    fs::create_directories(resources / "vellora-text-1.1.1");
    for (const auto& e : fs::directory_iterator(from / "Contents" / "Resources"))
      if (e.path().filename() != "vellora-text-1.1.1") fs::create_symlink(e.path(), resources / e.path().filename());
    for (const auto& e : fs::directory_iterator(from / "Contents" / "Resources" / "vellora-text-1.1.1"))
      if (e.path().filename() != "Vellora Text.setting")
        fs::create_symlink(e.path(), resources / "vellora-text-1.1.1" / e.path().filename());
    macro = resources / "vellora-text-1.1.1" / "Vellora Text.setting";
    goodMacro = from / "Contents" / "Resources" / "vellora-text-1.1.1" / "Vellora Text.setting";
  }

  size_t linesFrom(const std::string& prefix) const { return countPrefix(dir.lines("VelloraSuite-diag.txt"), prefix); }

  TempDir dir;
  fs::path root, macro, goodMacro;
};

TEST_F(TextMacroBundle, AnUnreadableMacroFailsEveryRenderUntilTheFileChanges) {
  std::ofstream(macro) << "{ this is not a macro";
  auto bundle = openTestBundle(root.string());
  ASSERT_TRUE(bundle);
  vh::InstanceSettings s;
  s.width = 160;
  s.height = 90;
  std::string err;
  auto inst = vh::Instance::create(*bundle, kText, s, &err);
  ASSERT_TRUE(inst) << err;

  // Every render fails with the reason; the file is read once while it stays as it is.
  for (double t : {0.0, 1.0, 2.0}) {
    const vh::RenderResult r = inst->render(at(t));
    EXPECT_EQ(r.status, kOfxStatFailed) << t;
  }
  EXPECT_EQ(linesFrom("text: init failed:"), 1u);
  EXPECT_EQ(linesFrom("FAIL text t="), 3u);
  EXPECT_EQ(linesFrom("FAIL text t=2.0: text: init failed:"), 1u);

  // Gone altogether: a change too, read again and failing again.
  fs::remove(macro);
  EXPECT_EQ(inst->render(at(3.0)).status, kOfxStatFailed);
  EXPECT_EQ(inst->render(at(4.0)).status, kOfxStatFailed);
  EXPECT_EQ(linesFrom("text: init failed:"), 2u);

  // Put right, the macro is read again on the next render.
  fs::copy_file(goodMacro, macro);
  const vh::RenderResult fixed = inst->render(at(5.0));
  ASSERT_EQ(fixed.status, kOfxStatOK) << fixed.failedAction;
  EXPECT_GT(alphaSum(fixed.image), 100.0);
  EXPECT_EQ(linesFrom("text: init failed:"), 2u);
  EXPECT_EQ(linesFrom("FAIL text t=5.0"), 0u);
  // A second instance reads it on its own first render.
  auto other = vh::Instance::create(*bundle, kText, s, &err);
  ASSERT_TRUE(other) << err;
  EXPECT_EQ(other->render(at(5.0)).status, kOfxStatOK);
}

// The text effect in a bundle whose steady clock the test moves forward.
class TextIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag timing mem");
    bundle = openTestBundle(VELLORA_TEXT_PROBE);
    ASSERT_TRUE(bundle);
    std::string err;
    vh::InstanceSettings s;
    s.width = 8;
    s.height = 1;
    clock = vh::Instance::create(*bundle, "com.vellora.probe.clock", s, &err);
    ASSERT_TRUE(clock) << err;
  }

  // The module's steady clock, in ms, until the next call.
  void clockAt(int64_t ms) {
    ASSERT_EQ(clock->setParam("command", "at " + std::to_string(ms)), kOfxStatOK);
    ASSERT_EQ(clock->render({}).status, kOfxStatOK);
  }

  // "text drops N" of the last memory line: instances parked so far.
  long parkedSoFar() const {
    long n = -1;
    for (const std::string& l : dir.lines("VelloraSuite-diag.txt")) {
      const size_t at = l.find("| text drops ");
      if (l.rfind("R ", 0) == 0 && at != std::string::npos) n = std::stol(l.substr(at + 13));
    }
    return n;
  }

  FreshTemp freshTemp_;
  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
  std::unique_ptr<vh::Instance> clock;
};

TEST_F(TextIdle, AnInstanceIdleForTenSecondsIsParkedAndRendersAsBeforeAfterwards) {
  vh::InstanceSettings s;
  s.width = 320;
  s.height = 180;
  std::string err;
  auto idle = vh::Instance::create(*bundle, kText, s, &err);
  auto busy = vh::Instance::create(*bundle, kText, s, &err);
  ASSERT_TRUE(idle && busy) << err;
  clockAt(1'000'000);
  const vh::RenderResult before = idle->render(at(12.0));
  EXPECT_EQ(parkedSoFar(), 0);

  clockAt(1'009'999);  // not yet ten seconds
  busy->render(at(12.0));
  EXPECT_EQ(parkedSoFar(), 0);

  clockAt(1'011'000);  // the idle instance's last render is now 11 s old, the busy one's 1 s
  const vh::RenderResult after = busy->render(at(12.0));
  EXPECT_EQ(parkedSoFar(), 1);
  const vh::RenderResult again = idle->render(at(12.0));
  EXPECT_EQ(parkedSoFar(), 1);  // the render woke it; a sweep within the second does nothing
  ASSERT_EQ(before.status, kOfxStatOK);
  ASSERT_EQ(after.status, kOfxStatOK);
  ASSERT_EQ(again.status, kOfxStatOK);
  EXPECT_GT(alphaSum(again.image), 100.0);
  EXPECT_TRUE(again.image.sameAs(before.image));
}

// The GPU path as a CUDA host drives it, in the CPU execution mode: the CPU
// path's frames, whichever path drew the previous card.
class TextGpu : public TextIdle {
 protected:
  void SetUp() override {
    ::setenv("VELLORA_SUITE_GPU_EXEC", "cpu", 1);  // read when the module starts
    TextIdle::SetUp();
  }
  void TearDown() override { ::unsetenv("VELLORA_SUITE_GPU_EXEC"); }
};

TEST_F(TextGpu, GpuFramesAreTheCpuFramesWhicheverPathDrewLast) {
  vh::InstanceSettings s;
  s.width = 320;
  s.height = 180;
  std::string err;
  auto cpu = vh::Instance::create(*bundle, kText, s, &err);
  auto gpu = vh::Instance::create(*bundle, kText, s, &err);
  ASSERT_TRUE(cpu && gpu) << err;
  static char standInStream;
  const struct {
    const char* name;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
  } looks[] = {
      {"default", {}},
      {"bubble", {{"Type", 2}, {"Line1", "Hi there!"}}},
      {"title card in draft", {{"Type", 4}, {"Draft", true}, {"Alignment", 1}}},
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    for (auto* inst : {cpu.get(), gpu.get()})
      for (const auto& [name, value] : look.params) ASSERT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
    vh::RenderRequest onCpu;
    onCpu.time = 12;
    vh::RenderRequest onGpu = onCpu;
    onGpu.cudaEnabled = true;
    vh::RenderRequest onGpuStream = onGpu;
    onGpuStream.cudaStream = &standInStream;
    const vh::RenderResult want = cpu->render(onCpu);
    ASSERT_EQ(want.status, kOfxStatOK) << want.failedAction;
    EXPECT_GT(alphaSum(want.image), 100.0);
    // The GPU instance switches paths with unchanged settings: every frame is drawn.
    for (const vh::RenderRequest* req : {&onGpu, &onCpu, &onGpuStream, &onGpuStream, &onCpu}) {
      const vh::RenderResult got = gpu->render(*req);
      ASSERT_EQ(got.status, kOfxStatOK) << got.failedAction;
      ASSERT_EQ(got.image.pixels.size(), want.image.pixels.size());
      float worst = 0;
      for (size_t i = 0; i < got.image.pixels.size(); ++i)
        worst = std::max(worst, std::abs(got.image.pixels[i] - want.image.pixels[i]));
      EXPECT_LE(worst, 1e-5f) << (req->cudaEnabled ? "gpu" : "cpu") << (req->cudaStream ? " stream" : "");
    }
  }
  size_t gpuRenders = 0;
  for (const std::string& l : dir.lines("VelloraSuite-diag.txt"))
    gpuRenders += l.rfind("text t=", 0) == 0 && l.find(" cuda=1") != std::string::npos;
  EXPECT_EQ(gpuRenders, 9u);
}

TEST_F(TextGpu, TwoInstancesOnTheGpuAtOnceGiveTheCpuFrame) {
  vh::InstanceSettings s;
  s.width = 320;
  s.height = 180;
  std::string err;
  auto cpu = vh::Instance::create(*bundle, kText, s, &err);
  auto a = vh::Instance::create(*bundle, kText, s, &err);
  auto b = vh::Instance::create(*bundle, kText, s, &err);
  ASSERT_TRUE(cpu && a && b) << err;
  const vh::RenderResult want = cpu->render(at(20.0));
  ASSERT_EQ(want.status, kOfxStatOK);
  static char streamA, streamB;
  vh::RenderResult gotA, gotB;
  std::thread ta([&] {
    vh::RenderRequest r;
    r.time = 20;
    r.cudaEnabled = true;
    r.cudaStream = &streamA;
    gotA = a->render(r);
  });
  std::thread tb([&] {
    vh::RenderRequest r;
    r.time = 20;
    r.cudaEnabled = true;
    r.cudaStream = &streamB;
    gotB = b->render(r);
  });
  ta.join();
  tb.join();
  ASSERT_EQ(gotA.status, kOfxStatOK);
  ASSERT_EQ(gotB.status, kOfxStatOK);
  EXPECT_TRUE(gotA.image.sameAs(want.image));
  EXPECT_TRUE(gotB.image.sameAs(want.image));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
