// Vellora World through the host, from the test bundle that lists it: its
// page, where its file comes from, its buttons and the problem card.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "ofxParam.h"
#include "bundle_fixture.h"
#include "test_files.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"
#include "deduv/asset_root.h"
#include "scene/scene.h"
#include "scene/stage_plan_build.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const char* kWorld = "com.tolvane.vellora.world";

std::string fixture(const std::string& name) { return std::string(VELLORA_SCENES_DIR) + "/" + name; }

class World : public ::testing::Test {
 protected:
  void SetUp() override { open(vh::HostProfile::Default); }

  void open(vh::HostProfile profile, const std::string& debugText = "diag") {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", debugText + "\n");
    bundle.reset();
    vh::HostOptions o;
    o.profile = profile;
    std::string err;
    bundle = vh::Bundle::open(VELLORA_UNLISTED_BUNDLE, &err, o);
    ASSERT_TRUE(bundle) << err;
  }

  std::unique_ptr<vh::Instance> make(int w = 320, int h = 180) {
    vh::InstanceSettings s;
    s.context = "generator";
    s.width = w;
    s.height = h;
    std::string err;
    auto inst = vh::Instance::create(*bundle, kWorld, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }

  std::string param(vh::Instance& inst, const std::string& name) {
    vh::ParamValue v;
    EXPECT_EQ(inst.getParam(name, v), kOfxStatOK) << name;
    return v.str();
  }

  size_t logged(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : dir.lines("VelloraSuite-diag.txt")) n += l.find(part) != std::string::npos;
    return n;
  }

  // The previous case's folder is gone: let TempDir pick the system's.
  struct FreshTemp {
    FreshTemp() { ::unsetenv("TEMP"); }
  } freshTemp;
  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
};

TEST_F(World, TheBundleListsTheFourEffectsTheSuiteKeepsBack) {
  std::vector<std::string> ids;
  for (const vh::PluginInfo& p : bundle->plugins()) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"com.tolvane.vellora.multiin", "com.tolvane.vellora.scene",
                                           "com.tolvane.vellora.scenemulti", kWorld}));
}

TEST_F(World, ThePageHoldsTheControlsAndTheFilmLookGroups) {
  std::string err;
  const vh::ContextDescription* cd = bundle->describeInContext(kWorld, "generator", &err);
  ASSERT_TRUE(cd) << err;
  // name | type | label | parent | secret | default | min..max | options
  const char* expected[] = {
      "scenefile|String|Scene File||0||",
      "undomove|PushButton|Undo Last Move||0||",
      "redomove|PushButton|Redo Move||0||",
      "lastmove|String|Last Move||0||",
      "livedrag|String|Live Drag||1||",
      "v1look|Group|Look||0||",
      "v1kit|Choice|Kit|v1look|0|0|12",
      "v1wash|Double|Wash|v1look|0|-1|-1..1",
      "v1tint|Choice|Tint|v1look|0|0|5",
      "v1tintamt|Double|Tint Amount|v1look|0|-1|-1..1",
      "v1deduv|Choice|Dorud Type|v1look|0|0|9",
      "v1paperamt|Double|Dorud Texture|v1look|0|-1|-1..2",
      "v1crinkle|Choice|Dorud Crinkle|v1look|0|0|11",
      "v1texname|Choice|Texture (old)|v1look|1|0|14",
      "v1texture|Double|Crinkle Strength|v1look|0|-1|-1..2",
      "v1dof|Double|Depth of Field|v1look|0|1|0..2",
      "v1vignette|Double|Vignette|v1look|0|-1|-1..1",
      "v1grain|Double|Grain|v1look|0|0|0..1",
      "v1edge|Double|Sticker Edge|v1look|0|-1|-1..3",
      "v1camera|Group|Camera||0||",
      "v1zoom|Double|Zoom|v1camera|0|1|0.5..3",
      "v1panx|Double|Reframe X|v1camera|0|0|-1..1",
      "v1pany|Double|Reframe Y|v1camera|0|0|-1..1",
      "v1time|Group|Time||1||",
      "v1slip|Double|Slip (seconds)|v1time|1|0|-600..600",
      "v1shot|Integer|Play Shot Only|v1time|1|0|0..99",
      "v1captions|Group|Captions||0||",
      "v1cap|Choice|Captions|v1captions|0|0|3",
      "v1capsize|Double|Caption Size|v1captions|0|1|0.5..2",
      "v1cappos|Double|Caption Position|v1captions|0|0|0..1",
      "v1labelsg|Group|Labels||0||",
      "v1labels|Choice|Labels|v1labelsg|0|0|3",
      "v1labelsize|Double|Label Size|v1labelsg|0|1|0.3..3",
      "v1labelop|Double|Label Opacity|v1labelsg|0|1|0..1",
      "v1layers|Group|Layers||0||",
      "v1layer|Choice|Show|v1layers|0|0|6",
      "v1transparent|Boolean|Transparent Background|v1layers|0|0|",
      "v1quality|Group|Quality||0||",
      "v1draft|Choice|Quality|v1quality|0|0|2",
      "v1openeditor|PushButton|Open in Storyloom Editor|v1quality|0||",
      "v1reload|PushButton|Reload Film File|v1quality|0||",
      "v1sound|Group|Sound||0||",
      "v1exportsound|PushButton|Export Sound Tracks|v1sound|0||",
      "v1soundhelp|String|Then|v1sound|0|Drop the four WAVs on audio tracks A1 to A4 at the clip's start|",
  };
  std::vector<std::string> got;
  for (const vh::ParamDescription& p : cd->params) {
    if (p.shortType == "Page") continue;
    std::ostringstream row;
    row << p.name << "|" << p.shortType << "|" << p.label << "|" << p.parent << "|" << p.secret << "|";
    if (p.hasValue) row << p.defaultValue.toString();
    row << "|";
    if (!p.options.empty())
      row << p.options.size();
    else if (!p.min.empty() && p.shortType != "Boolean")
      row << p.min[0] << ".." << p.max[0];
    got.push_back(row.str());
  }
  EXPECT_EQ(got, std::vector<std::string>(std::begin(expected), std::end(expected)));

  const vh::ParamDescription* kit = cd->param("v1kit");
  ASSERT_TRUE(kit);
  EXPECT_EQ(kit->options, (std::vector<std::string>{"(the film's)", "blueprint", "flat-infographic", "deduv-diorama",
                                                    "red-papercut", "soft-glow", "sticker-popup", "toon", "toy-blocks",
                                                    "chalkboard", "pencil-sketchbook", "whiteboard"}));
  EXPECT_EQ(cd->param("v1deduv")->options,
            (std::vector<std::string>{"(the film's)", "white", "canvas", "card-stock", "construction", "copy", "copy-2",
                                      "heavy-brown", "kraft"}));
  const std::vector<std::string>& creases = cd->param("v1crinkle")->options;
  EXPECT_EQ(creases[1], "none");
  EXPECT_EQ(creases[2], "Crease 1");
  EXPECT_EQ(creases[10], "Crease 9");
  EXPECT_EQ(cd->param("v1openeditor")->shortLabel, "Open in Editor");
  EXPECT_EQ(cd->param("scenefile")->page, "Controls");
  EXPECT_EQ(cd->param("scenefile")->props.stringOr(kOfxParamPropStringMode), kOfxParamStringIsFilePath);
  EXPECT_EQ(cd->param("lastmove")->props.stringOr(kOfxParamPropStringMode), kOfxParamStringIsLabel);
  EXPECT_TRUE(cd->param("livedrag")->pages.empty());
  EXPECT_TRUE(cd->param("livedrag")->evaluateOnChange);
  EXPECT_FALSE(cd->param("v1soundhelp")->evaluateOnChange);
  EXPECT_FALSE(cd->param("v1kit")->animates);
  // The filter context adds the Source clip ahead of Output.
  const vh::ContextDescription* filter = bundle->describeInContext(kWorld, "filter", &err);
  ASSERT_TRUE(filter) << err;
  ASSERT_EQ(filter->clips.size(), 2u);
  EXPECT_EQ(filter->clips[0].name, "Source");
}

TEST_F(World, WithoutAFileItDrawsTheNoFileCardAndLogsTheEmptyPathOnce) {
  auto inst = make();
  ASSERT_TRUE(inst);
  vh::RenderRequest req;
  req.time = 17;
  // The first renders come at once: each sees a path not logged yet.
  for (const vh::RenderResult& c : inst->renderConcurrent(req, 4)) EXPECT_EQ(c.status, kOfxStatOK);
  vh::RenderResult r = inst->render(req);
  ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
  EXPECT_EQ(logged("scene file=(empty)"), 1u);
  EXPECT_EQ(logged("(scene 0.0)"), 5u);  // the card is drawn at time 0
  // Dark red title ink somewhere in the upper part, deduv elsewhere.
  int red = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) {
      const float* p = r.image.at(x, y);
      red += p[0] > 0.4f && p[1] < 0.25f && p[2] < 0.25f;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(r.image.at(300, 10)[3], 1.f);
  std::string err;
  vh::writePng(dir.file("card.png"), r.image, err);
  if (const char* keep = std::getenv("VELLORA_KEEP_PICTURES"))
    std::filesystem::copy_file(dir.file("card.png"), std::string(keep) + "/world-no-file.png",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(World, AFileWithErrorsShowsItsCardAndLogsItsProblemsOncePerGeneration) {
  const std::string scene = dir.file("broken.json");
  std::filesystem::copy_file(fixture("extra_text.json"), scene);
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("scenefile", "\"" + scene + "\""), kOfxStatOK);
  vh::RenderResult r = inst->render({});
  ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
  ASSERT_EQ(inst->render({}).status, kOfxStatOK);
  EXPECT_EQ(logged("scene file=" + scene), 1u);
  EXPECT_EQ(logged("world: " + scene + ": error: "), 3u);
  EXPECT_EQ(logged("world: " + scene + ": warning: "), 1u);
  if (const char* keep = std::getenv("VELLORA_KEEP_PICTURES")) {
    std::string err;
    vh::writePng(std::string(keep) + "/world-broken.png", r.image, err);
  }

  // A changed file is a new generation: its problems are logged again.
  std::ofstream(scene, std::ios::app) << "\n\n";
  ASSERT_EQ(inst->render({}).status, kOfxStatOK);
  EXPECT_EQ(logged("world: " + scene + ": error: "), 6u);
  EXPECT_EQ(logged("scene file=" + scene), 1u);
}

// A copy of a scene of tests/scenes/frames beside the one picture they name.
std::string frameScene(const TempDir& dir, const std::string& name) {
  const std::filesystem::path to = dir.path / (name + ".json");
  std::filesystem::copy_file(std::string(VELLORA_SCENES_DIR) + "/frames/" + name + ".json", to,
                             std::filesystem::copy_options::overwrite_existing);
  vh::Image photo = vh::Image::make(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      float* p = &photo.pixels[(size_t(y) * 40 + size_t(x)) * 4];
      p[0] = 0.8f;
      p[1] = float(x) / 40.0f;
      p[2] = float(y) / 30.0f;
      p[3] = 1;
    }
  std::string err;
  EXPECT_TRUE(vh::writePng(dir.file("photo.png"), photo, err)) << err;
  return to.string();
}

// A scene file that is set but missing, or a scene with errors, is also said
// to the host as the effect's error message (once, not per frame); the empty
// Scene File of a new effect says nothing, and a file that reads well takes
// the message away.
TEST_F(World, AFileItCantDrawIsTheEffectsErrorMessage) {
  auto inst = make();
  ASSERT_TRUE(inst);
  const auto standing = [&] {
    std::vector<vh::MessageRecord> shown;
    for (const vh::MessageRecord& m : inst->messages())
      if (m.persistent) shown.push_back(m);
    return shown;
  };
  ASSERT_EQ(inst->render({}).status, kOfxStatOK);
  EXPECT_TRUE(standing().empty());

  const std::string missing = dir.file("gone.json");
  ASSERT_EQ(inst->setParam("scenefile", "\"" + missing + "\""), kOfxStatOK);
  ASSERT_EQ(inst->render({}).status, kOfxStatOK);
  ASSERT_EQ(inst->render({}).status, kOfxStatOK);
  ASSERT_EQ(standing().size(), 1u);
  EXPECT_EQ(standing().back().type, "OfxMessageError");
  EXPECT_EQ(standing().back().text, "There's no scene file at " + missing +
                                        ". Check the Scene File box: it should be the full path of world.json, "
                                        "copied from the folder it's in.");

  const std::string broken = dir.file("broken.json");
  std::filesystem::copy_file(fixture("extra_text.json"), broken);
  ASSERT_EQ(inst->setParam("scenefile", "\"" + broken + "\""), kOfxStatOK);
  ASSERT_EQ(inst->render({}).status, kOfxStatOK);
  ASSERT_EQ(standing().size(), 2u);
  EXPECT_NE(standing().back().text.find(" (and 2 more on the card)"), std::string::npos) << standing().back().text;

  ASSERT_EQ(inst->setParam("scenefile", frameScene(dir, "taped-card")), kOfxStatOK);
  ASSERT_EQ(inst->render({}).status, kOfxStatOK);
  ASSERT_EQ(standing().size(), 3u);
  EXPECT_TRUE(standing().back().cleared);
}


// A host's time line may start before 0. A film's time never goes below 0,
// so a frame before the start is the film's frame at 0; a scene is drawn at
// its own time there. Neither is an error: no message is left standing. The
// command-line host draws it, adds a note of its own and ends well.
TEST_F(World, AFrameBeforeTheStartIsTheFilmsFrameAtZero) {
  auto inst = make();
  ASSERT_TRUE(inst);
  const std::string film = std::string(VELLORA_EXAMPLES_DIR) + "/explainer/world.json";
  const auto noMessage = [&] {
    for (const vh::MessageRecord& m : inst->messages())
      if (m.persistent && !m.cleared) return false;
    return true;
  };
  const auto at = [&](double time) {
    vh::RenderRequest request;
    request.time = time;
    return inst->render(request);
  };
  ASSERT_EQ(inst->setParam("scenefile", "\"" + film + "\""), kOfxStatOK);
  const vh::RenderResult start = at(0);
  ASSERT_EQ(start.status, kOfxStatOK);
  for (const double time : {-3.0, -0.25, -1e6}) {
    SCOPED_TRACE(time);
    const vh::RenderResult before = at(time);
    ASSERT_EQ(before.status, kOfxStatOK);
    EXPECT_TRUE(before.image.sameAs(start.image));
    EXPECT_TRUE(noMessage());
  }
  ASSERT_EQ(inst->setParam("scenefile", frameScene(dir, "taped-card")), kOfxStatOK);
  EXPECT_EQ(at(-3).status, kOfxStatOK);
  EXPECT_TRUE(noMessage());

  const auto run = [&](const std::string& time, const std::string& out) {
    const std::string command = std::string("'") + VELLORA_HOST_TOOL + "' render '" + VELLORA_UNLISTED_BUNDLE + "' " +
                                kWorld + " --param 'scenefile=" + film + "' --size 64x36 --time " + time + " --out '" +
                                out + "' 2>'" + dir.file("said.txt") + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    std::ifstream said(dir.file("said.txt"));
    return std::make_pair(WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(said), {}));
  };
  const auto [zeroCode, zeroSaid] = run("0", dir.file("zero.png"));
  EXPECT_EQ(zeroCode, 0) << zeroSaid;
  EXPECT_EQ(zeroSaid, "");
  const auto [code, said] = run("-3", dir.file("before.png"));
  EXPECT_EQ(code, 0) << said;
  EXPECT_EQ(said,
            "vellora-host: note: frame -3 is before 0; the effect draws it as its own time (a World film shows its "
            "frame at 0 there)\n");
  vh::Image zero, before;
  std::string err;
  ASSERT_TRUE(vh::readImageFile(dir.file("zero.png"), zero, err)) << err;
  ASSERT_TRUE(vh::readImageFile(dir.file("before.png"), before, err)) << err;
  EXPECT_TRUE(before.sameAs(zero));
}

// Small reference frames of scenes drawn through the host. Set
// VELLORA_UPDATE_GOLDEN=1 to rewrite them after an intended change.
TEST_F(World, ScenesDrawTheirPiecesLikeTheReferenceFrames) {
  const struct {
    const char* name;
    double time;
  } cases[] = {{"picture", 40}, {"taped-card", 0}, {"missing", 0}, {"letters-deduv", 72}, {"depth", 30},
               {"whiteboard", 38}};  // the hand drawing the box, the wheel dimmed
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inst = make(192, 108);
    ASSERT_TRUE(inst);
    ASSERT_EQ(inst->setParam("scenefile", frameScene(dir, c.name)), kOfxStatOK);
    vh::RenderRequest request;
    request.time = c.time;
    const vh::RenderResult r = inst->render(request);
    ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
    const std::string path = std::string(VELLORA_WORLD_GOLDEN_DIR) + "/world-" + c.name + ".png";
    expectMatchesGolden(r.image, path);
  }
}

TEST_F(World, ASceneFrameIsTheSameOnEveryRenderAndFromTheHold) {
  auto inst = make(192, 108);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("scenefile", frameScene(dir, "taped-card")), kOfxStatOK);
  const vh::RenderResult first = inst->render({});
  ASSERT_EQ(first.status, kOfxStatOK);
  const vh::RenderResult again = inst->render({});
  ASSERT_EQ(again.status, kOfxStatOK);
  EXPECT_TRUE(first.image.sameAs(again.image));
}

// A frame that shows a stage draws the stage, and a flat frame of a scene
// with a stage chapter still draws the sheet.
TEST_F(World, AFrameThatShowsAStageDrawsTheStage) {
  dir.write("stage.json", R"({"format": "velloraworld/0", "stage": {"surfaces": [{"kind": "table"}]}})");
  auto inst = make(192, 108);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("scenefile", "\"" + dir.file("stage.json") + "\""), kOfxStatOK);
  const vh::RenderResult stage = inst->render({});
  ASSERT_EQ(stage.status, kOfxStatOK) << stage.failedAction;
  EXPECT_EQ(stage.image.at(96, 107)[3], 1.0f);  // opaque to the top row

  dir.write("chapters.json", R"({"format": "velloraworld/0",
      "camera": {"stops": [{"name": "a", "x": 0}, {"name": "b", "x": 1, "stage": "kitchen"}]},
      "stages": {"kitchen": {"surfaces": [{"kind": "table"}]}}})");
  ASSERT_EQ(inst->setParam("scenefile", "\"" + dir.file("chapters.json") + "\""), kOfxStatOK);
  EXPECT_EQ(inst->render({}).status, kOfxStatOK);  // held at the flat stop
  vh::RenderRequest atKitchen;
  atKitchen.time = 140;  // between 4 and 7 s at any usual rate: held at the stage
  const vh::RenderResult kitchen = inst->render(atKitchen);
  ASSERT_EQ(kitchen.status, kOfxStatOK) << kitchen.failedAction;
}

// Where a stage point lands in the frame (x right, y up), from the plan's camera.
bool stagePixel(const deduv::StagePlan& plan, const deduv::V3& p, int& x, int& y) {
  using deduv::toV3;
  const deduv::V3 d = p - toV3(plan.camPos);
  const double z = dot(d, toV3(plan.camForward));
  if (z <= 0) return false;
  const deduv::V3 r = toV3(plan.camRight), u = toV3(plan.camUp);
  const double sx = dot(d, r) / dot(r, r) / z, sy = dot(d, u) / dot(u, u) / z;
  x = int(std::floor((sx * 0.5 + 0.5) * plan.width));
  y = int(std::floor((sy * 0.5 + 0.5) * plan.height));
  return x >= 0 && y >= 0 && x < int(plan.width) && y < int(plan.height);
}

double luminance(const float* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

// The stage example through the host at 160 x 90, against its reference
// frame (VELLORA_UPDATE_GOLDEN=1 rewrites it), and what must hold whatever
// the reference: the sky above, the contact shadow darker than the table
// beside it, the standing picture card lit.
TEST_F(World, TheStageExampleDrawsTheSetLikeItsReferenceFrame) {
  const std::string scene = std::string(VELLORA_EXAMPLES_DIR) + "/stage/world.json";
  const double time = 60;  // 2.5 s: every card has popped up, none lies down yet
  auto inst = make(160, 90);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("scenefile", "\"" + scene + "\""), kOfxStatOK);
  vh::RenderRequest request;
  request.time = time;
  const vh::RenderResult r = inst->render(request);
  ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
  expectMatchesGolden(r.image, std::string(VELLORA_WORLD_GOLDEN_DIR) + "/world-stage.png");

  // The emoji the cards show come from the bundle's Resources.
  deduv::setAssetRoot(std::string(VELLORA_UNLISTED_BUNDLE) + "/Contents/Resources/tiles");
  const std::shared_ptr<deduv::World> world = deduv::loadWorld(scene);
  ASSERT_TRUE(world && world->stage);
  ASSERT_TRUE(world->errors.empty()) << world->errors.front();
  const deduv::StagePlan plan = deduv::buildStagePlan(*world, time, 24, 160, 90);
  const deduv::StageDef& stage = *world->stage;
  ASSERT_EQ(stage.cards.front().name, "smile");

  // The sky: the top rows are lighter than the table and the floor.
  const double sky = luminance(r.image.at(80, 88));
  EXPECT_GT(sky, luminance(r.image.at(80, 2)));

  // The contact shadow under the smile card against the table a little to
  // its right.
  int sx = 0, sy = 0, tx = 0, ty = 0;
  const deduv::StageQuad* spot = nullptr;
  for (std::size_t i = 0; i < plan.items.size(); ++i)
    if (plan.itemCards[i] == -100000 && !spot) spot = &plan.items[i];
  ASSERT_TRUE(spot);
  const deduv::V3 centre = toV3(spot->origin) + toV3(spot->edgeU) * 0.5 + toV3(spot->edgeV) * 0.5;
  ASSERT_TRUE(stagePixel(plan, centre, sx, sy));
  ASSERT_TRUE(stagePixel(plan, centre + deduv::V3{-0.15, 0, 0.1}, tx, ty));
  const double shadow = luminance(r.image.at(sx, sy)), table = luminance(r.image.at(tx, ty));
  EXPECT_LT(shadow, table * 0.85) << "shadow at " << sx << "," << sy << ", table at " << tx << "," << ty;
  EXPECT_GT(sky, table);

  // The card: lit, brighter than the shadow at its foot.
  const deduv::StageQuad* card = nullptr;
  for (std::size_t i = 0; i < plan.items.size(); ++i)
    if (plan.itemCards[i] == 0 && !card) card = &plan.items[i];
  if (!card) GTEST_SKIP() << "the smile card has no layers in this build";
  int cx = 0, cy = 0;
  const deduv::V3 middle = toV3(card->origin) + toV3(card->edgeU) * 0.5 + toV3(card->edgeV) * 0.5;
  ASSERT_TRUE(stagePixel(plan, middle, cx, cy));
  EXPECT_GT(luminance(r.image.at(cx, cy)), shadow * 1.5) << "card at " << cx << "," << cy;
}

// The block house of the stage example shows its door: the middle of its
// front card is the door's dark red, not the cream of the wall behind it.
TEST_F(World, TheStageExampleHouseShowsItsDoor) {
  const std::string scene = std::string(VELLORA_EXAMPLES_DIR) + "/stage/world.json";
  const double time = 175;  // the shot on the house
  auto inst = make(480, 270);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("scenefile", "\"" + scene + "\""), kOfxStatOK);
  vh::RenderRequest request;
  request.time = time;
  const vh::RenderResult r = inst->render(request);
  ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;

  deduv::setAssetRoot(std::string(VELLORA_UNLISTED_BUNDLE) + "/Contents/Resources/tiles");
  const std::shared_ptr<deduv::World> world = deduv::loadWorld(scene);
  ASSERT_TRUE(world && world->stage);
  const deduv::StagePlan plan = deduv::buildStagePlan(*world, time, 24, 480, 270);
  const std::vector<deduv::StageCard>& cards = world->stage->cards;
  int front = -1;
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (cards[i].name == "housefront") front = int(i);
  ASSERT_GE(front, 0);
  // The middle of everything the front card draws.
  deduv::V3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    if (plan.itemCards[i] != front) continue;
    const deduv::StageQuad& q = plan.items[i];
    for (const double a : {0.0, 1.0})
      for (const double b : {0.0, 1.0}) {
        const deduv::V3 p = deduv::toV3(q.origin) + deduv::toV3(q.edgeU) * a + deduv::toV3(q.edgeV) * b;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
  }
  ASSERT_LT(lo.x, hi.x) << "the front card draws nothing";
  int x = 0, y = 0;
  ASSERT_TRUE(stagePixel(plan, (lo + hi) * 0.5, x, y));
  const float* door = r.image.at(x, y);
  EXPECT_GT(door[0], door[1] * 1.6) << "at " << x << "," << y;
  EXPECT_LT(luminance(door), 0.3) << "at " << x << "," << y;
}

// Two renders of a stage frame give the same bytes, also from a second
// instance that draws it afresh.
TEST_F(World, AStageFrameIsTheSameOnEveryRender) {
  const std::string scene = "\"" + std::string(VELLORA_EXAMPLES_DIR) + "/stage/world.json\"";
  vh::RenderRequest request;
  request.time = 130;
  auto a = make(160, 90);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->setParam("scenefile", scene), kOfxStatOK);
  const vh::RenderResult first = a->render(request);
  ASSERT_EQ(first.status, kOfxStatOK);
  const vh::RenderResult again = a->render(request);
  auto b = make(160, 90);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->setParam("scenefile", scene), kOfxStatOK);
  const vh::RenderResult other = b->render(request);
  ASSERT_EQ(other.status, kOfxStatOK);
  EXPECT_TRUE(first.image.sameAs(again.image));
  EXPECT_TRUE(first.image.sameAs(other.image));
}

TEST_F(World, TheButtonsAnswerInTheLastMoveLineAndForceARender) {
  auto inst = make();
  ASSERT_TRUE(inst);
  const struct {
    const char* button;
    const char* lastMove;
    const char* liveDrag;
  } empty[] = {
      {"undomove", "Set the Scene File first.", "undo 1"},
      {"redomove", "Set the Scene File first.", "undo 2"},
      {"v1reload", "Set the Scene File first.", "reload 3"},
      {"v1exportsound", "Set the Scene File first.", "reload 3"},
      {"v1openeditor", "Set the Scene File first.", "reload 3"},
  };
  for (const auto& c : empty) {
    SCOPED_TRACE(c.button);
    ASSERT_EQ(inst->pressButton(c.button), kOfxStatOK);
    EXPECT_EQ(param(*inst, "lastmove"), c.lastMove);
    EXPECT_EQ(param(*inst, "livedrag"), c.liveDrag);
  }
  EXPECT_EQ(logged("world undomove: Set the Scene File first."), 1u);

  ASSERT_EQ(inst->setParam("scenefile", fixture("minimal.json")), kOfxStatOK);
  const struct {
    const char* button;
    const char* lastMove;
  } withFile[] = {
      {"undomove", "No moves to undo."},
      {"redomove", "Nothing to redo."},
      {"v1exportsound", "Set the Scene File first."},  // a scene has no sound tracks
      {"v1openeditor", "Couldn't find the Storyloom editor."},
  };
  for (const auto& c : withFile) {
    SCOPED_TRACE(c.button);
    ASSERT_EQ(inst->pressButton(c.button), kOfxStatOK);
    EXPECT_EQ(param(*inst, "lastmove"), c.lastMove);
  }
  EXPECT_EQ(param(*inst, "livedrag"), "undo 5");
}

// Open in Editor starts the editor on the scene's folder, handed over as one
// argument even with blanks, quotes and an ampersand in it.
TEST_F(World, OpenInEditorStartsTheEditorOnTheFolder) {
  const std::filesystem::path folder = dir.path / "say \"hi\" & go";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(fixture("minimal.json"), folder / "minimal.json");
  const std::string editor = dir.file("fake-editor");
  dir.write("fake-editor", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"${0%/*}/editor.tmp\"\n"
                           "/bin/mv \"${0%/*}/editor.tmp\" \"${0%/*}/editor-args\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  ::setenv("VELLORA_WORLD_EDITOR", editor.c_str(), 1);
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("scenefile", (folder / "minimal.json").string()), kOfxStatOK);
  ASSERT_EQ(inst->pressButton("v1openeditor"), kOfxStatOK);
  ::unsetenv("VELLORA_WORLD_EDITOR");
  EXPECT_EQ(param(*inst, "lastmove"), "Opening the editor...");
  for (int i = 0; i < 500 && !std::filesystem::exists(dir.file("editor-args")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(dir.read("editor-args"), "1|" + folder.string() + "|");
}

// Undo Last Move and Redo Move take the newest move of the moves file beside
// the scene back and forth: only the piece's numbers change in the scene file,
// the frame shows it, and the Last Move line and the viewer note say so.
TEST_F(World, UndoAndRedoMoveThePieceOfTheMovesFile) {
  const std::string scene = frameScene(dir, "taped-card");
  const std::string original = dir.read("taped-card.json");
  const std::string from = "\"x\": -0.1, \"y\": 0.05";
  const size_t at = original.find(from);
  ASSERT_NE(at, std::string::npos);
  std::string moved = original;
  moved.replace(at, from.size(), "\"x\": 0.2, \"y\": -0.1");
  dir.write("taped-card.json", moved);
  dir.write("taped-card.moves.json",
            "{ \"moves\": [ { \"piece\": 0, \"name\": \"piece 1\", \"key\": \"piece 1|text:TAPED CARD\", "
            "\"before\": [-0.1, 0.05], \"after\": [0.2, -0.1] } ], \"undone\": [] }");
  auto inst = make(192, 108);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("scenefile", scene), kOfxStatOK);
  const vh::RenderResult there = inst->render({});
  ASSERT_EQ(there.status, kOfxStatOK);

  ASSERT_EQ(inst->pressButton("undomove"), kOfxStatOK);
  EXPECT_EQ(param(*inst, "lastmove"), "Undone: \"piece 1\" back to -0.1, 0.05.");
  EXPECT_EQ(dir.read("taped-card.json"), original);
  EXPECT_EQ(logged("world undomove: Undone: \"piece 1\" back to -0.1, 0.05."), 1u);
  const vh::RenderResult back = inst->render({});
  ASSERT_EQ(back.status, kOfxStatOK);
  EXPECT_FALSE(back.image.sameAs(there.image));
  EXPECT_EQ(dir.read("taped-card.moves.json"),
            "{\n  \"note\": \"Vellora World: the viewer's last moves, for Undo Last Move / Redo. Safe to delete.\",\n"
            "  \"moves\": [],\n  \"undone\": [\n    { \"piece\": 0, \"name\": \"piece 1\", \"key\": \"piece 1|text:TAPED "
            "CARD\", \"before\": [-0.1, 0.05], \"after\": [0.2, -0.1] }\n  ]\n}\n");
  if (const char* keep = std::getenv("VELLORA_KEEP_PICTURES")) {
    std::string err;
    vh::writePng(std::string(keep) + "/world-moved.png", there.image, err);
    vh::writePng(std::string(keep) + "/world-undone.png", back.image, err);
  }

  ASSERT_EQ(inst->pressButton("redomove"), kOfxStatOK);
  EXPECT_EQ(param(*inst, "lastmove"), "Redone: \"piece 1\" moved to 0.2, -0.1.");
  EXPECT_EQ(dir.read("taped-card.json"), moved);
  const vh::RenderResult again = inst->render({});
  ASSERT_EQ(again.status, kOfxStatOK);
  EXPECT_TRUE(again.image.sameAs(there.image));
  ASSERT_EQ(inst->pressButton("redomove"), kOfxStatOK);
  EXPECT_EQ(param(*inst, "lastmove"), "Nothing to redo.");
}

// A drag record saved with a project, or left by another process, names a
// drag that is not running here: the frame is the scene file's.
TEST_F(World, ADragRecordOfAnotherProcessMovesNothing) {
  auto inst = make(192, 108);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("scenefile", frameScene(dir, "taped-card")), kOfxStatOK);
  const vh::RenderResult plain = inst->render({});
  ASSERT_EQ(plain.status, kOfxStatOK);
  for (const char* record : {"drag 12345 0 0.30000 0.20000 7", "drag 1 0 0.3 0.2 1", "done 3", "drag junk"}) {
    ASSERT_EQ(inst->setParam("livedrag", record), kOfxStatOK);
    const vh::RenderResult r = inst->render({});
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_TRUE(r.image.sameAs(plain.image)) << record;
  }
  EXPECT_EQ(logged("world live drag:"), 0u);
}

TEST_F(World, TheFileComesFromTheParameterThenTheDebugOptionThenTheClaim) {
  const std::string fromOption = fixture("extra_text.json");
  open(vh::HostProfile::Default, "diag\nworldfile= \"" + fromOption + "\"");
  dir.write("VelloraSuite-claim.txt",
            "path=/claimed/world.json\ntime=" + std::to_string(int64_t(std::time(nullptr)) - 30) + "\n");
  auto first = make();
  ASSERT_TRUE(first);
  EXPECT_EQ(param(*first, "scenefile"), "/claimed/world.json");
  EXPECT_FALSE(std::filesystem::exists(dir.file("VelloraSuite-claim.txt")));
  EXPECT_EQ(logged("took the editor's claim: Scene File = /claimed/world.json (reads back: /claimed/world.json)"), 1u);
  auto second = make();
  ASSERT_TRUE(second);
  EXPECT_EQ(param(*second, "scenefile"), "/claimed/world.json");
  EXPECT_EQ(logged("Scene File from the claim taken just before: /claimed/world.json"), 1u);

  // An instance that already has a file takes nothing; one emptied again
  // shows the debug option's file before the claim.
  ASSERT_EQ(second->setParam("scenefile", " ' \" "), kOfxStatOK);
  ASSERT_EQ(second->render({}).status, kOfxStatOK);
  EXPECT_EQ(logged("scene file=" + fromOption), 1u);
}

TEST_F(World, TheStrictHostGetsTheSamePicturesWithEveryPixelWritten) {
  std::vector<vh::Image> pictures[2];
  for (int pass = 0; pass < 2; ++pass) {
    open(pass ? vh::HostProfile::Strict : vh::HostProfile::Default);
    for (const char* file : {"", "huge_numbers.json"}) {
      SCOPED_TRACE(file);
      auto inst = make(160, 90);
      ASSERT_TRUE(inst);
      if (*file) {
        ASSERT_EQ(inst->setParam("scenefile", fixture(file)), kOfxStatOK);
      }
      vh::RenderResult r = inst->render({});
      ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
      EXPECT_EQ(r.pixelsUnwritten, 0);
      EXPECT_EQ(r.writesOutside, 0);
      EXPECT_EQ(r.imagesNotReleased, 0);
      pictures[pass].push_back(std::move(r.image));
    }
    std::string err;
    EXPECT_TRUE(bundle->unload(&err)) << err;
    // The unload action stops every thread the effects started; only the
    // mapping stays, as this test bundle keeps itself mapped on purpose.
    for (const std::string& f : bundle->faults())
      if (f != "binary still mapped after unload") ADD_FAILURE() << f;
  }
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  for (size_t i = 0; i < pictures[0].size(); ++i) EXPECT_TRUE(pictures[0][i].sameAs(pictures[1][i])) << i;
}

}  // namespace

// A host may keep its bundle in a static and so unload it from its exit
// handlers, after the bundle's own statics are gone: the unload (which drops
// the stage's kept shadow maps) must still exit cleanly. The child is a fresh
// process whose freed memory is filled, so a use after destruction shows.
TEST(WorldExit, UnloadFromTheHostsExitHandlersAfterAStageFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* before = std::getenv("GLIBC_TUNABLES");
  const std::string kept = before ? before : "";
  ::setenv("GLIBC_TUNABLES", "glibc.malloc.perturb=165", 1);
  EXPECT_EXIT(
      {
        // Made in its initialiser, as a host's static would be, so the host's
        // own statics outlive it.
        std::string err;
        static std::unique_ptr<vh::Bundle> bundle = vh::Bundle::open(VELLORA_UNLISTED_BUNDLE, &err, vh::HostOptions{});
        if (!bundle) std::_Exit(3);
        vh::InstanceSettings s;
        s.context = "generator";
        s.width = 640;
        s.height = 360;
        auto inst = vh::Instance::create(*bundle, kWorld, s, &err);
        if (!inst || inst->setParam("scenefile", "\"" + std::string(VELLORA_EXAMPLES_DIR) + "/stage/world.json\"") !=
                         kOfxStatOK)
          std::_Exit(4);
        vh::RenderRequest request;
        request.time = 24;
        if (inst->render(request).status != kOfxStatOK) std::_Exit(5);
        inst.reset();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  if (before)
    ::setenv("GLIBC_TUNABLES", kept.c_str(), 1);
  else
    ::unsetenv("GLIBC_TUNABLES");
}

}}  // namespace VELLORA_TEST_FILE
