// Pictures loaded through the film's picture cache: shrinking to the long
// side with alpha-weighted boxes, files that change or go, and the cache's
// byte budget. Frame folders are in frame_folder_test.cpp.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "film/document/picture_cache.h"
#include "film_pictures.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::ScratchFolder;
using filmtest::writePng;

TEST(PictureCache, ShrinksToTheLongSide) {
  ScratchFolder dir;
  const struct {
    int w, h, limit, wantW, wantH;
  } rows[] = {{2560, 1440, 1280, 1280, 720}, {1, 5000, 1280, 1, 1280}, {300, 200, 2048, 300, 200},
              {5, 3, 2, 2, 1}, {1000, 3, 10, 10, 1}};
  for (const auto& r : rows) {
    const std::string file = dir / std::string("p").append(std::to_string(r.w)).append("x").append(std::to_string(r.h)).append(".png");
    writePng(file, r.w, r.h, filmtest::opaqueGrey);
    const auto p = sl::loadImageCached(file, r.limit);
    ASSERT_TRUE(p) << file;
    EXPECT_EQ(p->width, r.wantW) << file;
    EXPECT_EQ(p->height, r.wantH) << file;
    EXPECT_EQ(p->pixels.size(), std::size_t(r.wantW) * r.wantH * 4);
  }
}

TEST(PictureCache, BoxesAverageByAlpha) {
  // 4 x 2 to 2 x 1: each output pixel is one 2 x 2 box.
  const sl::ImageRGBA in = filmtest::picture(4, 2, [](int x, int y, std::uint8_t* px) {
    static const std::uint8_t kPx[2][4][4] = {
        {{200, 0, 0, 255}, {0, 0, 200, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{100, 0, 0, 255}, {0, 0, 200, 0}, {250, 10, 20, 1}, {0, 0, 0, 0}}};
    for (int c = 0; c < 4; ++c) px[c] = kPx[y][x][c];
  });
  const sl::ImageRGBA out = sl::shrinkPicture(in.pixels.data(), 4, 2, 2);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 1);
  // Clear blue pixels give no colour: red averages the two opaque ones; alpha is half.
  EXPECT_EQ(std::vector<int>(out.pixels.begin(), out.pixels.begin() + 4), (std::vector<int>{150, 0, 0, 128}));
  // One nearly clear pixel in a box of four rounds to alpha 0: no colour either.
  EXPECT_EQ(std::vector<int>(out.pixels.begin() + 4, out.pixels.end()), (std::vector<int>{0, 0, 0, 0}));
  // Kept at its size, a fully transparent pixel is 0, 0, 0, 0 and a half
  // transparent one keeps its straight colour.
  const sl::ImageRGBA same = sl::shrinkPicture(in.pixels.data(), 4, 2, 8);
  EXPECT_EQ(std::vector<int>(same.pixels.begin() + 4, same.pixels.begin() + 8), (std::vector<int>{0, 0, 0, 0}));
  const sl::ImageRGBA half = filmtest::picture(1, 1, [](int, int, std::uint8_t* px) {
    px[0] = 40, px[1] = 80, px[2] = 120, px[3] = 128;
  });
  EXPECT_EQ(sl::shrinkPicture(half.pixels.data(), 1, 1, 8).pixels, half.pixels);
}

TEST(PictureCache, SameFileSameObjectUntilItChangesOrGoes) {
  ScratchFolder dir;
  const std::string file = dir / "a.png";
  writePng(file, 8, 8, filmtest::opaqueGrey);
  const auto first = sl::loadImageCached(file, 2048);
  ASSERT_TRUE(first);
  EXPECT_EQ(sl::loadImageCached(file, 2048), first);
  // Another limit is another entry.
  EXPECT_NE(sl::loadImageCached(file, 4), first);
  // Saved again at the same size: a new time alone makes a new picture.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  writePng(file, 8, 8, filmtest::opaqueGrey);
  const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec, (st.st_mtim.tv_nsec + 1) % 1000000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const auto second = sl::loadImageCached(file, 2048);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  // Gone: nothing, and nothing kept for it; back again: loads.
  ASSERT_EQ(std::remove(file.c_str()), 0);
  EXPECT_FALSE(sl::loadImageCached(file, 2048));
  writePng(file, 4, 4, filmtest::opaqueGrey);
  ASSERT_TRUE(sl::loadImageCached(file, 2048));
  EXPECT_EQ(sl::loadImageCached(file, 2048)->width, 4);
}

TEST(PictureCache, RefusesWhatIsNoPicture) {
  ScratchFolder dir;
  std::ofstream(dir / "text.png") << "not a picture";
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.png");
  for (const char* name : {"text.png", "pipe.png", "folder.png", "missing.png"})
    EXPECT_FALSE(sl::loadImageCached(dir / name, 2048)) << name;
}

TEST(PictureCache, StaysWithinItsBudget) {
  ScratchFolder dir;
  const std::size_t before = sl::setPictureCacheBudget(3 * 64 * 64 * 4);
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) {
    files.push_back(dir / std::string("f").append(std::to_string(i)).append(".png"));
    writePng(files.back(), 64, 64, filmtest::opaqueGrey);
  }
  auto kept = sl::loadImageCached(files[0], 2048);
  for (int i = 1; i < 6; ++i) {
    ASSERT_TRUE(sl::loadImageCached(files[i], 2048));
    EXPECT_LE(sl::pictureCacheBytes(), std::size_t(3 * 64 * 64 * 4)) << i;
  }
  // The least recently used went; the newest stayed; a picture still held
  // outlives its entry and a new load decodes afresh.
  const auto newest = sl::loadImageCached(files[5], 2048);
  EXPECT_EQ(sl::loadImageCached(files[5], 2048), newest);
  EXPECT_NE(sl::loadImageCached(files[0], 2048), kept);
  EXPECT_EQ(kept->width, 64);
  sl::setPictureCacheBudget(0);
  EXPECT_EQ(sl::pictureCacheBytes(), 0u);
  sl::setPictureCacheBudget(before);
}

TEST(PictureCache, ThreadsLoadTogetherWithinTheBudget) {
  ScratchFolder dir;
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) {
    files.push_back(dir / std::string("t").append(std::to_string(i)).append(".png"));
    writePng(files.back(), 32 + i, 32, filmtest::opaqueGrey);
  }
  const std::size_t before = sl::setPictureCacheBudget(4 * 40 * 32 * 4);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 200; ++k) {
        const int i = (t + k) % 8;
        const auto p = sl::loadImageCached(files[i], 2048);
        if (!p || p->width != 32 + i || p->pixels.size() != std::size_t(p->width) * 32 * 4) ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(sl::pictureCacheBytes(), std::size_t(4 * 40 * 32 * 4));
  sl::setPictureCacheBudget(before);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
