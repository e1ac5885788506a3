// The emoji files: strips cut into frames, the library's signature and
// folder, the World sprite sheets and numbered-frame folders, over fixture
// files written into a private Resources folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "assets/emoji_anim.h"
#include "assets/emoji_catalog.h"
#include "assets/emoji_frame_folder.h"
#include "assets/emoji_library.h"
#include "deduv/asset_root.h"
#include "fast_png.h"
#include "platform/clock.h"
#include "test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace em = deduv::emojis;
namespace fs = std::filesystem;

namespace {

// A picture whose cells are solid colours: cell k of `cells` has colour k.
std::vector<unsigned char> cellsPng(int cellW, int cellH, int columns, int rows, int count, int extraWidth = 0) {
  // extraWidth adds clear columns at the right, for strips whose width isn't a whole number of
  // cells.
  const int w = cellW * columns + extraWidth, h = cellH * rows;
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = (y / cellH) * columns + x / cellW;
      // Without the test on x, the extra columns would get numbers that belong to the next row:
      // with 2 columns, x / cellW is 2 there. Cells from count on stay clear as well.
      if (x >= cellW * columns || k >= count) continue;
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      // Red carries the cell number, which the tests read back to tell which cell was cut: 5 for
      // cell 0, 15 for cell 1, 135 for cell 13. It fits a byte up to cell 25.
      p[0] = uint8_t(10 * k + 5);
      p[1] = 100;
      p[2] = 200;
      p[3] = 255;
    }
  return resgen::encodePngFast(px.data(), w, h, 4);
}

void writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // can be read straight away.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The process's Resources folder: set once, as the bundle would be.
struct Fixture {
  TempDir dir;
  // library is only a path at this point. The folder appears when the install test writes
  // index.txt into it.
  fs::path resources, library;
  Fixture() {
    resources = dir.path / "Resources";
    library = dir.path / "library";
    fs::create_directories(resources / "tiles");
    const fs::path emojis = resources / "vellora-emojis-1.1.1";
    // wave and gone are listed without a strip file, so loading them fails until a test writes
    // one. pizza is outside Starter, so its strips are looked for in the library folder.
    writeText(emojis / "catalog.tsv",
              "gen\tsheet\tname\tn\tH\tA\tC\tlabel\n"
              "Starter\twave\tWave\t48\t0\t0\t8\tWave\n"
              "Starter\tpair\tPair\t4\t0\t0\t2\tPair\n"
              "Starter\ttwin\tTwin\t4\t0\t0\t2\tTwin\n"
              "Starter\tnarrow\tNarrow\t8\t0\t0\t8\tNarrow\n"
              "Starter\ttall\tTall\t8\t0\t0\t8\tTall\n"
              "Starter\tgone\tGone\t8\t0\t0\t8\tGone\n"
              "Food\tpizza\tPizza\t8\t0\t0\t8\tPizza\n");
    // pair: two strips of two frames; frame f has colour f % 2 of its strip,
    // told apart by the strip's blue.
    writeFile(emojis / "strips/pair_r0.png", cellsPng(768, 768, 2, 1, 2));
    // 100 columns wider than its two frames need; a strip may be too wide, but not too narrow.
    writeFile(emojis / "strips/pair_r1.png", cellsPng(768, 768, 2, 1, 2, 100));
    // twin: pair's strips again, read by one test alone so its cache counts
    // start cold whichever tests ran before it in this process.
    writeFile(emojis / "strips/twin_r0.png", cellsPng(768, 768, 2, 1, 2));
    writeFile(emojis / "strips/twin_r1.png", cellsPng(768, 768, 2, 1, 2, 100));
    // 7 * 768 + 767 is 6143, one column short of the 6144 that eight frames need.
    writeFile(emojis / "strips/narrow_r0.png", cellsPng(768, 768, 7, 1, 7, 767));
    // The width is right, but the strip is one row too high.
    writeFile(emojis / "strips/tall_r0.png", cellsPng(768, 769, 8, 1, 8));
    // The fields are name, frames, columns, cell width, cell height and frame rate. small promises
    // 24 frames, though its sheet below has cells for 12 only, and stopped has a rate that must be
    // refused.
    writeText(resources / "emoji/anim/index.txt",
              "# fixture\n"
              "grid 24 6 16 16 12\n"
              "small 24 6 16 16 12\n"
              "stopped 4 2 16 16 0\n");
    writeFile(resources / "emoji/anim/grid.png", cellsPng(16, 16, 6, 4, 24));
    writeFile(resources / "emoji/anim/small.png", cellsPng(16, 16, 6, 2, 12));
    // The root is the tiles folder, and the emoji folders are found beside it, under the same
    // Resources folder.
    deduv::setAssetRoot((resources / "tiles").string());
  }
};

// Built on the first call and shared by the whole process, so files that one test adds are there
// for the tests after it. A test that reads the bundled emoji must call this first, or the asset
// root is not yet set.
Fixture& fixture() {
  static Fixture f;
  return f;
}

TEST(EmojiStrips, FrameColumnStripAndClamping) {
  fixture();
  std::string error;
  auto f0 = em::emojiFrame("pair", 0, &error);
  ASSERT_TRUE(f0) << error;
  EXPECT_EQ(f0->width, 768);
  EXPECT_EQ(f0->height, 768);
  EXPECT_EQ(f0->source, "emoji:pair#0");
  EXPECT_EQ(f0->pixels[0], 5);  // colour of cell 0
  // Frame 3 is strip pair_r1, column 1.
  auto f3 = em::emojiFrame("pair", 3, &error);
  ASSERT_TRUE(f3) << error;
  // 3 / 2 is strip 1 and 3 % 2 is column 1, whose red is 15.
  EXPECT_EQ(f3->pixels[0], 15);
  EXPECT_EQ(f3->source, "emoji:pair#3");
  // Frame numbers outside 0 to 3 are clamped, and the source names the frame really used.
  EXPECT_EQ(em::emojiFrame("pair", -4)->source, "emoji:pair#0");
  EXPECT_EQ(em::emojiFrame("pair", 999)->source, "emoji:pair#3");
}

TEST(EmojiStrips, AFrameIsDecodedAndCutOnce) {
  fixture();
  // The counters run for the whole process, so only the differences between two readings mean
  // anything.
  const em::EmojiCacheStats before = em::emojiCacheStats();
  auto a = em::emojiFrame("twin", 1);
  auto b = em::emojiFrame("twin", 1);
  auto c = em::emojiFrame("twin", 0);  // same strip, another frame: cut, not decoded
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a.get(), b.get());
  const em::EmojiCacheStats after = em::emojiCacheStats();
  EXPECT_EQ(after.stripDecodes - before.stripDecodes, 1);
  // Three requests make two pictures: the second is answered with the first one's picture.
  EXPECT_EQ(after.picturesMade - before.picturesMade, 2);
}

TEST(EmojiStrips, FailuresSayWhatIsWrong) {
  fixture();
  const std::string strips = deduv::assetPath("vellora-emojis-1.1.1") + "strips/";
  std::string error;
  EXPECT_FALSE(em::emojiFrame("nope", 0, &error));
  EXPECT_EQ(error, "unknown emoji nope");
  EXPECT_FALSE(em::emojiFrame("gone", 2, &error));
  // With eight columns, frame 2 lies in strip 0, hence the _r0 in the path.
  EXPECT_EQ(error, "can't read " + strips + "gone_r0.png");
  EXPECT_FALSE(em::emojiFrame("narrow", 0, &error));
  // The size named is the one expected, 8 * 768 by 768, not the one found.
  EXPECT_EQ(error, "strip " + strips + "narrow_r0.png is not 6144x768");
  EXPECT_FALSE(em::emojiFrame("tall", 0, &error));
  EXPECT_EQ(error, "strip " + strips + "tall_r0.png is not 6144x768");
  // Nothing bad is cached: a repaired file is read on the next request.
  writeFile(fs::path(strips) / "gone_r0.png", cellsPng(768, 768, 8, 1, 8));
  EXPECT_TRUE(em::emojiFrame("gone", 2, &error)) << error;
}

TEST(EmojiLibrary, FolderAndStripPaths) {
  ::setenv("VELLORA_EMOJIS_LIBRARY", "D:\\E", 1);
  // A separator is added when the folder doesn't end in one, and it is a slash even after a
  // Windows path.
  EXPECT_EQ(em::emojiLibraryFolder(), "D:\\E/");
  EXPECT_EQ(em::emojiStripPath(em::emojiLibraryFolder(), "wave_r0"), "D:\\E/strips/wave_r0.png");
  ::setenv("VELLORA_EMOJIS_LIBRARY", "/opt/e/", 1);
  EXPECT_EQ(em::emojiLibraryFolder(), "/opt/e/");
  ::setenv("VELLORA_EMOJIS_LIBRARY", "", 1);
  // Set but empty means no library folder at all, while unset falls back to the system folder.
  EXPECT_EQ(em::emojiLibraryFolder(), "");
  ::unsetenv("VELLORA_EMOJIS_LIBRARY");
  EXPECT_EQ(em::emojiLibraryFolder(), "/usr/share/vellora/emojis/");
  // A folder that ends in a backslash gets backslashes in the rest of the path too.
  EXPECT_EQ(em::emojiStripPath("C:\\Lib\\", "wave_r0"), "C:\\Lib\\strips\\wave_r0.png");
}

TEST(EmojiLibrary, SignatureLine) {
  struct Case {
    const char* line;
    bool ok;
  };
  // The line must begin with the name, the format number 1 and a space, in exactly this case. The
  // version after it may be missing, and a carriage return left over from a CRLF file does no
  // harm.
  const Case cases[] = {
      {"vellora-emojis-library 1 1.2.0\r", true}, {"vellora-emojis-library 1 ", true},
      {"vellora-emojis-library 1", false},        {"Vellora-emojis-library 1 1.0", false},
      {"", false},                                {"vellora-emojis-library 2 1.0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(em::libraryIndexLineValid(c.line), c.ok) << c.line;
}

TEST(EmojiLibrary, InstallingAndRemovingIsNoticedWithinThreeSeconds) {
  Fixture& fx = fixture();
  // Nanoseconds. It is static so that the clock lambda can read it without a capture, and it moves
  // only when the test moves it.
  static int64_t now = 1'000'000'000'000;
  platform::setSteadyClockForTesting([] { return now; });
  ::setenv("VELLORA_EMOJIS_LIBRARY", fx.library.c_str(), 1);
  // This first look finds nothing, and that answer is kept for three seconds from now.
  EXPECT_FALSE(em::emojiLibraryInstalled());
  EXPECT_EQ(em::emojiLabel("pizza", 0), "Pizza -- Vellora Emojis Library not installed");
  writeText(fx.library / "index.txt", "vellora-emojis-library 1 1.0.0\r\nmore\n");
  now += 2'999'999'999;
  EXPECT_FALSE(em::emojiLibraryInstalled());  // too soon to look again
  // Exactly three seconds after the first look, the folder is looked at again.
  now += 1;
  EXPECT_TRUE(em::emojiLibraryInstalled());
  EXPECT_EQ(em::emojiLabel("pizza", 0), "Pizza");
  // An installed library without the strip: the error names the path.
  std::string error;
  EXPECT_FALSE(em::emojiFrame("pizza", 0, &error));
  EXPECT_EQ(error, "can't read " + fx.library.string() + "/strips/pizza_r0.png");
  fs::remove(fx.library / "index.txt");
  // Removal is noticed by the same rule, so the clock must move on a full three seconds.
  now += 3'000'000'000;
  EXPECT_FALSE(em::emojiLibraryInstalled());
  ::unsetenv("VELLORA_EMOJIS_LIBRARY");
  // Without this, later tests in the process would go on reading the stopped clock.
  platform::setSteadyClockForTesting(nullptr);
}

TEST(EmojiLibrary, AnotherLibraryFolderIsNotAnsweredFromTheCache) {
  Fixture& fx = fixture();
  const fs::path full = fx.dir.path / "library-full", empty = fx.dir.path / "library-empty";
  writeFile(full / "strips/pizza_r0.png", cellsPng(768, 768, 8, 1, 8));
  fs::create_directories(empty);
  std::string error;
  ::setenv("VELLORA_EMOJIS_LIBRARY", full.c_str(), 1);
  const deduv::PicturePtr shown = em::emojiFrame("pizza", 1, &error);
  ASSERT_TRUE(shown) << error;
  // Frame 1 comes from cell 1, so its red is 15.
  EXPECT_EQ(shown->pixels[0], 15);
  ::setenv("VELLORA_EMOJIS_LIBRARY", empty.c_str(), 1);
  // Same sheet and frame, but the folder in use has no strip. The picture cached from the full
  // folder must not hide that.
  EXPECT_FALSE(em::emojiFrame("pizza", 1, &error));
  EXPECT_EQ(error, "can't read " + empty.string() + "/strips/pizza_r0.png");
  ::setenv("VELLORA_EMOJIS_LIBRARY", full.c_str(), 1);
  // shown still holds the picture, so its address can't have been reused and equal pointers do
  // mean a cache hit.
  EXPECT_EQ(em::emojiFrame("pizza", 1).get(), shown.get());  // still cached for its own folder
  ::unsetenv("VELLORA_EMOJIS_LIBRARY");
}

TEST(EmojiAnim, IndexLines) {
  struct Case {
    const char* line;
    bool ok;
    int mode, hold;
    const char* reason;  // part of the refusal text
  };
  // The mode comes out as 1 for looping, 2 for hold and 3 for once. The hold frame is clamped to
  // the sheet: 30 of 24 frames becomes 23, and -3 becomes 0. once without a number stays at mode
  // 1, and so does HOLD in capitals, although its number is still read.
  const Case cases[] = {
      {"wave 24 6 128 128 12", true, 1, 0, ""},
      {"wave 24 6 128 128 12 hold 30", true, 2, 23, ""},
      {"wave 24 6 128 128 12 hold -3", true, 2, 0, ""},
      {"wave 24 6 128 128 12 once 4", true, 3, 4, ""},
      {"wave 24 6 128 128 12 once", true, 1, 0, ""},
      {"wave 24 6 128 128 12 HOLD 5", true, 1, 5, ""},
      {"wave 24 6 128 128", false, 0, 0, "needs frames"},
      {"wave 0 6 128 128 12", false, 0, 0, "at least 1"},
      {"wave 24 0 128 128 12", false, 0, 0, "at least 1"},
      {"wave 24 6 128 128 0", false, 0, 0, "frame rate"},
      {"wave 24 6 128 128 -12", false, 0, 0, "frame rate"},
      {"wave 24 6 128 128 nan", false, 0, 0, "needs frames"},
      {"wave 2000000000 6 128 128 12", false, 0, 0, "too many"},
      {"wave 24 6 100000 128 12", false, 0, 0, "cell larger"},
      {"# wave 24 6 128 128 12", false, 0, 0, nullptr},
      {"   ", false, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    std::string name, reason;
    em::EmojiAnimInfo info;
    ASSERT_EQ(em::parseEmojiAnimLine(c.line, name, info, &reason), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(name, "wave");
      EXPECT_EQ(info.mode, c.mode) << c.line;
      EXPECT_EQ(info.hold, c.hold) << c.line;
    } else if (c.reason) {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.line << ": " << reason;
    } else {
      // Comments and blank lines are refused without a reason, so they don't turn up as problems.
      EXPECT_TRUE(reason.empty()) << c.line;
    }
  }
}

TEST(EmojiAnim, FramesAreCutFromTheirCellsOncePerRequest) {
  fixture();
  em::EmojiAnimInfo info;
  ASSERT_TRUE(em::emojiAnimInfo("grid", info));
  EXPECT_EQ(info.frames, 24);
  EXPECT_FALSE(em::emojiAnimInfo("stopped", info));  // a frame rate of 0 is refused
  const auto problems = em::emojiAnimProblems();
  // Only stopped is listed. That small's sheet is too short shows up later, when a frame outside
  // it is asked for.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("stopped: frame rate must be above 0"), std::string::npos);

  const int64_t decodes = em::emojiAnimDecodes();
  // One picture comes back for each number asked, in the same order. The two 3s share a picture,
  // and 40 is clamped to 23, the last frame.
  const auto pics = em::emojiAnimFrames("grid", 0, {3, 3, 40, 13});
  ASSERT_EQ(pics.size(), 4u);
  EXPECT_EQ(pics[0].get(), pics[1].get());
  EXPECT_EQ(pics[2]->source, "emoji:grid#23");
  EXPECT_EQ(pics[3]->pixels.back() /* alpha */, 255);
  // 13 is 2 * 6 + 1, and the red of cell 13 is 135.
  EXPECT_EQ(pics[3]->pixels[0], 135);  // frame 13: column 1, row 2
  EXPECT_EQ(em::emojiAnimFrames("grid", 0, {3, 3, 40, 13}), pics);
  // The repeated request was answered from the cache, so the sheet was decoded once.
  EXPECT_EQ(em::emojiAnimDecodes() - decodes, 1);
  const auto smaller = em::emojiAnimFrames("grid", 8, {3});
  ASSERT_EQ(smaller.size(), 1u);
  EXPECT_EQ(smaller[0]->width, 8);
  // Another size is a separate request and decodes the sheet again.
  EXPECT_EQ(em::emojiAnimDecodes() - decodes, 2);

  // The sheet holds only two rows: frame 20 lies outside it.
  EXPECT_TRUE(em::emojiAnimFrames("small", 0, {20}).empty());
  EXPECT_EQ(em::emojiAnimFrames("small", 0, {5}).size(), 1u);
  EXPECT_TRUE(em::emojiAnimFrames("missing", 0, {0}).empty());
  EXPECT_TRUE(em::emojiAnimFrames("grid", 0, {}).empty());
}

TEST(FrameFolders, FrameNumbers) {
  struct Case {
    const char* name;
    bool ok;
    int number;
  };
  // The last run of digits counts, so take2_0005 is 5. The extension matches in either case, names
  // that begin with a dot are refused, and a number too big for 32 bits becomes INT32_MAX.
  const Case cases[] = {
      {"0001.png", true, 1},  {"shot12.png", true, 12},     {"take2_0005.png", true, 5},
      {"0007_final.png", true, 7}, {"0002.PNG", true, 2},   {".png", false, 0},
      {"._0001.png", false, 0},    {"frame.png", false, 0}, {"0001.jpg", false, 0},
      {"99999999999999.png", true, INT32_MAX},
  };
  for (const Case& c : cases) {
    int32_t n = -1;
    EXPECT_EQ(deduv::frameNumber(c.name, n), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(n, c.number) << c.name;
    }
  }
}

TEST(FrameFolders, OrderingSizesAndRefresh) {
  TempDir dir;
  const fs::path f = dir.path / "frames";
  EXPECT_EQ(deduv::listFrameFolder(f.string())->error, "the folder isn't there");
  writeFile(f / "0003.png", cellsPng(4, 4, 1, 1, 1));
  writeFile(f / "0001.png", cellsPng(4, 4, 1, 1, 1));
  writeFile(f / "0002.PNG", cellsPng(8, 8, 1, 1, 1));
  writeText(f / "notes.txt", "x");
  // A folder with a frame's name must not be listed as a frame.
  fs::create_directories(f / "0004.png");
  writeFile(f / "b10.png", cellsPng(4, 4, 1, 1, 1));
  writeFile(f / "a10.png", cellsPng(4, 4, 1, 1, 1));
  // A missing folder is listed again once it exists.
  auto listed = deduv::listFrameFolder(f.string());
  ASSERT_EQ(listed->frames.size(), 5u);
  EXPECT_EQ(listed->error, "");
  // Sorted by number first; a10 and b10 share the number 10 and fall back to path order.
  const std::vector<std::string> names = {"0001.png", "0002.PNG", "0003.png", "a10.png", "b10.png"};
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(fs::path(listed->frames[i]).filename(), names[i]);
  // The listing takes its size from the first frame, 0001.png, although 0002.PNG is 8x8.
  EXPECT_EQ(listed->width, 4);
  EXPECT_EQ(listed->height, 4);
  EXPECT_EQ(deduv::listFrameFolder(f.string()).get(), listed.get());  // unchanged folder: the same listing

  // The larger second frame comes at the first frame's size; indices clamp.
  auto second = deduv::frameFolderFrame(f.string(), 1, 0, 8);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width, 4);
  // The arguments after the folder are the index, the size limit (0 for none) and how many
  // pictures to keep.
  EXPECT_EQ(deduv::frameFolderFrame(f.string(), -5, 0, 8)->source, listed->frames[0]);
  EXPECT_EQ(deduv::frameFolderFrame(f.string(), 99, 0, 8)->source, listed->frames[4]);
  EXPECT_EQ(deduv::frameFolderFrame(f.string(), 1, 0, 8).get(), second.get());
  EXPECT_NE(deduv::frameFolderFrame(f.string(), 1, 2, 8).get(), second.get());  // another size

  // A new file changes the folder's time: the next listing sees it.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
  ::utimensat(AT_FDCWD, f.c_str(), times, 0);  // make sure the time differs
  writeFile(f / "1.png", cellsPng(4, 4, 1, 1, 1));
  auto relisted = deduv::listFrameFolder(f.string());
  EXPECT_EQ(relisted->frames.size(), 6u);
  EXPECT_EQ(fs::path(relisted->frames[0]).filename(), "0001.png");  // 0001 and 1 share a number: path order
  EXPECT_EQ(fs::path(relisted->frames[1]).filename(), "1.png");

  TempDir empty;
  EXPECT_EQ(deduv::listFrameFolder(empty.path.string())->error,
            "no numbered PNG frames in it (0001.png, 0002.png, ...)");
}

TEST(FrameFolders, KeepBoundsTheCachedPictures) {
  TempDir dir;
  const fs::path f = dir.path / "frames";
  for (int i = 1; i <= 10; ++i) writeFile(f / (std::to_string(i) + ".png"), cellsPng(4, 4, 1, 1, 1));
  std::vector<deduv::PicturePtr> first;
  // first keeps all ten pictures alive, so a picture made again later can't land at an old address
  // and pass for a cached one.
  for (int i = 0; i < 10; ++i) first.push_back(deduv::frameFolderFrame(f.string(), i, 0, 8));
  // With 8 kept, indices 2 to 9 are still cached. They are checked before index 0, because making
  // that one again would push another out.
  for (int i = 9; i >= 2; --i) EXPECT_EQ(deduv::frameFolderFrame(f.string(), i, 0, 8).get(), first[size_t(i)].get());
  EXPECT_NE(deduv::frameFolderFrame(f.string(), 0, 0, 8).get(), first[0].get());
  // keep 0 on new pictures (another size): only the last one stays.
  auto a = deduv::frameFolderFrame(f.string(), 3, 2, 0);
  auto b = deduv::frameFolderFrame(f.string(), 4, 2, 0);
  // Asked before frame 3, since loading that with keep 0 would drop this one.
  EXPECT_EQ(deduv::frameFolderFrame(f.string(), 4, 2, 0).get(), b.get());
  EXPECT_NE(deduv::frameFolderFrame(f.string(), 3, 2, 0).get(), a.get());
}

TEST(EmojiStrips, ManyThreadsShareOneFrame) {
  fixture();
  std::vector<std::thread> threads;
  std::array<deduv::PicturePtr, 8> got;
  // Each thread fills its own slot, so got needs no lock, and it is read only after the joins.
  // wave has no strip file, so its request fails and the thread goes on to pair, which mixes
  // failing and working loads.
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] { got[i] = em::emojiFrame("wave", 0) ? nullptr : em::emojiFrame("pair", 2); });
  for (std::thread& t : threads) t.join();
  // All eight must hold the very same picture, not equal copies.
  for (const auto& p : got) EXPECT_EQ(p.get(), got[0].get());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
