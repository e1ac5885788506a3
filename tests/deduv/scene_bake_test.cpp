/*
 * Bakes small FlatFrames into SceneFrames and checks the numbers, piece lists, picture slots and
 * hashes that come out. Pictures come from in-memory sources that stand in for sheet and curtain
 * files, and a bake places them in numbered slots. The content hash depends on which picture
 * objects were used, so tests that compare hashes must keep the same pictures between bakes. Calls
 * to bake that name no size are checked against a 1920 x 1080 frame. The draft label test also
 * sets the asset root, which is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bake_fixture.h"
#include "deduv/asset_root.h"
#include "deduv/text_picture.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using bake_fixture::bake;
using bake_fixture::solidPicture;
using bake_fixture::sources;
using deduv::FlatFrame;
using deduv::FlatItem;
using deduv::SceneFrame;

// Sheets that hand out one picture per file name.
deduv::BakeSources sheetSources() {
  // Each call makes a separate cache, so two results hand out different pictures for the same
  // name, while copies of one result share theirs.
  deduv::BakeSources s = sources();
  struct Made {
    std::mutex mutex;
    std::map<std::string, deduv::PicturePtr> pictures;
  };
  // The callback outlives this function, so it holds the cache through a shared pointer.
  auto made = std::make_shared<Made>();
  s.background.sheet = [made](const std::string& name) {
    // Concurrent bakes may ask for the same sheet at once; the lock makes them all get the one
    // picture.
    std::lock_guard<std::mutex> lock(made->mutex);
    auto& p = made->pictures[name];
    if (!p) p = solidPicture(8, 8);
    return p;
  };
  return s;
}

// With sources() no sheet picture is found, so the slot count stays at 0. The view sits at the
// middle of the frame, 960, 540.
TEST(SceneBake, AnEmptyFrameHasOnlyTheSheet) {
  const FlatFrame f;
  SceneFrame s = bake(f);
  EXPECT_EQ(s.scene.pieceCount, 0);
  EXPECT_EQ(s.scene.transitionMode, 0);
  EXPECT_EQ(s.scene.labelSlot, 0);
  EXPECT_EQ(s.pictureCount, 0);
  EXPECT_EQ(s.scene.deduvOn, 1);
  EXPECT_EQ(s.scene.viewX, 960);
  EXPECT_EQ(s.scene.viewY, 540);
  EXPECT_EQ(s.scene.viewScale, 1);
  EXPECT_FLOAT_EQ(s.scene.vignette, 0.24f);
  EXPECT_FLOAT_EQ(s.scene.deduvParallaxMin, 1.0f / 3);
  EXPECT_EQ(s.width, 1920);
  EXPECT_EQ(s.print.on, 0);
  EXPECT_EQ(s.blur.sigma, 0);

  s = bake(f, 0, sheetSources());
  EXPECT_EQ(s.pictureCount, 1);  // the canvas texture; no overlay without textureAmount
  // This slot number counts from 1 and 0 means none, so slot 1 is pics[0]. Its stride is in bytes:
  // 8 pixels * 4 = 32.
  EXPECT_EQ(s.background.textureSlot, 1);
  EXPECT_EQ(s.tables.pics[0].width, 8);
  EXPECT_EQ(s.tables.pics[0].stride, 32);
  // Entries past the last used slot describe a 1 x 1 picture of 4 bytes a row instead of being
  // left blank.
  for (int i : {1, 255}) {
    EXPECT_EQ(s.tables.pics[i].width, 1);
    EXPECT_EQ(s.tables.pics[i].height, 1);
    EXPECT_EQ(s.tables.pics[i].stride, 4);
  }
  EXPECT_EQ(s.tables.outlines[0].valid, s.pictures[0]->outline->valid);
}

// A SceneFrame can be baked into again, so pieces, pictures and key words of the earlier bake must
// go. Anything left behind would also make its hash differ from that of a fresh bake.
TEST(SceneBake, ABakeStartsFromNothing) {
  FlatFrame f;
  f.items.resize(3);
  f.draft = true;
  SceneFrame s = bake(f, 0, sheetSources());
  const FlatFrame empty;
  s.keyWords[1] = 5;
  deduv::bakeSceneFrame(s, empty, 0, 24, 640, 360, sources());
  EXPECT_TRUE(s.pieces.empty());
  EXPECT_TRUE(s.links.empty());
  EXPECT_EQ(s.pictureCount, 0);
  EXPECT_FALSE(s.pictures[0]);
  EXPECT_EQ(s.keyWords[1], 0u);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.contentHash, bake(empty, 0, sources(), 640, 360).contentHash);
}

// At frame 60, halfway, the zoom is the geometric mean of 1 and 4, which is 2. The scale is its
// inverse, 0.5, and the turn is 45 degrees. At frame 30 a quarter of the time has passed, and the
// default ease gives 4 * 0.25^3 = 0.0625 of the way.
TEST(SceneBake, CameraMovesEasedAndZoomsGeometrically) {
  FlatFrame f;
  f.viewFrom = {0.2, 0.5, 1, 0};
  f.viewTo = {0.8, 0.5, 4, 90};
  f.duration = 121;  // the move ends at frame 120
  SceneFrame s = bake(f, 60);
  EXPECT_NEAR(s.scene.viewX, 960, 1e-3);
  EXPECT_NEAR(s.scene.viewScale, 0.5, 1e-6);
  EXPECT_NEAR(s.scene.viewCos, std::cos(M_PI / 4), 1e-6);
  s = bake(f, 30);
  EXPECT_NEAR(s.scene.viewX, 1920 * (0.2 + 0.6 * 0.0625), 1e-3);
  // Past the end of the move the view rests at viewTo.
  s = bake(f, 500);
  EXPECT_NEAR(s.scene.viewX, 0.8 * 1920, 1e-3);
  // Ease 0 is linear: a quarter of the time is a quarter of the way, x = 0.35 * 1920 = 672.
  f.viewEase = 0;
  EXPECT_NEAR(bake(f, 30).scene.viewX, 1920 * (0.2 + 0.6 * 0.25), 1e-3);
}

TEST(SceneBake, CameraBoilShakesTheViewTheOtherWayForTheBackgroundEffect) {
  FlatFrame f;
  f.cameraBoil = true;
  const SceneFrame a = bake(f, 4);
  // The shake must be more than a pixel here, or the mirrored comparison below would hold for a
  // still camera.
  EXPECT_GT(std::fabs(a.scene.viewX - 960), 1);
  f.style.fromBackground = true;  // same step (hold 4 either way), mirrored shake
  const SceneFrame b = bake(f, 4);
  EXPECT_NEAR(b.scene.viewX - 960, -(a.scene.viewX - 960), 1e-3);
  EXPECT_NEAR(b.scene.viewY - 540, -(a.scene.viewY - 540), 1e-3);
  // A turn and its mirror image have the same cosine, so this one matches while the offsets change
  // sign.
  EXPECT_EQ(b.scene.viewCos, a.scene.viewCos);
}

// Strength and warmth stop at 1. The radius is a share of the height with a floor of 0.01, so
// 0.001 becomes 0.01 * 1080 = 10.8 pixels.
TEST(SceneBake, LampIsClampedToItsRange) {
  FlatFrame f;
  f.lightStrength = 2;
  f.lightRadius = 0.001;
  f.lightWarmth = 3;
  const SceneFrame s = bake(f);
  EXPECT_EQ(s.scene.lightStrength, 1);
  EXPECT_FLOAT_EQ(s.scene.lightRadius, 10.8f);
  EXPECT_EQ(s.scene.lightWarmth, 1);
  EXPECT_FLOAT_EQ(s.scene.lightY, 0.6f * 1080);
}

// Draws the "DRAFT" label from a box font when this process's asset root
// is ours to set.
class DraftLabel : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. The folder has to last until the tests are done,
  // since the asset root points into it.
  static void SetUpTestSuite() {
    dir_ = new deduv_test::TempDir;
    const auto font = dir_->path() / "Resources" / "font";
    std::vector<uint8_t> atlas(32 * 16, 0);
    // Fills a 4 x 8 box in the atlas corner; the five letters below all use this box, so no real
    // font is needed.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 4; ++x) atlas[std::size_t(y * 32 + x)] = 255;
    deduv_test::writeGreyPng(font / "glyphs.png", 32, 16, atlas);
    std::string text = "font test em 10 ascent 8 descent 2 cap 8\n";
    for (char c : std::string("DRAFT")) text += "g " + std::to_string(int(c)) + " 0 0 4 8 1 -8 6\n";
    deduv_test::writeBytes(font / "glyphs.txt", text);
    // Fonts are looked up beside the tiles folder, so the root names "tiles" although just "font"
    // is written.
    deduv::setAssetRoot((dir_->path() / "Resources" / "tiles").string());
  }
  static void TearDownTestSuite() { delete dir_; }
  static deduv_test::TempDir* dir_;
};
deduv_test::TempDir* DraftLabel::dir_ = nullptr;

TEST_F(DraftLabel, SitsTopRightAndTurnsTheBlurOff) {
  FlatFrame f;
  f.draft = true;
  f.style.backgroundBlur = 2;
  const SceneFrame s = bake(f, 0, sheetSources());
  EXPECT_EQ(s.blur.sigma, 0);
  EXPECT_EQ(s.background.textureSlot, 0);  // no sheet textures in draft
  // Asks for the label with the arguments the bake is expected to use. The comparison below is
  // between picture pointers, so it also needs equal requests to return one shared picture.
  const deduv::PicturePtr label = deduv::makeTextPicture("DRAFT", 1920 * 0.045 * 0.716, 1.0, 0.12, 0.1, 0);
  if (!label) {
    EXPECT_EQ(s.scene.labelSlot, 0);
    GTEST_SKIP() << "no font in this process";
  }
  ASSERT_GT(s.scene.labelSlot, 0);
  EXPECT_EQ(s.pictures[std::size_t(s.scene.labelSlot - 1)], label);
  // labelX and labelY are a corner of the label, so half its size is added to reach the centre. A
  // height share of 0.93 lies near the top because y runs upwards.
  EXPECT_NEAR(s.scene.labelX + label->width / 2.0, 0.925 * 1920, 1e-3);
  EXPECT_NEAR(s.scene.labelY + label->height / 2.0, 0.93 * 1080, 1e-3);

  // The frame is still a draft, but an identity matte leaves the label out.
  f.idMatte = true;
  EXPECT_EQ(bake(f).scene.labelSlot, 0);
}

// The vignette moves from the scene to the blur step; left in both, it would darken the edges
// twice. The blur radius is three sigmas rounded up, and at least 1.
TEST(SceneBake, BackgroundBlurTakesTheVignette) {
  FlatFrame f;
  f.style.backgroundBlur = 2;
  const SceneFrame s = bake(f, 0, sources(), 1920, 2160);
  ASSERT_GT(s.blur.sigma, 0);
  EXPECT_EQ(s.blur.radius, std::max(1, int(std::ceil(3 * double(s.blur.sigma)))));
  EXPECT_FLOAT_EQ(s.blur.vignette, 0.24f);
  EXPECT_FLOAT_EQ(s.blur.vignetteSoftness, 0.8f);
  EXPECT_EQ(s.blur.height, 2160);
  EXPECT_EQ(s.scene.vignette, 0);
  // Without the sheet there is no background to blur.
  f.deduvOn = false;
  EXPECT_EQ(bake(f).blur.sigma, 0);
}

// Sets options that would each alter the picture, then checks that the matte turns them off and
// loads no sheet. The piece itself stays, marked with the matte flag.
TEST(SceneBake, IdentityMattesHaveNoLookOfTheirOwn) {
  FlatFrame f;
  f.idMatte = true;
  f.draft = true;
  f.lightStrength = 0.5;
  f.style.backgroundBlur = 1;
  f.items.resize(1);
  const SceneFrame s = bake(f, 0, sheetSources());
  EXPECT_EQ(s.scene.vignette, 0);
  EXPECT_EQ(s.scene.deduvOn, 0);
  EXPECT_EQ(s.scene.lightStrength, 0);
  EXPECT_EQ(s.blur.sigma, 0);
  EXPECT_EQ(s.scene.labelSlot, 0);
  EXPECT_EQ(s.pictureCount, 0);
  ASSERT_EQ(s.pieces.size(), 1u);
  EXPECT_TRUE(s.pieces[0].flags & pk::kPieceIdMatte);
}

// A curtain whose six frames are small pictures, with a relief and a map.
deduv::BakeSources curtainSources() {
  auto tex = std::make_shared<deduv::TransitionTextures>();
  tex->loaded = true;
  for (int i = 0; i < 6; ++i) {
    deduv::TransitionFrame fr;
    fr.matte = solidPicture(960, 4);
    fr.deduv = solidPicture(6, 6);
    fr.cropX = 100 + i;
    fr.cropY = 7;
    tex->frames.push_back(fr);
  }
  tex->relief = solidPicture(16, 16);
  tex->displace = solidPicture(16, 16);
  deduv::BakeSources s = sources();
  // The callback returns a reference, which stays valid because the callback itself holds the
  // textures. It gives the same set for any transition kind.
  s.transitions = [tex](int) -> const deduv::TransitionTextures& { return *tex; };
  return s;
}

// Positions are shares of the frame, so 0.25 * 1920 = 480, and a zoom of 2 becomes a scale of 0.5.
TEST(SceneTransition, SoftWipeAtProgress) {
  FlatFrame f;
  f.transition = 4;
  f.transitionProgress = 0.3;
  f.transitionView = {0.25, 0.5, 2, 0};
  const SceneFrame s = bake(f);
  EXPECT_EQ(s.scene.transitionMode, 2);
  EXPECT_FLOAT_EQ(s.scene.wipeProgress, 0.3f);
  EXPECT_FLOAT_EQ(s.scene.toViewX, 480);
  EXPECT_FLOAT_EQ(s.scene.toViewScale, 0.5f);
  EXPECT_EQ(s.scene.toViewCos, 1);
  // A sequence kind whose frames could not be loaded wipes too.
  f.transition = 1;
  EXPECT_EQ(bake(f).scene.transitionMode, 2);
  f.transition = 3;  // a cut: nothing here
  EXPECT_EQ(bake(f).scene.transitionMode, 0);
}

// The sequence has 26 steps, and progress times 26, rounded down, picks one. frameSlot and
// frameOverSlot are plain indexes into pictures, whereas textureSlot and displaceSlot count from
// 1: the four pictures sit at 0 to 3, with relief at 2 and displacement at 3.
TEST(SceneTransition, CurtainFrameTakesItsPicturesInOrder) {
  FlatFrame f;
  f.transition = 1;
  f.transitionProgress = 10.5 / 26;  // step 10: frame 3, first shown at step 9
  const deduv::BakeSources src = curtainSources();
  const SceneFrame s = bake(f, 0, src);
  const deduv::TransitionTextures& tex = src.transitions(1);
  EXPECT_EQ(s.scene.transitionMode, 1);
  EXPECT_EQ(s.scene.frameSlot, 0);
  EXPECT_EQ(s.pictures[0], tex.frames[2].matte);
  EXPECT_EQ(s.scene.frameOverSlot, 1);
  EXPECT_EQ(s.pictures[1], tex.frames[2].deduv);
  EXPECT_EQ(s.scene.frameOverX, 102);
  EXPECT_FLOAT_EQ(s.scene.frameUvScale, 0.5f);
  EXPECT_FLOAT_EQ(s.scene.frameScale, 1);
  EXPECT_FLOAT_EQ(s.scene.frameX, 960);
  // Relief from the run's first step: a = 9 / 25, b = 0.6, (3 - 1.2) * 0.75 * 0.36.
  EXPECT_EQ(s.scene.textureSlot, 3);
  EXPECT_EQ(s.scene.textureMultiply, 0);
  EXPECT_NEAR(s.scene.textureAmount, 1.8 * 0.75 * 0.36, 1e-6);
  EXPECT_FLOAT_EQ(s.scene.textureScale, 0.5f);
  // Displacement from the last listed step at or before 10 (9).
  EXPECT_EQ(s.scene.displaceSlot, 4);
  // The push grows with the square of the step's share: (9 / 25)^2 = 0.1296, which gives about
  // 53.3 pixels across.
  const double a = (9.0 / 25) * (9.0 / 25);
  EXPECT_NEAR(s.scene.displaceX, 1920 * a * 0.5 * 0.4286, 1e-3);
  EXPECT_NEAR(s.scene.displaceBias, 126.0 / 255, 1e-7);
  EXPECT_EQ(s.pictureCount, 4);

  // Before the first frame nothing shows.
  f.transitionProgress = 0.05;
  EXPECT_EQ(bake(f, 0, src).scene.transitionMode, 0);
  EXPECT_EQ(bake(f, 0, src).pictureCount, 0);
}

// Once the frames run out, the next view becomes the plain camera view, and the curtain's pictures
// are no longer loaded.
TEST(SceneTransition, AFinishedSequenceMovesTheCamera) {
  FlatFrame f;
  f.transition = 1;
  f.transitionProgress = 0.99;  // step 25: frame 7 of 6
  f.transitionView = {0.75, 0.25, 4, 0};
  const SceneFrame s = bake(f, 0, curtainSources());
  EXPECT_EQ(s.scene.transitionMode, 0);
  EXPECT_FLOAT_EQ(s.scene.viewX, 1440);
  EXPECT_FLOAT_EQ(s.scene.viewY, 270);
  EXPECT_FLOAT_EQ(s.scene.viewScale, 0.25f);
  EXPECT_EQ(s.pictureCount, 0);
  // Pieces on the next screen survive culling.
  FlatItem there;
  there.x = 0.75 + 3;  // far outside the old view
  there.y = 0.25;
  // The next view is centred on the piece at x = 3.75, so culling has to use that view and not the
  // old one.
  f.transitionView = {3.75, 0.25, 1, 0};
  f.items = {there};
  EXPECT_EQ(bake(f, 0, curtainSources()).pieces.size(), 1u);
  // Without the transition the old view counts, and the same piece is dropped.
  f.transition = 0;
  EXPECT_EQ(bake(f).pieces.size(), 0u);
}

// Pieces beyond 256 are cut off, and links keeps the same length as pieces.
TEST(SceneBake, AtMost256Pieces) {
  FlatFrame f;
  f.items.resize(300);
  const SceneFrame s = bake(f);
  EXPECT_EQ(s.scene.pieceCount, 256);
  EXPECT_EQ(s.pieces.size(), 256u);
  EXPECT_EQ(s.links.size(), 256u);
}

// A frame with a bit of everything: pictures, a print look, a blur.
FlatFrame richFrame() {
  FlatFrame f;
  f.style.backgroundBlur = 1;
  f.print.on = true;
  f.print.inkCount = 2;
  f.print.inks[0] = {0.1, 0.2, 0.6};
  f.print.inks[1] = {0.8, 0.1, 0.1};
  for (int i = 0; i < 4; ++i) {
    FlatItem item;
    item.picture = solidPicture(6, 4);
    item.x = 0.2 + 0.2 * i;
    f.items.push_back(item);
  }
  return f;
}

// The hash has to change with whatever can alter a pixel, or a changed frame would pass for an old
// one, and has to stay put otherwise.
TEST(SceneHash, EqualFramesEqualHashesAndEveryInputCounts) {
  const FlatFrame base = richFrame();
  const uint64_t h = bake(base, 3).contentHash;
  EXPECT_EQ(bake(base, 3).contentHash, h);
  EXPECT_NE(h, 0u);

  struct Change {
    const char* what;
    std::function<void(FlatFrame&)> apply;
  };
  const Change changes[] = {
      {"piece position", [](FlatFrame& f) { f.items[2].x += 0.001; }},
      {"piece opacity", [](FlatFrame& f) { f.items[0].opacity = 0.9; }},
      {"slot picture", [](FlatFrame& f) { f.items[1].picture = solidPicture(6, 4); }},
      {"print strength", [](FlatFrame& f) { f.print.strength = 0.5; }},
      {"print ink", [](FlatFrame& f) { f.print.inks[1][2] = 0.2; }},
      {"blur", [](FlatFrame& f) { f.style.backgroundBlur = 1.5; }},
      {"sheet colour", [](FlatFrame& f) { f.style.deduvColor[1] = 0.9; }},
      {"vignette", [](FlatFrame& f) { f.vignette = 0.1; }},
      {"item order", [](FlatFrame& f) { std::swap(f.items[0], f.items[3]); }},
  };
  for (const Change& c : changes) {
    // The copy shares the base's pictures, so the hash can differ just through the change applied.
    FlatFrame f = base;
    c.apply(f);
    EXPECT_NE(bake(f, 3).contentHash, h) << c.what;
  }
  // The size is part of the frame.
  EXPECT_NE(bake(base, 3, sources(), 1280, 720).contentHash, h);
  // Inputs the pixels don't read leave it alone.
  FlatFrame same = base;
  same.spareHold = 99;
  same.items[0].spareHold = 3;
  EXPECT_EQ(bake(same, 3).contentHash, h);
  same = base;
  // With the print off its settings have no effect, so a new strength must not alter the hash.
  same.print.on = false;
  const uint64_t off = bake(same, 3).contentHash;
  same.print.strength = 0.2;
  EXPECT_EQ(bake(same, 3).contentHash, off);
  // Frames inside one stop-motion hold look the same.
  EXPECT_EQ(bake(base, 1).contentHash, bake(base, 2).contentHash);
}

// The threads share the sources but bake into their own SceneFrame and write their own element of
// got. Locking in the sheet source keeps the picture objects, and so the hashes, equal.
TEST(SceneHash, ConcurrentBakesAgree) {
  const FlatFrame f = richFrame();
  const uint64_t h = bake(f, 7, sheetSources()).contentHash;
  const deduv::BakeSources src = sheetSources();
  (void)bake(f, 7, src);  // the sheet source's own pictures, made once
  // Baked again with the same sources, so the expected hash rests on the cached pictures that the
  // threads will also receive.
  const uint64_t expected = bake(f, 7, src).contentHash;
  EXPECT_NE(expected, h);  // other sheet pictures, other ids
  std::vector<uint64_t> got(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] {
      SceneFrame s;
      deduv::bakeSceneFrame(s, f, 7, 24, 1920, 1080, src);
      got[i] = s.contentHash;
    });
  for (auto& t : threads) t.join();
  for (uint64_t g : got) EXPECT_EQ(g, expected);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
