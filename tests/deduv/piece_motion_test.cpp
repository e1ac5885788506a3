#include "deduv/piece_motion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "deduv/piece_edges.h"
#include "fold_fixture.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::FlatItem;
using deduv::FoldTime;
using deduv::PieceMotion;

TEST(FoldKinds, PoseCountsAndDurations) {
  const int frames[] = {6, 8, 8, 7, 8, 8, 12};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(deduv::foldAnimFrames(k), frames[k]) << k;
  EXPECT_EQ(deduv::foldAnimFrames(7), 0);
  EXPECT_EQ(deduv::foldAnimFrames(-1), 0);
  EXPECT_NEAR(deduv::foldAnimSeconds(6), 11 * 5 / 30.0, 1e-12);
  EXPECT_NEAR(deduv::foldAnimSeconds(0), 5 * 5 / 30.0, 1e-12);
  EXPECT_EQ(deduv::foldAnimSeconds(7), 0);
  EXPECT_STREQ(deduv::foldKindName(6), "airplane");
  EXPECT_EQ(deduv::foldKindName(7), nullptr);
}

TEST(FoldKinds, PosePathsFollowTheAssetRootSeparator) {
  EXPECT_EQ(deduv::foldPosePath("R/folds/", 0, 0, false), "R/folds/flat_ring/flat_p00_ring.png");
  EXPECT_EQ(deduv::foldPosePath("R/folds/", 6, 10, true), "R/folds/airplane_matte/airplane_p10_matte.png");
  EXPECT_EQ(deduv::foldPosePath("D:\\R\\folds\\", 3, 2, true), "D:\\R\\folds\\crumpled_matte\\crumpled_p02_matte.png");
  EXPECT_EQ(deduv::foldPosePath("x/", 9, 0, true), "");
}

// foldIn 3 at pace 5 and 24 fps: a new pose every 4 host frames, plain after 24.
TEST(FoldTiming, FoldInStepsEveryFourFramesAndOpensAfterTheLastPose) {
  FlatItem item;
  item.foldIn = 3;
  item.enterAt = 10;
  struct Case {
    double t;
    int pose;
  };
  for (const Case c : {Case{9, -1}, Case{10, 0}, Case{13, 0}, Case{14, 1}, Case{33, 5}, Case{34, -1}, Case{100, -1}}) {
    const FoldTime f = deduv::foldPoseAt(item, c.t, 24);
    EXPECT_EQ(f.pose, c.pose) << "t " << c.t;
    if (c.pose >= 0) {
      EXPECT_EQ(f.kind, 3);
      EXPECT_NEAR(f.elapsed, (c.t - 10) / 4, 1e-9);
      EXPECT_EQ(f.progress, -1);
    }
  }
  // A fractional entrance time starts the count at the next whole frame.
  item.enterAt = 9.5;
  EXPECT_EQ(deduv::foldPoseAt(item, 13.9, 24).pose, 0);
  EXPECT_EQ(deduv::foldPoseAt(item, 14, 24).pose, 1);
}

TEST(FoldTiming, FoldOutPlaysBackwardsThenFoldsAway) {
  FlatItem item;
  item.foldIn = 0;  // overridden once the exit starts
  item.foldOut = 0;  // 6 poses: pictures 0..4
  item.exitAt = 50;
  struct Case {
    double t;
    int pose;
  };
  for (const Case c : {Case{49, -1}, Case{50, 4}, Case{53, 4}, Case{54, 3}, Case{66, 0}, Case{69, 0}, Case{70, -2},
                       Case{500, -2}}) {
    const FoldTime f = deduv::foldPoseAt(item, c.t, 24);
    EXPECT_EQ(f.pose, c.pose) << "t " << c.t;
    EXPECT_EQ(f.kind, c.t >= 50 ? 0 : -1) << "t " << c.t;
  }
}

TEST(FoldTiming, ProceduralFoldRunsZeroToTwentyFourAndBack) {
  FlatItem item;
  item.foldIn = 0;
  item.foldMode = 1;
  // Fold-in over 5 poses x 4 frames = 20 frames at 24 fps: progress 24 per 20 frames.
  FoldTime f = deduv::foldPoseAt(item, 0, 24);
  EXPECT_EQ(f.pose, 0);
  EXPECT_NEAR(f.progress, 0, 1e-12);
  f = deduv::foldPoseAt(item, 10, 24);
  EXPECT_NEAR(f.progress, 12, 1e-9);
  EXPECT_EQ(deduv::foldPoseAt(item, 20, 24).pose, -1);

  item.foldOut = 0;
  item.exitAt = 100;
  const double B = 5 * 5 * 24 / 30.0;  // 20 frames
  f = deduv::foldPoseAt(item, 100, 24);
  EXPECT_EQ(f.pose, 0);
  EXPECT_NEAR(f.progress, (B - 1) * 24 / B, 1e-9);
  f = deduv::foldPoseAt(item, 110, 24);
  EXPECT_NEAR(f.progress, (B - 11) * 24 / B, 1e-9);
  EXPECT_EQ(deduv::foldPoseAt(item, 119, 24).progress, 0);
  EXPECT_EQ(deduv::foldPoseAt(item, 119.5, 24).pose, -2);  // past the last frame of the fold
  EXPECT_EQ(deduv::foldPoseAt(item, 120, 24).pose, -2);
}

double back(double q, double overshoot) {
  const double b = 4 * overshoot;
  return 1 + (b + 1) * std::pow(q - 1, 3) + b * (q - 1) * (q - 1);
}

TEST(PieceMotions, EachKindAtItsStartAndEnd) {
  // View circle [0, 1000] x [0, 600]; piece at (400, 300), radius 50.
  const auto run = [](int kind, double p) {
    PieceMotion m;
    deduv::applyPieceMotion(kind, p, 0.35, 0, 1000, 0, 600, 400, 300, 50, m);
    return m;
  };
  struct Case {
    int kind;
    double dx0, dy0;
  };
  // Slides start just outside the circle on their side.
  for (const Case c : {Case{1, -450, 0}, Case{2, 650, 0}, Case{3, 0, 350}, Case{4, 0, -350}}) {
    const PieceMotion a = run(c.kind, 0), b = run(c.kind, 1);
    EXPECT_NEAR(a.dx, c.dx0, 1e-9) << c.kind;
    EXPECT_NEAR(a.dy, c.dy0, 1e-9) << c.kind;
    EXPECT_NEAR(b.dx, 0, 1e-9);
    EXPECT_NEAR(b.dy, 0, 1e-9);
  }
  // Pop at 0.1: half faded in, scaled by the overshooting curve.
  const PieceMotion pop = run(5, 0.1);
  EXPECT_NEAR(pop.alpha, 0.5, 1e-12);
  EXPECT_NEAR(pop.scale, std::max(back(0.1, 0.35), 0.0), 1e-12);
  EXPECT_NEAR(run(5, 0.6).scale, back(0.6, 0.35), 1e-12);
  EXPECT_GT(run(5, 0.6).scale, 1.0);  // overshoots
  // Drop from above: lifted and larger at first, landed at the end.
  EXPECT_NEAR(run(6, 0).lift, 1, 1e-12);
  EXPECT_NEAR(run(6, 0).scale, 1.45, 1e-12);
  EXPECT_NEAR(run(6, 1).lift, 0, 1e-12);
  EXPECT_NEAR(run(7, 0.5).alpha, 0.5, 1e-12);
  // Stamp: invisible until 0.4, then pressed down with a wobble.
  EXPECT_EQ(run(8, 0.39).alpha, 0);
  EXPECT_EQ(run(8, 0.41).alpha, 1);
  EXPECT_NEAR(run(8, 0).lift, 1.2, 1e-12);
  EXPECT_NEAR(run(8, 1).scale, 1, 1e-12);
  // Unknown kinds do nothing.
  const PieceMotion none = run(9, 0.2);
  EXPECT_EQ(none.dx, 0);
  EXPECT_EQ(none.scale, 1);
  EXPECT_EQ(none.alpha, 1);
}

TEST(FoldPictures, CropFlipsRowsAndPremultiplies) {
  // 960 x 3 image; crop columns 1..2 of rows 0..1 (top first).
  std::vector<uint8_t> px(960 * 3 * 4, 0);
  const auto set = [&](int x, int y, uint8_t r, uint8_t a) {
    uint8_t* p = &px[(std::size_t(y) * 960 + x) * 4];
    p[0] = r, p[1] = 255, p[2] = 0, p[3] = a;
  };
  set(1, 0, 200, 128);  // top row of the crop
  set(2, 1, 100, 255);  // bottom row of the crop
  const auto ring = deduv::cropFoldPicture(px.data(), 1, 0, 2, 2, false, "ring.png");
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->width, 2);
  EXPECT_EQ(ring->stride, 8);
  EXPECT_EQ(ring->source, "ring.png");
  ASSERT_TRUE(ring->outline);
  // Row 1 (stored top) holds the image's row 0.
  const uint8_t* top = &ring->pixels[8];
  EXPECT_EQ(top[0], 100);  // 200 * 128 / 255 = 100.4
  EXPECT_EQ(top[1], 128);
  EXPECT_EQ(top[3], 128);
  const uint8_t* bottom = &ring->pixels[4];
  EXPECT_EQ(bottom[0], 100);
  EXPECT_EQ(bottom[3], 255);

  const auto matte = deduv::cropFoldPicture(px.data(), 1, 0, 2, 2, true, "matte.png");
  ASSERT_TRUE(matte);
  EXPECT_FALSE(matte->outline);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(matte->pixels[8 + c], 128);
  EXPECT_NE(matte->id, ring->id);
  EXPECT_FALSE(deduv::cropFoldPicture(px.data(), 959, 0, 2, 2, true, ""));
}

class FoldFiles : public ::testing::Test {
protected:
  deduv_test::TempDir dir;
  std::string folder() const { return dir.str() + "/folds/"; }
};

TEST_F(FoldFiles, LoadsEveryPoseWithItsCropBox) {
  fold_fixture::writeKind(folder(), 0, 2);
  const deduv::FoldSlot slot = deduv::loadFoldFrom(0, folder());
  EXPECT_TRUE(slot.loaded);
  ASSERT_EQ(slot.poses.size(), 5u);  // p00..p04; pose 5 is the plain piece
  EXPECT_EQ(slot.firstMatte, 2);
  for (int j = 0; j < 5; ++j) {
    const deduv::FoldPose& p = slot.poses[std::size_t(j)];
    const int a = fold_fixture::halfWidth(j, 5), b = fold_fixture::halfHeight(j, 5);
    EXPECT_EQ(p.x0, 479 - a) << j;
    EXPECT_EQ(p.x1, 481 + a) << j;
    EXPECT_EQ(p.y0, 269 - b) << j;
    EXPECT_EQ(p.y1, 271 + b) << j;
    EXPECT_EQ(p.hasMatte, j >= 2);
    ASSERT_TRUE(p.ring && p.matte);
    EXPECT_EQ(p.ring->width, p.x1 - p.x0);
    EXPECT_EQ(p.matte->height, p.y1 - p.y0);
    EXPECT_EQ(p.ring->source, deduv::foldPosePath(folder(), 0, j, false));
    // The grown border is empty, the inside opaque grey, premultiplied.
    EXPECT_EQ(p.ring->pixels[3], 0);
    const std::size_t mid = std::size_t(p.ring->height / 2) * std::size_t(p.ring->stride) + std::size_t(p.ring->width / 2) * 4;
    EXPECT_EQ(p.ring->pixels[mid], 200);
    EXPECT_EQ(p.ring->pixels[mid + 3], 255);
  }
}

TEST_F(FoldFiles, OneBadPoseDisablesTheKind) {
  struct Case {
    int oddPose, w, h;
  };
  for (const Case c : {Case{3, 961, 540}, Case{0, 960, 539}}) {
    deduv_test::TempDir d;
    const std::string f = d.str() + "/folds/";
    fold_fixture::writeKind(f, 1, 0, c.oddPose, c.w, c.h);
    const deduv::FoldSlot slot = deduv::loadFoldFrom(1, f);
    EXPECT_TRUE(slot.loaded);
    EXPECT_TRUE(slot.poses.empty()) << c.w << "x" << c.h;
  }
  // A missing matte as well.
  fold_fixture::writeKind(folder(), 2);
  std::filesystem::remove(deduv::foldPosePath(folder(), 2, 6, true));
  EXPECT_TRUE(deduv::loadFoldFrom(2, folder()).poses.empty());
  EXPECT_TRUE(deduv::loadFoldFrom(2, dir.str() + "/nowhere/").poses.empty());
  EXPECT_TRUE(deduv::loadFoldFrom(9, folder()).poses.empty());
}

TEST_F(FoldFiles, CacheLoadsEachKindOnceEvenWhenItFailed) {
  fold_fixture::writeKind(folder(), 0);
  std::atomic<int> asked{0};
  deduv::FoldCache cache([&] {
    ++asked;
    return folder();
  });
  std::vector<const deduv::FoldSlot*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[std::size_t(i)] = &cache.get(i % 2 == 0 ? 0 : 3); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(asked.load(), 2);  // kind 0 and kind 3 (missing), once each
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_EQ(seen[0]->poses.size(), 5u);
  EXPECT_TRUE(seen[1]->loaded);
  EXPECT_TRUE(seen[1]->poses.empty());
  fold_fixture::writeKind(folder(), 3);
  EXPECT_TRUE(cache.get(3).poses.empty());  // not retried
  EXPECT_EQ(asked.load(), 2);
  EXPECT_FALSE(cache.get(7).loaded);
}

// A 100 x 100 picture whose left half is ink.
deduv::PicturePtr halfInk() {
  std::vector<uint8_t> rgba(100 * 100 * 4, 0);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 50; ++x) rgba[(std::size_t(y) * 100 + x) * 4 + 3] = 255;
  return deduv::pictureFromRgba8(rgba.data(), 100, 100, "");
}

TEST_F(FoldFiles, FitShrinksAPictureUntilItsInkLiesOnTheMatte) {
  fold_fixture::writeKind(folder(), 0);
  const deduv::FoldSlot slot = deduv::loadFoldFrom(0, folder());
  ASSERT_EQ(slot.poses.size(), 5u);
  const auto pic = halfInk();
  // The last matte spans 940 x 520 pose pixels around (480, 270). A piece of
  // half size 50 (u = v = 1) mapped at s0 = 5 spans 500 pixels: inside.
  EXPECT_EQ(deduv::foldFitScale(slot.poses, pic, 0, 50, 0, 0, 1, 1, 5), 1);
  // At s0 = 12 the ink (x from -50 to 0, y -50..50) spans y -600..600: only
  // 520 of it lie on the matte, so the picture shrinks until 70 % do.
  const double z = deduv::foldFitScale(slot.poses, pic, 0, 50, 0, 0, 1, 1, 12);
  EXPECT_GT(z, 1.0);
  EXPECT_LT(z, 1.8);
  EXPECT_GE(520.0 / (1200.0 / z), 0.7 - 0.03);
  EXPECT_LT(520.0 / (1200.0 / (z - 0.04)), 0.7 + 0.03);
  // Far too large: the cap.
  EXPECT_NEAR(deduv::foldFitScale(slot.poses, pic, 0, 50, 0, 0, 1, 1, 60), 1.8, 1e-12);
  // No poses, or no picture: 1.
  EXPECT_EQ(deduv::foldFitScale({}, pic, 0, 50, 0, 0, 1, 1, 60), 1);
  EXPECT_EQ(deduv::foldFitScale(slot.poses, nullptr, 0, 50, 0, 0, 1, 1, 60), 1);
}

TEST(TightBounds, ShrinkToTheTornEdgeOfAPlainPiece) {
  pk::PieceU p{};
  p.halfW = 100;
  p.halfH = 60;
  p.margin = 5;
  p.outlineScale = 1;
  p.pictureSlot = -1;
  p.tearWidth = 4;
  p.noiseCell = 1;
  p.edgeUnit = 1;
  p.edgeShade = 0.06f;
  p.seed = 12;
  double x0 = -300, x1 = 300, y0 = -200, y1 = 200;
  deduv::tightPieceBounds(p, nullptr, x0, x1, y0, y1);
  // The plain box reaches 105 x 65; the tear moves it by a few units only.
  EXPECT_NEAR(x0, -105, 4);
  EXPECT_NEAR(x1, 105, 4);
  EXPECT_NEAR(y0, -65, 4);
  EXPECT_NEAR(y1, 65, 4);
  // Cached: the same piece gives the same box.
  double a0 = -300, a1 = 300, b0 = -200, b1 = 200;
  deduv::tightPieceBounds(p, nullptr, a0, a1, b0, b1);
  EXPECT_EQ(a0, x0);
  EXPECT_EQ(b1, y1);
  // Nothing to tighten without a tear on a plain piece.
  p.tearWidth = 0;
  double c0 = -300, c1 = 300, d0 = -200, d1 = 200;
  deduv::tightPieceBounds(p, nullptr, c0, c1, d0, d1);
  EXPECT_EQ(c0, -300);
  EXPECT_EQ(d1, 200);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
