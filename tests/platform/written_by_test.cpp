// A picture says which command wrote it, and the saying holds only for the
// bytes that command wrote: a copy or a touch keeps it, an edit anywhere
// (or a picture of the user's own) doesn't.
#include "platform/written_by.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/picture_codec.h"

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;
using platform::WrittenBy;

constexpr const char* kCommand = "vellora-film pose";

// A picture 6 wide and 4 high with three channels, 72 bytes in all. The values i * 37 wrap at 256,
// so byte 7 is 259 - 256 = 3. The pattern is fixed, so separate calls describe the same picture
// and can be compared.
std::vector<std::uint8_t> plainPng() {
  std::vector<std::uint8_t> pixels(6 * 4 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 37);
  std::vector<std::uint8_t> png;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
  // function that returns one.
  EXPECT_TRUE(codec::encodePng(pixels.data(), 6, 4, 3, 8, 6, &png, &error)) << error;
  return png;
}

std::vector<std::uint8_t> recordedPng() {
  std::vector<std::uint8_t> png = plainPng();
  EXPECT_TRUE(platform::addWrittenBy(png, kCommand));
  return png;
}

void put(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before a caller has it read. Opening it truncates, which lets the cases reuse one path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Where the record chunk lies in a recorded PNG: its start and its length.
std::pair<std::size_t, std::size_t> recordChunk(const std::vector<std::uint8_t>& png) {
  // Chunks start after the 8-byte PNG signature. Each one has a 4-byte length, a 4-byte type, its
  // data and a 4-byte checksum, so it takes n + 12 bytes. A header chunk with 13 bytes of data
  // fills 25, and the next chunk starts at 33.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    // PNG lengths are big-endian, and each byte is widened before its shift so that the high one
    // can't overflow an int.
    const std::size_t n = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 | std::size_t(png[at + 2]) << 8 |
                          png[at + 3];
    if (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) == "tEXt") return {at, n + 12};
    at += n + 12;
  }
  // A size of zero tells the caller that there is no record, since a real chunk has at least 12
  // bytes.
  return {0, 0};
}

class WrittenByRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart, and the remove_all clears
    // what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("vellora-written-by-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(WrittenByRecord, OnlyTheCommandsOwnUnchangedPictureIsItsOwn) {
  const std::vector<std::uint8_t> ours = recordedPng();
  const auto [recordAt, recordSize] = recordChunk(ours);
  ASSERT_GT(recordSize, 0u);
  // Any reader still sees the same picture.
  codec::Decoded plain, recorded;
  std::string error;
  const std::vector<std::uint8_t> before = plainPng();
  ASSERT_TRUE(codec::decodeMemory(before.data(), before.size(), {}, &plain, &error)) << error;
  ASSERT_TRUE(codec::decodeMemory(ours.data(), ours.size(), {}, &recorded, &error)) << error;
  EXPECT_EQ(plain.pixels, recorded.pixels);

  // Flips one bit in a copy, so the length and every other byte stay as written.
  const auto edited = [&](std::size_t at) {
    std::vector<std::uint8_t> b = ours;
    b[at] ^= 0x20;
    return b;
  };
  // Repeats the whole record chunk right in front of itself, checksum included, so each of the two
  // is well formed.
  std::vector<std::uint8_t> twice = ours;
  twice.insert(twice.begin() + long(recordAt), ours.begin() + long(recordAt),
               ours.begin() + long(recordAt + recordSize));
  std::vector<std::uint8_t> trailing = ours;
  trailing.push_back(0);
  // The two refusals differ: "other" is for a file without exactly one record of the command asked
  // about, "changed" for one whose record names that command but whose bytes no longer match. Byte
  // 17 lies in the picture's width, which starts at 16 after the signature and the header chunk's
  // length and type.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* command;
    WrittenBy is;
  } cases[] = {
      {"as written", ours, kCommand, WrittenBy::command},
      {"asked of another command", ours, "vellora-film library", WrittenBy::other},
      {"a picture with no record", plainPng(), kCommand, WrittenBy::other},
      {"a pixel's bytes changed", edited(50), kCommand, WrittenBy::changed},
      {"its header changed", edited(17), kCommand, WrittenBy::changed},
      {"a byte after its end", trailing, kCommand, WrittenBy::changed},
      {"cut short", std::vector<std::uint8_t>(ours.begin(), ours.end() - 5), kCommand, WrittenBy::changed},
      {"two records", twice, kCommand, WrittenBy::other},
      {"not a PNG", {'h', 'e', 'l', 'l', 'o'}, kCommand, WrittenBy::other},
      {"empty", {}, kCommand, WrittenBy::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(dir_ / "p.png", c.bytes);
    EXPECT_EQ(platform::writtenBy((dir_ / "p.png").string(), c.command), c.is);
  }

  // A copy and a touch keep it; nothing there is nothing; a folder or a pipe
  // is not read as one.
  put(dir_ / "p.png", ours);
  fs::copy_file(dir_ / "p.png", dir_ / "copy.png");
  // Sets both times to a moment in 1970, so an answer that leaned on the file's age would come out
  // differently.
  const utimbuf past{1000000, 1000000};
  ASSERT_EQ(::utime((dir_ / "copy.png").c_str(), &past), 0);
  EXPECT_EQ(platform::writtenBy((dir_ / "copy.png").string(), kCommand), WrittenBy::command);
  EXPECT_EQ(platform::writtenBy((dir_ / "gone.png").string(), kCommand), WrittenBy::nothing);
  fs::create_directory(dir_ / "folder.png");
  EXPECT_EQ(platform::writtenBy((dir_ / "folder.png").string(), kCommand), WrittenBy::other);
  // Nothing ever opens the writing end, so a reader that simply opened the pipe would hang the
  // test here.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
  EXPECT_EQ(platform::writtenBy((dir_ / "pipe.png").string(), kCommand), WrittenBy::other) << "and did not wait";
}

// Every single byte changed anywhere makes the file another's or a changed
// one, except the record's own checksum, which says nothing of the picture;
// every cut is told too. None of it crashes the reader.
TEST_F(WrittenByRecord, NoOneByteEditOrCutPassesForTheCommandsOwn) {
  const std::vector<std::uint8_t> ours = recordedPng();
  const auto [recordAt, recordSize] = recordChunk(ours);
  const std::string path = (dir_ / "p.png").string();
  for (std::size_t at = 0; at < ours.size(); ++at) {
    std::vector<std::uint8_t> b = ours;
    b[at] ^= 0x01;
    put(path, b);
    // The checksum is the last four bytes of the record chunk. For a record of 60 bytes at 33 that
    // would be bytes 89 to 92.
    const bool recordChecksum = at >= recordAt + recordSize - 4 && at < recordAt + recordSize;
    // Compares two truths, so it checks both ways: a flip in those four bytes must still give
    // "command", and a flip elsewhere must not.
    EXPECT_EQ(platform::writtenBy(path, kCommand) == WrittenBy::command, recordChecksum) << "byte " << at;
  }
  // Runs from the empty file up to one byte short of the whole, so the uncut picture is left out.
  for (std::size_t size = 0; size < ours.size(); ++size) {
    put(path, std::vector<std::uint8_t>(ours.begin(), ours.begin() + long(size)));
    EXPECT_NE(platform::writtenBy(path, kCommand), WrittenBy::command) << "cut at " << size;
  }
}

TEST_F(WrittenByRecord, OnlyAWholePngTakesARecordAndOnlyOne) {
  std::vector<std::uint8_t> png = plainPng();
  const std::vector<std::uint8_t> plain = png;
  // A record must name a command. The size check at the end also shows that this refused call
  // added nothing to png.
  EXPECT_FALSE(platform::addWrittenBy(png, ""));
  std::vector<std::uint8_t> cut(png.begin(), png.end() - 1);
  EXPECT_FALSE(platform::addWrittenBy(cut, kCommand));
  // Thirteen bytes, so it is longer than the 8-byte signature and can't be dismissed as too short
  // to hold one.
  std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G', 0, 0, 0, 0};
  EXPECT_FALSE(platform::addWrittenBy(text, kCommand));
  ASSERT_TRUE(platform::addWrittenBy(png, kCommand));
  const std::vector<std::uint8_t> once = png;
  // A second record would make the picture count as nobody's, so the call is refused and must
  // leave the bytes as they were.
  EXPECT_FALSE(platform::addWrittenBy(png, kCommand));
  EXPECT_EQ(png, once);
  // The file grows by exactly the record chunk.
  EXPECT_EQ(png.size(), plain.size() + recordChunk(once).second);
}

}  // namespace VELLORA_TEST_FILE
}  // namespace
