// Pictures in and out: premultiplication, orientation, temporary files and bad input.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "picture_files.h"
#include "platform/picture_codec.h"
#include "vellora_host/image_io.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

// The tests write pictures to disk and read them back, through the host's own functions or through
// the codec underneath. Going through codec::decodeFile shows the bytes as stored, so a mistake
// that writing and reading share cannot cancel itself out. The fixture gives each test a directory
// named after the process and the test, and removes it afterwards. Because it starts empty, a test
// can count its entries to find leftover temporary files.
class ImageIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vh_image_io_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ImageIoTest, RoundTripUnpremultipliesOnWriteAndPremultipliesOnRead) {
  vh::Image img = vh::Image::make(3, 2);
  // Bottom row: half-transparent red, fully transparent; top row: opaque blue.
  float* p = img.at(0, 0);
  // Red 0.5 at alpha 0.5 is full red once divided by alpha, so the file holds 255. Alpha itself is
  // 0.5 * 255 = 127.5, rounded to 128.
  p[0] = 0.5f, p[3] = 0.5f;
  p = img.at(1, 0);
  p[0] = 0.7f, p[3] = 0.0f;  // colour without coverage is dropped
  for (int x = 0; x < 3; ++x) img.at(x, 1)[2] = 1.0f, img.at(x, 1)[3] = 1.0f;
  std::string file = (dir / "out.png").string(), err;
  ASSERT_TRUE(vh::writePng(file, img, err)) << err;

  // In the file: straight alpha, top row first.
  codec::Decoded d;
  ASSERT_TRUE(codec::decodeFile(file, {}, &d, &err)) << err;
  const unsigned char* raw = d.pixels.data();
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(raw[2], 255);  // top-left is blue
  // Skips one row of 3 pixels at 4 bytes each. Row 0 of the image is the bottom one, but the
  // second one in the file.
  const unsigned char* bottomLeft = raw + 3 * 4;
  EXPECT_EQ(bottomLeft[0], 255);
  EXPECT_EQ(bottomLeft[3], 128);
  const unsigned char* clear = raw + 4 * 4;
  EXPECT_EQ(clear[0], 0);
  EXPECT_EQ(clear[3], 0);

  vh::Image back;
  ASSERT_TRUE(vh::readImageFile(file, back, err)) << err;
  EXPECT_EQ(back.width(), 3);
  // Alpha comes back as 128 / 255 = 0.502, so the check allows one 8-bit step.
  EXPECT_NEAR(back.at(0, 0)[0], 0.5f, 1.0f / 255);
  EXPECT_NEAR(back.at(0, 0)[3], 0.5f, 1.0f / 255);
  EXPECT_EQ(back.at(2, 1)[2], 1.0f);
  // Only the final name is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ImageIoTest, StraightAndOpaqueImagesAreWrittenAsTheyAre) {
  vh::Image img = vh::Image::make(1, 1);
  img.alpha = vh::Alpha::Opaque;
  img.at(0, 0)[1] = 1.0f;  // alpha 0 but declared opaque
  std::string file = (dir / "o.png").string(), err;
  ASSERT_TRUE(vh::writePng(file, img, err));
  codec::Decoded d;
  ASSERT_TRUE(codec::decodeFile(file, {}, &d, &err)) << err;
  // The stored alpha of 0 must neither wipe the green nor reach the file: opaque pixels get alpha
  // 255.
  EXPECT_EQ(d.pixels[1], 255);
  EXPECT_EQ(d.pixels[3], 255);
}

TEST_F(ImageIoTest, BadInputAndOutputAreReportedNotThrown) {
  vh::Image img;
  std::string err;
  EXPECT_FALSE(vh::readImageFile((dir / "missing.png").string(), img, err));
  EXPECT_NE(err.find("No such file"), std::string::npos) << err;
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // read.
  std::ofstream((dir / "junk.png").string()) << "not a picture at all";
  EXPECT_FALSE(vh::readImageFile((dir / "junk.png").string(), img, err));
  EXPECT_NE(err.find("not a PNG or JPEG file"), std::string::npos) << err;
  // The parent directory does not exist; the next check passes an image without pixels. Both must
  // return false.
  EXPECT_FALSE(vh::writePng((dir / "no" / "such" / "dir.png").string(), vh::Image::make(1, 1), err));
  EXPECT_FALSE(vh::writePng((dir / "empty.png").string(), vh::Image{}, err));
}

// Clip pictures come from users: damaged JPEGs fail with a reason or decode
// to a whole picture, never read past their buffers (run under the asan preset).
TEST_F(ImageIoTest, DamagedJpegClipsFailCleanly) {
  // Returns the path, so that a damaged file can be written and read in one expression.
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const std::string progressive = picfiles::jpeg(48, 32, 3, true);
  vh::Image img;
  std::string err;
  EXPECT_FALSE(vh::readImageFile(write("bad.jpg", picfiles::badHuffmanTable(picfiles::jpeg(48, 32, 3, false))), img, err));
  // rfind with position 0 tests only the start of the text, so the reason after the prefix may
  // vary.
  EXPECT_EQ(err.rfind("damaged JPEG: ", 0), 0u) << err;
  EXPECT_FALSE(vh::readImageFile(write("badp.jpg", picfiles::badHuffmanTable(progressive)), img, err));
  EXPECT_EQ(err.rfind("damaged JPEG: ", 0), 0u) << err;
  // Unlike a bad table, a progressive file cut in half still decodes, and at its full size.
  ASSERT_TRUE(vh::readImageFile(write("cut.jpg", progressive.substr(0, progressive.size() / 2)), img, err)) << err;
  EXPECT_EQ(img.width(), 48);
  EXPECT_EQ(img.height(), 32);
  // The changed header claims 65000 x 65000, over four billion pixels. The error must name the
  // size, not damage.
  EXPECT_FALSE(vh::readImageFile(write("huge.jpg", picfiles::jpegSize(progressive, 65000, 65000)), img, err));
  EXPECT_EQ(err, "picture too large: 65000x65000");
}

// JPEG has no alpha: whatever the image's alpha kind, the picture lands over
// black; the file is a real JPEG, written through a temporary name.
TEST_F(ImageIoTest, JpegsAreWrittenOverBlack) {
  const struct {
    vh::Alpha alpha;
    float red, a;
    // Each kind reaches 128 its own way: premultiplied 0.5 is already over black, straight 1.0 is
    // multiplied by 0.5, and opaque 0.5 ignores its alpha of 0. In each case 0.5 * 255 = 127.5.
    int want;  // red byte in the file
  } cases[] = {
      {vh::Alpha::Premultiplied, 0.5f, 0.5f, 128},
      {vh::Alpha::Straight, 1.0f, 0.5f, 128},
      {vh::Alpha::Opaque, 0.5f, 0.0f, 128},
      {vh::Alpha::Premultiplied, 0.0f, 0.0f, 0},
  };
  for (const auto& c : cases) {
    vh::Image img = vh::Image::make(16, 8);
    img.alpha = c.alpha;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) img.at(x, y)[0] = c.red, img.at(x, y)[3] = c.a;
    const std::string file = (dir / "o.jpg").string();
    std::string err;
    ASSERT_TRUE(vh::writeJpeg(file, img, err)) << err;
    std::ifstream in(file, std::ios::binary);
    char magic[3] = {};
    in.read(magic, 3);
    EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF");
    codec::Decoded d;
    ASSERT_TRUE(codec::decodeFile(file, {}, &d, &err)) << err;
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 8);
    // JPEG is lossy, so even a uniform picture may come back slightly off.
    EXPECT_NEAR(d.pixels[0], c.want, 2);
    EXPECT_NEAR(d.pixels[1], 0, 2);
    // The decoder delivers four channels here too and fills in full alpha.
    EXPECT_EQ(d.pixels[3], 255);
  }
  // The four cases reuse one name, so a second entry would be a leftover.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ImageIoTest, OutputKindFollowsTheExtension) {
  const struct {
    // Case does not matter, and only the end of the last path component counts: the dot in
    // "d.png/a" belongs to the directory, and "a.jpg." ends in an empty extension.
    const char* name;
    vh::ImageFormat format;
  } cases[] = {
      {"a.png", vh::ImageFormat::Png},       {"a.PNG", vh::ImageFormat::Png},     {"a.jpg", vh::ImageFormat::Jpeg},
      {"a.JPEG", vh::ImageFormat::Jpeg},     {"a.tif", vh::ImageFormat::Unknown}, {"a", vh::ImageFormat::Unknown},
      {"d.png/a", vh::ImageFormat::Unknown}, {"a.jpg.", vh::ImageFormat::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(vh::imageFormatFor(c.name), c.format) << c.name;
  std::string err;
  ASSERT_TRUE(vh::writeImageFile((dir / "o.JPG").string(), vh::Image::make(2, 2), err)) << err;
  codec::PictureInfo info;
  ASSERT_TRUE(codec::probeFile((dir / "o.JPG").string(), &info, &err)) << err;
  EXPECT_EQ(info.channels, 3);  // a JPEG, not a PNG with an odd name
  EXPECT_FALSE(vh::writeImageFile((dir / "o.tif").string(), vh::Image::make(2, 2), err));
  EXPECT_EQ(err, "the file name must end in .png, .jpg or .jpeg");
  // An unsupported name must be refused without leaving a file behind.
  EXPECT_FALSE(fs::exists(dir / "o.tif"));
}

TEST_F(ImageIoTest, SixteenBitPngsKeepTheirPrecision) {
  std::string row;
  for (uint16_t v : {uint16_t(1), uint16_t(32768), uint16_t(65535), uint16_t(65535)}) {
    // PNG stores 16-bit samples with the high byte first.
    row.push_back(char(v >> 8));
    row.push_back(char(v & 0xff));
  }
  const std::string file = (dir / "wide.png").string();
  std::ofstream(file, std::ios::binary) << picfiles::png(1, 1, 16, 6, {row});
  vh::Image img;
  std::string err;
  ASSERT_TRUE(vh::readImageFile(file, img, err)) << err;
  // Cut down to 8 bits, a sample of 1 would become 0 and 32768 would read as 128 / 255. Alpha is
  // full, so premultiplying leaves the colours unchanged.
  EXPECT_FLOAT_EQ(img.at(0, 0)[0], 1.0f / 65535);
  EXPECT_FLOAT_EQ(img.at(0, 0)[1], 32768.0f / 65535);
  EXPECT_FLOAT_EQ(img.at(0, 0)[3], 1.0f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
