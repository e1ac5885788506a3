// Picture files read no further than their picture needs: a file is told by
// its first bytes, a size past the limit by its header, and what lies past a
// picture (an animation's other frames, trailing bytes) is never held. Each
// case runs in a child process whose address space may grow by little more
// than its picture needs, with files of a gigabyte made sparse.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "picture_files.h"
#include "platform/picture_codec.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressLimit = false;  // the shadow memory needs terabytes of address space
#else
constexpr bool kAddressLimit = true;
#endif

// The address space this process holds now, from /proc/self/status.
std::size_t addressSpaceBytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::size_t(std::strtoull(line.c_str() + 7, nullptr, 10)) << 10;
  return 0;
}

// fn run in a child whose address space may grow by at most `room` bytes;
// true when it returned true there (an allocation past the room fails, and
// the child with it).
bool inLittleRoom(std::size_t room, const std::function<bool()>& fn) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (kAddressLimit) {
      const std::size_t limit = addressSpaceBytes() + room;
      const rlimit r{limit, limit};
      if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(3);
    }
    bool ok = false;
    try {
      ok = fn();
    } catch (...) {
      ok = false;
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that begins with head and is a gigabyte long; the rest is a hole.
std::string gigabyte(const fs::path& path, const std::string& head) {
  std::ofstream(path, std::ios::binary) << head;
  EXPECT_EQ(::truncate(path.c_str(), off_t(1) << 30), 0);
  return path.string();
}

codec::DecodeOptions rgba() {
  codec::DecodeOptions o;
  o.channels = 4;
  return o;
}

struct Case {
  const char* what;
  std::string path;
  std::string fails;             // the error's start; empty: it decodes
  const codec::Decoded* pixels;  // what it decodes to
};

// Probed and decoded as the case says; what the codec said when not.
bool readsAsItShould(const Case& c) {
  codec::PictureInfo info;
  std::string probeError, decodeError;
  const bool probed = codec::probeFile(c.path, &info, &probeError);
  codec::Decoded d;
  const bool decoded = codec::decodeFile(c.path, rgba(), &d, &decodeError);
  bool right = false;
  if (c.fails.empty()) {
    right = probed && decoded && d.width == c.pixels->width && d.height == c.pixels->height &&
            d.pixels == c.pixels->pixels && info.width == d.width;
  } else {
    // The probe reads the header alone: only the decode weighs its size.
    const bool sized = c.fails.rfind("picture too large", 0) == 0;
    const bool probeRight = sized ? probed : !probed && probeError.rfind(c.fails, 0) == 0;
    right = probeRight && !decoded && decodeError.rfind(c.fails, 0) == 0 && d.pixels.empty();
  }
  if (!right)
    std::fprintf(stderr, "probe %d \"%s\", decode %d \"%s\"\n", probed, probeError.c_str(), decoded,
                 decodeError.c_str());
  return right;
}

TEST(PictureFiles, ToldByTheirFirstBytesAndReadNoFurtherThanThePictureNeeds) {
  const fs::path dir = fs::temp_directory_path() / ("vellora-picture-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string png = picfiles::png(3, 2, 8, 2, {std::string(9, '\x40'), std::string(9, '\xc0')});
  const std::string jpeg = picfiles::jpeg(16, 16, 3, false);
  // What each picture decodes to from memory, for the files that stream.
  codec::Decoded pngPixels, jpegPixels;
  std::string error;
  ASSERT_TRUE(codec::decodeMemory(reinterpret_cast<const uint8_t*>(png.data()), png.size(), rgba(), &pngPixels,
                                  &error));
  ASSERT_TRUE(codec::decodeMemory(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), rgba(), &jpegPixels,
                                  &error));
  // A picture with a private chunk larger than its pixels, as an editor's
  // own data or an animation's other frames make.
  const std::string withChunk =
      picfiles::png(3, 2, 8, 2, {std::string(9, '\x40'), std::string(9, '\xc0')},
                    picfiles::chunk("prVt", std::string(std::size_t(3) << 20, 'x')));
  std::ofstream(dir / "chunk.png", std::ios::binary) << withChunk;

  const Case cases[] = {
      {"a gigabyte of nothing", gigabyte(dir / "zeros.png", ""), "not a PNG or JPEG file", nullptr},
      {"a PNG signature and a gigabyte of nothing", gigabyte(dir / "sig.png", picfiles::kSignature), "damaged PNG: ",
       nullptr},
      {"a header promising more pixels than a picture may have",
       gigabyte(dir / "huge.png", picfiles::kSignature + picfiles::ihdr(100000, 100000, 8, 6)),
       "picture too large: 100000x100000", nullptr},
      {"a JPEG's first bytes and a gigabyte of nothing", gigabyte(dir / "sig.jpg", "\xff\xd8\xff"), "damaged JPEG: ",
       nullptr},
      {"a PNG and a gigabyte after it", gigabyte(dir / "trail.png", png), "", &pngPixels},
      {"a JPEG and a gigabyte after it", gigabyte(dir / "trail.jpg", jpeg), "", &jpegPixels},
      {"a PNG with a chunk of its own larger than its pixels", (dir / "chunk.png").string(), "", &pngPixels},
      // Size 0, though it streams on: no picture.
      {"a /proc file", "/proc/self/environ", "not a PNG or JPEG file", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A little past what the decoders hold for a small picture.
    EXPECT_TRUE(inLittleRoom(std::size_t(48) << 20, [&] { return readsAsItShould(c); }));
  }
  fs::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
