// Chapter transition tables and the loading of their frame pictures and textures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <latch>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "deduv/transition_textures.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

namespace {

// Size of a full frame and of the textures. The displacement map is square, kW on each side.
constexpr int kW = 1920, kH = 1080;

// PNG with stored (uncompressed) deflate blocks: these frames are big, and
// compressing them would cost more than the tests themselves.
std::uint32_t crc32(const std::string& bytes) {
  // The CRC-32 that PNG uses, low bit first. Subtracting the low bit from zero gives a mask of all
  // ones or all zeros, so the polynomial is applied without a branch.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : bytes) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::string& out, std::uint32_t v) {
  // PNG numbers are big-endian: 1920 is written as 00 00 07 80.
  for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) {
  // The length counts the data alone, while the checksum also covers the four type letters. An
  // empty IEND therefore has length 0 but still carries a checksum.
  put32(out, std::uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, crc32(body));
}

void writePng(const fs::path& file, int w, int h, int comp, const std::vector<std::uint8_t>& px) {
  std::string raw;
  // Each row takes one byte more than its texels, for the filter type that PNG puts in front of
  // it.
  raw.reserve(std::size_t(w * comp + 1) * h);
  for (int y = 0; y < h; ++y) {
    // Filter type 0 leaves the row's bytes as they are.
    raw.push_back(0);
    raw.append(reinterpret_cast<const char*>(px.data()) + std::size_t(y) * w * comp, std::size_t(w) * comp);
  }
  std::string z = "\x78\x01";
  // Adler-32 of the unpacked bytes, filter bytes included; zlib wants it after the last block,
  // with b in the high half.
  std::uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes. A four-channel frame has 7681 * 1080 = 8295480 raw
  // bytes and so takes 127 blocks.
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // The block header: 1 marks the last block, and the zero type bits mean stored. A stream
    // without a marked last block would not end properly.
    z.push_back(at + n == raw.size() ? 1 : 0);
    // Unlike the PNG fields around it, the length is little-endian here, followed by its bitwise
    // complement as a check.
    z.push_back(char(n & 0xFF));
    z.push_back(char(n >> 8));
    z.push_back(char(~n & 0xFF));
    z.push_back(char((~n >> 8) & 0xFF));
    z.append(raw, at, n);
  }
  put32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, std::uint32_t(w));
  put32(ihdr, std::uint32_t(h));
  // Indexed by channel count: 1 is grey, 2 grey with alpha, 3 RGB and 4 RGBA. Entry 0 only fills
  // the place of a count that does not occur.
  const char types[5] = {0, 0, 4, 2, 6};
  // Built from a list of characters, since a string literal would end at the first zero byte. The
  // 8 is the bit depth.
  ihdr += std::string{8, types[comp], 0, 0, 0};
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  fs::create_directories(file.parent_path());
  deduv_test::writeBytes(file, png);
}

// File contents, top row first as in the files.
std::uint8_t matteValue(int x, int y, int c) { return std::uint8_t((x * x + 3 * y + 85 * c) & 255); }
// Stays within 150..249, so the tint is never zero and the value never wraps.
std::uint8_t textureValue(int x, int y, int c) { return std::uint8_t(150 + ((x + 2 * y + 31 * c) % 100)); }
std::uint8_t mapValue(int x, int y) { return std::uint8_t((x / 3 + y) & 255); }

// The sheet: opaque texels only in columns 300..339, rows 100..199.
constexpr int kBoxX0 = 300, kBoxX1 = 339, kBoxY0 = 100, kBoxY1 = 199;
// Inside the box alpha runs from 1 to 255 and is never 0, so the box is exactly the smallest
// rectangle around the visible texels and the expected crop is known.
std::uint8_t sheetAlpha(int x, int y) {
  const bool in = x >= kBoxX0 && x <= kBoxX1 && y >= kBoxY0 && y <= kBoxY1;
  return in ? std::uint8_t(1 + (x * 7 + y) % 255) : 0;
}
std::uint8_t sheetColour(int x, int y, int c) { return std::uint8_t(100 + (x + 5 * y + 40 * c) % 156); }

std::vector<std::uint8_t> image(int w, int h, int comp, std::uint8_t (*at)(int, int, int)) {
  // Channels lie interleaved, row after row from the top, as writePng expects them.
  std::vector<std::uint8_t> px(std::size_t(w) * h * comp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < comp; ++c) px[(std::size_t(y) * w + x) * comp + c] = at(x, y, c);
  return px;
}

std::uint8_t sheetTexel(int x, int y, int c) { return c == 3 ? sheetAlpha(x, y) : sheetColour(x, y, c); }
// The colour is 200 although alpha is 0, so a loader that judged emptiness by colour would not see
// this sheet as clear.
std::uint8_t clearTexel(int x, int y, int c) { return c == 3 ? 0 : 200; }
std::uint8_t mapTexel(int x, int y, int) { return mapValue(x, y); }

// Replaces `to` with a new link to `from`: files here are shared by links, so
// writing through one would change every copy.
void linkOver(const fs::path& from, const fs::path& to) {
  // A hard link cannot be made over an existing name, so the old one goes first. Removing a name
  // that does not exist is no error.
  fs::remove(to);
  fs::create_hard_link(from, to);
}

// A Resources folder with the files of the curtain and the centre punch.
// Each distinct picture is encoded once and linked: uncompressed frames are
// 8 MB each, and every test process makes its own folder.
class Bundle {
public:
  Bundle() {
    const fs::path t = transitions();
    writePng(t / "tex/deduv_texture2.png", kW, kH, 3, image(kW, kH, 3, textureValue));
    // Both textures start out as the same file. A test that must tell them apart has to replace
    // one of them first.
    linkOver(t / "tex/deduv_texture2.png", t / "tex/center_texture.png");
    writePng(t / "tex/deduv_texture2_relief.png", kW, kH, 3, image(kW, kH, 3, matteValue));
    writePng(t / "maps_l4c/displace2.png", kW, kW, 1, image(kW, kW, 1, mapTexel));
    writePng(scratch() / "sheet.png", kW, kH, 4, image(kW, kH, 4, sheetTexel));
    writePng(scratch() / "matte.png", kW, kH, 4, image(kW, kH, 4, matteValue));
    writePng(scratch() / "clear.png", kW, kH, 4, image(kW, kH, 4, clearTexel));
    // One row too many, for the tests of wrong sizes.
    writePng(scratch() / "tall.png", kW, kH + 1, 4, std::vector<std::uint8_t>(std::size_t(kW) * (kH + 1) * 4, 255));
    // Comes after the scratch pictures, because the frames are links to them.
    writeFrames("curtain", 6);
    writeFrames("center", 8);
  }
  // Nothing creates the tiles folder itself. The loader takes this path as its root and finds the
  // transitions folder beside it.
  std::string root() const { return (dir_.path() / "Resources/tiles").string(); }
  fs::path transitions() const { return dir_.path() / "Resources/transitions"; }
  fs::path scratch() const { return dir_.path() / "scratch"; }
  fs::path frame(const std::string& folder, int k, const char* part) const {
    char name[64];
    // Frames count from 1 with two digits, as in curtain_p03_mattes.png.
    std::snprintf(name, sizeof name, "%s_p%02d_%s.png", folder.c_str(), k, part);
    return transitions() / folder / name;
  }
  void put(const char* scratchName, const fs::path& to) const { linkOver(scratch() / scratchName, to); }

private:
  void writeFrames(const std::string& folder, int count) const {
    // Linking does not create folders, so the frame folder must exist before the first link.
    fs::create_directories(transitions() / folder);
    for (int k = 1; k <= count; ++k) {
      put("sheet.png", frame(folder, k, "deduv"));
      put("matte.png", frame(folder, k, "mattes"));
    }
  }
  deduv_test::TempDir dir_;
};

class TransitionLoad : public ::testing::Test {
protected:
  // Built once for the whole suite, because writing the full-size pictures is the slow part; each
  // test then only links to them.
  static void SetUpTestSuite() { bundle_ = new Bundle(); }
  static void TearDownTestSuite() {
    delete bundle_;
    bundle_ = nullptr;
  }
  // A private copy to break: links to the same files, which `put` and
  // `remove` replace rather than change.
  void SetUp() override {
    // Copies the Resources folder but not scratch, so put still takes its pictures from the shared
    // bundle.
    fs::copy(bundle_->transitions().parent_path(), fs::path(copy_.str()) / "Resources",
             fs::copy_options::recursive | fs::copy_options::create_hard_links);
  }
  std::string root() const { return copy_.str() + "/Resources/tiles"; }
  fs::path transitions() const { return fs::path(copy_.str()) / "Resources/transitions"; }
  fs::path frame(const std::string& folder, int k, const char* part) const {
    // Takes the bundle's path for the frame, cuts it down to the part below its transitions folder
    // and hangs that under this test's copy.
    return transitions() / bundle_->frame(folder, k, part).lexically_relative(bundle_->transitions());
  }
  void put(const char* scratchName, const fs::path& to) const { bundle_->put(scratchName, to); }

  static Bundle* bundle_;
  deduv_test::TempDir copy_;
};
Bundle* TransitionLoad::bundle_ = nullptr;

const std::uint8_t* texel(const deduv::Picture& p, int x, int row) {
  // The stride is in bytes and a texel takes four; row 0 is the bottom row of the picture.
  return p.pixels.data() + std::size_t(row) * std::size_t(p.stride) + std::size_t(x) * 4;
}

// What a half-size picture must hold at (x, row), row 0 at the bottom.
std::uint8_t halfMean(std::uint8_t (*at)(int, int, int), int height, int x, int row, int c) {
  // With a height of 1080, row 0 covers file rows 1078 and 1079, and row 539 covers rows 0 and 1.
  const int y = height - 2 - 2 * row;  // top file row of the block
  // The added 2 rounds halves up: values 1, 1, 0 and 0 give (2 + 2) / 4 = 1. The sum is made in
  // int, so four bytes cannot overflow it.
  return std::uint8_t((at(2 * x, y, c) + at(2 * x + 1, y, c) + at(2 * x, y + 1, c) + at(2 * x + 1, y + 1, c) + 2) / 4);
}

// Checks a picture reduced to half size in both directions. With grey set, the file's single
// channel is expected in all three colour channels. A failed size check leaves the function before
// texels outside the picture are read.
void expectHalfPicture(const deduv::Picture& p, int w, int h, std::uint8_t (*at)(int, int, int), bool grey) {
  ASSERT_EQ(p.width, w / 2);
  ASSERT_EQ(p.height, h / 2);
  EXPECT_EQ(p.stride, w * 2);
  EXPECT_EQ(p.isFloat, 0);
  EXPECT_GT(p.id, 0);
  // Two opposite corners, their neighbours and a few inner points, where a flip, a shift or a
  // wrong stride would show.
  const int probes[][2] = {{0, 0}, {1, 0}, {0, 1}, {w / 2 - 1, h / 2 - 1}, {123, 77}, {333, h / 2 - 2}, {479, 269}};
  for (const auto& pr : probes) {
    SCOPED_TRACE("texel " + std::to_string(pr[0]) + "," + std::to_string(pr[1]));
    const std::uint8_t* t = texel(p, pr[0], pr[1]);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t[c], halfMean(at, h, pr[0], pr[1], grey ? 0 : c)) << "channel " << c;
    // Opaque even for the frame mattes, whose files hold a varying alpha.
    EXPECT_EQ(t[3], 255);
  }
}

// The sheet texel expected at file position (x, y), tinted by the texture when gains are given.
std::uint8_t expectedSheet(int x, int y, int c, const double* gain) {
  // Tint first, cap at 255, then multiply by alpha and round once at the end. At (300, 100) red is
  // 120, the texture 150 and alpha 161: with gain 1.18771 that is 83.84 * 0.631, so 53; without a
  // tint it is 76.
  const double a = sheetAlpha(x, y) / 255.0;
  double v = sheetColour(x, y, c);
  if (gain) v = std::min(255.0, v * textureValue(x, y, c) / 255.0 * gain[c]);
  return std::uint8_t(std::round(a * v));
}

void expectSheet(const deduv::TransitionFrame& f, const double* gain, const std::string& source) {
  ASSERT_TRUE(f.deduv);
  const deduv::Picture& p = *f.deduv;
  EXPECT_EQ(f.cropX, kBoxX0);
  // The crop is measured from the bottom: 1080 - 1 - 199 = 880. The sheet keeps its full
  // resolution, unlike the matte, so the box stays 40 by 100 texels.
  EXPECT_EQ(f.cropY, 880);  // rows 100..199 counted from the top
  ASSERT_EQ(p.width, kBoxX1 - kBoxX0 + 1);
  ASSERT_EQ(p.height, kBoxY1 - kBoxY0 + 1);
  EXPECT_EQ(p.stride, p.width * 4);
  EXPECT_EQ(p.source, source);
  for (int row = 0; row < p.height; row += 7) {
    for (int i = 0; i < p.width; i += 3) {
      // Row 0 of the picture is the lowest file row of the box, 199.
      const int x = kBoxX0 + i, y = kBoxY1 - row;
      const std::uint8_t* t = texel(p, i, row);
      // Stops at the first wrong texel, since one mistake would otherwise be reported hundreds of
      // times.
      ASSERT_EQ(t[3], sheetAlpha(x, y)) << x << "," << y;
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(t[c], expectedSheet(x, y, c, gain)) << x << "," << y << " c" << c;
      }
    }
  }
}

// One factor a channel, red first, applied on top of the texture. The curtain's frames use the
// first set, those of the centre punch and the fly-through the second.
const double kSheetGain[3] = {1.18771, 1.18601, 1.21563};
const double kCentreGain[3] = {1.42903, 1.4281, 1.45601};

TEST(TransitionTables, KindsAndTheirTables) {
  struct Case {
    int kind;
    const char* folder;  // null: no table
    int frameCount;
  };
  const Case cases[] = {{-1, nullptr, 0},     {0, nullptr, 0}, {1, "curtain", 6},       {2, "edgewipe", 8},
                        {3, nullptr, 0},      {4, nullptr, 0}, {5, "center", 8},        {6, "edgerollfree", 12},
                        {7, "center", 8},     {8, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const deduv::TransitionTable* t = deduv::transitionTable(c.kind);
    EXPECT_EQ(deduv::isDeduvChapterTransition(c.kind), c.folder != nullptr);
    if (!c.folder) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->folder, c.folder);
    EXPECT_EQ(t->frameCount, c.frameCount);
    // Frames never go back, and stay within none-yet .. finished.
    for (int i = 0; i < deduv::kTransitionSteps; ++i) {
      EXPECT_GE(t->stepFrame[i], 0);
      EXPECT_LE(t->stepFrame[i], t->frameCount + 1);
      if (i > 0) {
        EXPECT_GE(t->stepFrame[i], t->stepFrame[i - 1]) << "step " << i;
      }
    }
  }
  // The same table object, not merely equal contents.
  EXPECT_EQ(deduv::transitionTable(5), deduv::transitionTable(7));
}

TEST(TransitionTables, StepFramesZoomsAndPositions) {
  // The sum stands in for the full list of 26 or so steps: a change to a single step alters it,
  // and the order is covered by the test above.
  auto sum = [](const deduv::TransitionTable& t) {
    int s = 0;
    for (int f : t.stepFrame) s += f;
    return s;
  };
  const auto& curtain = *deduv::transitionTable(1);
  const auto& wipe = *deduv::transitionTable(2);
  const auto& centre = *deduv::transitionTable(5);
  const auto& roll = *deduv::transitionTable(6);
  EXPECT_EQ(sum(curtain), 93);
  EXPECT_EQ(sum(wipe), 120);
  EXPECT_EQ(sum(centre), 118);
  EXPECT_EQ(sum(roll), 165);
  // One past the curtain's six frames, which stands for finished.
  EXPECT_EQ(curtain.stepFrame[25], 7);
  EXPECT_EQ(wipe.stepFrame[14], 6);
  EXPECT_EQ(roll.stepFrame[0], 1);
  EXPECT_EQ(roll.stepFrame[25], 12);  // the roll never reaches "finished"

  // The steps that differ from the plain scale 1.0 and offset 0.5. The loop below visits every
  // step of all four tables, so a stray special value elsewhere fails too.
  struct Special {
    const deduv::TransitionTable* table;
    int step;
    double scale, offsetX;
  };
  const Special specials[] = {
      {&curtain, 20, 1.22, 0.489}, {&curtain, 21, 1.22, 0.489}, {&curtain, 22, 1.42, 0.479},
      {&curtain, 23, 1.42, 0.479}, {&curtain, 24, 1.42, 0.479}, {&wipe, 21, 1.0, 0.605},
      {&wipe, 22, 1.0, 0.605},     {&wipe, 23, 1.0, 0.7285},    {&wipe, 24, 1.0, 0.7285},
      {&centre, 23, 2.02, 0.5},    {&centre, 24, 2.02, 0.5},
  };
  for (const auto* t : {&curtain, &wipe, &centre, &roll}) {
    for (int i = 0; i < deduv::kTransitionSteps; ++i) {
      double scale = 1.0, offset = 0.5;
      for (const Special& s : specials)
        if (s.table == t && s.step == i) scale = s.scale, offset = s.offsetX;
      EXPECT_EQ(t->stepScale[i], scale) << t->folder << " step " << i;
      EXPECT_EQ(t->stepOffsetX[i], offset) << t->folder << " step " << i;
    }
  }
}

TEST_F(TransitionLoad, CurtainReadsFramesTexturesAndMap) {
  const deduv::TransitionTextures tx = deduv::loadTransitionTextures(1, root());
  // Calling the loader directly leaves this flag unset; it is true on records that come from the
  // cache.
  EXPECT_FALSE(tx.loaded);
  ASSERT_EQ(tx.frames.size(), 6u);
  // All mattes are links to one file, and so are all sheets, so ids made from the content would
  // collide here. Six frames with two pictures each, the relief and the map make 14.
  std::set<std::int64_t> ids;
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const deduv::TransitionFrame& f = tx.frames[std::size_t(k - 1)];
    ASSERT_TRUE(f.matte);
    expectHalfPicture(*f.matte, kW, kH, matteValue, false);
    EXPECT_EQ(f.matte->source, frame("curtain", k, "mattes").string());
    expectSheet(f, kSheetGain, frame("curtain", k, "deduv").string());
    ids.insert(f.matte->id);
    ids.insert(f.deduv->id);
  }
  ASSERT_TRUE(tx.relief);
  expectHalfPicture(*tx.relief, kW, kH, matteValue, false);
  // The textures carry a short name as their source, while the frames carry their file path.
  EXPECT_EQ(tx.relief->source, "relief");
  ASSERT_TRUE(tx.displace);
  expectHalfPicture(*tx.displace, kW, kW, mapTexel, true);
  EXPECT_EQ(tx.displace->source, "displace2");
  ids.insert(tx.relief->id);
  ids.insert(tx.displace->id);
  EXPECT_EQ(ids.size(), 14u);  // every picture has its own id
}

TEST_F(TransitionLoad, CentrePunchAndFlyThroughUseTheCentreTextureAsRelief) {
  // Make the centre texture differ from the sheet texture, so the test sees which one is read.
  put("matte.png", transitions() / "tex/deduv_texture2.png");
  // With the curtain's relief gone, a relief can only have come from the centre texture.
  fs::remove(transitions() / "tex/deduv_texture2_relief.png");
  for (int kind : {5, 7}) {
    SCOPED_TRACE(kind);
    const deduv::TransitionTextures tx = deduv::loadTransitionTextures(kind, root());
    ASSERT_EQ(tx.frames.size(), 8u);
    // The last frame, index 7 for file 8. Its tint must follow the centre texture, as the sheet
    // texture now holds the matte's values.
    expectSheet(tx.frames[7], kCentreGain, frame("center", 8, "deduv").string());
    ASSERT_TRUE(tx.relief);
    expectHalfPicture(*tx.relief, kW, kH, textureValue, false);
    EXPECT_FALSE(tx.displace);  // the curtain's alone
  }
}

TEST_F(TransitionLoad, ABadFrameFileDropsEveryFrameOfItsKind) {
  struct Case {
    int frame;
    const char* part;
    const char* replacement;  // null: removed
  };
  // Wrong size, missing and undecodable files, in both parts and from the first frame to the last:
  // a single bad file is enough to empty the list.
  const Case cases[] = {
      {1, "deduv", "tall.png"}, {3, "mattes", "tall.png"}, {6, "mattes", nullptr},
      {4, "deduv", nullptr},    {2, "deduv", "garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " of frame " + std::to_string(c.frame));
    const fs::path file = frame("curtain", c.frame, c.part);
    if (!c.replacement)
      fs::remove(file);
    else if (std::string(c.replacement) == "garbage") {
      fs::remove(file);  // a link: writing through it would spoil the shared file
      deduv_test::writeBytes(file, "not a picture");
    }
    else
      put(c.replacement, file);
    const deduv::TransitionTextures tx = deduv::loadTransitionTextures(1, root());
    EXPECT_TRUE(tx.frames.empty());
    EXPECT_TRUE(tx.relief);  // the textures do not depend on the frames
    EXPECT_TRUE(tx.displace);
    // Puts the good picture back, so the next case starts from a complete set. The direct loader
    // reads the files afresh on each call and sees the repair.
    put(std::string(c.part) == "deduv" ? "sheet.png" : "matte.png", file);
    EXPECT_EQ(deduv::loadTransitionTextures(1, root()).frames.size(), 6u);  // mended again
  }
}

TEST_F(TransitionLoad, MissingOrMisSizedTexturesLeaveFramesUntintedAndPicturesEmpty) {
  fs::remove(transitions() / "tex/deduv_texture2.png");
  fs::remove(transitions() / "tex/deduv_texture2_relief.png");
  fs::remove(transitions() / "maps_l4c/displace2.png");
  deduv::TransitionTextures tx = deduv::loadTransitionTextures(1, root());
  ASSERT_EQ(tx.frames.size(), 6u);
  // Without a texture the frames still load; their colours are multiplied by alpha alone.
  expectSheet(tx.frames[0], nullptr, frame("curtain", 1, "deduv").string());
  EXPECT_FALSE(tx.relief);
  EXPECT_FALSE(tx.displace);

  // Exactly 1920 x 1080 (and 1920 x 1920 for the map) or not at all.
  put("tall.png", transitions() / "tex/deduv_texture2_relief.png");
  put("tall.png", transitions() / "tex/center_texture.png");
  // A full frame is 1080 rows high, too few for the square map.
  put("matte.png", transitions() / "maps_l4c/displace2.png");
  tx = deduv::loadTransitionTextures(1, root());
  EXPECT_FALSE(tx.relief);
  EXPECT_FALSE(tx.displace);
  tx = deduv::loadTransitionTextures(5, root());
  ASSERT_EQ(tx.frames.size(), 8u);
  // A centre texture of the wrong size is treated like a missing one: no tint and no relief, but
  // all eight frames.
  expectSheet(tx.frames[0], nullptr, frame("center", 1, "deduv").string());
  EXPECT_FALSE(tx.relief);
}

TEST_F(TransitionLoad, AClearSheetFrameHasNoPictureButKeepsItsMatte) {
  put("clear.png", frame("curtain", 2, "deduv"));
  const deduv::TransitionTextures tx = deduv::loadTransitionTextures(1, root());
  ASSERT_EQ(tx.frames.size(), 6u);
  // A fully clear sheet is not a failure: its picture is null and its crop is zero, while the
  // frame keeps its place so that later ones do not move up.
  EXPECT_FALSE(tx.frames[1].deduv);
  EXPECT_EQ(tx.frames[1].cropX, 0);
  EXPECT_EQ(tx.frames[1].cropY, 0);
  EXPECT_TRUE(tx.frames[1].matte);
  EXPECT_TRUE(tx.frames[2].deduv);
}

TEST_F(TransitionLoad, KindsWithoutFramesLoadNothing) {
  for (int kind : {0, 3, 4, 8}) {
    const deduv::TransitionTextures tx = deduv::loadTransitionTextures(kind, root());
    EXPECT_TRUE(tx.frames.empty());
    EXPECT_FALSE(tx.relief);
  }
}

TEST_F(TransitionLoad, CacheLoadsEachKindOnceAndSharesItsPictures) {
  // Counts the calls for the root folder. The cache asks once for each load, so this is also the
  // number of loads.
  int asked = 0;
  deduv::TransitionTextureCache cache([&] {
    ++asked;
    return root();
  });
  const deduv::TransitionTextures& centre = cache.get(5);
  EXPECT_TRUE(centre.loaded);
  ASSERT_EQ(centre.frames.size(), 8u);
  EXPECT_EQ(&cache.get(7), &centre);  // the fly-through shares the centre punch's record
  EXPECT_EQ(asked, 1);

  // Keeps its own hold on two pictures, so the checks after the files are gone compare pointers
  // and would notice a reload.
  const deduv::PicturePtr matte = cache.get(1).frames.at(0).matte;
  const deduv::PicturePtr displace = cache.get(1).displace;
  fs::remove_all(transitions());  // later calls never look at the files again
  EXPECT_EQ(cache.get(1).frames.at(0).matte, matte);
  EXPECT_EQ(cache.get(1).displace, displace);
  EXPECT_EQ(asked, 2);

  // A failed load stays failed.
  const deduv::TransitionTextures& roll = cache.get(6);
  // The flag means that loading was tried, not that it worked. The count stays at 3 below because
  // the failure is not tried again.
  EXPECT_TRUE(roll.loaded);
  EXPECT_TRUE(roll.frames.empty());
  EXPECT_EQ(&cache.get(6), &roll);
  EXPECT_EQ(asked, 3);

  // Kinds without a table share one empty record and never ask for the root.
  EXPECT_EQ(&cache.get(0), &cache.get(3));
  EXPECT_FALSE(cache.get(4).loaded);
  EXPECT_EQ(asked, 3);
}

TEST_F(TransitionLoad, ConcurrentFirstCallersShareOneLoad) {
  deduv::TransitionTextureCache cache([this] { return root(); });
  constexpr int kCallers = 6;
  std::latch go(kCallers);
  std::vector<const deduv::TransitionTextures*> got(kCallers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCallers; ++i)
    threads.emplace_back([&, i] {
      // Holds each thread until all six have arrived, so their first calls overlap as far as
      // possible.
      go.arrive_and_wait();
      // Odd callers ask for 5 and even ones for 7, which share a record. Each thread writes its
      // own element of a vector sized beforehand, so no lock is needed.
      got[std::size_t(i)] = &cache.get(i % 2 ? 5 : 7);
    });
  for (auto& t : threads) t.join();
  for (const auto* g : got) EXPECT_EQ(g, got[0]);
  ASSERT_EQ(got[0]->frames.size(), 8u);
}

TEST(TransitionTextures, ProcessWideRecords) {
  EXPECT_EQ(&deduv::transitionTextures(7), &deduv::transitionTextures(5));
  // No asset root is set in this test, so it checks the flag and which kinds share a record, not
  // whether there are frames.
  EXPECT_TRUE(deduv::transitionTextures(5).loaded);
  const deduv::TransitionTextures& none = deduv::transitionTextures(0);
  EXPECT_EQ(&deduv::transitionTextures(3), &none);
  EXPECT_EQ(&deduv::transitionTextures(4), &none);
  EXPECT_FALSE(none.loaded);
  EXPECT_TRUE(none.frames.empty());
  EXPECT_NE(&deduv::transitionTextures(1), &none);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
