// Frame folders as video layers read them: the listing (byte order, the
// cap, what is no frame), frames decoded only when asked for and kept in a
// cache bounded in bytes, threads asking at once, and a long clip of large
// frames checked and rendered by the tool in bounded memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "film/document/film_cache.h"
#include "film/document/film_options.h"
#include "film/document/frame_folder.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film_pictures.h"
#include "limited_run.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using filmtest::ScratchFolder;
using filmtest::writePng;

std::string nameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::vector<std::string> names(const sl::FrameFolder& frames) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < frames.size(); ++i) out.push_back(nameOf(frames.path(i)));
  return out;
}

// A PNG whose header reads but whose pixels are cut off.
void writeCutPng(const std::string& path, int w, int h) {
  const std::string whole = path + ".whole";
  writePng(whole, w, h, filmtest::opaqueGrey);
  fs::copy_file(whole, path, fs::copy_options::overwrite_existing);
  fs::resize_file(path, 60);
  fs::remove(whole);
}

// Empties the frame cache, so a test sees only what it decodes itself.
struct EmptyFrameCache {
  std::size_t budget = sl::setFrameCacheBudget(0);
  EmptyFrameCache() { sl::setFrameCacheBudget(budget); }
  ~EmptyFrameCache() { sl::setFrameCacheBudget(budget); }
};

TEST(FrameFolder, FramesInByteOrderOfTheirPaths) {
  ScratchFolder dir;
  for (const char* name : {"frame10.png", "frame2.png", "FRAME3.JPG", ".png", "clip.jpeg"})
    writePng(dir / name, std::string(name) == "FRAME3.JPG" ? 3 : 2, 2, filmtest::opaqueGrey);  // a PNG named .JPG decodes by its bytes
  std::ofstream(dir / "notes.txt") << "x";
  fs::create_directory(dir / "sub.png");
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  const auto frames = sl::scanImageFolder(dir.path);
  ASSERT_TRUE(frames);
  // ".png" alone, the text, the folder and the pipe are no frames; upper case sorts first.
  EXPECT_EQ(names(*frames), (std::vector<std::string>{"FRAME3.JPG", "clip.jpeg", "frame10.png", "frame2.png"}));
  ASSERT_TRUE(frames->frame(0));
  EXPECT_EQ(frames->frame(0)->width, 3);
  EXPECT_EQ(frames->frame(3)->width, 2);
  EXPECT_FALSE(frames->frame(4)) << "past the last frame";
}

// Listing reads headers only: of 700 frames, 600 are kept and one decoded.
TEST(FrameFolder, AtMostSixHundredFramesAndOnlyTheFirstDecoded) {
  ScratchFolder dir;
  writePng(dir / "0000.png", 3, 2, filmtest::opaqueGrey);
  for (int i = 1; i < 700; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.png", i);
    fs::create_hard_link(dir / "0000.png", dir / name);
  }
  const EmptyFrameCache empty;
  const auto frames = sl::scanImageFolder(dir.path);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 600u);
  EXPECT_EQ(nameOf(frames->path(599)), "0599.png");
  EXPECT_EQ(sl::frameCacheBytes(), 3u * 2 * 4);
  ASSERT_TRUE(frames->frame(599));
  EXPECT_EQ(sl::frameCacheBytes(), 2u * 3 * 2 * 4);
}

// Frames whose header can't be read are left out when listing; a frame
// whose pixels are damaged is found when it is decoded: left out at the
// front (the first frame gives the layer its size), shown as nothing later.
TEST(FrameFolder, BrokenFrames) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // "cut": header only; "text": no picture
    std::vector<std::string> listed;
    std::vector<bool> decodes;
  } cases[] = {
      {"an empty folder", {}, {}, {}},
      {"no picture at all", {"0001.png text"}, {}, {}},
      {"no frame decodes", {"0001.png cut", "0002.png cut"}, {}, {}},
      {"a bad header is left out", {"0001.png", "0002.png text", "0003.png"}, {"0001.png", "0003.png"}, {true, true}},
      {"damaged first frames are left out",
       {"0001.png cut", "0002.png text", "0003.png cut", "0004.png", "0005.png"},
       {"0004.png", "0005.png"},
       {true, true}},
      {"a damaged later frame stays, as nothing",
       {"0001.png", "0002.png cut", "0003.png"},
       {"0001.png", "0002.png", "0003.png"},
       {true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    for (const std::string& f : c.files) {
      const std::string name = f.substr(0, f.find(' '));
      if (f.ends_with(" cut")) {
        writeCutPng(dir / name, 4, 4);
      } else if (f.ends_with(" text")) {
        std::ofstream(dir / name) << "no picture";
      } else {
        writePng(dir / name, 4, 4, filmtest::opaqueGrey);
      }
    }
    const auto frames = sl::scanImageFolder(dir.path);
    ASSERT_EQ(bool(frames), !c.listed.empty());
    if (!frames) continue;
    EXPECT_EQ(names(*frames), c.listed);
    for (std::size_t i = 0; i < c.decodes.size(); ++i) EXPECT_EQ(bool(frames->frame(i)), c.decodes[i]) << i;
  }
  ScratchFolder dir;
  EXPECT_FALSE(sl::scanImageFolder(dir / "missing"));
}

TEST(FrameFolder, CachedUntilTheFileChangesAndWithinItsBudget) {
  ScratchFolder dir;
  for (int i = 0; i < 6; ++i) writePng(dir / ("000" + std::to_string(i) + ".png"), 64, 64, filmtest::opaqueGrey);
  const auto frames = sl::scanImageFolder(dir.path);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 6u);
  const auto first = frames->frame(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(frames->frame(1), first);
  // Saved again at another size: a new picture; gone: nothing.
  writePng(dir / "0001.png", 32, 16, filmtest::opaqueGrey);
  const auto second = frames->frame(1);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->width, 32);
  fs::remove(dir / "0001.png");
  EXPECT_FALSE(frames->frame(1));

  // Three frames' worth: walking the clip keeps at most three, the newest
  // stays, and a frame still held outlives its entry.
  const std::size_t frameBytes = 64 * 64 * 4;
  const std::size_t before = sl::setFrameCacheBudget(3 * frameBytes);
  const auto held = frames->frame(0);
  for (std::size_t i : {2u, 3u, 4u, 5u, 0u, 2u}) {
    ASSERT_TRUE(frames->frame(i)) << i;
    EXPECT_LE(sl::frameCacheBytes(), 3 * frameBytes) << i;
  }
  const auto newest = frames->frame(2);
  EXPECT_EQ(frames->frame(2), newest);
  EXPECT_EQ(held->width, 64);
  sl::setFrameCacheBudget(before);
}

// Frames held in memory (a film made in code) are handed out as they are.
TEST(FrameFolder, FramesHeldInMemory) {
  sl::ImageFrames pictures;
  for (int i = 0; i < 3; ++i) pictures.push_back(std::make_shared<const sl::ImageRGBA>(filmtest::picture(i + 1, 1, filmtest::opaqueGrey)));
  const sl::FrameFolder frames(pictures);
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(frames.frame(i), pictures[i]);
    EXPECT_EQ(frames.path(i), "");
  }
  EXPECT_FALSE(frames.frame(3));
}

// Threads that miss on the same frame at once decode it once: they all get
// the one picture.
TEST(FrameFolder, ThreadsAskingAtOnceShareOneDecode) {
  ScratchFolder dir;
  for (int i = 0; i < 4; ++i) writePng(dir / ("000" + std::to_string(i) + ".png"), 200 + i, 150, filmtest::opaqueGrey);
  const auto frames = sl::scanImageFolder(dir.path);
  ASSERT_TRUE(frames);
  for (int round = 0; round < 5; ++round) {
    const EmptyFrameCache empty;
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<const sl::ImageRGBA>> got(8 * 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        ++ready;
        while (ready.load() < 8) std::this_thread::yield();
        for (int k = 0; k < 4; ++k) {
          const int i = (t + k) % 4;
          got[std::size_t(t * 4 + i)] = frames->frame(std::size_t(i));
        }
      });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
      std::set<const sl::ImageRGBA*> distinct;
      for (int t = 0; t < 8; ++t) distinct.insert(got[std::size_t(t * 4 + i)].get());
      ASSERT_EQ(distinct.size(), 1u) << "frame " << i << ", round " << round;
      ASSERT_TRUE(*distinct.begin());
      EXPECT_EQ((*distinct.begin())->width, 200 + i);
    }
  }
}

// The picture op of each frame of a film with a video layer.
int shownFrameWidth(const sl::World& film, int frame) {
  sl::FilmLook look;
  sl::DrawList list;
  sl::renderFilmFrame(film, frame / film.fps, 320, 180, &look, list);
  for (const sl::DrawOp& op : list.ops)
    if (op.paint == sl::kPaintPicture) return op.picture ? op.picture->width : 0;
  return -1;
}

// Eight threads composing frames of one video film, with a cache too small
// for the clip, show each film frame's own video frame.
TEST(FrameFolder, FramesInFlightShowTheirOwnFrame) {
  ScratchFolder dir;
  fs::create_directory(dir / "clip");
  constexpr int kClip = 12;
  for (int i = 0; i < kClip; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "clip/%04d.png", i);
    writePng(dir / name, 40 + i, 30, filmtest::opaqueGrey);  // the width tells the frame
  }
  std::ofstream(dir / "world.json")
      << R"({"format": "storyloom/1", "meta": {"size": [320, 180], "duration": 3},
             "layers": [{"id": "v", "video": "clip", "fps": 12, "at": [160, 90], "size": 100}]})";
  const auto film = sl::loadWorldCached(dir / "world.json", "", nullptr);
  ASSERT_TRUE(film->errors.empty()) << film->errors[0];
  constexpr int kFrames = 48;  // two passes of the clip at 24 film frames a second
  std::vector<int> want(kFrames);
  for (int f = 0; f < kFrames; ++f) want[std::size_t(f)] = 40 + (f / 2) % kClip;
  const std::size_t before = sl::setFrameCacheBudget(3 * 51 * 30 * 4);
  std::vector<std::vector<int>> seen(8, std::vector<int>(kFrames));
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (int i = 0; i < kFrames; ++i) {
        const int f = (i + k * 7) % kFrames;
        seen[std::size_t(k)][std::size_t(f)] = shownFrameWidth(*film, f);
      }
    });
  for (std::thread& t : threads) t.join();
  sl::setFrameCacheBudget(before);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(seen[std::size_t(k)], want) << "thread " << k;
}

// 600 frames of 1280 x 1280 (hard links of one file): the film checks and a
// 1080p frame renders, each in under 512 MB; the frame shows the video.
TEST(FrameFolder, LongClipOfLargeFramesInBoundedMemory) {
  constexpr std::size_t kLimit = std::size_t(512) << 20;
  ScratchFolder dir;
  fs::create_directory(dir / "clip");
  writePng(dir / "clip/0000.png", 1280, 1280, [](int x, int y, std::uint8_t* px) {
    const bool in = (x - 640) * (x - 640) + (y - 640) * (y - 640) < 560 * 560;
    px[0] = in ? 210 : 0, px[1] = in ? 40 : 0, px[2] = in ? 30 : 0, px[3] = in ? 255 : 0;
  });
  for (int i = 1; i < 600; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "clip/%04d.png", i);
    fs::create_hard_link(dir / "clip/0000.png", dir / name);
  }
  std::ofstream(dir / "world.json") << R"({"format": "storyloom/1", "meta": {"duration": 30},
    "layers": [{"id": "v", "video": "clip", "at": [960, 540], "size": 800}]})";
  const std::string film = dir / "world.json";
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"check", {"check", film}},
      {"one frame", {"render", film, "--time", "12.5", "--out", dir / "frame.png"}},
      {"frames on two threads", {"render", film, "--frames", "100-107", "--jobs", "2", "--out", dir / "f#.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, c.args, kLimit, dir / "run");
    EXPECT_EQ(r.code, 0) << r.err;
    // Sanitizers' shadow memory swells the resident size; only the outcome counts there.
    if (filmtest::kAddressLimit) {
      EXPECT_LT(r.peakKb, long(kLimit / 1024));
    }
    std::printf("%s: peak %ld MB\n", c.what, r.peakKb / 1024);
  }
  codec::Decoded frame;
  std::string error;
  ASSERT_TRUE(codec::decodeFile(dir / "frame.png", codec::DecodeOptions{}, &frame, &error)) << error;
  ASSERT_EQ(frame.width, 1920);
  ASSERT_EQ(frame.height, 1080);
  const std::uint8_t* centre = &frame.pixels[(std::size_t(540) * 1920 + 960) * 4];
  EXPECT_GT(centre[0], 150);
  EXPECT_LT(centre[1], 90);
  const std::uint8_t* corner = &frame.pixels[(std::size_t(20) * 1920 + 20) * 4];
  EXPECT_GT(corner[2], 150) << "the background around the video";
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
