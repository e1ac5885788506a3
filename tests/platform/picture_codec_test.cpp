// The picture codec: what each kind of PNG decodes to, damaged and hostile
// files failing with their own reason, and PNG writing.
#include "platform/picture_codec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fifo_guard.h"
#include "picture_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using picfiles::png;

// A view into the string, not a copy, so the string has to outlive its use.
const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool decode(const std::string& file, codec::DecodeOptions options, codec::Decoded* out, std::string* error) {
  return codec::decodeMemory(bytesOf(file), file.size(), options, out, error);
}

// Sets just the channel count and sample width; the pixel limit and accepted kinds keep their
// defaults.
codec::DecodeOptions asked(int channels, bool sixteenBit = false) {
  codec::DecodeOptions o;
  o.channels = channels;
  o.sixteenBit = sixteenBit;
  return o;
}

// The decoder hands out 16-bit samples as bytes in the machine's own order. They are copied
// because a byte buffer may not be read through a uint16_t pointer.
std::vector<uint16_t> samples16(const codec::Decoded& d) {
  std::vector<uint16_t> v(d.pixels.size() / 2);
  std::memcpy(v.data(), d.pixels.data(), v.size() * 2);
  return v;
}

// PNG stores 16-bit samples high byte first: 4097 (0x1001) becomes the bytes 10 01.
std::string be16(std::initializer_list<uint16_t> values) {
  std::string s;
  for (uint16_t v : values) {
    s.push_back(char(v >> 8));
    s.push_back(char(v & 0xff));
  }
  return s;
}

TEST(PictureCodec, EveryPngKindDecodesToTheExpectedPixels) {
  // A palette with one see-through entry; a 2-bit grey ramp; 16-bit colour.
  const std::string plte = picfiles::chunk("PLTE", std::string("\xff\x00\x00\x00\x80\x00\x10\x20\x30", 9));
  // Two alpha values for three palette entries: the first is opaque, the second see-through, and
  // the third, having none, counts as opaque.
  const std::string trns = picfiles::chunk("tRNS", std::string("\xff\x00", 2));
  // How the expected values arise: the 2-bit byte 0x1b holds 0, 1, 2, 3, and times 85 that is 0,
  // 85, 170, 255. Widening to 16 bits multiplies by 257, so 128 becomes 32896. Narrowing keeps the
  // high byte, so 0x12ff becomes 0x12. Luma weighs red, green and blue by 77, 150 and 29 out of
  // 256, so pure red gives 255 * 77 >> 8 = 76.
  struct Case {
    const char* name;
    std::string file;
    int channels;
    bool sixteen;
    std::vector<unsigned> expected;  // top row first
  } cases[] = {
      {"grey 8-bit as grey", png(3, 1, 8, 0, {std::string("\x00\x7f\xff", 3)}), 1, false, {0, 127, 255}},
      {"grey 8-bit as RGBA", png(2, 1, 8, 0, {std::string("\x10\xf0", 2)}), 4, false,
       {16, 16, 16, 255, 240, 240, 240, 255}},
      {"grey 2-bit scaled to 8", png(4, 1, 2, 0, {std::string("\x1b", 1)}), 1, false, {0, 85, 170, 255}},
      {"palette with tRNS", png(3, 1, 8, 3, {std::string("\x00\x01\x02", 3)}, plte + trns), 4, false,
       {255, 0, 0, 255, 0, 128, 0, 0, 16, 32, 48, 255}},
      {"palette as RGB", png(1, 2, 8, 3, {std::string("\x02", 1), std::string("\x00", 1)}, plte), 3, false,
       {16, 32, 48, 255, 0, 0}},
      {"16-bit RGB kept", png(2, 1, 16, 2, {be16({1, 2, 3, 65535, 256, 4097})}), 4, true,
       {1, 2, 3, 65535, 65535, 256, 4097, 65535}},
      {"16-bit RGB to 8-bit takes the high byte", png(2, 1, 16, 2, {be16({0x12ff, 0x3400, 0xfffe, 0, 0x80ff, 0x0101})}),
       3, false, {0x12, 0x34, 0xff, 0, 0x80, 0x01}},
      {"16-bit grey + alpha", png(1, 1, 16, 4, {be16({1000, 2000})}), 2, true, {1000, 2000}},
      {"8-bit widened to 16", png(1, 1, 8, 6, {std::string("\x01\x80\xff\x00", 4)}), 4, true, {257, 32896, 65535, 0}},
      {"RGB to grey by luma", png(2, 1, 8, 2, {std::string("\xff\x00\x00\x00\x00\xff", 6)}), 1, false,
       {(255u * 77) >> 8, (255u * 29) >> 8}},
      {"RGBA to grey + alpha", png(1, 1, 8, 6, {std::string("\x00\xff\x00\x40", 4)}), 2, false, {(255u * 150) >> 8, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    codec::Decoded d;
    std::string error;
    ASSERT_TRUE(decode(c.file, asked(c.channels, c.sixteen), &d, &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.bytesPerSample, c.sixteen ? 2 : 1);
    // Both sample widths are widened to unsigned, so one expected list serves either and a failure
    // prints numbers, not characters.
    std::vector<unsigned> got;
    if (c.sixteen)
      for (uint16_t v : samples16(d)) got.push_back(v);
    else
      for (uint8_t v : d.pixels) got.push_back(v);
    EXPECT_EQ(got, c.expected);
    // The rows follow each other without padding.
    EXPECT_EQ(got.size(), size_t(d.width) * d.height * c.channels);
  }
}

// 8-bit grey and RGB rows kept as the file has them (grey as grey, RGB as
// RGB, either as opaque RGBA) must give what the general path gives: that
// path's RGBA, reached here by asking for grey + alpha or for 16 bits.
TEST(PictureCodec, RowsKeptAsStoredMatchTheGeneralPath) {
  std::string greyRows[3], rgbRows[3];
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      // Values wrap at 256: x = 4, y = 2 gives 244 + 34 = 278, stored as 22. Pixel (1, 0) is 61,
      // the grey that greyTrns makes see-through.
      greyRows[y].push_back(char(x * 61 + y * 17));
      for (int c = 0; c < 3; ++c) rgbRows[y].push_back(char(x * 53 + y * 29 + c * 90));
    }
  const std::vector<std::string> grey(greyRows, greyRows + 3), rgb(rgbRows, rgbRows + 3);
  const std::string greyTrns = picfiles::chunk("tRNS", std::string("\x00\x3d", 2));              // grey 61
  // tRNS holds two bytes per sample even for 8-bit files. Pixel (1, 0) is 53, 53 + 90 = 143 and 53
  // + 180 = 233, which is 0x35, 0x8f, 0xe9.
  const std::string rgbTrns = picfiles::chunk("tRNS", std::string("\x00\x35\x00\x8f\x00\xe9", 6));  // pixel (1, 0)
  const std::string text = picfiles::chunk("tEXt", std::string("k\0v", 3));
  struct Case {
    const char* name;
    std::string file;
    int fileChannels;
  } cases[] = {
      {"grey", png(5, 3, 8, 0, grey), 1},
      {"grey with a text chunk", png(5, 3, 8, 0, grey, text), 1},
      {"grey with tRNS", png(5, 3, 8, 0, grey, greyTrns), 1},
      {"RGB", png(5, 3, 8, 2, rgb), 3},
      {"RGB with tRNS", png(5, 3, 8, 2, rgb, rgbTrns), 3},
      {"one pixel", png(1, 1, 8, 2, {std::string("\x01\x02\x03", 3)}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The general path's RGBA, 16-bit (each byte times 257).
    codec::Decoded wide;
    std::string error;
    ASSERT_TRUE(decode(c.file, asked(4, true), &wide, &error)) << error;
    std::vector<uint8_t> rgba;
    // Every widened sample is a multiple of 257, so the division gives the 8-bit value back
    // exactly.
    for (uint16_t v : samples16(wide)) rgba.push_back(uint8_t(v / 257));
    const size_t count = size_t(wide.width) * wide.height;
    // These are the 8-bit requests that can be served from the stored rows; each is compared with
    // the RGBA from above.
    for (const int channels : {1, 3, 4}) {
      SCOPED_TRACE(channels);
      codec::Decoded d;
      ASSERT_TRUE(decode(c.file, asked(channels), &d, &error)) << error;
      ASSERT_EQ(d.pixels.size(), count * size_t(channels));
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* want = &rgba[i * 4];
        const uint8_t* got = &d.pixels[i * size_t(channels)];
        if (channels == 1) {
          // The weights add up to 256, so a grey pixel keeps its value: 61 * 256 >> 8 = 61. That
          // lets one formula check grey files and colour files alike.
          ASSERT_EQ(got[0], uint8_t((want[0] * 77u + want[1] * 150u + want[2] * 29u) >> 8)) << i;
        } else {
          for (int k = 0; k < channels; ++k) ASSERT_EQ(got[k], want[k]) << i << " sample " << k;
        }
      }
    }
  }
  // The tRNS cases really make alpha: the kept rows must not stand in there.
  codec::Decoded d;
  std::string error;
  ASSERT_TRUE(decode(png(5, 3, 8, 2, rgb, rgbTrns), asked(4), &d, &error)) << error;
  // Alpha of the second pixel, the one whose colour tRNS names; the line below looks at the first
  // pixel, which stays opaque.
  EXPECT_EQ(d.pixels[4 + 3], 0);
  EXPECT_EQ(d.pixels[3], 255);

  // Damage fails the same way whichever path the request takes, and what
  // the general path steps over (an ancillary chunk's checksum) both do.
  const std::string good = png(5, 3, 8, 2, rgb, text);
  std::string badText = good;
  // Eight bytes of length and type and three of text come before the checksum, so this flips a bit
  // in its first byte.
  badText[picfiles::findChunk(good, "tEXt") + 8 + 3] ^= 0x01;  // the text chunk's CRC
  std::string badData = good;
  // The byte just before IEND is the last one of the image data's checksum; unlike the text
  // chunk's, damage there must fail the decode.
  badData[picfiles::findChunk(good, "IEND") - 1] ^= 0x01;
  // A file cut in the middle, a bad text checksum, a bad data checksum, and two files whose single
  // two-byte row is far too little for the 5 x 3 header.
  const struct {
    std::string file;
    bool fails;
  } damaged[] = {{good.substr(0, good.size() / 2 + 4), true}, {badText, false}, {badData, true},
                 {png(5, 3, 8, 0, {"ab"}), true}, {png(5, 3, 8, 2, {"ab"}), true}};
  for (const auto& c : damaged) {
    // The entries have no names, so the trace gives the index in the table.
    SCOPED_TRACE(&c - damaged);
    std::string general, kept3, kept4;
    codec::Decoded a, b, e;
    // Grey + alpha always takes the general path, so its message is the one the other two requests
    // have to match.
    EXPECT_EQ(decode(c.file, asked(2), &a, &general), !c.fails);
    EXPECT_EQ(decode(c.file, asked(3), &b, &kept3), !c.fails);
    EXPECT_EQ(decode(c.file, asked(4), &e, &kept4), !c.fails);
    EXPECT_EQ(kept3, general);
    EXPECT_EQ(kept4, general);
    // The file with the bad text checksum decodes, so the checks on a failure's prefix and empty
    // pixels don't apply to it.
    if (!c.fails) continue;
    EXPECT_EQ(general.rfind("damaged PNG: ", 0), 0u) << general;
    EXPECT_TRUE(b.pixels.empty());
    EXPECT_TRUE(e.pixels.empty());
  }
}

TEST(PictureCodec, ProbeReadsTheHeaderOnly) {
  // No image data at all: the size is still known.
  const std::string headerOnly = picfiles::kSignature + picfiles::ihdr(70000, 3, 16, 6);
  codec::PictureInfo info;
  std::string error;
  ASSERT_TRUE(codec::probeMemory(bytesOf(headerOnly), headerOnly.size(), &info, &error)) << error;
  EXPECT_EQ(info.width, 70000);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.channels, 4);
  EXPECT_EQ(info.bitsPerChannel, 16);

  const std::string jpeg = picfiles::jpeg(33, 17, 1, false);
  // Passing 400 as the length keeps the probe from seeing anything after those bytes.
  ASSERT_TRUE(codec::probeMemory(bytesOf(jpeg), 400, &info, &error)) << error;  // the header is in the first bytes
  EXPECT_EQ(info.width, 33);
  EXPECT_EQ(info.height, 17);
  EXPECT_EQ(info.channels, 1);
}

TEST(PictureCodec, JpegsDecodeInEveryChannelCount) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const std::string colour = picfiles::jpeg(40, 24, 3, progressive);
    codec::Decoded rgba, grey, wide;
    std::string error;
    ASSERT_TRUE(decode(colour, asked(4), &rgba, &error)) << error;
    ASSERT_EQ(rgba.pixels.size(), 40u * 24 * 4);
    // A JPEG has no alpha, so the decoder has to fill it in as opaque.
    EXPECT_EQ(rgba.pixels[3], 255);
    // The pattern is x*7 + y*3 + c*80: lossy, but close where it is smooth.
    const uint8_t* p = &rgba.pixels[(size_t(5) * 40 + 5) * 4];
    EXPECT_NEAR(p[0], 50, 12);
    EXPECT_NEAR(p[1], 130, 12);
    EXPECT_NEAR(p[2], 210, 12);
    ASSERT_TRUE(decode(colour, asked(1), &grey, &error)) << error;
    EXPECT_EQ(grey.pixels.size(), 40u * 24);
    ASSERT_TRUE(decode(colour, asked(2, true), &wide, &error)) << error;
    // 40 x 24 pixels, two channels, two bytes a sample: 3840 bytes.
    ASSERT_EQ(wide.pixels.size(), 40u * 24 * 2 * 2);
    // Index 1 is the first pixel's alpha, opaque at 16 bits. Index 0 below is its grey, which must
    // be the 8-bit grey times 257 and not a value worked out differently.
    EXPECT_EQ(samples16(wide)[1], 65535);
    EXPECT_EQ(samples16(wide)[0], grey.pixels[0] * 257);
  }
  const std::string grey = picfiles::jpeg(8, 8, 1, false);
  codec::Decoded d;
  std::string error;
  ASSERT_TRUE(decode(grey, asked(3), &d, &error)) << error;
  // A one-channel JPEG asked for as RGB repeats its grey in all three samples.
  EXPECT_EQ(d.pixels[0], d.pixels[1]);
  EXPECT_EQ(d.pixels[1], d.pixels[2]);
}

TEST(PictureCodec, DamagedAndHostileFilesFailWithTheirOwnReason) {
  const std::string goodPng = png(2, 2, 8, 6, {std::string(8, '\x40'), std::string(8, '\x80')});
  std::string badIdatCrc = goodPng;
  badIdatCrc[picfiles::findChunk(goodPng, "IEND") - 1] ^= 0x01;  // last byte of IDAT's CRC
  std::string badIhdrCrc = goodPng;
  // 8 bytes of signature, 8 of length and type and 13 of header data come first, so index 29 is
  // the first byte of the header's checksum.
  badIhdrCrc[8 + 8 + 13] ^= 0x01;
  // 10,000,000,000 pixels, more than a 32-bit count can hold. The size must be refused as too
  // large from the header, ahead of any complaint about the one byte of data.
  const std::string hugePng = png(100000, 100000, 8, 0, {"x"});
  const std::string zeroPng = png(0, 5, 8, 0, {});
  const std::string wrongRows = png(4, 4, 8, 0, {"ab"});  // far fewer bytes than the header says

  const std::string jpeg = picfiles::jpeg(64, 48, 3, false);
  // Progressive files get their own bad table case, since their scans are decoded differently from
  // baseline ones.
  const std::string progressive = picfiles::jpeg(64, 48, 3, true);
  struct Case {
    const char* name;
    std::string file;
    const char* error;  // exact text, or a prefix ending in ": "
  } cases[] = {
      {"empty file", "", "not a PNG or JPEG file"},
      {"text", "hello, picture", "not a PNG or JPEG file"},
      {"signature only", picfiles::kSignature, "damaged PNG: "},
      {"truncated PNG", goodPng.substr(0, goodPng.size() / 2 + 4), "damaged PNG: "},
      {"bad data chunk CRC", badIdatCrc, "damaged PNG: "},
      {"bad header CRC", badIhdrCrc, "damaged PNG: "},
      {"huge declared PNG", hugePng, "picture too large: 100000x100000"},
      {"zero-width PNG", zeroPng, "damaged PNG: "},
      {"PNG with too little data", wrongRows, "damaged PNG: "},
      {"truncated JPEG header", jpeg.substr(0, 40), "damaged JPEG: "},
      {"JPEG with a bad Huffman table", picfiles::badHuffmanTable(jpeg), "damaged JPEG: "},
      {"progressive JPEG with a bad Huffman table", picfiles::badHuffmanTable(progressive), "damaged JPEG: "},
      {"huge declared JPEG", picfiles::jpegSize(jpeg, 60000, 60000), "picture too large: 60000x60000"},
      {"zero-height JPEG", picfiles::jpegSize(jpeg, 64, 0), "damaged JPEG: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    codec::Decoded d;
    // The size and the error start out with false values, so a failed decode has to reset the one
    // and overwrite the other to pass.
    d.width = 99;
    std::string error = "stale";
    EXPECT_FALSE(decode(c.file, asked(4), &d, &error));
    const std::string want = c.error;
    // A trailing space marks a prefix; any other text has to match in full. No entry is empty, so
    // back() is valid.
    if (want.back() == ' ')
      EXPECT_EQ(error.rfind(want, 0), 0u) << error;
    else
      EXPECT_EQ(error, want);
    EXPECT_GT(error.size(), want.size() - 1) << "a reason follows the prefix";
    EXPECT_EQ(d.width, 0);
    EXPECT_TRUE(d.pixels.empty());
  }
}

TEST(PictureCodec, CutJpegsDecodeWhatIsThere) {
  // A file cut in its scan data still gives a whole picture (the rest grey),
  // as photo viewers show it; baseline and progressive alike.
  for (bool progressive : {false, true}) {
    const std::string jpeg = picfiles::jpeg(64, 48, 3, progressive);
    // Keeps the first two thirds, so the headers are there and the end of the picture is not. The
    // size must still be that of the whole picture, 64 * 48 * 3 = 9216 bytes.
    const std::string cut = jpeg.substr(0, jpeg.size() * 2 / 3);
    codec::Decoded d;
    std::string error;
    ASSERT_TRUE(decode(cut, asked(3), &d, &error)) << error;
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.pixels.size(), 64u * 48 * 3);
  }
}

TEST(PictureCodec, LimitsAndKindsAskedForAreKept) {
  const std::string small = png(4, 4, 8, 0, std::vector<std::string>(4, std::string(4, 'a')));
  codec::Decoded d;
  std::string error;
  codec::DecodeOptions o = asked(1);
  // 4 x 4 is 16 pixels: a limit of 15 is one too few, and 16 is just enough, so the limit itself
  // is allowed.
  o.maxPixels = 15;
  EXPECT_FALSE(decode(small, o, &d, &error));
  EXPECT_EQ(error, "picture too large: 4x4");
  o.maxPixels = 16;
  EXPECT_TRUE(decode(small, o, &d, &error)) << error;

  const std::string jpeg = picfiles::jpeg(8, 8, 3, false);
  // The limit of 16 still holds and the JPEG has 64 pixels, yet the message is about the kind:
  // that is judged before the size.
  o.accept = codec::Accept::PngOnly;
  EXPECT_FALSE(decode(jpeg, o, &d, &error));
  EXPECT_EQ(error, "not a PNG file");
  EXPECT_TRUE(decode(small, o, &d, &error)) << error;

  // The nearest values on either side of the valid counts, 1 to 4.
  for (int channels : {0, 5}) {
    EXPECT_FALSE(decode(small, asked(channels), &d, &error));
    EXPECT_NE(error.find("channel count"), std::string::npos) << error;
  }
}

TEST(PictureCodec, FilesAndReasonsNeverMix) {
  const fs::path dir = fs::temp_directory_path() / ("codec_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Two grey pixels, 1 and 2, which the threads below look for.
  const std::string good = png(2, 1, 8, 0, {std::string("\x01\x02", 2)});
  const std::string bad = picfiles::badHuffmanTable(picfiles::jpeg(16, 16, 3, false));
  std::ofstream(dir / "good.png", std::ios::binary) << good;
  std::ofstream(dir / "bad.jpg", std::ios::binary) << bad;
  std::ofstream(dir / "junk.png", std::ios::binary) << "junk";

  codec::Decoded d;
  std::string error;
  EXPECT_FALSE(codec::decodeFile((dir / "missing.png").string(), asked(1), &d, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  // Many threads at once, each file always with its own answer.
  std::vector<std::thread> threads;
  // One counter per thread, made before they start, so no two threads write to the same element.
  std::vector<int> faults(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        codec::Decoded out;
        std::string why;
        // The file changes with each step and neighbouring threads start on different ones, so
        // good and bad decodes overlap. An error text or jump state shared between threads would
        // turn up as the wrong answer here.
        const int kind = (i + t) % 3;
        const char* name = kind == 0 ? "good.png" : kind == 1 ? "bad.jpg" : "junk.png";
        const bool ok = codec::decodeFile((dir / name).string(), asked(1), &out, &why);
        // A good file must also leave the reason empty: a message there would have come from
        // another decode.
        const bool right = kind == 0   ? ok && why.empty() && out.pixels == std::vector<uint8_t>{1, 2}
                           : kind == 1 ? !ok && why.rfind("damaged JPEG: ", 0) == 0
                                       : !ok && why == "not a PNG or JPEG file";
        faults[size_t(t)] += !right;
      }
    });
  for (auto& t : threads) t.join();
  for (int f : faults) EXPECT_EQ(f, 0);
  fs::remove_all(dir);
}

// A FIFO would block the open until a writer came, and a folder reads as a
// huge file: both are refused as what they are, before any read.
TEST(PictureCodec, OnlyRegularFilesAreRead) {
  const fs::path dir = fs::temp_directory_path() / ("codec_nonregular_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder.png");
  // No writer ever opens this pipe, so a plain blocking open for reading would not return.
  const std::string fifo = (dir / "fifo.png").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, (dir / "folder.png").string()}) {
    SCOPED_TRACE(path);
    const std::string want = "can't open " + path + ": not a regular file";
    std::string probeError, decodeError;
    // Both start as true, so a call that was never made can't pass for a refusal.
    bool probed = true, decoded = true;
    // Probing and decoding open the file separately, so both run under the guard. It is given the
    // FIFO in the folder's round too.
    EXPECT_TRUE(fifoguard::finishesAlone(fifo, [&] {
      codec::PictureInfo info;
      probed = codec::probeFile(path, &info, &probeError);
      codec::Decoded d;
      decoded = codec::decodeFile(path, asked(4), &d, &decodeError);
    })) << "blocked on the FIFO";
    EXPECT_FALSE(probed);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(probeError, want);
    EXPECT_EQ(decodeError, want);
  }
  fs::remove_all(dir);
}

TEST(PictureCodec, PngsWrittenDecodeToTheSamePixels) {
  for (int channels = 1; channels <= 4; ++channels) {
    for (int bits : {8, 16}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(bits) + " bits");
      const int w = 37, h = 5;
      // An odd width, so rows don't end on a round byte count: one 8-bit channel gives 37 bytes a
      // row.
      std::vector<uint8_t> px(size_t(w) * h * channels * (bits / 8));
      // Wraps at 256: i = 10 gives 1310 + 1 = 1311, stored as 31. Neighbouring bytes always
      // differ, so swapping the two halves of a 16-bit sample on one side only would show.
      for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 131 + (i >> 3));
      std::vector<uint8_t> file;
      std::string error;
      ASSERT_TRUE(codec::encodePng(px.data(), w, h, channels, bits, codec::kFastPngLevel, &file, &error)) << error;
      codec::PictureInfo info;
      ASSERT_TRUE(codec::probeMemory(file.data(), file.size(), &info, &error));
      EXPECT_EQ(info.channels, channels);
      EXPECT_EQ(info.bitsPerChannel, bits);
      codec::Decoded d;
      // Asks for the channels and depth that were written, so no conversion comes between the two
      // buffers and they can be compared byte for byte.
      ASSERT_TRUE(codec::decodeMemory(file.data(), file.size(), asked(channels, bits == 16), &d, &error)) << error;
      EXPECT_EQ(d.pixels, px);
      std::vector<uint8_t> again;
      ASSERT_TRUE(codec::encodePng(px.data(), w, h, channels, bits, codec::kFastPngLevel, &again, &error));
      EXPECT_EQ(again, file);  // deterministic
    }
  }
  std::vector<uint8_t> file;
  std::string error;
  // One RGBA pixel at 8 bits.
  const uint8_t px[4] = {};
  // One bad argument at a time: no pixels, zero width, five channels, 12 bits. None of them may
  // leave bytes in file.
  EXPECT_FALSE(codec::encodePng(nullptr, 1, 1, 4, 8, 1, &file, &error));
  EXPECT_FALSE(codec::encodePng(px, 0, 1, 4, 8, 1, &file, &error));
  EXPECT_FALSE(codec::encodePng(px, 1, 1, 5, 8, 1, &file, &error));
  EXPECT_FALSE(codec::encodePng(px, 1, 1, 4, 12, 1, &file, &error));
  EXPECT_TRUE(file.empty());

  const fs::path dir = fs::temp_directory_path() / ("codec_write_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(codec::writePngFile((dir / "a.png").string(), px, 1, 1, 4, 8, &error)) << error;
  // Counts the folder's entries: the picture alone, with no temporary beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // The folder "no" doesn't exist, and the write must fail instead of creating it.
  EXPECT_FALSE(codec::writePngFile((dir / "no" / "a.png").string(), px, 1, 1, 4, 8, &error));
  fs::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
