// Animated piece pictures: the folder frame or emoji frame due at a scene
// frame, the play modes, the entrance and the fetch size.
#include "scene/animated_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>

#include "eval_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

namespace {

// A folder of 60 numbered 4 x 4 frames, made once.
const std::string& clipFolder() {
  static TempDir dir;
  static const std::string folder = [] {
    const fs::path f = dir.path / "clip";
    std::vector<uint8_t> px(4 * 4 * 4, 200);
    for (int i = 1; i <= 60; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d.png", i);
      evalfix::writeBytes(f / name, resgen::encodePngFast(px.data(), 4, 4, 4));
    }
    return f.string();
  }();
  return folder;
}

deduv::Piece clipPiece() {
  deduv::Piece p;
  p.animation = 2;
  p.editClip().framesFolder = clipFolder();
  p.picture = "clip";
  p.editClip().frameCount = 60;
  p.pictureWidth = p.pictureHeight = 4;
  p.editClip().framesRate = 24;
  p.loop = false;
  return p;
}

deduv::Piece emojiPiece(const std::string& name, int32_t play, int32_t hold = -1) {
  deduv::Piece p;
  p.animation = 1;
  p.editClip().animationName = name;
  p.editClip().play = play;
  p.editClip().holdFrame = hold;
  p.flat.stopMotion = 2;  // 12 drawings a second at 24 fps
  p.size = 0.1;
  return p;
}

// The frame number of a fetched folder frame (its file name is 1-based).
int folderIndex(const deduv::PicturePtr& pic) {
  if (!pic) return -1;
  return std::stoi(fs::path(pic->source).stem().string()) - 1;
}

// The emoji frame number of a fetched cell ("emoji:name#f").
int emojiIndex(const deduv::PicturePtr& pic) {
  if (!pic) return -1;
  const size_t hash = pic->source.rfind('#');
  return hash == std::string::npos ? -1 : std::stoi(pic->source.substr(hash + 1));
}

class AnimatedPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { evalfix::resources(); }
  deduv::World world;
};

TEST_F(AnimatedPicture, FramesFolderPlaysFromTheEndOfItsEntrance) {
  // "step": 2 in a 24 fps scene: one folder frame every two scene frames.
  deduv::Piece p = clipPiece();
  p.editClip().framesRate = 12;
  const std::pair<double, int> plain[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {9, 4}, {9.5, 4}};
  for (auto [frame, want] : plain)
    EXPECT_EQ(folderIndex(deduv::animatedPiecePicture(world, p, frame, 24, 1920, 1).picture), want) << frame;

  // Appearing at 1 s with a half-second fade: the clip starts at frame 36,
  // and shows its first frame before that.
  p.appear = 1;
  p.flat.enter = 7;
  p.flat.enterFrames = 0.5;
  const std::pair<double, int> entering[] = {{0, 0}, {30, 0}, {36, 0}, {37, 0}, {38, 1}, {46, 5}};
  for (auto [frame, want] : entering)
    EXPECT_EQ(deduv::planAnimatedPicture(world, p, frame, 24, 1920, 1).frame, want) << frame;

  // A fold entrance waits for the fold's drawings (at 30 fps) to pass.
  p.flat.enter = 0;
  p.flat.foldIn = 0;  // 6 drawings
  p.flat.foldInPace = 5;
  // s = ceil(24) + 5 * 5 * 24 / 30 = 44
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 44, 24, 1920, 1).frame, 0);
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 46, 24, 1920, 1).frame, 1);

  // Without "step" the look's clip hold sets the rate: 3 frames at 24 fps.
  deduv::Piece q = clipPiece();
  q.editClip().framesRate = 0;
  world.frame.spareHold = 3;
  EXPECT_EQ(deduv::planAnimatedPicture(world, q, 8, 24, 1920, 1).frame, 2);
  q.flat.spareHold = 1;  // the piece's own hold wins
  EXPECT_EQ(deduv::planAnimatedPicture(world, q, 8, 24, 1920, 1).frame, 8);
}

TEST_F(AnimatedPicture, InAndOutPickTheClipWithAndWithoutLoop) {
  deduv::Piece p = clipPiece();
  p.editClip().clipIn = 1;
  p.editClip().clipOut = 2;
  struct Case {
    double frame;
    int once, looped;
  };
  const Case cases[] = {{0, 24, 24}, {10, 34, 34}, {23, 47, 47}, {24, 47, 24}, {30, 47, 30}, {48, 47, 24}};
  for (const Case& c : cases) {
    p.loop = false;
    EXPECT_EQ(folderIndex(deduv::animatedPiecePicture(world, p, c.frame, 24, 1920, 1).picture), c.once) << c.frame;
    p.loop = true;
    EXPECT_EQ(folderIndex(deduv::animatedPiecePicture(world, p, c.frame, 24, 1920, 1).picture), c.looped) << c.frame;
  }
  // "out" before "in": only the "in" frame.
  p.editClip().clipOut = 0.5;
  for (double f : {0.0, 5.0, 100.0}) {
    p.loop = false;
    EXPECT_EQ(deduv::planAnimatedPicture(world, p, f, 24, 1920, 1).frame, 24) << f;
    p.loop = true;
    EXPECT_EQ(deduv::planAnimatedPicture(world, p, f, 24, 1920, 1).frame, 24) << f;
  }
  // "out" past the folder's end stops at its last frame; "in" past it holds the last.
  p.editClip().clipOut = 100;
  p.loop = false;
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 1000, 24, 1920, 1).frame, 59);
  p.editClip().clipIn = 100;
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 0, 24, 1920, 1).frame, 59);
}

TEST_F(AnimatedPicture, FramesFolderFetchSizeAndReadAhead) {
  deduv::Piece p = clipPiece();
  p.pictureWidth = 1280;
  p.pictureHeight = 720;
  p.size = 0.25;
  // 1920 x 0.25 x 1.5 = 720: a multiple of 16, under the clip's own size.
  auto plan = deduv::planAnimatedPicture(world, p, 0, 24, 1920, 1.5);
  EXPECT_EQ(plan.pixels, 720);
  EXPECT_EQ(plan.ahead, 48);  // two seconds at 24
  plan = deduv::planAnimatedPicture(world, p, 0, 24, 1921, 1.5);
  EXPECT_EQ(plan.pixels, 736);
  plan = deduv::planAnimatedPicture(world, p, 0, 24, 7680, 1);
  EXPECT_EQ(plan.pixels, 1280);  // never above the clip's own size
  p.editClip().framesRate = 2;
  plan = deduv::planAnimatedPicture(world, p, 0, 24, 64, 1);
  EXPECT_EQ(plan.pixels, 48);
  EXPECT_EQ(plan.ahead, 8);
}

TEST_F(AnimatedPicture, EmojiPlayModes) {
  // wave: 24 frames at 12 a second, looping by its own mode.
  struct Case {
    const char* what;
    deduv::Piece piece;
    double frame;
    int want;  // -1: gone
  };
  const Case cases[] = {
      {"loop start", emojiPiece("wave", 0), 0, 0},
      {"loop", emojiPiece("wave", 0), 10, 5},
      {"loop wraps", emojiPiece("wave", 0), 50, 1},
      {"once plays", emojiPiece("wave", 3), 46, 23},
      {"once ends", emojiPiece("wave", 3), 48, -1},
      {"auto once by its index", emojiPiece("nod", 0), 48, -1},
      {"hold 5 plays up", emojiPiece("wave", 2, 5), 6, 3},
      {"hold 5 stays", emojiPiece("wave", 2, 5), 200, 5},
      {"hold past the end", emojiPiece("wave", 2, 99), 200, 23},
      {"still", emojiPiece("wave", 4, 7), 100, 7},
  };
  for (const Case& c : cases) {
    const deduv::AnimatedPicture got = deduv::animatedPiecePicture(world, c.piece, c.frame, 24, 1920, 1);
    if (c.want < 0) {
      EXPECT_TRUE(got.gone) << c.what;
      EXPECT_FALSE(got.picture) << c.what;
    } else {
      EXPECT_FALSE(got.gone) << c.what;
      EXPECT_EQ(emojiIndex(got.picture), c.want) << c.what;
    }
  }
}

TEST_F(AnimatedPicture, EmojiLoopAtALowerRateSpreadsItsFrames) {
  // Own rate 12, the look asks for 8 (hold 3 at 24): 16 of the 24 frames
  // per loop, evenly spaced.
  deduv::Piece p = emojiPiece("wave", 1);
  p.flat.stopMotion = 3;
  const auto plan = deduv::planAnimatedPicture(world, p, 0, 24, 1920, 1);
  const std::vector<int32_t> want = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22};
  EXPECT_EQ(plan.frames, want);
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 3 * 17, 24, 1920, 1).pick, 1);  // drawing 17 wraps to 1
  EXPECT_EQ(emojiIndex(deduv::animatedPiecePicture(world, p, 3 * 5 + 2, 24, 1920, 1).picture), 7);

  // Play once at 8 a second skips frames the same way and ends on the last.
  p.editClip().play = 3;
  const auto once = deduv::planAnimatedPicture(world, p, 0, 24, 1920, 1);
  ASSERT_FALSE(once.frames.empty());
  EXPECT_EQ(once.frames[1], 1);
  EXPECT_EQ(once.frames[2], 3);
  EXPECT_EQ(once.frames.back(), 23);
}

TEST_F(AnimatedPicture, EmojiBeforeAppearShowsItsFirstFrame) {
  deduv::Piece p = emojiPiece("wave", 3);
  p.appear = 2;
  EXPECT_EQ(emojiIndex(deduv::animatedPiecePicture(world, p, 10, 24, 1920, 1).picture), 0);
  EXPECT_EQ(emojiIndex(deduv::animatedPiecePicture(world, p, 48 + 6, 24, 1920, 1).picture), 3);
  // Leaving at 3 s freezes the clock there: a once emoji is still showing.
  p.disappear = 3;
  EXPECT_EQ(emojiIndex(deduv::animatedPiecePicture(world, p, 500, 24, 1920, 1).picture), 12);
}

TEST_F(AnimatedPicture, EmojiWithoutFramesFallsBackToItsStill) {
  TempDir dir;
  std::vector<uint8_t> px(8 * 8 * 4, 90);
  evalfix::writeBytes(dir.path / "still.png", resgen::encodePngFast(px.data(), 8, 8, 4));
  for (const char* name : {"unknown", "nosheet"}) {
    deduv::Piece p = emojiPiece(name, 0);
    p.pictureFile = (dir.path / "still.png").string();
    const auto got = deduv::animatedPiecePicture(world, p, 10, 24, 1920, 1);
    ASSERT_TRUE(got.picture) << name;
    EXPECT_EQ(got.picture->width, 8) << name;
    EXPECT_FALSE(got.gone);
    p.pictureFile = (dir.path / "gone.png").string();
    EXPECT_FALSE(deduv::animatedPiecePicture(world, p, 10, 24, 1920, 1).picture) << name;
  }
  EXPECT_TRUE(deduv::planAnimatedPicture(world, emojiPiece("unknown", 0), 0, 24, 1920, 1).still);
}

TEST_F(AnimatedPicture, EmojiFetchSizeStaysUnderTheBudget) {
  // A large emoji on a 4K frame: 512-pixel cells, wanted at 1920 pixels.
  deduv::Piece p = emojiPiece("big", 4, 0);  // one frame: no need to shrink
  p.size = 0.5;
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 0, 24, 3840, 1).pixels, 512);
  p.editClip().play = 1;  // 48 distinct frames
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 0, 24, 3840, 1).pixels, 128);
  p.editClip().animationName = "crowd";  // 200 frames: down to the floor of 96
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 0, 24, 3840, 1).pixels, 96);
  p.size = 0.02;  // wanted smaller than the floor: 80, never below 48
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 0, 24, 3840, 1).pixels, 80);
  p.size = 0.001;
  EXPECT_EQ(deduv::planAnimatedPicture(world, p, 0, 24, 3840, 1).pixels, 48);

  struct Case {
    int need, cellW, cellH, frames, want;
  };
  const Case cases[] = {
      {1920, 512, 512, 1, 512},   {1920, 512, 512, 48, 128}, {1920, 512, 512, 10000, 96},
      {1920, 512, 256, 48, 176},  {64, 512, 512, 10000, 64}, {300, 512, 512, 2, 300},
      {1920, 0, 0, 5, 0},
  };
  for (const Case& c : cases) {
    const int p = deduv::emojiBudgetPixels(c.need, c.cellW, c.cellH, c.frames);
    EXPECT_EQ(p, c.want) << c.need << " " << c.cellW << "x" << c.cellH << " " << c.frames;
  }
}

TEST_F(AnimatedPicture, RenderThreadsAskAtOnce) {
  // Every render thread asks for its own frames of the same pieces; each
  // answer is the one a lone thread gets.
  const deduv::Piece pieces[] = {clipPiece(), emojiPiece("wave", 0), emojiPiece("wave", 3)};
  std::vector<int> want;
  for (int f = 0; f < 64; ++f)
    for (const auto& p : pieces) {
      const auto got = deduv::animatedPiecePicture(world, p, f, 24, 1920, 1);
      want.push_back(p.animation == 2 ? folderIndex(got.picture) : got.gone ? -2 : emojiIndex(got.picture));
    }
  std::vector<std::vector<int>> seen(8);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (int f = 0; f < 64; ++f)
        for (const auto& p : pieces) {
          const auto got = deduv::animatedPiecePicture(world, p, (f + 8 * k) % 64, 24, 1920, 1);
          seen[size_t(k)].push_back(p.animation == 2 ? folderIndex(got.picture)
                                    : got.gone       ? -2
                                                     : emojiIndex(got.picture));
        }
    });
  for (auto& t : threads) t.join();
  for (int k = 0; k < 8; ++k)
    for (int f = 0; f < 64; ++f)
      for (size_t j = 0; j < 3; ++j)
        EXPECT_EQ(seen[size_t(k)][size_t(f) * 3 + j], want[size_t((f + 8 * k) % 64) * 3 + j]) << k << " " << f;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
