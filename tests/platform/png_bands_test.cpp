// PNGs in row bands: the band decode gives the ordinary decode's pixels
// byte for byte, and every file that is not exactly the writer's layout is
// left to the ordinary decode, which still reads or refuses it as before.
#include "platform/png_bands.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "picture_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using picfiles::chunk;
using picfiles::put32;

std::string asString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
// The pointer borrows the string's storage, so the string must outlive it and stay unchanged while
// it is read.
const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Sets the channel count alone; every other option keeps its default, so a test that needs another
// limit or depth changes the result itself.
codec::DecodeOptions asked(int channels) {
  codec::DecodeOptions o;
  o.channels = channels;
  return o;
}

// Awkward pixels: runs, edges of the byte range, noise.
std::vector<uint8_t> pixelsOf(int w, int h, int channels, uint32_t seed) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(channels));
  // The unsigned arithmetic wraps at 32 bits by rule, so a seed gives the same pixels on every
  // run.
  uint32_t s = seed * 2654435761u + 1;
  for (size_t i = 0; i < px.size(); ++i) {
    s = s * 1664525u + 1013904223u;
    const size_t y = i / (size_t(w) * size_t(channels));
    // Rows go by their number modulo 5. Row 1 is 255 with a 0 at each multiple of 7, row 3 climbs
    // by one every three samples, and the rest take the generator's top byte, since its low bits
    // repeat soonest. The index runs over the whole picture: at 7 wide with 3 channels, row 1
    // holds samples 21 to 41, with zeros at 21, 28 and 35, and row 3 climbs from 21 to 27.
    px[i] = y % 5 == 1 ? uint8_t(i % 7 == 0 ? 0 : 255) : y % 5 == 3 ? uint8_t(i / 3) : uint8_t(s >> 24);
  }
  return px;
}

// The file with its band table left out: what any reader sees.
std::string withoutBandTable(const std::string& file) {
  const size_t at = picfiles::findChunk(file, "vlBD");
  if (at == std::string::npos) return file;
  // The chunk length is big-endian. Each byte passes through uint8_t first, because a signed char
  // of 0x80 or more would otherwise spread its sign over the higher bits.
  const uint32_t n = uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
                     uint32_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]);
  // The 12 is the length, type and checksum fields, 4 bytes each, around n bytes of body. A table
  // of three bands has a body of 16 bytes, so 28 bytes go.
  return file.substr(0, at) + file.substr(at + 12 + n);
}

// Calls the band decode directly, with nothing to fall back on, so false means that it did not
// take the file.
bool banded(const std::string& file, const codec::DecodeOptions& options, codec::Decoded* out) {
  return codec::decodePngBands(bytesOf(file), file.size(), options, out);
}

// The reference answer: the table is cut out before decodeMemory sees the file, so neither pixels
// nor error can depend on it.
bool ordinary(const std::string& file, const codec::DecodeOptions& options, codec::Decoded* out,
              std::string* error) {
  const std::string plain = withoutBandTable(file);
  return codec::decodeMemory(bytesOf(plain), plain.size(), options, out, error);
}

// A banded file made by hand: rows with their filter bytes (filter + row),
// bands of the given rows, the stream flushed between bands with `flush`.
std::string handBanded(int w, int colourType, const std::vector<std::string>& filteredRows,
                       const std::vector<uint32_t>& bandRows, int flush) {
  // One deflate stream runs through all the bands: its header lands in the first data chunk and
  // its checksum in the last, and only the flush between them separates the bands.
  z_stream z{};
  deflateInit(&z, 6);
  std::string table;
  // The table is the number of bands, then the rows of each, all 32-bit big-endian: {4, 4, 4}
  // becomes 3, 4, 4, 4 in 16 bytes.
  put32(table, uint32_t(bandRows.size()));
  for (uint32_t r : bandRows) put32(table, r);
  std::string file = picfiles::kSignature + picfiles::ihdr(uint32_t(w), uint32_t(filteredRows.size()), 8, colourType) +
                     chunk("vlBD", table);
  // Runs on across bands, so the band rows together must not exceed the filtered rows given.
  size_t row = 0;
  for (size_t k = 0; k < bandRows.size(); ++k) {
    std::string raw;
    for (uint32_t r = 0; r < bandRows[k]; ++r) raw += filteredRows[row++];
    // Twice the input and 64 bytes more leaves room for the flush markers and stream ends of tiny
    // bands, as each band gets a single deflate call.
    std::string out(raw.size() * 2 + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // The last band always finishes the stream, so with one band the flush argument has no effect.
    // With Z_NO_FLUSH zlib may hold a band's bytes back and let them out in a later chunk.
    deflate(&z, k + 1 < bandRows.size() ? flush : Z_FINISH);
    out.resize(out.size() - z.avail_out);
    file += chunk("IDAT", out);
  }
  deflateEnd(&z);
  return file + chunk("IEND", "");
}

// The filters repeat down the rows, row y taking filters[y % size], so their count against the
// band height decides which filter opens each band.
std::vector<std::string> filteredRows(int w, int h, int channels, const std::vector<int>& filters) {
  const std::vector<uint8_t> px = pixelsOf(w, h, channels, 7);
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    // The samples stored as they are under any filter: the pixels the file
    // means differ by filter, which the comparison with the ordinary decode
    // does not mind.
    const char* row = reinterpret_cast<const char*>(px.data()) + size_t(y) * size_t(w) * size_t(channels);
    rows.push_back(char(filters[size_t(y) % filters.size()]) + std::string(row, size_t(w) * size_t(channels)));
  }
  return rows;
}

TEST(PngBands, BandsDecodeToTheOrdinaryPixelsForEverySizeAndChannelCount) {
  // Some heights leave a short last band: 257 rows in bands of 128 make 128, 128 and 1. A band may
  // also be taller than the picture, as with 1 row and 128.
  struct Case {
    int w, h, channels, rowsPerBand;
  } cases[] = {
      {1, 1, 1, 1},     {1, 1, 3, 128},  {7, 3, 3, 1},     {5, 7, 1, 2},      {3, 9, 3, 4},
      {13, 17, 1, 7},   {64, 64, 3, 64}, {130, 257, 3, 128}, {257, 130, 1, 5}, {33, 300, 1, 1},
      {2048, 16, 3, 3}, {9, 4096, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " channels " + std::to_string(c.channels) +
                 " bands of " + std::to_string(c.rowsPerBand));
    const std::vector<uint8_t> px = pixelsOf(c.w, c.h, c.channels, uint32_t(c.w * 31 + c.h));
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(codec::encodePngBands(px.data(), c.w, c.h, c.channels, c.rowsPerBand, 1, &png, &error)) << error;
    const std::string file = asString(png);
    // Each file is read at its own channel count and as RGBA.
    for (int channels : {c.channels, 4}) {
      codec::Decoded fast, slow, through;
      ASSERT_TRUE(banded(file, asked(channels), &fast));
      ASSERT_TRUE(ordinary(file, asked(channels), &slow, &error)) << error;
      // Here the table stays in the file, so this checks the public entry point against both
      // direct results.
      ASSERT_TRUE(codec::decodeMemory(png.data(), png.size(), asked(channels), &through, &error)) << error;
      EXPECT_EQ(fast.width, c.w);
      EXPECT_EQ(fast.height, c.h);
      EXPECT_EQ(fast.channels, channels);
      ASSERT_EQ(fast.pixels.size(), slow.pixels.size());
      EXPECT_EQ(0, std::memcmp(fast.pixels.data(), slow.pixels.data(), slow.pixels.size()));
      EXPECT_EQ(through.pixels, slow.pixels);
      // Only at the file's own channel count do the decoded bytes line up with the encoder's
      // input; RGBA adds an alpha sample to each pixel.
      if (channels == c.channels) { EXPECT_EQ(fast.pixels, px); }
    }
    // Luma and 16-bit samples are the ordinary decode's alone.
    codec::Decoded none;
    // A grey file is left out because one channel is its own count, which the loop above has just
    // seen accepted.
    if (c.channels == 3) { EXPECT_FALSE(banded(file, asked(1), &none)); }
    codec::DecodeOptions wide = asked(4);
    wide.sixteenBit = true;
    EXPECT_FALSE(banded(file, wide, &none));
    EXPECT_FALSE(banded(file, asked(2), &none));
    std::vector<uint8_t> again;
    ASSERT_TRUE(codec::encodePngBands(px.data(), c.w, c.h, c.channels, c.rowsPerBand, 1, &again, &error));
    EXPECT_EQ(again, png);  // deterministic
  }
}

TEST(PngBands, FilesNotOfTheWritersLayoutAreLeftToTheOrdinaryDecode) {
  const int w = 6, h = 12;
  const std::vector<uint32_t> three = {4, 4, 4};
  // Sub looks only leftwards, so any band may open on it. The five mixed filters drift against
  // bands of four: rows 0, 4 and 8 get 1, 0 and 4, and Paeth on row 8 needs row 7 from the band
  // before. In a single band there is no such edge to cross.
  const std::vector<int> sub = {1}, mixed = {1, 2, 3, 4, 0};
  struct Case {
    const char* name;
    std::string file;
    bool bands;  // the band decode takes it
  } cases[] = {
      {"full flushes, Sub rows", handBanded(w, 2, filteredRows(w, h, 3, sub), three, Z_FULL_FLUSH), true},
      {"Up, Average and Paeth inside bands", handBanded(w, 2, filteredRows(w, h, 3, {1, 2, 3, 4}), three, Z_FULL_FLUSH),
       true},
      {"a band opening on Up", handBanded(w, 0, filteredRows(w, h, 1, mixed), three, Z_FULL_FLUSH), false},
      {"sync flushes (a band may reach into the one before)",
       handBanded(w, 2, std::vector<std::string>(size_t(h), std::string("\1") + std::string(w * 3, 'a')), three,
                  Z_SYNC_FLUSH),
       false},
      {"bands cut inside a block", handBanded(w, 0, filteredRows(w, h, 1, sub), three, Z_NO_FLUSH), false},
      {"bands ending off a byte (partial flushes)",
       handBanded(w, 0, filteredRows(w, h, 1, sub), three, Z_PARTIAL_FLUSH), false},
      {"bands ending off a byte (block flushes)", handBanded(w, 2, filteredRows(w, h, 3, sub), three, Z_BLOCK), false},
      {"a filter past Paeth", handBanded(w, 0, filteredRows(w, h, 1, {1, 5}), three, Z_FULL_FLUSH), false},
      {"one band", handBanded(w, 2, filteredRows(w, h, 3, mixed), {12}, Z_FINISH), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Byte 25 is the colour type: 8 of signature, 8 of chunk length and type, 8 of width and
    // height, 1 of depth. Type 2 is RGB; the other files here are grey.
    for (int channels : {4, c.file[25] == 2 ? 3 : 1}) {
      codec::Decoded fast, slow, through;
      std::string error, throughError;
      EXPECT_EQ(banded(c.file, asked(channels), &fast), c.bands);
      const bool ok = ordinary(c.file, asked(channels), &slow, &error);
      // Through decodeMemory the file answers as without its table.
      EXPECT_EQ(codec::decodeMemory(bytesOf(c.file), c.file.size(), asked(channels), &through, &throughError), ok);
      EXPECT_EQ(throughError, error);
      EXPECT_EQ(through.pixels, slow.pixels);
      if (c.bands) { EXPECT_EQ(fast.pixels, slow.pixels); }
    }
  }
}

TEST(PngBands, DamagedAndHostileBandedFilesAreRefusedWithoutHarm) {
  const int w = 40, h = 30;
  const std::vector<uint8_t> px = pixelsOf(w, h, 3, 3);
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(codec::encodePngBands(px.data(), w, h, 3, 8, 1, &png, &error));
  const std::string good = asString(png);
  // Both are offsets of a chunk's length field, not of its type. The 30 rows in bands of 8 make 8,
  // 8, 8 and 6, hence four data chunks.
  const size_t table = picfiles::findChunk(good, "vlBD"), data = picfiles::findChunk(good, "IDAT");
  // Replaces the table and gives it a valid checksum, so a refusal must come from the body.
  // Everything from the old table up to the first data chunk is dropped.
  auto withTable = [&](const std::string& body) {
    return good.substr(0, table) + chunk("vlBD", body) + good.substr(data);
  };
  auto rows = [](std::vector<uint32_t> v) {
    std::string s;
    put32(s, uint32_t(v.size()));
    for (uint32_t r : v) put32(s, r);
    return s;
  };
  std::string flipped = good;
  // The 8 skips length and type, so the sixth byte of the body changes while the stored checksum
  // stays.
  flipped[data + 8 + 5] ^= 0x10;  // in the first band's data: its checksum fails
  // The stream's checksum wrong, the last data chunk's own checksum right.
  const size_t end = good.size() - 12, lastData = good.rfind("IDAT", end) - 4;
  // The body starts 8 bytes into the chunk and stops 4 short of the end chunk, leaving out its
  // checksum.
  std::string lastBody = good.substr(lastData + 8, end - 4 - lastData - 8);
  // A zlib stream closes with its Adler-32, so this touches the checksum's last byte and none of
  // the compressed pixels.
  lastBody.back() = char(lastBody.back() ^ 1);
  const std::string trailer = good.substr(0, lastData) + chunk("IDAT", lastBody) + good.substr(end);
  std::string count;
  put32(count, uint32_t(codec::kMaxPngBands + 1));
  // The first two altered tables miss the 30 rows by one. The next three add up to 30, so only the
  // empty band or the number of chunks can be the reason for refusal.
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"a band's data damaged", flipped},
      {"the stream's checksum wrong", trailer},
      {"rows one short", withTable(rows({8, 8, 8, 5}))},
      {"rows one over", withTable(rows({8, 8, 8, 7}))},
      {"a band of no rows", withTable(rows({8, 8, 0, 14}))},
      {"more bands than data chunks", withTable(rows({8, 8, 8, 5, 1}))},
      {"fewer bands than data chunks", withTable(rows({16, 14}))},
      {"too many bands", withTable(count)},
      {"a table cut short", withTable(rows({8, 8, 8, 6}).substr(0, 10))},
      {"no data after the table", good.substr(0, data) + chunk("IEND", "")},
      {"bytes after the end", good + "x"},
      {"a chunk before the end", good.substr(0, end) + chunk("tEXt", std::string("k\0v", 3)) + chunk("IEND", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    codec::Decoded out;
    EXPECT_FALSE(banded(c.file, asked(4), &out));
    EXPECT_TRUE(out.pixels.empty());
    // Through decodeMemory the file answers as without its table.
    codec::Decoded through, plain;
    std::string throughError;
    // The outcome is compared, not fixed: a file whose only fault is its table may decode once
    // that is cut out, while damaged data still fails.
    const bool ok = ordinary(c.file, asked(4), &plain, &error);
    EXPECT_EQ(codec::decodeMemory(bytesOf(c.file), c.file.size(), asked(4), &through, &throughError), ok);
    EXPECT_EQ(throughError, error);
    EXPECT_EQ(through.pixels, plain.pixels);
  }
  {
    // Agreement alone would also hold if both ways accepted the damage, so these two are required
    // to fail.
    codec::Decoded out;
    EXPECT_FALSE(codec::decodeMemory(bytesOf(flipped), flipped.size(), asked(4), &out, &error));
    EXPECT_FALSE(codec::decodeMemory(bytesOf(trailer), trailer.size(), asked(4), &out, &error));
  }
  // Cut anywhere: refused, never read past the end.
  for (size_t n = 0; n < good.size(); n += 7) {
    // A copy of exactly n bytes puts the cut at the end of the vector, not inside the longer file.
    // The first round passes an empty one.
    const std::vector<uint8_t> cut(png.begin(), png.begin() + std::ptrdiff_t(n));
    codec::Decoded out;
    EXPECT_FALSE(codec::decodePngBands(cut.data(), cut.size(), asked(3), &out));
  }
  // Larger than the caller allows: the ordinary decode names it.
  codec::DecodeOptions small = asked(3);
  // The limit is 1199 for a picture of 1200 pixels, one too few.
  small.maxPixels = w * h - 1;
  codec::Decoded out;
  EXPECT_FALSE(banded(good, small, &out));
  EXPECT_FALSE(codec::decodeMemory(png.data(), png.size(), small, &out, &error));
  EXPECT_EQ(error, codec::tooLargeText(w, h));
}

TEST(PngBands, TheWriterRefusesWhatItCannotWrite) {
  // Twelve samples cover only the tiny pictures below. The last two calls name far larger ones, so
  // they must be refused on their numbers alone; the final band would be about 6 GiB, more than
  // zlib's 32-bit byte counts hold.
  const uint8_t px[12] = {};
  std::vector<uint8_t> png;
  std::string error;
  EXPECT_FALSE(codec::encodePngBands(nullptr, 1, 1, 1, 1, 1, &png, &error));
  EXPECT_FALSE(codec::encodePngBands(px, 0, 1, 1, 1, 1, &png, &error));
  EXPECT_FALSE(codec::encodePngBands(px, 1, -1, 1, 1, 1, &png, &error));
  EXPECT_FALSE(codec::encodePngBands(px, 1, 1, 4, 1, 1, &png, &error));
  EXPECT_FALSE(codec::encodePngBands(px, 1, 1, 2, 1, 1, &png, &error));
  EXPECT_FALSE(codec::encodePngBands(px, 1, 1, 1, 0, 1, &png, &error));
  EXPECT_FALSE(codec::encodePngBands(px, 1, codec::kMaxPngBands + 1, 1, 1, 1, &png, &error));
  // A band past what one deflate call takes; refused before a pixel is read.
  EXPECT_FALSE(codec::encodePngBands(px, 1 << 20, 2048, 3, 2048, 1, &png, &error));
  EXPECT_TRUE(png.empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
