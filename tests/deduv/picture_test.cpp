#include "deduv/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "deduv/glyph_font.h"
#include "deduv/sheets.h"
#include "deduv/tiles.h"
#include "platform/picture_codec.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using deduv_test::TempDir;

using Rgba = std::array<uint8_t, 4>;

// w x h RGBA8, top row first, every texel `fill`.
std::vector<uint8_t> image(int w, int h, Rgba fill = {0, 0, 0, 0}) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t k = 0; k < px.size(); k += 4) std::copy(fill.begin(), fill.end(), px.begin() + long(k));
  return px;
}

void put(std::vector<uint8_t>& px, int w, int x, int yTop, Rgba v) {
  std::copy(v.begin(), v.end(), px.begin() + long((size_t(yTop) * w + x) * 4));
}

Rgba texel(const deduv::Picture& p, int x, int row) {
  const uint8_t* t = p.pixels.data() + size_t(row) * p.stride + size_t(x) * 4;
  return {t[0], t[1], t[2], t[3]};
}

void writeRgbaPng(const fs::path& file, int w, int h, const std::vector<uint8_t>& rgba) {
  std::string error;
  ASSERT_TRUE(codec::writePngFile(file.string(), rgba.data(), w, h, 4, 8, &error)) << error;
}

// A PNG whose header claims w x h; the loader must not get further than that.
void writeHeaderOnlyPng(const fs::path& file, uint32_t w, uint32_t h) {
  std::string png = "\x89PNG\r\n\x1a\n";
  auto put32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) png.push_back(char((v >> s) & 0xFF));
  };
  put32(13);
  png += "IHDR";
  put32(w);
  put32(h);
  png += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  put32(0);                                      // crc: wrong, but the size is refused first
  deduv_test::writeBytes(file, png);
}

// Restores the cache bound however a test leaves.
struct CacheLimit {
  explicit CacheLimit(size_t bytes) : old(deduv::setPictureCacheLimit(bytes)) {}
  ~CacheLimit() { deduv::setPictureCacheLimit(old); }
  size_t old;
};

TEST(PictureIds, NeverZeroAndUniqueAcrossThreads) {
  std::vector<std::vector<int64_t>> got(4);
  std::vector<std::thread> threads;
  for (auto& ids : got)
    threads.emplace_back([&ids] {
      for (int i = 0; i < 2000; ++i) ids.push_back(deduv::nextPictureId());
    });
  for (auto& t : threads) t.join();
  std::set<int64_t> all;
  for (const auto& ids : got)
    for (size_t i = 0; i < ids.size(); ++i) {
      ASSERT_GT(ids[i], 0);
      if (i) {
        ASSERT_GT(ids[i], ids[i - 1]);
      }
      all.insert(ids[i]);
    }
  EXPECT_EQ(all.size(), 8000u);
}

TEST(PictureRedBytes, TheRedChannelInRowOrderOrNothing) {
  // Rows padded past their texels, as loaders may leave them.
  deduv::Picture p;
  p.width = 3, p.height = 2, p.stride = 16;
  p.pixels.resize(32);
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t(i * 7 + 1);
  const uint8_t* red = p.redBytes();
  ASSERT_NE(red, nullptr);
  const uint8_t want[6] = {p.pixels[0], p.pixels[4], p.pixels[8], p.pixels[16], p.pixels[20], p.pixels[24]};
  EXPECT_EQ(std::memcmp(red, want, sizeof want), 0);
  EXPECT_EQ(p.redBytes(), red) << "made once";

  deduv::Picture floats;
  floats.width = floats.height = 1, floats.stride = 4, floats.isFloat = 1;
  floats.pixels.resize(16);
  EXPECT_EQ(floats.redBytes(), nullptr);
  deduv::Picture empty;
  EXPECT_EQ(empty.redBytes(), nullptr);
  deduv::Picture cut;  // fewer bytes than its size says
  cut.width = 4, cut.height = 4, cut.stride = 16;
  cut.pixels.resize(40);
  EXPECT_EQ(cut.redBytes(), nullptr);
}

TEST(PictureFromRgba8, DownscaleSizes) {
  struct Case {
    int w, h, W, H;
  };
  const Case cases[] = {
      {6144, 100, 3072, 50},  // factor 2
      {6146, 100, 2048, 33},  // 6146 / 2 is 3073: factor 3
      {100, 6146, 33, 2048},
      {3072, 7, 3072, 7},     // at the cap: untouched
      {3073, 1, 1536, 1},     // a side below the factor keeps one texel
      {9, 2, 9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const auto px = image(c.w, c.h, {10, 20, 30, 255});
    auto pic = deduv::pictureFromRgba8(px.data(), c.w, c.h, "src");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, c.W);
    EXPECT_EQ(pic->height, c.H);
    EXPECT_EQ(pic->stride, 4 * c.W);
    EXPECT_EQ(pic->isFloat, 0);
    EXPECT_EQ(pic->pixels.size(), size_t(c.W) * c.H * 4);
    EXPECT_EQ(texel(*pic, c.W - 1, c.H - 1), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(pic->source, "src");
    EXPECT_GT(pic->id, 0);
    const pk::PicDesc d = pic->desc();
    EXPECT_EQ(d.width, c.W);
    EXPECT_EQ(d.stride, 4 * c.W);
  }
  EXPECT_FALSE(deduv::pictureFromRgba8(nullptr, 4, 4, ""));
  const auto one = image(1, 1);
  EXPECT_FALSE(deduv::pictureFromRgba8(one.data(), 0, 1, ""));
}

TEST(PictureFromRgba8, PremultipliedAveragesRoundHalvesUp) {
  // 6144 x 2 averages 2 x 2 blocks into one row of 3072.
  const int w = 6144, h = 2;
  auto px = image(w, h);
  // Block 0: one white texel of alpha 2: colour 255 * 2 / 255 / 4 = 0.5, alpha 0.5.
  put(px, w, 0, 0, {255, 255, 255, 2});
  // Block 1: alphas 1 and 1: alpha 0.5, colour (black) 0.
  put(px, w, 2, 0, {0, 0, 0, 1});
  put(px, w, 3, 1, {0, 0, 0, 1});
  // Block 2: opaque everywhere.
  for (int k = 0; k < 4; ++k) put(px, w, 4 + k % 2, k / 2, {200, 100, 50, 255});
  // Block 3: one red texel at half alpha: 255 * 128 / 255 / 4 = 32.
  put(px, w, 6, 1, {255, 0, 0, 128});
  // Block 4: colour only counts where alpha is: 10 * 255 * 2 / 255 / 4 = 5; alpha 127.5.
  put(px, w, 8, 0, {10, 20, 30, 255});
  put(px, w, 9, 1, {10, 20, 30, 255});
  put(px, w, 8, 1, {250, 250, 250, 0});
  // Block 5: 7 * 255 / 255 / 4 = 1.75 and 1 * 255 / 4 / 255 = 0.25.
  put(px, w, 10, 0, {7, 1, 0, 255});

  auto pic = deduv::pictureFromRgba8(px.data(), w, h, "");
  ASSERT_EQ(pic->width, 3072);
  ASSERT_EQ(pic->height, 1);
  EXPECT_EQ(texel(*pic, 0, 0), (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(texel(*pic, 1, 0), (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(texel(*pic, 2, 0), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(texel(*pic, 3, 0), (Rgba{32, 0, 0, 32}));
  EXPECT_EQ(texel(*pic, 4, 0), (Rgba{5, 10, 15, 128}));
  EXPECT_EQ(texel(*pic, 5, 0), (Rgba{2, 0, 0, 64}));
  EXPECT_EQ(texel(*pic, 6, 0), (Rgba{0, 0, 0, 0}));

  // Without downscaling each texel is premultiplied on its own.
  auto small = image(4, 1);
  put(small, 4, 0, 0, {128, 1, 255, 128});  // 64.25, 0.502, 128
  put(small, 4, 1, 0, {1, 255, 9, 127});    // 0.498, 127, 4.48
  put(small, 4, 2, 0, {77, 0, 0, 0});
  auto p1 = deduv::pictureFromRgba8(small.data(), 4, 1, "");
  EXPECT_EQ(texel(*p1, 0, 0), (Rgba{64, 1, 128, 128}));
  EXPECT_EQ(texel(*p1, 1, 0), (Rgba{0, 127, 4, 127}));
  EXPECT_EQ(texel(*p1, 2, 0), (Rgba{0, 0, 0, 0}));
}

// Every colour at every alpha, one texel a block, against the premultiply
// written with doubles as the downscaling blocks round it.
TEST(PictureFromRgba8, EveryColourAndAlphaPremultipliesAsTheDoubleForm) {
  const int w = 256, h = 256;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int a = 0; a < h; ++a)
    for (int c = 0; c < w; ++c) put(px, w, c, a, {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ a), uint8_t(a)});
  auto pic = deduv::pictureFromRgba8(px.data(), w, h, "", false);
  ASSERT_EQ(pic->width, w);
  ASSERT_EQ(pic->height, h);
  auto byDoubles = [](int v, int a) {
    return uint8_t(std::lround(std::min(double(v * a) / (255.0 * 1.0), 255.0)));
  };
  int wrong = 0;
  for (int a = 0; a < h; ++a)
    for (int c = 0; c < w; ++c) {
      const Rgba want{byDoubles(c, a), byDoubles(255 - c, a), byDoubles(c ^ a, a), uint8_t(a)};
      if (texel(*pic, c, h - 1 - a) != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // Rows of alpha above 8 are content: the top 247 rows, every column.
  EXPECT_EQ(pic->contentU0, 0.0f);
  EXPECT_EQ(pic->contentU1, 1.0f);
  EXPECT_EQ(pic->contentV0, 0.0f);
  EXPECT_EQ(pic->contentV1, float(double(h - 9) / h));
}

TEST(PictureFromRgba8, RowsBottomUpAndContentBox) {
  // 10 x 10, opaque at columns 2..4 of the file's rows 1..3 (top first),
  // which are stored rows 6..8; a texel of alpha 8 does not count as content.
  const int n = 10;
  auto px = image(n, n);
  for (int y = 1; y <= 3; ++y)
    for (int x = 2; x <= 4; ++x) put(px, n, x, y, {255, 255, 255, 255});
  put(px, n, 9, 9, {8, 8, 8, 8});
  auto pic = deduv::pictureFromRgba8(px.data(), n, n, "");
  EXPECT_EQ(texel(*pic, 2, 8)[3], 255);  // file row 1
  EXPECT_EQ(texel(*pic, 2, 1)[3], 0);    // file row 8
  EXPECT_EQ(texel(*pic, 9, 0)[3], 8);    // file row 9 is the bottom row
  EXPECT_FLOAT_EQ(pic->contentU0, 0.2f);
  EXPECT_FLOAT_EQ(pic->contentU1, 0.5f);
  EXPECT_FLOAT_EQ(pic->contentV0, 0.6f);
  EXPECT_FLOAT_EQ(pic->contentV1, 0.9f);
  ASSERT_TRUE(pic->outline);
  EXPECT_EQ(pic->outline->valid, 1);

  // Downscaled: the top block row is the last stored row.
  auto tall = image(6144, 4);
  for (int x = 0; x < 6144; ++x) put(tall, 6144, x, 0, {0, 0, 0, 255});
  auto t = deduv::pictureFromRgba8(tall.data(), 6144, 4, "");
  ASSERT_EQ(t->height, 2);
  EXPECT_EQ(texel(*t, 0, 1)[3], 128);
  EXPECT_EQ(texel(*t, 0, 0)[3], 0);
  EXPECT_FLOAT_EQ(t->contentV0, 0.5f);
  EXPECT_FLOAT_EQ(t->contentV1, 1.0f);

  // Nothing above alpha 8: the whole picture is the box, and no outline.
  auto faint = image(5, 5, {8, 8, 8, 8});
  auto f = deduv::pictureFromRgba8(faint.data(), 5, 5, "");
  EXPECT_EQ(f->contentU0, 0.0f);
  EXPECT_EQ(f->contentU1, 1.0f);
  EXPECT_EQ(f->contentV0, 0.0f);
  EXPECT_EQ(f->contentV1, 1.0f);
  EXPECT_EQ(f->outline->valid, 0);
}

std::vector<void*> gEvicted, gFreed;
void recordEvict(std::atomic<void*>* slot) { gEvicted.push_back(slot->load()); }
void recordFree(void* p) { gFreed.push_back(p); }

TEST(DeviceRelease, CopiesGoToTheFirstInstalledHook) {
  struct Case {
    deduv::DeviceSlotHook evict;
    deduv::DeviceReleaseHook free;
    size_t evicted, freed;
  };
  const Case cases[] = {
      {recordEvict, recordFree, 1, 0},
      {nullptr, recordFree, 0, 1},
      {recordEvict, nullptr, 1, 0},
      {nullptr, nullptr, 0, 0},
  };
  void* const device = reinterpret_cast<void*>(uintptr_t(0x5000));
  for (const Case& c : cases) {
    deduv::setDeviceReleaseHooks(c.evict, c.free);
    for (int which = 0; which < 2; ++which) {
      gEvicted.clear();
      gFreed.clear();
      if (which == 0) {
        auto p = std::make_shared<deduv::Picture>();
        p->deviceCopy = device;
      } else {
        auto o = std::make_shared<deduv::Outline>();
        o->deviceField = device;
      }
      EXPECT_EQ(gEvicted.size(), c.evicted);
      EXPECT_EQ(gFreed.size(), c.freed);
      for (void* p : gEvicted) EXPECT_EQ(p, device);
      for (void* p : gFreed) EXPECT_EQ(p, device);
    }
    // Without a device copy nothing is handed over.
    gEvicted.clear();
    gFreed.clear();
    { deduv::Picture plain; }
    EXPECT_TRUE(gEvicted.empty() && gFreed.empty());
  }
  deduv::setDeviceReleaseHooks(nullptr, nullptr);
}

TEST(LoadPicture, DecodesAndAnswersFromTheCache) {
  TempDir dir;
  const fs::path file = dir.path() / "a.png";
  auto px = image(3, 2, {0, 0, 0, 0});
  put(px, 3, 0, 0, {255, 0, 0, 255});  // top left
  put(px, 3, 2, 1, {0, 0, 255, 51});   // bottom right: 255 * 51 / 255 = 51
  writeRgbaPng(file, 3, 2, px);

  std::string error = "left over";
  auto a = deduv::loadPicture(file.string(), &error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(a->width, 3);
  EXPECT_EQ(a->height, 2);
  EXPECT_EQ(a->source, file.string());
  EXPECT_EQ(texel(*a, 0, 1), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(texel(*a, 2, 0), (Rgba{0, 0, 51, 51}));

  error = "left over";
  auto again = deduv::loadPicture(file.string(), &error);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->id, a->id);
  EXPECT_EQ(error, "");

  // A different modification time alone reloads.
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(10));
  auto touched = deduv::loadPicture(file.string());
  ASSERT_TRUE(touched);
  EXPECT_NE(touched->id, a->id);

  // So does a different size, even when the time is put back.
  const auto when = fs::last_write_time(file);
  const auto oldSize = fs::file_size(file);
  writeRgbaPng(file, 4, 4, image(4, 4, {9, 9, 9, 255}));
  ASSERT_NE(fs::file_size(file), oldSize);
  fs::last_write_time(file, when);
  auto bigger = deduv::loadPicture(file.string());
  ASSERT_TRUE(bigger);
  EXPECT_EQ(bigger->width, 4);
  EXPECT_NE(bigger->id, touched->id);

  // An empty path is no file and leaves the error text alone.
  error = "kept";
  EXPECT_FALSE(deduv::loadPicture("", &error));
  EXPECT_EQ(error, "kept");
}

TEST(LoadPicture, FailuresAreTextedAndRemembered) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(deduv::loadPicture((dir.path() / "missing.png").string(), &error));
  EXPECT_EQ(error, "file not found");
  error.clear();
  EXPECT_FALSE(deduv::loadPicture((dir.path() / "missing.png").string(), &error));
  EXPECT_EQ(error, "file not found");

  // Garbage the size of a real picture file, so the file can later turn
  // into that picture without changing its size.
  const fs::path good = dir.path() / "good.png", bad = dir.path() / "bad.png";
  writeRgbaPng(good, 5, 5, image(5, 5, {1, 2, 3, 255}));
  const auto size = fs::file_size(good);
  deduv_test::writeBytes(bad, std::string(size, 'x'));
  const auto when = fs::last_write_time(bad);
  EXPECT_FALSE(deduv::loadPicture(bad.string(), &error));
  EXPECT_EQ(error, "not a PNG or JPEG file");
  const std::string first = error;

  fs::copy_file(good, bad, fs::copy_options::overwrite_existing);
  fs::last_write_time(bad, when);
  error.clear();
  EXPECT_FALSE(deduv::loadPicture(bad.string(), &error)) << "same size and time: the failure stands";
  EXPECT_EQ(error, first);

  fs::last_write_time(bad, when + std::chrono::seconds(3));
  EXPECT_TRUE(deduv::loadPicture(bad.string(), &error));
  EXPECT_EQ(error, "");
}

TEST(LoadPicture, RefusesPicturesOverThePixelBudget) {
  TempDir dir;
  struct Case {
    uint32_t w, h;
    const char* error;  // null: the size passes and the damaged rest fails the decode
  };
  const Case cases[] = {
      {8193, 8192, "picture too large: 8193x8192"},
      {100000, 1000, "picture too large: 100000x1000"},
      {5000, 16000, "picture too large: 5000x16000"},
      {8192, 8192, nullptr},
  };
  static_assert(deduv::kMaxPicturePixels == 8192 * 8192);
  for (const Case& c : cases) {
    const fs::path file = dir.path() / (std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    writeHeaderOnlyPng(file, c.w, c.h);
    for (int call = 0; call < 2; ++call) {
      std::string error;
      EXPECT_FALSE(deduv::loadPicture(file.string(), &error));
      if (c.error) {
        EXPECT_EQ(error, c.error);
      } else {
        EXPECT_EQ(error.rfind("damaged PNG: ", 0), 0u) << error;
      }
    }
  }
}

TEST(LoadPicture, CacheIsBoundedByBytesLeastRecentlyUsedOut) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back((dir.path() / ("p" + std::to_string(i) + ".png")).string());
    writeRgbaPng(files.back(), 8, 8, image(8, 8, {uint8_t(i), 0, 0, 255}));
  }
  const std::string &a = files[0], &b = files[1], &c = files[2];
  CacheLimit limit(2 * 8 * 8 * 4 + 100);  // two of these pictures

  const int64_t idA = deduv::loadPicture(a)->id;
  deduv::PicturePtr heldB = deduv::loadPicture(b);
  const int64_t idB = heldB->id;
  EXPECT_EQ(deduv::loadPicture(a)->id, idA);  // a is now the most recent
  const int64_t idC = deduv::loadPicture(c)->id;  // b goes

  EXPECT_EQ(heldB.use_count(), 1) << "the cache let go of b";
  EXPECT_EQ(heldB->id, idB);
  EXPECT_EQ(texel(*heldB, 0, 0), (Rgba{1, 0, 0, 255})) << "a held picture lives on";

  EXPECT_EQ(deduv::loadPicture(a)->id, idA);
  const int64_t idB2 = deduv::loadPicture(b)->id;  // reloaded; c goes
  EXPECT_NE(idB2, idB);
  EXPECT_EQ(deduv::loadPicture(a)->id, idA);
  EXPECT_EQ(deduv::loadPicture(b)->id, idB2);
  EXPECT_NE(deduv::loadPicture(c)->id, idC);

  // Lowering the bound evicts at once.
  deduv::setPictureCacheLimit(0);
  deduv::setPictureCacheLimit(1 << 20);
  EXPECT_NE(deduv::loadPicture(a)->id, idA);
}

TEST(LoadPicture, ConcurrentLoadsWithEvictions) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) {
    std::string name = "c";
    name += std::to_string(i);
    name += ".png";
    files.push_back((dir.path() / name).string());
    writeRgbaPng(files.back(), 4 + i, 4, image(4 + i, 4, {0, 0, 0, 255}));
  }
  CacheLimit limit(3 * 9 * 4 * 4);
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const int k = (t + i) % 6;
        std::string error;
        auto p = deduv::loadPicture(files[size_t(k)], &error);
        if (!p || p->width != 4 + k || !error.empty()) ++bad;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

// A texture load is the cached load's picture without the outline: the same
// size, bytes, content box and messages, whatever the file.
TEST(LoadTexturePicture, SamePictureAsLoadPictureWithoutTheOutline) {
  TempDir dir;
  struct Case {
    const char* name;
    int w, h;
    Rgba fill;
    bool corner;  // one odd texel at the top left
  };
  const Case cases[] = {
      {"one clear texel", 1, 1, {0, 0, 0, 0}, false},
      {"one opaque texel", 1, 1, {255, 255, 255, 255}, false},
      {"odd size, faint", 7, 3, {10, 200, 30, 1}, true},
      {"half alpha halves", 5, 6, {255, 127, 1, 128}, true},
      {"clear but one texel", 9, 9, {255, 255, 255, 0}, true},
      {"downscaled past 3072", 3073, 5, {40, 80, 120, 200}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto px = image(c.w, c.h, c.fill);
    if (c.corner) put(px, c.w, 0, 0, {1, 2, 3, 4});
    const fs::path file = dir.path() / (std::string(c.name) + ".png");
    writeRgbaPng(file, c.w, c.h, px);
    std::string error = "left over", textureError = "left over";
    const deduv::PicturePtr piece = deduv::loadPicture(file.string(), &error);
    const deduv::PicturePtr texture = deduv::loadTexturePicture(file.string(), &textureError);
    ASSERT_TRUE(piece && texture);
    EXPECT_EQ(textureError, error);
    EXPECT_EQ(texture->width, piece->width);
    EXPECT_EQ(texture->height, piece->height);
    EXPECT_EQ(texture->stride, piece->stride);
    EXPECT_EQ(texture->isFloat, piece->isFloat);
    ASSERT_EQ(texture->pixels.size(), piece->pixels.size());
    EXPECT_EQ(std::memcmp(texture->pixels.data(), piece->pixels.data(), piece->pixels.size()), 0);
    EXPECT_EQ(std::memcmp(&texture->contentU0, &piece->contentU0, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&texture->contentU1, &piece->contentU1, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&texture->contentV0, &piece->contentV0, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&texture->contentV1, &piece->contentV1, sizeof(float)), 0);
    EXPECT_EQ(texture->source, piece->source);
    EXPECT_NE(texture->id, piece->id);
    EXPECT_TRUE(piece->outline);
    EXPECT_FALSE(texture->outline);
    // Not from the cache: every load is a picture of its own.
    EXPECT_NE(deduv::loadTexturePicture(file.string()), texture);
  }

  // Failures: the same message as the cached load; an empty path leaves it alone.
  const fs::path garbage = dir.path() / "garbage.png", huge = dir.path() / "huge.png";
  deduv_test::writeBytes(garbage, std::string(100, 'x'));
  writeHeaderOnlyPng(huge, 100000, 1000);
  for (const fs::path& bad : {dir.path() / "missing.png", garbage, huge, dir.path()}) {
    SCOPED_TRACE(bad.string());
    std::string error, textureError = "left over";
    EXPECT_FALSE(deduv::loadPicture(bad.string(), &error));
    EXPECT_FALSE(deduv::loadTexturePicture(bad.string(), &textureError));
    EXPECT_EQ(textureError, error);
    EXPECT_FALSE(error.empty());
  }
  std::string kept = "kept";
  EXPECT_FALSE(deduv::loadTexturePicture("", &kept));
  EXPECT_EQ(kept, "kept");
}

}  // namespace

namespace {

// Users' pictures may be JPEG; what the bundle ships is read as PNG only, so
// a replaced resource file never reaches the JPEG decoder.
TEST(PictureKinds, UserPicturesTakeJpegBundledFilesArePngOnly) {
  TempDir dir;
  std::vector<uint8_t> rgb(16 * 16 * 3, 200);
  const fs::path jpeg = dir.path() / "photo.png";  // the name does not decide
  deduv_test::writeRgbJpeg(jpeg, 16, 16, rgb);
  deduv_test::writeRgbPng(dir.path() / "real.png", 16, 16, rgb);

  std::string error;
  const deduv::PicturePtr user = deduv::loadPicture(jpeg.string(), &error);
  ASSERT_TRUE(user) << error;
  EXPECT_EQ(user->width, 16);
  EXPECT_NEAR(user->pixels[0], 200, 2);

  deduv::SheetCache sheets;
  EXPECT_FALSE(sheets.load(jpeg.string()));
  EXPECT_TRUE(sheets.load((dir.path() / "real.png").string()));

  deduv::BitmapFont font;
  deduv_test::writeBytes(dir.path() / "f.txt", "font f em 12 ascent 10 descent 3 cap 8\n");
  const auto problems = deduv::loadBitmapFontFiles(font, jpeg.string(), (dir.path() / "f.txt").string());
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].find("not a PNG file"), std::string::npos) << problems[0];
  EXPECT_FALSE(font.valid);
  EXPECT_TRUE(deduv::loadBitmapFontFiles(font, (dir.path() / "real.png").string(), (dir.path() / "f.txt").string())
                  .empty());
  EXPECT_TRUE(font.valid);

  deduv::TileSlot slots[deduv::kTileCount];
  const auto fromFile = [&](const fs::path& file) {
    return [file](const std::string&, std::vector<unsigned char>& bytes) { return deduv::readTileFile(file, bytes); };
  };
  deduv::loadTile(dir.str(), 0, slots, fromFile(jpeg));
  EXPECT_TRUE(slots[0].texels.empty());
  deduv::loadTile(dir.str(), 0, slots, fromFile(dir.path() / "real.png"));
  EXPECT_EQ(slots[0].texels.size(), 16u * 16);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
