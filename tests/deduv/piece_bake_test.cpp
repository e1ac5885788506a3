#include "deduv/piece_bake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "bake_fixture.h"
#include "fold_fixture.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using bake_fixture::bake;
using bake_fixture::solidPicture;
using bake_fixture::sources;
using bake_fixture::stillFrame;
using deduv::FlatFrame;
using deduv::FlatItem;
using deduv::SceneFrame;

TEST(PieceBake, HiddenBeforeItsEntrance) {
  FlatFrame f = stillFrame();
  FlatItem item;
  item.enterAt = 10;
  f.items = {item};
  EXPECT_EQ(bake(f, 5).scene.pieceCount, 0);
  EXPECT_EQ(bake(f, 9.99).pieces.size(), 0u);
  EXPECT_EQ(bake(f, 10).scene.pieceCount, 1);
  // An exit without a motion hides the piece at once.
  f.items[0].exitAt = 20;
  EXPECT_EQ(bake(f, 19).pieces.size(), 1u);
  EXPECT_EQ(bake(f, 20).pieces.size(), 0u);
}

TEST(PieceBake, ChildrenFollowALivePublishedParentOnly) {
  FlatItem parent;
  parent.linkId = 4;
  parent.rotation = 90;
  FlatItem child;
  child.parentId = 4;
  child.parentOffsetX = 0.1;
  child.parentRotation = 10;

  FlatFrame f = stillFrame();
  f.items = {parent, child};
  SceneFrame s = bake(f);
  ASSERT_EQ(s.pieces.size(), 2u);
  // Offsets are fractions of the width, turned with the parent.
  EXPECT_NEAR(s.pieces[1].cx, 960, 1e-3);
  EXPECT_NEAR(s.pieces[1].cy, 540 + 192, 1e-3);
  EXPECT_NEAR(s.pieces[1].cosA, std::cos(100 * M_PI / 180), 1e-6);
  EXPECT_EQ(s.links[1].parentId, 4);
  EXPECT_EQ(s.links[0].linkId, 4);

  // The parent comes later: nothing published yet.
  f.items = {child, parent};
  EXPECT_EQ(bake(f).pieces.size(), 1u);
  // The parent is culled, so its children go with it.
  parent.x = 5;
  f.items = {parent, child};
  EXPECT_EQ(bake(f).pieces.size(), 0u);
  // A hidden parent hides them too.
  parent.x = 0.5;
  parent.enterAt = 50;
  f.items = {parent, child};
  EXPECT_EQ(bake(f, 10).pieces.size(), 0u);
}

TEST(PieceBake, TwoAttachedChildrenAreRecordedOnTheirParent) {
  FlatItem parent;
  parent.linkId = 1;
  FlatItem child;
  child.parentId = 1;
  child.attachAlpha = 0.5;
  FlatItem loose = child;
  loose.attachAlpha = 0;
  FlatFrame f = stillFrame();
  f.items = {parent, loose, child, child, child};
  const SceneFrame s = bake(f);
  ASSERT_EQ(s.pieces.size(), 5u);
  EXPECT_EQ(s.pieces[0].childA, 3);  // 1-based, skipping the child without attachAlpha
  EXPECT_EQ(s.pieces[0].childB, 4);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(s.pieces[i].childA, 0);
}

TEST(PieceBake, DepthMovesAPieceAwayFromTheViewCentreAndLiftsIt) {
  // depth 2 at zoom 1: a = 0.2, c = 1.25, f = 1: the piece lands 25 % further
  // out, keeps its size, and its lift grows by 0.8.
  FlatItem deep;
  deep.depth = 2;
  deep.x = 0.7;
  FlatItem flat = deep;
  flat.depth = 0;
  flat.x = 0.75;
  flat.lift = deep.lift + 0.8;
  FlatFrame f = stillFrame();
  f.items = {deep};
  const pk::PieceU a = bake(f).pieces.at(0);
  f.items = {flat};
  const pk::PieceU b = bake(f).pieces.at(0);
  EXPECT_NEAR(a.cx, b.cx, 1e-3);
  EXPECT_FLOAT_EQ(a.halfW, b.halfW);
  EXPECT_FLOAT_EQ(a.shadowDx, b.shadowDx);
  EXPECT_FLOAT_EQ(a.shadowSoftness, b.shadowSoftness);
  EXPECT_FLOAT_EQ(a.radius, b.radius);
}

// Sheets that hand out one picture per file name, so the background takes
// two slots (canvas texture and overlay) before the pieces.
deduv::BakeSources twoSheetSources() {
  deduv::BakeSources s = sources();
  auto made = std::make_shared<std::map<std::string, deduv::PicturePtr>>();
  s.background.sheet = [made](const std::string& name) {
    auto& p = (*made)[name];
    if (!p) p = solidPicture();
    return p;
  };
  return s;
}

FlatFrame fullSlotsFrame(int distinctPictures) {
  FlatFrame f = stillFrame();
  f.style.textureAmount = 0.5;
  for (int i = 0; i < distinctPictures; ++i) {
    FlatItem item;
    item.picture = solidPicture();
    f.items.push_back(item);
  }
  return f;
}

TEST(PieceBake, PicturesBeyondTheSlotsFallBack) {
  const deduv::BakeSources s = twoSheetSources();
  // 254 pictures fill slots 2..255; the next one finds no slot.
  FlatFrame f = fullSlotsFrame(254);
  FlatItem late;
  late.picture = solidPicture();
  f.items.push_back(late);
  SceneFrame frame = bake(f, 0, s);
  EXPECT_EQ(frame.pictureCount, 256);
  ASSERT_EQ(frame.pieces.size(), 255u);
  EXPECT_EQ(frame.pieces[253].pictureSlot, 255);
  EXPECT_EQ(frame.pieces[254].pictureSlot, -1);  // plain deduv

  // A picture already in a slot is shared.
  f.items.back().picture = f.items[3].picture;
  frame = bake(f, 0, s);
  EXPECT_EQ(frame.pieces[254].pictureSlot, frame.pieces[3].pictureSlot);

  // A write-on piece without its picture is dropped, but its children were
  // already placed from it.
  late.writeOn = true;
  late.linkId = 7;
  late.x = 0.3;
  FlatItem child;
  child.parentId = 7;
  f.items.back() = late;
  f.items.push_back(child);
  frame = bake(f, 0, s);
  ASSERT_EQ(frame.pieces.size(), 255u);
  EXPECT_EQ(frame.links.back().parentId, 7);
  EXPECT_NEAR(frame.pieces.back().cx, 0.3 * 1920, 1e-3);
  for (const auto& l : frame.links) EXPECT_NE(l.linkId, 7);
}

TEST(PieceBake, ShapePicturesAreSlottedAfterTheLoop) {
  FlatFrame f = stillFrame();
  FlatItem shape;
  shape.picture = solidPicture();
  shape.shapeOnly = true;
  shape.occluder = true;
  FlatItem ordinary;
  ordinary.picture = solidPicture();
  f.items = {shape, ordinary};
  const SceneFrame s = bake(f);
  ASSERT_EQ(s.pieces.size(), 2u);
  EXPECT_EQ(s.pieces[1].pictureSlot, 0);
  EXPECT_EQ(s.pieces[0].pictureSlot, 1);
  EXPECT_EQ(s.pictures[1], shape.picture);
  EXPECT_TRUE(s.pieces[0].flags & pk::kPieceNoPicture);
  // An opaque shape-only occluder is marked; its bounds hold the whole piece.
  EXPECT_TRUE(s.pieces[0].flags & pk::kPieceOccluder);
  EXPECT_GT(s.pieces[0].boundHalfW, s.pieces[0].halfW + s.pieces[0].margin);
  EXPECT_EQ(s.pieces[1].boundHalfW, 0);

  f.items[0].opacity = 0.5;  // not opaque: bounds, but no occlusion
  const SceneFrame t = bake(f);
  EXPECT_FALSE(t.pieces[0].flags & pk::kPieceOccluder);
  EXPECT_GT(t.pieces[0].boundHalfW, 0);

  // With every slot taken, a shape-only piece borrows a later slot of the
  // same size; a different size is dropped.
  const deduv::BakeSources two = twoSheetSources();
  FlatFrame full = fullSlotsFrame(253);  // slots 2..254; one left
  FlatItem s1 = shape, s2 = shape, s3 = shape;
  s1.picture = solidPicture(4, 4);
  s2.picture = solidPicture(4, 4);
  s3.picture = solidPicture(5, 4);
  full.items.push_back(s1);
  full.items.push_back(s2);
  full.items.push_back(s3);
  const SceneFrame u = bake(full, 0, two);
  ASSERT_EQ(u.pieces.size(), 255u);
  EXPECT_EQ(u.pieces[253].pictureSlot, 255);
  EXPECT_EQ(u.pieces[254].pictureSlot, 255);
}

TEST(PieceBake, WithCameraBoilPiecesHoldStill) {
  FlatFrame f;  // default wiggle and wander
  f.items = {FlatItem{}};
  bool moved = false;
  for (double t : {0.0, 4.0, 8.0, 12.0}) {
    const SceneFrame s = bake(f, t);
    moved = moved || std::fabs(s.pieces.at(0).cx - 960) > 0.01;
  }
  EXPECT_TRUE(moved);
  f.cameraBoil = true;
  for (double t : {0.0, 4.0, 8.0, 12.0}) {
    const SceneFrame s = bake(f, t);
    EXPECT_EQ(s.pieces.at(0).cx, 960.0f);
    EXPECT_EQ(s.pieces.at(0).cosA, 1.0f);
  }
}

TEST(PieceBake, KindsShapeTheEdge) {
  FlatFrame f = stillFrame();
  FlatItem item;
  f.items = {item};
  item.kind = 1;
  f.items.push_back(item);
  item.kind = 2;
  f.items.push_back(item);
  const SceneFrame s = bake(f);
  ASSERT_EQ(s.pieces.size(), 3u);
  EXPECT_GT(s.pieces[0].curveAmount, 0);
  EXPECT_FLOAT_EQ(s.pieces[0].edgeShade, 0.06f);
  EXPECT_EQ(s.pieces[1].curveAmount, 0);
  EXPECT_EQ(s.pieces[1].edgeShade, 0);
  EXPECT_EQ(s.pieces[2].curveOctaves, 10);
  EXPECT_NEAR(s.pieces[2].curveAmount, 0.65 * 0.02, 1e-7);
  EXPECT_GT(s.pieces[2].rimMargin, 0);
  // Draft: no roughness, shadow, crinkle or grain.
  f.draft = true;
  const SceneFrame d = bake(f);
  EXPECT_EQ(d.pieces[0].shadowOpacity, 0);
  EXPECT_EQ(d.pieces[0].crinkleAmount, 0);
  EXPECT_EQ(d.pieces[0].grainAmount, 0);
  EXPECT_EQ(d.pieces[0].curveAmount, 0);
}

TEST(EdgeFit, NeutralRoughnessAndWaviness) {
  const deduv::EdgeFit e = deduv::edgeFit(0.5, 0.5, 0.5);
  EXPECT_NEAR(e.octaves, 10, 1e-12);
  EXPECT_NEAR(e.amplitude, 2.46, 1e-12);
  EXPECT_NEAR(e.frequency, 4.52 * 0.30531 / 0.5, 1e-12);
  EXPECT_NEAR(e.depth, 0.095 * 1.15789, 1e-12);
  EXPECT_EQ(deduv::edgeFit(0, 0.5, 1).depth, 0);  // smooth edges have no depth
  EXPECT_LT(deduv::edgeFit(0.1, 0.5, 1).octaves, 10);
}

// Folds, with pose files written for kinds 0, 1 (one bad pose) and 6.
class PieceFolds : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new deduv_test::TempDir;
    const std::string folder = dir_->str() + "/folds/";
    fold_fixture::writeKind(folder, 0);
    fold_fixture::writeKind(folder, 1, 0, 2, 961, 540);
    fold_fixture::writeKind(folder, 6, 5);
    cache_ = new deduv::FoldCache([folder] { return folder; });
  }
  static void TearDownTestSuite() {
    delete cache_;
    delete dir_;
  }
  static deduv::BakeSources foldSources() {
    deduv::BakeSources s = sources();
    s.folds = [](int kind) -> const deduv::FoldSlot& { return cache_->get(kind); };
    return s;
  }
  static SceneFrame bakeItem(const FlatItem& item, double t) {
    FlatFrame f = stillFrame();
    f.items = {item};
    return bake(f, t, foldSources());
  }
  static deduv_test::TempDir* dir_;
  static deduv::FoldCache* cache_;
};
deduv_test::TempDir* PieceFolds::dir_ = nullptr;
deduv::FoldCache* PieceFolds::cache_ = nullptr;

TEST_F(PieceFolds, APoseMapsThePieceOntoItsPictures) {
  FlatItem item;
  item.foldIn = 0;
  const SceneFrame s = bakeItem(item, 8);  // 4 frames a pose: pose 2
  ASSERT_EQ(s.pieces.size(), 1u);
  const pk::PieceU& p = s.pieces[0];
  const deduv::FoldPose& pose = cache_->get(0).poses[2];
  EXPECT_EQ(p.animMode, 1);
  ASSERT_GE(p.animSlotA, 0);
  EXPECT_EQ(s.pictures[std::size_t(p.animSlotA)], pose.matte);
  EXPECT_EQ(s.pictures[std::size_t(p.animSlotB)], pose.ring);
  // The piece's box fills the 540 rows of the pose image around its centre.
  const double s0 = p.animXX;
  EXPECT_EQ(p.animYY, p.animXX);
  EXPECT_NEAR(s0 * 2 * (p.halfH + p.margin), 540, 8);
  EXPECT_NEAR(p.animX0, 480 - pose.x0, 2);
  EXPECT_NEAR(p.animY0, 270 - pose.y0, 2);
  EXPECT_EQ(p.animXY, 0);

  // Opened: plain.
  const SceneFrame open = bakeItem(item, 20);
  EXPECT_EQ(open.pieces.at(0).animMode, 0);
  EXPECT_EQ(open.pieces.at(0).animSlotA, -1);

  // Rotated fold pictures get the off-diagonal terms.
  item.foldRotation = 90;
  const pk::PieceU r = bakeItem(item, 8).pieces.at(0);
  EXPECT_NEAR(r.animXX, 0, 1e-3);
  EXPECT_NEAR(r.animXY, s0, 1e-3);
  EXPECT_NEAR(r.animYX, -s0, 1e-3);
}

TEST_F(PieceFolds, ABadKindShowsThePiecePlainly) {
  FlatItem item;
  item.foldIn = 1;
  const SceneFrame s = bakeItem(item, 8);
  ASSERT_EQ(s.pieces.size(), 1u);
  EXPECT_EQ(s.pieces[0].animMode, 0);
  EXPECT_EQ(s.pictureCount, 0);
}

TEST_F(PieceFolds, FoldOutVanishesWhenFoldedAway) {
  FlatItem item;
  item.foldOut = 0;
  item.exitAt = 40;
  EXPECT_EQ(bakeItem(item, 39).pieces.at(0).animMode, 0);
  const SceneFrame s = bakeItem(item, 40);
  ASSERT_EQ(s.pieces.size(), 1u);
  EXPECT_EQ(s.pictures[std::size_t(s.pieces[0].animSlotB)], cache_->get(0).poses[4].ring);
  EXPECT_EQ(bakeItem(item, 60).pieces.size(), 0u);
}

TEST_F(PieceFolds, ProceduralFoldShrinksThenOpens) {
  FlatItem item;
  item.foldIn = 0;
  item.foldMode = 1;
  const pk::PieceU a = bakeItem(item, 0).pieces.at(0);
  EXPECT_EQ(a.animMode, 2);
  EXPECT_NEAR(a.foldScale, 0.75 * 0.104 + 0.25, 1e-6);
  EXPECT_NEAR(a.fold1Cos, std::cos(3.1384510609362035), 1e-6);
  const pk::PieceU b = bakeItem(item, 12.5).pieces.at(0);  // progress 15
  EXPECT_EQ(b.foldScale, 1);
  EXPECT_NEAR(b.fold2Cos, 1, 1e-6);
  EXPECT_NEAR(b.fold1Cos, std::cos((1 - 0.028) * M_PI), 1e-5);
  EXPECT_EQ(bakeItem(item, 12.5).pictureCount, 0);
}

TEST_F(PieceFolds, TheAirplaneFliesInThenUnfoldsMirrored) {
  FlatItem item;
  item.foldIn = 6;
  EXPECT_EQ(cache_->get(6).firstMatte, 5);
  const pk::PieceU flying = bakeItem(item, 0).pieces.at(0);
  EXPECT_EQ(flying.animMode, 3);
  EXPECT_LT(flying.animXX, 0);
  EXPECT_GT(flying.animYY, 0);
  EXPECT_LT(flying.cx, 960 - 1000);  // far to the upper left at first
  EXPECT_GT(flying.cy, 540 + 300);
  EXPECT_GT(flying.radius, 960);
  const pk::PieceU later = bakeItem(item, 16).pieces.at(0);  // pose 4, nearly landed
  EXPECT_GT(later.cx, flying.cx);
  const pk::PieceU landed = bakeItem(item, 24).pieces.at(0);  // pose 6
  EXPECT_EQ(landed.animMode, 1);
  EXPECT_LT(landed.animXX, 0);
  EXPECT_NEAR(landed.cx, 960, 1e-3);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
