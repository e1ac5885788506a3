/*
 * Puts small picture files on disk for tests and gives each test a folder to hold them. 8-bit PNGs
 * go through the codec library and JPEGs through TurboJPEG, while 16-bit grey PNGs are put
 * together byte by byte from the chunk, checksum and zlib helpers. The hand-made PNG and the JPEG
 * are built in memory first and then share one raw byte writer. Failed writes end in an exception,
 * so a test stops there instead of reading a missing picture.
 */
#include "png_fixture.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include <turbojpeg.h>

#include "platform/picture_codec.h"

namespace fs = std::filesystem;

namespace deduv_test {

// The process id keeps test programs running side by side apart, and the atomic serial does the
// same for objects within one process. Removing the path first clears what an earlier process with
// the same id may have left.
TempDir::TempDir() {
  static std::atomic<int> serial{0};
  path_ = fs::temp_directory_path() /
          ("deduv_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial.fetch_add(1)));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

// The error_code overload keeps a failed removal from throwing out of a destructor, which would
// end the program.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {

void makeParent(const fs::path& file) { fs::create_directories(file.parent_path()); }

void writePng(const fs::path& file, int w, int h, int comp, const std::uint8_t* px) {
  makeParent(file);
  std::string error;
  if (!codec::writePngFile(file.string(), px, w, h, comp, 8, &error))
    throw std::runtime_error("cannot write " + file.string() + ": " + error);
}

// Bitwise CRC-32 with the reflected polynomial, as PNG uses it. The inversion at both ends lets a
// caller pass an earlier result as crc to carry on over more bytes.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
}

// The length counts the data alone, but the CRC covers the type and the data, hence the joined
// body.
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, std::uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, crc32(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

// zlib stream of stored (uncompressed) deflate blocks.
std::string storedZlib(const std::string& raw) {
  std::string z = "\x78\x01";
  std::size_t pos = 0;
  // The loop tests at its end so that empty input still gets one final block, without which the
  // stream would never close. A stored block's length has 16 bits: 70000 bytes become a block of
  // 65535 marked 0 and one of 4465 marked 1.
  do {
    const std::size_t len = std::min<std::size_t>(raw.size() - pos, 65535);
    const bool last = pos + len == raw.size();
    z.push_back(char(last ? 1 : 0));
    z.push_back(char(len & 0xFF));
    z.push_back(char(len >> 8));
    // The complement of the length follows it, low byte first, as deflate demands of stored
    // blocks.
    z.push_back(char(~len & 0xFF));
    z.push_back(char((~len >> 8) & 0xFF));
    z.append(raw, pos, len);
    pos += len;
  } while (pos < raw.size());
  // Adler-32 of the raw bytes closes the stream, high byte first, unlike the block lengths.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);
  return z;
}

}  // namespace

void writeGreyPng(const fs::path& file, int w, int h, const std::vector<std::uint8_t>& grey) {
  writePng(file, w, h, 1, grey.data());
}

void writeRgbPng(const fs::path& file, int w, int h, const std::vector<std::uint8_t>& rgb) {
  writePng(file, w, h, 3, rgb.data());
}

// Expects at least w * h samples. PNG stores 16-bit samples high byte first, so 0x1234 goes out as
// 0x12, 0x34.
void writeGrey16Png(const fs::path& file, int w, int h, const std::vector<std::uint16_t>& grey) {
  std::string ihdr;
  put32(ihdr, std::uint32_t(w));
  put32(ihdr, std::uint32_t(h));
  // The explicit length is needed because the zero bytes would end a plain C string.
  ihdr += std::string("\x10\x00\x00\x00\x00", 5);  // 16-bit grey, no interlace
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back('\0');  // filter: none
    for (int x = 0; x < w; ++x) {
      const std::uint16_t v = grey[std::size_t(y * w + x)];
      raw.push_back(char(v >> 8));
      raw.push_back(char(v & 0xFF));
    }
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", storedZlib(raw));
  chunk(png, "IEND", "");
  writeBytes(file, png);
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  makeParent(file);
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();  // a full disk shows at the last flush
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writeRgbJpeg(const fs::path& file, int w, int h, const std::vector<std::uint8_t>& rgb) {
  makeParent(file);
  tjhandle tj = tjInitCompress();
  // A null buffer lets TurboJPEG allocate the output, which is why tjFree must release it. The
  // bytes are copied out before that, and the throw waits until both handles are gone.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0);
  const std::string bytes = rc == 0 ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  if (rc != 0) throw std::runtime_error("cannot make a JPEG");
  writeBytes(file, bytes);
}

}  // namespace deduv_test
